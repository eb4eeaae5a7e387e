// The job's two landmark passes: the layout pass chooses variants and transforms, registers
// road attachment points and footprints in the plot grid for the route pass, and regenerates
// the blocks of changed cities; the road-fit pass re-queues the cities whose plots' routes
// changed. Both run on one worker and read only applied values and work lists.
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/WorldView/Landmarks/CityBlockGeneration.h"
#include "Graphics/WorldView/Landmarks/LandmarkLayoutPass.h"
#include "Graphics/WorldView/Landmarks/LandmarkPlacementRules.h"
#include "Graphics/WorldView/Landmarks/LandmarkVisualBuilder.h"
#include "Graphics/WorldView/Landmarks/DistrictRoadFit.h"
#include "Graphics/WorldView/Landmarks/DynamicManager.h"
#include "Graphics/WorldView/Landmarks/WallSetDistrictLayout.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/WorldView/Map/WorldViewTranslate.h"
#include "Platform/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Attachment points and footprints.
constexpr uint32_t kLayoutItemKinds = PlotKindBit(0);
// Route polygons and route connection points.
constexpr uint32_t kRouteKinds = PlotKindBit(3) | PlotKindBit(4);

int32_t PlotColumn(uint64_t plot)
{
    return static_cast<int32_t>(static_cast<uint32_t>(plot));
}
int32_t PlotRow(uint64_t plot)
{
    return static_cast<int32_t>(static_cast<uint32_t>(plot >> 32));
}
// The casts through uint32_t keep a negative column from spreading its sign into the row's half.
// PlotKey(-1, 2) is 0x00000002FFFFFFFF, from which PlotColumn gives back -1 and PlotRow 2.
uint64_t PlotKey(int32_t x, int32_t y)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(x)) | (uint64_t{static_cast<uint32_t>(y)} << 32);
}
} // namespace

LandmarkLayout::VariantTags LandmarkSystem::LayoutTags(const LandmarkLook& look) const
{
    LandmarkLayout::VariantTags tags;
    tags.culture = look.culture;
    tags.era = look.era;
    // Without a translator the appeal is 0, which leaves the XOR keys of the lookups unchanged.
    tags.appeal = m_Context.translate ? m_Context.translate->GetAppealTag(look.appeal) : 0;
    return tags;
}

// Clears the plot's old items, chooses the variant, places it and registers the new items, in that
// order. The variant and the rotation come from the same plot seed, so a repeated pass over
// unchanged values gives the same result.
void LandmarkSystem::UpdateLandmarkLayout(LandmarkRecord& landmark)
{
    if (m_Context.plotGrid)
    {
        // The mask names kind 0 alone, so route polygons and connection points on the same plot
        // stay.
        m_Context.plotGrid->RemoveSmallItems(landmark.plot, kLayoutItemKinds);
        m_Context.plotGrid->RemoveLargeItems(landmark.plot, kLayoutItemKinds);
    }
    const uint32_t seed = LandmarkLayout::PlotSeed(landmark.plot);
    // Without art the earlier variant stays, and its items are registered again below.
    if (landmark.art)
    {
        const LandmarkAsset* variant =
            LandmarkLayout::FindEraVariant(*landmark.art, LayoutTags(landmark.applied), seed);
        if (variant != landmark.visuals.variant)
            landmark.visuals.variant = variant;
    }
    float position[2];
    PlotPosition(landmark.plot, position);
    const float angle =
        LandmarkLayout::RotationAngle(landmark.art ? landmark.art->rotation : LandmarkRotationType::None, seed);
    const ZhqMatrixRow placed = angle != 0.0f
                                    ? LandmarkPlacement(std::cos(angle), std::sin(angle), position[0], position[1])
                                    : LandmarkPlacement(1.0f, 0.0f, position[0], position[1]);
    std::memcpy(landmark.visuals.transform, &placed, sizeof placed);
    if (m_Context.plotGrid)
        LandmarkLayout::RegisterVariantItems(*m_Context.plotGrid, landmark.plot, landmark.visuals.variant);
}

// Refreshes the wall set, the base variant and the plot items of one district. The blocks are not
// touched here: RunLayoutPass regenerates them per city once all of that city's districts have
// been through this.
void LandmarkSystem::UpdateDistrictLayout(DistrictRecord& district, uint64_t centrePlot)
{
    if (m_Context.plotGrid)
    {
        m_Context.plotGrid->RemoveSmallItems(district.plot, kLayoutItemKinds);
        m_Context.plotGrid->RemoveLargeItems(district.plot, kLayoutItemKinds);
        // The removal above also took the road points that BuildDistrictOutline had added. Were
        // the flag left set, that method would next delete the base variant's freshly registered
        // points as if they were its own.
        district.outlineRoadPoints = 0;
    }
    // A district whose type names a wall set lays its run and towers out from the city centre.
    WorldView::DynamicManager* dynamic = m_Context.dynamic;
    if (dynamic && m_Context.featureGrid && dynamic->IsWallBuilding(district.typeHash))
    {
        // The wall set is assigned while the cell has none; clearing and laying out are repeated
        // on every pass.
        if (dynamic->GetPlotCell(district.plot).wallSet == 0)
            dynamic->AddWallPlot(district.plot, district.typeHash);
        dynamic->ClearPlot(district.plot);
        WorldView::LayOutWallSetDistrict(district.plot, {district.position[0], district.position[1]}, centrePlot,
                                         *dynamic, *m_Context.featureGrid, m_Context.heights);
    }
    if (district.art)
    {
        // None found: the previous base stays (the lookup reported it).
        if (const LandmarkAsset* base = LandmarkLayout::FindBaseVariant(
                *district.art, district.applied.buildingSignature, LayoutTags(district.applied)))
            district.mainVisuals.variant = base;
    }
    district.mainVisuals.noDecals = district.applied.combatHidden;
    district.blockVisuals.noDecals = district.applied.combatHidden;
    // Comes after the base is chosen, so the points and footprints belong to the new variant.
    if (m_Context.plotGrid)
        LandmarkLayout::RegisterVariantItems(*m_Context.plotGrid, district.plot, district.mainVisuals.variant);
}

// Appends the outline points of the district's core blocks in world space. A block's points go in
// together or not at all: if they fail the test against the district's plot, the whole block is
// left out.
void LandmarkLayout::AddCoreBlockOutlinePoints(const DistrictRecord& district, const FeatureGrid* grid,
                                               std::vector<ZhqVector2>& candidates)
{
    const ZhqVector2 centre = {district.position[0], district.position[1]};
    for (const DistrictBlock& block : district.blocks)
    {
        if (!block.core)
            continue;
        ZhqVector2 corners[4];
        // When the block has corners, these four stand for it and its footprint is not looked at,
        // even if the corners are then rejected.
        if (CityBlockGeneration::BlockCorners(block.model, block.x, block.y, block.angle, corners))
        {
            if (WorldView::PointsInPlotOf(grid, centre, corners, 4))
                candidates.insert(candidates.end(), corners, corners + 4);
            continue;
        }
        // A block without a model (a filler standing at its pivot) has its own footprint outline.
        const auto& shape = block.model ? block.model->m_Obstruction : ObstructionProfileGeometry::View{};
        if (!shape.pPolygonVertices || shape.nPolygonVertices == 0)
            continue;
        const ZhqMatrixRow m = LandmarkVisuals::BlockTransform(block);
        std::vector<ZhqVector2> outline;
        // The vertices of all the model's polygons are taken as one list, without regard to the
        // polygon ranges.
        for (uint32_t k = 0; k < shape.nPolygonVertices; ++k)
            outline.push_back(ZhqMatrixRow::TransformCoord2(shape.pPolygonVertices[k], m));
        if (WorldView::PointsInPlotOf(grid, centre, outline.data(), static_cast<uint32_t>(outline.size())))
            candidates.insert(candidates.end(), outline.begin(), outline.end());
    }
}

// GenerateBlocks receives this as a callback during the layout pass. It gathers candidate points
// from the base variant and the core blocks, has the outline built from them, and then registers
// six road points unless the base variant brings its own.
void LandmarkSystem::BuildDistrictOutline(DistrictRecord& district) const
{
    // Reset before the early return, so a district that no longer qualifies does not keep an old
    // outline.
    district.outline = WorldView::DistrictOutline{};
    // Only a district inside a walled city has one (a wall-set district is drawn as walls itself);
    // the city blocker and the block culling follow it where it exists.
    WorldView::DynamicManager* dynamic = m_Context.dynamic;
    if (!dynamic || dynamic->GetPlotCell(district.plot).wallSet == 0 || dynamic->IsWallBuilding(district.typeHash))
        return;
    const ZhqVector2 centre = {district.position[0], district.position[1]};
    std::vector<ZhqVector2> candidates;
    if (district.mainVisuals.variant && district.mainVisuals.variant->model)
    {
        // The base's vertices are shifted by the district's position but not rotated.
        const auto& shape = district.mainVisuals.variant->model->m_Obstruction;
        if (shape.pPolygonVertices)
            for (uint32_t i = 0; i < shape.nPolygonVertices; ++i)
                candidates.push_back(shape.pPolygonVertices[i] + centre);
    }
    LandmarkLayout::AddCoreBlockOutlinePoints(district, m_Context.featureGrid, candidates);
    ZhqVector2 neighbours[6];
    // Neighbour k lies in direction k. Plots beyond the map's edge are included, since all six
    // positions are needed as geometry even where no plot exists.
    for (int32_t k = 0; k < 6; ++k)
    {
        int32_t nx, ny;
        LandmarkLayout::HexNeighbour(PlotColumn(district.plot), PlotRow(district.plot), static_cast<uint32_t>(k), nx,
                                     ny);
        float at[2];
        PlotPosition(PlotKey(nx, ny), at);
        neighbours[k] = {at[0], at[1]};
    }
    // The candidates are moved from here and must not be read afterwards.
    if (!candidates.empty())
        WorldView::BuildDistrictOutline(std::move(candidates), neighbours, m_Context.heights,
                                        m_Context.map.wrapMode == 1, district.outline);
    // A walled district's roads arrive at its outline's entries, where its gates open; without an
    // outline at its blocks nearest the neighbours. A base variant's own road points stay.
    if (!m_Context.plotGrid)
        return;
    // The points of an earlier run must go before the query below. Otherwise that query would find
    // them, take them for the base variant's and return, leaving road points that fit the old
    // outline.
    if (district.outlineRoadPoints)
        m_Context.plotGrid->RemoveSmallItems(district.plot, PlotKindBit(0));
    district.outlineRoadPoints = 0;
    // One slot is enough, as the question is whether any point exists, not which.
    PlotSmallItem held[1];
    if (m_Context.plotGrid->GetSmallItems({1, held}, district.plot, PlotKindBit(0)) > 0)
        return;
    std::vector<WorldView::RoadAttachmentBlock> blocks;
    // The blocks are gathered when there is no outline to attach the roads to; otherwise the list
    // stays empty.
    if (district.outline.points.empty())
        for (const DistrictBlock& block : district.blocks)
            blocks.push_back({{block.x, block.y}, CityBlockGeneration::LayoutClass(block.model)});
    WorldView::RoadAttachment attachments[6];
    WorldView::GetRoadAttachments(district.outline, centre, neighbours, blocks, attachments);
    PlotSmallItem items[6] = {};
    for (uint32_t i = 0; i < 6; ++i)
    {
        const float fields[4] = {attachments[i].position.x, attachments[i].position.y, attachments[i].direction.x,
                                 attachments[i].direction.y};
        std::memcpy(items[i].payload, fields, sizeof fields);
        items[i].value = attachments[i].index;
        items[i].kind = 0;
    }
    m_Context.plotGrid->AddSmallItems(district.plot, {6, items});
    // Marks the plot's kind 0 points as this method's own, so that the next run may remove them.
    district.outlineRoadPoints = 1;
}

// Handles the landmarks first, then each city: its districts are updated one by one, and after
// that its blocks are generated as a whole. That order lets the outline callback see the new base
// variants and the road points they registered.
void LandmarkSystem::RunLayoutPass(uint32_t worker)
{
    (void)worker;
    for (LandmarkRecord* landmark : m_LandmarkWork)
        if (landmark->work & kWorkLayout)
        {
            // With layout generation off, the layout step is skipped but the visuals are still
            // marked for rebuilding.
            if (m_bLayoutGeneration)
                UpdateLandmarkLayout(*landmark);
            landmark->work |= kWorkVisuals;
        }
    CityBlockGeneration::Totals totals;
    uint32_t generated = 0;
    for (CityRecord* city : m_CityWork)
    {
        // Buildings have no layout step of their own here; the request is passed on to their
        // visuals.
        for (BuildingRecord* building : city->buildings)
            if (building->work & kWorkLayout)
                building->work |= kWorkVisuals;
        for (DistrictRecord* district : city->districts)
            if (district->work & kWorkLayout)
            {
                // One changed district regenerates the whole city: of five districts with one
                // changed, all five have their blocks made again and their visuals marked.
                city->work |= CityRecord::kWorkGenerate;
                district->work |= kWorkVisuals;
                if (m_bLayoutGeneration)
                    UpdateDistrictLayout(*district, city->centrePlot);
            }
        if (m_bLayoutGeneration && (city->work & CityRecord::kWorkGenerate))
        {
            CityBlockGeneration::GenerateBlocks(*city, m_Context, totals,
                                                [this](DistrictRecord& district) { BuildDistrictOutline(district); });
            // Every district's blocks were made again.
            for (DistrictRecord* district : city->districts)
                district->work |= kWorkVisuals;
            // Stays set until RunRoadFitPass has fitted the new blocks to the roads.
            city->roadFitPending = true;
            ++generated;
        }
    }
    if (generated)
        Platform::LogLinePrintf(u"Renderer.log",
                                " Landmark layout regenerated city blocks: %u cities, %u blocks placed, %u culled\r\n",
                                generated, totals.placed, totals.culled);
}

// Marks the district on this plot for layout and puts its city on the work list, unless the city
// is already there. A plot without a district changes nothing.
void LandmarkSystem::QueueCityForPlot(uint64_t plot)
{
    for (CityRecord* city : m_PassCities)
    {
        if (city->free)
            continue;
        for (DistrictRecord* district : city->districts)
        {
            if (district->plot != plot)
                continue;
            district->work |= kWorkLayout;
            // A listed city keeps its flags, and the search ends with it.
            if (std::find(m_CityWork.begin(), m_CityWork.end(), city) != m_CityWork.end())
                return;
            // The flag is set after a successful push, so a city that found no room in the list is
            // not marked for generation.
            if (m_CityWork.Push(city))
                city->work |= CityRecord::kWorkGenerate;
        }
    }
}

// Finds the cities touched by changed routes, then fits every listed city marked for generation to
// its roads. That includes the cities the layout pass has just regenerated, so this must run after
// it.
void LandmarkSystem::RunRoadFitPass(uint32_t worker)
{
    (void)worker;
    PlotGrid* grid = m_Context.plotGrid;
    if (!grid)
        return;
    const int32_t width = m_Context.map.width, height = m_Context.map.height;
    const PlotKeyList dirty = grid->GetDirtyPlots();
    // Queueing appends to the work list only, never to the dirty stack, so the keys stay put.
    for (uint32_t i = 0; i < dirty.count; ++i)
    {
        const uint64_t plot = dirty.keys[i];
        // Asks for the route kinds alone, so the kind 0 items that the layout pass registers do
        // not queue a city by themselves.
        if (!grid->IsPlotDirty(plot, 0, kRouteKinds))
            continue;
        QueueCityForPlot(plot);
        // A route on a neighbouring plot can reach a district's blocks and entries, so the six
        // plots around the change are queued too.
        for (uint32_t d = 0; d < 6; ++d)
        {
            int32_t nx, ny;
            LandmarkLayout::HexNeighbour(PlotColumn(plot), PlotRow(plot), d, nx, ny);
            if (nx >= 0 && nx < width && ny >= 0 && ny < height)
                QueueCityForPlot(PlotKey(nx, ny));
        }
    }
    // Runs once all the queueing is done, so a city touched by several changed plots is fitted
    // once.
    for (CityRecord* city : m_CityWork)
        if (city->work & CityRecord::kWorkGenerate)
        {
            FitCityToRoads(*city);
            city->roadFitPending = false;
        }
}

// Builds the walls along the outlines of walled districts, then hides the blocks that stand on
// routes. The blocks must have been generated and the outlines built before this.
void LandmarkSystem::FitCityToRoads(CityRecord& city)
{
    PlotGrid* grid = m_Context.plotGrid;
    WorldView::DynamicManager* dynamic = m_Context.dynamic;
    if (!grid)
        return;
    // Walled districts (not those drawn as a wall set themselves) wall their outline.
    for (DistrictRecord* district : city.districts)
    {
        const uint32_t connected = DistrictRoadFit::ConnectedEntries(*grid, district->plot);
        if (dynamic && dynamic->GetPlotCell(district->plot).wallSet != 0 &&
            !dynamic->IsWallBuilding(district->typeHash))
        {
            // Which walled districts had an outline to wall, and where their roads arrived.
            Platform::LogPrintf(u"DynGeoLog.log", "Walled district (%d, %d): outline of %zu points, roads at 0x%02X\n",
                                PlotColumn(district->plot), PlotRow(district->plot), district->outline.points.size(),
                                connected);
            WorldView::BuildDistrictWalls(district->outline, connected, district->plot, *dynamic);
        }
    }
    // The plots of the generated districts and their neighbours, each once.
    const int32_t width = m_Context.map.width, height = m_Context.map.height;
    // Columns wrap and rows do not. With a width of 80, column -1 becomes 79 and column 80 becomes
    // 0; adding the width before the second modulo is what lifts a negative remainder.
    const bool wraps = m_Context.map.wrapMode == 1;
    std::vector<uint64_t> plots;
    const auto collect = [&](int32_t x, int32_t y) {
        if (wraps && width > 0)
            x = ((x % width) + width) % width;
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        const uint64_t key = PlotKey(x, y);
        // Districts side by side share plots, and a repeated plot would have its routes collected
        // twice. Two adjacent districts away from the edge offer 14 plots, of which 10 are
        // distinct.
        if (std::find(plots.begin(), plots.end(), key) == plots.end())
            plots.push_back(key);
    };
    for (const DistrictRecord* district : city.districts)
    {
        // A district without a block generator adds no plots, though the loop at the end still
        // tests its blocks against the routes found.
        if (!district->art || !district->art->generator)
            continue;
        collect(PlotColumn(district->plot), PlotRow(district->plot));
        for (uint32_t d = 0; d < 6; ++d)
        {
            int32_t nx, ny;
            LandmarkLayout::HexNeighbour(PlotColumn(district->plot), PlotRow(district->plot), d, nx, ny);
            collect(nx, ny);
        }
    }
    const std::vector<DistrictRoadFit::RoutePolygon> routes =
        DistrictRoadFit::CollectRoutePolygons(*grid, plots.data(), static_cast<uint32_t>(plots.size()));
    // The visuals are marked just for the districts where the call returns a non-zero result; the
    // others keep what they have.
    for (DistrictRecord* district : city.districts)
        if (DistrictRoadFit::HideBlocksOnRoutes(district->blocks, routes) != 0)
            district->work |= kWorkVisuals;
}
