/*
 * Stores a farm's instance transforms in its vis record and hands them to the renderer. Init fills
 * the record with identities, and the two messages then overwrite the transforms and the centre.
 * The definition connects the callbacks that read them: one places an instance, the other finds
 * the views that see the farm. All farms share one atomic pointer to the culling volumes, which
 * are not owned here and have to outlive their use.
 */
#include "Graphics/WorldView/Landmarks/FarmVisType.h"

#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisDefinition.h"

#include <atomic>
#include <cstring>
#include <new>

namespace WorldView
{
namespace
{
constexpr uint32_t kFloatsPerTransform = 16;
constexpr uint32_t kTransformBytes = kFloatsPerTransform * sizeof(float);

std::atomic<const CullingVolumeSet*>& CullingVolumes()
{
    static std::atomic<const CullingVolumeSet*> s_volumes{nullptr};
    return s_volumes;
}
} // namespace

// The header takes 16 bytes and each transform 64, so 2 transforms need 144 bytes; 67108863 is the
// largest count that still fits.
uint32_t FarmVisRecord::SizeFor(uint32_t transforms)
{
    // The record size is a 32-bit word: counts that would wrap it give no room at all.
    const uint64_t size = sizeof(FarmVisRecord) + uint64_t{transforms} * kTransformBytes;
    return size > UINT32_MAX ? 0u : static_cast<uint32_t>(size);
}

void FarmVisRecord::Init(void*, uint32_t, void* record, const void*, uint32_t transforms)
{
    if (!record)
        return;
    // The record is built in place, so the memory must have the size SizeFor gives for the same
    // count.
    auto* farm = new (record) FarmVisRecord{{0.0f, 0.0f, 0.0f}, transforms};
    for (uint32_t i = 0; i < transforms; ++i)
    {
        float* m = farm->Transforms() + i * kFloatsPerTransform;
        // Elements 0, 5, 10 and 15 are the diagonal of the 4x4 matrix.
        for (uint32_t k = 0; k < kFloatsPerTransform; ++k)
            m[k] = k % 5 == 0 ? 1.0f : 0.0f;
    }
}

// A payload shorter than the record leaves the remaining transforms as they were.
void FarmVisRecord::SetTransforms(uint32_t, void* record, void* payload, uint32_t size,
                                  const Graphics::VisSourceLocation*)
{
    if (!record)
        return;
    auto* farm = static_cast<FarmVisRecord*>(record);
    // Never past the room the vis was made with.
    const uint32_t bytes =
        size < farm->transformCount * kTransformBytes ? size : farm->transformCount * kTransformBytes;
    std::memcpy(farm->Transforms(), payload, bytes);
}

// No size comes with this message, so the payload must hold three floats.
void FarmVisRecord::SetCentre(uint32_t, void* record, void* payload)
{
    if (record)
        std::memcpy(static_cast<FarmVisRecord*>(record)->centre, payload, sizeof(float) * 3);
}

void PlaceFarmInstance(uint32_t, Graphics::ModelVis& vis, uint32_t id, uint32_t, float world[16])
{
    const auto* record = static_cast<const FarmVisRecord*>(vis.record);
    // Id 0x00020005 reads transform 2; the low half plays no part in the placement.
    const uint32_t index = id >> 16;
    if (!record || index >= record->transformCount)
    {
        for (uint32_t k = 0; k < kFloatsPerTransform; ++k)
            world[k] = k % 5 == 0 ? 1.0f : 0.0f;
        return;
    }
    std::memcpy(world, record->Transforms() + index * kFloatsPerTransform, kTransformBytes);
}

uint32_t FarmViewMask(const Graphics::ModelVis& vis, const RenderView&)
{
    const auto* record = static_cast<const FarmVisRecord*>(vis.record);
    const CullingVolumeSet* volumes = CullingVolumes().load(std::memory_order_acquire);
    // All bits set means that every view draws the farm.
    if (!record || !volumes)
        return ~0u;
    return volumes->TestSphere({record->centre[0], record->centre[1], record->centre[2]}, kFarmVisRadius);
}

void SetFarmCullingVolumes(const CullingVolumeSet* volumes)
{
    // Release here pairs with the acquire loads, so a thread that sees the pointer also sees the
    // volumes as they were written before this call.
    CullingVolumes().store(volumes, std::memory_order_release);
}

const CullingVolumeSet* GetFarmCullingVolumes()
{
    return CullingVolumes().load(std::memory_order_acquire);
}

const Graphics::ModelVisDefinition& FarmVisDefinition()
{
    // Built once, on the first call, and then shared by every farm vis; the reference stays valid.
    static const Graphics::ModelVisDefinition s_definition = [] {
        Graphics::ModelVisDefinition definition = Graphics::ModelVisDefinition::Default();
        definition.transform = &PlaceFarmInstance;
        definition.viewMask = &FarmViewMask;
        // Every draw carries its instance's object-to-world matrix, which the device places by.
        definition.drawSetups.fill(&Graphics::ModelVisDrawSetup::WriteObjectToWorld);
        return definition;
    }();
    return s_definition;
}
} // namespace WorldView
