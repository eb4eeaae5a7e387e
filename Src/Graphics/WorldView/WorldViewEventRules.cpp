/*
 * Turns the raw numbers of event records into what the handlers act on: grid keys, reveal timings,
 * building classes, build percentages and world positions. Map size, grids and catalogues are read
 * from the shared world view state or the host on each call, so results follow the current map.
 * Wrapping touches x alone, so a key can still lie off the map and the grid readers test for that
 * themselves. The one thing remembered between calls is which handlers have already logged a cut
 * record.
 */
#include "Graphics/WorldView/WorldViewEventRules.h"

#include "Graphics/WorldView/WorldViewEventHandlers.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "App/Engine/TerrainHeightSampler.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/WorldView/Landmarks/WorldViewDynamicGeometry.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/WorldViewWonderMovies.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "Platform/Log.h"

#include <algorithm>
#include <memory>
#include <cstring>
#include <mutex>
#include <vector>

namespace WorldViewEvents
{
int32_t WrapPlotX(int32_t x, int32_t width, bool wraps)
{
    // A width of zero or less also leaves here; otherwise the loop below would not end and the
    // modulo would divide by zero.
    if (!wraps || width <= 0)
        return x;
    int64_t wide = x;
    // With width 80, x = -3 becomes -3 + 1280 = 1277, and 1277 % 80 = 77, the third column from
    // the right edge. The sum is 64-bit so that it cannot overflow.
    while (wide < 0)
        wide += 16 * static_cast<int64_t>(width);
    return static_cast<int32_t>(wide % width);
}

RevealTiming RevealTimingFor(int32_t revealerX, int32_t revealerY, int32_t distance, uint32_t code, int32_t radius,
                             bool quickMovement)
{
    // One coordinate below the limit is enough to mean no revealer. The distance is then ignored
    // and the plot fades at once; -9998 itself still counts as a revealer.
    if (revealerX < kNoRevealer || revealerY < kNoRevealer)
        return {0.5f, 0.0f};
    const float fade = quickMovement ? 0.1f : 1.0f;
    // Distances 0 and 1 both start without delay. At distance 3 the delay is 2.0 normally and 0.2
    // with quick movement.
    if (code == 2)
        return {fade, static_cast<float>(std::max(distance - 1, 0)) * fade};
    // Rings are counted inwards from the rim: with radius 3 and a fade of 1.0, distance 2 waits
    // 0.5 and distance 1 waits 1.5. Plots at or beyond the radius wait half a fade.
    const int64_t rings = distance < radius ? static_cast<int64_t>(radius) - distance - 1 : 0;
    return {fade, (static_cast<float>(rings) + 0.5f) * fade};
}

RevealTiming ComputeRevealTiming(int32_t plotX, int32_t plotY, int32_t revealerX, int32_t revealerY, uint32_t code,
                                 int32_t radius)
{
    // Tested here as well as in RevealTimingFor, so that the host is not asked for the distance
    // from a plot that does not exist.
    if (revealerX < kNoRevealer || revealerY < kNoRevealer)
        return {0.5f, 0.0f};
    const WorldViewHost& host = WorldView_GetHost();
    const int32_t distance = host.GetPlotDistance(revealerX, revealerY, plotX, plotY);
    return RevealTimingFor(revealerX, revealerY, distance, code, radius, host.IsQuickMovement());
}

int32_t RemapWonderProgress(int32_t percent, int32_t low, int32_t high)
{
    // A finished wonder keeps its value; scaling it would pull 100 down to the high end of the
    // range.
    if (percent >= 100)
        return percent;
    // As unsigned values: negative ends count as 100 as well.
    const uint32_t from = std::min<uint32_t>(static_cast<uint32_t>(low), 100u);
    const uint32_t to = std::min<uint32_t>(static_cast<uint32_t>(high), 100u);
    // The difference below is unsigned and would wrap round to a huge number if the range ran
    // backwards.
    if (to < from)
        return percent;
    // Range 20 to 60 at 50 percent gives 20 + 50 * 40 / 100 = 40. Multiplying before dividing
    // keeps the precision, and a negative percent gives the low end.
    return static_cast<int32_t>(from + static_cast<uint32_t>(std::max(percent, 0)) * (to - from) / 100u);
}

BuildingClass ClassifyBuilding(uint32_t buildingHash)
{
    const WorldViewInternal::WorldViewState& state = WorldViewInternal::GetWorldViewState();
    if (state.wonderMovies.HasWonderArt(buildingHash))
        return BuildingClass::kWonder;
    if (state.dynamicGeometry.IsWallBuilding(buildingHash))
        return BuildingClass::kWall;
    // A hash that neither lookup knows ends up here, so there is no result for an unknown
    // building.
    return BuildingClass::kLandmark;
}

RevealTiming RecordRevealTiming(const void* record, uint64_t plotKey, uint32_t code, const VisibilityFields& at)
{
    // The visibility code is the caller's argument; at.code is not read here.
    return ComputeRevealTiming(PlotKeyX(plotKey), PlotKeyY(plotKey), Field<int32_t>(record, at.revealerX),
                               Field<int32_t>(record, at.revealerY), code, Field<int32_t>(record, at.radius));
}

void PlotWorldPosition(int32_t x, int32_t y, float out[3])
{
    WorldViewInternal::WorldViewState& state = WorldViewInternal::GetWorldViewState();
    const ZhqMatrixRow& m = state.createInfo.grid.hexToWorld;
    const float rows[4][2] = {
        {m.mRow0.x, m.mRow0.y}, {m.mRow1.x, m.mRow1.y}, {m.mRow2.x, m.mRow2.y}, {m.mRow3.x, m.mRow3.y}};
    // The x and y must be found before the height, because the terrain is sampled at them.
    PlotEventWorldPosition(x, y, rows, out[0], out[1]);
    out[2] = 0.0f;
    Engine::TerrainHeightSampler& heights = state.terrain.GetHeightSampler();
    if (heights.IsInitialized())
    {
        ZhqVector2 at = {out[0], out[1]};
        out[2] = heights.GetHeightAt(at);
    }
}

uint32_t CapRecordCount(const char* handler, int64_t count, uint32_t capacity)
{
    if (count < 0)
        count = 0;
    // The comparison is made in 64 bits, before narrowing, so a huge count cannot shrink into a
    // small one that looks valid.
    if (count <= capacity)
        return static_cast<uint32_t>(count);
    // The lock and the list are reached only by a count that is too large; ordinary records return
    // above without locking.
    static std::mutex lock;
    static std::vector<const char*> logged;
    std::lock_guard<std::mutex> guard(lock);
    const bool known =
        std::any_of(logged.begin(), logged.end(), [&](const char* name) { return std::strcmp(name, handler) == 0; });
    if (!known)
    {
        // The list keeps the pointer and not a copy of the text, so the name must live as long as
        // the program, as __func__ and string literals do.
        logged.push_back(handler);
        Platform::LogLinePrintf(u"Renderer.log",
                                " %s: a record counts %lld entries, it holds %u; the rest is ignored\r\n", handler,
                                static_cast<long long>(count), capacity);
    }
    return capacity;
}

uint64_t GridKey(uint64_t plotKey)
{
    const WorldViewInternal::WorldViewState& state = WorldViewInternal::GetWorldViewState();
    return MakePlotKey(WrapPlotX(PlotKeyX(plotKey), state.createInfo.mapWidth, state.wrapX), PlotKeyY(plotKey));
}

PlotLandmarkState* LandmarkRecordOf(uint64_t plotKey)
{
    return WorldViewInternal::GetWorldViewState().plotLandmarks.At(PlotKeyX(plotKey), PlotKeyY(plotKey));
}

void RefreshPlotAndNeighbours(uint64_t plotKey)
{
    // The record lookup serves as the bounds test, so an off-map key never reaches the refresh.
    if (!LandmarkRecordOf(plotKey))
        return;
    const uint64_t key = GridKey(plotKey);
    WorldViewInternal::GetWorldViewState().plotLandmarks.RefreshPlotAndNeighbours(PlotKeyX(key), PlotKeyY(key));
}

uint32_t FeatureGridWord(uint64_t plotKey)
{
    const WorldViewInternal::WorldViewState& state = WorldViewInternal::GetWorldViewState();
    const int32_t width = state.createInfo.mapWidth;
    const uint64_t key = GridKey(plotKey);
    const int32_t x = PlotKeyX(key), y = PlotKeyY(key);
    // The test is still needed after GridKey: y is never wrapped, and x is not on a map without
    // wrap.
    if (x < 0 || x >= width || y < 0 || y >= state.createInfo.mapHeight)
        return 0;
    // Rows lie one after another: with width 80, plot (5, 2) is word 2 * 80 + 5 = 165. A grid
    // shorter than the map reads as 0.
    const size_t index = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
    return index < state.featureGridFlags.words.size() ? state.featureGridFlags.words[index] : 0u;
}

uint32_t GameplayTypeHash(int32_t kind, int32_t index)
{
    const std::unique_ptr<WorldViewTypeCatalog> catalog = WorldView_GetHost().AcquireGameplayTypes();
    // The index is checked against the count of its own kind before the hash is read. The
    // catalogue is held just for this call.
    if (!catalog || index < 0 || index >= catalog->GetTypeCount(kind))
        return 0;
    return catalog->GetTypeHash(kind, index);
}
} // namespace WorldViewEvents

void WorldView_PlayPlotEventEffect(uint32_t worker, uint64_t plotKey, uint32_t effectHash)
{
    using namespace WorldViewEvents;
    WorldViewInternal::WorldViewState& state = WorldViewInternal::GetWorldViewState();
    const WorldViewHost& host = WorldView_GetHost();
    const uint64_t key = GridKey(plotKey);
    const int32_t x = PlotKeyX(key), y = PlotKeyY(key);
    // Code 2 is a plot in view now; one that is merely revealed plays nothing.
    if (host.AreWorldEffectsSuppressed() || host.GetPlotVisibility(x, y) != 2)
        return;
    (void)worker;
    float position[3];
    PlotWorldPosition(x, y, position);
    ZhqMatrixRow at = ZhqMatrixRow::Identity();
    // The position belongs in the fourth row, and the effect system receives the matrix as a
    // pointer to its first float. No key is passed, unlike in PlaySelectionEffect, whose effect is
    // later stopped by its key.
    at.mRow3 = ZhqVector4(position[0], position[1], position[2], 1.0f);
    state.effects.PlayImpactVFXAnonymous(effectHash, &at.mRow0.x, 0, 0, 1.0f, true);
}
