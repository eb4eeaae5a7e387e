// City block generation: the districts of a city's centre ring fill with blocks by their
// generator's mode, and blocks of one district that overlap another's are removed.
#include "Graphics/WorldView/Landmarks/CityBlockGeneration.h"

#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"
#include "Graphics/WorldView/Landmarks/LandmarkLayoutPass.h"
#include "Graphics/WorldView/Landmarks/LandmarkVisualBuilder.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace CityBlockGeneration
{
namespace
{
// Polygon sets hold world coordinates multiplied by this, so lengths in them are a tenth and areas
// a hundredth of world size. Anything written straight into a set or its boundary needs the
// factor, and an area read back has to be divided by its square.
constexpr float kRegionScale = 0.1f;
constexpr uint32_t kBuildingKind = 0;
constexpr uint32_t kFeatureKind = 4;
constexpr uint32_t kDistrictKind = 7;
// Shape classes: quadrilaterals, triangles, fillers.
constexpr uint32_t kQuadClass = 1, kTriangleClass = 2, kFillerClass = 4;

int32_t PlotColumn(uint64_t plot)
{
    return static_cast<int32_t>(static_cast<uint32_t>(plot));
}
int32_t PlotRow(uint64_t plot)
{
    return static_cast<int32_t>(static_cast<uint32_t>(plot >> 32));
}
// The column sits in the low 32 bits and the row in the high 32. Going through uint32_t first
// keeps a negative column from spreading its sign into the row: (-1, 2) packs to
// 0x00000002FFFFFFFF, and PlotColumn reads -1 back.
uint64_t PlotKey(int32_t x, int32_t y)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(x)) | (uint64_t{static_cast<uint32_t>(y)} << 32);
}

// The centre plot, then its neighbours in direction order.
void HexWithNeighbours(uint64_t centre, uint64_t ring[7])
{
    ring[0] = centre;
    for (uint32_t d = 0; d < 6; ++d)
    {
        int32_t nx, ny;
        LandmarkLayout::HexNeighbour(PlotColumn(centre), PlotRow(centre), d, nx, ny);
        ring[d + 1] = PlotKey(nx, ny);
    }
}

bool InList(const uint64_t* plots, uint32_t count, uint64_t plot)
{
    return std::find(plots, plots + count, plot) != plots + count;
}

// Moves a world transform into the district's own frame, in which the layouts have their hex
// centred at the origin. Only x and y shift, because the layout is flat. The pointer must lead to
// as many floats as a ZhqMatrixRow holds.
ZhqMatrixRow Local(const float* transform, const DistrictRecord& d)
{
    ZhqMatrixRow m;
    std::memcpy(&m, transform, sizeof m);
    m.mRow3.x -= d.position[0];
    m.mRow3.y -= d.position[1];
    return m;
}

// Prefers the model's obstruction polygons and falls back to one rectangle round its bounding
// boxes only when no polygon was accepted. A variant without a model adds nothing.
void AddInstanceObstacle(const LandmarkAsset* variant, const float* transform, const DistrictRecord& d, uint32_t kind,
                         CityBlock& regions)
{
    if (!variant || !variant->model)
        return;
    const LandmarkEntry& model = *variant->model;
    const ZhqMatrixRow m = Local(transform, d);
    const ObstructionProfileGeometry::View& shape = model.m_Obstruction;
    bool added = false;
    if (shape.pPolygonIndices && shape.pPolygonVertices)
        for (uint32_t k = 0; k < shape.nPolygonIndices; ++k)
        {
            const uint32_t first = shape.pPolygonIndices[k].i;
            if (first >= shape.nPolygonVertices)
                continue;
            // A count that runs past the vertex array is cut to what is there: with 10 vertices, a
            // polygon starting at 8 with count 5 keeps 2.
            const uint32_t count = std::min(shape.pPolygonIndices[k].j, shape.nPolygonVertices - first);
            // The compound assignment runs the call for each polygon in range, even after one has
            // succeeded. A single accepted polygon is enough to rule out the rectangle below.
            added |= ScaledPolygonSet::AddTransformed(regions.area, shape.pPolygonVertices + first, count, m, kind,
                                                      PolygonOrientation::AsGiven, true);
        }
    if (added || !model.m_pBoundingBoxes || model.m_nModelCount == 0)
        return;
    // The limits start inside out so that the first box replaces all four. If they are still
    // inverted after the loop, no rectangle is added.
    float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (uint32_t i = 0; i < model.m_nModelCount; ++i)
    {
        x0 = std::min(x0, model.m_pBoundingBoxes[i].m_v3Min.x);
        y0 = std::min(y0, model.m_pBoundingBoxes[i].m_v3Min.y);
        x1 = std::max(x1, model.m_pBoundingBoxes[i].m_v3Max.x);
        y1 = std::max(y1, model.m_pBoundingBoxes[i].m_v3Max.y);
    }
    if (x1 >= x0 && y1 >= y0)
    {
        const ZhqVector2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        ScaledPolygonSet::AddTransformed(regions.area, corners, 4, m, kind, PolygonOrientation::AsGiven, true);
    }
}

void AddFeatureObstacles(const uint64_t* plots, uint32_t count, const DistrictRecord& d,
                         const LandmarkLayoutContext& context, CityBlock& regions)
{
    const FeatureGrid* grid = context.featureGrid;
    if (!grid || grid->GetWidth() <= 0 || grid->GetHeight() <= 0)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t x = PlotColumn(plots[i]), y = PlotRow(plots[i]);
        const FeatureCell& cell = grid->GetCell(x, y);
        const uint32_t kind = FeatureFlags::KindOf(cell.flags);
        // Water and mountains hold no blocks.
        if (kind != FeatureFlags::kWater && kind != FeatureFlags::kMountain)
            continue;
        const FeatureRun outline = grid->GetOutline(cell);
        // Fewer than three points enclose no ground.
        if (outline.count < 3 || !outline.points)
            continue;
        const ZhqVector2 centre = grid->GetPlotCentre(x, y);
        // Outline points are relative to their plot's centre, so a plain shift by the plot's
        // offset from the district is enough.
        ZhqMatrixRow m = ZhqMatrixRow::Identity();
        m.mRow3.x = centre.x - d.position[0];
        m.mRow3.y = centre.y - d.position[1];
        ScaledPolygonSet::AddTransformed(regions.area, outline.points, outline.count, m, kFeatureKind,
                                         PolygonOrientation::CounterClockwise, true);
    }
}

void AddCityObstacles(const uint64_t* plots, uint32_t count, const CityRecord& city, const DistrictRecord& d,
                      CityBlock& regions)
{
    // Buildings whose art has affectsDistrictLayout set are passed over here, although
    // GenerateCore still counts their footprint.
    for (const BuildingRecord* building : city.buildings)
        if (building->art && !building->art->affectsDistrictLayout && InList(plots, count, building->plot))
            AddInstanceObstacle(building->visuals.variant, building->visuals.transform, d, kBuildingKind, regions);
    // The district being filled is in this list too, so its own main model also becomes an
    // obstacle.
    for (const DistrictRecord* district : city.districts)
        if (InList(plots, count, district->plot))
            AddInstanceObstacle(district->mainVisuals.variant, district->mainVisuals.transform, d, kDistrictKind,
                                regions);
}

// Blocks the inner hex at 0.75 of full size, which is 0.5625 of its area. Only GenerateAround adds
// it, so that its blocks gather between this hex and the outer bounds, while the core fill may use
// the middle.
void AddDistrictHexObstacle(const HexTransform& hex, CityBlock& regions)
{
    ZhqVector2 corners[6];
    for (uint32_t k = 0; k < 6; ++k)
        corners[k] = hex.Corner(k) * 0.75f;
    ScaledPolygonSet::AddScaled(regions.area, corners, 6, kDistrictKind, PolygonOrientation::Clockwise);
}

// Placements keep to the district's hex grown by the scale.
void SetHexBounds(const HexTransform& hex, CityBlock& regions, float scale)
{
    ZhqVector2 corners[6];
    for (uint32_t k = 0; k < 6; ++k)
        corners[k] = hex.Corner(k) * (scale * regions.area.scale);
    // The boundary is given in the set's scaled units, so the factor is applied by hand above.
    // With a growth of 2 and a region scale of 0.1 each corner is multiplied by 0.2, which means
    // SetUp has to have set the scale before this runs.
    regions.SetBoundary(corners, 6);
}

// The free area capped by the growth stage's city area; a cap that is not a number (broken
// stage values) gives a target that places nothing.
float CappedTarget(float free, float cap)
{
    // The explicit test matters because std::min(free, NaN) returns free, which would let a broken
    // stage fill the whole district. The NaN passes through later arithmetic and makes Fill return
    // before it places anything.
    return std::isfinite(cap) ? std::min(free, cap) : std::numeric_limits<float>::quiet_NaN();
}

void ReleaseRegions(CityBlock& regions)
{
    PolygonSet::Release(regions.area.set);
}

// Owns the obstacle polygons of one generation and releases them on leaving the function. The fill
// only points at a layout that lives beside it on the stack, so neither may be kept afterwards.
struct FillSetUp
{
    CityBlock regions;
    CityBlockFill fill;
    GrowthValues growth;
    ~FillSetUp() { ReleaseRegions(regions); }
};

// Needs a district with art and a generator, which HasGenerator checks before either generation
// starts. The scale has to be in place before any obstacle is added, and the generator before
// SelectDistribution reads it.
void SetUp(FillSetUp& s, const DistrictRecord& d, const CityRecord& city)
{
    s.regions.area.scale = kRegionScale;
    s.fill.district = &d;
    s.fill.generator = d.art->generator;
    SelectDistribution(s.fill, d.applied.era);
    s.growth = InterpolateGrowthStage(*d.art->generator, static_cast<float>(city.appliedPopulation));
}

// Sums the shoelace area of each obstruction polygon in model space, without the instance's
// transform. A square from (0, 0) to (2, 2) gives cross terms 0, 4, 4 and 0, half of which is 4.
float FootprintArea(const LandmarkEntry* model)
{
    if (!model)
        return 0.0f;
    const ObstructionProfileGeometry::View& shape = model->m_Obstruction;
    double sum = 0.0;
    if (shape.pPolygonIndices && shape.pPolygonVertices)
        for (uint32_t k = 0; k < shape.nPolygonIndices; ++k)
        {
            const uint32_t first = shape.pPolygonIndices[k].i;
            if (first >= shape.nPolygonVertices)
                continue;
            const uint32_t count = std::min(shape.pPolygonIndices[k].j, shape.nPolygonVertices - first);
            double area = 0.0;
            for (uint32_t i = 0; i < count; ++i)
            {
                const ZhqVector2& a = shape.pPolygonVertices[first + i];
                const ZhqVector2& b = shape.pPolygonVertices[first + (i + 1) % count];
                area += double(a.x) * b.y - double(b.x) * a.y;
            }
            // Taking the absolute value per polygon makes both windings count as positive, so
            // polygons of opposite winding cannot cancel out.
            sum += std::fabs(area) * 0.5;
        }
    return static_cast<float>(sum);
}

// Fills the district's own hex, first with quadrilaterals and triangles up to coreArea, then with
// fillers up to targetArea. Only obstacles on its own plot count, and the blocks are handed over
// marked as core.
void GenerateCore(const LandmarkLayoutContext& context, const CityRecord& city, DistrictRecord& d, Totals& totals)
{
    FillSetUp s;
    SetUp(s, d, city);
    AddFeatureObstacles(&d.plot, 1, d, context, s.regions);
    AddCityObstacles(&d.plot, 1, city, d, s.regions);
    const HexTransform hex = HexTransform::FromMap(context.map);
    HexBlockLayout layout;
    layout.Create(PlotColumn(d.plot), PlotRow(d.plot), 0.95f, hex);
    // HexArea is already a sixty-fourth of the hex, so a cityArea of 32 allows half of it.
    const float cap = s.growth.cityArea * HexArea(hex);
    float footprint = 0.0f;
    for (const BuildingRecord* building : city.buildings)
        if (building->plot == d.plot && building->art && building->visuals.variant)
            footprint += FootprintArea(building->visuals.variant->model);
    s.fill.layout = &layout;
    // The cap applies before the building share comes off: 1000 free, a cap of 800 and a footprint
    // of 400 give 800 - 140 = 660. The result may be negative, in which case Fill places nothing.
    s.fill.targetArea = CappedTarget(BlockLayout::FreeArea(layout, s.regions), cap) - 0.35f * footprint;
    // The share of the cap that is not filler: a filler ratio of 0.25 under a cap of 800 puts the
    // change to fillers at 600.
    s.fill.coreArea = (1.0f - s.growth.fillerRatio) * cap;
    s.fill.stage = CityBlockFill::kCore;
    Fill(s.fill, s.regions);
    totals.culled += Finish(s.fill, context);
    HandOver(s.fill, d, 1);
}

// Fills the ground around the district's middle with fillers only, taking obstacles from the plot
// and its six neighbours because the region reaches beyond its own hex.
void GenerateAround(const LandmarkLayoutContext& context, const CityRecord& city, DistrictRecord& d, bool spined,
                    Totals& totals)
{
    FillSetUp s;
    SetUp(s, d, city);
    uint64_t plots[7];
    HexWithNeighbours(d.plot, plots);
    AddFeatureObstacles(plots, 7, d, context, s.regions);
    AddCityObstacles(plots, 7, city, d, s.regions);
    const HexTransform hex = HexTransform::FromMap(context.map);
    AddDistrictHexObstacle(hex, s.regions);
    // Spines can run past the hex, so the spined form gets bounds of twice its size. The plain
    // form gets the same 1.15 as its layout.
    SetHexBounds(hex, s.regions, spined ? 2.0f : 1.15f);
    HexBlockLayout hexLayout;
    SpinedBlockLayout spinedLayout;
    if (spined)
    {
        // Without a usable grid the flags are 0, and the layout then draws all its spine sizes at
        // random within the generator's ranges.
        const uint32_t flags = context.featureGrid && context.featureGrid->GetWidth() > 0
                                   ? context.featureGrid->GetCell(PlotColumn(d.plot), PlotRow(d.plot)).flags
                                   : 0u;
        spinedLayout.Create(PlotColumn(d.plot), PlotRow(d.plot), 1.25f, hex, *s.fill.generator, flags);
        s.fill.layout = &spinedLayout;
        // The spined form takes all free ground as its target without the growth cap. Its growth
        // comes in later, when ThinByOccupancy removes blocks.
        s.fill.targetArea = BlockLayout::FreeArea(spinedLayout, s.regions);
    }
    else
    {
        hexLayout.Create(PlotColumn(d.plot), PlotRow(d.plot), 1.15f, hex);
        s.fill.layout = &hexLayout;
        s.fill.targetArea = CappedTarget(BlockLayout::FreeArea(hexLayout, s.regions), s.growth.cityArea * HexArea(hex));
    }
    s.fill.coreArea = 0.0f;
    s.fill.stage = CityBlockFill::kFiller;
    Fill(s.fill, s.regions);
    totals.culled += Finish(s.fill, context);
    // Compares the finished blocks with the district's outline or core blocks, so the core pass
    // and the outline builder must already have run. Thinning comes last and sees only the blocks
    // that are left.
    totals.culled += CullByDistrictLayout(s.fill, d);
    if (spined)
        totals.culled += ThinByOccupancy(s.fill.blocks, s.growth.fillerOccupancy);
    HandOver(s.fill, d, 0);
}

bool HasGenerator(const DistrictRecord& d)
{
    return d.art && d.art->generator;
}
} // namespace

GrowthValues InterpolateGrowthStage(const CityGeneratorArt& generator, float population)
{
    GrowthValues values;
    const int32_t n = std::min<int32_t>(generator.growthStageCount, CityGeneratorArt::kMaxGrowthStages);
    if (n <= 0)
        return values;
    const GrowthStageArt* stages = generator.growthStages;
    // A NaN would satisfy both negated comparisons below, giving i = 0 and j = n - 1, and so blend
    // the wrong pair of stages.
    if (std::isnan(population))
        population = static_cast<float>(stages[0].population);
    // i becomes the first stage at or above the population and j the last at or below it, which
    // relies on stages in rising order. With stages at 10, 20 and 40, a population of 25 gives j =
    // 1, i = 2 and t = 5 / 20 = 0.25.
    int32_t i = n, j = -1;
    for (int32_t k = 0; k < n; ++k)
        if (!(static_cast<float>(stages[k].population) < population))
        {
            i = k;
            break;
        }
    for (int32_t k = n - 1; k >= 0; --k)
        if (!(static_cast<float>(stages[k].population) > population))
        {
            j = k;
            break;
        }
    // Below the first stage j stays -1 and both ends become stage 0; above the last, i stays n and
    // both become stage n - 1. Either way t remains 0.
    const GrowthStageArt& lo = stages[j <= 0 ? 0 : j];
    const GrowthStageArt& hi = stages[std::min(i, n - 1)];
    float t = 0.0f;
    // The second test prevents a division by zero when two stages share a population. A population
    // equal to theirs then takes the later stage.
    if (&lo != &hi && hi.population != lo.population)
        t = std::clamp((population - static_cast<float>(lo.population)) /
                           static_cast<float>(hi.population - lo.population),
                       0.0f, 1.0f);
    values.cityArea = (1.0f - t) * lo.cityArea + t * hi.cityArea;
    values.fillerRatio = (1.0f - t) * lo.fillerRatio + t * hi.fillerRatio;
    values.fillerOccupancy = (1.0f - t) * lo.fillerOccupancy + t * hi.fillerOccupancy;
    return values;
}

// Adds the rectangle between two opposite edges, a by d, to the two triangles beside it, which
// together make (w - a) * d / 2. For a regular hex of edge 1, d is 1.732 and w is 2, so the sum is
// 2.598 and the result about 0.0406.
float HexArea(const HexTransform& hex)
{
    const float a = (hex.Corner(0) - hex.Corner(1)).Length();
    const float d = (hex.Corner(0) - hex.Corner(4)).Length();
    const float w = (hex.Corner(2) - hex.Corner(5)).Length();
    return ((w - a) * d * 0.5f + d * a) / 64.0f;
}

// Clears any earlier selection first, so each early return leaves the fill without a distribution.
// Entries of one era must stand together, since the search stops at the end of the first run: eras
// 1, 1, 2, 2, 2 searched for 2 give first = 2 and count = 3.
void SelectDistribution(CityBlockFill& fill, uint32_t era)
{
    fill.distribution = nullptr;
    fill.distributionCount = 0;
    fill.distributionIndex = 0;
    const CityGeneratorArt& g = *fill.generator;
    if (!g.eraDistribution)
        return;
    uint32_t first = 0;
    while (first < g.eraDistributionCount && g.eraDistribution[first].cityEra != era)
        ++first;
    uint32_t count = 0;
    while (first + count < g.eraDistributionCount && g.eraDistribution[first + count].cityEra == era)
        ++count;
    // A run whose cumulative total is not positive is no distribution: the district's own era fills.
    if (count == 0 || !(g.eraDistribution[first + count - 1].cumulativeWeight > 0.0f))
        return;
    // Points into the generator's art and is not owned by the fill.
    fill.distribution = g.eraDistribution + first;
    fill.distributionCount = count;
}

// Picks the group for the next block. Fillers with a distribution take their era from how far the
// fill has come; otherwise the district's own era is used. The filler stage ignores the mask.
const CityBlockGroup* ChooseBlock(CityBlockFill& fill, float sum, uint32_t mask)
{
    const DistrictRecord& d = *fill.district;
    const uint32_t culture = d.applied.culture;
    if (fill.stage == CityBlockFill::kFiller && fill.distributionCount)
    {
        const float span = fill.targetArea - fill.coreArea;
        // Progress through the filler part: with a core area of 20, a target of 100 and a sum of
        // 60 it is 40 / 80 = 0.5. Cumulative weights of 0.3 and 1.0 then move the index from 0 to
        // 1.
        float x = span > 0.0f ? (sum - fill.coreArea) / span : 1.0f;
        x = std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 1.0f;
        // Moves on by at most one entry per call and never back, so eras follow one another in the
        // order of the distribution.
        if (fill.distribution[fill.distributionIndex].cumulativeWeight < x &&
            fill.distributionIndex + 1 < fill.distributionCount)
            ++fill.distributionIndex;
        for (;;)
        {
            if (const CityBlockGroup* group = LandmarkLayout::FindBlockVariant(
                    *fill.generator, culture, fill.distribution[fill.distributionIndex].targetEra, kFillerClass))
                return group;
            // An entry whose era has no filler group is skipped for the rest of the fill. When
            // none remain, the null result makes Fill end the stage.
            if (fill.distributionIndex + 1 >= fill.distributionCount)
                return nullptr;
            ++fill.distributionIndex;
        }
    }
    if (fill.stage == CityBlockFill::kFiller)
        return LandmarkLayout::FindBlockVariant(*fill.generator, culture, d.applied.era, kFillerClass);
    return LandmarkLayout::FindBlockVariant(*fill.generator, culture, d.applied.era, mask);
}

// Places one block per turn until the placed area passes the target, the stages run out or the
// block limit is reached. The stage must be set beforehand and only moves forward, from core to
// filler to done.
void Fill(CityBlockFill& fill, CityBlock& regions)
{
    fill.maxRadius = 1.0f;
    if (fill.stage == CityBlockFill::kDone || !fill.layout)
        return;
    // A target that is not a number places nothing.
    if (!std::isfinite(fill.targetArea) || !std::isfinite(fill.coreArea))
        return;
    float sum = 0.0f;
    const CityBlockGroup* previous = nullptr;
    // Refers to the layout and its random generator, so all placements of this fill draw from one
    // sequence and repeat for the same plot.
    PlacementCost cost = fill.layout->Cost();
    while (sum <= fill.targetArea && fill.blocks.size() < CityBlockFill::kMaxBlocks)
    {
        if (fill.stage == CityBlockFill::kCore)
        {
            if (sum >= fill.coreArea)
            {
                // Core blocks usually overshoot, so the filler part is measured from the real sum.
                // If 600 was planned and 630 reached under a target of 660, ChooseBlock starts the
                // distribution at 0 instead of halfway through.
                fill.coreArea = sum;
                fill.stage = CityBlockFill::kFiller;
            }
            if (sum >= fill.targetArea)
            {
                fill.stage = CityBlockFill::kDone;
                return;
            }
        }
        uint32_t mask = 0;
        // While the region set counts no placement, only quadrilaterals are allowed; triangles
        // join in afterwards.
        if (fill.stage == CityBlockFill::kCore)
            mask = regions.placementCounter == 0 ? kQuadClass : kQuadClass | kTriangleClass;
        else if (fill.stage == CityBlockFill::kFiller)
            mask = kFillerClass;
        const CityBlockGroup* group = ChooseBlock(fill, sum, mask);
        // Corners the previous group could not use may take this one's shapes.
        if (previous && group != previous)
            regions.TagCandidates(static_cast<uint8_t>(mask));
        PlacementResult placed{};
        // A missing group or a shape that fits nowhere ends the stage, not the fill: core goes on
        // to fillers, fillers to done. If core ends early, coreArea keeps its planned value and
        // the distribution waits at its start until the sum passes it.
        if (!group ||
            !const_cast<BlockPlacer&>(group->shapeSet).Place(regions, cost, static_cast<uint8_t>(mask), placed))
            ++fill.stage;
        else
        {
            BlockInstance block;
            // The placer works relative to the district, so its position is added to get world
            // coordinates. The radius below uses the relative values, as it is the distance from
            // the district's centre.
            block.x = placed.x + fill.district->position[0];
            block.y = placed.y + fill.district->position[1];
            block.angle = placed.angle * 3.14159265358979f / 180.0f;
            block.group = group;
            block.shapeIndex = static_cast<int16_t>(placed.variantIndex);
            block.radius = std::hypot(placed.x, placed.y);
            fill.maxRadius = std::max(fill.maxRadius, block.radius);
            fill.blocks.push_back(block);
            // A placement of no area would otherwise never reach the target.
            sum += std::isfinite(placed.area) && placed.area > 0.0f ? placed.area : 1.0f;
        }
        if (fill.stage >= CityBlockFill::kDone)
            return;
        previous = group;
    }
}

// The bounds start inside out and stay so for a district whose blocks have no boxes, or which has
// no blocks. Minimum above maximum therefore means empty.
void GrowBlockBounds(DistrictRecord& district)
{
    constexpr float kBig = std::numeric_limits<float>::max();
    for (int axis = 0; axis < 3; ++axis)
    {
        district.blockBounds[axis] = kBig;
        district.blockBounds[3 + axis] = -kBig;
    }
    for (const DistrictBlock& block : district.blocks)
    {
        if (!block.model || !block.model->m_pBoundingBoxes)
            continue;
        const ZhqMatrixRow m = LandmarkVisuals::BlockTransform(block);
        for (uint32_t i = 0; i < block.model->m_nModelCount; ++i)
            LandmarkVisuals::GrowBounds(district.blockBounds, block.model->m_pBoundingBoxes[i], &m.mRow0.x);
    }
}

// The order matters: all cores, then all outlines, then the blocks around them, then culling
// between districts, and the bounds last. Each step reads what the earlier ones left in the
// districts.
void GenerateBlocks(CityRecord& city, const LandmarkLayoutContext& context, Totals& totals,
                    const OutlineBuilder& outlines)
{
    if (city.districts.Count() == 0)
        return;
    // All districts are emptied before any is filled, including those outside the centre ring,
    // because the culling below compares against each other district's blocks.
    for (DistrictRecord* d : city.districts)
    {
        d->blocks.clear();
        d->work |= kWorkLayout;
    }
    uint64_t ring[7];
    HexWithNeighbours(city.centrePlot, ring);
    for (DistrictRecord* d : city.districts)
        if (HasGenerator(*d) && InList(ring, 7, d->plot) && d->art->generator->mode == CityGeneratorMode::HexSpined)
            GenerateCore(context, city, *d, totals);
    // A walled district's outline goes round its base and core blocks, and the blocks around
    // them keep off it.
    if (outlines)
        for (DistrictRecord* d : city.districts)
            outlines(*d);
    for (DistrictRecord* d : city.districts)
    {
        if (!HasGenerator(*d) || !InList(ring, 7, d->plot))
            continue;
        if (d->art->generator->mode == CityGeneratorMode::HexSpined)
            GenerateAround(context, city, *d, true, totals);
        else if (d->art->generator->mode == CityGeneratorMode::HexOnly)
            GenerateAround(context, city, *d, false, totals);
    }
    // Cross-district culling, last district first.
    const uint32_t n = city.districts.Count();
    // Counting down with an unsigned index visits 2, 1, 0 for three districts and nothing for
    // none. Removal takes effect at once, so where blocks of two districts without outlines
    // collide, the later district loses its block and the earlier one keeps its own.
    for (uint32_t di = n; di-- > 0;)
    {
        DistrictRecord& d = *city.districts[di];
        for (size_t j = 0; j < d.blocks.size();)
        {
            bool overlaps = false;
            for (uint32_t oi = 0; oi < n && !overlaps; ++oi)
                if (oi != di)
                    overlaps = BlockOverlapsDistrict(d.blocks[j], *city.districts[oi]);
            if (overlaps)
            {
                // The last block fills the gap, which changes the order of the list. j stays where
                // it is so that the moved block is tested too.
                d.blocks[j] = d.blocks.back();
                d.blocks.pop_back();
                ++totals.culled;
            }
            else
                ++j;
        }
    }
    // Counts and bounds come after the culling so that they cover only the blocks that stay. The
    // totals are added to, not reset, so one object can gather several cities.
    for (DistrictRecord* d : city.districts)
    {
        totals.placed += static_cast<uint32_t>(d->blocks.size());
        GrowBlockBounds(*d);
    }
}
} // namespace CityBlockGeneration
