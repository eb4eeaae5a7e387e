// A minimap frame with a clean cached picture and 40 visible cities, against a frame that
// draws the picture again (the flat map's builders over an 84 x 54 grid: terrain rows, water,
// routes, clutter and overlay), both timed in the same run. Goal: the clean frame costs at
// most 1/20 of the redrawn one; the counter "clean/redrawn" reports the ratio.
#include "Graphics/WorldView/Minimap/Minimap.h"
#include "Graphics/WorldView/Minimap/MinimapState.h"

#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Graphics/Common/Tests/BenchRenderer.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Libraries/StrategicViewLibraries.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/VertexFormatStrides.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTextureRegion.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewBuilders.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewRenderContext.h"
#include "Graphics/WorldView/StrategicView/Grid/StrategicViewCellGrid.h"
#include "Platform/Jobs/JobManager.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
using namespace StrategicView;

// The flat map's cells and the world grid are both made from these two sizes, 84 * 54 = 4536
// plots, so that the plots the blips stand on and the minimap's bounds belong to the same map as
// the painted picture.
constexpr int32_t kWidth = 84;
constexpr int32_t kHeight = 54;
constexpr int32_t kCities = 40;

// The flat map the painter draws: land with a sea column, coasts, roads and borders.
struct FlatMap
{
    // The cells hold raw pointers to the blend, corner, sprite and route entries below, and blend
    // points at blendTextures. A FlatMap must therefore stay at one address from Create until the
    // last frame is painted; a copy would still point into the first object.
    StrategicViewCellGrid grid;
    StrategicViewTerrain terrain;
    StrategicViewWater water;
    StrategicViewRoutes routes;
    StrategicViewClutter clutter;
    StrategicViewOverlay overlay;
    uint32_t blendTextures[8] = {40, 41, 42, 43, 44, 45, 46, 47};
    BlendEntry blend;
    BlendCornersEntry corners;
    StrategicViewXLPEntry sprites[4];
    RouteEntry road;

    bool Create()
    {
        if (!grid.Resize(kWidth, kHeight) || !terrain.Create(0) || !water.Create(0) || !routes.Create(0) ||
            !clutter.Create(0) || !overlay.Create(0))
            return false;
        blend.m_pTextures = blendTextures;
        blend.m_nCount = blend.m_nCapacity = 8;
        for (uint32_t i = 0; i < 4; ++i)
            sprites[i].texture = 50 + i;
        road.m_hVisible = 70;
        for (int32_t y = 0; y < grid.GetHeight(); ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                StrategicViewCell& cell = *grid.GetCell(x, y);
                // Each of the three slots gets a different sprite, and the sprite changes every
                // seven columns. At x = 8, s = 1 the visible sprite is (8 / 7 + 1) % 4 = 2 and the
                // revealed one is 3.
                for (int s = 0; s < 3; ++s)
                {
                    cell.m_fRevealed[s] = 1.0f;
                    cell.m_nVisibility[s] = 2;
                    cell.m_pVisibleSprite[s] = &sprites[(x / 7 + s) % 4];
                    cell.m_pRevealedSprite[s] = &sprites[(x / 7 + s + 1) % 4];
                }
                cell.m_pTerrainBlend = &blend;
                cell.m_pTerrainBlendCorners = &corners;
                // One plot in six also carries the owner border: (4, 2) does, since 4 + 2 = 6, and
                // (4, 3) does not.
                cell.m_uLayers = kLayerMode | ((x + y) % 6 == 0 ? kLayerOwnerBorder : 0u);
                // The sea column takes textures 100, 101 and 102 in turn down the rows, so
                // neighbouring water cells differ in texture.
                if (x == 12)
                {
                    cell.m_uWaterShape = 1;
                    cell.m_anPieceTexture[0] = 100 + y % 3;
                }
                // Rows 0, 5, 10 and so on form the roads; all of them share the one route entry.
                if (y % 5 == 0)
                {
                    cell.m_uRoutes[0] = 1;
                    cell.m_pRouteArt[0] = &road;
                    cell.m_nRoutePieceCount = 2;
                }
            }
        return true;
    }
    void Destroy()
    {
        terrain.Destroy();
        water.Destroy();
        routes.Destroy();
        clutter.Destroy();
        overlay.Destroy();
    }
};

// The painter is a plain function pointer without a user argument, so Paint reaches the map
// through this. It must be set before the first frame that draws the picture.
FlatMap* g_Map = nullptr;

void Paint(StrategicViewRenderContext& context, const RenderView& view)
{
    g_Map->terrain.Render(g_Map->grid, {0, 0, kWidth, g_Map->grid.GetHeight()}, view.target.colorTarget, context,
                          false);
    g_Map->water.Render(g_Map->grid, view, context, false);
    g_Map->routes.Render(g_Map->grid, view, context, false);
    g_Map->clutter.Build(g_Map->grid, view, context, false);
    g_Map->overlay.Render(g_Map->grid, view, context, false);
}

struct Bench
{
    WorldGrid world;
    FlatMap map;
    MinimapGameView gameView;
    RenderView main;

    // The order matters: the event systems are registered before Minimap_Setup subscribes its
    // handlers, the world grid exists before Minimap_CreateTextures reads its bounds, and set-up
    // runs before the textures because it decides whether the minimap is off.
    bool Start()
    {
        if (!StartBenchRenderer("MinimapBench"))
            return false;
        Platform::JobManager::Init(1);
        if (Graphics::GetVertexFormatStride(26) == 0)
            Graphics::RegisterVertexFormatStride(26, 16);
        SerialEventSystem::RegisterEvents();
        GameCoreEventSystem::RegisterEvents();
        if (!map.Create())
            return false;
        g_Map = &map;
        WorldGrid::Init(world, {kWidth, kHeight}, true, 64);
        Minimap_Setup(0);
        Minimap_SetMapPainter(&Paint);
        float colours[8][4];
        for (uint32_t i = 0; i < 8; ++i)
            for (uint32_t c = 0; c < 4; ++c)
                colours[i][c] = float((i + c) % 3) * 0.5f;
        if (!Minimap_CreateTextures(world, colours, 8))
            return false;
        for (int32_t i = 0; i < kCities; ++i)
        {
            // The low half of the key stays in 0 to 7, within the eight colours, and the high half
            // is the city's index, which keeps the 40 keys distinct. City 9 has halves 1 and 9 and
            // stands at column 63, row 27. Positions repeat after 36 cities, the keys do not.
            const uint64_t key = uint64_t(i % 8) | uint64_t(i) << 32;
            MinimapInternal::AddBlip(key, uint64_t(uint32_t((i * 7) % kWidth)) | uint64_t((i * 3) % kHeight) << 32);
            MinimapInternal::SetBlipVisible(key, true);
        }
        MinimapInternal::State().selectionMode = MinimapInternal::kSelectionCity;
        gameView.grid = &world;
        RenderViewCamera camera;
        const float cx = (world.boundsMin.x + world.boundsMax.x) * 0.5f;
        const float cy = (world.boundsMin.y + world.boundsMax.y) * 0.5f;
        // The eye stands 300 units towards negative y from the map's centre and 600 above it, so
        // the main view is tilted and looks at the middle of the map.
        ZhqMatrixRow::LookAt(camera.view, {cx, cy - 300.0f, 600.0f}, {cx, cy, 0.0f}, {0.0f, 1.0f, 0.0f});
        ZhqMatrixRow::PerspectiveFov(camera.projection, 0.9f, 1.5f, 1.0f, 100000.0f);
        RenderView::InitFromCamera(main, {}, camera, 0.0, 0.016f,
                                   {world.boundsMin.x, world.boundsMin.y, world.boundsMax.x, world.boundsMax.y},
                                   {0.0f, 0.0f, 1.0f});
        return true;
    }
    // Tears down in reverse dependence: the minimap goes while the event systems and the renderer
    // still exist, the painter is cleared before the map it draws from, and the renderer stops
    // last because the releases go through it.
    void Stop()
    {
        Graphics::EndCommandFrame();
        Minimap_Shutdown();
        Minimap_SetMapPainter(nullptr);
        map.Destroy();
        g_Map = nullptr;
        Events::DestroySystems();
        Platform::JobManager::Shutdown();
        StopBenchRenderer();
    }
    // One frame, then the renderer's frame end.
    void Frame(bool redraw)
    {
        // Assigned in both directions, so the kind of frame depends on the argument alone and not
        // on what earlier calls or events left in the flag.
        MinimapInternal::State().mapDirty = redraw;
        Minimap_Render(main, gameView);
        Graphics::Renderer::IncFrame();
    }
};

// Both kinds of frame alternate in blocks, so that they share the run's conditions.
void Minimap_CleanAgainstRedrawnFrame(benchmark::State& state)
{
    Bench bench;
    if (!bench.Start())
    {
        state.SkipWithError("no renderer");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration clean{}, redrawn{};
    uint64_t frames = 0;
    // One iteration is a clean frame followed by a redrawn one. The library's own time covers the
    // pair; the two sums split it at b. Both halves include the renderer's frame end.
    for (auto _ : state)
    {
        const Clock::time_point a = Clock::now();
        bench.Frame(false);
        const Clock::time_point b = Clock::now();
        bench.Frame(true);
        const Clock::time_point c = Clock::now();
        clean += b - a;
        redrawn += c - b;
        ++frames;
    }
    // Mean wall time per frame: 2000 microseconds over 100 frames gives 20. With 500 for the
    // redrawn frame the ratio is 0.04, within the goal of 0.05.
    const double cleanUs = std::chrono::duration<double, std::micro>(clean).count() / double(frames);
    const double redrawnUs = std::chrono::duration<double, std::micro>(redrawn).count() / double(frames);
    state.counters["clean_us"] = cleanUs;
    state.counters["redrawn_us"] = redrawnUs;
    state.counters["clean/redrawn"] = cleanUs / redrawnUs;
    bench.Stop();
}
// The unit applies to the library's own time column; the counters are already in microseconds.
BENCHMARK(Minimap_CleanAgainstRedrawnFrame)->Unit(benchmark::kMicrosecond);
} // namespace
