#pragma once
// Grounding materials: what a district block's ground decals lie on in the district's era. The
// art gives, per era, overrides over ranges of a decal's height value; a decal inside one takes
// the override's material (its pillaged one while the block is pillaged) instead of its own.
#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"

#include <cstdint>
#include <vector>

namespace LandmarkVisuals
{
// The era's overrides; null when the art has no table or nothing for the era.
const std::vector<GroundingMaterialOverride>* GroundingOverridesFor(const GroundingMaterialTable* table, uint32_t era);

// The material a decal of this height value takes in the state: the last override whose range
// holds ten times the value (both ends included); null when none does.
const void* GroundingMaterialFor(const std::vector<GroundingMaterialOverride>& overrides, uint32_t state, float height);
} // namespace LandmarkVisuals
