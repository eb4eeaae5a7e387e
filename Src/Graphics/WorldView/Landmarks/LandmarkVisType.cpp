/*
 * Supplies the two callbacks that place a landmark's instances and choose the views that draw it.
 * The definition is made once and hands both to the model vis system, and each reads the record
 * kept with the vis. The view test also reads one shared pointer to the culling volumes, which a
 * setter swaps atomically. Nothing here owns those volumes, so they must stay alive while a reader
 * may still hold the pointer.
 */
#include "Graphics/WorldView/Landmarks/LandmarkVisType.h"

#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/WorldView/Landmarks/LandmarkModelVisRecords.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

namespace LandmarkVisuals
{
namespace
{
std::atomic<const CullingVolumeSet*>& LandmarkCulling()
{
    static std::atomic<const CullingVolumeSet*> s_volumes{nullptr};
    return s_volumes;
}

uint32_t LandmarkViewMask(const Graphics::ModelVis& vis, const RenderView&)
{
    const auto* record = static_cast<const LandmarkTransformVisRecord*>(vis.record);
    // Without a record there are no bounds to test, so all view bits are set and nothing is
    // culled.
    return record ? LandmarkBoundsViewMask(record->params) : ~0u;
}
} // namespace

uint32_t LandmarkBoundsViewMask(const uint32_t params[6])
{
    const auto f = [params](int i) { return std::bit_cast<float>(params[i]); };
    return RenderViews::BoxVisibilityMask(LandmarkCulling().load(std::memory_order_acquire), {f(0), f(1), f(2)},
                                          {f(3), f(4), f(5)});
}

void SetLandmarkCullingVolumes(const CullingVolumeSet* volumes)
{
    // This release store pairs with the acquire load in LandmarkBoundsViewMask, so a thread that
    // sees the new pointer also sees what was written to the volumes before the call.
    LandmarkCulling().store(volumes, std::memory_order_release);
}

void PlaceLandmarkInstance(uint32_t, Graphics::ModelVis& vis, uint32_t id, uint32_t, float world[16])
{
    const auto* record = static_cast<const LandmarkTransformVisRecord*>(vis.record);
    if (!record)
    {
        // Elements 0, 5, 10 and 15 are the diagonal, so this writes the identity.
        for (int i = 0; i < 16; ++i)
            world[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        return;
    }
    // Written first so that an id without an instance still gets a full matrix; the fourth column
    // also stays from here, as the code below sets only the axes and the position.
    std::memcpy(world, record->transform, sizeof record->transform);
    // One entry a part, in part order, written with the vis; only ids the build posted have
    // an instance (a refused part leaves a gap, not a shorter list).
    const uint32_t part = id & kPartIndexMask;
    if (!vis.FindInstance(id))
        return;
    PartEntry entry;
    std::memcpy(&entry, reinterpret_cast<const PartEntry*>(record + 1) + part, sizeof entry);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            world[4 * r + c] = entry.axes[r][c];
    world[12] = entry.x;
    world[13] = entry.y;
    world[14] = entry.z + (std::isfinite(entry.heightOffset) ? entry.heightOffset : 0.0f);
}

const Graphics::ModelVisDefinition& LandmarkVisDefinition()
{
    static const Graphics::ModelVisDefinition s_definition = [] {
        Graphics::ModelVisDefinition definition = Graphics::ModelVisDefinition::Default();
        definition.transform = &PlaceLandmarkInstance;
        definition.viewMask = &LandmarkViewMask;
        return definition;
    }();
    return s_definition;
}
} // namespace LandmarkVisuals
