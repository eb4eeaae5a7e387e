/*
 * Tests how a route's centre line becomes drawn road surface. The first tests tessellate single
 * strips and check their vertices, indices and texture coordinates, then merge the layers of
 * several strips into decals. The later ones drive a RouteSystem, whose decals come out in a
 * recording sink or in its own set on the terrain's list. They follow one order: feature grid
 * built, art loaded, map created, then a synchronous, an asynchronous and a second synchronous
 * step for a road. The last test hands decals straight to the procedural set and reads back their
 * textures.
 */
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/Libraries/RouteDecalMaterialLibrary.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Map/Navigation/RouteSearch.h"
#include "Graphics/WorldView/Routes/RouteSystem.h"
#include "Terrain/AssetSlotTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace RouteSurfaceTests
{
using namespace WorldView;

// Builds a path through the given positions. It reads the second and the second-last position for
// the end normals, so it needs at least two.
RoutePath Path(std::vector<ZhqVector2> at)
{
    RoutePath path;
    path.points.resize(at.size());
    for (size_t i = 0; i < at.size(); ++i)
        path.points[i].position = at[i];
    // The normal is (dy, -dx) of the end segment: from (0, 0) to (10, 0) it is (0, -10), scaled to
    // (0, -1). The last point uses the same rule on the last two positions.
    path.points.front().normal = Navigation::Normalize({at[1].y - at[0].y, at[0].x - at[1].x});
    path.points.back().normal =
        Navigation::Normalize({at.back().y - at[at.size() - 2].y, at[at.size() - 2].x - at.back().x});
    path.SetNormals();
    return path;
}

// The fixed fields set the numbers the texture test expects: U starts at 0.25, an untiled piece is
// 0.5 long and so ends at 0.75, a tile is 4 units long, and V goes from 0 on one side to 1 on the
// other.
RouteLayer Layer(float width, bool tiled, bool byPoint = false, const void* material = nullptr, float height = 0.0f)
{
    RouteLayer layer;
    layer.material = material;
    layer.width = width;
    layer.tileLength = 4.0f;
    layer.u1 = 0.25f;
    layer.v1 = 0.0f;
    layer.v2 = 1.0f;
    layer.du = 0.5f;
    layer.tiled = tiled;
    layer.uvsByPoint = byPoint;
    layer.heightOffset = height;
    layer.present = 1;
    return layer;
}

struct Ribbon
{
    std::vector<RouteDecalVertex> vertices;
    std::vector<uint16_t> indices;
};

// Gives the tessellator room for an unmerged strip, two vertices a point and six indices between
// neighbouring points, then cuts the buffers to the counts it returns. The path must not be empty,
// because size() - 1 is unsigned and would wrap.
Ribbon Tessellate(const RoutePath& path, const RouteLayer& layer, uint32_t first = 0, float r = 0.0f)
{
    Ribbon ribbon;
    ribbon.vertices.resize(2 * path.points.size());
    ribbon.indices.resize(6 * (path.points.size() - 1));
    const RouteTessellation made =
        TessellateRouteStrip(path, layer, first, r, ribbon.vertices.data(), ribbon.indices.data());
    ribbon.vertices.resize(made.vertices);
    ribbon.indices.resize(3 * made.triangles);
    return ribbon;
}

TEST(RouteSurface, RibbonsFollowTheirStrip)
{
    struct Row
    {
        const char* what;
        std::vector<ZhqVector2> points;
        float width;
        uint32_t vertices;
        uint32_t triangles;
    };
    const Row rows[] = {
        {"two points: two vertices a side, two triangles", {{0, 0}, {10, 0}}, 4.0f, 4, 2},
        {"a straight run of three", {{0, 0}, {10, 0}, {20, 0}}, 4.0f, 6, 4},
        // A right-angle turn with a half width of 8 past the 5 units to the last point: the inner
        // side's last point lies behind the rung and merges.
        {"a sharp turn merges its inner side", {{0, 0}, {10, 0}, {10, 5}}, 16.0f, 5, 3},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Starting at 7 instead of 0 shows whether the first index is added: four vertices must be
        // numbered 7 to 10. The lookups below take the 7 off again.
        const Ribbon ribbon = Tessellate(Path(row.points), Layer(row.width, true), 7);
        EXPECT_EQ(ribbon.vertices.size(), row.vertices);
        EXPECT_EQ(ribbon.indices.size(), 3u * row.triangles);
        for (const uint16_t index : ribbon.indices)
        {
            EXPECT_GE(index, 7u) << "numbered from the first index";
            EXPECT_LT(index, 7u + row.vertices);
        }
        for (size_t t = 0; t < ribbon.indices.size(); t += 3)
        {
            const RouteDecalVertex& a = ribbon.vertices[ribbon.indices[t] - 7];
            const RouteDecalVertex& b = ribbon.vertices[ribbon.indices[t + 1] - 7];
            const RouteDecalVertex& c = ribbon.vertices[ribbon.indices[t + 2] - 7];
            // Twice the signed area, as a cross product. Half of the 10 by 4 ribbon gives 40 or
            // -40, a triangle folded flat gives 0. The sign is dropped, so the winding is not
            // tested here.
            const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            EXPECT_GT(std::fabs(area), 1e-3f) << "no folded or empty triangle";
        }
    }
    // The two sides lie half the width from the strip.
    const Ribbon straight = Tessellate(Path({{0, 0}, {10, 0}}), Layer(4.0f, true));
    EXPECT_NEAR(std::fabs(straight.vertices[0].y), 2.0f, 1e-5f);
    EXPECT_NEAR(straight.vertices[0].y, -straight.vertices[1].y, 1e-5f);
}

TEST(RouteSurface, TextureRunsAlongTheStrip)
{
    const RoutePath path = Path({{0, 0}, {6, 0}, {12, 0}});
    struct Row
    {
        const char* what;
        RouteLayer layer;
        float r;
        float startU;
        float endU;
    };
    // The path is 12 units long with three points, U starts at 0.25 and the offset is 0.6. The
    // untiled row ignores the offset and ends at 0.75. The tiled row runs from 0.85 to 0.25 + 3 +
    // 0.6 = 3.85. The by-point row starts at 0.85 too, but is expected to end at 2.25, without the
    // offset at its last point.
    const Row rows[] = {
        {"not tiled: the piece once over the strip", Layer(2.0f, false), 0.6f, 0.25f, 0.25f + 0.5f},
        {"tiled: a tile every 4 units, from the offset", Layer(2.0f, true), 0.6f, 0.25f + 0.6f,
         0.25f + 12.0f / 4.0f + 0.6f},
        {"tiled by point: one a point", Layer(2.0f, true, true), 0.6f, 0.25f + 0.6f, 0.25f + 2.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const Ribbon ribbon = Tessellate(path, row.layer, 0, row.r);
        ASSERT_EQ(ribbon.vertices.size(), 6u);
        EXPECT_NEAR(ribbon.vertices[0].u, row.startU, 1e-5f);
        EXPECT_NEAR(ribbon.vertices[1].u, row.startU, 1e-5f);
        EXPECT_NEAR(ribbon.vertices.back().u, row.endU, 1e-5f);
        EXPECT_EQ(ribbon.vertices[0].v, 0.0f);
        EXPECT_EQ(ribbon.vertices[1].v, 1.0f);
    }
    EXPECT_NEAR(RouteRandomOffset(0, 0), 0.752583f, 1e-6f);
    EXPECT_NEAR(RouteRandomOffset(1, 0), 0.189222f, 1e-6f);
}

// Layers that share both material and height offset go into one decal, whichever segment or layer
// slot they come from. Each strip here has two points and so adds two triangles per drawn layer.
TEST(RouteSurface, LayersMergeIntoAtMostFourDecals)
{
    // Only the addresses are used, as six distinct materials; the values are not read.
    int materials[6];
    const RoutePath road = Path({{0, 0}, {10, 0}});
    const RoutePath other = Path({{0, 5}, {10, 5}});
    RouteSegment a, b, wide;
    a.layers[0] = Layer(2.0f, true, false, &materials[0]);
    a.layers[1] = Layer(1.0f, true, false, &materials[1], 0.5f);
    b.layers[0] = Layer(2.0f, true, false, &materials[0]);        // same material and height as a's first
    b.layers[2] = Layer(2.0f, true, false, &materials[0], 0.25f); // same material, another height
    for (uint32_t i = 0; i < 4; ++i)
        wide.layers[i] = Layer(2.0f, true, false, &materials[2 + i]);
    RouteSegment absent = a;
    for (RouteLayer& layer : absent.layers)
        layer.present = 0;
    struct Row
    {
        const char* what;
        std::vector<RouteStrip> strips;
        std::vector<uint32_t> trianglesPerDecal;
    };
    // In the first row a opens (material 0, height 0) and (material 1, height 0.5). b adds its
    // first layer to the former, making 4 triangles, and its other layer opens a third decal for
    // height 0.25. In the last row a takes two of the four decals, wide's first two layers take
    // the rest, and its last two layers are dropped.
    const Row rows[] = {
        {"same pair in two segments: one decal", {{&a, &road}, {&b, &other}}, {4, 2, 2}},
        {"a strip without a segment draws nothing", {{nullptr, &road}, {&b, &other}}, {2, 2}},
        {"no present layer: no decal", {{&absent, &road}}, {}},
        {"a fifth pair is not drawn", {{&a, &road}, {&wide, &other}}, {2, 2, 2, 2}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const std::vector<RouteSurfaceDecal> decals = BuildRouteSurface(row.strips, 0.0f);
        ASSERT_EQ(decals.size(), row.trianglesPerDecal.size());
        for (size_t i = 0; i < decals.size(); ++i)
        {
            EXPECT_EQ(decals[i].indices.size(), 3u * row.trianglesPerDecal[i]) << i;
            for (const uint16_t index : decals[i].indices)
                EXPECT_LT(index, decals[i].vertices.size());
        }
    }
    const std::vector<RouteSurfaceDecal> merged = BuildRouteSurface({{&a, &road}, {&b, &other}}, 0.0f);
    // Decals stand in the order in which their pairs first turn up: a's two layers, then b's layer
    // at height 0.25.
    EXPECT_EQ(merged[0].material, &materials[0]);
    EXPECT_EQ(merged[1].heightOffset, 0.5f);
    EXPECT_EQ(merged[2].heightOffset, 0.25f);
}

// A decal set that keeps what it is given.
struct RecordingSink final : RouteDecalSink
{
    std::vector<RouteSurfaceDecal> live;
    uint32_t removed = 0;
    // One heap object per decal gives each a distinct address that stays valid when the vector
    // grows.
    std::vector<std::unique_ptr<int>> handles;
    void* AddDecal(const RouteSurfaceDecal& decal) override
    {
        live.push_back(decal);
        handles.push_back(std::make_unique<int>(0));
        return handles.back().get();
    }
    // Removed decals stay in live, whose size is thus the number ever added.
    void RemoveDecal(void*) override { ++removed; }
};

// The rebuilt plots' surfaces reach the decal set, and a rebuild or a removed road takes the old
// ones away.
TEST(RouteSurface, RebuiltPlotsHandOverTheirDecals)
{
    FeatureGrid features;
    FeatureGridMap map;
    WorldGrid::Init(map.grid, {10, 8}, false, 64);
    map.width = 10;
    map.height = 8;
    map.wraps = false;
    features.Create(map, nullptr);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 10; ++x)
            features.SetPlotFlags(x, y, FeatureFlags::kLand << FeatureFlags::kKindShift, 0);
    features.LinkEdges();
    features.Build();
    AssetSlotTable slots; // outlives the system's decal set
    RouteArtData art;
    RouteSystem system;
    RecordingSink sink;
    system.Load(&art, {}, nullptr, &features, nullptr);
    system.Create(10, 8, false);
    system.SetDecalSink(&sink);
    const uint64_t a = RouteGrid::MakeKey(4, 4);
    system.OnRouteAdded(a, {0, 1, 0, 0, 0, 0});
    // The first step takes the added road in, the asynchronous step builds its surface, and the
    // second synchronous step hands the decal over. LastApplied is read after that last step.
    system.RunSyncStep(0.0f);
    system.RunAsyncStep();
    system.RunSyncStep(0.0f);
    ASSERT_EQ(sink.live.size(), 1u) << "the ring of a lone road, in the built-in look";
    EXPECT_EQ(system.LastApplied().decals, 1u);
    EXPECT_GT(sink.live[0].indices.size(), 3u * 32u);
    EXPECT_NE(system.Grid().Find(a)->Built().decals[0], nullptr);

    system.TouchPlot(a);
    system.RunSyncStep(0.0f);
    system.RunAsyncStep();
    system.RunSyncStep(0.0f);
    EXPECT_EQ(sink.removed, 1u) << "rebuilt: the old decal went";
    system.OnRouteRemoved(a);
    // A removal has nothing to build, so one synchronous step is enough to drop the decal.
    system.RunSyncStep(0.0f);
    EXPECT_EQ(sink.removed, 2u) << "removed with the road";
    system.Shutdown();

    // Without a sink of its own the system draws into its "Routes_Procedural" set, which is in
    // the terrain's list of decal stores, where the terrain finds the decal over the plot.
    TerrainDecalStoreList stores;
    // This also lets go of the recording sink, which is declared after the system and is therefore
    // destroyed before it.
    system.SetDecalSink(nullptr);
    system.Create(10, 8, false, &stores);
    ASSERT_TRUE(system.ProceduralDecals().IsReady());
    system.OnRouteAdded(a, {0, 1, 0, 0, 0, 0});
    system.RunSyncStep(0.0f);
    system.RunAsyncStep();
    system.RunSyncStep(0.0f);
    EXPECT_EQ(system.ProceduralDecals().LiveDecals(), 1u);
    EXPECT_EQ(system.LastApplied().decals, 1u);
    const ZhqVector2 centre = features.GetPlotCentre(4, 4);
    ASSERT_EQ(stores.GetCount(), 1u);
    stores.GetStores()[0]->Commit(slots);
    TerrainDecalRecord found[4];
    EXPECT_EQ(stores.GetStores()[0]->Query({centre.x - 25, centre.y - 25, centre.x + 25, centre.y + 25}, ~0u, found, 4),
              1u);
    EXPECT_EQ(
        stores.GetStores()[0]->Query({centre.x + 100, centre.y - 25, centre.x + 150, centre.y + 25}, ~0u, found, 4), 0u)
        << "nothing a plot away";
    system.OnRouteRemoved(a);
    system.RunSyncStep(0.0f);
    EXPECT_EQ(system.ProceduralDecals().LiveDecals(), 0u);
    // The store list is a local declared after the system, so the system has to leave it before
    // the test returns.
    system.Shutdown();
}

// Adds an unconnected road and takes it through building to the applied state. The last step must
// be a synchronous one, because callers read LastApplied and the live decals straight afterwards.
void BuildOneRoad(RouteSystem& system, uint64_t plot)
{
    system.OnRouteAdded(plot, {0, 1, 0, 0, 0, 0});
    system.RunSyncStep(0.0f);
    system.RunAsyncStep();
    system.RunSyncStep(0.0f);
}

// The road surfaces count only what the terrain holds: the set joins the terrain's list once a
// game (a second game, as after a load, finds it there once), leaves it at shutdown, and without
// a list no decal is made or counted.
TEST(RouteSurface, TheSurfaceSetIsInTheTerrainsListOnceAGame)
{
    FeatureGrid features;
    FeatureGridMap map;
    WorldGrid::Init(map.grid, {10, 8}, false, 64);
    map.width = 10;
    map.height = 8;
    map.wraps = false;
    features.Create(map, nullptr);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 10; ++x)
            features.SetPlotFlags(x, y, FeatureFlags::kLand << FeatureFlags::kKindShift, 0);
    features.LinkEdges();
    features.Build();
    AssetSlotTable slots;
    RouteArtData art;
    RouteSystem system;
    TerrainDecalStoreList stores;
    system.Load(&art, {}, nullptr, &features, nullptr);
    const uint64_t a = RouteGrid::MakeKey(4, 4);
    // Both rounds use the same system and the same plot, so the second one also shows that the
    // first game's road did not stay behind.
    for (int game = 0; game < 2; ++game)
    {
        system.Create(10, 8, false, &stores);
        ASSERT_EQ(stores.GetCount(), 1u) << game;
        EXPECT_EQ(stores.GetStores()[0], &system.ProceduralDecals().Set()) << game;
        EXPECT_STREQ(stores.GetStores()[0]->GetName(), "Routes_Procedural");
        BuildOneRoad(system, a);
        EXPECT_EQ(system.LastApplied().decals, 1u) << game;
        EXPECT_EQ(system.ProceduralDecals().LiveDecals(), 1u) << game;
        system.Shutdown();
        EXPECT_EQ(stores.GetCount(), 0u) << "taken out at shutdown";
    }
    system.Create(10, 8, false, nullptr);
    BuildOneRoad(system, a);
    EXPECT_EQ(system.LastApplied().decals, 0u) << "no terrain list: nothing shows, nothing counts";
    EXPECT_EQ(system.ProceduralDecals().LiveDecals(), 0u);
    EXPECT_EQ(system.Grid().Find(a)->Built().decals[0], nullptr);
    system.Shutdown();
}

// A decal takes its material's four textures (base colour, height map, specular, fog colour)
// when the registered material library holds the material, and the default material's
// built-in ones otherwise.
TEST(RouteSurface, DecalsCarryTheirMaterialsTextures)
{
    RouteDecalMaterialLibrary materials;
    // The entry is constructed in place in the library's pool as a copy of the default material,
    // and differs from the fallback only in the four texture handles set below.
    auto* material =
        ::new (materials.GetEntryPool().Allocate()) RouteDecalMaterialEntry(MakeDefaultRouteDecalMaterial());
    material->m_hBaseColor = 41;
    material->m_hHeightmap = 42;
    material->m_hSpecular = 43;
    material->m_hFOWColor = 44;
    // The registry is global and is given a pointer to a local library, which is why the library
    // is taken out again at the end of the test.
    AssetLibraryRegistry::Get().RegisterLibrary(kDecalMaterialLibraryName, &materials);
    TerrainDecalStoreList stores;
    AssetSlotTable slots;
    RouteProceduralDecals decals;
    decals.Init({0, 0, 100, 100}, 4, 4, &stores);
    const RouteDecalMaterialEntry fallback = MakeDefaultRouteDecalMaterial();
    // Its address stands for a material that the library does not hold, so the decal has to fall
    // back to the default textures.
    const int stranger = 0;
    const struct
    {
        const void* material;
        uint16_t textures[4];
    } rows[] = {
        {material, {41, 42, 43, 44}},
        {nullptr, {fallback.m_hBaseColor, fallback.m_hHeightmap, fallback.m_hSpecular, fallback.m_hFOWColor}},
        {&stranger, {fallback.m_hBaseColor, fallback.m_hHeightmap, fallback.m_hSpecular, fallback.m_hFOWColor}},
    };
    for (const auto& row : rows)
    {
        RouteSurfaceDecal decal;
        decal.material = row.material;
        decal.vertices = {{40, 40, 0, 0}, {60, 40, 1, 0}, {50, 60, 0, 1}};
        decal.indices = {0, 1, 2};
        void* handle = decals.AddDecal(decal);
        ASSERT_NE(handle, nullptr);
        decals.Set().Commit(slots);
        TerrainDecalRecord found[2];
        // There is room for two records, so a decal left over from the row before would show as a
        // count of 2.
        ASSERT_EQ(decals.Set().Query({45, 45, 55, 55}, ~0u, found, 2), 1u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(found[0].textures[i], row.textures[i]) << i;
        decals.RemoveDecal(handle);
    }
    decals.Shutdown();
    EXPECT_EQ(stores.GetCount(), 0u);
    // Unregistered before its entry is released, so that the registry cannot lead to an entry that
    // is gone.
    AssetLibraryRegistry::Get().UnregisterLibrary(&materials);
    materials.GetEntryPool().Release(material);
}
} // namespace RouteSurfaceTests
