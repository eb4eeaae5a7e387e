#include "Graphics/WorldView/TerrainStandIns.h"

#include "Graphics/WorldView/TerrainAssetManager.h"
#include "Graphics/WorldView/WorldView.h"

#include <cstring>

namespace WorldViewStandIn
{
void TerrainSynthesisStandIn::SetBounds(float minX, float minY, float maxX, float maxY)
{
    m_fBounds[0] = minX;
    m_fBounds[1] = minY;
    m_fBounds[2] = maxX;
    m_fBounds[3] = maxY;
}

void TerrainSynthesisStandIn::GetBounds(float bounds[4]) const
{
    std::memcpy(bounds, m_fBounds, sizeof m_fBounds);
}

void TerrainContext::SetCreateInfo(const WorldViewCreateInfo& info)
{
    Record("SetCreateInfo");
    const WorldGrid& grid = info.grid;
    m_Synthesis.SetBounds(grid.boundsMin.x, grid.boundsMin.y, grid.boundsMax.x, grid.boundsMax.y);
    Engine::TerrainHeightParameters parameters;
    parameters.width = static_cast<uint32_t>(info.mapWidth) + 1;
    parameters.height = static_cast<uint32_t>(info.mapHeight) + 1;
    parameters.minX = grid.boundsMin.x;
    parameters.minY = grid.boundsMin.y;
    parameters.maxX = grid.boundsMax.x > grid.boundsMin.x ? grid.boundsMax.x : grid.boundsMin.x + 1.0f;
    parameters.maxY = grid.boundsMax.y > grid.boundsMin.y ? grid.boundsMax.y : grid.boundsMin.y + 1.0f;
    m_HeightSampler.Initialize(parameters, nullptr);
}

void TerrainContext::CreateRenderer(TerrainRenderer& renderer)
{
    (void)renderer;
    Record("CreateRenderer");
}

void TerrainContext::DetachRenderer(TerrainRenderer& renderer)
{
    (void)renderer;
    Record("DetachRenderer");
}

void TerrainContext::Update(uint32_t worker, const RenderView& view)
{
    (void)worker;
    (void)view;
    Record("Update");
}

bool TerrainContext::PostLoadStep(uint32_t worker)
{
    (void)worker;
    Record("PostLoadStep");
    return pending;
}

bool TerrainContext::Build(const TerrainBuildInput& input, const TerrainBuildMaterials& materials,
                           std::vector<TerrainRiverSourcePlot>& riverSources, uint32_t worker)
{
    (void)input;
    (void)riverSources;
    (void)worker;
    RecordF(GetName(), "Build", "%u", materials.materialCount);
    return false;
}

void TerrainContext::Release(uint32_t worker)
{
    (void)worker;
    Record("Release");
    m_HeightSampler.Clear();
    m_FeatureLines.Clear();
}

void WaterContext::Update(float elapsed)
{
    (void)elapsed;
    updates.fetch_add(1, std::memory_order_relaxed);
}

void ClutterContext::Update(float elapsed)
{
    RecordF(GetName(), "Update", "%g", static_cast<double>(elapsed));
}

void ClutterContext::SetDetail(int32_t level)
{
    detail = level;
    RecordF(GetName(), "SetDetail", "%d", level);
}

uint32_t ClutterPlotStates::GetClutter(uint64_t plotKey, int32_t layer) const
{
    for (const Entry& entry : entries)
        if (entry.plotKey == plotKey && entry.layer == layer)
            return entry.clutter;
    return 0;
}

void ClutterPlotStates::AddClutter(uint64_t plotKey, int32_t layer, uint32_t clutter, int32_t flag)
{
    entries.push_back({plotKey, layer, clutter});
    Trace("AddClutter", {plotKey, layer, clutter, flag});
}

void ClutterPlotStates::RemoveClutter(uint64_t plotKey, int32_t layer, uint32_t clutter)
{
    std::erase_if(entries, [&](const Entry& entry) { return entry.plotKey == plotKey && entry.layer == layer; });
    Trace("RemoveClutter", {plotKey, layer, clutter});
}
} // namespace WorldViewStandIn
