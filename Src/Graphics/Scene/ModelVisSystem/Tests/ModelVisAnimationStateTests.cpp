// Animation states of a model vis: each state fires its own triggers, timed from its start and
// at their points of the model, and the state query tells a group's elapsed time and duration.
#include "Graphics/Scene/ModelVisSystem/Tests/ModelVisTestSupport.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace ModelVisTesting;

constexpr uint32_t kAttack = Platform::HashStringConstexpr("ATTACK");
constexpr uint32_t kIdle = Platform::HashStringConstexpr("IDLE");
constexpr uint32_t kFire = Platform::HashStringConstexpr("FIRE");
constexpr uint32_t kStep = Platform::HashStringConstexpr("STEP");

// What the action triggers of the vis raised: name, the time of the frame, the point.
struct HeardTrigger
{
    uint32_t name;
    double time;
    float point[3];
};
std::vector<HeardTrigger>& StateTriggersHeard()
{
    static std::vector<HeardTrigger> heard;
    return heard;
}
double g_StateFrameTime = 0.0;

void HearStateTrigger(uint32_t, ModelVis&, void*, ModelVisSystem&, const ModelTriggerEvent& event)
{
    StateTriggersHeard().push_back(
        {event.Record().nameHash, g_StateFrameTime, {event.transform[12], event.transform[13], event.transform[14]}});
}

// The test model with two states: "ATTACK" (1 s, "FIRE" at 0.375 s from a point 12 above the
// root and 3 ahead) and "IDLE" (2 s, "STEP" at 0.25 s at the root). Times are exact in binary.
struct StatefulModel : TestModel
{
    ModelTimedTrigger triggers[2];
    ModelAnimationState states[2] = {{kAttack, 1.0f, 0, 1}, {kIdle, 2.0f, 1, 1}};

    StatefulModel()
    {
        triggers[0].time = 0.375f;
        triggers[0].record = {4, -1, 0, 0, 0, kFire, 0};
        triggers[0].point[0] = 3.0f;
        triggers[0].point[2] = 12.0f;
        triggers[1].time = 0.25f;
        triggers[1].record = {4, -1, 0, 0, 0, kStep, 0};
        model.triggers = triggers;
        model.triggerCount = 2;
        model.states = states;
        model.stateCount = 2;
    }
};

class ModelVisStateTest : public ModelVisTest
{
protected:
    void SetUp() override
    {
        ModelVisTest::SetUp();
        StateTriggersHeard().clear();
        definition = ModelVisDefinition::Default();
        definition.triggers[4] = &HearStateTrigger;
        // The root stands at (100, 200, 0), turned a quarter: the point's "ahead" is +y.
        definition.transform = [](uint32_t, ModelVis&, uint32_t, uint32_t, float* m) {
            const float placed[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 100, 200, 0, 1};
            std::memcpy(m, placed, sizeof placed);
        };
        vis = Make(&definition);
        AddRoots(vis, {{&model.model, &model.binding, 7, 0xFFFFFFFFu, 0, 0}});
        Step(1.0);
    }
    void Step(double time)
    {
        g_StateFrameTime = time;
        Frame(time);
    }
    // Frames every eighth of a second after `from`, up to `to`.
    void Run(double from, double to)
    {
        for (int k = 1; from + 0.125 * k <= to; ++k)
            Step(from + 0.125 * k);
    }
    void Request(uint32_t state)
    {
        ZhqModelFramework::AnimationRequest request;
        request.Init(state, Platform::HashString("ANY"));
        system.RequestAnimation(0, vis, 7, request, 0, VIS_SOURCE_LOCATION);
    }
    std::vector<std::string> Heard() const
    {
        std::vector<std::string> out;
        for (const HeardTrigger& t : StateTriggersHeard())
            out.push_back(std::string(t.name == kFire   ? "FIRE"
                                      : t.name == kStep ? "STEP"
                                                        : "?") +
                          "@" + std::to_string(std::lround(t.time * 1000.0)));
        return out;
    }

    StatefulModel model;
    ModelVisDefinition definition;
    VisHandle* vis = nullptr;
};

// Requesting a state plays its own triggers once, from the request on; a state of no timeline
// (or no state at all) fires nothing, where the model's one clock used to fire every trigger.
TEST_F(ModelVisStateTest, EachStateFiresOnlyItsOwnTriggersFromItsStart)
{
    Run(1.0, 2.0);
    EXPECT_TRUE(Heard().empty()) << "no state yet";
    Request(kIdle);
    Run(2.0, 5.0);
    Request(kAttack);
    Run(5.0, 7.0);
    Request(Platform::HashString("RUN"));
    Run(7.0, 9.0);
    // Each from the clock when its request was applied: IDLE from 2, ATTACK from 5.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"STEP@2250", "FIRE@5375"}));
}

// A trigger's transform is the instance's moved to the trigger's point, in the instance's axes.
TEST_F(ModelVisStateTest, ATriggerStandsAtItsPointOfTheModel)
{
    Request(kAttack);
    Run(1.0, 1.5);
    ASSERT_EQ(StateTriggersHeard().size(), 1u);
    const HeardTrigger& fire = StateTriggersHeard()[0];
    EXPECT_FLOAT_EQ(fire.point[0], 100.0f);
    EXPECT_FLOAT_EQ(fire.point[1], 203.0f) << "3 ahead of a root turned a quarter";
    EXPECT_FLOAT_EQ(fire.point[2], 12.0f) << "above the root";
}

// The query: the state's duration and the time since its request, held at the duration; none
// for a state the model lacks, a group that is no instance or no vis.
TEST_F(ModelVisStateTest, TheGroupAnimationTellsElapsedAndDuration)
{
    ModelVisSystem::GroupAnimation current;
    EXPECT_FALSE(ModelVisSystem::GetGroupAnimation(vis, 7, current)) << "no state requested";
    Request(kAttack);
    Step(1.5);
    ASSERT_TRUE(ModelVisSystem::GetGroupAnimation(vis, 7, current));
    EXPECT_EQ(current.stateHash, kAttack);
    EXPECT_FLOAT_EQ(current.duration, 1.0f);
    EXPECT_NEAR(current.elapsed, 0.5f, 1e-5f);
    Step(3.0);
    ASSERT_TRUE(ModelVisSystem::GetGroupAnimation(vis, 7, current));
    EXPECT_FLOAT_EQ(current.elapsed, 1.0f) << "finished: held at its duration";
    float duration = 0.0f;
    EXPECT_TRUE(ModelVisSystem::FindGroupState(vis, 7, kIdle, duration));
    EXPECT_FLOAT_EQ(duration, 2.0f);
    EXPECT_FALSE(ModelVisSystem::FindGroupState(vis, 7, kStep, duration));
    Request(Platform::HashString("RUN"));
    Step(3.125);
    EXPECT_FALSE(ModelVisSystem::GetGroupAnimation(vis, 7, current)) << "a state the model lacks";
    EXPECT_FALSE(ModelVisSystem::GetGroupAnimation(vis, 8, current)) << "no such group";
    EXPECT_FALSE(ModelVisSystem::GetGroupAnimation(nullptr, 7, current));
    EXPECT_FALSE(ModelVisSystem::FindGroupState(nullptr, 7, kIdle, duration));
}

// Hostile numbers in a model's states: a duration that is no number or below 0 reads as 0, a
// state whose run of triggers leaves the list fires nothing; nothing crashes.
TEST_F(ModelVisStateTest, BadStatesReadAsEmpty)
{
    model.states[0].duration = std::numeric_limits<float>::quiet_NaN();
    model.states[1] = {kIdle, -3.0f, 1, 0xFFFFFFFFu};
    Request(kAttack);
    Step(1.5);
    ModelVisSystem::GroupAnimation current;
    ASSERT_TRUE(ModelVisSystem::GetGroupAnimation(vis, 7, current));
    EXPECT_EQ(current.duration, 0.0f);
    EXPECT_EQ(current.elapsed, 0.0f);
    Request(kIdle);
    Run(1.5, 3.0);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"FIRE@1500"})) << "only the attack's own trigger";
    ASSERT_TRUE(ModelVisSystem::GetGroupAnimation(vis, 7, current));
    EXPECT_EQ(current.duration, 0.0f);
}
} // namespace
