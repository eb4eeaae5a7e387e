// Host events turned into UI input records: key state, the console key, the keyboard and drag
// focus, buttons, wheel and pointer, and what becomes an orphan.
#include "AppHost/HostEvent.h"
#include "KilnUI/Controls/EditBox/EditBoxControl.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Input/KeyState.h"
#include "KilnUI/Input/KeyboardLayout.h"
#include "KilnUI/Input/TranslateAppInput.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/UIManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using AppHost::HostEventType;
using KilnUI::InputStruct;

// Stands in for the real routing: each record handed over is kept and the answer is whatever
// `takes` says. With `takes` false a refused record goes on to the orphan path, which the
// listeners below can see.
class XlateManager : public KilnUI::KilnUI_UIManager
{
public:
    bool ProcessInput(const InputStruct& input) override
    {
        routed.push_back(input);
        return takes;
    }
    void SetAppFocus(bool focus) override { focusCalls.push_back(focus); }
    bool GetEnableDebugMenu() const override { return debugMenu; }

    std::vector<InputStruct> routed;
    std::vector<bool> focusCalls;
    bool takes = true;
    bool debugMenu = false;
};

// A keyboard focus that logs each call as text, so order and arguments are compared in one go.
// `accepts` decides whether the key stops here or goes on to the manager's routing.
class XlateEditBox : public KilnUI::EditBoxControl
{
public:
    bool HandleCharacter(uint16_t character) override
    {
        lines.push_back("char " + std::to_string(character));
        return accepts;
    }
    bool HandleKeyDown(int32_t code, bool alreadyDown) override
    {
        // The suffix comes from the translation's own key table, so the log tells a first press
        // from a repeat.
        lines.push_back("down " + std::to_string(code) + (alreadyDown ? " again" : ""));
        return accepts;
    }
    bool HandleKeyUp(int32_t code) override
    {
        lines.push_back("up " + std::to_string(code));
        return accepts;
    }
    void TestDropFocus() override { lines.push_back("drop?"); }
    std::vector<std::string> lines;
    bool accepts = true;
};

// Answers false to all input on purpose: the drag test still expects the event to count as taken,
// so this result must not decide it.
class XlateDragTarget : public KilnUI::ControlBase
{
public:
    bool ProcessInput(const InputStruct& input, const ZhqVector2&) override
    {
        types.push_back(input.GetMessageType());
        return false;
    }
    std::vector<uint32_t> types;
};

// The UI events seen: "orphan <type>", "forced <type>", "toggle".
std::vector<std::string>& XlateEvents()
{
    // The listeners are plain functions subscribed with a null context, so they have no fixture to
    // write to and share this one log. It outlives a test, which is why SetUp clears it.
    static std::vector<std::string> events;
    return events;
}
void XlateOnOrphan(void*, const void* payload)
{
    InputStruct input;
    // The payload holds the record as raw bytes. Copying them into a real InputStruct allows its
    // getters to be used; the listener must be subscribed to an event whose payload is
    // UIE_InputData, as the void pointer is not checked.
    std::memcpy(&input, static_cast<const UIEvent::UIE_InputData*>(payload)->m_aRecord, sizeof input);
    XlateEvents().push_back("orphan " + std::to_string(input.GetMessageType()) + " " + std::to_string(input.GetKey()));
}
void XlateOnForced(void*, const void* payload)
{
    InputStruct input;
    std::memcpy(&input, static_cast<const UIEvent::UIE_InputData*>(payload)->m_aRecord, sizeof input);
    XlateEvents().push_back("forced " + std::to_string(input.GetMessageType()));
}
void XlateOnToggle(void*, const void*)
{
    // The toggle is logged by name alone, since nothing in its payload is read.
    XlateEvents().push_back("toggle");
}

// Key state, event system, global manager and the event log all live outside the fixture, so both
// SetUp and TearDown reset what they can, and no test sees keys or events of another.
class InputTranslation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KilnUI::UIEventSystem::ResetForTests();
        KilnUI::ResetKeyStateForTests();
        XlateEvents().clear();
        Events::Subscribe<UIEvent::OrphanUserInput>(Events::ListenerDelegate(nullptr, &XlateOnOrphan));
        Events::Subscribe<UIEvent::ForcedButtonUp>(Events::ListenerDelegate(nullptr, &XlateOnForced));
        Events::Subscribe<UIEvent::ToggleDebugUI>(Events::ListenerDelegate(nullptr, &XlateOnToggle));
        // At scale 1 host positions and UI positions are the same numbers, which the touch test
        // relies on; the pointer test sets a scale of 2 itself.
        m_Manager.SetScreenSize(TZhqInt2{800, 600}, 1.0f);
        KilnUI::KilnUI_UIManager::SetGlobal(&m_Manager);
    }
    void TearDown() override
    {
        // Tests give the focus to controls that are locals of the test body, so neither focus may
        // stay set past the test.
        m_Manager.SetKeyboardFocus(nullptr);
        m_Manager.SetDragFocus(nullptr);
        // The global pointer is cleared here because m_Manager is destroyed with the fixture,
        // after TearDown.
        KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
        KilnUI::UIEventSystem::ResetForTests();
        KilnUI::ResetKeyStateForTests();
    }
    // Published events since the last call.
    std::vector<std::string> Events()
    {
        // Orphans and forced ups reach the listeners only on publishing. The swap then empties the
        // shared log, so a second call returns just what came later.
        KilnUI::UIEventSystem::Publish();
        std::vector<std::string> events;
        events.swap(XlateEvents());
        return events;
    }
    template <typename T> static T Make(HostEventType type)
    {
        // Value initialisation gives the fields a test leaves alone a defined value, and `size` is
        // that of the concrete struct T.
        T event{};
        event.type = type;
        event.size = sizeof(T);
        return event;
    }
    bool Key(HostEventType type, int32_t code)
    {
        // The two directions are separate structs. Whatever is not KeyDown is built as a key-up
        // event, so only these two types may be passed.
        if (type == HostEventType::KeyDown)
        {
            auto event = Make<AppHost::HostEventKeyDown>(type);
            event.keyCode = code;
            return KilnUI::TranslateAppInput(event);
        }
        auto event = Make<AppHost::HostEventKeyUp>(type);
        event.keyCode = code;
        return KilnUI::TranslateAppInput(event);
    }
    // `action` is the host's number for button and direction together; the table in the mouse
    // button test lists 1 to 9 with their record types.
    bool Button(int32_t action)
    {
        auto event = Make<AppHost::HostEventMouseButton>(HostEventType::MouseButton);
        event.action = action;
        return KilnUI::TranslateAppInput(event);
    }
    bool Move(int32_t x, int32_t y)
    {
        auto event = Make<AppHost::HostEventMouseMove>(HostEventType::MouseMove);
        event.x = x;
        event.y = y;
        return KilnUI::TranslateAppInput(event);
    }

    XlateManager m_Manager;
};

TEST_F(InputTranslation, FocusChangesClearTheKeyTable)
{
    Key(HostEventType::KeyDown, AppHost::KEY_A);
    EXPECT_TRUE(KilnUI::IsKeyDown(AppHost::KEY_A));
    for (HostEventType kind : {HostEventType::Deactivated, HostEventType::Activated})
    {
        // B is pressed anew in each pass. Without that the table would already be empty after
        // Deactivated, and the Activated pass would prove nothing.
        Key(HostEventType::KeyDown, AppHost::KEY_B);
        // The press of B was routed, so it is dropped here; the check below then shows that the
        // focus event itself makes no record.
        m_Manager.routed.clear();
        EXPECT_TRUE(KilnUI::TranslateAppInput(Make<AppHost::HostEvent>(kind)));
        EXPECT_FALSE(KilnUI::IsKeyDown(AppHost::KEY_A));
        EXPECT_FALSE(KilnUI::IsKeyDown(AppHost::KEY_B));
        EXPECT_TRUE(m_Manager.routed.empty());
    }
    // One call per event, in loop order: false for Deactivated, true for Activated.
    EXPECT_EQ(m_Manager.focusCalls, (std::vector<bool>{false, true}));
    // A key held across the loss reads up until pressed again; a new press is not "again".
    XlateEditBox box;
    box.accepts = true;
    m_Manager.SetKeyboardFocus(&box);
    EXPECT_TRUE(Key(HostEventType::KeyDown, AppHost::KEY_B));
    // B went down twice in the loop and was never released, yet this press is logged as "down 2"
    // without "again", because the focus events cleared its entry.
    EXPECT_EQ(box.lines, (std::vector<std::string>{"down 2"}));
}

TEST_F(InputTranslation, KeysReachTheFocusOrTheRouting)
{
    XlateEditBox box;
    // Without a focus: a character record with the code, keys with modifiers and the
    // character byte of the US layout.
    auto character = Make<AppHost::HostEventChar>(HostEventType::Char);
    // A value above 8 bits, to show that the character is not cut to a byte. In decimal it is
    // 9786, as the edit box logs it further down.
    character.character = 0x263A;
    EXPECT_TRUE(KilnUI::TranslateAppInput(character));
    Key(HostEventType::KeyDown, AppHost::KEY_SHIFT);
    Key(HostEventType::KeyDown, AppHost::KEY_1);
    // Shift goes up before the 1 does. Modifiers are read as each event arrives, so record 2 (1
    // down) has shift and '!', while record 4 (1 up) has neither and carries '1'.
    Key(HostEventType::KeyUp, AppHost::KEY_SHIFT);
    Key(HostEventType::KeyUp, AppHost::KEY_1);
    ASSERT_EQ(m_Manager.routed.size(), 5u);
    EXPECT_EQ(m_Manager.routed[0].GetMessageType(), 2u);
    EXPECT_EQ(m_Manager.routed[0].GetKey(), 0x263Au);
    EXPECT_EQ(m_Manager.routed[2].GetMessageType(), 0u);
    EXPECT_EQ(m_Manager.routed[2].GetKey(), uint32_t(AppHost::KEY_1));
    EXPECT_TRUE(m_Manager.routed[2].IsShiftDown());
    EXPECT_EQ(m_Manager.routed[2].GetCharacter(), uint32_t('!'));
    EXPECT_EQ(m_Manager.routed[4].GetMessageType(), 1u);
    EXPECT_FALSE(m_Manager.routed[4].IsShiftDown());
    EXPECT_EQ(m_Manager.routed[4].GetCharacter(), uint32_t('1'));

    // A focus that accepts takes everything; one that refuses lets it through.
    m_Manager.routed.clear();
    m_Manager.SetKeyboardFocus(&box);
    EXPECT_TRUE(KilnUI::TranslateAppInput(character));
    EXPECT_TRUE(Key(HostEventType::KeyDown, AppHost::KEY_C));
    // A second press without a release between them: the focus is told "again" but still gets the
    // call, so repeats are not filtered for keyboard keys as they are for pad buttons.
    EXPECT_TRUE(Key(HostEventType::KeyDown, AppHost::KEY_C));
    EXPECT_TRUE(Key(HostEventType::KeyUp, AppHost::KEY_C));
    EXPECT_TRUE(m_Manager.routed.empty());
    EXPECT_EQ(box.lines, (std::vector<std::string>{"char 9786", "down 3", "down 3 again", "up 3"}));
    // Now both refuse. The press goes to the edit box, then once to the routing, and ends as
    // "orphan 0 4": record type 0 for key down, key 4 for D.
    box.accepts = false;
    m_Manager.takes = false;
    EXPECT_FALSE(Key(HostEventType::KeyDown, AppHost::KEY_D));
    EXPECT_EQ(m_Manager.routed.size(), 1u);
    EXPECT_EQ(Events(), (std::vector<std::string>{"orphan 0 4"}));
}

TEST_F(InputTranslation, ConsoleKeyTogglesOnlyWithoutShiftOrControl)
{
    EXPECT_TRUE(Key(HostEventType::KeyDown, AppHost::KEY_TILDE));
    EXPECT_EQ(m_Manager.routed.size(), 1u); // no debug menu: an ordinary key
    // Released so that the next press is a new one and not a repeat of the first.
    Key(HostEventType::KeyUp, AppHost::KEY_TILDE);
    m_Manager.routed.clear();
    m_Manager.debugMenu = true;
    EXPECT_TRUE(Key(HostEventType::KeyDown, AppHost::KEY_TILDE));
    EXPECT_TRUE(m_Manager.routed.empty());
    // Events() would publish first and hide the timing, so the log is read directly.
    EXPECT_EQ(XlateEvents(), (std::vector<std::string>{"toggle"})); // raised, before any publish
    XlateEvents().clear();
    for (int32_t modifier : {AppHost::KEY_SHIFT, AppHost::KEY_CONTROL})
    {
        // The modifier press is routed as well, hence the clear after it; the single record
        // checked below is the console key's.
        Key(HostEventType::KeyDown, modifier);
        m_Manager.routed.clear();
        EXPECT_TRUE(Key(HostEventType::KeyDown, AppHost::KEY_TILDE));
        ASSERT_EQ(m_Manager.routed.size(), 1u);
        EXPECT_EQ(m_Manager.routed[0].GetMessageType(), 0u);
        Key(HostEventType::KeyUp, modifier);
    }
    // Publishes and finds nothing: no toggle was raised with a modifier held, and since `takes` is
    // true there are no orphans either.
    EXPECT_TRUE(Events().empty());
}

TEST_F(InputTranslation, KeyCodesOutsideTheTableAreRoutedButNotRecorded)
{
    // Both sides of the table are tried, near and far: a negative code must be caught before it is
    // used as an index just as one past the end is.
    for (int32_t code : {-1, -100000, 165, 1000})
    {
        m_Manager.routed.clear();
        EXPECT_TRUE(Key(HostEventType::KeyDown, code)) << code;
        EXPECT_FALSE(KilnUI::IsKeyDown(code));
        ASSERT_EQ(m_Manager.routed.size(), 1u);
        // The key field is unsigned, so -1 comes out as 0xFFFFFFFF. The code is passed on bit for
        // bit and not clamped.
        EXPECT_EQ(m_Manager.routed[0].GetKey(), static_cast<uint32_t>(code));
        EXPECT_EQ(m_Manager.routed[0].GetCharacter(), 0u);
        auto pad = Make<AppHost::HostEventPadButtonDown>(HostEventType::PadButtonDown);
        pad.keyCode = code;
        EXPECT_TRUE(KilnUI::TranslateAppInput(pad));
        EXPECT_TRUE(KilnUI::TranslateAppInput(pad)); // not recorded, so never swallowed
        // One record from the key press and two from the pad presses. For a code inside the table
        // the second pad press would add none.
        EXPECT_EQ(m_Manager.routed.size(), 3u);
    }
    // The count itself is the first code past the end, so it reads as up.
    EXPECT_FALSE(KilnUI::IsKeyDown(AppHost::kKeyCodeCount));
}

TEST_F(InputTranslation, PadButtonsAndSticks)
{
    auto down = Make<AppHost::HostEventPadButtonDown>(HostEventType::PadButtonDown);
    down.keyCode = AppHost::KEY_PAD_A;
    down.doublePress = true;
    EXPECT_TRUE(KilnUI::TranslateAppInput(down));
    // Swallowed means it answers true but makes no record. Five events are sent in this test and
    // four records come out: press, release and the two stick moves.
    EXPECT_TRUE(KilnUI::TranslateAppInput(down)); // already down: swallowed
    auto up = Make<AppHost::HostEventPadButtonUp>(HostEventType::PadButtonUp);
    up.keyCode = AppHost::KEY_PAD_A;
    EXPECT_TRUE(KilnUI::TranslateAppInput(up));
    auto stick = Make<AppHost::HostEventPadStick>(HostEventType::PadStick);
    stick.stick = 1;
    stick.x = -0.25f;
    stick.y = 0.75f;
    EXPECT_TRUE(KilnUI::TranslateAppInput(stick));
    // A stick number of 7 is still taken and routed, but its record carries key 0 instead of 7.
    stick.stick = 7;
    EXPECT_TRUE(KilnUI::TranslateAppInput(stick));
    ASSERT_EQ(m_Manager.routed.size(), 4u);
    EXPECT_EQ(m_Manager.routed[0].GetMessageType(), 9u);
    // The press with doublePress set carries 0x06 and the release 0x04, so the two differ in bit
    // 0x02.
    EXPECT_EQ(m_Manager.routed[0].GetFlags(), 0x06u);
    EXPECT_EQ(m_Manager.routed[1].GetMessageType(), 10u);
    EXPECT_EQ(m_Manager.routed[1].GetFlags(), 0x04u);
    EXPECT_FALSE(KilnUI::IsKeyDown(AppHost::KEY_PAD_A));
    EXPECT_EQ(m_Manager.routed[2].GetMessageType(), 11u);
    EXPECT_EQ(m_Manager.routed[2].GetKey(), 1u);
    // The stick values must pass through unchanged. Exact comparison is fine because -0.25 and
    // 0.75 have exact binary forms.
    EXPECT_EQ(m_Manager.routed[2].GetAnalogFirst(), -0.25f);
    EXPECT_EQ(m_Manager.routed[2].GetAnalogSecond(), 0.75f);
    EXPECT_EQ(m_Manager.routed[3].GetKey(), 0u);
}

TEST_F(InputTranslation, PointerPositionWheelAndDragFocus)
{
    m_Manager.SetPixelScale(2.0f);
    m_Manager.SetScreenSize(TZhqInt2{800, 600}, 2.0f); // UI size 400x300
    // Sets the old position for the next move's deltas. At scale 2 host position 200,100 becomes
    // 100,50 in UI units, and 100,160 becomes 50,80.
    EXPECT_TRUE(Move(200, 100));
    EXPECT_TRUE(Move(100, 160));
    ASSERT_EQ(m_Manager.routed.size(), 2u);
    // A reference into the vector, which may move its elements when the next event adds a record.
    // Read everything from it before another event is sent.
    const InputStruct& move = m_Manager.routed[1];
    EXPECT_EQ(move.GetMessageType(), 12u);
    EXPECT_EQ(move.GetX(), 50);
    EXPECT_EQ(move.GetY(), 80);
    // Old minus new in UI units: 100 - 50 = 50 across and 50 - 80 = -30 down.
    EXPECT_EQ(move.GetMouseDX(), 50); // old - new
    EXPECT_EQ(move.GetMouseDY(), -30);
    // The normalized deltas have the opposite sign and are fractions of the UI size: -50 / 400 =
    // -0.125 and 30 / 300 = 0.1.
    EXPECT_FLOAT_EQ(move.m_fNormalizedDX, -50.0f / 400.0f); // new - old
    EXPECT_FLOAT_EQ(move.m_fNormalizedDY, 30.0f / 300.0f);
    EXPECT_FLOAT_EQ(move.m_fNormalizedX, 50.0f / 400.0f);

    auto wheel = Make<AppHost::HostEventMouseWheel>(HostEventType::MouseWheel);
    wheel.delta = -120;
    // This press is routed too and becomes record 2, so the wheel records are 3 and 4.
    Key(HostEventType::KeyDown, AppHost::KEY_CONTROL);
    EXPECT_TRUE(KilnUI::TranslateAppInput(wheel));
    wheel.horizontal = true;
    // Wider than 16 bits on purpose: only the low half is kept, so 0x12345 is read back as 0x2345.
    // The -120 above fits and keeps its sign.
    wheel.delta = 0x12345;
    EXPECT_TRUE(KilnUI::TranslateAppInput(wheel));
    ASSERT_EQ(m_Manager.routed.size(), 5u);
    EXPECT_EQ(m_Manager.routed[3].GetMessageType(), 22u);
    EXPECT_EQ(m_Manager.routed[3].GetWheel(), -120);
    EXPECT_TRUE(m_Manager.routed[3].IsControlDown());
    EXPECT_EQ(m_Manager.routed[4].GetMessageType(), 23u);
    EXPECT_EQ(m_Manager.routed[4].GetWheel(), 0x2345);

    // Positions far outside any screen wrap to 16 bits instead of overflowing.
    EXPECT_TRUE(Move(INT32_MAX, INT32_MIN));

    // The drag focus takes moves and buttons; routing never sees them.
    XlateDragTarget drag;
    m_Manager.SetDragFocus(&drag);
    // With the routing refusing, a leak past the drag focus would show as a record and as an
    // orphan. Both calls return true although the drag target itself answers false.
    m_Manager.takes = false;
    m_Manager.routed.clear();
    EXPECT_TRUE(Move(10, 10));
    EXPECT_TRUE(Button(1));
    EXPECT_TRUE(m_Manager.routed.empty());
    EXPECT_EQ(drag.types, (std::vector<uint32_t>{12, 13}));
    EXPECT_TRUE(Events().empty());
}

TEST_F(InputTranslation, MouseButtonsKeepBitsAndKeysAndPostForcedUps)
{
    struct Case
    {
        // The record type is the action plus 12 throughout the table: 1 gives 13 and 9 gives 21.
        int32_t action;
        uint32_t type;
        uint8_t bitsAfter; // from no button held
        int32_t key;       // entry set to down, -1 none
        bool forced;
    };
    // Three actions for each button. The first and third leave the button's bit set, the second
    // leaves it clear and is the one that also posts a forced up. A key of -1 means the entry is
    // not checked, not that it must be up.
    const Case cases[] = {
        {1, 13, 0x20, AppHost::KEY_LBUTTON, false}, {2, 14, 0x00, -1, true}, {3, 15, 0x20, -1, false},
        {4, 16, 0x40, AppHost::KEY_RBUTTON, false}, {5, 17, 0x00, -1, true}, {6, 18, 0x40, -1, false},
        {7, 19, 0x80, AppHost::KEY_MBUTTON, false}, {8, 20, 0x00, -1, true}, {9, 21, 0x80, -1, false},
    };
    m_Manager.takes = false;
    for (const Case& test : cases)
    {
        // The expected bits assume no button held. Without the reset the 0x20 left by action 3
        // would still be there at action 4, giving 0x60 instead of 0x40.
        KilnUI::ResetKeyStateForTests();
        m_Manager.routed.clear();
        EXPECT_FALSE(Button(test.action)) << test.action;
        EXPECT_EQ(KilnUI::GetMouseButtonBits(), test.bitsAfter) << test.action;
        if (test.key >= 0)
        {
            EXPECT_TRUE(KilnUI::IsKeyDown(test.key)) << test.action;
        }
        ASSERT_EQ(m_Manager.routed.size(), 1u);
        EXPECT_EQ(m_Manager.routed[0].GetMessageType(), test.type);
        // 0xE0 is the three button bits 0x20, 0x40 and 0x80 together. The held buttons are to be
        // had from GetMouseButtonBits, not from this record.
        EXPECT_EQ(m_Manager.routed[0].GetFlags() & 0xE0u, 0u); // button records carry no button bits
        std::vector<std::string> expected;
        if (test.forced)
            expected.push_back("forced " + std::to_string(test.type)); // posted before the record
        // The key is read back from the routed record, so this checks that the orphan carries the
        // same record and not which value that is.
        expected.push_back("orphan " + std::to_string(test.type) + " " + std::to_string(m_Manager.routed[0].GetKey()));
        EXPECT_EQ(Events(), expected) << test.action;
    }
    // Up clears the entry; X buttons and unknown actions are not for the UI, not even orphans.
    Button(1);
    Button(2);
    EXPECT_FALSE(KilnUI::IsKeyDown(AppHost::KEY_LBUTTON));
    // Drains the forced up and the two orphans left by the calls above, so that the empty check
    // below speaks only of the ignored actions.
    Events();
    m_Manager.routed.clear();
    for (int32_t action : {0, 10, 15, -3})
        EXPECT_FALSE(Button(action));
    EXPECT_TRUE(m_Manager.routed.empty());
    EXPECT_TRUE(Events().empty());
    // A left press asks the keyboard focus whether to drop it.
    XlateEditBox box;
    m_Manager.SetKeyboardFocus(&box);
    // The right press comes first and must not ask; the single "drop?" therefore belongs to the
    // left press.
    Button(4);
    Button(1);
    EXPECT_EQ(box.lines, (std::vector<std::string>{"drop?"}));
}

TEST_F(InputTranslation, TouchLeaveUnknownKindsAndPreProcessors)
{
    m_Manager.takes = false;
    auto touch = Make<AppHost::HostEventPointer>(HostEventType::PointerDown);
    touch.x = 30;
    touch.y = 40;
    touch.pointerId = 7;
    EXPECT_FALSE(KilnUI::TranslateAppInput(touch));
    touch.type = HostEventType::PointerMove;
    // The routing refused it, and it is still recorded as number 1, but the answer is true and no
    // orphan follows. Down and up of the same touch do become orphans.
    EXPECT_TRUE(KilnUI::TranslateAppInput(touch)); // never an orphan
    auto up = Make<AppHost::HostEventPointerUp>(HostEventType::PointerUp);
    up.pointerId = 7;
    EXPECT_FALSE(KilnUI::TranslateAppInput(up));
    EXPECT_FALSE(KilnUI::TranslateAppInput(Make<AppHost::HostEvent>(HostEventType::MouseLeave)));
    // A kind with no UI record: it never reaches the routing, so five events give four records. It
    // is still posted as an orphan with type 0 and key 0, the last entry in the list below.
    EXPECT_FALSE(KilnUI::TranslateAppInput(Make<AppHost::HostEvent>(HostEventType::Resize)));
    ASSERT_EQ(m_Manager.routed.size(), 4u);
    EXPECT_EQ(m_Manager.routed[0].GetMessageType(), 29u);
    EXPECT_EQ(m_Manager.routed[0].GetX(), 30);
    EXPECT_EQ(m_Manager.routed[0].GetTouchID(), 7);
    EXPECT_EQ(m_Manager.routed[1].GetMessageType(), 28u);
    EXPECT_EQ(m_Manager.routed[2].GetMessageType(), 30u);
    EXPECT_EQ(m_Manager.routed[2].GetTouchID(), 7);
    EXPECT_EQ(m_Manager.routed[3].GetMessageType(), 33u);
    // For a touch press the key field holds the position, y in the high 16 bits and x in the low:
    // 40 * 65536 + 30 = 2621470.
    EXPECT_EQ(Events(), (std::vector<std::string>{"orphan 29 " + std::to_string((40 << 16) | 30), "orphan 30 0",
                                                  "orphan 33 0", "orphan 0 0"}));

    // Without a UI manager nothing is taken.
    KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
    EXPECT_FALSE(Key(HostEventType::KeyDown, AppHost::KEY_E));
}

// Needs no fixture, as the shift state is passed in and not read from the key table.
TEST(KeyboardLayoutTest, MapsUsCharactersWithShift)
{
    struct Case
    {
        int32_t code;
        char plain;
        char shifted;
    };
    // A result of 0 means that the key has no character. That holds for function and number pad
    // keys and also for codes outside the table, which must not be used as an index.
    const Case cases[] = {
        {AppHost::KEY_A, 'a', 'A'},
        {AppHost::KEY_Z, 'z', 'Z'},
        {AppHost::KEY_0, '0', ')'},
        {AppHost::KEY_9, '9', '('},
        {AppHost::KEY_SPACE, ' ', ' '},
        {AppHost::KEY_SEMICOLON, ';', ':'},
        {AppHost::KEY_QUOTE, '\'', '"'},
        {AppHost::KEY_BACKSLASH, '\\', '|'},
        {AppHost::KEY_TILDE, '`', '~'},
        {AppHost::KEY_F1, 0, 0},
        {AppHost::KEY_NP_1, 0, 0},
        {AppHost::KEY_UNDERSCORE, 0, 0},
        {-1, 0, 0},
        {165, 0, 0},
    };
    for (const Case& test : cases)
    {
        // The cast matches the unsigned result, so the comparison does not depend on whether char
        // is signed.
        EXPECT_EQ(KilnUI::KeyboardLayout::MapCharacter(test.code, false), uint8_t(test.plain)) << test.code;
        EXPECT_EQ(KilnUI::KeyboardLayout::MapCharacter(test.code, true), uint8_t(test.shifted)) << test.code;
    }
}
} // namespace
