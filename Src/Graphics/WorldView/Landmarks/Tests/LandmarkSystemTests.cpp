/*
 * Drives the landmark system through its public entry points on a small map and checks the
 * records, pools and work lists that result. A fixture wires the system to fixture art, a plot
 * grid, a flatten grid and the walls' manager, and gives it no vis systems or blocker database, so
 * the tests look only at bookkeeping. Entry points change the wanted side of a record or flag it,
 * and many effects, such as destroying removed records, wait for the next Update; that is why the
 * tests place their Update calls with care. The last test plays a text script of the same calls
 * and compares the dumped records between runs and with a golden file.
 */
#include "App/Engine/TerrainFlattenGrid.h"
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtDiagnostics.h"
#include "Graphics/WorldView/Landmarks/DynamicManager.h"
#include "Graphics/WorldView/Landmarks/Tests/LandmarkArtFixture.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/WorldView/Map/WorldInfo.h"
#include "Graphics/WorldView/Landmarks/DynamicGeometryConsumer.h"
#include "Graphics/WorldView/Terrain/Tests/ArtFixtures.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace
{
// Art entries, eras and building types are passed to the system as 32-bit hashes of their names,
// so a test must spell a name exactly as the art does.
uint32_t N(const char* name)
{
    return Platform::HashString(name);
}

uint64_t P(int32_t x, int32_t y)
{
    // Packs x into the low half and y into the high half. The step through uint32_t keeps a
    // negative x from sign-extending over y: P(-1, 3) gives 0x00000003FFFFFFFF.
    return static_cast<uint64_t>(static_cast<uint32_t>(x)) | (uint64_t{static_cast<uint32_t>(y)} << 32);
}

const uint32_t kHarbour = N("Landmark_Harbour");
const uint32_t kCampus = N("Landmark_Campus");
const uint32_t kGranary = N("BUILDING_GRANARY");

// A landmark system on a 12 x 8 map with the fixture art, its plot grid, flatten grid and the
// dynamic-geometry manager.
struct LandmarkFixture
{
    // The wrap flag goes to the plot grid, the flatten grid and the map description alike, so that
    // all three agree on the shape of the map.
    explicit LandmarkFixture(bool wrap = false)
    {
        EXPECT_TRUE(LandmarkArtFixture::Configure(art));
        plotGrid.Create(12, 8, wrap);
        flatten.Create(12, 8, wrap);
        WorldView::WorldInfo map;
        map.mapWidth = 12;
        map.mapHeight = 8;
        map.wrapX = wrap;
        // Axis q to +x, r to +y, s unused: world positions are (q, r).
        map.hexToWorld[0][0] = 1.0f;
        map.hexToWorld[1][1] = 1.0f;
        // The services carry addresses of fixture members, so the system must be shut down before
        // these members are released.
        LandmarkCreateServices services;
        services.plotGrid = &plotGrid;
        services.flatten = &flatten;
        services.dynamic = &dynamic;
        // The three nulls are the model vis system, the fog meshes and the blocker database.
        // Records are still made and updated without them.
        system.Load(&art, nullptr, nullptr, nullptr);
        system.Create(map, services);
    }
    ~LandmarkFixture()
    {
        // The system goes first, while the plot grid it was given still exists.
        system.Shutdown(0);
        plotGrid.Release();
        // This is a static of the art data and outlives the fixture, so setting it here gives the
        // next fixture a known start.
        LandmarkArtData::ignoreUnknownBuildings = true;
    }
    // City 1 at (2, 2) with a harbour on (3, 2), through one frame update.
    void CityWithHarbour()
    {
        system.AddCity(1, P(2, 2), 0);
        system.AddDistrict(1, P(3, 2), kHarbour);
        system.Update(0, 0.0f);
    }

    LandmarkArtConsumer art;
    PlotGrid plotGrid;
    Engine::TerrainFlattenGrid flatten;
    WorldView::DynamicManager dynamic;
    // Declared last and so destroyed first, before the art, the grids and the manager it points
    // to.
    LandmarkSystem system;
};
} // namespace

TEST(LandmarkSystem, RecordsFollowTheEntryPoints)
{
    using Check = std::function<void(LandmarkSystem&)>;
    struct Case
    {
        const char* name;
        Check run;
    };
    // Each case gets its own fixture, so all of them can use city 1 and the same plots without
    // meeting each other's records.
    const Case cases[] = {
        {"a building before its district is ignored",
         [](LandmarkSystem& s) {
             s.AddCity(1, P(2, 2), 0);
             s.AddBuilding(1, P(3, 2), kGranary);
             EXPECT_EQ(s.FindBuilding(1, kGranary), nullptr);
             // The pool count shows that no record was made at all, where a failed lookup alone
             // could also mean one that is merely not found.
             EXPECT_EQ(s.GetPoolSizes().buildings, 0u);
         }},
        {"a building added twice in a city is kept once",
         [](LandmarkSystem& s) {
             s.AddCity(1, P(2, 2), 0);
             s.AddDistrict(1, P(3, 2), kHarbour);
             s.AddBuilding(1, P(3, 2), kGranary);
             s.AddBuilding(1, P(3, 2), kGranary);
             // FindBuilding would succeed with one record or two, so the pool size is what tells
             // them apart.
             EXPECT_EQ(s.GetPoolSizes().buildings, 1u);
         }},
        {"a removed city keeps its districts, and their removals name a city no longer found",
         [](LandmarkSystem& s) {
             s.AddCity(1, P(2, 2), 0);
             s.AddDistrict(1, P(3, 2), kHarbour);
             s.Update(0, 0.0f);
             s.RemoveCity(1);
             s.Update(0, 0.0f);
             // The city lookup for id 1 fails by now, so this call changes nothing and the
             // district can still be found by its plot.
             s.RemoveDistrict(1, P(3, 2));
             EXPECT_EQ(s.FindCity(1), nullptr);
             EXPECT_NE(s.FindDistrict(P(3, 2)), nullptr);
             // The removed city's record stays in the pool through an update because a district
             // still belongs to it; a removed city without districts is destroyed by the update,
             // as a later case shows.
             EXPECT_EQ(s.GetPoolSizes().cities, 1u);
         }},
        {"a pending building removed and added again is found and the add ignored",
         [](LandmarkSystem& s) {
             s.AddCity(1, P(2, 2), 0);
             s.AddDistrict(1, P(3, 2), kHarbour);
             s.AddBuilding(1, P(3, 2), kGranary);
             s.RemoveBuilding(1, kGranary);
             // No update has run since the removal, so the old record is only flagged and still
             // answers the lookup. The add is taken for a duplicate and does not clear the flag,
             // so the building is gone after the update.
             s.AddBuilding(1, P(3, 2), kGranary);
             ASSERT_NE(s.FindBuilding(1, kGranary), nullptr);
             EXPECT_NE(s.FindBuilding(1, kGranary)->flags & BuildingRecord::kRemoved, 0);
             EXPECT_EQ(s.GetPoolSizes().buildings, 1u);
             s.Update(0, 0.0f);
             EXPECT_EQ(s.GetPoolSizes().buildings, 0u) << "destroyed by the frame update";
         }},
        {"a new building holds 255 until its state, then its first update applies it",
         [](LandmarkSystem& s) {
             s.AddCity(1, P(2, 2), 0);
             s.AddDistrict(1, P(3, 2), kHarbour);
             s.AddBuilding(1, P(3, 2), kGranary);
             // Wanted and applied differ from the start: wanted is unset (255) while applied
             // already reads worked. The update moves a wanted state across once one has been set.
             EXPECT_EQ(s.FindBuilding(1, kGranary)->wanted.state, kStateUnset);
             EXPECT_EQ(s.FindBuilding(1, kGranary)->applied.state, kStateWorked);
             s.SetBuildingState(1, kGranary, kStatePillaged);
             s.Update(0, 0.0f);
             EXPECT_EQ(s.FindBuilding(1, kGranary)->applied.state, kStatePillaged);
             // The update that applies the state also leaves the state work bit raised on the
             // record.
             EXPECT_NE(s.FindBuilding(1, kGranary)->work & kWorkState, 0);
         }},
        {"a city removed and added again before the update is a new city",
         [](LandmarkSystem& s) {
             s.AddCity(1, P(2, 2), 0);
             s.Update(0, 0.0f);
             s.RemoveCity(1);
             s.AddCity(1, P(5, 5), 3);
             // Until the update two records carry id 1, and the lookup must skip the removed one.
             // The centre plot (5, 5) instead of (2, 2) shows which was found.
             ASSERT_NE(s.FindCity(1), nullptr);
             EXPECT_EQ(s.FindCity(1)->centrePlot, P(5, 5));
             EXPECT_EQ(s.GetPoolSizes().cities, 2u);
             s.Update(0, 0.0f);
             EXPECT_EQ(s.GetPoolSizes().cities, 1u) << "the removed, empty one is destroyed";
         }},
        {"damage: 0 / 0 is ignored, damage over 0 is infinite",
         [](LandmarkSystem& s) {
             s.AddCity(1, P(2, 2), 0);
             s.AddDistrict(1, P(3, 2), kHarbour);
             // This update empties the dirty list, so the counts below come from the damage calls
             // alone.
             s.Update(0, 0.0f);
             s.SetDistrictDamage(1, P(3, 2), 0, 0);
             EXPECT_EQ(s.FindDistrict(P(3, 2))->wanted.damage, 0.0f);
             // An ignored call must not mark the city dirty either, or it would cause needless
             // work in the next update.
             EXPECT_EQ(s.GetListSizes().dirtyCities, 0u);
             s.SetDistrictDamage(1, P(3, 2), 5, 0);
             EXPECT_TRUE(std::isinf(s.FindDistrict(P(3, 2))->wanted.damage));
             EXPECT_EQ(s.GetListSizes().dirtyCities, 1u);
             // Damage is stored as a fraction, here 40 / 100 = 0.4, and a later valid call
             // replaces the infinity.
             s.SetDistrictDamage(1, P(3, 2), 40, 100);
             EXPECT_FLOAT_EQ(s.FindDistrict(P(3, 2))->wanted.damage, 0.4f);
         }},
        {"SetPlotAppeal marks every city",
         [](LandmarkSystem& s) {
             s.AddCity(1, P(2, 2), 0);
             s.AddCity(2, P(8, 6), 1);
             s.Update(0, 0.0f);
             // Neither city stands on (10, 0), and both are marked all the same: the call does not
             // look for the city nearest to the plot.
             s.SetPlotAppeal(P(10, 0), 3);
             EXPECT_EQ(s.GetListSizes().dirtyCities, 2u);
         }},
        {"a local-player change zeroes every visibility and delay",
         [](LandmarkSystem& s) {
             s.AddCity(1, P(2, 2), 0);
             s.AddDistrict(1, P(3, 2), kHarbour);
             s.AddBuilding(1, P(3, 2), kGranary);
             s.SetDistrictVisibility(1, P(3, 2), 2, 1.0f, 0.5f);
             s.SetBuildingVisibility(1, kGranary, 2, 1.0f, 0.5f);
             s.AddLandmark(P(6, 6), N("Landmark_Farm"));
             s.SetLandmarkVisibility(P(6, 6), 2, 0.5f, 1.0f);
             s.ResetLandmarkVisibility(0);
             s.ResetDistrictVisibility(0);
             s.ResetBuildingVisibility(0);
             // A reference into the live record, taken after the resets. It stays valid here
             // because nothing below adds, removes or updates records.
             const LandmarkLook& district = s.FindDistrict(P(3, 2))->wanted;
             EXPECT_EQ(district.visibility, 0u);
             EXPECT_EQ(district.fadeDelay, 0.0f);
             EXPECT_EQ(district.fadeDuration, 0.0f) << "districts lose their duration too";
             EXPECT_EQ(s.FindBuilding(1, kGranary)->wanted.visibility, 0u);
             EXPECT_EQ(s.FindBuilding(1, kGranary)->wanted.fadeDelay, 0.0f);
             EXPECT_EQ(s.FindLandmark(P(6, 6))->wanted.visibility, 0u);
             EXPECT_EQ(s.FindLandmark(P(6, 6))->wanted.fadeDelay, 0.0f);
             // Landmarks differ from districts: the duration of 1 second given above survives, and
             // only the visibility and the delay are cleared.
             EXPECT_EQ(s.FindLandmark(P(6, 6))->wanted.fadeDuration, 1.0f);
         }},
        {"combat hides the centre plot's district with a half-second fade",
         [](LandmarkSystem& s) {
             // The city centre shares its plot with the district, since combat visibility is given
             // by plot and has to reach the district standing there.
             s.AddCity(1, P(3, 2), 0);
             s.AddDistrict(1, P(3, 2), kHarbour);
             s.SetCombatVisibility(P(3, 2), 0.0f);
             EXPECT_EQ(s.FindDistrict(P(3, 2))->wanted.combatHidden, 1);
             EXPECT_EQ(s.FindDistrict(P(3, 2))->wanted.fadeDuration, 0.5f);
             // A comparison with NaN is false, so a test for greater than 0 leaves the district
             // hidden. A test for 0 or less, turned round, would show it.
             s.SetCombatVisibility(P(3, 2), std::nanf(""));
             EXPECT_EQ(s.FindDistrict(P(3, 2))->wanted.combatHidden, 1) << "not greater than 0";
             s.SetCombatVisibility(P(3, 2), 1.0f);
             EXPECT_EQ(s.FindDistrict(P(3, 2))->wanted.combatHidden, 0);
         }},
        {"a player's era reaches its landmarks, cities and their listed records",
         [](LandmarkSystem& s) {
             s.AddCity(1, P(2, 2), 4);
             s.AddDistrict(1, P(3, 2), kHarbour);
             // The update puts the new district among its city's listed records, through which the
             // era reaches it. The landmark below is added after the update and is still reached,
             // through its owner.
             s.Update(0, 0.0f);
             s.AddLandmark(P(6, 6), N("Landmark_Farm"));
             s.SetLandmarkOwner(P(6, 6), 4);
             s.SetPlayerEra(4, N("ERA_CLASSICAL"));
             EXPECT_EQ(s.FindCity(1)->wantedEra, N("ERA_CLASSICAL"));
             EXPECT_EQ(s.FindDistrict(P(3, 2))->wanted.era, N("ERA_CLASSICAL"));
             EXPECT_EQ(s.FindLandmark(P(6, 6))->wanted.era, N("ERA_CLASSICAL"));
         }},
        {"unknown art adds nothing and is reported",
         [](LandmarkSystem& s) {
             // The report count runs on for the whole process, so the case compares with the value
             // at its start. The two additions are one report for the district and one for the
             // landmark.
             const uint32_t reports = LandmarkArtDiagnostics::ReportCount();
             s.AddCity(1, P(2, 2), 0);
             s.AddDistrict(1, P(3, 2), 0xBADu);
             s.AddLandmark(P(4, 4), 0xBADu);
             EXPECT_EQ(s.FindDistrict(P(3, 2)), nullptr);
             EXPECT_EQ(s.FindLandmark(P(4, 4)), nullptr);
             EXPECT_EQ(LandmarkArtDiagnostics::ReportCount(), reports + 2);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built inside the loop, so its destructor shuts the system down before the next case
        // begins.
        LandmarkFixture f;
        c.run(f.system);
    }
}

TEST(LandmarkSystem, WallsGoToTheDynamicGeometry)
{
    using namespace ArtFixtures;
    // A wall set for the campus district, read by the real consumer.
    LandmarkArtFixture::Art wallArt({Document(
        "DynamicGeometry",
        Collection("WallSet", Element("CampusWalls", Text("Gameplay Name", "Landmark_Campus"),
                                      Collection("Era Art Set", Element("Default", Ref("Era", "Eras", "DEFAULT"))))))});
    ASSERT_TRUE(wallArt.Read());
    // The consumer and the wall system are declared before the fixture and so outlive the landmark
    // system and the manager that use them.
    WorldView::DynamicGeometryConsumer consumer;
    consumer.Configure(wallArt.Set());
    WorldView::DynamicSystem walls;
    walls.Load({nullptr, nullptr, nullptr, nullptr, &consumer});
    LandmarkFixture f;
    // The fixture has only handed over the manager's address. The manager must be created before
    // the first district is added, as districts pass their walls on during the call itself.
    f.dynamic.Create(&walls, {12, 8, false});

    f.system.AddCity(1, P(2, 2), 0);
    f.system.AddDistrict(1, P(4, 2), kCampus);
    f.system.SetDistrictState(1, P(4, 2), kStateConstruction);
    f.system.SetDistrictVisibility(1, P(4, 2), 2, 1.0f, 0.0f);
    // No Update of the landmark system has run: the district's entry points write the plot's cell
    // at once.
    const WorldView::DynamicPlotInfo cell = f.dynamic.GetPlotCell(P(4, 2));
    EXPECT_EQ(cell.wallSet, N("CampusWalls"));
    // No era was set for the player or the district, so the wall set's default era is used.
    EXPECT_EQ(cell.era, N("DEFAULT"));
    EXPECT_EQ(cell.state, kStateConstruction);
    EXPECT_EQ(cell.visibility, 2u);
    EXPECT_EQ(walls.GetCounts().fadeList, 1u) << "the visibility change fades";
    EXPECT_EQ(f.dynamic.GetPlotCell(P(3, 2)).wallSet, 0u) << "only the campus plot has walls";

    f.system.RemoveDistrict(1, P(4, 2));
    EXPECT_EQ(f.dynamic.GetPlotCell(P(4, 2)).wallSet, 0u);
    // Removal also takes effect without an update, and the manager no longer tracks the plot.
    EXPECT_EQ(f.dynamic.GetTrackedCount(), 0u);
    // The manager lets go of the wall system before that is shut down. The fixture's destructor
    // still runs after both.
    f.dynamic.Shutdown();
    walls.Shutdown(0);
}

TEST(LandmarkSystem, PlotsOffTheMapAreIgnoredAndXWrapsOnWrappingMaps)
{
    struct Case
    {
        const char* name;
        bool wrap;
        int32_t x, y;
        bool kept;
        // The column under which a kept record is found after wrapping. For refused plots it is 0,
        // a column that must then hold nothing.
        int32_t keptX;
    };
    // Only x wraps, and by any number of map widths: -1 becomes 11, 12 becomes 0, and 12 x 5 + 4 =
    // 64 becomes 4. A row outside 0 to 7 is refused even on a wrapping map.
    const Case cases[] = {
        {"inside", false, 11, 7, true, 11},           {"row above", false, 3, -1, false, 0},
        {"row below", false, 3, 8, false, 0},         {"left, no wrap", false, -1, 3, false, 0},
        {"right, no wrap", false, 12, 3, false, 0},   {"left, wrapping", true, -1, 3, true, 11},
        {"right, wrapping", true, 12, 3, true, 0},    {"far right, wrapping", true, 12 * 5 + 4, 3, true, 4},
        {"row below, wrapping", true, 3, 8, false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LandmarkFixture f(c.wrap);
        f.system.AddCity(1, P(c.x, c.y), 0);
        f.system.AddLandmark(P(c.x, c.y), N("Landmark_Woods"));
        // City 2 is on the map in every case, so a missing district below is due to its own plot
        // and not to a missing city.
        f.system.AddCity(2, P(5, 5), 0);
        f.system.AddDistrict(2, P(c.x, c.y), kHarbour);
        EXPECT_EQ(f.system.FindCity(1) != nullptr, c.kept);
        EXPECT_EQ(f.system.FindLandmark(P(c.keptX, c.y)) != nullptr, c.kept);
        EXPECT_EQ(f.system.FindDistrict(P(c.keptX, c.y)) != nullptr, c.kept);
        const LandmarkSystem::PoolSizes sizes = f.system.GetPoolSizes();
        // One landmark and one district may share a plot, hence 2 when it is kept.
        EXPECT_EQ(sizes.landmarks + sizes.districts, c.kept ? 2u : 0u) << "no record for a plot off the map";
        if (c.kept)
        {
            EXPECT_EQ(f.system.FindCity(1)->centrePlot, P(c.keptX, c.y));
        }
    }
}

TEST(LandmarkSystem, BurstsOfAddAndRemoveLeaveThePoolsBounded)
{
    LandmarkFixture f;
    const uint32_t woods = N("Landmark_Woods");
    for (uint32_t i = 0; i < 100000; ++i)
    {
        // Walks the 96 plots row by row and starts again: i = 13 gives (1, 1) and i = 96 gives (0,
        // 0). A plot is free again each time, as its landmark was removed in the same step.
        const uint64_t plot = P(static_cast<int32_t>(i % 12), static_cast<int32_t>(i / 12 % 8));
        f.system.AddLandmark(plot, woods);
        // The record just added is the last on the dirty list, so its removal can free it at once.
        // If it waited for the update, 100,000 records would pile up.
        f.system.RemoveLandmark(plot);
        f.system.AddCity(i, plot, 0);
        f.system.RemoveCity(i);
    }
    f.system.Update(0, 0.0f);
    LandmarkSystem::PoolSizes sizes = f.system.GetPoolSizes();
    EXPECT_EQ(sizes.landmarks, 0u);
    EXPECT_EQ(sizes.cities, 0u);
    // Blocks are kept when their records are freed, so one block remains after the burst although
    // the pool is empty.
    EXPECT_EQ(sizes.landmarkBlocks, 1u);
    EXPECT_EQ(sizes.cityBlocks, 1u);

    // Removals that are not last on the dirty list wait for the frame update; the next burst
    // takes the same blocks again.
    uint32_t blocks = 0;
    for (int frame = 0; frame < 3; ++frame)
    {
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 12; ++x)
                f.system.AddLandmark(P(x, y), woods);
        // Removing in the order of adding means the first to go is not the last on the dirty list,
        // which forces the path that waits for the update.
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 12; ++x)
                f.system.RemoveLandmark(P(x, y));
        f.system.Update(0, 0.0f);
        sizes = f.system.GetPoolSizes();
        EXPECT_EQ(sizes.landmarks, 0u);
        // The first frame sets the mark, and the two after it must not need a block more.
        if (frame == 0)
            blocks = sizes.landmarkBlocks;
        EXPECT_EQ(sizes.landmarkBlocks, blocks) << "records reused through the free list";
    }
    // 96 / 10 rounds up to 10 blocks, which hold 100 records.
    EXPECT_EQ(blocks, 10u) << "96 landmarks, ten a block";
}

TEST(LandmarkSystem, AnArtReloadDropsWhatLostItsArtAndLaysTheRestOutAgain)
{
    LandmarkFixture f;
    f.system.AddCity(1, P(2, 2), 0);
    f.system.AddDistrict(1, P(3, 2), kHarbour);
    f.system.AddDistrict(1, P(4, 2), kCampus);
    f.system.AddBuilding(1, P(4, 2), kGranary);
    f.system.AddLandmark(P(6, 6), N("Landmark_Mine"));
    f.system.AddLandmark(P(7, 6), N("Landmark_Woods"));
    f.system.Update(0, 0.0f);
    f.system.Update(0, 0.0f);
    // With everything settled, the work bits and dirty cities seen after the reload can only come
    // from the reload or from the additions below.
    EXPECT_FALSE(f.system.HasPendingWork());
    // Waiting for the frame update when the art changes: a campus with a building of city 2.
    f.system.AddCity(2, P(8, 4), 0);
    f.system.AddDistrict(2, P(9, 4), kCampus);
    f.system.AddBuilding(2, P(9, 4), kGranary);
    f.system.AddDistrict(2, P(10, 4), kHarbour);

    // The reloaded art lacks the mine and the campus.
    std::string landmarks = LandmarkArtFixture::ReadData("Landmarks.artdef");
    // The quotes are part of the search, so only whole names are replaced. The new text does not
    // contain the name looked for, so the inner loop ends.
    for (const char* gone : {"\"Landmark_Mine\"", "\"Landmark_Campus\""})
        for (size_t at; (at = landmarks.find(gone)) != std::string::npos;)
            landmarks.replace(at, std::strlen(gone), "\"Gone\"");
    LandmarkArtFixture::Art reloaded({landmarks, LandmarkArtFixture::ReadData("CityGenerators.artdef")});
    // This fills the same consumer the system was loaded with. Records still point into the freed
    // art until OnArtChanged, so no other call on the system may come between.
    ASSERT_TRUE(LandmarkArtFixture::Configure(f.art, reloaded));
    f.system.OnArtChanged(0);

    EXPECT_EQ(f.system.FindLandmark(P(6, 6)), nullptr);
    ASSERT_NE(f.system.FindLandmark(P(7, 6)), nullptr);
    // The woods kept their art entry, yet the entry may have changed, so layout and visuals are
    // both asked for again.
    EXPECT_EQ(f.system.FindLandmark(P(7, 6))->work & (kWorkLayout | kWorkVisuals), kWorkLayout | kWorkVisuals);
    EXPECT_EQ(f.system.FindDistrict(P(4, 2)), nullptr) << "the campus went with its art";
    EXPECT_EQ(f.system.FindBuilding(1, kGranary), nullptr) << "and its building";
    EXPECT_EQ(f.system.FindDistrict(P(9, 4)), nullptr) << "pending ones too";
    EXPECT_EQ(f.system.FindBuilding(2, kGranary), nullptr);
    // The pending harbour reads the new art (the old was freed by the configure).
    f.system.AddBuilding(2, P(10, 4), kGranary);
    ASSERT_NE(f.system.FindBuilding(2, kGranary), nullptr);
    // Comparing addresses shows that the record was bound again to the present data and does not
    // merely hold an equal name.
    EXPECT_EQ(f.system.FindDistrict(P(10, 4))->art, f.art.Data().FindDistrict(kHarbour));
    ASSERT_NE(f.system.FindDistrict(P(3, 2)), nullptr);
    EXPECT_EQ(f.system.FindDistrict(P(3, 2))->art, f.art.Data().FindDistrict(kHarbour)) << "the new art";
    const LandmarkSystem::PoolSizes sizes = f.system.GetPoolSizes();
    // What is left is the woods, the two harbours and the granary added after the reload on (10,
    // 4).
    EXPECT_EQ(sizes.landmarks, 1u);
    EXPECT_EQ(sizes.districts, 2u);
    EXPECT_EQ(sizes.buildings, 1u);
    EXPECT_EQ(f.system.GetListSizes().dirtyCities, 2u);
    EXPECT_FLOAT_EQ(f.flatten.GetStrength(), 0.5f) << "the art's terrain flattening";
    // Removing the harbour's record later reads only the new art.
    f.system.Update(0, 0.0f);
    f.system.RemoveDistrict(1, P(3, 2));
    f.system.Update(0, 0.0f);
    // The district left is the harbour of city 2.
    EXPECT_EQ(f.system.GetPoolSizes().districts, 1u);
}

TEST(LandmarkSystem, DebugFlagsAreProcessWide)
{
    // The flags are static and shared by every system in the process, so the old value is put back
    // for the tests that follow.
    const uint32_t before = LandmarkSystem::GetDebugFlags();
    // The highest and the lowest bit together show that all 32 bits are kept.
    LandmarkSystem::SetDebugFlags(0x80000001u);
    EXPECT_EQ(LandmarkSystem::GetDebugFlags(), 0x80000001u);
    LandmarkSystem::SetDebugFlags(before);
}

namespace
{
// Runs the fixture script: one entry point a line, plots as two numbers, names as hashes.
void RunScript(LandmarkSystem& s, const std::string& path)
{
    std::ifstream in(path);
    // A failed ASSERT leaves only this function, which must return void for it, and the caller
    // goes on.
    ASSERT_TRUE(in) << path;
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string op;
        words >> op;
        std::vector<std::string> a;
        for (std::string w; words >> w;)
            a.push_back(w);
        // A word that begins with a digit or a minus sign is read as a number, and any other is
        // hashed as a name. A missing word makes at() throw, which fails the test. "-1" wraps to
        // the largest 64-bit value, and h() cuts that to 0xFFFFFFFF.
        auto u = [&](size_t i) -> uint64_t {
            const char first = a.at(i)[0];
            return (first >= '0' && first <= '9') || first == '-' ? std::stoull(a[i]) : N(a[i].c_str());
        };
        auto h = [&](size_t i) { return static_cast<uint32_t>(u(i)); };
        auto i32 = [&](size_t i) { return std::stoi(a.at(i)); };
        auto f32 = [&](size_t i) { return std::stof(a.at(i)); };
        // A plot takes two words, so what follows it moves up by two: in "AddDistrict 1 3 2
        // Landmark_Harbour" the plot starts at word 1 and the name is word 3.
        auto plot = [&](size_t i) { return P(i32(i), i32(i + 1)); };
        auto state = [&](size_t i) { return static_cast<uint8_t>(i32(i)); };
        // The table is built anew for each line because its entries refer to that line's words.
        // Only the entry found below is run.
        const std::map<std::string, std::function<void()>> ops = {
            {"AddCity", [&] { s.AddCity(u(0), plot(1), i32(3)); }},
            {"RemoveCity", [&] { s.RemoveCity(u(0)); }},
            {"SetCityPopulation", [&] { s.SetCityPopulation(u(0), h(1)); }},
            {"AddDistrict", [&] { s.AddDistrict(u(0), plot(1), h(3)); }},
            {"SetDistrictState", [&] { s.SetDistrictState(u(0), plot(1), state(3)); }},
            {"SetDistrictAppeal", [&] { s.SetDistrictAppeal(u(0), plot(1), i32(3)); }},
            {"SetDistrictEraAndCulture", [&] { s.SetDistrictEraAndCulture(u(0), plot(1), h(3), h(4)); }},
            {"SetDistrictDamage", [&] { s.SetDistrictDamage(u(0), plot(1), i32(3), i32(4)); }},
            {"SetDistrictVisibility", [&] { s.SetDistrictVisibility(u(0), plot(1), h(3), f32(4), f32(5)); }},
            {"AddBuilding", [&] { s.AddBuilding(u(0), plot(1), h(3)); }},
            {"RemoveBuilding", [&] { s.RemoveBuilding(u(0), h(1)); }},
            {"SetBuildingState", [&] { s.SetBuildingState(u(0), h(1), state(2)); }},
            {"SetBuildingVisibility", [&] { s.SetBuildingVisibility(u(0), h(1), h(2), f32(3), f32(4)); }},
            {"SetCombatVisibility", [&] { s.SetCombatVisibility(plot(0), f32(2)); }},
            {"AddLandmark", [&] { s.AddLandmark(plot(0), h(2)); }},
            {"RemoveLandmark", [&] { s.RemoveLandmark(plot(0)); }},
            {"SetLandmarkOwner", [&] { s.SetLandmarkOwner(plot(0), i32(2)); }},
            {"SetLandmarkState", [&] { s.SetLandmarkState(plot(0), state(2)); }},
            {"SetLandmarkEraAndCulture", [&] { s.SetLandmarkEraAndCulture(plot(0), h(2), h(3)); }},
            {"SetLandmarkVisibility", [&] { s.SetLandmarkVisibility(plot(0), h(2), f32(3), f32(4)); }},
            {"SetLandmarkActivated", [&] { s.SetLandmarkActivated(plot(0), state(2)); }},
            {"SetLandmarkResource", [&] { s.SetLandmarkResource(plot(0), h(2)); }},
            {"SetPlayerEra", [&] { s.SetPlayerEra(i32(0), h(1)); }},
            {"SetPlotAppeal", [&] { s.SetPlotAppeal(plot(0), i32(2)); }},
            {"Update", [&] { s.Update(0, 1.0f / 60.0f); }}};
        const auto found = ops.find(op);
        // An unknown entry point stops the script and shows the line, so a misspelt one cannot be
        // passed over.
        ASSERT_NE(found, ops.end()) << line;
        found->second();
    }
}

std::string ScriptedRecords()
{
    // Each run has its own system, and the dump is taken before the fixture shuts it down.
    LandmarkFixture f;
    RunScript(f.system, LANDMARK_TESTS_DIR "/Fixtures/landmark_events.txt");
    return f.system.DumpRecordsJson();
}
} // namespace

TEST(LandmarkSystem, AnEventScriptGivesTheGoldenRecordsOnEveryRun)
{
    const std::string first = ScriptedRecords();
    // To pass, the dump must not depend on addresses or on anything the first run left in the
    // process.
    EXPECT_EQ(ScriptedRecords(), first) << "byte for byte on a second run";
    const std::string python = WorldViewTest::PythonWith("json");
    // The comparison of two runs has already been made, so without Python only the golden check is
    // skipped.
    if (python.empty())
        GTEST_SKIP() << "no python3";
    const std::string dump = ::testing::TempDir() + "landmark_records.json";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the script reads it.
    std::ofstream(dump) << first;
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(
        python + " " +
            LANDMARK_TESTS_DIR "/Fixtures/landmark_records_check.py " LANDMARK_TESTS_DIR
                               "/Fixtures/landmark_records_golden.json " +
            dump,
        status);
    EXPECT_EQ(status, 0) << output << "(the records are kept in " << dump << ")";
    if (status == 0)
        std::remove(dump.c_str());
}
