// The touch manager: point tables, gestures and the pointer, driven through the UI manager's
// input walk on a fixed clock, and its Lua methods.
#include "AppHost/HostEvent.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Input/TranslateAppInput.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/TouchManager.h"
#include "HostPointerEvents.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/Lua/Table.h"
#include "LuaSystem/LuaAllocator.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/Sandbox.h"
#include "LuaSystem/ScriptLoading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using KilnUI::InputStruct;
using KilnUI::TouchManager;

// The time in milliseconds that the touch manager sees. It moves only when a test adds to it, so
// the tap gaps are exact and no test has to sleep.
int64_t s_touchNowMs = 0;
// SetClock is given a plain function with no object to go with it, which is why the time lives in
// a global instead of the fixture.
int64_t TouchTestClock()
{
    return s_touchNowMs;
}

// Collects what comes through the input walk besides the raw touches, such as the double click and
// key records the touch manager makes from them.
struct ForwardedInputs
{
    std::vector<std::pair<uint32_t, uint32_t>> seen; // (type, key) of non-pointer records
};

// Skips types 28 to 30, the move, down and up that the tests send themselves. It returns false for
// every record, so a true result from Send can't come from this recorder.
bool RecordForwarded(void* object, const InputStruct& input)
{
    const uint32_t type = input.GetMessageType();
    if (type < 28 || type > 30)
        static_cast<ForwardedInputs*>(object)->seen.emplace_back(type, input.GetKey());
    return false;
}

// Gives each test its own UI manager and sends touches through ProcessInput, so the return value
// of Down, Move or Up tells whether the record was consumed. On the 1000 x 1000 screen one pixel
// is 0.001 of a normalised distance, which makes the pinch numbers easy to read.
class TouchGestures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_touchNowMs = 1'000'000;
        m_Manager.GetScreen().SetScreenSize({1000, 1000}, 1.0f);
        Touch().SetClock(&TouchTestClock);
        // The touch points outlive a single manager object, so the test starts from an emptied
        // table instead of relying on the one before it.
        Touch().Reset();
        m_Manager.AddInputPreProcessor(KilnUI::KilnUI_UIManager::InputDelegate(&m_Forwarded, &RecordForwarded));
    }
    // Some tests end with fingers still down, such as the third finger test, and those points must
    // not reach the next test.
    void TearDown() override { Touch().Reset(); }

    TouchManager& Touch() { return *m_Manager.GetTouchManager(); }

    bool Send(uint8_t type, int32_t id, int16_t x, int16_t y)
    {
        InputStruct input = InputStruct::Pointer(type, x, y);
        // Copies the bits of the signed id into the record's word, so the id arrives without any
        // change of value on the way.
        std::memcpy(&input.m_uWord1, &id, sizeof id);
        return m_Manager.ProcessInput(input);
    }
    bool Down(int32_t id, int16_t x, int16_t y) { return Send(29, id, x, y); }
    bool Move(int32_t id, int16_t x, int16_t y) { return Send(28, id, x, y); }
    // The lifted finger is found by its id alone, and the position is just filled with zeros.
    bool Up(int32_t id) { return Send(30, id, 0, 0); }

    KilnUI::KilnUI_UIManager m_Manager;
    ForwardedInputs m_Forwarded;
};
} // namespace

// The limit is exclusive: a gap of 499 ms makes a double tap and 500 ms does not. The clock stands
// still between the first down and its up, so the gap is the same measured from either of them.
TEST_F(TouchGestures, DoubleTapWithinHalfASecond)
{
    const struct
    {
        int64_t gapMs;
        bool doubleClick;
    } kCases[] = {{0, true}, {499, true}, {500, false}, {2000, false}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.gapMs);
        // Ten seconds separate the cases, so the last tap of one case can't pair with the first
        // tap of the next.
        s_touchNowMs += 10'000;
        m_Forwarded.seen.clear();
        EXPECT_FALSE(Down(1, 10, 10));
        EXPECT_FALSE(Up(1));
        s_touchNowMs += c.gapMs;
        EXPECT_EQ(Down(1, 10, 10), c.doubleClick);
        // The second tap lands at (10, 10), and 10 is 0x000A, so the key word carries one
        // coordinate in each 16-bit half. Without a double tap nothing at all is forwarded.
        const auto expected = c.doubleClick ? std::vector<std::pair<uint32_t, uint32_t>>{{15u, 0x000A000Au}}
                                            : std::vector<std::pair<uint32_t, uint32_t>>{};
        EXPECT_EQ(m_Forwarded.seen, expected) << "a LButtonDoubleClick copy of the touch-down";
        EXPECT_TRUE(Touch().IsInGesture(TouchManager::kToolTipValid));
        // Takes the second tap's finger off again, so the next case starts with no finger down.
        Up(1);
    }
}

// Host pointer events go through the input translation and the manager's input walk to the
// touch tables; the tooltip point follows the first finger only.
TEST_F(TouchGestures, HostPointerEventsReachTheTablesThroughTheTranslation)
{
    // The host event helpers take no manager, so the fixture's manager stands in as the global one
    // for this test. Only EXPECT checks are used below, so a failed check doesn't leave the test
    // before the previous manager is put back.
    KilnUI::KilnUI_UIManager* previous = KilnUI::KilnUI_UIManager::GetGlobal();
    KilnUI::KilnUI_UIManager::SetGlobal(&m_Manager);
    auto pointer = &KilnUITest::SendHostPointer;
    auto up = &KilnUITest::SendHostPointerUp;
    using AppHost::HostEventType;
    // {step, points down, tooltip point}
    const struct
    {
        const char* step;
        uint32_t count;
        float tipX, tipY;
    } kSteps[] = {
        {"first down", 1, 30, 40},  {"second down", 2, 30, 40}, {"second moves", 2, 30, 40},
        {"first moves", 2, 50, 60}, {"first up", 1, 200, 220}, // the second finger is the first point now
        {"last up", 0, 200, 220},
    };
    for (const auto& step : kSteps)
    {
        SCOPED_TRACE(step.step);
        const std::string name = step.step;
        if (name == "first down")
            pointer(HostEventType::PointerDown, 7, 30, 40);
        else if (name == "second down")
            pointer(HostEventType::PointerDown, 8, 100, 100);
        else if (name == "second moves")
            pointer(HostEventType::PointerMove, 8, 200, 220);
        else if (name == "first moves")
            pointer(HostEventType::PointerMove, 7, 50, 60);
        else if (name == "first up")
        {
            // With finger 7 gone, finger 8 becomes the first point. The move repeats its last
            // position, and from then on the tooltip point is (200, 220). Lifting 8 as well leaves
            // that point where it was.
            up(7);
            pointer(HostEventType::PointerMove, 8, 200, 220);
        }
        else
            up(8);
        EXPECT_EQ(Touch().GetTouchPointCount(), step.count);
        EXPECT_EQ(Touch().GetToolTipPoint().x, step.tipX);
        EXPECT_EQ(Touch().GetToolTipPoint().y, step.tipY);
    }
    KilnUI::KilnUI_UIManager::SetGlobal(previous);
}

// A hold starts from the total movement and not from a single fast step, since no step here is
// longer than about 2.2 pixels.
TEST_F(TouchGestures, LongSingleFingerMoveHolds)
{
    Down(4, 0, 0);
    // The finger ends exactly 50 pixels from its start, which is not yet a hold. The next move to
    // (51, 2) is about 51.04 pixels away and starts one.
    for (int i = 1; i <= 50; ++i)
        EXPECT_FALSE(Move(4, static_cast<int16_t>(i), 0));
    EXPECT_FALSE(Touch().IsInGesture(TouchManager::kHolding));
    Move(4, 51, 2);
    EXPECT_TRUE(Touch().IsInGesture(TouchManager::kHolding));
    EXPECT_TRUE(Touch().IsAnyGestureStarted());
    EXPECT_EQ(m_Manager.GetMouseState().position, ZhqVector2(51.0f, 2.0f)) << "the pointer follows the finger";
    EXPECT_EQ(Touch().GetToolTipPoint(), ZhqVector2(51.0f, 2.0f));
    EXPECT_FALSE(Up(4)) << "lifting a held finger is not consumed";
    // The ended gesture can still be asked for through WasInGesture after the lift, while the
    // started state is already gone.
    EXPECT_TRUE(Touch().WasInGesture(TouchManager::kHolding));
    EXPECT_FALSE(Touch().IsAnyGestureStarted());
    EXPECT_EQ(m_Manager.GetMouseState().position, ZhqVector2(0.0f, 0.0f)) << "no touch left";
}

// Follows one pinch from the first touch to the last lift. The stretch distance is measured first
// from the second touch-down and then from the previous move, so the expected values depend on the
// exact order of the moves.
TEST_F(TouchGestures, TwoFingersDragAndPinchThenTheLastFingerIsConsumed)
{
    Down(1, 100, 500);
    Down(2, 200, 500); // normalised distance 0.1
    EXPECT_NEAR(KilnUI::GetTouchPoints().pinchStartDistance, 0.1f, 1e-6f);
    // The gap grows from 0.1 to 0.15. A change of 0.05 is below the stretch threshold of 0.1, so
    // this move is a drag and nothing more.
    EXPECT_TRUE(Move(2, 250, 500)) << "two fingers moving drag";
    EXPECT_TRUE(Touch().IsInGesture(TouchManager::kDragging));
    EXPECT_FALSE(Touch().IsInGesture(TouchManager::kStretching));
    EXPECT_EQ(m_Manager.GetMouseState().position, ZhqVector2(175.0f, 500.0f)) << "floored midpoint";
    Move(2, 301, 500); // 0.201 from the second touch-down's 0.1: stretching begins
    EXPECT_TRUE(Touch().IsInGesture(TouchManager::kStretching));
    // The gap went from 0.1 to 0.201. The finger goes to 301 and not 300 so that the change is
    // clearly over the threshold and float rounding can't decide the result.
    EXPECT_NEAR(Touch().GetGestureDistance(32), 0.101f, 1e-5f);
    EXPECT_EQ(Touch().GetGestureDistance(16), 0.0f);
    Move(2, 351, 500); // now measured from 0.201
    // The gap is now 0.251, and 0.251 - 0.201 = 0.05. Measured from the touch-down it would be
    // 0.151.
    EXPECT_NEAR(Touch().GetGestureDistance(32), 0.05f, 1e-5f);
    // The midpoint of 100 and 351 is 225.5, so this is the check where rounding down shows.
    EXPECT_EQ(m_Manager.GetMouseState().position, ZhqVector2(225.0f, 500.0f));

    EXPECT_TRUE(Up(2));
    // Lifting one of the two fingers ends both the drag and the stretch, yet the gesture as a
    // whole counts as started until the last finger is up.
    EXPECT_FALSE(Touch().IsInGesture(TouchManager::kDragging | TouchManager::kStretching));
    EXPECT_TRUE(Touch().WasInGesture(TouchManager::kStretching));
    EXPECT_TRUE(Touch().IsAnyGestureStarted());
    EXPECT_TRUE(Up(1)) << "the last finger after a two-finger gesture is consumed";
    EXPECT_FALSE(Touch().IsAnyGestureStarted());
}

TEST_F(TouchGestures, ThirdFingerIsEscapeAndTablesStayBounded)
{
    Down(1, 10, 10);
    Down(2, 20, 20);
    // Forgets whatever the first two touches forwarded, so the list below holds only what the
    // third one caused.
    m_Forwarded.seen.clear();
    Down(3, 30, 30);
    // The third finger turns into a key press, type 0, directly followed by its release, type 1.
    // It gets no entry in the table, so the count stays at 2 and asking for the location of id 3
    // fails further down.
    EXPECT_EQ(m_Forwarded.seen, (std::vector<std::pair<uint32_t, uint32_t>>{{0u, 103u}, {1u, 103u}}));
    EXPECT_EQ(Touch().GetTouchPointCount(), 2u);
    EXPECT_EQ(Touch().GetTouchPointIDByIndex(0), 1);
    EXPECT_EQ(Touch().GetTouchPointIDByIndex(1), 2);
    EXPECT_EQ(Touch().GetTouchPointIDByIndex(2), -1);
    // The largest unsigned index must give -1 like any index past the end, which also covers a
    // script that passes -1.
    EXPECT_EQ(Touch().GetTouchPointIDByIndex(static_cast<uint32_t>(-1)), -1);
    // Unknown ids are ignored; the same id again restarts that point.
    Move(9, 1, 1);
    Up(9);
    EXPECT_EQ(Touch().GetTouchPointCount(), 2u);
    // A second touch-down with an id already in the table is not taken for a third finger. It
    // moves the existing point to (70, 80).
    Down(2, 70, 80);
    int32_t x = 0;
    int32_t y = 0;
    ASSERT_TRUE(Touch().GetTouchPointLocation(2, x, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(70, 80));
    EXPECT_FALSE(Touch().GetTouchPointLocation(3, x, y));
    Up(1);
    EXPECT_EQ(Touch().GetTouchPointIDByIndex(0), 2) << "later entries move down";
}

TEST_F(TouchGestures, MovementSinceTouchDownAndReset)
{
    // Gestures 1 and 8 read as active straight after Reset, with no finger down.
    EXPECT_TRUE(Touch().IsInGesture(1));
    EXPECT_TRUE(Touch().IsInGesture(8));
    float distance = -1.0f;
    float angle = -1.0f;
    EXPECT_FALSE(Touch().GetTouchPointMaxDeltaFromStart(distance, angle));

    Down(5, 100, 100);
    ASSERT_TRUE(Touch().GetTouchPointDeltaFromStart(5, distance, angle));
    EXPECT_EQ(distance, 0.0f);
    EXPECT_EQ(angle, 0.0f) << "no movement, no NaN";
    // The distance is sqrt(9 + 16) = 5. The angle is acos(3 / 5), about 0.927, and it is positive
    // because up on the screen counts as positive although y shrinks.
    Move(5, 103, 96); // (3, -4): up and right on screen
    ASSERT_TRUE(Touch().GetTouchPointDeltaFromStart(5, distance, angle));
    EXPECT_FLOAT_EQ(distance, 5.0f);
    EXPECT_FLOAT_EQ(angle, std::acos(0.6f));
    Down(6, 200, 200);
    // Both fingers have now moved 5 pixels, so the distance can't tell them apart. The angles are
    // about 0.927 and -2.214, and the second is reported with its sign kept.
    Move(6, 197, 204); // (-3, 4): angle -(pi - acos(0.6)), the larger magnitude
    ASSERT_TRUE(Touch().GetTouchPointMaxDeltaFromStart(distance, angle));
    EXPECT_FLOAT_EQ(distance, 5.0f);
    EXPECT_FLOAT_EQ(angle, -std::acos(-0.6f));

    // A focus change drops every point and the transient gestures.
    Move(6, 190, 204);
    // Makes sure a drag is running, because the checks after the focus change would prove nothing
    // if there were no gesture to drop.
    ASSERT_TRUE(Touch().IsInGesture(TouchManager::kDragging));
    m_Manager.SetAppFocus(false);
    EXPECT_EQ(Touch().GetTouchPointCount(), 0u);
    EXPECT_FALSE(Touch().IsInAnyGesture());
    // A normal lift leaves the ended gesture readable through WasInGesture. A focus change clears
    // that record too.
    EXPECT_FALSE(Touch().WasInAnyGesture());
    EXPECT_FALSE(Touch().GetTouchPointDeltaFromStart(5, distance, angle));
    m_Manager.SetAppFocus(true);

    // Thresholds: only their getters change.
    Touch().SetGestureStartDistanceThreshold(16, 2.5f);
    Touch().SetGestureStartDistanceThreshold(64, 7.0f);
    EXPECT_EQ(Touch().GetGestureStartDistanceThreshold(16), 2.5f);
    EXPECT_EQ(Touch().GetGestureStartDistanceThreshold(32), 0.1f);
    // A threshold set for 64 is not kept and reads back as 0, while 32 still has its default of
    // 0.1 after the change to 16.
    EXPECT_EQ(Touch().GetGestureStartDistanceThreshold(64), 0.0f);
}

// No screen size is set here, so there is nothing to normalise by and distances come out as 0. The
// test calls OnTouchDown and OnTouchMove to fill the table and then passes the matching record to
// ProcessInput, which runs the gesture step.
TEST(TouchManagerTest, NoUISizeGivesZeroDistances)
{
    KilnUI::KilnUI_UIManager manager;
    TouchManager& touch = *manager.GetTouchManager();
    touch.Reset();
    touch.OnTouchDown(1, 0, 0);
    touch.OnTouchDown(2, 500, 0);
    EXPECT_FALSE(touch.ProcessInput(InputStruct::Pointer(29, 500, 0)));
    EXPECT_EQ(KilnUI::GetTouchPoints().pinchStartDistance, 0.0f);
    touch.OnTouchMove(2, 900, 0);
    // The move is consumed as a two-finger drag even without a UI size; only the stretch depends
    // on the distance.
    EXPECT_TRUE(touch.ProcessInput(InputStruct::Pointer(28, 900, 0)));
    EXPECT_FALSE(touch.IsInGesture(TouchManager::kStretching)) << "distances are 0 before a UI size";
    touch.Reset();
}

// The points are process-wide: a UI manager that goes without its shutdown (a failed start,
// a second manager of a tool) must not hand its fingers to the next one, whose first touch
// would otherwise be a third finger (Escape) instead of a tracked point.
TEST(TouchManagerTest, AManagerThatGoesLeavesNoPointsBehind)
{
    {
        KilnUI::KilnUI_UIManager first;
        first.GetTouchManager()->Reset();
        first.GetTouchManager()->OnTouchDown(1, 10, 10);
        first.GetTouchManager()->OnTouchDown(2, 20, 20);
        ASSERT_EQ(first.GetTouchManager()->GetTouchPointCount(), 2u);
    }
    // Checked before the second manager exists, so it is the end of the first one that emptied the
    // table.
    EXPECT_EQ(KilnUI::GetTouchPoints().count, 0);
    KilnUI::KilnUI_UIManager second;
    // Reset is left out on purpose of the check: calling it before this touch would hide any
    // points left over from the first manager.
    second.GetTouchManager()->OnTouchDown(3, 30, 30);
    EXPECT_EQ(second.GetTouchManager()->GetTouchPointCount(), 1u);
    EXPECT_EQ(second.GetTouchManager()->GetTouchPointIDByIndex(0), 3);
    second.GetTouchManager()->Reset();
}

namespace
{
// Runs the touch manager's Lua methods in a real script state. The manager is exposed in a global
// table named managers, scripts reach it from there, and error reports are collected in m_Reports.
class TouchLua : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KilnUI::RegisterTouchManagerLuaType();
        // The sink holds a pointer to this fixture, so TearDown has to restore the previous one
        // before the fixture goes away.
        m_Previous = LuaSystem::SetErrorSink(
            {this, [](void* object, const char* text) { static_cast<TouchLua*>(object)->m_Reports.push_back(text); }});
        m_pSystem = std::make_unique<LuaSystem::LuaScriptSystem>(&LuaSystem::LuaAllocator, 110, 5);
        m_pThread.reset(m_pSystem->CreateContext(0));
        m_pThread->SetupEnvironment(LuaSystem::kSandboxRestricted);
        m_pManager = std::make_unique<KilnUI::KilnUI_UIManager>();
        m_pManager->GetTouchManager()->Reset();
        LuaSystem::ScopedLock lua;
        lua_newtable(Thread());
        lua_setglobal(Thread(), "managers");
        lua_getglobal(Thread(), "managers");
        // The table wrapper is built from the top of the Lua stack and used after the pop, so
        // ExposeManagers works without the stack slot, and the stack ends up balanced.
        Lua::Table table(Thread(), -1);
        lua_pop(Thread(), 1);
        m_pManager->ExposeManagers(table);
    }
    void TearDown() override
    {
        // Takes things down in the reverse order of SetUp: the manager that was exposed to Lua,
        // then the thread, then the system that created it. The sink is restored last, so a report
        // made on the way still has a place to go.
        m_pManager->GetTouchManager()->Reset();
        m_pManager.reset();
        m_pThread.reset();
        m_pSystem.reset();
        LuaSystem::RestoreErrorSink(m_Previous);
    }
    lua_State* Thread() const { return m_pThread->GetThread(); }
    bool Run(const std::string& code)
    {
        KilnUI::ScopedUILock ui;
        return LuaSystem::RunBuffer(Thread(), code.data(), code.size(), "@touch");
    }
    // Passes the result through the Lua global r as text, so one comparison fits every type. If
    // the chunk fails, the function returns before reading r, which would still hold the previous
    // result.
    std::string Eval(const std::string& expression)
    {
        if (!Run("r = tostring(" + expression + ")"))
            return "<failed>";
        LuaSystem::ScopedLock lua;
        lua_getglobal(Thread(), "r");
        // The pointer from lua_tostring is only good while the value is on the stack, so the text
        // is copied before the pop.
        std::string text = lua_tostring(Thread(), -1) ? lua_tostring(Thread(), -1) : "<nil>";
        lua_pop(Thread(), 1);
        return text;
    }

    std::unique_ptr<LuaSystem::LuaScriptSystem> m_pSystem;
    std::unique_ptr<LuaSystem::LuaThread> m_pThread;
    std::unique_ptr<KilnUI::KilnUI_UIManager> m_pManager;
    LuaSystem::ErrorSink m_Previous;
    std::vector<std::string> m_Reports;
};
} // namespace

TEST_F(TouchLua, MethodTableAndCalls)
{
    ASSERT_TRUE(Run("tm = managers.TouchManager"));
    // Each method is read without being called, and its text form is compared. Some methods show a
    // full typed signature and the others only their name after CFunction.
    const struct
    {
        const char* method;
        const char* signature;
    } kRows[] = {
        {"GetGestureDistance", "CFunction: GetGestureDistance"},
        {"GetGestureStartDistanceThreshold", "CFunction: GetGestureStartDistanceThreshold"},
        {"GetToolTipPoint", "CFunction: GetToolTipPoint"},
        {"GetTouchPointCount", "uint GetTouchPointCount( void ) const"},
        {"GetTouchPointDeltaFromStart", "CFunction: GetTouchPointDeltaFromStart"},
        {"GetTouchPointIDByIndex", "int GetTouchPointIDByIndex( uint ) const"},
        {"GetTouchPointLocation", "CFunction: GetTouchPointLocation"},
        {"GetTouchPointMaxDeltaFromStart", "CFunction: GetTouchPointMaxDeltaFromStart"},
        {"IsAnyGestureStarted", "bool IsAnyGestureStarted( void ) const"},
        {"IsInAnyGesture", "bool IsInAnyGesture( void ) const"},
        {"IsInGesture", "CFunction: IsInGesture"},
        {"SetGestureStartDistanceThreshold", "CFunction: SetGestureStartDistanceThreshold"},
        {"WasAnyGestureStarted", "bool WasAnyGestureStarted( void ) const"},
        {"WasInAnyGesture", "bool WasInAnyGesture( void ) const"},
        {"WasInGesture", "CFunction: WasInGesture"},
    };
    for (const auto& row : kRows)
        EXPECT_EQ(Eval(std::string("tm.") + row.method), row.signature);

    TouchManager& touch = *m_pManager->GetTouchManager();
    touch.OnTouchDown(7, 30, 40);
    // Moves the finger by (3, -4), which gives the distance of 5 checked below and a y of 36.
    touch.OnTouchMove(7, 33, 36);
    EXPECT_EQ(Eval("tm:GetTouchPointCount()"), "1");
    EXPECT_EQ(Eval("tm:GetTouchPointIDByIndex(0)"), "7");
    EXPECT_EQ(Eval("tm:GetTouchPointIDByIndex(-1)"), "-1");
    // Counting with select tells a call that returns nothing from one that returns nil, and it
    // also works where tostring would fail for lack of an argument.
    EXPECT_EQ(Eval("select('#', tm:GetTouchPointLocation(7))"), "2");
    EXPECT_EQ(Eval("select(2, tm:GetTouchPointLocation(7))"), "36");
    EXPECT_EQ(Eval("select('#', tm:GetTouchPointLocation())"), "0") << "a missing id is 0";
    EXPECT_EQ(Eval("tm:GetTouchPointDeltaFromStart(7)"), "5");
    EXPECT_EQ(Eval("tm:IsInGesture(8)"), "true");
    EXPECT_EQ(Eval("tm:IsInGesture(16.9)"), "false");
    // 0.25 is exact in binary, so its text form is the same after the trip through a float.
    ASSERT_TRUE(Run("tm:SetGestureStartDistanceThreshold(32, 0.25)"));
    EXPECT_EQ(Eval("tm:GetGestureStartDistanceThreshold(32)"), "0.25");
    // The dot call passes a plain table as self. The method returns no values instead of raising
    // an error, which Eval would show as a failure.
    EXPECT_EQ(Eval("select('#', tm.IsInGesture({}, 8))"), "0") << "a self that is not a touch manager";

    m_Reports.clear();
    // With a dot call tm itself is one of the counted values, so this line passes 2 where 1 is
    // expected. The next line passes only tm and lacks the index.
    Run("tm.GetTouchPointCount(tm, 1)");
    Run("tm.GetTouchPointIDByIndex(tm)");
    std::string all;
    // The reports are joined and searched, so the test doesn't depend on how many there are or
    // what text surrounds the message.
    for (const std::string& report : m_Reports)
        all += report + "\n";
    EXPECT_NE(all.find("TouchManager::GetTouchPointCount could not be called: 2 values on stack.  Expected 1 "
                       "parent table and no arguments."),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("TouchManager::GetTouchPointIDByIndex could not be called: 1 values on stack.  Expected 1 "
                       "parent table and 1 argument."),
              std::string::npos)
        << all;
}
