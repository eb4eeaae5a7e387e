#pragma once
// Turns the layout of one landmark, building or district into what the renderer shows: one
// model vis for all its parts, one fog-mesh vis for its revealed look, and the footprint
// blocker; refreshes only the state when only the state changed, and advances the fades.
// Main thread only, while the asynchronous job is not running.
#include "Graphics/WorldView/Landmarks/LandmarkArtEnums.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Types/Math/Bounds.h"
#include "Types/Math/ZhqMatrixRow.h"
#include "Types/Math/ZhqVector.h"

#include <cstdint>
#include <vector>

struct GroundingMaterialOverride;
class LandmarkEntry;

namespace LandmarkVisuals
{
// Every message to a vis system names this as its source.
inline constexpr const char* kSourceFile = "Src/Graphics/WorldView/WorldView_LandmarkSims";

// The hash of the state's name: "WORKED", "UNWORKED", "PILLAGED", "CONSTRUCTION", "UNBUILT",
// anything else "ANY".
uint32_t StateHash(uint8_t state);
// A landmark's: "ACTIVATED" while activated.
uint32_t LandmarkStateHash(const LandmarkRecord& landmark);
// A building's: a worked riverside building turns its wheel by the river's flow side.
uint32_t BuildingStateHash(const BuildingRecord& building);

// Blocks shown intact for a damage fraction: none at 1 or more, else (1 - 0.95 damage) x count
// truncated, kept within 0..count (negative damage and NaN give a count, never more).
uint32_t IntactBlockCount(float damage, uint32_t blockCount);

// Whether an attachment with this resource shows on a record of this resource.
bool ResourceMatches(uint32_t attachmentResource, uint32_t recordResource);
// Whether an attachment of the cull mode is kept: free = inside the plot (or off feature lines)
// and standing on ground; blocked = over a city block, route or wall.
bool AcceptsAttachment(LandmarkAttachmentCullMode cull, bool resourceMatch, bool free, bool blocked);

// One part's footprint under its transform.
struct FootprintPart
{
    const ZhqVector2* points = nullptr;
    uint32_t pointCount = 0;
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
    ZhqMatrixRow transform;
};
// All parts' footprints as one mesh. Parts are added while the points stay within 16-bit
// indices; a part whose indices reach past its own points, or whose index count is not whole
// triangles, is left out. False when nothing is left.
bool BuildFootprint(const FootprintPart* parts, uint32_t count, std::vector<ZhqVector2>& points,
                    std::vector<uint16_t>& indices);

// What a district rebuild is told of each building on its plot.
struct BuildingAppearance
{
    const LandmarkEntry* model = nullptr;
    uint32_t state = 0;
    uint32_t stateHash = 0;
};

// The building whose footprint is nearest the position (relative to the district, as the
// buildings' footprints are in their models' space) within the range: its index, or -1. A model
// with footprint polygons is measured to the nearest polygon edge, one without to its 2D bounds
// (the distance to their centre less half their shorter side, and 0 inside). First on ties.
int32_t FindInfluencingBuilding(const std::vector<BuildingAppearance>& buildings, ZhqVector2 position, float range);

// Destroys the vises, disables the blocker and clears the handles.
void Release(LandmarkVisualSet& set, uint32_t worker, const LandmarkLayoutContext& context);
// Everything again from the chosen variant; nothing when hidden or without a variant (but the
// models stay while their ramp runs, so a fade-out shows).
void Build(LandmarkVisualSet& set, uint32_t worker, uint32_t resource, uint32_t visibility, uint32_t state,
           uint32_t stateHash, const std::vector<BuildingAppearance>* buildings, const LandmarkLayoutContext& context,
           bool plotFlag);
// A district's city blocks: the first of them intact by the damage (1 for a pillaged district),
// the rest pillaged; blocks that are not core and stand on a wall are hidden. Their decals lie
// on the grounding materials given (the district's era's, may be null) where one covers them:
// answers how many do.
uint32_t BuildBlocks(LandmarkVisualSet& set, std::vector<DistrictBlock>& blocks, uint32_t worker, uint32_t visibility,
                     float damage, const LandmarkLayoutContext& context, bool plotFlag,
                     const std::vector<GroundingMaterialOverride>* grounding = nullptr);
// Rotation about the up axis by the angle, mirrored in x above 2 pi, then the translation.
ZhqMatrixRow BlockTransform(const DistrictBlock& block);
// Grows the bounds (minimum x, y, z, maximum x, y, z) by the box's eight corners under the
// row-major matrix; an empty box grows nothing.
void GrowBounds(float bounds[6], const ZhqBoundBox& box, const float m[16]);
// The city blocker's mesh over the blocks of the given districts: a block of a standard kind
// (0 to 7; 0 as 1) by its kind's outline pushed 4 units out, one of a package outline by its
// model's 2D bounds grown by 4; each under its block transform. A district with an outline
// (outlines may be null, or hold null for a district without one) is covered by a fan over the
// outline's corners, which stands for its core blocks; its other blocks are added as above.
// Pieces stop being added once the points would pass 16-bit indices. False when nothing is left.
bool BuildCityBlockerMesh(const std::vector<DistrictBlock>* const* blockSets, uint32_t count,
                          std::vector<ZhqVector2>& points, std::vector<uint16_t>& indices,
                          const WorldView::DistrictOutline* const* outlines = nullptr);
void RefreshState(LandmarkVisualSet& set, uint32_t worker, uint32_t state, uint32_t stateHash,
                  const LandmarkLayoutContext& context);
// Starts both ramps for a change of visibility (or the combat-hidden byte).
void StartRamps(LandmarkVisualSet& set, uint32_t fromVisibility, uint8_t fromHidden, uint32_t toVisibility,
                uint8_t toHidden, float delay, float duration);
// Advances the ramps by the frame time, writing the weights to the vises and destroying a vis
// whose ramp ended at 0. True while either ramp runs.
bool Advance(LandmarkVisualSet& set, uint32_t worker, float seconds, const LandmarkLayoutContext& context);
inline bool IsFading(const LandmarkVisualSet& set)
{
    return set.modelRamp.active || set.fogRamp.active;
}
} // namespace LandmarkVisuals
