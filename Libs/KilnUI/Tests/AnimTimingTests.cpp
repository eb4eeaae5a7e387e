// The animation timing machine, step by step with fixed frame times through the UI manager's
// update: the shown value (an alpha fade from 0 to 1 shows the eased value as its alpha), the
// run state and the callbacks each step runs. Also the easing functions as pure functions.
#include "ContextTestSupport.h"

#include "KilnUI/Controls/Anim/AlphaAnim.h"
#include "KilnUI/Controls/Anim/Easing.h"

#include <cmath>
#include <cstring>

namespace
{
using KilnUITest::ContextTest;

// Checks the table's names and order, the look-up by name and the curve values, then the edge
// cases. A function's number is its place in the table, so reordering the table changes what each
// number means.
TEST(AnimEasing, EveryFunctionAgreesWithTheFloatReference)
{
    // Reference values from a float32 re-implementation of the formulas (power 2).
    struct Row
    {
        const char* name;
        float values[5];
    };
    // Worked for OutQuad at 0.25: 1 - (1 - 0.25)^2 = 0.4375. For OutQuint at 0.25: 1 - 0.75^5 =
    // 0.7627.
    const Row rows[] = {
        {"Linear", {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {"Square", {0.0f, 0.0625f, 0.25f, 0.5625f, 1.0f}},
        {"Root", {0.0f, 0.5f, 0.707106769f, 0.866025388f, 1.0f}},
        {"OutSine", {0.0f, 0.382683456f, 0.707106769f, 0.923879504f, 1.0f}},
        {"OutQuad", {0.0f, 0.4375f, 0.75f, 0.9375f, 1.0f}},
        {"OutQuint", {0.0f, 0.762695312f, 0.96875f, 0.999023438f, 1.0f}},
    };
    uint32_t count = 0;
    const KilnUI::EasingRow* table = KilnUI::GetEasingRows(count);
    // The loop below indexes both tables with the same number, so it must not start when their
    // sizes differ.
    ASSERT_EQ(count, std::size(rows));
    const float points[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (uint32_t f = 0; f < count; ++f)
    {
        EXPECT_STREQ(table[f].name, rows[f].name);
        EXPECT_EQ(KilnUI::FindEasing(rows[f].name), int32_t(f));
        for (int i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ(KilnUI::Ease(int32_t(f), points[i], 2.0f), rows[f].values[i])
                << rows[f].name << " at " << points[i];
    }
    // The look-up ignores case, and a name that is not in the table gives -1.
    EXPECT_EQ(KilnUI::FindEasing("outquad"), KilnUI::ANIM_OUT_QUAD);
    EXPECT_EQ(KilnUI::FindEasing("Cubic"), -1);
    // Only Linear clamps (no number gives 0); an unknown function is Linear.
    EXPECT_EQ(KilnUI::Ease(KilnUI::ANIM_LINEAR, 2.0f, 2.0f), 1.0f);
    EXPECT_EQ(KilnUI::Ease(KilnUI::ANIM_LINEAR, -1.0f, 2.0f), 0.0f);
    EXPECT_EQ(KilnUI::Ease(KilnUI::ANIM_LINEAR, std::nanf(""), 2.0f), 0.0f);
    // OutQuad is not clamped and turns back beyond 1: 1 - (1 - 2)^2 = 0. This is why
    // SetProgress(2) shows the start state in the OutQuad timeline below.
    EXPECT_EQ(KilnUI::Ease(KilnUI::ANIM_OUT_QUAD, 2.0f, 2.0f), 0.0f);
    EXPECT_EQ(KilnUI::Ease(99, 0.5f, 2.0f), 0.5f);
    // The last argument is the exponent of Square: 0.5^3 = 0.125.
    EXPECT_FLOAT_EQ(KilnUI::Ease(KilnUI::ANIM_SQUARE, 0.5f, 3.0f), 0.125f);
}

// One step: a frame of `dt` seconds through the manager (code null), or Lua code run on `a`.
struct Step
{
    const char* code;
    float alpha;       // shown value afterwards
    const char* state; // P playing, W pausing, S stopped; then r reversing, p IsInPause
    const char* log;   // callbacks run by the step: S start, a anim, E end
};
// One animation run through its steps. The steps build on each other, and each frame step lasts
// the same dt.
struct Timeline
{
    const char* what;
    const char* attributes;
    float dt;
    std::vector<Step> steps;
};

// Turns the run state into the short text that the steps compare, such as "Wrp" for an animation
// that is waiting, reversed and reports IsInPause.
std::string AnimState(KilnUI::AlphaAnim& anim)
{
    // Stopped wins over a remaining pause, so an animation stopped while it waits shows "S". "W"
    // looks at the time left and "p" at IsInPause; the two can differ, as when a pause has just
    // been set by SetPauseTime and no update has counted it down.
    std::string state = anim.IsStopped() ? "S" : (anim.GetPauseRemaining() > 0.0f ? "W" : "P");
    if (anim.IsReversing())
        state += 'r';
    if (anim.IsInPause())
        state += 'p';
    return state;
}

// The callbacks add their letters to one log, so a step checks their order as well as their
// number. Once ends with "aE", while OneBounce ends with "Ea".
const char* const kLogScript = "log = ''\n"
                               "a = Controls.A\n"
                               "a:RegisterStartCallback(function(c) log = log .. 'S' end)\n"
                               "a:RegisterAnimCallback(function(c, p) log = log .. 'a' end)\n"
                               "a:RegisterEndCallback(function(c) log = log .. 'E' end)\n";

// The frame times and speeds are 0.25, 0.5, 1 or 0, which floats hold exactly, so the sums do not
// drift and a run reaches its end in the very frame the step names.
TEST_F(ContextTest, AnimTimelinesFollowCycleSpeedPausesAndDirection)
{
    const char* const t = nullptr; // a frame
    // Pause 0.5 with 0.25 s frames, traced: the first frame leaves 0.25 s ("Wp"), the second uses
    // up the pause and runs the start callback without moving, and the third shows 0.25. At the
    // wrap Repeat shows the start state and sets the pause anew, "W" without "p". An end pause
    // instead holds the end state, and Bounce has turned round before that pause begins, hence
    // "Wrp". With 1 s frames the half second left over from the pause is dropped, so the next
    // frame moves by 1 * 0.5 = 0.5.
    const std::vector<Timeline> timelines = {
        {"Once at speed 1: stops at exactly 1, end callback in the crossing update",
         "Cycle='Once'",
         0.25f,
         {{t, 0.25f, "P", "a"}, {t, 0.5f, "P", "a"}, {t, 0.75f, "P", "a"}, {t, 1.0f, "S", "aE"}, {t, 1.0f, "S", ""}}},
        {"Repeat, begin pause 0.5: start state, 0.5 s still, start callback, then the run",
         "Pause='0.5'",
         0.25f,
         {{t, 0.0f, "Wp", ""},
          {t, 0.0f, "P", "S"},
          {t, 0.25f, "P", "a"},
          {t, 0.5f, "P", "a"},
          {t, 0.75f, "P", "a"},
          {t, 0.0f, "W", "a"},
          {t, 0.0f, "Wp", ""},
          {t, 0.0f, "P", "S"},
          {t, 0.25f, "P", "a"}}},
        {"Repeat, end pause 0.5: the end state stays through the end pause",
         "EndPause='0.5'",
         0.25f,
         {{t, 0.25f, "P", "a"},
          {t, 0.5f, "P", "a"},
          {t, 0.75f, "P", "a"},
          {t, 1.0f, "Wp", "a"},
          {t, 1.0f, "Wp", ""},
          {t, 1.0f, "P", "S"},
          {t, 0.25f, "P", "a"}}},
        {"Repeat without pauses: back to back, no start callback",
         "",
         0.25f,
         {{t, 0.25f, "P", "a"}, {t, 0.5f, "P", "a"}, {t, 0.75f, "P", "a"}, {t, 0.0f, "P", "a"}, {t, 0.25f, "P", "a"}}},
        {"Bounce: 0 -> 1, end pause, back to 0, on again; never the end callback",
         "Cycle='Bounce' EndPause='0.5'",
         0.25f,
         {{t, 0.25f, "P", "a"},
          {t, 0.5f, "P", "a"},
          {t, 0.75f, "P", "a"},
          {t, 1.0f, "Wrp", "a"},
          {t, 1.0f, "Wrp", ""},
          {t, 1.0f, "Pr", "S"},
          {t, 0.75f, "Pr", "a"},
          {t, 0.5f, "Pr", "a"},
          {t, 0.25f, "Pr", "a"},
          {t, 0.0f, "P", "a"},
          {t, 0.25f, "P", "a"}}},
        {"OneBounce: there and back once, then stopped forward with one end callback",
         "Cycle='onebounce'",
         0.5f,
         {{t, 0.5f, "P", "a"}, {t, 1.0f, "Pr", "a"}, {t, 0.5f, "Pr", "a"}, {t, 0.0f, "S", "Ea"}, {t, 0.0f, "S", ""}}},
        {"Bump (scripts only): the end callback in every update from the end on",
         "Cycle='repeat'",
         0.5f,
         {{"a:SetCycleType('BUMP')", 0.0f, "P", ""}, {t, 0.5f, "P", "a"}, {t, 1.0f, "P", "aE"}, {t, 1.0f, "P", "aE"}}},
        {"A frame longer than the remaining pause ends it without movement",
         "Cycle='Once' Pause='0.5' Speed='0.5'",
         1.0f,
         {{t, 0.0f, "P", "S"}, {t, 0.5f, "P", "a"}}},
        {"Reverse mid-run keeps the shown value and runs back",
         "Cycle='Once'",
         0.25f,
         {{t, 0.25f, "P", "a"},
          {t, 0.5f, "P", "a"},
          {"a:Stop(); a:Reverse()", 0.5f, "Pr", ""},
          {t, 0.25f, "Pr", "a"},
          {t, 0.0f, "Sr", "aE"}}},
        {"SetProgress(2) shows the end state with Linear",
         "",
         0.25f,
         {{"a:SetProgress(2)", 1.0f, "P", ""}, {"r = a:GetProgress()", 1.0f, "P", ""}}},
        {"SetProgress(2) shows the start state with OutQuad",
         "Function='OutQuad'",
         0.25f,
         {{"a:SetProgress(2)", 0.0f, "P", ""}}},
        {"SetToEnd notifies only when asked; SetToBeginning stops at the start",
         "Cycle='Bounce' EndPause='0.25'",
         0.25f,
         {{"a:SetToEnd(false)", 1.0f, "Sr", ""},
          {"a:SetToEnd()", 1.0f, "Sr", ""},
          {"a:SetToEnd(true)", 1.0f, "Sr", "aE"},
          {"a:SetToBeginning()", 0.0f, "S", "S"},
          {"a:Play()", 0.0f, "P", ""},
          {t, 0.25f, "P", "a"}}},
        {"IsInPause only once an update has counted the pause down",
         "Speed='0'",
         0.25f,
         {{t, 0.0f, "P", "a"},
          {"a:SetPauseTime(1)", 0.0f, "W", ""},
          {t, 0.0f, "Wp", ""},
          {"a:IncrementPause(0.5)", 0.0f, "W", ""},
          {"a:Stop()", 0.0f, "S", ""}}},
        {"Speed 0 applies the same value and calls back every update",
         "Speed='0'",
         0.25f,
         {{t, 0.0f, "P", "a"}, {t, 0.0f, "P", "a"}}},
    };
    int index = 0;
    for (const Timeline& timeline : timelines)
    {
        SCOPED_TRACE(timeline.what);
        // A separate name for each timeline's context.
        const std::string name = "Timeline" + std::to_string(index++);
        // With begin 0 and end 1 the alpha equals the eased progress, so the steps can read the
        // curve from GetAlpha.
        const std::string xml = "<Context><AlphaAnim ID='A' AlphaBegin='0' AlphaEnd='1' " +
                                std::string(timeline.attributes) + "/></Context>";
        KilnUI::LuaContext* context = Load(name, xml, kLogScript);
        ASSERT_NE(context, nullptr);
        auto* anim = dynamic_cast<KilnUI::AlphaAnim*>(context->InternalLookUpControl("A"));
        ASSERT_NE(anim, nullptr) << Reports();
        EXPECT_EQ(anim->GetAlpha(), 0.0f) << "the start state after Initialize";
        int stepIndex = 0;
        for (const Step& step : timeline.steps)
        {
            SCOPED_TRACE("step " + std::to_string(stepIndex++));
            // Emptied before each step, so the log holds what this step alone caused. That matters
            // for "Bump", where the same "aE" has to come again in each update.
            ASSERT_TRUE(Run(context, "log = ''")) << Reports();
            if (step.code)
                ASSERT_TRUE(Run(context, step.code)) << Reports();
            else
                Update(timeline.dt);
            EXPECT_FLOAT_EQ(anim->GetAlpha(), step.alpha);
            EXPECT_EQ(AnimState(*anim), step.state);
            EXPECT_EQ(Global(context, "log"), step.log);
        }
        // A Lua error inside a callback would show up here even if the shown values came out
        // right.
        EXPECT_TRUE(m_Reports.empty()) << Reports();
        // Unloaded before the next timeline loads, so that one starts with its own animation and
        // log.
        Unload(context);
        m_Roots.clear();
    }
}

// Six frames of 0.15 s give 0.9 and the seventh would give 1.05. The progress must be set to
// exactly 1 and not keep the remainder, which is why it is compared with EXPECT_EQ.
TEST_F(ContextTest, AnimOnceEndsWithProgressExactlyOne)
{
    KilnUI::LuaContext* context =
        Load("OnceExact", "<Context><AlphaAnim ID='A' Cycle='Once' Speed='1'/></Context>", kLogScript);
    ASSERT_NE(context, nullptr);
    auto* anim = dynamic_cast<KilnUI::AlphaAnim*>(context->InternalLookUpControl("A"));
    ASSERT_NE(anim, nullptr);
    for (int i = 0; i < 7; ++i)
        Update(0.15f); // 1.05 s: crosses 1 with a remainder
    EXPECT_TRUE(anim->IsStopped());
    EXPECT_EQ(anim->GetProgress(), 1.0f);
    // Seven updates give seven anim callbacks, and the end callback follows in the seventh. The
    // log is not emptied during the loop, so a second "E" would show.
    EXPECT_EQ(Global(context, "log"), "aaaaaaaE");
}

TEST_F(ContextTest, BranchResetSkipsAGlobalUpdateAnimationButResetsItsChildren)
{
    // Cycle Once matters here: the runs must stop for IsStopped to tell a reset animation from one
    // that was left alone.
    const char* const xml = "<Context><AlphaAnim ID='Outer' GlobalUpdate='1' Cycle='Once'>"
                            "<AlphaAnim ID='Inner' Cycle='Once'/><AlphaAnim ID='Hidden' Hidden='1' Cycle='Once'/>"
                            "</AlphaAnim></Context>";
    KilnUI::LuaContext* context = Load("Branch", xml, "o = Controls.Outer");
    ASSERT_NE(context, nullptr);
    auto* outer = dynamic_cast<KilnUI::AlphaAnim*>(context->InternalLookUpControl("Outer"));
    auto* inner = dynamic_cast<KilnUI::AlphaAnim*>(context->InternalLookUpControl("Inner"));
    auto* hidden = dynamic_cast<KilnUI::AlphaAnim*>(context->InternalLookUpControl("Hidden"));
    ASSERT_TRUE(outer && inner && hidden);
    // Update is called directly on the three controls, the hidden one included. At the default
    // speed of 1 a run takes 1 s, so 2 s takes each past its end.
    for (KilnUI::AlphaAnim* anim : {outer, inner, hidden})
        anim->Update(2.0f); // each ends its run
    // Without this the check that the inner animation runs again would prove nothing, since it
    // might not have stopped at all.
    ASSERT_TRUE(outer->IsStopped() && inner->IsStopped() && hidden->IsStopped());
    ASSERT_TRUE(Run(context, "o:BranchResetAnimation()")) << Reports();
    EXPECT_TRUE(outer->IsStopped()) << "a GlobalUpdate animation is left as it is";
    EXPECT_EQ(outer->GetProgress(), 1.0f);
    EXPECT_FALSE(inner->IsStopped()) << "its visible child restarts";
    // A reset puts the progress back as well as the run state, and the alpha follows at once
    // without waiting for an update.
    EXPECT_EQ(inner->GetProgress(), 0.0f);
    EXPECT_EQ(inner->GetAlpha(), 0.0f);
    EXPECT_TRUE(hidden->IsStopped()) << "hidden children are not reset";
}

// The update must cope with a callback that changes the run state of its own animation, and with
// one that destroys it while the update is still under way.
TEST_F(ContextTest, AnimCallbacksMayStopRestartOrDestroyTheirOwnAnimation)
{
    // The container gives the script something that outlives the animation: destroying its
    // children removes "A" together with the nested "Child".
    const char* const xml = "<Context><Container ID='Holder'>"
                            "<AlphaAnim ID='A' Cycle='Once' Speed='2'><AlphaAnim ID='Child'/></AlphaAnim>"
                            "</Container></Context>";
    // The calls inside the callback must not run the anim callback again, or it would call itself
    // without end. The last Play leaves the animation running for the second half of the test.
    const char* const script = "h = Controls.Holder\n"
                               "a = Controls.A\n"
                               "calls = 0\n"
                               "a:RegisterAnimCallback(function(c, p) calls = calls + 1; c:Stop(); c:Play();"
                               " c:SetToBeginning(); c:Play() end)\n";
    KilnUI::LuaContext* context = Load("SelfDestroy", xml, script);
    ASSERT_NE(context, nullptr);
    // At speed 2 this moves the progress to 0.5, short of the end, so just the anim callback is
    // due.
    Update(0.25f);
    EXPECT_EQ(Global(context, "calls"), "1");
    // The anim callback destroys the animation; the end callback must not run on it.
    ASSERT_TRUE(Run(context, "a:RegisterAnimCallback(function(c, p) calls = calls + 1; h:DestroyAllChildren() end)\n"
                             "a:RegisterEndCallback(function(c) ended = true end)\n"
                             "a:SetProgress(0.9)"))
        << Reports();
    // From 0.9 the frame adds 0.25 * 2 = 0.5 and crosses the end, so the anim and end callbacks
    // are both due in this update. The anim callback comes first and destroys the animation.
    Update(0.25f);
    EXPECT_EQ(Global(context, "calls"), "2");
    // The end callback would have set this global; one that was not set reads as "nil".
    EXPECT_EQ(Global(context, "ended"), "nil");
    EXPECT_EQ(Global(context, "ended"), "nil");
    // One more frame after the destruction: the manager's update must get through it with the
    // animation gone, and the container must be left empty.
    Update(0.25f);
    ASSERT_TRUE(Run(context, "n = h:GetNumChildren()")) << Reports();
    EXPECT_EQ(Global(context, "n"), "0");
}
} // namespace
