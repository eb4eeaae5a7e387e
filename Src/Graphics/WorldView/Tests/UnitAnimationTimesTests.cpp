// Members' animations as their models play them: the member query's animation times, a removed
// unit's death played to its end, chained states started when the one before ends, and the
// ground and water heights the simulation reads.
#include "Graphics/WorldView/Tests/UnitSystemTestSupport.h"

namespace
{
using namespace UnitSystemTesting;
using namespace UnitContextTest;

constexpr uint32_t kDeathHash = Platform::HashStringConstexpr("DEATH");
constexpr uint32_t kAttackHash = Platform::HashStringConstexpr("ATTACK");

// Every member model of the fake art knows "ATTACK" (1 s) and "DEATH" (2 s).
const Graphics::ModelAnimationState kTimedStates[] = {{kAttackHash, 1.0f, 0, 0}, {kDeathHash, 2.0f, 0, 0}};

class UnitAnimationTimesTest : public UnitSystemTest
{
protected:
    void SetUp() override
    {
        UnitSystemTest::SetUp();
        ConfigureArt(Document(UnitType("UNIT_DYING", Ref("Formation", "FORM_BLOCK") + Bool("PlayDeathOnDestroy", true),
                                       Member("M1", "MEMBER_FOOT", 4))));
        fake = std::make_unique<FakeModels>(art);
        for (auto& [key, model] : fake->models)
        {
            model->model.states = kTimedStates;
            model->model.stateCount = 2;
        }
        units.SetModelReader(fake->Reader());
    }
    void TearDown() override
    {
        units.Shutdown(); // the vises go before the models they name
        models.UpdateVises();
        UnitSystemTest::TearDown();
    }
    // One frame of dt: the units, then the vis system's messages and its clock.
    void Tick(float dt = 0.125f)
    {
        units.Update(0, dt);
        models.UpdateVises();
        clock += dt;
        models.BuildCommandStreams(0, clock, view, 0);
    }
    UnitVisual& Shown(uint64_t id, const char* type)
    {
        EXPECT_NE(Add(id, type, 0, H("CULTURE_NORTH")), -1);
        units.SetVisible(0, id, true);
        for (int i = 0; i < 12; ++i)
            Tick();
        return *const_cast<UnitVisual*>(units.Find(id));
    }
    // Members whose body is an instance of the unit's vis.
    std::vector<uint32_t> Bodies(const UnitVisual& unit) const
    {
        std::vector<uint32_t> bodies;
        const Graphics::ModelVis* vis = Graphics::ModelVisSystem::FindVis(unit.vis);
        for (uint32_t m = 0; vis != nullptr && m < unit.members.size(); ++m)
            if (vis->FindInstance(m) != nullptr)
                bodies.push_back(m);
        return bodies;
    }
    bool Query(uint64_t id, int32_t member, UnitMemberQuery& out) const
    {
        const UnitVisualCallbacks& table = units.GetSimulationCallbacks();
        return table.Get<UnitVisualCallbacks::QueryMember>(8)(table.Context(8), 0, id, member, out);
    }

    std::unique_ptr<FakeModels> fake;
    RenderView view;
    double clock = 0.0;
};

// Slot 8: the current animation's duration and elapsed time while the model plays it; 0 and 0
// for a state the model lacks, a model not ready or a dead member; false with state 100 for an
// absent unit or member.
TEST_F(UnitAnimationTimesTest, TheMemberQueryTellsItsAnimationTimes)
{
    ASSERT_NE(Add(1, "UNIT_WARRIOR", 0, H("CULTURE_NORTH")), -1);
    units.SetVisible(0, 1, true);
    units.PlayAnimationOnUnit(0, 1, "ATTACK", "", -1, false);
    UnitMemberQuery query;
    ASSERT_TRUE(Query(1, 0, query));
    EXPECT_EQ(query.animation, "ATTACK");
    EXPECT_EQ(query.animationTimes[0], 0.0f) << "not ready";
    EXPECT_EQ(query.animationTimes[1], 0.0f);
    for (int i = 0; i < 2; ++i)
        Tick();
    const std::vector<uint32_t> bodies = Bodies(*units.Find(1));
    ASSERT_FALSE(bodies.empty());
    const auto member = static_cast<int32_t>(bodies[0]);
    units.PlayAnimationOnUnit(0, 1, "IDLE", "", member, false);
    Tick();
    units.PlayAnimationOnUnit(0, 1, "ATTACK", "", member, false);
    struct Step
    {
        const char* name;
        int ticks;
        float duration, elapsed;
    };
    const Step kSteps[] = {
        {"requested, not yet applied: just started", 0, 1.0f, 0.0f},
        {"a quarter second in", 2, 1.0f, 0.25f},
        {"played out: held at its duration", 10, 1.0f, 1.0f},
    };
    for (const Step& step : kSteps)
    {
        SCOPED_TRACE(step.name);
        for (int i = 0; i < step.ticks; ++i)
            Tick();
        ASSERT_TRUE(Query(1, member, query));
        EXPECT_FLOAT_EQ(query.animationTimes[0], step.duration);
        EXPECT_NEAR(query.animationTimes[1], step.elapsed, 0.13f);
    }
    units.PlayAnimationOnUnit(0, 1, "RUN", "", member, false);
    Tick();
    ASSERT_TRUE(Query(1, member, query));
    EXPECT_EQ(query.animationTimes[0], 0.0f) << "a state the model lacks";
    units.PlayAnimationOnUnit(0, 1, "ATTACK", "", member, false);
    Tick();
    const UnitVisualCallbacks& table = units.GetSimulationCallbacks();
    table.Get<UnitVisualCallbacks::SetMemberState>(7)(table.Context(7), 1, member, kUnitDeadState);
    ASSERT_TRUE(Query(1, member, query));
    EXPECT_EQ(query.animationTimes[0], 0.0f) << "dead";
    EXPECT_EQ(query.animationTimes[1], 0.0f);
    EXPECT_FALSE(Query(1, 99, query)) << "no such member";
    EXPECT_EQ(query.state, kUnitDeadState);
    EXPECT_FALSE(Query(42, 0, query)) << "no such unit";
    EXPECT_EQ(query.state, kUnitDeadState);
}

// A unit removed with its death keeps its members while "DEATH" (2 s) plays, then fades them
// and goes; before, they faded at once.
TEST_F(UnitAnimationTimesTest, ARemovedUnitsMembersStayUntilTheirDeathEnds)
{
    UnitVisual& unit = Shown(1, "UNIT_DYING");
    const std::vector<uint32_t> bodies = Bodies(unit);
    ASSERT_FALSE(bodies.empty());
    for (uint32_t m : bodies)
        ASSERT_FLOAT_EQ(unit.members[m].fadeAlpha[0], 1.0f);
    units.RemoveUnit(0, 1, true);
    for (uint32_t m : bodies)
        ASSERT_EQ(unit.members[m].animation, "DEATH");
    for (int i = 0; i < 15; ++i) // 1.875 s
        Tick();
    ASSERT_NE(units.Find(1), nullptr);
    for (uint32_t m : bodies)
        EXPECT_FLOAT_EQ(unit.members[m].fadeAlpha[0], 1.0f) << "member " << m << " while its death plays";
    for (int i = 0; i < 4; ++i) // past 2 s
        Tick();
    for (uint32_t m : bodies)
        EXPECT_LT(unit.members[m].fadeAlpha[0], 1.0f) << "member " << m << " fades once it is over";
    for (int i = 0; i < 12 && units.Find(1) != nullptr; ++i)
        Tick();
    EXPECT_EQ(units.Find(1), nullptr) << "faded out and taken off";
}

// A chained state starts when the state before it has played out (1 s), not at the 5-second
// deadline; a state the model lacks still waits for the deadline.
TEST_F(UnitAnimationTimesTest, AChainedStateStartsWhenTheOneBeforeEnds)
{
    UnitVisual& unit = Shown(1, "UNIT_WARRIOR");
    const std::vector<uint32_t> bodies = Bodies(unit);
    ASSERT_GE(bodies.size(), 1u);
    const auto member = static_cast<int32_t>(bodies[0]);
    units.PlayAnimationOnUnit(0, 1, "ATTACK", "IDLE_COMBAT", member, false);
    for (int i = 0; i < 6; ++i) // 0.75 s
        Tick();
    EXPECT_EQ(unit.members[member].animation, "ATTACK");
    for (int i = 0; i < 6; ++i) // 1.5 s
        Tick();
    EXPECT_EQ(unit.members[member].animation, "IDLE_COMBAT") << "chained once the attack ended";
    EXPECT_TRUE(unit.members[member].nextAnimation.empty());

    units.PlayAnimationOnUnit(0, 1, "RUN", "IDLE", member, false);
    for (int i = 0; i < 24; ++i) // 3 s
        Tick();
    EXPECT_EQ(unit.members[member].animation, "RUN") << "no end reported: the deadline rules";
    for (int i = 0; i < 24; ++i) // 6 s
        Tick();
    EXPECT_EQ(unit.members[member].animation, "IDLE");
}

// Slot 22: the terrain height and, apart, the water height; members stand on the higher of the
// two; 0 and 0 without a sampler.
TEST_F(UnitAnimationTimesTest, GroundHeightGivesTerrainAndWaterApart)
{
    const UnitVisualCallbacks* table = &units.GetSimulationCallbacks();
    float water = -1.0f;
    EXPECT_EQ(table->Get<UnitVisualCallbacks::GroundHeight>(22)(table->Context(22), {10, 10}, water), 0.0f);
    EXPECT_EQ(water, 0.0f) << "no sampler";

    struct Coast
    {
        float water = 2.0f;
    } coast;
    UnitHeightSampler heights;
    heights.object = &coast;
    // Land east of x = 300 at 10, sea bottom west of it at -5.
    heights.heightAt = [](const void*, float x, float) { return x > 300.0f ? 10.0f : -5.0f; };
    heights.waterHeight = [](const void* object) { return static_cast<const Coast*>(object)->water; };
    units.Shutdown();
    units.Create(TestMap(), heights, EraOrder());
    table = &units.GetSimulationCallbacks();
    const struct
    {
        const char* name;
        float x;
        float terrain;
        float stands;
    } kCases[] = {{"over land", 400.0f, 10.0f, 10.0f}, {"over water", 100.0f, -5.0f, 2.0f}};
    ASSERT_NE(Add(1, "UNIT_WARRIOR"), -1);
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        water = -1.0f;
        EXPECT_EQ(table->Get<UnitVisualCallbacks::GroundHeight>(22)(table->Context(22), {c.x, 50}, water), c.terrain);
        EXPECT_EQ(water, 2.0f);
        table->Get<UnitVisualCallbacks::SetPosition>(3)(table->Context(3), 0, 1, 0, {c.x, 50});
        EXPECT_EQ(units.Find(1)->members[0].position.z, c.stands) << "a member stands on the higher";
    }
}
} // namespace
