/*
 * Checks how walls and towers go from art to drawn pieces: reading the sets, choosing a wall set
 * for a plot, cutting a run into pieces, fading, blocking, decals, spline states and the bytes of
 * the render nodes. The tests of placed geometry make a DynGeoFixture, add runs and towers and run
 * Frame before they look, because queued work shows in the visuals and blockers after an update.
 * Helpers stand beside the tests that use them: Blocked queries the blockers, SplineRenderer plays
 * the renderer of state blocks, and DrawsOf collects the draws of a frame.
 */
#include "Graphics/CommandRecords.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/StateSort.h"
#include "Graphics/WorldView/Landmarks/DynGeoModelVisType.h"
#include "Graphics/WorldView/Landmarks/Tests/DynamicGeometryFixture.h"
#include "Terrain/TerrainDecalStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace DynamicSystemTests
{
using namespace DynamicGeometryFixture;
using namespace WorldView;

// Looks for exactly this era and does not fall back to DEFAULT as FindEraArtSet does; null when
// the wall set or the era is missing.
const EraArtSet* EraOf(const DynamicGeometryConsumer& consumer, const char* wallSet, const char* era)
{
    const WallSet* set = consumer.FindWallSet(N(wallSet));
    if (!set)
        return nullptr;
    for (uint32_t i = 0; i < set->eraArtSetCount; ++i)
        if (set->eraArtSets[i].era == N(era))
            return &set->eraArtSets[i];
    return nullptr;
}

TEST(DynamicGeometryConsumer, ReadsTowerSetsAndWallSets)
{
    DynGeoFixture f;
    const TowerSet* towers = f.consumer.FindTowerSet(N("Towers"));
    ASSERT_NE(towers, nullptr);
    EXPECT_EQ(towers->slots[0].asset, &f.assets["TowerModel"]);
    EXPECT_EQ(towers->slots[0].scale, 2.0f);
    EXPECT_EQ(towers->slots[1].scale, 0.5f) << "the later entry of a slot wins";
    EXPECT_EQ(towers->slots[2].asset, nullptr) << "no coastal tower, and unknown types place nothing";
    EXPECT_EQ(towers->slots[3].asset, nullptr) << "an entry without an asset is ignored";

    const WallSet* walls = f.consumer.FindWallSet(N("CityWalls"));
    ASSERT_NE(walls, nullptr);
    EXPECT_EQ(walls->gameplayName, N("BUILDING_WALLS"));
    EXPECT_EQ(walls->ordering, 1u);
    ASSERT_EQ(walls->eraArtSetCount, 2u);
    const EraArtSet& ancient = walls->eraArtSets[0];
    EXPECT_EQ(ancient.era, N("ERA_ANCIENT"));
    EXPECT_EQ(ancient.towerSet, towers);
    EXPECT_EQ(ancient.unitLength, 1.0f);
    EXPECT_EQ(ancient.gateCount, 1);
    // Index 0 of the assets is the gate's and the pieces follow from index 1, so the ancient set
    // holds the gate, then the lengths 3, 2 and 1.
    EXPECT_EQ(ancient.assets[0], &f.assets["GateModel"]) << "the first gate entry with an asset";
    EXPECT_EQ(ancient.openingWidth, 0.5f);
    ASSERT_EQ(ancient.pieceCount, 3) << "pieces without an asset are ignored";
    EXPECT_EQ(ancient.units[1], 3u) << "longest first";
    EXPECT_EQ(ancient.units[2], 2u);
    EXPECT_EQ(ancient.units[3], 1u);
    EXPECT_EQ(ancient.assets[1], &f.assets["Wall3"]);
    EXPECT_EQ(f.consumer.FindWallSet(N("Fortress"))->eraArtSets[0].towerSet, nullptr) << "names no tower set";

    // Skipped: a gameplay name without era art; kept with its key only: no gameplay name.
    EXPECT_EQ(f.consumer.FindWallSet(N("Broken")), nullptr);
    EXPECT_EQ(f.consumer.FindWallSetByGameplayName(N("BUILDING_BROKEN")), 0u);
    EXPECT_NE(f.consumer.FindWallSet(N("Castle")), nullptr) << "reading goes on after a skipped element";
    const WallSet* bare = f.consumer.FindWallSet(N("Bare"));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->eraArtSetCount, 0u);
    EXPECT_EQ(f.consumer.GetTowerSetCount(), 1u);
    // CityWalls, Fortress, Castle, ZeroUnits and Bare; Broken, the one element left out, is not
    // counted.
    EXPECT_EQ(f.consumer.GetWallSetCount(), 5u);
    EXPECT_EQ(f.consumer.FindWallSet(N("Unknown")), nullptr);
    EXPECT_EQ(f.consumer.FindWallSet(0), nullptr);

    // A second configure rebuilds the tables rather than adding to them.
    f.consumer.Configure(f.art.Set());
    EXPECT_EQ(f.consumer.GetWallSetCount(), 5u);
}

// "ArtDef.log" lines while it lives.
struct HostileArtLog
{
    static HostileArtLog*& Current()
    {
        static HostileArtLog* current = nullptr;
        return current;
    }
    HostileArtLog()
    {
        Current() = this;
        previous = EXP_SetLogEventCallback(&Sink);
    }
    ~HostileArtLog()
    {
        EXP_SetLogEventCallback(previous);
        Current() = nullptr;
    }
    static void Sink(const char16_t* name, const void* text, uint32_t length, uint32_t)
    {
        // No lock is taken here, unlike in LogCapture, so this capture is for lines written on the
        // test's own thread.
        if (std::u16string(name) == u"ArtDef.log" && Current())
            Current()->lines.emplace_back(static_cast<const char*>(text), length);
    }
    std::vector<std::string> lines;
    Platform::LogEventCallback previous = nullptr;
};

// Hostile values of the art are refused with one "ArtDef.log" line each, naming where they
// stand: a NaN or negative tower scale leaves its slot empty, a unit length that is not positive
// reads as 0 (the run places no pieces), a NaN opening width as 0, and the pieces past the 31st
// and era art sets past the fifth are not read.
TEST(DynamicGeometryConsumer, HostileValuesAreRefusedWithOneNamedLineEach)
{
    using namespace ArtFixtures;
    std::string pieces;
    // P0 to P30 fill the 31 places, which leaves P31 and P32 to be refused with a line apiece.
    for (int i = 0; i < 33; ++i)
        pieces += Piece("P" + std::to_string(i), "Wall", 1);
    std::string eras;
    // E0 has the NaN unit length and the 33 pieces, E1 the NaN opening, E2 to E4 are plain, and E5
    // is one more than the five a wall set holds.
    for (int i = 0; i < 6; ++i)
        eras += EraArt("E" + std::to_string(i), "ERA_" + std::to_string(i), "Towers", i == 0 ? NAN : 1.0f,
                       i == 0 ? pieces : Piece("P", "Wall", 1),
                       i == 1 ? Element("G", Entry("Asset", "Wall") + Float("Opening Width", NAN)) : "");
    const std::string towers = Element(
        "Towers", "",
        Collection("Pieces", Element("T", Entry("Asset", "Wall") + Text("Type", "Tower") + Float("Scale", NAN)) +
                                 Element("B", Entry("Asset", "Wall") + Text("Type", "Baths") + Float("Scale", -2.0f))));
    LandmarkArtFixture::Art art{
        {Document("DynamicGeometry", Collection("TowerSet", towers) +
                                         Collection("WallSet", Element("W", Text("Gameplay Name", "BUILDING_WALLS"),
                                                                       Collection("Era Art Set", eras))))}};
    ASSERT_TRUE(art.Read());
    // The reader is a lambda without captures, so what it needs is static. wallEntry is assigned
    // separately, because a static initialiser runs once while the art is built anew on each run
    // of the test.
    static DynGeoAsset wall;
    static const void* wallEntry = nullptr;
    wallEntry = art.EntryOf("Wall");
    DynamicGeometryConsumer consumer;
    consumer.SetAssetReader(
        {[](const void* entry, void*) -> const DynGeoAsset* { return entry == wallEntry ? &wall : nullptr; }, nullptr});
    HostileArtLog log;
    consumer.Configure(art.Set());

    const TowerSet* set = consumer.FindTowerSet(N("Towers"));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->slots[0].asset, nullptr) << "a NaN scale";
    EXPECT_EQ(set->slots[1].asset, nullptr) << "a negative scale";
    const WallSet* walls = consumer.FindWallSet(N("W"));
    ASSERT_NE(walls, nullptr);
    ASSERT_EQ(walls->eraArtSetCount, WallSet::kMaxEraArtSets);
    EXPECT_EQ(walls->eraArtSets[0].unitLength, 0.0f);
    // With 0 as the unit length there is no number of units to fill, so a run of 100 gets no
    // pieces.
    EXPECT_TRUE(walls->eraArtSets[0].FillLength(100.0f).empty());
    EXPECT_EQ(walls->eraArtSets[0].pieceCount, EraArtSet::kMaxPieces);
    EXPECT_EQ(walls->eraArtSets[1].openingWidth, 0.0f);
    EXPECT_EQ(walls->eraArtSets[1].gateCount, 1) << "the gate stays, with no opening";

    const std::string place = " at DynamicGeometry.artdef/";
    // The lines come in reading order: tower sets ahead of wall sets, and within an era set its
    // own fields ahead of its pieces and gate.
    const std::vector<std::string> expected = {
        place + "TowerSet/Towers/Pieces/T/Scale",
        place + "TowerSet/Towers/Pieces/B/Scale",
        place + "WallSet/W/Era Art Set/E0/Unit Length",
        place + "WallSet/W/Era Art Set/E0/Wall Pieces/P31",
        place + "WallSet/W/Era Art Set/E0/Wall Pieces/P32",
        place + "WallSet/W/Era Art Set/E1/Gate/G/Opening Width",
        place + "WallSet/W/Era Art Set/E5",
    };
    ASSERT_EQ(log.lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // rfind from position 0 can match at the start alone, so this is a test of the prefix. The
        // line end added to the path below keeps a longer path from passing for a shorter one.
        EXPECT_EQ(log.lines[i].rfind(" Dynamic geometry art: ", 0), 0u) << log.lines[i];
        EXPECT_NE(log.lines[i].find(expected[i] + "\r\n"), std::string::npos) << log.lines[i];
    }
}

TEST(DynamicManager, TheHigherOrderingWinsAPlotAndTiesGoToTheLastAdded)
{
    DynGeoFixture f;
    struct Row
    {
        const char* name;
        std::vector<const char*> buildings;
        const char* expected;
    };
    // BUILDING_FORTRESS has ordering 5, the walls and the castle 1. Both pairs are added both ways
    // round, so a rule that merely kept the first or the last would fail a row.
    const Row rows[] = {
        {"higher ordering added later", {"BUILDING_WALLS", "BUILDING_FORTRESS"}, "Fortress"},
        {"higher ordering added first", {"BUILDING_FORTRESS", "BUILDING_WALLS"}, "Fortress"},
        {"equal orderings: the last added", {"BUILDING_WALLS", "BUILDING_CASTLE"}, "Castle"},
        {"equal orderings the other way", {"BUILDING_CASTLE", "BUILDING_WALLS"}, "CityWalls"},
    };
    int32_t x = 0;
    for (const Row& row : rows)
    {
        const uint64_t plot = P(x++, 1);
        for (const char* building : row.buildings)
            EXPECT_TRUE(f.manager.AddWallPlot(plot, N(building))) << row.name;
        EXPECT_EQ(f.manager.GetPlotCell(plot).wallSet, N(row.expected)) << row.name;
    }
    // No wall set for the building: false, and nothing changes.
    EXPECT_FALSE(f.manager.AddWallPlot(P(0, 1), N("BUILDING_GRANARY")));
    EXPECT_EQ(f.manager.GetPlotCell(P(0, 1)).wallSet, N("Fortress"));
    EXPECT_FALSE(f.manager.AddWallPlot(P(5, 5), N("BUILDING_BROKEN")));
    EXPECT_FALSE(f.manager.IsWallBuilding(N("BUILDING_BROKEN")));
    EXPECT_TRUE(f.manager.IsWallBuilding(N("BUILDING_CASTLE")));
    // The four rows' plots; the refused call for (5, 5) did not start a record.
    EXPECT_EQ(f.manager.GetTrackedCount(), 4u);
    // Off the map rows, and x wrapping.
    EXPECT_FALSE(f.manager.AddWallPlot(P(1, 9), N("BUILDING_WALLS")));
    // The map is twelve columns wide, so x = 12 reads the cell of x = 0, where the first row of
    // the table left the fortress.
    EXPECT_EQ(f.manager.GetPlotCell(P(12, 1)).wallSet, N("Fortress")) << "x wraps onto column 0";
}

TEST(DynamicSystem, EraArtFallsBackToDefault)
{
    DynGeoFixture f;
    struct Row
    {
        const char* wallSet;
        const char* era;
        const char* expectedEra; // null: none
    };
    // CityWalls has no medieval set and so answers with DEFAULT. Bare is known but holds no era
    // art, so there is no DEFAULT to fall back to either.
    const Row rows[] = {
        {"CityWalls", "ERA_ANCIENT", "ERA_ANCIENT"},
        {"CityWalls", "ERA_MEDIEVAL", "DEFAULT"},
        {"Bare", "ERA_ANCIENT", nullptr},
        {"Unknown", "ERA_ANCIENT", nullptr},
    };
    for (const Row& row : rows)
    {
        const EraArtSet* art = f.system.FindEraArtSet(N(row.wallSet), N(row.era));
        if (!row.expectedEra)
            EXPECT_EQ(art, nullptr) << row.wallSet << " " << row.era;
        else
        {
            ASSERT_NE(art, nullptr) << row.wallSet << " " << row.era;
            EXPECT_EQ(art->era, N(row.expectedEra));
        }
    }
}

TEST(DynamicManager, VisibleToRevealedFadesTheModelOutAndTheFogMeshIn)
{
    DynGeoFixture f;
    f.WallPlot(P(2, 2), "BUILDING_WALLS");
    f.manager.AddWallRun(P(2, 2), DynGeoFixture::Line(0, 0, 6, 0));
    f.Frame();
    f.Frame();
    EXPECT_EQ(f.models.GetVisCount(), 1u);
    EXPECT_EQ(f.meshes.GetVisCount(), 0u);
    EXPECT_EQ(f.system.GetCounts().fadeList, 0u);

    // The fade takes 0.5 s after a delay of 0.25 s. The first frame uses up the delay; 0.25 and
    // 0.2 make 0.45, still short of 0.5; a last 0.1 makes 0.55 and ends it.
    f.manager.SetPlotVisibility(P(2, 2), 1, 0.5f, 0.25f);
    EXPECT_EQ(f.system.GetCounts().fadeList, 1u);
    f.Frame(0.25f);
    // Both visuals while the ramps run.
    EXPECT_EQ(f.models.GetVisCount(), 1u);
    EXPECT_EQ(f.meshes.GetVisCount(), 1u);
    f.Frame(0.25f);
    f.Frame(0.2f);
    EXPECT_EQ(f.system.GetCounts().fadeList, 1u) << "0.45 s after the delay's end is not yet done";
    f.Frame(0.1f);
    EXPECT_EQ(f.system.GetCounts().fadeList, 0u) << "both ramps done: the pair leaves the list";
    // The end of the fade queues the run again, and the rebuild that drops the model takes this
    // further frame.
    f.Frame();
    EXPECT_EQ(f.models.GetVisCount(), 0u) << "the finished fade rebuilds without the model";
    EXPECT_EQ(f.meshes.GetVisCount(), 1u);
    EXPECT_EQ(f.system.GetCounts().wallRunQueue, 0u);
}

// Which of the points a wall or tower blocker covers.
std::vector<bool> Blocked(const BlockerDatabase& blockers, const std::vector<ZhqVector2>& points)
{
    std::vector<float> xs, ys;
    // Bytes rather than bools, since std::vector<bool> has no array of its elements to hand to the
    // query.
    std::vector<uint8_t> blocked(points.size(), 0);
    // Starts inside out, so that the first point sets all four sides and later ones can merely
    // widen the box.
    DecalRect box = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const ZhqVector2& p : points)
    {
        xs.push_back(p.x);
        ys.push_back(p.y);
        box = {std::fmin(box.minX, p.x), std::fmin(box.minY, p.y), std::fmax(box.maxX, p.x), std::fmax(box.maxY, p.y)};
    }
    const uint32_t n = static_cast<uint32_t>(points.size());
    blockers.QueryBlockers({{n, blocked.data()}, {n, xs.data()}, {n, ys.data()}, box, 64, n});
    std::vector<bool> result;
    for (uint8_t b : blocked)
        result.push_back(b != 0);
    return result;
}

const DynGeoVisRecord* RecordOf(const Graphics::VisHandle* vis)
{
    return static_cast<const DynGeoVisRecord*>(Graphics::ModelVisSystem::FindRecord(vis));
}

TEST(DynamicManager, AWallRunBecomesBentPiecesInATypedBufferSlot)
{
    DynGeoFixture f;
    // The chain ends at t = 0.99 of the curve, so the line below is drawn a little long: 7 / 0.989
    // is about 7.08, and 0.99 of that is about 7.01.
    f.WallPlot(P(2, 2), "BUILDING_WALLS");
    // About 7 units: pieces of 3, 2, 1 give 3, 2, 1, 1.
    f.manager.AddWallRun(P(2, 2), DynGeoFixture::Line(0, 0, 7.0f / 0.989f, 0));
    // Pieces are taken in turn from the longest down, not the longest over and over: 3, 2 and 1
    // make 6 of the 7 units, and in the next turn just the 1 still fits.
    f.Frame();
    ASSERT_EQ(f.system.Buffers().GetBufferCount(), 1u);
    // Two points a unit and one to close make 15. The used mask marks the first block of a slot
    // and the continuation mask the rest, here blocks 1 and 2.
    EXPECT_EQ(f.system.Buffers().GetBufferInfo(0).used, 1u) << "15 points, 45 floats: three blocks";
    EXPECT_EQ(f.system.Buffers().GetBufferInfo(0).continuation, 0b110u);
    EXPECT_EQ(f.device.uploads, 1u);
    const std::vector<float>& chain = f.device.memory[0];
    EXPECT_NEAR(chain[0], 0.0f, 0.01f);
    EXPECT_NEAR(chain[14 * 3], 7.0f, 0.05f) << "the last point ends the seventh unit";

    const std::vector<const WallRun*> runs = f.manager.WallRunsOf(P(2, 2));
    ASSERT_EQ(runs.size(), 1u);
    const WallRun& run = *runs[0];
    ASSERT_EQ(run.pieces.size(), 4u);
    EXPECT_EQ(run.drawRecords.size(), 3u) << "one per distinct piece asset";
    const Graphics::ModelVis* vis = Graphics::ModelVisSystem::FindVis(run.modelVis);
    ASSERT_NE(vis, nullptr);
    ASSERT_EQ(vis->instances.size(), 4u);
    const DynGeoVisRecord* record = RecordOf(run.modelVis);
    EXPECT_EQ(record->pieceCount, 4u);
    EXPECT_EQ(record->segmentCount, 7.0f);
    EXPECT_EQ(record->splineOffset, 0.0f);
    // Offsets are the units before a piece over 7.001, a little more than the 7 segments: the
    // piece starting after 5 units has 5 / 7.001, about 0.714.
    EXPECT_NEAR(record->inverseLength, 1.0f / 7.001f, 1e-6f);
    const float expected[4] = {0.0f, 3.0f / 7.001f, 5.0f / 7.001f, 6.0f / 7.001f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(record->PieceOffsets()[i], expected[i], 1e-6f) << "piece " << i;
    EXPECT_EQ(*vis->FindMaterialParameter(2), (Graphics::ModelVisMaterialParameter{N("IDLE"), N("ANY"), 0.0f, 1u}));

    // The blocker outline follows the chain: a unit wide along the x axis from 0 to 7.
    EXPECT_EQ(Blocked(f.blockers, {{0.5f, 0.0f}, {3.5f, 0.3f}, {6.5f, -0.3f}, {3.5f, 1.0f}, {7.5f, 0.0f}}),
              (std::vector<bool>{true, true, true, false, false}));

    // A second run on the plot re-fits the first one too.
    f.manager.AddWallRun(P(2, 2), DynGeoFixture::Line(0, 5, 3.0f / 0.989f, 5));
    // Adding a run puts the earlier one back in the queue. The pointers in runs were read before
    // that and still hold, so adding does not move the records.
    EXPECT_EQ(f.system.GetCounts().wallRunQueue, 2u);
    EXPECT_TRUE(runs[0]->flags & kDynGeoRefit);
    f.Frame();
    EXPECT_FALSE(runs[0]->flags & kDynGeoRefit);
    EXPECT_EQ(runs[0]->pieces.size(), 4u);
    // Bit 0 is the first run, in the slot it gave up during the refit. Its three blocks end at
    // block 2, which puts the second run at bit 3.
    EXPECT_EQ(f.system.Buffers().GetBufferInfo(0).used, 0b1001u) << "the first slot freed and taken again";
    EXPECT_EQ(f.models.GetVisCount(), 2u);
}

TEST(DynamicManager, ClearingAPlotFreesItsRecordsOnceAndLogsThem)
{
    // Declared ahead of the fixture, so the fixture's own shutdown lines still find a capture.
    LogCapture log;
    DynGeoFixture f;
    f.WallPlot(P(3, 3), "BUILDING_WALLS");
    f.manager.AddWallRun(P(3, 3), DynGeoFixture::Line(0, 0, 4, 0));
    f.manager.AddTower(P(3, 3), kTowerKindTower, {0, 0, 0}, {1, 0});
    f.manager.AddTower(P(3, 3), kTowerKindGate, {4, 0, 0}, {1, 0});
    f.Frame();
    // One run and two towers give 1 D and 2 S; the run counts once whatever its number of pieces.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"U: 1 D, 2 S\n"}));
    EXPECT_EQ(f.models.GetVisCount(), 3u);

    // The plot forgets its records in the call, while the records themselves live on until the
    // next update frees them; that update still counts them in its U line before the K line.
    f.manager.ClearPlot(P(3, 3));
    EXPECT_EQ(f.manager.GetPlotCell(P(3, 3)).towers, 0u);
    f.Frame();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"U: 1 D, 2 S\n", "K: 1 D, 2 S\n"}));
    f.Frame();
    f.Frame();
    EXPECT_TRUE(log.Take().empty()) << "nothing on later updates";
    EXPECT_EQ(f.models.GetVisCount(), 0u);
    EXPECT_EQ(f.system.GetCounts().towers, 0u);
    EXPECT_EQ(f.system.GetCounts().wallRuns, 0u);
    EXPECT_EQ(Blocked(f.blockers, {{2.0f, 0.0f}}), (std::vector<bool>{false}));
    EXPECT_EQ(f.system.Buffers().GetBufferInfo(0).used, 0u) << "the slot is released";
}

TEST(DynamicSystem, ShutdownLogsTheLiveRecordsAndFreesThem)
{
    LogCapture log;
    {
        // The inner scope ends the fixture while the capture still lives. Its destructor calls
        // both shutdowns a second time, after the test's own.
        DynGeoFixture f;
        f.WallPlot(P(3, 3), "BUILDING_WALLS");
        f.manager.AddWallRun(P(3, 3), DynGeoFixture::Line(0, 0, 4, 0));
        f.manager.AddTower(P(3, 3), kTowerKindTower, {0, 0, 0}, {1, 0});
        f.Frame();
        log.Take();
        // The manager goes first, as it works on the system's records, and the log keeps that
        // order. The run of 4 units takes a 3, has no room for the 2 and ends with a 1, hence 2
        // pieces.
        f.manager.Shutdown();
        f.system.Shutdown(0);
        // The walls line counts the pieces the four units took and tells gates from towers.
        EXPECT_EQ(log.Take(),
                  (std::vector<std::string>{"Dynamic Manager Shutdown:\n", "1T, 1P\n", "DM Towers: 1, DM Pieces 1\n",
                                            "DM Walls: 1 runs of 2 pieces, 0 gates, 1 towers\n", "Context Shutdown:\n",
                                            "1 towers, 1 pieces\n", "U: 1 D, 1 S\n", "K: 1 D, 1 S\n"}));
        EXPECT_EQ(f.system.GetCounts().towers, 0u);
        EXPECT_EQ(f.device.released, 1u);
        f.Apply();
        EXPECT_EQ(f.models.GetVisCount(), 0u);
    }
}

TEST(DynamicSystem, TowersChooseTheirModelScaleStateAndFacing)
{
    DynGeoFixture f;
    const uint32_t walls = N("CityWalls"), ancient = N("ERA_ANCIENT");
    // The towers are made straight from the system here, without a plot to own their fade, so the
    // test allocates the pair and releases it once the last tower is hidden.
    FadePair* pair = f.system.AllocateFadePair();
    struct Row
    {
        const char* name;
        uint8_t kind;
        uint8_t state;
        ZhqVector2 facing;
        bool shown;
        float scale;
        const char* stateName;
    };
    // The scale comes from the tower set's slot, apart from the gate, which stays at 1. State 3
    // has two flags set and so names no single state.
    const Row rows[] = {
        {"a tower at its slot's scale", kTowerKindTower, kDynGeoWorked, {1, 0}, true, 2.0f, "WORKED"},
        {"no coastal tower: nothing", kTowerKindCoastalTower, kDynGeoWorked, {1, 0}, false, 0.0f, nullptr},
        {"no wheel either", kTowerKindWheelCCW, kDynGeoWorked, {1, 0}, false, 0.0f, nullptr},
        {"a gate at scale 1", kTowerKindGate, kDynGeoPillaged, {1, 0}, true, 1.0f, "PILLAGED"},
        {"two state flags play ANY", kTowerKindBuildingTower, 3, {1, 0}, true, 0.5f, "ANY"},
        {"a facing that is not normalised", kTowerKindTower, kDynGeoUnbuilt, {0, 2}, true, 2.0f, "UNBUILT"},
    };
    for (const Row& row : rows)
    {
        Tower* tower = f.system.CreateTower(walls, ancient, {10, 20, 1}, row.facing, row.kind, pair, false);
        f.system.SetTowerState(tower, 2, row.state);
        f.Frame();
        EXPECT_EQ(tower->modelVis != nullptr, row.shown) << row.name;
        if (!tower->modelVis)
            continue;
        const DynGeoVisRecord* record = RecordOf(tower->modelVis);
        EXPECT_EQ(record->scale, row.scale) << row.name;
        const Graphics::ModelVis* vis = Graphics::ModelVisSystem::FindVis(tower->modelVis);
        ASSERT_NE(vis->FindMaterialParameter(0), nullptr) << row.name;
        EXPECT_EQ(vis->FindMaterialParameter(0)->stateHash, N(row.stateName)) << row.name;
        float world[16];
        record->WorldMatrix(world);
        // The facing (0, 2) has length 2: divided by it and times the scale 2, the x axis is (0,
        // 2), where it would be (0, 4) undivided.
        const float length = std::hypot(row.facing.x, row.facing.y);
        EXPECT_NEAR(world[0], row.facing.x / length * row.scale, 1e-6f) << row.name << ": x axis along the facing";
        EXPECT_NEAR(world[1], row.facing.y / length * row.scale, 1e-6f) << row.name;
        EXPECT_EQ(world[12], 10.0f);
        EXPECT_EQ(world[13], 20.0f);
        // The footprint turns with it: a unit strip along the model's y axis.
        const ZhqVector2 along = {-row.facing.y / length * 0.5f * row.scale + 10.0f,
                                  row.facing.x / length * 0.5f * row.scale + 20.0f};
        // The point is the middle of the turned strip. With facing (1, 0) and scale 2 it is (10,
        // 21), and with facing (0, 2) it is (9, 20).
        EXPECT_EQ(Blocked(f.blockers, {along}), (std::vector<bool>{true})) << row.name;
        // Hidden before the next row, since the rows share one position and a blocker left
        // standing would answer for the next tower.
        f.system.HideTower(tower);
        f.Frame();
    }
    f.system.ReleaseFadePair(pair);
}

// A wall or tower is drawn in the views whose volume its world box reaches: one bit per view
// volume; every view while the frame has set no volumes.
TEST(DynamicSystem, TheViewMaskTestsTheWorldBoxAgainstEachViewVolume)
{
    DynGeoFixture f;
    FadePair* pair = f.system.AllocateFadePair();
    Tower* tower =
        f.system.CreateTower(N("CityWalls"), N("ERA_ANCIENT"), {10, 20, 1}, {1, 0}, kTowerKindTower, pair, false);
    f.system.SetTowerState(tower, 2, kDynGeoWorked);
    f.Frame();
    ASSERT_NE(tower->modelVis, nullptr);
    const Graphics::ModelVis* vis = Graphics::ModelVisSystem::FindVis(tower->modelVis);
    ASSERT_NE(vis, nullptr);
    const DynGeoVisRecord* record = RecordOf(tower->modelVis);
    const float low = record->boundsMin[0], high = record->boundsMax[0];
    ASSERT_LT(low, high);
    CullingVolumeSet volumes;
    volumes.Reset();
    // Keep x >= d: view 0 holds the whole box, view 1 cuts through it, view 2 lies past it.
    const float from[3] = {low - 5.0f, (low + high) / 2, high + 5.0f};
    for (uint32_t slot = 0; slot < 3; ++slot)
    {
        // The plane keeps points with x - d not below 0. A box that is cut counts as seen, so
        // views 0 and 1 set bits 0 and 1, and view 2, 5 past the high side, sets none.
        const ZhqPlane plane{1.0f, 0.0f, 0.0f, -from[slot]};
        volumes.SetPlanes(slot, &plane, 1);
    }
    const RenderView view{};
    EXPECT_EQ(DynGeoViewMask(*vis, view), ~0u) << "without volumes every view";
    SetDynGeoCullingVolumes(&volumes);
    EXPECT_EQ(DynGeoViewMask(*vis, view), 0b011u);
    // volumes is local to this test, while the pointer set above outlives it, so it is taken back
    // before the scope ends.
    SetDynGeoCullingVolumes(nullptr);
    EXPECT_EQ(DynGeoVisDefinition().viewMask, &DynGeoViewMask);
}

TEST(DynamicManager, HostileInputGivesClearResults)
{
    DynGeoFixture f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Unknown wall sets and plots without walls take nothing.
    EXPECT_FALSE(f.manager.AddWallPlot(P(1, 1), N("NOT_A_BUILDING")));
    f.manager.AddTower(P(1, 1), kTowerKindTower, {0, 0, 0}, {1, 0});
    f.manager.AddWallRun(P(1, 1), DynGeoFixture::Line(0, 0, 4, 0));
    EXPECT_EQ(f.system.GetCounts().towers + f.system.GetCounts().wallRuns, 0u);

    struct Row
    {
        const char* name;
        const char* building;
        const char* era;
        WallCurve curve;
    };
    WallCurve longCurve;
    for (int i = 0; i < 10001; ++i)
        longCurve.points.push_back({i * 0.001f, 0.0f, 0.0f});
    const Row rows[] = {
        {"a NaN curve", "BUILDING_WALLS", "ERA_ANCIENT", DynGeoFixture::Line(0, 0, nan, 0)},
        {"zero unit length", "BUILDING_ZERO", "DEFAULT", DynGeoFixture::Line(0, 0, 4, 0)},
        {"negative unit length", "BUILDING_ZERO", "ERA_X", DynGeoFixture::Line(0, 0, 4, 0)},
        {"a shortest piece of no units", "BUILDING_ZERO", "ERA_Y", DynGeoFixture::Line(0, 0, 4, 0)},
        {"a NaN gate opening", "BUILDING_WALLS", "ERA_ANCIENT", DynGeoFixture::Line(0, 0, 4, 0, 3)},
    };
    int32_t x = 0;
    for (const Row& row : rows)
    {
        const uint64_t plot = P(x++, 4);
        // Eras pick the broken set within BUILDING_ZERO: DEFAULT has unit length 0, ERA_X has -1,
        // and ERA_Y a piece of 0 units.
        f.WallPlot(plot, row.building, row.era);
        f.manager.AddWallRun(plot, row.curve);
    }
    // The gate of the ancient walls gets a NaN opening for the last row.
    const_cast<EraArtSet*>(EraOf(f.consumer, "CityWalls", "ERA_ANCIENT"))->openingWidth = nan;
    // The opening was changed after the runs were added and still counts, because art is read when
    // the queued runs are built in this frame.
    f.Frame();
    for (int32_t i = 0; i < x; ++i)
    {
        // A refused run stays on its plot as a record without pieces, visual or blocker.
        const std::vector<const WallRun*> runs = f.manager.WallRunsOf(P(i, 4));
        ASSERT_EQ(runs.size(), 1u) << rows[i].name;
        EXPECT_TRUE(runs[0]->pieces.empty()) << rows[i].name;
        EXPECT_EQ(runs[0]->modelVis, nullptr) << rows[i].name;
        EXPECT_EQ(runs[0]->blocker, nullptr) << rows[i].name;
    }
    EXPECT_EQ(f.models.GetVisCount(), 0u);

    // 10,000 points: one short wall, built at once.
    f.WallPlot(P(8, 4), "BUILDING_WALLS");
    f.manager.AddWallRun(P(8, 4), longCurve);
    f.Frame();
    // 3, 2 and 1 make 6; of the 4 left the next turn takes 3, passes over 2 and ends with 1. The
    // gate's NaN opening is still set and does not reach this run.
    EXPECT_EQ(f.manager.WallRunsOf(P(8, 4))[0]->pieces.size(), 5u) << "3, 2, 1, then 3 and 1 over ten units";
}

TEST(DynamicSystem, GateFlagsWithoutAGateLeaveTheCurveUntrimmed)
{
    DynGeoFixture f;
    struct Row
    {
        const char* name;
        const char* building;
        uint32_t flags;
        float firstX, lastX;
    };
    // Flag 1 asks for a gate at the start and 3 for both ends. An end that gets a gate moves in by
    // the opening width of 0.5, so 10 becomes 9.5; the castle has no gate in its art, and its
    // flags change nothing.
    const Row rows[] = {
        {"no gate in the art", "BUILDING_CASTLE", 3, 0.0f, 10.0f},
        {"a gate at the start", "BUILDING_WALLS", 1, 0.5f, 10.0f},
        {"a gate at both ends", "BUILDING_WALLS", 3, 0.5f, 9.5f},
    };
    int32_t x = 0;
    for (const Row& row : rows)
    {
        const uint64_t plot = P(x++, 6);
        f.WallPlot(plot, row.building);
        f.manager.AddWallRun(plot, DynGeoFixture::Line(0, 0, 10, 0, row.flags));
        f.Frame();
        const WallRun& run = *f.manager.WallRunsOf(plot)[0];
        ASSERT_FALSE(run.resampled.points.empty()) << row.name;
        // The chain runs from t = 0.001 to 0.99 of the trimmed curve (its middle point stays).
        const std::vector<ZhqVector3> trimmed = {{row.firstX, 0, 0}, {5, 0, 0}, {row.lastX, 0, 0}};
        // The kept middle point is no longer halfway once one end is trimmed, so the expected x
        // comes from the curve's own evaluation and not from a share of the length.
        EXPECT_NEAR(run.resampled.points.front().x, WallCurveMath::Evaluate(trimmed, 0.0f).position.x, 1e-4f)
            << row.name;
        EXPECT_NEAR(run.resampled.points.back().x, WallCurveMath::Evaluate(trimmed, 0.99f).position.x, 1e-4f)
            << row.name;
    }
}

TEST(DynamicManager, GameEventsAndTheLayoutJobCanCallAtOnce)
{
    DynGeoFixture f;
    for (int32_t x = 0; x < 4; ++x)
        f.WallPlot(P(x, 0), "BUILDING_WALLS");
    // Holds the job until the main thread is about to start its loop, so the two loops overlap.
    std::atomic<bool> go{false};
    std::thread job([&] {
        while (!go.load())
            std::this_thread::yield();
        for (int i = 0; i < 200; ++i)
        {
            const uint64_t plot = P(i % 4, 0);
            // Keeps the plots small. Runs are added on this thread alone, so the count cannot grow
            // between the look and the call.
            if (f.manager.GetPlotCell(plot).wallRuns > 2)
                f.manager.ClearPlot(plot);
            f.manager.AddWallRun(plot, DynGeoFixture::Line(0, 0, 3, 0));
            f.manager.AddTower(plot, kTowerKindTower, {0, 0, 0}, {1, 0});
            (void)f.system.FindEraArtSet(N("CityWalls"), N("ERA_ANCIENT"));
        }
    });
    go = true;
    for (int i = 0; i < 200; ++i)
    {
        const uint64_t plot = P(i % 4, 0);
        // Visibility swings between 1 and 2, so fades of 0.5 s are begun and turned round while
        // the job adds and clears.
        f.manager.SetPlotVisibility(plot, static_cast<uint32_t>(1 + i % 2), 0.5f, 0.0f);
        f.manager.SetPlotState(plot, static_cast<uint8_t>(1u << (i % 5)));
        f.manager.SetPlotEra(plot, i % 3 ? N("ERA_ANCIENT") : N("DEFAULT"));
        if (i % 50 == 0)
            f.manager.SetAllVisibility(2);
    }
    // The counts are meaningful once the job has ended. No ASSERT may stand between the thread's
    // start and this line, as returning with a thread still joinable terminates the program.
    job.join();
    f.Frame();
    f.Frame(1.0f);
    f.Frame(1.0f);
    const DynamicSystem::Counts counts = f.system.GetCounts();
    uint32_t runs = 0, towers = 0;
    for (int32_t x = 0; x < 4; ++x)
    {
        runs += f.manager.GetPlotCell(P(x, 0)).wallRuns;
        towers += f.manager.GetPlotCell(P(x, 0)).towers;
    }
    EXPECT_EQ(counts.wallRuns, runs) << "every record a plot lost was freed";
    EXPECT_EQ(counts.towers, towers);
}
} // namespace DynamicSystemTests

namespace DynamicSystemTests
{
// Decals of the pieces are bent along the run's chain: each keeps its piece's spline parameters
// and the run's buffer shadow; a tower's stand at its position, turned with it.
TEST(DynamicSystem, DecalsFollowTheirPiecesAndTowers)
{
    TerrainDecalStoreList stores;
    DecalManager decals;
    decals.Init({-100, -100, 1000, 1000}, 8, 8, &stores, "DynamicSystem");
    DynGeoFixture f;
    WorldView::DynamicServices services;
    services.models = &f.models;
    services.fogMeshes = &f.meshes;
    services.blockers = &f.blockers;
    services.decals = &decals;
    services.art = &f.consumer;
    // A second Load replaces the services the fixture gave, which had no decals; no plot is in use
    // yet.
    f.system.Load(services);
    DecalTemplate decal{};
    decal.rect[0] = -0.5f;
    decal.rect[2] = 1.5f;
    decal.indexCount = 3;
    // Added after Configure and still found, because the art sets point at these assets and the
    // decals are read when a run or tower is built.
    for (const char* name : {"Wall1", "Wall2", "Wall3", "TowerModel"})
        f.assets[name].decals = {decal};

    f.WallPlot(P(2, 2), "BUILDING_WALLS");
    f.manager.AddWallRun(P(2, 2), DynGeoFixture::Line(0, 0, 7.0f / 0.989f, 0));
    f.manager.SetPlotState(P(2, 2), kDynGeoPillaged);
    f.manager.AddTower(P(2, 2), kTowerKindTower, {3, 4, 0}, {0, 1});
    f.Frame();
    const WallRun& run = *f.manager.WallRunsOf(P(2, 2))[0];
    ASSERT_NE(run.decals, nullptr);
    EXPECT_EQ(run.decalCount, 4u) << "one a piece";
    ASSERT_EQ(run.decals->used, 4u);
    EXPECT_EQ(run.decals->mask, N("PILLAGED")) << "the layer is the state's name";
    for (uint32_t i = 0; i < 4; ++i)
    {
        const Decal& placed = run.decals->decals[i];
        // The table is the slot's shadow of the chain, so the decals must go before the slot does.
        EXPECT_EQ(placed.pathTable, reinterpret_cast<const float*>(run.slot.shadow)) << i;
        EXPECT_EQ(placed.params[0], run.pieces[i].startOffset) << i;
        EXPECT_EQ(placed.params[3], 0.0f) << i << ": the slot starts at element 0";
    }

    const Tower& tower = *f.manager.TowersOf(P(2, 2))[0];
    ASSERT_NE(tower.decals, nullptr);
    ASSERT_EQ(tower.decals->used, 1u);
    // A facing of (0, 1) is a quarter turn from the x axis: sine 1, cosine 0.
    EXPECT_EQ(tower.decals->decals[0].sine, 1.0f);
    EXPECT_EQ(tower.decals->decals[0].cosine, 0.0f);
    EXPECT_EQ(tower.decals->mask, N("PILLAGED"));

    // Hidden, the decal sets go with the records.
    f.manager.SetPlotVisibility(P(2, 2), 0, 0.0f, 0.0f);
    // Visibility 0 takes the decals away while the run itself stays on the plot, where WallRunsOf
    // still finds it.
    f.Frame();
    EXPECT_EQ(f.manager.WallRunsOf(P(2, 2))[0]->decals, nullptr);
    // Manager and system are shut down here and not left to the fixture's destructor, which runs
    // after the decal manager is shut down.
    f.manager.Shutdown();
    f.system.Shutdown(0);
    decals.Shutdown();
}
} // namespace DynamicSystemTests

namespace DynamicSystemTests
{
// A renderer of state blocks for the pieces' spline draws: states 10 (of set 51, the diffuse in
// slot 0 and a second texture the spline sets do not have) and 11 (of set 37); every state made
// is kept.
struct SplineRenderer
{
    static SplineRenderer*& Current()
    {
        static SplineRenderer* current = nullptr;
        return current;
    }
    SplineRenderer() { Current() = this; }
    ~SplineRenderer() { Current() = nullptr; }
    static SplineStateDevice Device()
    {
        SplineStateDevice d;
        // States 10 and 11 are made up here; any other number is looked up among the states create
        // has stored.
        d.copy = [](uint32_t state, Graphics::DrawState& out) {
            if (state != 10 && state != 11)
                return Current()->copyMade(state, out);
            out = {};
            out.shaderPackage = state == 10 ? 51 : 37;
            out.textureCount = 2;
            out.textures[0] = 7;
            out.textures[1] = 8;
            return true;
        };
        d.create = [](const Graphics::DrawState& state) -> uint32_t {
            if (Current()->refuse)
                return 0;
            // Numbers run from 100 in order of creation, so made[0] is state 100 and made[1] is
            // 101.
            Current()->made.push_back(state);
            return static_cast<uint32_t>(100 + Current()->made.size() - 1);
        };
        d.release = [](uint32_t state) { Current()->released.push_back(state); };
        // The set can be read back from the handle: set 40 gives 1040.
        d.createHandleSet = [](uint32_t tag) -> uint16_t { return static_cast<uint16_t>(1000 + tag); };
        d.releaseHandleSet = [](uint16_t set) { Current()->releasedSets.push_back(set); };
        // Known for the two spline sets alone; -1 tells the caller that a set has no such texture.
        d.textureSlot = [](uint32_t set, uint32_t name) -> int32_t {
            if (set != 39 && set != 40)
                return -1;
            return name == N("g_DiffuseTexture") ? 0 : name == N("g_SplineData") ? 22 : -1;
        };
        // The caller receives a pointer to the names, so the array is static. Their order is that
        // of the texture slots: slot 0 is shared with the spline sets, slot 1 is not.
        d.textureHashes = [](uint32_t, const uint32_t** first) -> uint32_t {
            static const uint32_t names[2] = {N("g_DiffuseTexture"), N("g_Unshared")};
            *first = names;
            return 2;
        };
        return d;
    }
    bool copyMade(uint32_t state, Graphics::DrawState& out) const
    {
        // Testing for 100 first keeps the subtraction from wrapping round for small numbers.
        if (state < 100 || state - 100 >= made.size())
            return false;
        out = made[state - 100];
        return true;
    }
    std::vector<Graphics::DrawState> made;
    std::vector<uint32_t> released;
    std::vector<uint16_t> releasedSets;
    bool refuse = false;
};

std::vector<Graphics::DrawRecord> DrawsOf(Graphics::ModelVisSystem& models)
{
    RenderView view;
    // Builds the streams, then waits for the sort before its lists are read. The records returned
    // are copies, but the constants they point to are not copied along.
    models.BuildCommandStreams(0, 1.0, view, 0);
    models.GetSort()->Wait();
    std::vector<Graphics::DrawRecord> draws;
    for (const Graphics::DrawList* list = models.GetSort()->GetSlot(0).head; list; list = list->m_next)
        draws.insert(draws.end(), list->GetDraws(), list->GetDraws() + list->GetDrawCount());
    return draws;
}

// The fixture's systems loaded with the spline renderer, and a wall run of about 7 units built.
void WallOnTheSplineSets(DynGeoFixture& f)
{
    WorldView::DynamicServices services;
    services.models = &f.models;
    services.fogMeshes = &f.meshes;
    services.blockers = &f.blockers;
    services.art = &f.consumer;
    // A second Load, now with the renderer's functions, so it comes before the first run is built
    // and its draws are chosen.
    f.system.Load(services, SplineRenderer::Device());
    f.WallPlot(P(2, 2), "BUILDING_WALLS");
    f.manager.AddWallRun(P(2, 2), DynGeoFixture::Line(0, 0, 7.0f / 0.989f, 0));
    f.Frame();
}

// Each piece's draws move onto the spline sets: set 37 to 39, any other to 40, each with the
// handle set of its new set; the textures both sets name keep their binding, the others are
// dropped, and "g_SplineData" reads the run's chain buffer. One copy per model and buffer, kept
// until shutdown; a state the renderer refuses leaves the piece without draws.
TEST(DynamicSystem, WallPiecesDrawOnTheSplineSetsReadingTheirRunsChain)
{
    SplineRenderer renderer;
    DynGeoFixture f;
    ZhqModel::ModelDrawItem item;
    item.hStateBlock = 11;
    item.hHandleSet = 1;
    item.nPassBit = 3;
    // The assets share one draw data, so this second draw, of state 11, appears in every piece.
    f.drawData.m_Draws.PushBack(item);
    WallOnTheSplineSets(f);

    const WallRun& run = *f.manager.WallRunsOf(P(2, 2))[0];
    ASSERT_EQ(run.pieces.size(), 4u);
    // Three kinds of piece but one shared model, so the copies number two, one for state 10 and
    // one for 11.
    ASSERT_EQ(renderer.made.size(), 2u) << "one state a distinct state of the one model";
    EXPECT_EQ(renderer.made[0].shaderPackage, 40u);
    EXPECT_EQ(renderer.made[1].shaderPackage, 39u) << "set 37 goes to 39";
    for (const Graphics::DrawState& state : renderer.made)
    {
        // Texture 7 stays in slot 0 by its name, 8 has no name in the spline sets and is left out,
        // and the chain goes to slot 22, which brings the count to 23.
        EXPECT_EQ(state.textures[0], 7u) << "the diffuse, by name";
        EXPECT_EQ(state.textures[1], 0u) << "a texture the spline set has not";
        EXPECT_EQ(state.textures[22], run.slot.buffer) << "the chain";
        EXPECT_EQ(state.textureCount, 23u);
    }
    EXPECT_EQ(f.system.PieceDrawStates().GetCount(), 1u) << "one model, one buffer";
    for (const PlacedWallPiece& piece : run.pieces)
    {
        ASSERT_NE(piece.drawRecord, nullptr);
        ASSERT_EQ(piece.drawRecord->templates.size(), 2u);
        EXPECT_EQ(piece.drawRecord->templates[0].drawKey, 100u);
        EXPECT_EQ(piece.drawRecord->templates[0].secondKey, 1040u);
        EXPECT_EQ(piece.drawRecord->templates[1].drawKey, 101u);
        EXPECT_EQ(piece.drawRecord->templates[1].secondKey, 1039u);
        // The model's pointer must lead to the record's own templates; the model's unchanged ones
        // would still name states 10 and 11.
        EXPECT_EQ(piece.drawRecord->model.templates, piece.drawRecord->templates.data());
    }
    // The draws name the new states.
    const std::vector<Graphics::DrawRecord> draws = DrawsOf(f.models);
    ASSERT_EQ(draws.size(), 8u) << "two a piece";
    for (const Graphics::DrawRecord& draw : draws)
        EXPECT_TRUE(draw.state == 100u || draw.state == 101u) << draw.state;

    // The map's shutdown gives back every state; the handle sets stay for the next map until
    // the system is initialised again.
    f.manager.Shutdown();
    f.system.Shutdown(0);
    EXPECT_EQ(renderer.released, (std::vector<uint32_t>{100, 101}));
    EXPECT_TRUE(renderer.releasedSets.empty());
    EXPECT_EQ(f.system.PieceDrawStates().HandleSet(40), 1040u);
    f.system.Init();
    EXPECT_EQ(renderer.releasedSets, (std::vector<uint16_t>{1039, 1040}));

    // Refused: the piece draws nothing (rather than standing unbent at the origin).
    SplineRenderer refusing;
    refusing.refuse = true;
    DynGeoFixture g;
    WallOnTheSplineSets(g);
    for (const PlacedWallPiece& piece : g.manager.WallRunsOf(P(2, 2))[0]->pieces)
        EXPECT_EQ(piece.drawRecord, nullptr);
    EXPECT_TRUE(DrawsOf(g.models).empty());
}

// The nodes the draws write: a wall piece's 112 bytes carry its world matrix (the instance id in
// its last float), its draw reference and its own spline parameters at 80; a tower's 96 bytes
// its matrix placing the model at its position; a draw with constants of its own a 48-byte
// header and its constants, cut at 2,928 bytes.
TEST(DynamicSystem, WallsAndTowersWriteTheirRenderNodes)
{
    DynGeoFixture f;
    f.WallPlot(P(2, 2), "BUILDING_WALLS");
    f.manager.AddWallRun(P(2, 2), DynGeoFixture::Line(0, 0, 7.0f / 0.989f, 0));
    f.manager.AddTower(P(2, 2), kTowerKindTower, {3, 4, 1}, {0, 1});
    f.Frame();
    const WallRun& run = *f.manager.WallRunsOf(P(2, 2))[0];
    const DynGeoVisRecord* record = RecordOf(run.modelVis);
    ASSERT_NE(record, nullptr);
    std::vector<uint32_t> pieces;
    uint32_t towers = 0;
    // The draws need not come in piece order, so the size of the constants tells piece from tower
    // and the ids are collected and sorted below.
    for (const Graphics::DrawRecord& draw : DrawsOf(f.models))
    {
        ASSERT_NE(draw.constants, nullptr);
        float matrix[16];
        uint32_t idBits = 0, referenceId = 0;
        std::memcpy(matrix, draw.constants, 64);
        std::memcpy(&idBits, draw.constants + 60, 4);
        std::memcpy(&referenceId, draw.constants + DynGeoNode::kDrawReferenceAt, 4);
        EXPECT_EQ(idBits, referenceId) << "the instance id, in the matrix's last float and the draw reference";
        if (draw.constantSize == DynGeoNode::kPieceBytes)
        {
            float spline[4];
            std::memcpy(spline, draw.constants + DynGeoNode::kSplineAt, sizeof spline);
            ASSERT_LT(referenceId, run.pieces.size());
            // The reference id doubles as the index of the piece in its run.
            EXPECT_EQ(spline[0], run.pieces[referenceId].startOffset) << "piece " << referenceId;
            EXPECT_EQ(spline[1], record->inverseLength);
            EXPECT_EQ(spline[2], 7.0f) << "segments";
            EXPECT_EQ(spline[3], 0.0f) << "the slot's first element";
            EXPECT_EQ(matrix[0], 1.0f) << "pieces stand at the identity, bent by the chain";
            EXPECT_EQ(matrix[12], 0.0f);
            pieces.push_back(referenceId);
        }
        else
        {
            ASSERT_EQ(draw.constantSize, DynGeoNode::kTowerBytes);
            EXPECT_EQ(matrix[12], 3.0f);
            EXPECT_EQ(matrix[13], 4.0f);
            EXPECT_EQ(matrix[14], 1.0f);
            EXPECT_NEAR(matrix[1], 2.0f, 1e-6f) << "the facing (0, 1) at the tower's scale 2";
            ++towers;
        }
    }
    std::sort(pieces.begin(), pieces.end());
    EXPECT_EQ(pieces, (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(towers, 1u);

    // A draw with constants of its own: the header, then its bytes up to the node's limit.
    Graphics::ModelVisDrawContext context{};
    context.sort = f.models.GetSort();
    context.instanceId = 5;
    // 4,000 bytes are more than a node takes: after the 48 of the header, 2,880 fit into 2,928 and
    // the other 1,120 are cut.
    std::vector<uint8_t> own(4000);
    // The pattern repeats every 256 bytes, so a copy shifted by less than that would not compare
    // equal.
    for (size_t i = 0; i < own.size(); ++i)
        own[i] = static_cast<uint8_t>(i * 7);
    context.constantSource = own.data();
    context.constantBytes = static_cast<uint32_t>(own.size());
    DynGeoNode::Write(context);
    // The node was written on this thread just now, so it is the last one in the tail of thread
    // list 0.
    const Graphics::DrawList* list = f.models.GetSort()->GetThreadList(0).tail;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetLastConstantSize(), DynGeoNode::kMaxBytes);
    const uint8_t* node = list->GetLastConstants();
    uint32_t id = 0;
    std::memcpy(&id, node, 4);
    EXPECT_EQ(id, 5u);
    EXPECT_EQ(
        std::memcmp(node + DynGeoNode::kHeaderBytes, own.data(), DynGeoNode::kMaxBytes - DynGeoNode::kHeaderBytes), 0);
}
} // namespace DynamicSystemTests
