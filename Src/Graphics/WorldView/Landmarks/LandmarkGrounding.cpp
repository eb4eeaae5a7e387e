/*
 * Looks up an era's grounding overrides and picks from them the material for one decal height.
 */
#include "Graphics/WorldView/Landmarks/LandmarkGrounding.h"

#include "Graphics/WorldView/Landmarks/LandmarkRecords.h"

namespace LandmarkVisuals
{
const std::vector<GroundingMaterialOverride>* GroundingOverridesFor(const GroundingMaterialTable* table, uint32_t era)
{
    if (!table)
        return nullptr;
    const std::vector<GroundingMaterialOverride>* overrides = table->Find(era);
    // An empty list is reported as null, so callers have one case to test.
    return overrides && !overrides->empty() ? overrides : nullptr;
}

const void* GroundingMaterialFor(const std::vector<GroundingMaterialOverride>& overrides, uint32_t state, float height)
{
    // The ranges are in tenths of the height's unit: 0.3 is compared as 3.
    const float value = 10.0f * height;
    const void* material = nullptr;
    // No early exit, so with ranges 0 to 5 and 2 to 8 a value of 3 takes the second.
    for (const GroundingMaterialOverride& entry : overrides)
        if (value >= entry.heightRange[0] && value <= entry.heightRange[1])
            material = state == kStatePillaged ? entry.pillaged : entry.normal;
    return material;
}
} // namespace LandmarkVisuals
