#pragma once
// City blocks: around a city's centre the districts whose art names a hex or spined generator
// fill with generic buildings whose amount grows with the population. A fill places the
// group's shapes at the best free candidates of a region set; finishing gives each block its
// model, height, angle and ground height and drops what cannot stand; culling removes blocks
// that collide with the district's own core or with other districts of the city.
#include "Graphics/WorldView/Landmarks/CityBlockLayouts.h"
#include "Graphics/WorldView/Landmarks/LandmarkRecords.h"

#include <cstdint>
#include <functional>
#include <vector>

struct CityGeneratorArt;
struct CityBlockGroup;
struct EraDistributionEntry;
struct LandmarkLayoutContext;
class LandmarkEntry;

namespace CityBlockGeneration
{
struct Totals
{
    uint32_t placed = 0; // blocks handed to districts
    uint32_t culled = 0; // blocks finishing or culling dropped
};

struct GrowthValues
{
    float cityArea = 0.0f;
    float fillerRatio = 0.0f;
    float fillerOccupancy = 0.0f;
};

// The growth stages blended at the population (a population beyond the stages takes the
// nearest one's values); a NaN population takes the first stage's.
GrowthValues InterpolateGrowthStage(const CityGeneratorArt& generator, float population);
// The hex's area in sixty-fourths of a world hex (the unit of "Var_CityArea").
float HexArea(const HexTransform& hex);

struct BlockInstance
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float angle = 0.0f; // radians; above two pi mirrored in x
    const LandmarkEntry* model = nullptr;
    const CityBlockGroup* group = nullptr;
    float radius = 0.0f;
    int16_t shapeIndex = 0;
};

// The working state of one fill.
struct CityBlockFill
{
    enum Stage : int32_t
    {
        kCore = 0,
        kFiller = 1,
        kDone = 2,
    };
    const DistrictRecord* district = nullptr;
    const CityGeneratorArt* generator = nullptr;
    BlockLayout* layout = nullptr;
    const EraDistributionEntry* distribution = nullptr;
    uint32_t distributionCount = 0;
    uint32_t distributionIndex = 0;
    std::vector<BlockInstance> blocks;
    float maxRadius = 1.0f;
    float targetArea = 0.0f;
    float coreArea = 0.0f;
    int32_t stage = kCore;
    // Each fill stops here whatever its targets say.
    static constexpr uint32_t kMaxBlocks = 1024;
};

// The district era's run of the generator's era distribution (none when the era has none or
// the weights are unusable).
void SelectDistribution(CityBlockFill& fill, uint32_t era);
const CityBlockGroup* ChooseBlock(CityBlockFill& fill, float sum, uint32_t mask);
void Fill(CityBlockFill& fill, CityBlock& regions);

// The group counters of one finish: the first call for a key mixes the key with the shape
// index, later calls count up from there.
class GroupCounterTable
{
public:
    explicit GroupCounterTable(size_t reserve) { m_Entries.reserve(reserve); }
    uint32_t Next(uint32_t key, uint32_t shapeIndex);

private:
    std::vector<std::pair<uint32_t, uint32_t>> m_Entries;
};

// The angle after the shape's symmetry turn (h picks it), wrapped once, and mirrored when the
// shape is.
float FinishAngle(float angle, uint8_t symmetry, bool mirrored, uint32_t h);
// Heights at the rim take the range's first value, at the centre its second, plus up to the
// maximum variation by m.
float BlockHeight(const CityGeneratorArt& generator, float radius, float maxRadius, uint32_t m);
// Ground a hair below 0 is the sampler's rounding on flat land (a flat map samples at about
// -2e-4): a block stands on it.
inline constexpr float kGroundHeightTolerance = 0.01f;
// A ground height a block may stand on: 0 to 9, not NaN.
inline bool GroundHeightKept(float w)
{
    return w > -kGroundHeightTolerance && w <= 9.0f;
}
// The landmark model behind a city-block reference (the context's reader, else the model
// libraries').
const LandmarkEntry* BlockModel(const void* entry, const LandmarkLayoutContext& context);
// Models, heights, angles and ground heights; drops what cannot stand. Returns the dropped count.
uint32_t Finish(CityBlockFill& fill, const LandmarkLayoutContext& context);

// Two polygons overlap when a vertex of one lies in the other or two edges come within 0.01.
bool PolygonsOverlap(const ZhqVector2* a, uint32_t na, const ZhqVector2* b, uint32_t nb);
// A city block's shape (from 8 on the large models, which keep their own height and outline);
// 0 for other models.
int32_t LayoutClass(const LandmarkEntry* model);
// The four corners of the model's 2D bounds under the block's transform; false without bounds.
bool BlockCorners(const LandmarkEntry* model, float x, float y, float angle, ZhqVector2 out[4]);
// PolygonsOverlap against a district outline's points read as (x, y); an outline of fewer
// than three points contains nothing.
bool PolygonOverlapsOutline(const ZhqVector2* a, uint32_t na, const WorldView::DistrictOutline& outline);
// A block against its own district: its outline where it has one, else its core blocks.
bool BlockOverlapsOwnDistrict(const ZhqVector2 corners[4], const DistrictRecord& district);
// A block of one district against another district: its outline or its core blocks where it
// has an outline, else any of its blocks.
bool BlockOverlapsDistrict(const DistrictBlock& block, const DistrictRecord& other);
// Drops the fill's blocks that overlap their own district's layout.
uint32_t CullByDistrictLayout(CityBlockFill& fill, const DistrictRecord& district);
// Thins the outer blocks by noise against the occupancy.
uint32_t ThinByOccupancy(std::vector<BlockInstance>& blocks, float occupancy);
void HandOver(const CityBlockFill& fill, DistrictRecord& district, uint8_t core);

// The district's block bounds made again from its blocks' models as placed.
void GrowBlockBounds(DistrictRecord& district);
// Rebuilds one district's outline (and its road points) between the core fill and the others.
using OutlineBuilder = std::function<void(DistrictRecord&)>;
// The whole generation for one city: every district's blocks emptied and made again; the
// outlines, when a builder is given, after the core blocks and before the blocks around them.
void GenerateBlocks(CityRecord& city, const LandmarkLayoutContext& context, Totals& totals,
                    const OutlineBuilder& outlines = {});
} // namespace CityBlockGeneration
