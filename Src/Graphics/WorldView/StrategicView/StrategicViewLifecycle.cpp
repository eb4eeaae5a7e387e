// The strategic view's run-long objects and the entry points the game view drives them by:
// set-up once a run, a load per game, an update and a render per frame, the game's release
// and the run's end.
#include "Graphics/WorldView/StrategicView/StrategicView.h"

#include "Graphics/WorldView/StrategicView/Draw/FOWStratContext.h"
#include "Graphics/WorldView/StrategicView/Events/StrategicViewEvents.h"
#include "Graphics/WorldView/StrategicView/StrategicViewArtSummary.h"
#include "Graphics/WorldView/StrategicView/StrategicViewListeners.h"
#include "Graphics/WorldView/StrategicView/StrategicViewLoad.h"
#include "Graphics/WorldView/StrategicView/StrategicViewState.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Common/RenderGlobals.h"
#include "Graphics/Libraries/StrategicViewLibraries.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/StateSort.h"
#include "Graphics/SubmissionList.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewArtConsumers.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewBuilders.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewRenderContext.h"
#include "Graphics/WorldView/StrategicView/ReferenceMap/StrategicViewReferenceMap.h"
#include "Graphics/WorldView/Map/WorldViewCreateInfo.h"
#include "Platform/Log.h"
#include "Platform/ProfileScope.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace StrategicView;

namespace
{
// The libraries behind the art's package entries, under the names the art refers to them by.
// Each name keeps the first library registered for it; they leave the registry with the run.
struct EntryLibraries
{
    BlendLibrary blends;
    BlendCornersLibrary corners;
    SpriteLibrary terrainTypes;
    RouteLibrary routes;
    SpriteLibrary sprites;
    // One for the view, named by both route and sprite art.
    DirectedAssetLibrary directedAssets;
    bool registered = false;

    // The registry is made first, so it outlives these.
    EntryLibraries() { (void)AssetLibraryRegistry::Get(); }
    ~EntryLibraries()
    {
        const AssetLibrary* const all[] = {&blends, &corners, &terrainTypes, &routes, &sprites, &directedAssets};
        for (const AssetLibrary* library : all)
            AssetLibraryRegistry::Get().UnregisterLibrary(library);
    }
    void Register()
    {
        if (registered)
            return;
        registered = true;
        AssetLibraryRegistry& registry = AssetLibraryRegistry::Get();
        registry.RegisterLibrary("StrategicView_TerrainBlend", &blends);
        registry.RegisterLibrary("StrategicView_TerrainBlendCorners", &corners);
        registry.RegisterLibrary("StrategicView_TerrainType", &terrainTypes);
        registry.RegisterLibrary("StrategicView_Route", &routes);
        registry.RegisterLibrary(kDirectedAssetKind, &directedAssets);
        registry.RegisterLibrary("StrategicView_Sprite", &sprites);
        // The sprites' art names the same library; the registry keeps the first of a name.
        registry.RegisterLibrary(kDirectedAssetKind, &directedAssets);
    }
};

EntryLibraries& Libraries()
{
    static EntryLibraries s_Libraries;
    return s_Libraries;
}

// The map as the last load copied it.
struct MapLayout
{
    WorldGrid grid;
    int32_t width = 0;
    int32_t height = 0;
    float plotWidth = 0.0f;
};

struct Builders
{
    StrategicViewTerrain terrain;
    StrategicViewWater water;
    StrategicViewClutter clutter;
    StrategicViewRoutes routes;
    StrategicViewOverlay overlay;
};

struct Globals
{
    StrategicViewState state;
    Builders builders;
    FOWStratContext fog;
    bool fogLoaded = false;
    bool fogCreated = false;
    FOWSystem* fogLook = nullptr;
    const PlotVisibilityMap* fogMap = nullptr;
    StrategicViewListeners listeners;
    MapLayout layout;
    IStrategicViewMapSource* mapSource = nullptr;
    IStrategicViewParkSource* parkSource = nullptr;
    IStrategicViewEventGame* eventGame = nullptr;
    bool initialised = false;
    // Frames of the current game so far: the first one says in "Renderer.log" what it drew.
    uint32_t framesOfGame = 0;
    void (*observer)(const char*) = nullptr;
};

Globals& G()
{
    static Globals s_Globals;
    return s_Globals;
}

void Observe(const char* entry)
{
    if (G().observer)
        G().observer(entry);
}

StrategicViewArtConsumers& Art()
{
    return GetArtConsumers();
}

const StrategicViewLoadedTerrainArt& TerrainArt()
{
    static const StrategicViewLoadedTerrainArt s_Art(Art().translate, Art().terrainTypes, Art().sprites, Art().blends);
    return s_Art;
}

std::vector<ZhqVector4> Colours(const float (*colours)[4], uint32_t count)
{
    std::vector<ZhqVector4> out(count);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = {colours[i][0], colours[i][1], colours[i][2], colours[i][3]};
    return out;
}

FOWStratGeometry FogGeometry(const MapLayout& layout)
{
    FOWStratGeometry geometry;
    geometry.hexToWorld = layout.grid.hexToWorld;
    geometry.worldToHex = layout.grid.worldToHex;
    geometry.rect[0] = layout.grid.boundsMin.x;
    geometry.rect[1] = layout.grid.boundsMin.y;
    geometry.rect[2] = layout.grid.boundsMax.x;
    geometry.rect[3] = layout.grid.boundsMax.y;
    geometry.width = layout.width;
    geometry.height = layout.height;
    geometry.wraps = layout.grid.wraps != 0;
    geometry.hexWidth = layout.plotWidth;
    return geometry;
}

// What lies outside the map's drawn cells.
constexpr float kMapBackground[4] = {0.0f, 0.0f, 0.0f, 1.0f};

void LogFirstFrame(const std::vector<std::pair<const char*, uint32_t>>& passes)
{
    std::string text;
    for (const auto& [name, count] : passes)
        text += (text.empty() ? "\"" : ", \"") + std::string(name) + "\" " + std::to_string(count);
    Platform::LogLinePrintf(u"Renderer.log", "Strategic view: the game's first frame recorded %s\r\n", text.c_str());
}

// What the game's events edit the flat map with, until the game's release.
void SetEventTarget(Globals& g, const WorldViewCreateInfo& info)
{
    StrategicViewEventTarget target;
    target.state = &g.state;
    target.map = g.mapSource;
    target.terrainArt = &TerrainArt();
    target.translate = &Art().translate;
    target.sprites = &Art().sprites;
    target.routes = &Art().routes;
    target.blends = &Art().blends.Blends();
    target.blendCorners = &Art().blendCorners.Corners();
    target.game = g.eventGame;
    target.worldToHex = info.grid.worldToHex;
    StrategicView_SetEventTarget(&target);
}

// What set-up made, released in the order the run's end releases it.
void ReleaseSetUp(Globals& g)
{
    StrategicView_SetEventTarget(nullptr);
    g.listeners.Unbind();
    if (g.initialised)
    {
        Builders& b = g.builders;
        b.overlay.Destroy();
        g.state.GetSprites().Destroy();
        b.routes.Destroy();
        b.clutter.Destroy();
        b.water.Destroy();
        b.terrain.Destroy();
        StrategicView_GetReferenceMap().Destroy();
        g.fog.Shutdown();
        g.initialised = false;
    }
    g.fogLoaded = g.fogCreated = false;
    g.state.Shutdown();
}
} // namespace

bool StrategicView_Init(uint32_t thread, const StrategicViewSetup& setup, const StrategicViewSetupPointers& pointers)
{
    Globals& g = G();
    // A set-up that switches the view off leaves nothing of an earlier one.
    if (setup.availableViews == StrategicViewState::kWorldViewOnly && !g.state.IsDisabled())
        ReleaseSetUp(g);
    g.state.Init(setup.availableViews);
    if (g.state.IsDisabled())
        return true;
    Observe("Init");
    Libraries().Register();
    // A new look (another game view) gets the fog loaded from it.
    if (g.initialised && pointers.fog != g.fogLook)
        StrategicView_DetachFog(g.fogLook);
    g.fogMap = pointers.fogMap;
    if (g.initialised && !g.fogLoaded && pointers.fog)
    {
        g.fogLook = pointers.fog;
        g.fogLoaded = g.fogLook->loaded && g.fog.Load(*g.fogLook);
    }
    if (!g.initialised)
    {
        g.fogLook = pointers.fog;
        // A builder the renderer cannot give its resources draws nothing; the view goes on.
        g.builders.terrain.Create(thread);
        g.builders.water.Create(thread);
        g.builders.clutter.Create(thread);
        g.builders.routes.Create(thread);
        g.state.GetSprites().Create(thread);
        g.builders.overlay.Create(thread);
        StrategicView_GetReferenceMap().Create(thread);
        g.fogLoaded = g.fogLook && g.fogLook->loaded && g.fog.Load(*g.fogLook);
        g.initialised = true;
    }
    return true;
}

void StrategicView_DetachFog(const FOWSystem* look)
{
    Globals& g = G();
    if (look == nullptr || look != g.fogLook)
        return;
    g.listeners.fog.Bind(nullptr);
    g.fog.Shutdown();
    g.fogLoaded = g.fogCreated = false;
    g.fogLook = nullptr;
}

void StrategicView_RegisterArtDefConsumers(ArtDefManager& manager)
{
    if (G().state.IsDisabled())
        return;
    Observe("RegisterArtDefConsumers");
    RegisterArtConsumers(manager, Art());
    G().listeners.Register(manager);
}

void StrategicView_SetMapSources(IStrategicViewMapSource* map, IStrategicViewParkSource* parks,
                                 IStrategicViewEventGame* game)
{
    G().mapSource = map;
    G().parkSource = parks;
    G().eventGame = game;
}

bool StrategicView_Load(uint32_t, const WorldViewCreateInfo& info)
{
    Globals& g = G();
    if (g.state.IsDisabled())
        return true;
    Observe("Load");
    // The game's art pass has finished: say what it left the view to draw with.
    Platform::LogLinePrintf(u"Renderer.log", "%s\r\n", StrategicView_DescribeArt(ArtDefManager::Get(), Art()).c_str());
    g.framesOfGame = 0;
    g.fogCreated = false;
    // The last game's target goes first: a refused map leaves the events nothing to edit.
    StrategicView_SetEventTarget(nullptr);
    g.listeners.Unbind();
    g.layout.grid = info.grid;
    g.layout.width = info.mapWidth;
    g.layout.height = info.mapHeight;
    g.layout.plotWidth = float(info.plotWidth);
    // Every builder places its cells' hexagons on the map's grid, not in cube space.
    g.builders.terrain.m_CubeToWorld = info.grid.hexToWorld;
    for (StrategicViewHexMesh* mesh :
         {&g.builders.water.m_Mesh, &g.builders.clutter.m_Mesh, &g.builders.routes.m_Mesh, &g.builders.overlay.m_Mesh})
        mesh->m_CubeToWorld = info.grid.hexToWorld;

    const uint32_t players = std::min(info.playerCount, WorldViewCreateInfo::kPlayerCount);
    const std::vector<ZhqVector4> primary = Colours(info.primaryColors, players);
    const std::vector<ZhqVector4> secondary = Colours(info.secondaryColors, players);
    StrategicViewLoadRecord record;
    record.mapWidth = info.mapWidth;
    record.mapHeight = info.mapHeight;
    record.worldBounds[0] = info.grid.boundsMin.x;
    record.worldBounds[1] = info.grid.boundsMin.y;
    record.worldBounds[2] = info.grid.boundsMax.x;
    record.worldBounds[3] = info.grid.boundsMax.y;
    record.cubeToWorld = info.grid.hexToWorld;
    record.primaryColors = primary.data();
    record.secondaryColors = secondary.data();
    record.colorCount = players;

    StrategicView_ApplyPropertyColours(Art().properties, g.builders.water, g.builders.overlay);
    g.state.GetSprites().SetScale(g.layout.plotWidth, 256.0f);
    StrategicViewLoadSources sources;
    sources.map = g.mapSource;
    sources.parks = g.parkSource;
    sources.terrainArt = &TerrainArt();
    sources.forest = StrategicView_FindParkSprite(Art().sprites);
    sources.blends = &Art().blends.Blends();
    sources.blendCorners = &Art().blendCorners.Corners();
    const bool filled = StrategicView_LoadMap(g.state, record, sources);
    // The game's events edit the grid the load made, even one whose fill stopped at a plot
    // without art; a refused map size made none.
    if (g.state.IsLoaded())
        SetEventTarget(g, info);
    if (!filled)
        return false;

    StrategicView_SetReferenceMapBounds(record.worldBounds);
    g.listeners.properties.Bind(&Art().properties, &g.builders.water, &g.builders.overlay);
    g.listeners.sprites.Bind(&Art().sprites, &g.state.GetSprites());
    g.listeners.terrainTypes.Bind(&g.state, &TerrainArt());
    g.listeners.blends.Bind(&g.state, &Art().blends, &Art().blendCorners);
    if (g.fogLoaded)
    {
        g.fogCreated = g.fog.Create(g.fogMap, FogGeometry(g.layout));
        g.listeners.fog.Bind(&g.fog);
    }
    return true;
}

void StrategicView_Update(uint32_t modeBit)
{
    Globals& g = G();
    if (g.state.IsDisabled())
        return;
    PLATFORM_PROFILE_SCOPE("StrategicView_Update", 0.01);
    Observe("Update");
    g.state.Update(modeBit);
}

void StrategicView_RefreshRenderContext(StrategicViewRenderContext& context, const RenderView& view,
                                        const ZhqVector4& tilingB)
{
    if (G().state.IsDisabled())
        return;
    Observe("RefreshRenderContext");
    ZhqVector4 tilingA;
    context.UpdateConstants(view, *StrategicView_GetTerrainTiling(&tilingA), tilingB);
}

namespace
{
// Every pass of the loaded map into the context; the reference image in the game view's
// context (mode 0) only. What each pass recorded goes into passes.
void DrawMap(const RenderView& view, StrategicViewRenderContext& context,
             std::vector<std::pair<const char*, uint32_t>>& passes)
{
    Globals& g = G();
    const bool wrap = (view.flags & RenderView::kFlagNoWrap) == 0;
    if (g.fogCreated)
    {
        const uint32_t copies = StrategicView_MapCopyCount(view);
        float offsets[kMaxMapCopies][2] = {};
        for (uint32_t i = 0; i < copies; ++i)
            offsets[i][0] = float(view.firstCopy + int32_t(i)) * view.wrapWidth;
        FOWStratView fogView;
        fogView.colourTarget = view.target.colorTarget;
        fogView.wraps = wrap;
        fogView.copyCount = copies;
        fogView.copyOffsets = offsets;
        fogView.copyViewConstants = context.m_ahCopyConstants[kCopyView];
        fogView.view[0] = view.visibleRegion.minX;
        fogView.view[1] = view.visibleRegion.minY;
        fogView.view[2] = view.visibleRegion.maxX;
        fogView.view[3] = view.visibleRegion.maxY;
        passes.emplace_back("Fog", g.fog.Render(fogView, context));
        FOWStratContext::Submit(context);
    }

    StrategicViewCellGrid& grid = g.state.GetGrid();
    const StrategicViewCellRect window = StrategicView_VisibleCellRect(
        grid.GetWidth(), grid.GetHeight(), g.layout.grid.worldToHex, {view.visibleRegion.minX, view.visibleRegion.minY},
        {view.visibleRegion.maxX, view.visibleRegion.maxY}, wrap, true);
    Builders& b = g.builders;
    passes.emplace_back("TerrainRow", b.terrain.Render(grid, window, view.target.colorTarget, context, wrap));
    passes.emplace_back("Strategic View Water", b.water.Render(grid, view, context, wrap));
    passes.emplace_back("Strategic View Clutter", b.clutter.Build(grid, view, context, wrap));
    passes.emplace_back("Strategic View Routes", b.routes.Render(grid, view, context, wrap));
    passes.emplace_back("Strategic View Sprites", g.state.GetSprites().Render(view, context, Art().sprites));
    passes.emplace_back("Strategic View Overlay", b.overlay.Render(grid, view, context, wrap));
    StrategicViewReferenceMap& reference = StrategicView_GetReferenceMap();
    if (reference.m_hTexture != 0 && context.m_nMode == 0)
        passes.emplace_back("Strategic View Reference Map", reference.Render(view, context));
}
} // namespace

void StrategicView_Render(uint32_t thread, const RenderView& view, StrategicViewRenderContext& context)
{
    Globals& g = G();
    if (g.state.IsDisabled())
        return;
    PLATFORM_PROFILE_SCOPE("StrategicView_Render", 0.01);
    Observe("Render");
    (void)thread;
    // A refused or released map draws nothing.
    if (!g.state.IsLoaded())
        return;
    // A view without a target of its own draws into the frame's resolve target ("AuxColor"),
    // which the frame's final pass shows, over the clear colour: the UI draws into the main
    // colour target before that pass.
    RenderView drawn = view;
    if (drawn.target.colorTarget == 0 && context.m_pStream)
    {
        drawn.target.colorTarget = RenderGlobals::AcquireTargets().mainResolve;
        const uint32_t clear = context.m_pStream->ClearRT(drawn.target.colorTarget, kMapBackground);
        if (clear != Graphics::kNoRecord)
            context.m_pStream->Submit(clear);
    }
    std::vector<std::pair<const char*, uint32_t>> passes;
    DrawMap(drawn, context, passes);
    if (++g.framesOfGame == 1)
        LogFirstFrame(passes);
}

void StrategicView_RenderMinimap(StrategicViewRenderContext& context, const RenderView& view)
{
    const Globals& g = G();
    if (g.state.IsDisabled() || !g.state.IsLoaded())
        return;
    PLATFORM_PROFILE_SCOPE("StrategicView_RenderMinimap", 0.01);
    // Not one of the game's frames: the first frame's log line stays the game view's.
    std::vector<std::pair<const char*, uint32_t>> passes;
    DrawMap(view, context, passes);
}

namespace
{
// The streams of the context being destroyed (main thread only, during the removal).
std::vector<const Graphics::CommandStream*>& DoomedStreams()
{
    static std::vector<const Graphics::CommandStream*> s_Streams;
    return s_Streams;
}
} // namespace

void StrategicView_DestroyRenderContext(StrategicViewRenderContext& context)
{
    std::vector<const Graphics::CommandStream*>& doomed = DoomedStreams();
    doomed = {context.m_pStream, context.m_pStreamSmall};
    for (const Graphics::StateSort* bucket : context.m_apBuckets)
        if (bucket)
            for (uint32_t slot = 0; slot < bucket->GetSlotCount(); ++slot)
                doomed.push_back(bucket->GetSlot(slot).stream);
    std::erase(doomed, nullptr);
    if (!doomed.empty())
        Graphics::SubmissionList::RemoveEntries([](const Graphics::SubmissionEntry& entry) {
            const std::vector<const Graphics::CommandStream*>& streams = DoomedStreams();
            return std::find(streams.begin(), streams.end(), entry.stream) != streams.end();
        });
    doomed.clear();
    context.Destroy();
}

ZhqVector4* StrategicView_GetTerrainTiling(ZhqVector4* out)
{
    const float(&tiling)[2][2] = Art().properties.Get().terrainTiling;
    *out = {tiling[0][0], tiling[0][1], tiling[1][0], tiling[1][1]};
    return out;
}

void StrategicView_ReleaseGame()
{
    Globals& g = G();
    if (g.state.IsDisabled())
        return;
    Observe("ReleaseGame");
    StrategicView_SetEventTarget(nullptr);
    g.listeners.Unbind();
    g.state.ReleaseGame();
    g.fogCreated = false;
}

void StrategicView_Shutdown()
{
    Globals& g = G();
    if (g.state.IsDisabled())
        return;
    Observe("Shutdown");
    ReleaseSetUp(g);
}

StrategicViewState& StrategicView_GetState()
{
    return G().state;
}

bool StrategicView_IsDisabled()
{
    return G().state.IsDisabled();
}

void StrategicView_SetCallObserver(void (*observer)(const char* entry))
{
    G().observer = observer;
}
