#pragma once
// The fallout as the world view's core drives it: the core reaches the fallout's plots and
// their effect only through this face (MakeWorldViewFallout), in its load, create, frame,
// shutdown and unload steps and the game's fallout events.
#include "Graphics/WorldView/Map/WorldInfo.h"

#include <cstdint>
#include <memory>

namespace Engine
{
class TerrainHeightSampler;
}
namespace Graphics
{
class VisualEffectSystem;
}

namespace WorldView
{
class FalloutContext;

class WorldViewFallout
{
public:
    virtual ~WorldViewFallout() = default;
    // Frees what the last game left and takes the effect system the fallout plays on.
    virtual void Load(Graphics::VisualEffectSystem* effects) = 0;
    virtual void Create(const WorldInfo& info, const Engine::TerrainHeightSampler* heights) = 0;
    // plotKey: x in the low 32 bits, y in the high 32 bits.
    virtual void AddFallout(uint64_t plotKey) = 0;
    virtual void RemoveFallout(uint64_t plotKey) = 0;
    virtual void Update(uint32_t worker) = 0;
    virtual void Shutdown() = 0;
    // On unload: everything goes, the effect system too.
    virtual void Unload() = 0;
    // The context behind the face, for tests and benchmarks.
    virtual FalloutContext& Context() = 0;
};

std::unique_ptr<WorldViewFallout> MakeWorldViewFallout();
} // namespace WorldView
