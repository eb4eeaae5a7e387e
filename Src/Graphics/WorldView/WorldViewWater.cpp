// The world view's water steps: the type grid from the water plot map, the create with the
// plots the local player sees, and the render view the water draws from each frame.
#include "Graphics/Common/RenderGlobals.h"
#include "Graphics/WorldView/Overlays/OverlayTexture.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/Terrain/TerrainAssetManager.h"
#include "Graphics/WorldView/WorldViewRenderTargets.h"
#include "Graphics/Scene/Lighting/GameLighting.h"
#include "Graphics/Scene/Lighting/TimeOfDay.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/TerrainRenderer.h"
#include "Graphics/WorldView/Terrain/WorldViewTerrainRenderer.h"
#include "Graphics/WorldView/Terrain/WorldViewTimeOfDayClock.h"
#include "Graphics/WorldView/Terrain/Water/WaterContext.h"
#include "Graphics/WorldView/Terrain/Water/WorldViewWater.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Platform/Log.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace WorldViewInternal
{
namespace
{
// The world box the water covers; x spans one wrap period.
void WaterWorldBounds(const WorldViewCreateInfo& info, float out[4])
{
    const float west = WorldGrid::GetPlotCentre(info.grid, 0, 0).x;
    const float east = WorldGrid::GetPlotCentre(info.grid, info.mapWidth, 0).x;
    out[0] = info.grid.boundsMin.x;
    out[1] = info.grid.boundsMin.y;
    out[2] = info.grid.boundsMin.x + (east - west);
    out[3] = info.grid.boundsMax.y;
}

// The ground the camera sees: the frustum's corners on the map, held to the world's rows and
// to one world width either side in x.
void VisibleRegion(const RenderView& view, const float world[4], float out[4])
{
    const ZhqMatrixRow& inverse = view.inverseViewProjection;
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (int corner = 0; corner < 8; ++corner)
    {
        const ZhqVector3 ndc((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : 0.0f);
        const ZhqVector3 p = ZhqMatrixRow::TransformCoordProject(ndc, inverse);
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            continue;
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    const float w = world[2] - world[0];
    if (!(minX <= maxX) || !(minY <= maxY))
    {
        minX = world[0], maxX = world[2], minY = world[1], maxY = world[3];
    }
    out[0] = std::max(minX, world[0] - w);
    out[2] = std::min(maxX, world[2] + w);
    out[1] = std::max(minY, world[1]);
    out[3] = std::min(maxY, world[3]);
}
void SetTerrainGroundColours(WorldViewState& state, const WorldViewCreateInfo& info,
                             const std::vector<uint8_t>& waterPlots)
{
    TerrainGroundMap ground;
    ground.water = waterPlots.data();
    ground.width = info.mapWidth;
    ground.height = info.mapHeight;
    const ZhqVector2 origin = WorldGrid::GetPlotCentre(info.grid, 0, 0);
    ground.origin[0] = origin.x;
    ground.origin[1] = origin.y;
    ground.columnStep = WorldGrid::GetPlotCentre(info.grid, 1, 0).x - origin.x;
    ground.rowStep = WorldGrid::GetPlotCentre(info.grid, 0, 1).y - origin.y;
    ground.oddRowShift = WorldGrid::GetPlotCentre(info.grid, 0, 1).x - origin.x;
    state.terrainRenderer.SetGroundColours(ground);
}
} // namespace

void CreateWorldWater(WorldViewState& state, const WorldViewCreateInfo& info, uint32_t worker)
{
    ::WaterContext& water = state.water.Context();
    const bool wrap = info.mode == 1;
    water.PrepareTypeGrid(info.mapWidth, info.mapHeight, wrap);
    // One per-plot table: the water plot map holds the classes (the same numbers) and keys.
    // The terrain's cells show the same plots as land or water.
    std::vector<uint8_t> waterPlots(static_cast<size_t>(std::max(info.mapWidth, 0)) *
                                    static_cast<size_t>(std::max(info.mapHeight, 0)));
    for (int32_t y = 0; y < info.mapHeight; ++y)
        for (int32_t x = 0; x < info.mapWidth; ++x)
            if (const WaterPlot* plot = state.waterPlots.At(x, y))
            {
                water.SetPlotType(x, y, {plot->waterClass, static_cast<uint32_t>(plot->featureHash)});
                waterPlots[static_cast<size_t>(y) * static_cast<size_t>(info.mapWidth) + static_cast<size_t>(x)] =
                    plot->waterClass != kWaterNone ? 1 : 0;
            }
    SetTerrainGroundColours(state, info, waterPlots);

    const TerrainAssetManager& terrain = TerrainAssetManager::Get();
    const Engine::SplineSet splines(&state.terrain.GetFeatureLines());
    WaterCreateInfo create;
    create.settingsHash = info.waterHash;
    create.mapWidth = info.mapWidth;
    create.mapHeight = info.mapHeight;
    create.hexSpacing = static_cast<float>(info.plotWidth);
    create.riverValues[0] = terrain.GetRiverChannelWidth();
    create.riverValues[1] = terrain.GetRiverValue();
    create.hexToWorld = &info.grid.hexToWorld;
    create.worldToHex = &info.grid.worldToHex;
    create.lowQuality = state.options.lowQualityWaterShading ? 1 : 0;
    create.wrapX = wrap ? 1 : 0;
    create.splines = &splines;
    if (!water.Create(create, worker))
    {
        Platform::LogLinePrintf(u"Renderer.log", " World view: no water for this map (%zu materials)\r\n",
                                water.GetMaterials().size());
        return;
    }
    if (const PlotVisibilityMap* map = state.shared.plotVisibility)
    {
        const uint8_t* states = map->GetStates();
        for (int32_t y = 0; states && y < map->GetHeight(); ++y)
            for (int32_t x = 0; x < map->GetWidth(); ++x)
                if ((states[int64_t{y} * map->GetWidth() + x] & PlotVisibilityMap::kStateMask) == 2)
                    water.SetPlotVisible(x, y, true, 0.0f, 0.0f);
    }
    Platform::LogLinePrintf(u"Renderer.log", " World view: water of %zu materials, %zu buckets, %zu rivers\r\n",
                            water.GetMaterials().size(), water.GetSurface().GetBuckets().size(),
                            water.GetRivers().GetRanges().size());
}

void RenderWorldWater(WorldViewState& state, const RenderView& view, uint16_t colour, uint16_t depth, uint32_t worker,
                      bool overlay)
{
    ::WaterContext& water = state.water.Context();
    if (!water.IsCreated())
        return;
    const WorldViewRenderTargets& own = WorldView_GetRenderTargets();
    WaterRenderView w;
    WaterWorldBounds(state.createInfo, w.world);
    VisibleRegion(view, w.world, w.visible);
    w.viewConstants = own.viewConstants;
    // The overlay target through its texture source, "OverlayTexture".
    w.primaryOverlay = OverlayTexture::FindRegisteredTexture();
    w.screenSpaceOverlay = own.screenSpaceOverlay;
    w.fowMask = own.fowMask;
    for (int i = 0; i < 4; ++i)
        w.shared[i] = own.derived[i];
    // The frame's lighting: the blended environment cubes, the shadow map and the two specular
    // lookup textures (the render globals' lighting view for any not made), the environment view
    // as the lighting handle; its exposure, light-map weight and day and night thresholds.
    const uint16_t fallback = own.derived[WorldViewRenderTargets::kLightingView];
    const Lighting::GameLighting* lighting = state.timeOfDay.GetLighting();
    const uint16_t textures[4] = {
        lighting ? lighting->GetCubes().texture : uint16_t(0), lighting ? lighting->GetShadowMapTexture() : uint16_t(0),
        lighting ? lighting->GetGGXLUT() : uint16_t(0), lighting ? lighting->GetBeckmanLUT() : uint16_t(0)};
    Lighting::LightEnvironment environment;
    state.timeOfDay.EvaluateLighting(environment);
    const float values[4] = {environment.exposure, environment.lightMapWeight, environment.dayThreshold,
                             environment.nightThreshold};
    for (int i = 0; i < 4; ++i)
    {
        w.lightingTextures[i] = textures[i] != 0 ? textures[i] : fallback;
        w.lighting[i] = values[i];
    }
    w.lightingHandle = own.derived[WorldViewRenderTargets::kEnvironmentView];
    w.time = static_cast<float>(view.totalTime);
    w.unclipped = (view.flags & RenderView::kFlagNoWrap) == 0 ? 1 : 0;
    w.viewIndex = view.GetViewIndex();
    WaterTargets targets;
    targets.colour = colour;
    targets.depth = depth;
    // R0 and R1: the scene's colour and its linear depth as the frame's resolve leaves them.
    targets.textures[0] =
        view.target.colorTarget != 0 ? view.target.resolveTarget : RenderGlobals::AcquireTargets().mainResolve;
    targets.textures[1] = own.resolvedDepthTexture;
    targets.overlay = own.screenSpaceOverlay;
    if (overlay)
        water.RenderOverlaySurface(worker, targets, w);
    water.Render(worker, targets, w);
}
} // namespace WorldViewInternal
