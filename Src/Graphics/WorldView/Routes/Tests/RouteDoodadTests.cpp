#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"
#include "Graphics/WorldView/FogOfWar/FOWVisibilityGrid.h"
#include "Graphics/WorldView/Terrain/DecalManager.h"
#include "Terrain/TerrainDecalStore.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Routes/RouteSystem.h"
#include "Graphics/ArtDefs/Tests/ArtDefXmlBuilders.h"

#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace RouteDoodadTests
{
using namespace WorldView;

constexpr int32_t kRoad = 1;
constexpr int32_t kRail = 2;
constexpr int32_t kFeatureEdges[6] = {1, 3, 5, 4, 0, 2};
// Connection 0 to 3.
constexpr uint64_t kZeroToThree = 1ull << 4;

uint32_t TypeHash(int32_t index, void*)
{
    return index == kRoad   ? Platform::HashString("ROUTE_ROAD")
           : index == kRail ? Platform::HashString("ROUTE_RAIL")
                            : 0u;
}

// Package entries stand in as their names.
struct NamedEntries
{
    std::map<std::string, std::string> names;
    static const void* Entry(const AssetObjects::ValueSet& fields, const char* name, void* context)
    {
        const AssetObjects::Value* value = fields.FindValue(name);
        if (!value || value->m_eType != AssetObjects::ValueType::BLP_ENTRY)
            return nullptr;
        const std::string text = static_cast<const AssetObjects::BLPEntryValue&>(*value).m_EntryName.c_str();
        return &static_cast<NamedEntries*>(context)->names.emplace(text, text).first->second;
    }
    static uint32_t Size(const void*, void*) { return 0; }
};

const char* NameOf(const void* asset)
{
    return asset ? static_cast<const std::string*>(asset)->c_str() : "";
}

// The fixture art on plain land hexes, with a river along one edge of plot (4, 4) when asked.
struct DoodadMap
{
    FeatureGrid features;
    NamedEntries entries;
    RouteArtData art;
    RouteSystem system;

    explicit DoodadMap(int32_t riverDirection = -1)
    {
        FeatureGridMap map;
        WorldGrid::Init(map.grid, {10, 8}, false, 64);
        map.width = 10;
        map.height = 8;
        map.wraps = false;
        features.Create(map, nullptr);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 10; ++x)
            {
                uint32_t flags = FeatureFlags::kLand << FeatureFlags::kKindShift;
                if (x == 4 && y == 4 && riverDirection >= 0)
                    flags |= 1u << (FeatureFlags::kRiverShift + kFeatureEdges[riverDirection]);
                features.SetPlotFlags(x, y, flags, 0);
            }
        features.LinkEdges();
        features.Build();
        AssetObjects::ArtDefSet set;
        EXPECT_TRUE(ArtTest::MergeDocuments({ArtXml::ReadFile(ROUTES_TEST_DATA_DIR "/Routes.artdef")}, set));
        AssetObjects::ResolveReferences(set);
        art.Load(set, {NamedEntries::Entry, NamedEntries::Size, &entries});
        system.Load(&art, {TypeHash, nullptr}, nullptr, &features, nullptr);
        system.Create(10, 8, false);
    }
    ~DoodadMap() { system.Shutdown(); }
    void Add(uint64_t plot, int32_t type, uint64_t connections = 0, bool bridge = false, bool pillaged = false)
    {
        system.OnRouteAdded(plot,
                            {connections, type, 0, static_cast<uint8_t>(pillaged), static_cast<uint8_t>(bridge), 0});
    }
    const RouteBuildPlot& Built(uint64_t plot)
    {
        system.RunSyncStep(0.0f);
        system.RunAsyncStep();
        return *system.Grid().BuildPlotAt(plot);
    }
    uint64_t Beside(uint64_t plot, uint32_t d) const { return system.Grid().Neighbour(plot, d); }
};

float Distance(const ZhqVector2& a, const ZhqVector2& b)
{
    return (a - b).Length();
}

// A road that runs out before a plot without a route ends in its fade-out strip; a railway's
// description has the fade-out piece instead; a road between two roads has no end pieces.
TEST(RouteDoodads, PathEndsGetTheirPiecesAndStrips)
{
    const uint64_t a = RouteGrid::MakeKey(4, 4);
    struct Row
    {
        const char* what;
        int32_t type;
        bool routeBeyond; // a route in direction 3 too
        std::vector<std::string> doodads;
        uint32_t fadeStrips;
    };
    const Row rows[] = {
        {"a road's dead end: its fade-out strip", kRoad, false, {}, 1},
        {"a railway's dead end: its end piece", kRail, false, {"RailEnd"}, 0},
        {"a railway on through: nothing at its ends", kRail, true, {}, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        DoodadMap map;
        map.Add(a, row.type, kZeroToThree);
        map.Add(map.Beside(a, 0), row.type);
        if (row.routeBeyond)
            map.Add(map.Beside(a, 3), row.type);
        const RouteBuildPlot& built = map.Built(a);
        ASSERT_EQ(built.paths.size(), 1u);
        const RoutePath& path = built.paths[0];
        ASSERT_EQ(built.doodads.size(), row.doodads.size());
        for (size_t i = 0; i < row.doodads.size(); ++i)
        {
            EXPECT_EQ(NameOf(built.doodads[i].asset), row.doodads[i]);
            // At the faded end, turned to its normal.
            const ZhqMatrixRow& m = built.doodads[i].transform;
            EXPECT_LT(Distance({m.mRow3.x, m.mRow3.y}, path.points.back().position), 1e-3f);
            EXPECT_NEAR(m.mRow0.x, path.points.back().normal.y, 1e-4f);
        }
        uint32_t fadeStrips = 0;
        for (const RoutePath& strip : built.strips)
            if (strip.segmentType == static_cast<uint8_t>(RouteSegmentType::Fadeout))
            {
                ++fadeStrips;
                ASSERT_EQ(strip.points.size(), 3u);
                EXPECT_LT(Distance(strip.points[1].position, path.points.back().position), 1e-3f) << "through the end";
                EXPECT_FALSE(strip.IsDegenerate());
            }
        EXPECT_EQ(fadeStrips, row.fadeStrips);
    }
}

// Roads on both sides of a river meet with a bridge only when both have the bridge flag; the
// bridge stretches to the gap between the two crossings.
TEST(RouteDoodads, BridgesNeedBothFlags)
{
    const uint64_t a = RouteGrid::MakeKey(4, 4);
    struct Row
    {
        const char* what;
        bool mine, theirs;
        bool bridge;
    };
    const Row rows[] = {
        {"both flags: a bridge", true, true, true},
        {"one flag: nothing", true, false, false},
        {"no flag: nothing", false, false, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        DoodadMap map(0);
        const uint64_t b = map.Beside(a, 0);
        map.Add(a, kRoad, 0, row.mine);
        map.Add(b, kRoad, 0, row.theirs);
        const RouteBuildPlot& built = map.Built(a);
        uint32_t bridges = 0;
        for (const RouteDoodadInstance& doodad : built.doodads)
        {
            if (std::string(NameOf(doodad.asset)) != "RoadBridge")
                continue;
            ++bridges;
            const RouteEdgeCrossing& mine = map.system.Grid().Find(a)->Built().crossings[0];
            const RouteEdgeCrossing& theirs = map.system.Grid().Find(b)->Built().crossings[3];
            const float gap = Distance(mine.position, theirs.position);
            const ZhqMatrixRow& m = doodad.transform;
            const float stretch = std::sqrt(m.mRow0.x * m.mRow0.x + m.mRow0.y * m.mRow0.y + m.mRow0.z * m.mRow0.z);
            EXPECT_NEAR(stretch, gap / 80.0f, 1e-4f) << "scaled to the gap";
            EXPECT_LT(Distance({m.mRow3.x, m.mRow3.y}, (mine.position + theirs.position) * 0.5f), 1e-3f);
        }
        EXPECT_EQ(bridges, row.bridge ? 1u : 0u);
    }
}
// Two routes meeting on an edge get one seam strip, drawn by the route of higher priority on
// its own side (the fixture road, priority 2, has no seam segment; the railway has one).
TEST(RouteDoodads, OneTransitionStripByPriority)
{
    const uint64_t a = RouteGrid::MakeKey(4, 4);
    struct Row
    {
        const char* what;
        int32_t mine, theirs;
        int32_t railPriority;
        uint32_t onMine, onTheirs;
        bool minePillaged = false;
        uint32_t piecesOnMine = 0; // none ever on b, which sees the edge in direction 3
    };
    // The road-rail seam piece (in both descriptions) is placed once, by the plot that sees the
    // edge in direction 0 to 2 (a here, b beyond it in direction 0), whichever draws the strip.
    const Row rows[] = {
        {"a railway over a road: the railway's", kRail, kRoad, 5, 1, 0, false, 1},
        {"a road beside a railway over it: the railway's", kRoad, kRail, 5, 0, 1, false, 1},
        {"a road over a railway: the road's, which has none", kRail, kRoad, 0, 0, 0, false, 1},
        {"a road beside a railway under it: the road's, which has none", kRoad, kRail, 0, 0, 0, false, 1},
        {"two railways: one, the neighbour's", kRail, kRail, 0, 0, 1},
        {"two railways, this one pillaged: this plot's", kRail, kRail, 0, 1, 0, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        DoodadMap map;
        // The fixture railway's seam segment is for active routes; here it draws normal ones.
        for (const auto& [hash, description] : map.art.Table())
            if (hash == TypeHash(kRail, nullptr))
            {
                description->priority = row.railPriority;
                for (RouteSegment& segment : description->segments)
                    if (segment.type == RouteSegmentType::Transition)
                        segment.state = row.minePillaged ? RouteSegmentState::Pillaged : RouteSegmentState::Normal;
            }
        // Through routes on a and b, each going on beyond with its own type.
        const uint64_t b = map.Beside(a, 0);
        map.Add(map.Beside(a, 3), row.mine);
        map.Add(a, row.mine, kZeroToThree, false, row.minePillaged);
        map.Add(b, row.theirs, kZeroToThree);
        map.Add(map.Beside(b, 0), row.theirs);
        map.system.RunSyncStep(0.0f);
        map.system.RunAsyncStep();
        const ZhqVector2 seam = map.system.Grid().Find(a)->Built().crossings[0].position;
        ASSERT_LT(Distance(seam, map.system.Grid().Find(b)->Built().crossings[3].position), 0.1f) << "the ends meet";
        // The strips through the seam between a and b.
        const auto transitions = [&](uint64_t plot) {
            uint32_t count = 0;
            for (const RoutePath& strip : map.system.Grid().BuildPlotAt(plot)->strips)
                if (strip.segmentType == static_cast<uint8_t>(RouteSegmentType::Transition) &&
                    Distance(strip.points[1].position, seam) < 0.1f)
                {
                    ++count;
                    EXPECT_FALSE(strip.IsDegenerate());
                }
            return count;
        };
        EXPECT_EQ(transitions(a), row.onMine);
        EXPECT_EQ(transitions(b), row.onTheirs);
        const auto pieces = [&](uint64_t plot) {
            uint32_t count = 0;
            for (const RouteDoodadInstance& doodad : map.system.Grid().BuildPlotAt(plot)->doodads)
                if (std::string(NameOf(doodad.asset)) == "RoadRailJoin")
                {
                    ++count;
                    EXPECT_LT(Distance({doodad.transform.mRow3.x, doodad.transform.mRow3.y}, seam), 0.5f);
                }
            return count;
        };
        EXPECT_EQ(pieces(a), row.piecesOnMine);
        EXPECT_EQ(pieces(b), 0u);
        map.system.RunSyncStep(0.0f);
    }
}

// A seam piece between two crossings: along the gap (or across the crossings' normals when they
// meet), stretched to a gap twice its length, sloped to the road, kept above the water.
TEST(RouteDoodads, TransitionPiecesSpanTheirGap)
{
    int model = 0;
    RouteDescription road, rail;
    road.typeHash = 1;
    rail.typeHash = 2;
    RouteTransitionDoodad piece;
    piece.asset = &model;
    piece.otherRouteType = 2;
    piece.type = RouteTransitionType::Bridge;
    piece.transitionLength = 80.0f;
    struct Row
    {
        const char* what;
        bool scaleToGap, contours, atDestination;
        ZhqVector2 to;
        float heightThere;
        float water;
        float stretch;        // the first row's length
        ZhqVector2 direction; // the first row's x and y over its length
        float z;
    };
    const Row rows[] = {
        {"a gap twice the length: twice as long", true, false, false, {160, 0}, 0.0f, -100.0f, 2.0f, {1, 0}, 0.0f},
        {"without scale to gap: its own length", false, false, false, {160, 0}, 0.0f, -100.0f, 1.0f, {1, 0}, 0.0f},
        {"at the destination: turned round", false, false, true, {0, 50}, 0.0f, -100.0f, 1.0f, {0, -1}, 0.0f},
        {"crossings that meet: across their normals", false, false, false, {0, 0}, 0.0f, -100.0f, 1.0f, {-1, 0}, 0.0f},
        {"one end under water: raised to it", false, false, false, {100, 0}, -8.0f, -2.0f, 1.0f, {1, 0}, -1.0f},
        {"sloped to the road", false, true, false, {30, 0}, 40.0f, -100.0f, 1.0f, {1, 0}, 20.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        piece.scaleToGap = row.scaleToGap;
        piece.contoursToRoad = row.contours;
        piece.atDestination = row.atDestination;
        road.transitionDoodads = {piece};
        RouteBuildPlot plot;
        struct Heights
        {
            ZhqVector2 there;
            float height;
        } heights{row.to, row.heightThere};
        RouteHeightSampler sampler;
        sampler.height = [](float x, float y, void* context) {
            const auto* h = static_cast<const Heights*>(context);
            return x == h->there.x && y == h->there.y && (x != 0.0f || y != 0.0f) ? h->height : 0.0f;
        };
        sampler.context = &heights;
        sampler.waterHeight = row.water;
        const RouteSide self{&plot, &road, {{0, 0}, {0, 1}, {}}};
        const RouteSide other{&plot, &rail, {row.to, {0, -1}, {}}};
        PlaceRouteTransitionDoodad(self, other, RouteSegmentState::Normal, RouteTransitionType::Bridge, sampler);
        ASSERT_EQ(plot.doodads.size(), 1u);
        const ZhqMatrixRow& m = plot.doodads[0].transform;
        const float length = std::sqrt(m.mRow0.x * m.mRow0.x + m.mRow0.y * m.mRow0.y + m.mRow0.z * m.mRow0.z);
        EXPECT_NEAR(length, row.stretch, 1e-4f);
        if (!row.contours)
        {
            EXPECT_NEAR(m.mRow0.x / length, row.direction.x, 1e-4f);
            EXPECT_NEAR(m.mRow0.y / length, row.direction.y, 1e-4f);
        }
        else
            EXPECT_NEAR(std::fabs(m.mRow1.z), 40.0f / 50.0f, 1e-4f) << "the rise over the span";
        EXPECT_NEAR(m.mRow3.x, row.to.x * 0.5f, 1e-4f);
        EXPECT_NEAR(m.mRow3.z, row.z, 1e-4f);
    }
    // No piece for the other route type, or one without a model: nothing.
    RouteBuildPlot plot;
    const RouteSide self{&plot, &road, {{0, 0}, {0, 1}, {}}};
    const RouteSide toRoad{&plot, &road, {{10, 0}, {0, 1}, {}}};
    PlaceRouteTransitionDoodad(self, toRoad, RouteSegmentState::Normal, RouteTransitionType::Bridge, {});
    road.transitionDoodads[0].asset = nullptr;
    const RouteSide toRail{&plot, &rail, {{10, 0}, {0, 1}, {}}};
    PlaceRouteTransitionDoodad(self, toRail, RouteSegmentState::Normal, RouteTransitionType::Bridge, {});
    EXPECT_TRUE(plot.doodads.empty());
}
// A railway's end piece on real vis systems: its ground decals of its state, and which of models
// and fog-of-war meshes it gets by the fog's class where it stands, both while the plot's fade
// runs, each at its weight, and the side that faded out taken away when the fade ends.
struct DoodadVisuals
{
    static const LandmarkEntry* ModelOf(const void* asset) { return asset ? &Piece() : nullptr; }
    static LandmarkEntry& Piece()
    {
        static LandmarkEntry piece;
        static const ZhqBoundBox box{{-2, -1, 0}, {2, 1, 3}};
        static FOWMeshVisSystem::FOWMeshDrawData fog{};
        fog.nDrawRecords = 1;
        piece.m_pBoundingBoxes = &box;
        piece.m_nModelCount = 1;
        piece.m_pFOWDrawData = &fog;
        piece.m_nDecals = 2;
        return piece;
    }
    // The piece's two decals: one for unworked routes, one for pillaged ones.
    static const DecalTemplate* const* TemplatesOf(void* context, const LandmarkEntry&, uint32_t& count)
    {
        auto* self = static_cast<DoodadVisuals*>(context);
        count = 2;
        return self->templatePointers;
    }
    // The landmarks' parameter record as the world view makes it: the nine values, room behind.
    static Graphics::VisRef MakeRecord(Graphics::ModelVisSystem& models, uint32_t worker, const uint32_t* params,
                                       const Graphics::ModelVisDefinition* definition, uint32_t extraBytes)
    {
        const auto construct = [](void*, uint32_t, void* record, const void* payload, uint32_t) {
            std::memcpy(record, payload, kRouteDoodadRecordBytes);
        };
        return models.CreateVis(worker, kRouteDoodadRecordBytes + extraBytes, params, {nullptr, construct}, definition);
    }

    DoodadVisuals()
    {
        const Graphics::ModelVisSystemDesc desc = {{16, 64, 16384, 1, 1, 0, 65536, 64}};
        EXPECT_TRUE(models.Init(nullptr, nullptr, &desc));
        meshes.Load();
        ZhqModel::ModelDrawItem item;
        item.hStateBlock = 10;
        item.hHandleSet = 1;
        item.nPassBit = 3;
        drawData.m_Draws.PushBack(item);
        Piece().m_pDrawData = &drawData;
        WorldGrid grid;
        WorldGrid::Init(grid, {10, 8}, false, 64);
        fog.Create(10, 8, 0, grid.worldToHex);
        RouteDoodadServices services;
        services.models = &models;
        services.fogMeshes = &meshes;
        services.visibility = &fog;
        services.createParamVis = &MakeRecord;
        services.modelOf = &ModelOf;
        decals.Init({-2000, -2000, 4000, 4000}, 8, 8, &stores, "RouteSystem");
        services.decals = &decals;
        services.decalTemplatesOf = &TemplatesOf;
        services.decalContext = this;
        templates[0] = {{-1, -1, 1, 1}, {0, 0}, 0, 0, 0, 0, 0, 3, {}, {}, 2, 0.0f};
        templates[1] = templates[0];
        templates[1].mask = 4;
        map.system.SetDoodadServices(services);
    }
    ~DoodadVisuals()
    {
        map.system.Shutdown();
        Apply();
        decals.ApplyPending();
        decals.Shutdown();
        meshes.Release();
        models.Destruct();
        Piece().m_pDrawData = nullptr;
        drawData.m_Draws.Release();
    }
    void Apply()
    {
        models.UpdateVises();
        meshes.UpdateVises(0);
    }
    const RouteBuiltData& Built() const { return map.system.Grid().Find(plot)->Built(); }
    const Graphics::ModelVis* Models() const
    {
        return Built().doodadModels ? Graphics::ModelVisSystem::FindVis(Built().doodadModels) : nullptr;
    }
    const Graphics::FOWMeshVis* FogMeshes() const
    {
        return Built().doodadFogMeshes ? Graphics::FOWMeshVisSystem::FindVis(Built().doodadFogMeshes) : nullptr;
    }

    ZhqModel::ModelDrawData drawData;
    DoodadMap map;
    Graphics::ModelVisSystem models;
    Graphics::FOWMeshVisSystem meshes;
    FOWVisibilityGrid fog;
    TerrainDecalStoreList stores;
    DecalManager decals;
    DecalTemplate templates[2];
    const DecalTemplate* templatePointers[2] = {&templates[0], &templates[1]};
    uint64_t plot = RouteGrid::MakeKey(4, 4);
};

TEST(RouteDoodads, VisibleRevealedAndFadingDoodadsShowTheirModelsAndFogMeshes)
{
    struct Row
    {
        const char* what;
        uint8_t fog;      // the fog's class over the map
        float fadeLength; // a reveal fade running through the build
        bool model, fogMesh;
        float fogWeight;
    };
    const Row rows[] = {
        {"visible: its model", 2, 0.0f, true, false, 0.0f},
        {"revealed: its fog mesh", 1, 0.0f, false, true, 1.0f},
        {"hidden: nothing", 0, 0.0f, false, false, 0.0f},
        {"revealed while the fade runs: both", 1, 4.0f, true, true, 0.25f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        DoodadVisuals v;
        v.fog.SetAll(row.fog);
        v.map.Add(v.plot, kRail, kZeroToThree);
        v.map.Add(v.map.Beside(v.plot, 0), kRail);
        v.map.system.RunSyncStep(0.0f);
        v.map.system.OnRouteVisibilityChanged(v.plot, row.fog, row.fadeLength, 0.0f);
        v.map.system.RunSyncStep(0.0f);
        v.map.system.RunAsyncStep();
        // The step that applies the build first steps the fade a quarter of the way.
        v.map.system.RunSyncStep(row.fadeLength / 4.0f);
        v.Apply();
        ASSERT_EQ(v.map.system.LastApplied().doodads, 1u);
        ASSERT_EQ(v.Models() != nullptr, row.model);
        ASSERT_EQ(v.FogMeshes() != nullptr, row.fogMesh);
        const RoutePlot& record = *v.map.system.Grid().Find(v.plot);
        EXPECT_NEAR(record.fade.value, row.fogWeight, 1e-4f);
        // The ground decals whatever the fog: those of the piece's state, where it stands.
        const DecalSet* set = v.Built().doodadDecals;
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->used, 1u);
        EXPECT_EQ(set->decals[0].decalTemplate, &v.templates[0]) << "the unworked decal, not the pillaged one";
        const ZhqVector2 centre = v.map.features.GetPlotCentre(4, 4);
        const Decal& decal = set->decals[0];
        EXPECT_LT(Distance({(decal.rect[0] + decal.rect[2]) * 0.5f, (decal.rect[1] + decal.rect[3]) * 0.5f}, centre),
                  64.0f);
        if (row.model)
        {
            ASSERT_EQ(v.Models()->instances.size(), 1u);
            EXPECT_EQ(v.Models()->instances[0].id, 1u);
            EXPECT_NEAR(v.Models()->instances[0].opacity, 1.0f - row.fogWeight, 1e-4f) << "models at 1 - the fade";
            // The record: 1, 1, 1, the box of the piece where it stands, then its transform.
            const auto* words = static_cast<const uint32_t*>(v.Models()->record);
            EXPECT_EQ(words[0], 1u);
            EXPECT_EQ(words[2], 1u);
            float box[6], world[16];
            std::memcpy(box, words + 3, sizeof box);
            std::memcpy(world, words + kRouteDoodadParamCount, sizeof world);
            EXPECT_NEAR(box[2], world[14], 1e-4f) << "the box's floor at the piece's height";
            EXPECT_NEAR(box[5] - box[2], 3.0f, 1e-4f);
            EXPECT_GE(world[12], box[0]);
            EXPECT_LE(world[12], box[3]);
            float placed[16];
            RouteDoodadVisType().transform(0, const_cast<Graphics::ModelVis&>(*v.Models()), 1, 0, placed);
            EXPECT_EQ(std::memcmp(placed, world, sizeof world), 0) << "instance 1 takes the first transform";
        }
        if (row.fogMesh)
        {
            ASSERT_EQ(v.FogMeshes()->instances.size(), 1u);
            EXPECT_NEAR(v.FogMeshes()->instances[0].opacity, row.fogWeight, 1e-4f) << "fog meshes at the fade";
        }
        if (row.fadeLength > 0.0f)
        {
            // The fade ends revealed: the models that faded out go, the fog meshes stay.
            v.map.system.RunSyncStep(row.fadeLength);
            v.Apply();
            EXPECT_EQ(v.Models(), nullptr);
            ASSERT_NE(v.FogMeshes(), nullptr);
            EXPECT_FLOAT_EQ(v.FogMeshes()->instances[0].opacity, 1.0f);
        }
    }
}
} // namespace RouteDoodadTests
