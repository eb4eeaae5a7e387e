// The world view's terrain at creation: the build parameters from the map's grid and the
// graphics options, the build itself through the terrain asset manager, and the renderer.
#include "Graphics/WorldView/Terrain/TerrainAssetManager.h"
#include "Graphics/WorldView/Terrain/TerrainBuildSteps.h"
#include "Graphics/WorldView/WorldViewRenderTargets.h"
#include "Graphics/WorldView/Map/WorldInfo.h"
#include "Graphics/WorldView/Terrain/WorldViewNaturalWonders.h"
#include "Terrain/Terrain_DecalBin2D.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/TerrainRenderer.h"
#include "Graphics/WorldView/Terrain/WorldViewTerrainRenderer.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "Platform/Log.h"

#include "Graphics/Scene/WorldGrid.h"
#include "Synthesis/HexMap.h"
#include "Terrain/Terrain_DecalBin2D.h"

#include <algorithm>
#include <vector>

namespace WorldViewInternal
{
namespace
{
// The two detail sets of the synthesis; the graphics setting 2 takes the coarser one.
struct TerrainDetailSet
{
    uint32_t unitsPerHex;
    uint32_t mountainValue;
    uint32_t detailLimits[4];
    uint32_t levelShift;
    float exportValue;
};
constexpr TerrainDetailSet kDetailSets[2] = {
    {64, 2, {0, 4, 0, 4}, 1, 0.8f},
    {128, 1, {0, 5, 1, 5}, 2, 0.95f},
};
} // namespace

void FillTerrainBuildParameters(TerrainBuildParameters& parameters, const WorldViewCreateInfo& info,
                                const GraphicsOptions& options, const Synthesis::HexMap& map)
{
    const bool low = options.terrainSynthesisDetailLevel == 2 || TerrainBuildTest::LowDetailOn();
    const TerrainDetailSet& set = kDetailSets[low ? 0 : 1];
    parameters.unitsPerHex = set.unitsPerHex;
    parameters.mountainValue = set.mountainValue;
    std::copy(std::begin(set.detailLimits), std::end(set.detailLimits), parameters.detailLimits);
    parameters.levelShift = set.levelShift;
    parameters.exportValue = set.exportValue;
    parameters.maxBakesPerFrame = 1;
    parameters.maxBakesPerPostLoad = 8;
    parameters.cacheQuality = static_cast<uint32_t>(std::max(options.terrainQuality, 0));
    if (const uint64_t bytes = TerrainBuildTest::PersistentArenaBytes())
        parameters.persistentArenaBytes = bytes;
    parameters.mapSize[0] = info.mapWidth;
    parameters.mapSize[1] = info.mapHeight;
    parameters.hexMap = &map;

    const WorldGrid& grid = info.grid;
    parameters.worldRect[0] = grid.boundsMin.x;
    parameters.worldRect[1] = grid.boundsMin.y;
    parameters.worldRect[2] = grid.boundsMax.x;
    parameters.worldRect[3] = grid.boundsMax.y;
    parameters.matrices[2] = grid.hexToWorld;
    // The synthesis grid: u columns a plot across, and rows of three quarters of u a plot row,
    // columns offset by half a row; its cell (q, r) lies at (q dx, (r + q / 2) dy') / u.
    // The plots lie a hex size apart along a row, as the wrap places the map's copies a map
    // width of hex sizes apart: the column step is taken from the hex size itself, not from two
    // plot centres through the inverted layout (a few thousandths off, which left the terrain
    // a tenth of a unit short of the next copy at the wrap seam, a hairline of clear colour).
    const ZhqVector2 origin = WorldGrid::GetPlotCentre(grid, 0, 0);
    const float rowStep = 0.5f * (WorldGrid::GetPlotCentre(grid, 0, 2).y - origin.y);
    const float u = static_cast<float>(set.unitsPerHex);
    const float columnStep = static_cast<float>(grid.hexSize) / u, cellRow = rowStep / (0.75f * u);
    ZhqMatrixRow& toWorld = parameters.matrices[7];
    ZhqMatrixRow::SetIdentity(toWorld);
    toWorld.mRow0 = {columnStep, 0.5f * cellRow, 0.0f, 0.0f};
    toWorld.mRow1 = {0.0f, cellRow, 0.0f, 0.0f};
    toWorld.mRow2 = {0.0f, 0.0f, 1.0f, 0.0f}; // s only reaches z, keeping the matrix invertible
    toWorld.mRow3 = {grid.boundsMin.x, grid.boundsMin.y, 0.0f, 1.0f};
    ZhqMatrixRow::Inverse(parameters.matrices[6], toWorld);
    parameters.SetPlotMatrices();
}

void FillHexMapCells(const TerrainDescriptionGrid& description, int32_t width, int32_t height,
                     std::vector<Synthesis::HexMapCell>& cells)
{
    static const TerrainDescriptionCell kOcean{};
    const size_t columns = static_cast<size_t>(std::max(width, 0));
    cells.assign(columns * static_cast<size_t>(std::max(height, 0)), Synthesis::HexMapCell{});
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            Synthesis::HexMapCell& cell = cells[static_cast<size_t>(y) * columns + static_cast<size_t>(x)];
            const bool described =
                description.IsMapCell(x + description.MarginX(), y + TerrainDescriptionGrid::kMarginY);
            const TerrainDescriptionCell* plot = described ? description.PlotCell(x, y) : nullptr;
            const TerrainDescriptionCell& from = plot ? *plot : kOcean;
            cell.primaryClass = from.terrainClass;
            cell.secondaryClass = from.subClass;
            cell.identifier = from.featureHash;
            cell.riverEdges = from.riverEdges;
            cell.cliffEdges = from.cliffEdges;
            cell.spare[0] = from.flags;
        }
}

void CreateWorldTerrain(WorldViewState& state, const WorldViewCreateInfo& info, uint32_t worker)
{
    state.terrain.SetMapInfo(info.mapWidth, info.mapHeight, info.mode);
    // The map's plots as the synthesis reads them: the description's cells of the map (its
    // margins stay with the description).
    Synthesis::HexMap map;
    std::vector<Synthesis::HexMapCell> cells;
    FillHexMapCells(state.terrainDescription, info.mapWidth, info.mapHeight, cells);
    map.width = info.mapWidth;
    map.height = info.mapHeight;
    map.wrapX = info.mode == 1 ? 1 : 0;
    map.cells = cells.empty() ? nullptr : cells.data();
    TerrainBuildParameters parameters;
    FillTerrainBuildParameters(parameters, info, state.options, map);
    // The wonders arrive while the terrain is built; their ground decals go into their own
    // store of the terrain's list (a bin about every two plots).
    state.naturalWonders.Create(
        &state.terrain.GetDecalStores(),
        {info.grid.boundsMin.x, info.grid.boundsMin.y, info.grid.boundsMax.x, info.grid.boundsMax.y},
        std::max(1, info.mapWidth / 2), std::max(1, info.mapHeight / 2));
    state.naturalWonders.Setup(WorldView::MakeWorldInfo(info.grid, info.mapWidth, info.mapHeight),
                               &TerrainAssetManager::Get().GetMaterialSet());
    parameters.wonders = state.naturalWonders.Receiver();
    {
        // The river sources the build places go to the water once it is built.
        std::vector<TerrainRiverSourcePlot> riverSources;
        TerrainAssetManager::Get().BuildTerrain(state.terrain, parameters,
                                                TerrainBuildInput{static_cast<uint32_t>(parameters.detailLimits[1])},
                                                riverSources, worker);
        Platform::LogLinePrintf(u"Renderer.log", "Natural wonders: %u asset models placed, %u drawn\r\n",
                                state.naturalWonders.CountPlacedModels(), state.naturalWonders.CountDrawnModels());
        // As (plot index, key) for the water plot map; plots off the map are dropped there.
        state.riverSourceKeys.clear();
        for (const TerrainRiverSourcePlot& source : riverSources)
        {
            const int64_t x = static_cast<int32_t>(source.plotKey & 0xFFFFFFFFu);
            const int64_t y = static_cast<int32_t>(source.plotKey >> 32);
            const int64_t index = x >= 0 && x < info.mapWidth && y >= 0 ? y * info.mapWidth + x : -1;
            if (index >= 0 && index < int64_t{info.mapWidth} * info.mapHeight)
                state.riverSourceKeys.emplace_back(static_cast<int32_t>(index), static_cast<int32_t>(source.key));
        }
    }
    TerrainRenderSettings settings;
    settings.flags = state.options.lowQualityTerrainShading ? 0 : ::TerrainRenderer::kFlagPlainVariant;
    settings.fog = state.shared.plotVisibility;
    settings.viewConstants = WorldView_GetRenderTargets().viewConstants;
    state.terrainRenderer.AttachTo(state.terrain, settings);
}
} // namespace WorldViewInternal
