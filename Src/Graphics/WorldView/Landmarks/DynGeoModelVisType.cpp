#include "Graphics/WorldView/Landmarks/DynGeoModelVisType.h"

#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/Scene/ModelVisSystem/ModelVis.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"

#include <atomic>
#include <cstring>
#include <new>

namespace WorldView
{
namespace
{
// What CreateVis hands the construction callback: the payload and its piece offsets.
struct InitData
{
    const DynGeoVisRecord* payload;
    const float* offsets;
};

void ConstructRecord(void*, uint32_t, void* storage, const void* data, uint32_t)
{
    if (!storage || !data)
        return;
    const auto* init = static_cast<const InitData*>(data);
    auto* record = new (storage) DynGeoVisRecord(*init->payload);
    if (record->pieceCount > 0 && init->offsets)
        std::memcpy(record + 1, init->offsets, sizeof(float) * record->pieceCount);
}

void PlaceInstance(uint32_t, Graphics::ModelVis& vis, uint32_t, uint32_t, float world[16])
{
    const auto* record = static_cast<const DynGeoVisRecord*>(vis.record);
    if (!record)
    {
        for (int i = 0; i < 16; ++i)
            world[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        return;
    }
    record->WorldMatrix(world);
}

std::atomic<const CullingVolumeSet*>& CullingVolumes()
{
    static std::atomic<const CullingVolumeSet*> s_volumes{nullptr};
    return s_volumes;
}
} // namespace

uint32_t DynGeoViewMask(const Graphics::ModelVis& vis, const RenderView&)
{
    const auto* record = static_cast<const DynGeoVisRecord*>(vis.record);
    const CullingVolumeSet* volumes = CullingVolumes().load(std::memory_order_acquire);
    if (!record || !volumes)
        return ~0u;
    return volumes->TestBox({record->boundsMin[0], record->boundsMin[1], record->boundsMin[2]},
                            {record->boundsMax[0], record->boundsMax[1], record->boundsMax[2]});
}

void SetDynGeoCullingVolumes(const CullingVolumeSet* volumes)
{
    CullingVolumes().store(volumes, std::memory_order_release);
}

void DynGeoVisRecord::WorldMatrix(float out[16]) const
{
    const float c = cosine * scale, s = sine * scale;
    const float m[16] = {c,    s,    0.0f,  0.0f, -s,          c,           0.0f,        0.0f,
                         0.0f, 0.0f, scale, 0.0f, position[0], position[1], position[2], 1.0f};
    std::memcpy(out, m, sizeof m);
}

const Graphics::ModelVisDefinition& DynGeoVisDefinition()
{
    static const Graphics::ModelVisDefinition s_definition = [] {
        Graphics::ModelVisDefinition definition = Graphics::ModelVisDefinition::Default();
        definition.transform = &PlaceInstance;
        definition.viewMask = &DynGeoViewMask;
        return definition;
    }();
    return s_definition;
}

Graphics::VisHandle* CreateDynGeoVis(Graphics::ModelVisSystem& models, uint32_t threadSlot,
                                     const DynGeoVisRecord& payload, const float* pieceOffsets)
{
    // Room for the offsets, padded to 32 bytes.
    const uint32_t bytes = static_cast<uint32_t>(sizeof(DynGeoVisRecord)) + payload.pieceCount * 4u;
    const uint32_t padded = (bytes + 31u) & ~31u;
    const InitData init{&payload, pieceOffsets};
    return models.CreateVis(threadSlot, padded, &init, {nullptr, &ConstructRecord}, &DynGeoVisDefinition());
}
} // namespace WorldView
