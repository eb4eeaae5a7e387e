/*
 * Tests how a fight's sides turn a result into damage, order their participants, step through
 * phases and pass on visual triggers. A test puts units into the shared simulation, creates sides
 * for them in a PhasedCombatScene, and then either lets Init build the participants or adopts
 * scripted ones whose completion it controls. Phases are entered and updated by hand, with the
 * clock moved by writing m_fElapsed, so no real time passes. What a phase orders is read back from
 * the commands each scripted participant records.
 */
#include "App/Simulation/CombatNames.h"
#include "App/Simulation/CombatPhases.h"
#include "App/Simulation/SimulationMath.h"
#include "App/Simulation/Tests/CombatTestSupport.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"

#include <map>

namespace
{
using namespace CombatTest;
using Simulation::CombatParticipant;
using Simulation::CombatSide;
using Simulation::ParticipantCommand;
using Simulation::ParticipantKind;
using Simulation::ParticipantRef;
using Simulation::PhasedCombatScene;
using Simulation::SideResult;
namespace Keys = Simulation::SideResultKeys;

// A participant whose "done" the test decides, and which keeps what it was told.
class Scripted final : public CombatParticipant
{
public:
    using CombatParticipant::CombatParticipant;
    // The command is copied before the base class gets it, so a test sees it as the phase sent it,
    // in sending order. The list grows until a test clears it.
    void PushCommand(const ParticipantCommand& command) override
    {
        pushed.push_back(command);
        CombatParticipant::PushCommand(command);
    }
    // The base update still runs, but its answer is dropped: done alone decides completion. No
    // other method reads done, so a phase that reacts to it must have updated its participants.
    bool Update(float clock, float step) override
    {
        CombatParticipant::Update(clock, step);
        return done;
    }
    void OnTrigger(const void*) override { ++triggers; }
    // The return value tells the scene whether the participant used the transfer up; on false the
    // scene falls back to playing the effect.
    bool TakeTransfer(const void*) override
    {
        ++transfers;
        return takes;
    }
    // With true as the default a phase waiting for participants can finish at its first update;
    // tests of waiting set it to false first.
    bool done = true;
    bool takes = false;
    int32_t triggers = 0;
    int32_t transfers = 0;
    std::vector<ParticipantCommand> pushed;
};

// The test framework builds a new fixture for each test, so sides, triggers, clock and generator
// in scene start fresh every time.
class CombatSideTest : public Fixture
{
protected:
    // A side of n scripted participants on the unit.
    CombatSide* ScriptedSide(int32_t slot, ComponentRef unit, size_t n)
    {
        // The same unit is passed twice because the second reference is the unit shown; a
        // different one there makes a proxy side. Init isn't called, so no damage is worked out
        // and a test sets m_nDamageToTake itself where it needs some.
        CombatSide* side = scene.CreateSide(unit, unit, slot);
        for (size_t i = 0; i < n; ++i)
            side->AdoptParticipant(
                std::make_unique<Scripted>(&scene, unit, slot, 0, static_cast<int32_t>(i), ParticipantKind::kFoot));
        return side;
    }
    // The cast is unchecked and holds only for sides filled by ScriptedSide or with adopted
    // Scripted objects. On a side built by Init it would be undefined behaviour.
    Scripted* At(CombatSide* side, size_t i) { return static_cast<Scripted*>(side->GetParticipant(i)); }

    PhasedCombatScene scene;
};

// Hit points become whole percentages of the maximum: 20 and 80 of 200 give 10 and 40, so 30
// dealt. Damage dealt stops at 99 even when the state goes from 0 to 100, and 1 of 1000, a tenth
// of a percent, is raised to 1 so that a hit stays visible.
TEST(SideResult, DamageBecomesPercentagesWithinRange)
{
    const struct
    {
        const char* name;
        int32_t before, after, maxHitPoints;
        int32_t wantBefore, wantAfter, wantDealt, wantMax;
    } cases[] = {
        {"plain", 20, 80, 200, 10, 40, 30, 200},
        {"a scratch shows as 1", 0, 1, 1000, 0, 1, 1, 1000},
        {"negative counts as 0", -40, -10, 100, 0, 0, 0, 100},
        {"above the maximum is 100", 0, 500, 100, 0, 100, 99, 100},
        {"the largest values do not overflow", 0, 2147483647, 2, 0, 100, 99, 2},
        {"no maximum reads as 1", 0, 1, 0, 0, 100, 99, 1},
    };
    for (const auto& c : cases)
    {
        // The largest value guards the scaling: 2147483647 times 100 doesn't fit in 32 bits, so
        // the product needs a wider type or an earlier clamp to come out as 100.
        Result side = SideDamage(c.before, c.after, c.maxHitPoints);
        const SideResult result = Simulation::ReadSideResult(side.Get());
        EXPECT_EQ(result.m_nDamageBefore, c.wantBefore) << c.name;
        EXPECT_EQ(result.m_nDamageAfter, c.wantAfter) << c.name;
        EXPECT_EQ(result.m_nDamageDealt, c.wantDealt) << c.name;
        EXPECT_EQ(result.m_nMaxHitPoints, c.wantMax) << c.name;
    }
    // Plots: either coordinate below -9998 makes the plot absent.
    Result plotted;
    plotted.Plot(Keys::kPlot, 5, -9999);
    EXPECT_FALSE(Simulation::ReadSideResult(plotted.Get()).m_Plot.IsKnown());
    Result placed;
    placed.Plot(Keys::kPlot, 5, 6);
    EXPECT_EQ(Simulation::ReadSideResult(placed.Get()).m_Plot.y, 6);
    // A null result is accepted and still reports a maximum of 1, the same floor as a stored
    // maximum of 0, so callers can divide by it.
    EXPECT_EQ(Simulation::ReadSideResult(nullptr).m_nMaxHitPoints, 1);
}

// What a side must take: its members' damage after, less those dead before; never below
// nothing nor above what its living members can take.
TEST_F(CombatSideTest, DamageToTakeFollowsTheResultWithinTheLiving)
{
    // With 4 members, 60 % is 240 points; the 2 already dead account for 200, which leaves 40. At
    // 30 % it is 120 - 200, which unsigned arithmetic would turn into a huge number, hence the
    // expected 0. The special type doesn't use the percentage this way: a survivor takes a token
    // 10, not 240, and a destroyed unit takes all its living members can, 3 * 100.
    const struct
    {
        const char* name;
        uint32_t combatType;
        int32_t after;
        size_t dead;
        uint32_t want;
    } cases[] = {
        {"4 members, 2 dead, 60 %", Simulation::CombatTypes::kMelee, 60, 2, 40},
        {"4 members, 2 dead, 30 %: none left to take, not a wrap", Simulation::CombatTypes::kMelee, 30, 2, 0},
        {"special type, survivor", Simulation::CombatTypes::kCloseSpecial, 60, 0, 10},
        {"special type, destroyed", Simulation::CombatTypes::kCloseSpecial, 100, 1, 300},
    };
    int32_t id = 10;
    for (const auto& c : cases)
    {
        // A new id for each case keeps the dead members of one case out of the next.
        const ComponentRef unit = AddUnit(1, ++id, 4, 2, 4);
        // Members must be marked dead before Init, which builds participants for the living ones
        // only; the size check below relies on it.
        for (size_t i = 0; i < c.dead; ++i)
            visuals.members[Key(unit)][i].DamageState = 100;
        // A scene of its own for each case, as the combat type belongs to the scene and slot 1 is
        // filled again every time.
        PhasedCombatScene fight;
        fight.m_nCombatType = c.combatType;
        CombatSide* side = fight.CreateSide(unit, unit, 1);
        Result result = SideDamage(0, c.after);
        ASSERT_TRUE(side->Init(result.Get(), {}, false)) << c.name;
        EXPECT_EQ(side->m_Participants.size(), 4 - c.dead) << c.name;
        EXPECT_EQ(side->m_nDamageToTake, c.want) << c.name;
        EXPECT_EQ(side->m_nMaxDamage, (4 - c.dead) * 100) << c.name;
    }
    // A missing or hidden unit builds nothing.
    PhasedCombatScene fight;
    // Two different refusals: a well-formed reference to a unit that doesn't exist still gets a
    // side, and Init then fails, while a reference of -1 or the slot number 5 gets no side at all.
    // Callers have to check both the pointer and Init.
    CombatSide* missing = fight.CreateSide({1, 1, 999}, {1, 1, 999}, 1);
    EXPECT_FALSE(missing->Init(nullptr, {}, false));
    EXPECT_EQ(fight.CreateSide({-1, 0, -1}, {-1, 0, -1}, 2), nullptr);
    EXPECT_EQ(fight.CreateSide({1, 1, 5}, {1, 1, 5}, 5), nullptr);
}

TEST_F(CombatSideTest, ParticipantsFollowFormationOrderAndRows)
{
    // The values are places, indexed by member: member 2 holds place 0, member 4 place 1, member 1
    // place 2, and so on. Sorting members by place gives 2, 4, 1, 3, 0.
    const ComponentRef unit = AddUnit(1, 6, 4, 2, 5);
    // Formation indices out of member order.
    const uint32_t order[] = {4, 2, 0, 3, 1};
    for (size_t i = 0; i < 5; ++i)
        visuals.members[Key(unit)][i].Reserved = order[i];
    CombatSide* side = scene.CreateSide(unit, unit, 1);
    // Three offsets serve five participants, so the list repeats with each further row set back by
    // the spacing. Participant 4 takes offset 4 % 3 = 1 in row 4 / 3 = 1, giving 7 - 2 = 5
    // forward. Index 9 would wrap to 10 - 6 = 4, but it exceeds the participants and must give
    // zero.
    side->m_DefensiveFormation.IsDefined = true;
    side->m_DefensiveFormation.RowSpacing = 2.0f;
    side->m_DefensiveFormation.Offsets = {{10.0f, 0.0f}, {7.0f, 3.0f}, {5.0f, -3.0f}};
    ASSERT_TRUE(side->Init(nullptr, {}, false));
    std::vector<int32_t> members;
    for (const auto& p : side->m_Participants)
        members.push_back(p->m_Ref.member);
    EXPECT_EQ(members, (std::vector<int32_t>{2, 4, 1, 3, 0}));
    EXPECT_FLOAT_EQ(side->GetSlot(4).forward, 7.0f - 2.0f) << "participant 4: offset 1, one row back";
    EXPECT_FLOAT_EQ(side->GetSlot(4).left, 3.0f);
    EXPECT_FLOAT_EQ(side->GetSlot(0).forward, 10.0f);
    EXPECT_FLOAT_EQ(side->GetSlot(9).forward, 0.0f) << "beyond the list: the zero slot";
}

TEST_F(CombatSideTest, TruncationProxiesAndPhaseObjects)
{
    const ComponentRef attacker = AddUnit(0, 5, 3, 2, 3);
    const ComponentRef defender = AddUnit(1, 6, 4, 2, 3);
    CombatSide* a = ScriptedSide(0, attacker, 3);
    CombatSide* d = ScriptedSide(1, defender, 3);
    // Truncation rounds down to whole members of 100 points: 250 becomes 200 and 30 becomes 0.
    // With false the amount stays as it is.
    a->m_nDamageToTake = 250;
    d->m_nDamageToTake = 30;
    a->TruncateDamage(false);
    EXPECT_EQ(a->m_nDamageToTake, 250u);
    a->TruncateDamage(true);
    d->TruncateDamage(true);
    EXPECT_EQ(a->m_nDamageToTake, 200u);
    EXPECT_EQ(d->m_nDamageToTake, 0u);

    // A proxy side pushes 100 for every member.
    const ComponentRef proxy{1, 1, 901};
    // The proxy is a separate unit in the simulation, and the damage is looked up under its key,
    // not the defender's.
    Sim::AddUnit(0, Key(proxy), 0, 0);
    CombatSide* shown = scene.CreateSide(defender, proxy, 3);
    shown->AdoptParticipant(std::make_unique<Scripted>(&scene, proxy, 3, 0, 0, ParticipantKind::kFoot));
    EXPECT_TRUE(shown->ShowsProxy());
    shown->PushMemberDamage();
    EXPECT_EQ(visuals.damage[Key(proxy)][0], 100);

    // Two steps of the same type share one phase object; a new type makes a new one.
    for (int32_t type : {1, 1, 6})
        a->AddPhase(type);
    // Step takes an index into the plan, not a phase type. Steps 0 and 1 are both type 1 and keep
    // the same object, so state held by a phase carries over between them; index 3 is past the
    // three entries, so Step reports the end.
    a->Step(0);
    const Simulation::CombatPhase* first = a->CurrentPhase();
    ASSERT_NE(first, nullptr);
    a->Step(1);
    EXPECT_EQ(a->CurrentPhase(), first);
    a->Step(2);
    ASSERT_NE(a->CurrentPhase(), nullptr);
    EXPECT_EQ(a->CurrentPhase()->GetType(), Simulation::kPhaseMelee);
    EXPECT_TRUE(a->Step(3));
    EXPECT_EQ(a->CurrentPhase(), nullptr) << "past the plan the phase goes";
    // Unknown types give null on either side of the range, so the result needs a check before
    // Enter.
    EXPECT_EQ(Simulation::CreatePhase(a, 12), nullptr);
    EXPECT_EQ(Simulation::CreatePhase(a, -1), nullptr);
    EXPECT_STREQ(Simulation::PhaseName(9), "InterceptVolley");
}

TEST_F(CombatSideTest, MovePhasesWaitForTheirShareOfArrivals)
{
    const ComponentRef attacker = AddUnit(0, 5, 3, 2, 8);
    const ComponentRef defender = AddUnit(1, 6, 4, 2, 8);
    CombatSide* a = ScriptedSide(0, attacker, 8);
    CombatSide* d = ScriptedSide(1, defender, 8);
    a->m_nCohesion = 50;
    for (size_t i = 0; i < 8; ++i)
    {
        At(a, i)->done = false;
        At(d, i)->done = false;
    }
    // FaceOff asks for none: done at its first update.
    auto faceOff = Simulation::CreatePhase(d, Simulation::kPhaseFaceOff);
    // None of the defender's eight participants is done here, which proves that FaceOff doesn't
    // wait for them.
    faceOff->Enter();
    EXPECT_TRUE(faceOff->Update());
    // Approach with cohesion 50 and 8 alive: done when 4 have arrived.
    auto approach = Simulation::CreatePhase(a, Simulation::kPhaseApproach);
    approach->Enter();
    // Each pass updates before marking one more arrival, so the phase is asked with 0, 1, 2 and 3
    // arrived and must refuse each time. The update after the loop sees the fourth, which is 50 %
    // of 8.
    for (size_t arrived = 0; arrived < 4; ++arrived)
    {
        EXPECT_FALSE(approach->Update()) << arrived;
        At(a, arrived)->done = true;
    }
    EXPECT_TRUE(approach->Update());
    // The commands face the enemy with the cohesion's tolerance.
    ASSERT_FALSE(At(a, 0)->pushed.empty());
    // At cohesion 50 the tolerance lies midway between 90 and 5 degrees: 47.5 degrees, about 0.829
    // radians.
    EXPECT_NEAR(At(a, 0)->pushed[0].headingTolerance, (0.5f * 90.0f + 0.5f * 5.0f) * Math::kPi / 180.0f, 1e-5f);
    EXPECT_EQ(At(a, 0)->pushed[0].type, Simulation::CommandType::kStepTo);
    // It times out after 10 s whoever has arrived.
    for (size_t i = 0; i < 8; ++i)
        At(a, i)->done = false;
    // Arrivals are taken back first, so that only the clock can end the phase. Exactly 10 s
    // already counts as timed out.
    scene.m_fElapsed = 10.0f;
    EXPECT_TRUE(approach->Update());
}

TEST_F(CombatSideTest, AMeleeEndsHalfASecondAfterAllDamageIsTaken)
{
    const ComponentRef attacker = AddUnit(0, 5, 3, 2, 2);
    const ComponentRef defender = AddUnit(1, 6, 4, 2, 2);
    CombatSide* a = ScriptedSide(0, attacker, 2);
    ScriptedSide(1, defender, 2);
    auto melee = Simulation::CreatePhase(a, Simulation::kPhaseMelee);
    // The clock starts at 1, not 0, so a phase that measured from zero instead of from its own
    // start would fail. The values 1.0 and 1.5 are exact in floating point, which makes the next
    // check a true boundary: at exactly half a second the melee still runs, and it ends only
    // beyond that.
    scene.m_fElapsed = 1.0f;
    melee->Enter();
    EXPECT_FLOAT_EQ(melee->m_fDuration, 15.0f);
    EXPECT_FALSE(melee->Update()) << "both took all (nothing) now: the grace starts";
    scene.m_fElapsed = 1.5f;
    EXPECT_FALSE(melee->Update());
    scene.m_fElapsed = 1.51f;
    EXPECT_TRUE(melee->Update());
}

TEST_F(CombatSideTest, VolleysStaggerAndMirrorTheirTargets)
{
    const ComponentRef attacker = AddUnit(0, 5, 3, 2, 3);
    const ComponentRef defender = AddUnit(1, 6, 4, 2, 2);
    // The enemy faces away from the shooters, who face away too: mirrored pairing.
    Sim::SetUnitHeading(0, Key(defender), 0.0f);
    Sim::SetUnitHeading(0, Key(attacker), Math::kPi);
    CombatSide* a = ScriptedSide(0, attacker, 3);
    CombatSide* d = ScriptedSide(1, defender, 2);
    d->m_nDamageToTake = 200;
    // A fixed seed makes the delays repeat from run to run, so the check that at least one is
    // above zero can't fail by chance.
    scene.m_Random.Seed(99);
    auto volley = Simulation::CreatePhase(a, Simulation::kPhaseVolley);
    volley->Enter();
    std::vector<int32_t> targets;
    bool staggered = false;
    for (size_t i = 0; i < 3; ++i)
    {
        ASSERT_EQ(At(a, i)->pushed.size(), 1u);
        const ParticipantCommand& command = At(a, i)->pushed[0];
        targets.push_back(command.target.index);
        EXPECT_GE(command.delay, 0.0f);
        EXPECT_LE(command.delay, 0.5f);
        staggered = staggered || command.delay > 0.0f;
        EXPECT_TRUE(command.engage);
        EXPECT_FLOAT_EQ(command.attackRange, 64000.0f);
    }
    EXPECT_TRUE(staggered);
    // Three shooters share two targets in reverse order: shooter 0 takes 1, shooter 1 takes 0, and
    // shooter 2 starts again at 1. Without mirroring it would be 0, 1, 0.
    EXPECT_EQ(targets, (std::vector<int32_t>{1, 0, 1}));

    // An intercepting volley shoots at once.
    CombatSide* support = ScriptedSide(3, AddUnit(1, 7, 4, 3, 3), 3);
    (void)support;
    CombatSide* shooters = scene.FindSide(3);
    auto intercept = Simulation::CreatePhase(shooters, Simulation::kPhaseInterceptVolley);
    intercept->Enter();
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(At(shooters, i)->pushed[0].delay, 0.0f);
}

TEST_F(CombatSideTest, FindTargetPrefersFreeNearEnemiesAndLeavesDiesLastForLast)
{
    const ComponentRef attacker = AddUnit(0, 5, 3, 2, 1);
    const ComponentRef defender = AddUnit(1, 6, 4, 2, 3);
    CombatSide* a = ScriptedSide(0, attacker, 1);
    CombatSide* d = ScriptedSide(1, defender, 3);
    a->AddPhase(Simulation::kPhaseMelee);
    a->Step(0);
    CombatParticipant* u = a->GetParticipant(0);
    u->m_Position = {0.0f, 0.0f, 0.0f};
    d->GetParticipant(0)->m_Position = {500.0f, 0.0f, 0.0f};
    d->GetParticipant(1)->m_Position = {900.0f, 0.0f, 0.0f};
    d->GetParticipant(2)->m_Position = {10.0f, 0.0f, 0.0f};
    // The participant at distance 10 would win on distance alone, so each answer below shows
    // whether this flag or the radius decided.
    d->GetParticipant(2)->m_Movement.diesLast = true;
    // R = 0 ignores distance: the near one dies last, so the next nearest.
    EXPECT_EQ(a->FindTarget(u, 0.0f, 0.0f).index, 0);
    EXPECT_EQ(a->FindTarget(u, 400.0f, 0.0f).index, 2) << "within 400 only the last one remains";
    // The first argument is damage, not remaining health: 100 kills. With the enemies at 500 and
    // 900 gone, the one flagged to die last becomes a valid choice.
    d->GetParticipant(0)->SetHealth(100, 0);
    d->GetParticipant(1)->SetHealth(100, 0);
    EXPECT_EQ(a->FindTarget(u, 0.0f, 0.0f).index, 2) << "chosen when no other remains";
    // A participant that may not attack gets an empty reference even though a living enemy
    // remains, so callers test NamesComponent before using the target.
    u->m_Movement.noAttack = true;
    EXPECT_FALSE(a->FindTarget(u, 0.0f, 0.0f).NamesComponent());
}
// The unit visuals' triggers reach the participant registered for the member and the hash; a
// transfer nobody takes plays its effect request instead.
TEST_F(CombatSideTest, TriggersReachTheRegisteredParticipant)
{
    const ComponentRef unit = AddUnit(0, 5, 3, 2, 2);
    CombatSide* side = ScriptedSide(0, unit, 2);
    Scripted* first = At(side, 0);
    Scripted* second = At(side, 1);
    // The second, identical registration must be ignored; otherwise one hit would be delivered
    // twice, and a single unregister would leave a copy behind.
    scene.RegisterTrigger(first, CombatNames::kTriggerHit);
    scene.RegisterTrigger(first, CombatNames::kTriggerHit);
    scene.RegisterTrigger(first, CombatNames::kTriggerEnd);
    scene.RegisterTrigger(second, CombatNames::kTriggerFire);
    EXPECT_EQ(scene.m_Triggers.size(), 3u) << "one registration per member and hash";

    // The record the unit visuals raise.
    UnitSimTriggerData record;
    record.unitId = Simulation::ToUnitKey(unit);
    record.instanceIndex = 0;
    record.triggerId = CombatNames::kTriggerHit;
    scene.OnActionTrigger(&record);
    // Fire is registered for member 1 only, while the record names member 0. Nobody may receive
    // it, which shows that member and hash must both match.
    record.triggerId = CombatNames::kTriggerFire;
    scene.OnActionTrigger(&record);
    EXPECT_EQ(first->triggers, 1);
    EXPECT_EQ(second->triggers, 0);
    scene.UnregisterTrigger(first, CombatNames::kTriggerHit);
    ASSERT_EQ(scene.m_Triggers.size(), 2u);
    // Removal closes the gap instead of moving the last entry into it: End, registered before
    // Fire, has to come first.
    EXPECT_EQ(scene.m_Triggers[0].triggerHash, CombatNames::kTriggerEnd) << "the others keep their order";
    record.triggerId = CombatNames::kTriggerHit;
    scene.OnActionTrigger(&record);
    EXPECT_EQ(first->triggers, 1);

    Graphics::VisualEffectSystem effects;
    // Only the address of this variable matters, as the identity of the effect; its value isn't
    // looked at.
    const int32_t asset = 0;
    record.instanceIndex = 1;
    record.effects = &effects;
    record.effect = &asset;
    record.effectA = 7;
    record.effectB = 9;
    record.effectScale = 2.0f;
    second->takes = true;
    // The record still carries the hit trigger, for which member 1 has no registration, yet the
    // transfer reaches it. Transfers are thus not matched against that hash the way action
    // triggers are.
    scene.OnTransferTrigger(&record);
    EXPECT_EQ(second->transfers, 1);
    EXPECT_EQ(effects.GetPendingRequests(), 0u) << "the shot took it";
    second->takes = false;
    scene.OnTransferTrigger(&record);
    ASSERT_EQ(effects.GetPendingRequests(), 1u);
    const Graphics::VFXRequest request = effects.PeekRequests()[0];
    EXPECT_EQ(request.asset, &asset);
    EXPECT_EQ(request.parameterA, 7u);
    EXPECT_EQ(request.parameterB, 9u);
    EXPECT_FLOAT_EQ(request.scale, 2.0f);
    // The earlier request is still pending and nothing drains the queue, so an unchanged count of
    // 1 means that no new request was added.
    record.effects = nullptr;
    scene.OnTransferTrigger(&record);
    EXPECT_EQ(effects.GetPendingRequests(), 1u) << "no system named, nothing to play";
    record.effects = &effects;
    record.effect = nullptr;
    scene.OnTransferTrigger(&record);
    EXPECT_EQ(effects.GetPendingRequests(), 1u) << "no effect named (the unit visuals' transfers), nothing to play";
}
// The move phases' commands: how each type goes, how long it holds, and where the unit ends.
TEST_F(CombatSideTest, MovePhasesSendTheirCommandsAndMoveTheUnit)
{
    const ComponentRef attacker = AddUnit(0, 5, 3, 2, 1);
    const ComponentRef defender = AddUnit(1, 6, 4, 2, 1);
    CombatSide* a = ScriptedSide(0, attacker, 1);
    ScriptedSide(1, defender, 1);
    // The defender's plot is turned into a world position before any phase runs, as the target
    // that the unit's X is compared with later.
    const ZhqVector3 enemy = Sim::PlotToWorld(Sim::MakePlotKey(4, 2));
    const struct
    {
        int32_t type;
        Simulation::CommandType command;
        float holdTime;
        size_t commands;
        bool unitMoves;
    } cases[] = {
        {Simulation::kPhaseRegroup, Simulation::CommandType::kStepTo, 0.2f, 2, false},
        {Simulation::kPhaseApproach, Simulation::CommandType::kStepTo, 0.0f, 1, false},
        {Simulation::kPhaseFaceOff, Simulation::CommandType::kGoTo, 0.0f, 1, false},
        // Last: the attacker moves into the defender's plot.
        {Simulation::kPhaseAdvance, Simulation::CommandType::kGoTo, 0.5f, 2, true},
    };
    for (const auto& c : cases)
    {
        Scripted* p = At(a, 0);
        // Commands pile up across cases on the same participant, so the list is emptied before
        // each one to make the counts and indices hold.
        p->pushed.clear();
        auto phase = Simulation::CreatePhase(a, c.type);
        phase->Enter();
        ASSERT_EQ(p->pushed.size(), c.commands) << c.type;
        EXPECT_EQ(p->pushed[0].type, c.command) << c.type;
        EXPECT_FLOAT_EQ(p->pushed[0].holdTime, c.holdTime) << c.type;
        // The attacker stands on plot (3, 2) and the defender on (4, 2), so the direction to the
        // enemy is heading 0. This holds for all cases only because the one that moves the unit
        // runs last.
        EXPECT_NEAR(p->pushed[0].goalHeading, 0.0f, 1e-5f) << c.type << ": facing the enemy, due east";
        // Phases that send two commands follow the movement with an idle animation held for the
        // same time.
        if (c.commands == 2)
        {
            EXPECT_STREQ(p->pushed[1].idleAnimation.c_str(), "IDLE") << c.type;
            EXPECT_FLOAT_EQ(p->pushed[1].holdTime, c.holdTime) << c.type;
        }
        const AppSimulation::SimUnit* unit = Sim::FindUnit(Key(attacker));
        // The unit is read after Enter but before Update, so the move has to happen on entering.
        // The comparison is exact: X must be the very value computed for the plot, not merely
        // close to it.
        EXPECT_EQ(unit->X == enemy.x, c.unitMoves) << c.type;
        EXPECT_TRUE(phase->Update()) << c.type;
    }
}

// The participant completes what it is told as soon as it is updated.
} // namespace

namespace
{
// The death variant is a set bit of the attacker's kill types, drawn evenly from the scene's
// generator; only the bits with a death animation ("DEATH_1" to "DEATH_31") can be drawn.
TEST_F(CombatSideTest, DeathVariantsComeEvenlyFromTheNamedKillTypes)
{
    const ComponentRef defender = AddUnit(1, 6, 4, 2, 1);
    CombatParticipant* p = ScriptedSide(1, defender, 1)->GetParticipant(0);
    // Counts how often each variant comes up in n deaths. Health is restored after each one, so
    // that every SetHealth(100, mask) is a new death with its own draw.
    const auto draws = [&](uint32_t mask, int n) {
        std::map<uint32_t, int> seen;
        for (int i = 0; i < n; ++i)
        {
            p->SetHealth(100, mask);
            ++seen[p->m_nDeathVariant];
            p->SetHealth(0, 0);
        }
        return seen;
    };
    const std::map<uint32_t, int> even = draws(0b1010, 10000);
    ASSERT_EQ(even.size(), 2u);
    // Variants count from 1, so bits 1 and 3 of the mask give 2 and 4. For 10000 even draws the
    // standard deviation is 50, so a margin of 250 is five deviations: wide enough for chance,
    // narrow enough to catch a bias.
    EXPECT_NEAR(even.at(2), 5000, 250);
    EXPECT_NEAR(even.at(4), 5000, 250);
    const struct
    {
        uint32_t mask;
        uint32_t only;
    } kRows[] = {
        {0, 0},           {1u << 16, 17}, {0x80000000u, 0}, // bit 32 has no death: the plain "DEATH"
        {0x80000001u, 1}, {1u << 30, 31},
    };
    // Each mask must give a single value in all 50 draws. For 0x80000001 that means the top bit is
    // left out before drawing; if it were drawn and then turned into 0, both 0 and 1 would appear.
    for (const auto& row : kRows)
    {
        const std::map<uint32_t, int> seen = draws(row.mask, 50);
        ASSERT_EQ(seen.size(), 1u) << std::hex << row.mask;
        EXPECT_EQ(seen.begin()->first, row.only) << std::hex << row.mask;
    }
}
} // namespace
