#include "Graphics/WorldView/Landmarks/LandmarkStandIns.h"

#include <algorithm>

namespace WorldViewStandIn
{
namespace
{
template <typename T> bool Holds(const std::vector<T>& values, T value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Adds once; false when it was there.
template <typename T> bool AddOnce(std::vector<T>& values, T value)
{
    if (Holds(values, value))
        return false;
    values.push_back(value);
    return true;
}

template <typename T> bool RemoveValue(std::vector<T>& values, T value)
{
    const auto it = std::find(values.begin(), values.end(), value);
    if (it == values.end())
        return false;
    values.erase(it);
    return true;
}
} // namespace

void FencingSystem::AddFence(uint64_t plotKey, uint32_t fenceHash, uint32_t variant, int32_t a, int32_t b, int32_t c,
                             int32_t d)
{
    ++fenceCalls;
    if (!HasFence(plotKey, fenceHash))
        fences.push_back({plotKey, fenceHash});
    Trace("AddFence", {plotKey, fenceHash, variant, a, b, c, d});
}

void FencingSystem::RemoveFence(uint64_t plotKey, uint32_t fenceHash)
{
    const auto it = std::find_if(fences.begin(), fences.end(), [&](const Fence& fence) {
        return fence.plotKey == plotKey && fence.fenceHash == fenceHash;
    });
    if (it != fences.end())
        fences.erase(it);
    Trace("RemoveFence", {plotKey, fenceHash});
}

bool FencingSystem::HasFence(uint64_t plotKey, uint32_t fenceHash) const
{
    return std::any_of(fences.begin(), fences.end(), [&](const Fence& fence) {
        return fence.plotKey == plotKey && fence.fenceHash == fenceHash;
    });
}

bool GreatWallSystem::HasWall(uint64_t plotKey) const
{
    return Holds(walls, plotKey);
}

void GreatWallSystem::AddWall(uint64_t plotKey, uint32_t wall)
{
    AddOnce(walls, plotKey);
    Trace("AddWall", {plotKey, wall});
}

void GreatWallSystem::RemoveWall(uint64_t plotKey)
{
    RemoveValue(walls, plotKey);
    Trace("RemoveWall", {plotKey});
}
void FencingSystem::AddFence(uint64_t plotKey, uint32_t fenceHash, int32_t state)
{
    (void)plotKey;
    (void)fenceHash;
    (void)state;
    ++fenceCalls;
}
} // namespace WorldViewStandIn
