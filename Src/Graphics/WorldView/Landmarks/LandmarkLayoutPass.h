#pragma once
// The pieces of the job's layout pass that need no landmark system: plot seeds, hex
// neighbours, the four variant lookups with their "DEFAULT"/"ANY" fall-backs, the rotation a
// landmark art asks for and the items a variant registers on its plot.
#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"

#include <cstdint>
#include <vector>

class FeatureGrid;
class PlotGrid;
struct BuildingRecord;
struct DistrictRecord;

namespace LandmarkLayout
{
// The same plot always gets the same seed, so a landmark keeps its look across reloads.
uint32_t PlotSeed(int32_t x, int32_t y);
uint32_t PlotSeed(uint64_t plot);

// The neighbour of offset coordinates (x, y) in direction 0 to 5 (axial (0, 1), (-1, 0),
// (1, -1), (0, -1), (1, 0), (-1, 1)); no wrap.
void HexNeighbour(int32_t x, int32_t y, uint32_t direction, int32_t& nx, int32_t& ny);

// Culture, era and the appeal tag (0 when no range holds the appeal) of a lookup.
struct VariantTags
{
    uint32_t culture = 0;
    uint32_t era = 0;
    uint32_t appeal = 0;
};

// The list element seed mod length of the first key found; the art's fallback (with the
// diagnostic) when no key is found or the element is null. `name` names the landmark in the
// diagnostic.
const LandmarkAsset* FindEraVariant(const LandmarkArt& art, const VariantTags& tags, uint32_t seed);
// As above over the building art's variants; null for a building without art.
const LandmarkAsset* FindBuildingVariant(const DistrictBuildingArt* art, const VariantTags& tags, uint32_t seed);
// The points a walled district's outline is built around from its core blocks: each block's model
// bounds, or for a block without (a filler standing at its pivot) its own footprint outline,
// when all of them lie in the district's plot (no grid: all do).
void AddCoreBlockOutlinePoints(const DistrictRecord& district, const FeatureGrid* grid,
                               std::vector<ZhqVector2>& candidates);
// The district's base model for the building signature; null (with the diagnostic) when none.
const LandmarkAsset* FindBaseVariant(const DistrictArt& art, uint32_t signature, const VariantTags& tags);
// The first block group by era, culture fall-backs whose shape classes meet the mask's low
// eight bits; null (with the diagnostic) when none.
const CityBlockGroup* FindBlockVariant(const CityGeneratorArt& generator, uint32_t culture, uint32_t era,
                                       uint32_t shapeClassMask);

// Radians about the vertical axis for the rotation type and the plot seed.
float RotationAngle(LandmarkRotationType rotation, uint32_t seed);

// The variant's "ROAD" attachment points (kind-0 small items, at most 48) and its model's
// footprint polygons (kind-0 large items, at most 32), each handed over in one call.
void RegisterVariantItems(PlotGrid& grid, uint64_t plot, const LandmarkAsset* variant);
} // namespace LandmarkLayout
