/*
 * Plays combats against a test host and logged visuals, and compares the staging with the begin
 * and end records that come out. A test stores a result in the host, builds a combat record that
 * refers to it, and hands the record to CombatVis::OnCombat or straight to a scene's Accept.
 * Scenes started through CombatVis are ticked to their end, while scenes made on the stack are
 * closed with End. The result has to be in the host before the record is accepted, and the records
 * reach HeardEvents when the test calls Publish.
 */
#include "App/Simulation/CombatNames.h"
#include "App/Simulation/CombatPhases.h"
#include "App/Simulation/Tests/CombatTestSupport.h"
#include "App/Simulation/Tests/SimulationArtTestSupport.h"
#include "App/Simulation/UnitCombatArt.h"
#include "GameCore/GameCore_Hash.h"
#include "Platform/TextHash.h"

namespace
{
using namespace CombatTest;
using namespace Simulation::CombatResultKeys;
using Simulation::CombatSide;
using Simulation::PhasedCombatScene;
namespace Types = Simulation::CombatTypes;

GameCoreObjectRef Ref(ComponentRef id)
{
    // The cast is spelled out because braces refuse an implicit narrowing to 16 bits.
    return {id.playerId, static_cast<uint16_t>(id.type), id.id};
}

// The 112 bytes a begin or end record must hold.
std::array<uint8_t, CombatVis::kPayloadBytes> Expected(const SerialEvent::CombatVisData& fields, uint32_t flags)
{
    // Starts from zeros, so bytes that neither the fields nor the flags cover must be zero in the
    // heard record too.
    std::array<uint8_t, CombatVis::kPayloadBytes> bytes{};
    std::memcpy(bytes.data(), &fields, sizeof fields);
    std::memcpy(bytes.data() + CombatVis::kFlagsOffset, &flags, sizeof flags);
    return bytes;
}

SerialEvent::CombatVisData Defaults()
{
    SerialEvent::CombatVisData data{};
    // Clears the padding between members as well: the records are compared as raw bytes, so a
    // stray padding byte would fail a test whose fields all match.
    std::memset(&data, 0, sizeof data);
    // Zeros would read as player 0, who owns units in these tests, so absent combatants hold the
    // unset reference.
    for (GameCoreObjectRef& ref : data.m_aCombatants)
        ref = GameCoreObjectRef::Unset();
    data.m_iX = -9999;
    data.m_iY = -9999;
    return data;
}

// Gives the first scene CombatVis holds, or null once none is left. The cast is unchecked and
// relies on that scene being a PhasedCombatScene. CombatVis owns it: neither this pointer nor a
// side reached through it may be used after the tick that ends the scene.
PhasedCombatScene* RunningScene()
{
    return CombatVis::Scenes().empty() ? nullptr : static_cast<PhasedCombatScene*>(CombatVis::Scenes()[0].get());
}

class PhasedCombatTest : public Fixture
{
protected:
    // An absent scene or side gives an empty plan, so a comparison fails with a readable
    // difference instead of following a null pointer.
    std::vector<int32_t> Plan(int32_t slot)
    {
        const CombatSide* side = RunningScene() ? RunningScene()->FindSide(slot) : nullptr;
        return side ? side->m_PhaseTypes : std::vector<int32_t>{};
    }
};

// A melee the defender does not survive: the attacker approaches, fights, advances; the
// defender faces off, waits out the fight, regroups. The records carry the result byte by byte.
TEST_F(PhasedCombatTest, AMeleeIsStagedBetweenItsAnnouncements)
{
    const ComponentRef attacker = AddUnit(0, 5, 3, 2, 2);
    const ComponentRef defender = AddUnit(1, 6, 4, 2, 3, false);
    StoreMelee(attacker, defender, 30, 100);
    host.results[1]->SetBool(kAttackerAdvances, true);
    host.results[1]->SetInt(kResultValue, -17);
    host.results[1]->SetBool(kTargetHit, true);
    // The third argument matches the index in host.results and so ties the record to the stored
    // result.
    const auto record = Record(attacker, defender, 1);
    CombatVis::OnCombat(&record);
    ASSERT_NE(RunningScene(), nullptr);
    EXPECT_EQ(Plan(0), (std::vector<int32_t>{4, 6, 3}));
    EXPECT_EQ(Plan(1), (std::vector<int32_t>{5, 7, 2}));
    // A side takes its damage per member times its members. The attacker has 30 x 2 = 60, less
    // than the 100 that fells one member, so the total drops to 0; the defender has 100 x 3 = 300.
    EXPECT_EQ(RunningScene()->FindSide(0)->m_nDamageToTake, 0u) << "60 points, truncated to whole members";
    EXPECT_EQ(RunningScene()->FindSide(1)->m_nDamageToTake, 300u);
    EXPECT_EQ(RunningScene()->m_nDelayFrames, 5u) << "the hidden defender was revealed";
    EXPECT_TRUE(Sim::FindUnit(Key(defender))->Visible);
    Publish();
    ASSERT_EQ(HeardEvents().size(), 1u);
    SerialEvent::CombatVisData begin = Defaults();
    begin.m_aCombatants[0] = Ref(attacker);
    begin.m_aCombatants[1] = Ref(defender);
    begin.m_iCombatType = static_cast<int32_t>(Types::kMelee);
    // Some fields are fed by result keys of another name: this one carries kResultValue, and
    // m_bLocationPillaged below carries kTargetHit.
    begin.m_iDefenseType = -17;
    begin.m_iWmdType = -1;
    begin.m_iX = 4;
    begin.m_iY = 2;
    begin.m_bAttackerAdvances = 1;
    begin.m_bLocationPillaged = 1;
    EXPECT_EQ(HeardEvents()[0].bytes, Expected(begin, 0b10));

    const int32_t ticks = RunScenes();
    EXPECT_LT(ticks, 200);
    Publish();
    ASSERT_EQ(HeardEvents().size(), 2u);
    // The end record carries just the combatants, the plot and the flags. The other fields stay
    // zero, even the weapon type, for which the begin record used -1.
    SerialEvent::CombatVisData end = Defaults();
    end.m_aCombatants[0] = Ref(attacker);
    end.m_aCombatants[1] = Ref(defender);
    end.m_iX = 4;
    end.m_iY = 2;
    EXPECT_EQ(HeardEvents()[1].bytes, Expected(end, 0b10)) << "advancing: the attacker's bit stays clear";
    for (int32_t member = 0; member < 3; ++member)
        EXPECT_EQ(visuals.damage[Key(defender)][member], 100) << member;
    EXPECT_EQ(visuals.damage[Key(attacker)][0], 0);
    EXPECT_FALSE(Sim::FindUnit(Key(defender))->Visible) << "hidden again";
    EXPECT_EQ(Sim::FindUnit(Key(attacker))->CombatState, 0u);
}

TEST_F(PhasedCombatTest, ACombatNobodySeesIsNotShown)
{
    // Neither owner is the local player, both units are hidden and the plots are out of sight.
    // Under these conditions together Accept refuses the combat, posts nothing and leaves the
    // event sequence at 0.
    const ComponentRef attacker = AddUnit(2, 5, 3, 2, 2, false);
    const ComponentRef defender = AddUnit(3, 6, 4, 2, 2, false);
    StoreMelee(attacker, defender, 0, 50);
    host.localPlayer = 1;
    visuals.pointsVisible = false;
    PhasedCombatScene scene;
    EXPECT_FALSE(scene.Accept(Record(attacker, defender, 1)));
    Publish();
    EXPECT_TRUE(HeardEvents().empty());
    EXPECT_EQ(scene.m_nEventSeq, 0u);

    // The local player's own unit is always seen; so is a visible plot.
    host.localPlayer = 3;
    // Player 3 owns the defender, which is enough although the unit is hidden and the plot still
    // out of sight.
    PhasedCombatScene own;
    EXPECT_TRUE(own.Accept(Record(attacker, defender, 1)));
    host.localPlayer = 1;
    visuals.pointsVisible = true;
    PhasedCombatScene plot;
    EXPECT_TRUE(plot.Accept(Record(attacker, defender, 1)));
    // CombatVis does not hold these scenes, so its ticks will not finish them and the test closes
    // them itself.
    plot.End();
    own.End();
}

// Proxies: a city attacking is shown by the slinger, a strike on an empty plot by its marker.
TEST_F(PhasedCombatTest, ProxiesStandInForCitiesAndEmptyTargets)
{
    const ComponentRef city{0, Simulation::kComponentCity, 77};
    const ComponentRef defender = AddUnit(1, 6, 4, 2, 2);
    const ComponentRef none{-1, 0, -1};
    const uint32_t slinger = Platform::HashString("UNIT_SLINGER");
    // Entries are built in order, and the later ones rely on it: the second adds unit 9 of player
    // 0, the third and fourth refer to it by its key. On an empty plot kTargetHit chooses between
    // the two markers; weapon 2, with no art configured here, gets the default target art.
    const struct
    {
        const char* name;
        ComponentRef attacker;
        ComponentRef defender;
        uint32_t type;
        bool targetHit;
        int32_t wmd;
        std::vector<std::string> spawned;
    } cases[] = {
        {"city attacks", city, defender, Types::kRanged, false, -1, {"spawn " + std::to_string(slinger)}},
        {"strike hits an empty plot",
         AddUnit(0, 9, 3, 2, 1),
         none,
         Types::kAir,
         true,
         -1,
         {"spawn " + std::to_string(Platform::HashString("UNIT_TARGET_PLOT"))}},
        {"strike misses",
         Sim::FindUnit(Key({0, 1, 9})) ? ComponentRef{0, 1, 9} : none,
         none,
         Types::kAir,
         false,
         -1,
         {"spawn " + std::to_string(Platform::HashString("UNIT_TARGET_PLOT_FAILED"))}},
        {"weapon of mass destruction",
         ComponentRef{0, 1, 9},
         none,
         Types::kAir,
         true,
         2,
         {"spawn " + std::to_string(CombatNames::kDefaultTargetArt)}},
    };
    for (const auto& c : cases)
    {
        // Both logs restart for each case, since the checks compare the whole spawn list and count
        // exactly two records.
        visuals.log.clear();
        HeardEvents().clear();
        Result result;
        result.UInt(kCombatType, c.type)
            .Bool(kVisualize, true)
            .Bool(kTargetHit, c.targetHit)
            .Plot(kDefenderPlot, 4, 2)
            .Plot(kAttackerPlot, 3, 2)
            .Side(kAttackerSide, SideDamage(0, 0))
            .Side(kDefenderSide, SideDamage(0, 40));
        // In the table -1 means that the key is left out of the result altogether.
        if (c.wmd != -1)
            result.Int(kWMDType, c.wmd);
        host.results[1] = result.Take();
        const auto record = Record(c.attacker, c.defender, 1);
        CombatVis::OnCombat(&record);
        ASSERT_NE(RunningScene(), nullptr) << c.name;
        EXPECT_EQ(visuals.log, c.spawned) << c.name;
        EXPECT_FALSE(RunningScene()->IsFast());
        RunScenes();
        Publish();
        ASSERT_EQ(HeardEvents().size(), 2u) << c.name;
        // substr(6) drops the six characters of "spawn " and leaves the hash, so the last thing
        // destroyed must be the one that was spawned.
        EXPECT_EQ(visuals.log.back(), "destroy " + c.spawned[0].substr(6)) << c.name << ": the proxy goes";
    }
}

// With the combat art loaded, the proxies are the art's: the era's garrison unit for a city, the
// missile silo for a city's strike, the weapon's own marker for a strike on an empty plot.
TEST_F(PhasedCombatTest, TheCombatArtNamesTheProxies)
{
    AssetObjects::ArtDefSet set;
    ASSERT_TRUE(ArtTest::MergeDocuments(SimulationArtTest::DataFiles({"CombatUnits.artdef"}), set));
    // The art is reached through a static Get and outlives the test. The Clear at the end keeps it
    // away from tests that expect the defaults, such as the slinger for a city.
    AppSimulation::UnitCombatArt::Get().Configure(set);
    // The side result carries the era as index 1, and the host turns that into the hash the art
    // knows. Weapon 19 is resolved in the same way.
    host.eras[1] = GameCore::MakeHash("ERA_ANCIENT");
    host.weapons[19] = GameCore::MakeHash("WMD_19");
    const ComponentRef city{0, Simulation::kComponentCity, 77};
    const ComponentRef defender = AddUnit(1, 6, 4, 2, 2);
    const ComponentRef bomber = AddUnit(0, 9, 3, 2, 1);
    const struct
    {
        const char* name;
        ComponentRef attacker;
        ComponentRef defender;
        uint32_t type;
        int32_t wmd;
        const char* proxy;
    } cases[] = {
        {"the era's garrison", city, defender, Types::kRanged, -1, "UNIT_ALPHA"},
        {"a city's strike", city, defender, Types::kStrike, -1, "UNIT_BETA"},
        {"the weapon's marker", bomber, {-1, 0, -1}, Types::kAir, 19, "UNIT_WMD_TARGET_PLOT_19"},
    };
    for (const auto& c : cases)
    {
        visuals.log.clear();
        // Built anew for each case, because it is moved into the result below.
        Result attackerSide = SideDamage(0, 0);
        attackerSide.Int(Simulation::SideResultKeys::kEra, 1);
        Result result;
        result.UInt(kCombatType, c.type)
            .Bool(kVisualize, true)
            .Plot(kDefenderPlot, 4, 2)
            .Plot(kAttackerPlot, 3, 2)
            .Side(kAttackerSide, std::move(attackerSide))
            .Side(kDefenderSide, SideDamage(0, 40));
        if (c.wmd != -1)
            result.Int(kWMDType, c.wmd);
        host.results[1] = result.Take();
        PhasedCombatScene scene;
        ASSERT_TRUE(scene.Accept(Record(c.attacker, c.defender, 1))) << c.name;
        ASSERT_FALSE(visuals.log.empty()) << c.name;
        EXPECT_EQ(visuals.log[0], "spawn " + std::to_string(Platform::HashString(c.proxy))) << c.name;
        scene.End();
    }
    AppSimulation::UnitCombatArt::Get().Clear();
}

TEST_F(PhasedCombatTest, QuickCombatIsFastButNeverForAStrike)
{
    const ComponentRef attacker = AddUnit(0, 5, 3, 2, 2);
    const ComponentRef defender = AddUnit(1, 6, 4, 2, 2);
    host.quickCombat = true;
    // With quick combat on, a combat is fast unless it is a strike or carries a weapon. The third
    // case is a melee that the weapon alone keeps at normal speed.
    const struct
    {
        uint32_t type;
        int32_t wmd;
        bool fast;
    } cases[] = {{Types::kMelee, -1, true}, {Types::kStrike, -1, false}, {Types::kMelee, 3, false}};
    for (const auto& c : cases)
    {
        // Stores a new result for each case, so a weapon set for one does not reach the next. The
        // call after the loop drops weapon 3 in the same way.
        StoreMelee(attacker, defender, 0, 50, 1, c.type);
        if (c.wmd != -1)
            host.results[1]->SetInt(kWMDType, c.wmd);
        PhasedCombatScene scene;
        ASSERT_TRUE(scene.Accept(Record(attacker, defender, 1))) << c.type;
        EXPECT_EQ(scene.IsFast(), c.fast) << c.type;
        scene.End();
    }
    // The fight phases of a fast scene last 5 s instead of 15.
    StoreMelee(attacker, defender, 0, 50);
    const auto record = Record(attacker, defender, 1);
    CombatVis::OnCombat(&record);
    // The members walk to their places first.
    int frames = 0;
    // Step 0 is the approach. 600 ticks of 0.1 s allow it 60 s, and the cap keeps a stuck scene
    // from hanging the test.
    for (; frames < 600 && RunningScene()->m_nStep < 1; ++frames)
        CombatVis::Update({50.0 + 0.1 * frames, 0.1f});
    ASSERT_EQ(RunningScene()->m_nStep, 1u);
    // frames is already past the last tick, so the clock runs on without a repeat. A tick of 0.01
    // s cannot use up the 5 s of the fight phase that is read next.
    CombatVis::Update({50.0 + 0.1 * frames, 0.01f});
    ASSERT_NE(RunningScene()->FindSide(0)->CurrentPhase(), nullptr);
    EXPECT_EQ(RunningScene()->FindSide(0)->CurrentPhase()->GetType(), Simulation::kPhaseMelee);
    EXPECT_FLOAT_EQ(RunningScene()->FindSide(0)->CurrentPhase()->m_fDuration, 5.0f);
}

TEST_F(PhasedCombatTest, AMissingDefenderSideEndsAtTheFirstTick)
{
    const ComponentRef attacker = AddUnit(0, 5, 3, 2, 2);
    // This unit is never added, so looking it up finds nothing.
    const ComponentRef gone{1, Simulation::kComponentUnit, 66};
    StoreMelee(attacker, gone, 0, 50);
    const auto record = Record(attacker, gone, 1);
    CombatVis::OnCombat(&record);
    ASSERT_NE(RunningScene(), nullptr);
    // Steps are planned when both sides exist. Without them the begin record still goes out, and
    // the first tick finds nothing to play and posts the end.
    EXPECT_EQ(RunningScene()->m_nStepCount, 0u);
    Publish();
    EXPECT_EQ(HeardEvents().size(), 1u);
    CombatVis::Update({1.0, 0.1f});
    EXPECT_TRUE(CombatVis::Scenes().empty());
    Publish();
    ASSERT_EQ(HeardEvents().size(), 2u);
    EXPECT_EQ(HeardEvents()[1].type, 46u);
}

TEST_F(PhasedCombatTest, AnEmbarkedAttackerFightsOnLand)
{
    const uint32_t land = Simulation::kLandState;
    const uint32_t embarked = Simulation::kEmbarkedState;
    for (const bool advances : {false, true})
    {
        visuals.log.clear();
        // advances counts as 0 or 1, which gives attackers 50 and 51 and defenders 60 and 61, so
        // the second pass does not meet units the first one changed.
        const ComponentRef attacker{0, 1, 50 + advances};
        // Goes into the simulation by hand in order to start embarked; its visibility and its one
        // member then have to be supplied too.
        Sim::AddUnit(0, Key(attacker), Sim::MakePlotKey(3, 2), embarked);
        Sim::SetUnitVisible(0, Key(attacker), true);
        visuals.members[Key(attacker)] = {Visuals::Member(0, 0)};
        const ComponentRef defender = AddUnit(1, 60 + advances, 4, 2, 1);
        StoreMelee(attacker, defender, 0, 100);
        host.results[1]->SetBool(kAttackerAdvances, advances);
        const auto record = Record(attacker, defender, 1);
        CombatVis::OnCombat(&record);
        // The change to land comes with the start of the scene, before a tick has run.
        EXPECT_EQ(Sim::FindUnit(Key(attacker))->StateHash, land);
        RunScenes();
        // An attacker that stays on its plot goes back to embarked at the end; one that advances
        // keeps the land state.
        std::vector<std::string> expected{"state " + std::to_string(land)};
        if (!advances)
            expected.push_back("state " + std::to_string(embarked));
        EXPECT_EQ(visuals.log, expected) << advances;
    }
}

// Bad results: damage out of range or missing, players beyond the table, units that vanish.
// Sides are left out or end; no crash; every begin has its end.
TEST_F(PhasedCombatTest, HostileResultsStayPairedAndInRange)
{
    const ComponentRef attacker = AddUnit(0, 5, 3, 2, 4);
    const ComponentRef defender = AddUnit(1, 6, 4, 2, 4);
    // A member takes 0 to 100, so four members take at most 400. The extremes also probe the
    // arithmetic: 2147483647 x 4 does not fit in 32 bits.
    const struct
    {
        const char* name;
        int32_t attackerAfter;
        int32_t defenderAfter;
        bool missingKeys;
        uint32_t defenderTake;
    } cases[] = {
        {"negative", -50, -2147483647, false, 0},
        {"huge", 2147483647, 1000000, false, 400},
        {"missing keys", 0, 0, true, 0},
    };
    for (const auto& c : cases)
    {
        HeardEvents().clear();
        StoreMelee(attacker, defender, c.attackerAfter, c.defenderAfter);
        if (c.missingKeys)
        {
            // Without side results the damage counts as 0, yet both sides still exist.
            host.results[1]->Remove(kAttackerSide);
            host.results[1]->Remove(kDefenderSide);
        }
        const auto record = Record(attacker, defender, 1);
        CombatVis::OnCombat(&record);
        ASSERT_NE(RunningScene(), nullptr) << c.name;
        // Has to be read before RunScenes, which ends the scene and this side with it.
        const CombatSide* side = RunningScene()->FindSide(1);
        ASSERT_NE(side, nullptr);
        EXPECT_EQ(side->m_nDamageToTake, c.defenderTake) << c.name;
        EXPECT_LE(RunningScene()->FindSide(0)->m_nDamageToTake, RunningScene()->FindSide(0)->m_nMaxDamage) << c.name;
        RunScenes();
        Publish();
        ASSERT_EQ(HeardEvents().size(), 2u) << c.name;
    }

    // Player 200: no side for it, never a read beyond the table.
    HeardEvents().clear();
    const ComponentRef stranger{200, 1, 8};
    StoreMelee(attacker, stranger, 0, 50);
    {
        PhasedCombatScene scene;
        ASSERT_TRUE(scene.Accept(Record(attacker, stranger, 1)));
        EXPECT_EQ(scene.FindSide(1), nullptr);
        EXPECT_NE(scene.FindSide(0), nullptr);
        // One side alone gives no steps, whichever of the two is left out.
        EXPECT_EQ(scene.m_nStepCount, 0u);
        scene.End();
    }
    {
        PhasedCombatScene scene;
        ASSERT_TRUE(scene.Accept(Record(stranger, attacker, 1)));
        EXPECT_EQ(scene.FindSide(0), nullptr) << "an attacker beyond the table stages no side";
        EXPECT_EQ(scene.m_nStepCount, 0u);
        scene.End();
    }
    Publish();
    // Two scenes with a begin and an end each.
    EXPECT_EQ(HeardEvents().size(), 4u);

    // A unit fighting itself: two sides of the same members, still one begin and one end.
    HeardEvents().clear();
    StoreMelee(attacker, attacker, 50, 50);
    {
        const auto self = Record(attacker, attacker, 1);
        CombatVis::OnCombat(&self);
        RunScenes();
    }
    Publish();
    ASSERT_EQ(HeardEvents().size(), 2u);
    EXPECT_EQ(HeardEvents()[1].type, 46u);

    // Units that vanish while the scene plays: the phases find nothing and the scene ends.
    HeardEvents().clear();
    StoreMelee(attacker, defender, 20, 60);
    const auto record = Record(attacker, defender, 1);
    CombatVis::OnCombat(&record);
    // Ticks once, so that the scene is under way when the units go. The visuals lose their members
    // too, so neither lookup can succeed.
    CombatVis::Update({1.0, 0.1f});
    Sim::RemoveUnit(0, Key(attacker));
    Sim::RemoveUnit(0, Key(defender));
    visuals.members.clear();
    EXPECT_LT(RunScenes(), 1000);
    Publish();
    ASSERT_EQ(HeardEvents().size(), 2u);
    EXPECT_EQ(HeardEvents()[1].type, 46u);
}

// The scene holds the game-core record that started it until it ends.
TEST_F(PhasedCombatTest, TheCombatRecordIsHeldWhileTheSceneRuns)
{
    const ComponentRef attacker = AddUnit(0, 5, 3, 2, 2);
    const ComponentRef defender = AddUnit(1, 6, 4, 2, 2);
    StoreMelee(attacker, defender, 0, 50);
    // Connects CombatVis to the game-core events, so that publishing the queue starts the scene
    // without a direct call to OnCombat.
    CombatVis::Startup();
    GameCoreEventQueue& queue = g_EventSystemGameCore.m_Queue;
    const GameCoreEvent::CombatPayload* queued = queue.Post<GameCoreEvent::Combat>(Record(attacker, defender, 1, 0));
    // Taken before Unlock, while the test still has the queue to itself; 0 stands for a failed
    // post.
    const uint32_t sequence = queued ? queued->m_uSequence : 0;
    queue.Unlock();
    ASSERT_NE(sequence, 0u);
    EventSystem_GameCore::Publish();
    ASSERT_NE(RunningScene(), nullptr);
    EXPECT_EQ(RunningScene()->m_nEventSeq, sequence);
    const GameCoreEventKey* key = GameCoreEventQueue::FindBySequence(&g_EventSystemGameCore.m_Queue, sequence);
    ASSERT_NE(key, nullptr);
    // The scene adds one hold and must give it back when it ends, or the count would stay above 0.
    EXPECT_EQ(key->m_iHoldCount, 1);
    RunScenes();
    EXPECT_EQ(key->m_iHoldCount, 0);
}
} // namespace
