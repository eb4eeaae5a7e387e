/*
 * Supplies the callbacks through which the route doodads' model vis gets an instance's transform
 * and the views that see it. Both read the record BuildDoodadVisuals fills: the shared box from
 * its fourth value on, and the transforms behind the parameter block. The culling volumes sit in
 * one atomic pointer, loaded at each mask query, so a newly set pointer counts from the next query
 * on.
 */
#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisDefinition.h"
#include "Graphics/WorldView/Routes/RouteDoodadVisuals.h"

#include <atomic>
#include <cstring>

namespace WorldView
{
namespace
{
constexpr uint32_t kRouteDoodadTransformFloats = 16;

std::atomic<const CullingVolumeSet*>& RouteDoodadCullingVolumes()
{
    static std::atomic<const CullingVolumeSet*> s_volumes{nullptr};
    return s_volumes;
}

// The record's room holds exactly the ids the doodads were added with.
void PlaceRouteDoodad(uint32_t, Graphics::ModelVis& vis, uint32_t id, uint32_t, float world[16])
{
    const auto* record = static_cast<const uint8_t*>(vis.record);
    if (!record || id == 0)
    {
        for (uint32_t k = 0; k < kRouteDoodadTransformFloats; ++k)
            world[k] = k % 5 == 0 ? 1.0f : 0.0f;
        return;
    }
    // Ids start at 1 and the block takes 36 bytes, so id 1 reads from byte 36 and id 2 from byte
    // 100.
    std::memcpy(world, record + kRouteDoodadRecordBytes + (id - 1) * kRouteDoodadTransformFloats * sizeof(float),
                kRouteDoodadTransformFloats * sizeof(float));
}

uint32_t RouteDoodadViewMask(const Graphics::ModelVis& vis, const RenderView&)
{
    if (!vis.record)
        return ~0u;
    float box[6];
    std::memcpy(box, static_cast<const uint32_t*>(vis.record) + 3, sizeof box);
    return RenderViews::BoxVisibilityMask(RouteDoodadCullingVolumes().load(std::memory_order_acquire),
                                          {box[0], box[1], box[2]}, {box[3], box[4], box[5]});
}
} // namespace

void SetRouteDoodadCullingVolumes(const CullingVolumeSet* volumes)
{
    // Pairs with the acquire load in RouteDoodadViewMask: a reader that sees the pointer also sees
    // what was written to the volumes before this store.
    RouteDoodadCullingVolumes().store(volumes, std::memory_order_release);
}

const Graphics::ModelVisDefinition& RouteDoodadVisType()
{
    static const Graphics::ModelVisDefinition s_definition = [] {
        Graphics::ModelVisDefinition definition = Graphics::ModelVisDefinition::Default();
        definition.transform = &PlaceRouteDoodad;
        definition.viewMask = &RouteDoodadViewMask;
        // The device places every draw by its instance's object-to-world matrix.
        definition.drawSetups.fill(&Graphics::ModelVisDrawSetup::WriteObjectToWorld);
        return definition;
    }();
    return s_definition;
}
} // namespace WorldView
