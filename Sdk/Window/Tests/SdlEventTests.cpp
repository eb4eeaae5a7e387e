// SDL events as window messages, without a display: the events are built by hand.
#include "Window/SdlEvents.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace SdlEventTests
{
using namespace Window;
using Window::Message;
using namespace Window::Sdl;

// Feeds hand-built SDL events through an event translator and compares the messages that come out
// with the ones Windows would send. Small builders fill the events, the fixture passes each with a
// target geometry to its translator, and key state is read back through the window layer. The
// translator remembers buttons, composition, focus, the mouse position and dropped files from one
// event to the next, so the order of events within a test matters. Each test starts with a new
// translator and a reset layer, and a test that needs a fresh start midway calls Reset.
constexpr Window::Handle kWindow = 0x100;

// A 640x360 window at (100, 50) whose client is 1280x720 pixels: a display scale of 2.
Target ScaledTarget()
{
    Target target;
    target.window = kWindow;
    // Left, top, right and bottom in screen pixels. The scale is the client's size over the
    // window's: 1280 / 640 = 2.
    target.client = Window::Rect{100, 50, 100 + 1280, 50 + 720};
    target.windowWidth = 640;
    target.windowHeight = 360;
    return target;
}

// Same client at the same place, but the window's size equals the client's, so the scale is 1 and
// coordinates pass through unchanged.
Target PlainTarget()
{
    Target target = ScaledTarget();
    target.windowWidth = 1280;
    target.windowHeight = 720;
    return target;
}

// Only the scancode of the keysym is filled. Its modifier mask stays zero, so Alt, Ctrl or Shift
// counts only when a test has sent that key down before.
SDL_Event KeyEvent(SDL_Scancode scancode, bool down, bool repeat = false)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    // SDL_Event is a union whose members all begin with the type, so this writes the same value to
    // the same bytes.
    event.key.type = event.type;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    return event;
}

// Position is in window points, not client pixels. A click count of 2 marks the second press of a
// double click. The state field stays zero, so down or up is told by the type alone.
SDL_Event ButtonEvent(uint8_t button, bool down, int32_t x, int32_t y, uint8_t clicks = 1)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.type = event.type;
    event.button.button = button;
    event.button.clicks = clicks;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// What the two numbers mean depends on the kind: width and height for a size change, x and y for a
// move, unused for a focus change.
SDL_Event WindowEvent(uint8_t kind, int32_t data1 = 0, int32_t data2 = 0)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

SDL_Event TextEvent(const char* text)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // Copies at most the event's fixed array and always terminates it. A longer text would be cut,
    // perhaps in the middle of a UTF-8 sequence, so test strings have to stay short.
    std::snprintf(event.text.text, sizeof(event.text.text), "%s", text);
    return event;
}

class SdlEvents : public ::testing::Test
{
protected:
    // Key state lives in the layer, outside the translator. Without the reset, a key that one test
    // leaves down, such as the left Ctrl at the end of the repeat test, would still be down in the
    // next.
    void SetUp() override { Window::ResetForTests(); }
    void TearDown() override { Window::ResetForTests(); }

    // The vector is new on each call, so its size counts the messages of this one event, while the
    // translator keeps what it remembers.
    std::vector<Message> Translate(const SDL_Event& event, const Target& target = PlainTarget())
    {
        std::vector<Message> out;
        translator.Translate(event, target, out);
        return out;
    }
    std::vector<Message> Key(SDL_Scancode scancode, bool down, bool repeat = false)
    {
        return Translate(KeyEvent(scancode, down, repeat));
    }
    // GetKeyState sets the top bit of its result for a key that is down, which makes the value
    // negative.
    static bool Down(uint32_t virtualKey) { return Window::GetKeyState(virtualKey) < 0; }

    EventTranslator translator;
};

// Both halves of lParam are signed 16-bit words. Without the cast an x of -6, stored as 0xFFFA,
// would read as 65530.
int32_t LowX(int64_t lParam)
{
    return int16_t(lParam & 0xFFFF);
}
int32_t HighY(int64_t lParam)
{
    return int16_t((lParam >> 16) & 0xFFFF);
}

struct KeyRow
{
    SDL_Scancode scancode;
    uint32_t virtualKey;
    const char* name;
};
// The macro pastes each row's name onto SDL_SCANCODE_, so a row named A gives SDL_SCANCODE_A and
// the text "A" for failure traces. A row added to the table is tested with no change here.
constexpr KeyRow kRows[] = {
#define X(name, virtualKey) {SDL_SCANCODE_##name, static_cast<uint32_t>(virtualKey), #name},
#include "Window/SdlKeys.def"
#undef X
};
} // namespace SdlEventTests

using namespace SdlEventTests;

// Every row: down and up come as the row's key (Shift, Ctrl and Alt as the shared key), with
// the transition bits Windows sets, and the key state follows. No scancode has two rows.
TEST_F(SdlEvents, EveryKeyRowGoesDownAndUp)
{
    std::set<int> scancodes;
    for (const KeyRow& row : kRows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(scancodes.insert(row.scancode).second);
        ASSERT_NE(row.virtualKey, 0u);
        ASSERT_EQ(VirtualKeyOfScancode(row.scancode), row.virtualKey);
        // Messages name the shared key while the state is kept for both: left Shift sends
        // VK_SHIFT, and VK_LSHIFT and VK_SHIFT both read as down.
        const uint32_t sent = MessageVirtualKey(row.virtualKey);
        const bool alt = sent == Window::VK_MENU;
        // VK_F1 + 9 is F10, which Windows sends as a system key even without Alt. Its lParam still
        // lacks the context bit, bit 29, which only Alt's own rows have here.
        const bool system = alt || row.virtualKey == Window::VK_F1 + 9;

        const std::vector<Message> down = Key(row.scancode, true);
        // Some keys, such as Backspace, add a WM_CHAR, so there may be more than one message; the
        // key message comes first.
        ASSERT_GE(down.size(), 1u);
        EXPECT_EQ(down[0].message, system ? Window::WM_SYSKEYDOWN : Window::WM_KEYDOWN);
        EXPECT_EQ(down[0].wParam, sent);
        EXPECT_EQ(down[0].lParam, alt ? (int64_t(1) << 29) | 1 : 1);
        EXPECT_TRUE(Down(row.virtualKey));
        EXPECT_TRUE(Down(sent));

        const std::vector<Message> up = Key(row.scancode, false);
        ASSERT_EQ(up.size(), 1u);
        EXPECT_EQ(up[0].message, system ? Window::WM_SYSKEYUP : Window::WM_KEYUP);
        EXPECT_EQ(up[0].wParam, sent);
        // A release has the previous state bit (30), the transition bit (31) and a repeat count of
        // 1. The mask leaves the other bits unchecked.
        EXPECT_EQ(up[0].lParam & ((int64_t(1) << 30) | (int64_t(1) << 31) | 1),
                  (int64_t(1) << 30) | (int64_t(1) << 31) | 1);
        // Each key has to be up again before the next row: an Alt still held would turn later rows
        // into system keys.
        EXPECT_FALSE(Down(row.virtualKey));
        EXPECT_FALSE(Down(sent));
    }
    EXPECT_EQ(VirtualKeyOfScancode(SDL_SCANCODE_UNKNOWN), 0u);
    EXPECT_TRUE(Key(SDL_SCANCODE_KP_EQUALSAS400, true).empty()); // no row: nothing is sent
}

TEST_F(SdlEvents, KnownKeysOfTheTable)
{
    // The values are written out here because the test of every row takes its expectations from
    // the table itself and would agree with a wrong value in it. Return and keypad Enter share
    // 0x0D: two scancodes may give one key.
    const struct
    {
        SDL_Scancode scancode;
        uint32_t virtualKey;
    } cases[] = {
        {SDL_SCANCODE_A, 'A'},
        {SDL_SCANCODE_Z, 'Z'},
        {SDL_SCANCODE_1, '1'},
        {SDL_SCANCODE_0, '0'},
        {SDL_SCANCODE_ESCAPE, 0x1B},
        {SDL_SCANCODE_RETURN, 0x0D},
        {SDL_SCANCODE_KP_ENTER, 0x0D},
        {SDL_SCANCODE_F12, 0x7B},
        {SDL_SCANCODE_KP_7, 0x67},
        {SDL_SCANCODE_GRAVE, 0xC0},
        {SDL_SCANCODE_PRINTSCREEN, 0x2C},
        {SDL_SCANCODE_RCTRL, 0xA3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VirtualKeyOfScancode(c.scancode), c.virtualKey) << SDL_GetScancodeName(c.scancode);
}

TEST_F(SdlEvents, ModifiersMakeSystemKeysAndStayDownWhileEitherSideIs)
{
    // Alt+Enter: a system key with the context bit, and no character.
    Key(SDL_SCANCODE_LALT, true);
    std::vector<Message> enter = Key(SDL_SCANCODE_RETURN, true);
    // Enter without Alt gives two messages, the key and its character, so a size of 1 shows that
    // the character is held back.
    ASSERT_EQ(enter.size(), 1u);
    EXPECT_EQ(enter[0].message, Window::WM_SYSKEYDOWN);
    EXPECT_EQ(enter[0].wParam, Window::VK_RETURN);
    EXPECT_NE(enter[0].lParam & (int64_t(1) << 29), 0);
    // Alt+F4 is what the window procedure closes on.
    std::vector<Message> f4 = Key(SDL_SCANCODE_F4, true);
    EXPECT_EQ(f4[0].message, Window::WM_SYSKEYDOWN);
    EXPECT_EQ(f4[0].wParam, Window::VK_F4);
    // Ctrl with Alt (AltGr) types: plain keys again.
    Key(SDL_SCANCODE_RCTRL, true);
    EXPECT_EQ(Key(SDL_SCANCODE_Q, true)[0].message, Window::WM_KEYDOWN);
    Key(SDL_SCANCODE_RCTRL, false);
    EXPECT_FALSE(Down(Window::VK_CONTROL));
    // Ctrl went up first, so Alt is alone again when its release arrives and counts as a system
    // key.
    EXPECT_EQ(Key(SDL_SCANCODE_LALT, false)[0].message, Window::WM_SYSKEYUP);
    EXPECT_FALSE(Down(Window::VK_MENU));

    // Both shifts down, one released: Shift is still down.
    Key(SDL_SCANCODE_LSHIFT, true);
    Key(SDL_SCANCODE_RSHIFT, true);
    Key(SDL_SCANCODE_LSHIFT, false);
    // The shared key depends on both sides: releasing one may clear it only when the other is up
    // as well.
    EXPECT_TRUE(Down(Window::VK_SHIFT));
    EXPECT_TRUE(Down(Window::VK_RSHIFT));
    EXPECT_FALSE(Down(Window::VK_LSHIFT));
    Key(SDL_SCANCODE_RSHIFT, false);
    EXPECT_FALSE(Down(Window::VK_SHIFT));
}

TEST_F(SdlEvents, RepeatSetsThePreviousStateBitAndRepeatsTheKeysCharacter)
{
    const std::vector<Message> first = Key(SDL_SCANCODE_BACKSPACE, true);
    // The key message, then its character. No text event is sent here, so the translator makes the
    // character from the key itself.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].lParam & (int64_t(1) << 30), 0);
    EXPECT_EQ(first[1].message, Window::WM_CHAR);
    EXPECT_EQ(first[1].wParam, 0x08u);
    // Bit 30 tells a repeat from a first press: 0 above, 1 here. The character comes again with
    // each repeat, which is what lets a held Backspace go on deleting.
    const std::vector<Message> again = Key(SDL_SCANCODE_BACKSPACE, true, true);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].message, Window::WM_KEYDOWN);
    EXPECT_NE(again[0].lParam & (int64_t(1) << 30), 0);
    EXPECT_EQ(again[1].message, Window::WM_CHAR);
    // Enter, Tab and Escape bring their characters too; Ctrl held, none.
    EXPECT_EQ(Key(SDL_SCANCODE_RETURN, true)[1].wParam, uint64_t(u'\r'));
    EXPECT_EQ(Key(SDL_SCANCODE_TAB, true)[1].wParam, uint64_t(u'\t'));
    EXPECT_EQ(Key(SDL_SCANCODE_ESCAPE, true)[1].wParam, 0x1Bu);
    Key(SDL_SCANCODE_LCTRL, true);
    EXPECT_EQ(Key(SDL_SCANCODE_RETURN, true).size(), 1u);
}

TEST_F(SdlEvents, TextBecomesOneCharacterPerUtf16Unit)
{
    // One message carries one UTF-16 unit, so the two bytes of é give one message and the four
    // bytes of the emoji give two. Bad input becomes U+FFFD and the text around it survives: a
    // stray FF, b and a cut-off C3 give three units. The literals are split around b because a hex
    // escape would take it as another digit.
    const struct
    {
        const char* utf8;
        std::u16string units;
    } cases[] = {
        {"a", u"a"},
        {"\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"}, // é €
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},     // one emoji, a surrogate pair
        {"x\ty\x7F", u"xy"},                       // control characters come with their keys
        {"\xFF"
         "b\xC3",
         u"\xFFFD"
         "b\xFFFD"},                 // broken UTF-8
        {"\xE0\x80\x80", u"\xFFFD"}, // an over-long form
        {"\xED\xA0\x80", u"\xFFFD"}, // an encoded surrogate
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.utf8);
        const std::vector<Message> out = Translate(TextEvent(c.utf8));
        std::u16string got;
        for (const Message& message : out)
        {
            EXPECT_EQ(message.message, Window::WM_CHAR);
            got += char16_t(message.wParam);
        }
        // Comparing the joined string checks the number of messages and their order at once.
        EXPECT_EQ(got, c.units);
    }
}

TEST_F(SdlEvents, CompositionStartsUpdatesAndEnds)
{
    SDL_Event edit{};
    edit.type = SDL_TEXTEDITING;
    std::snprintf(edit.edit.text, sizeof(edit.edit.text), "%s", "\xE3\x81\x8B"); // か
    // The cursor stands after the first character; the query for the cursor position below has to
    // give this 1 back.
    edit.edit.start = 1;
    std::vector<Message> out = Translate(edit);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].message, Window::WM_IME_STARTCOMPOSITION);
    EXPECT_EQ(out[1].message, Window::WM_IME_COMPOSITION);
    EXPECT_EQ(out[1].lParam, int64_t(Window::GCS_COMPSTR | Window::GCS_CURSORPOS));
    const uint64_t context = Window::ImmGetContext(kWindow);
    (void)context; // the window record is not needed for the string itself
    char16_t text[4] = {};
    // The result counts bytes, not characters: the one UTF-16 unit takes 2.
    EXPECT_EQ(Window::ImmGetCompositionString(1, Window::GCS_COMPSTR, text, sizeof(text)), 2);
    EXPECT_EQ(text[0], u'\u304B');
    // The position is the return value itself, so no buffer is needed.
    EXPECT_EQ(Window::ImmGetCompositionString(1, Window::GCS_CURSORPOS, nullptr, 0), 1);

    out = Translate(edit); // an update: no second start
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, Window::WM_IME_COMPOSITION);

    // An empty text ends the composition: there is an end message and no further update.
    edit.edit.text[0] = '\0';
    out = Translate(edit);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, Window::WM_IME_ENDCOMPOSITION);
    // With no composition open the answer is negative, which a caller can tell from a length of 0.
    EXPECT_LT(Window::ImmGetCompositionString(1, Window::GCS_COMPSTR, nullptr, 0), 0);
    // The same empty edit with nothing open sends nothing, so each end message has its start.
    EXPECT_TRUE(Translate(edit).empty());
}

// Window points to client pixels through the display's scale, rounding down, also outside.
TEST_F(SdlEvents, MouseCoordinatesAreClientPixels)
{
    const struct
    {
        Target target;
        int32_t x, y, clientX, clientY;
    } cases[] = {
        {PlainTarget(), 10, 20, 10, 20},  {ScaledTarget(), 10, 20, 20, 40}, {ScaledTarget(), 639, 359, 1278, 718},
        {ScaledTarget(), -3, -1, -6, -2}, {ScaledTarget(), 0, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        int32_t x = 0, y = 0;
        // Each case goes through the mapping directly and then through a motion event, so a fault
        // in the arithmetic can be told from one in the packing of lParam.
        WindowToClient(c.target, c.x, c.y, x, y);
        EXPECT_EQ(x, c.clientX);
        EXPECT_EQ(y, c.clientY);
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.x = c.x;
        motion.motion.y = c.y;
        const std::vector<Message> out = Translate(motion, c.target);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].message, Window::WM_MOUSEMOVE);
        EXPECT_EQ(LowX(out[0].lParam), c.clientX);
        EXPECT_EQ(HighY(out[0].lParam), c.clientY);
    }
    // A 1.5 scale: 3 client pixels for 2 window units.
    Target odd = PlainTarget();
    // Integer division gives 853, so the scale is slightly over 1.5: 101 * 1280 / 853 is 151.56,
    // rounded down to 151.
    odd.windowWidth = 1280 * 2 / 3;
    int32_t x = 0, y = 0;
    WindowToClient(odd, 101, 0, x, y);
    EXPECT_EQ(x, 151);
}

TEST_F(SdlEvents, ButtonsCarryTheirMessagesAndHeldButtons)
{
    const struct
    {
        uint8_t button;
        uint32_t down;
        uint64_t held;
        uint64_t high;
    } cases[] = {
        {SDL_BUTTON_LEFT, Window::WM_LBUTTONDOWN, MK_LBUTTON, 0},
        {SDL_BUTTON_RIGHT, Window::WM_RBUTTONDOWN, MK_RBUTTON, 0},
        {SDL_BUTTON_MIDDLE, Window::WM_MBUTTONDOWN, MK_MBUTTON, 0},
        {SDL_BUTTON_X1, Window::WM_XBUTTONDOWN, MK_XBUTTON1, uint64_t(Window::XBUTTON1) << 16},
        {SDL_BUTTON_X2, Window::WM_XBUTTONDOWN, MK_XBUTTON2, uint64_t(Window::XBUTTON2) << 16},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.button));
        std::vector<Message> out = Translate(ButtonEvent(c.button, true, 30, 40), ScaledTarget());
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].message, c.down);
        // The low word holds the buttons that are down, including the one just pressed. The two X
        // buttons share one message, and the high word tells which it was.
        EXPECT_EQ(out[0].wParam, c.held | c.high);
        EXPECT_EQ(LowX(out[0].lParam), 60);
        EXPECT_EQ(HighY(out[0].lParam), 80);
        out = Translate(ButtonEvent(c.button, false, 30, 40), ScaledTarget());
        // Windows numbers a button's messages in a row: down, up, double click. WM_LBUTTONDOWN is
        // 0x201, so up is 0x202 and the double click 0x203.
        EXPECT_EQ(out[0].message, c.down + 1);
        EXPECT_EQ(out[0].wParam, c.high); // released: no longer held
        // The second click of a double click.
        out = Translate(ButtonEvent(c.button, true, 30, 40, 2), ScaledTarget());
        EXPECT_EQ(out[0].message, c.down + 2);
        // Lets the button go, or its bit would show among the held buttons of the next case.
        Translate(ButtonEvent(c.button, false, 30, 40, 2), ScaledTarget());
    }
    // Held buttons and Shift show in a move.
    Translate(ButtonEvent(SDL_BUTTON_LEFT, true, 1, 1));
    Key(SDL_SCANCODE_LSHIFT, true);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    EXPECT_EQ(Translate(motion)[0].wParam, MK_LBUTTON | MK_SHIFT);
    EXPECT_TRUE(Translate(ButtonEvent(9, true, 1, 1)).empty()); // a button Windows has no message for
}

TEST_F(SdlEvents, WheelSendsDeltasOfOneHundredTwentyAtTheScreenPoint)
{
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // Only the precise fields are filled and the whole-step ones stay zero, so the delta has to
    // come from the precise value: 1.0 * 120 = 120.
    wheel.wheel.preciseY = 1.0f;
    wheel.wheel.mouseX = 10;
    wheel.wheel.mouseY = 5;
    std::vector<Message> out = Translate(wheel, ScaledTarget());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, Window::WM_MOUSEWHEEL);
    EXPECT_EQ(int16_t(out[0].wParam >> 16), 120);
    // Unlike the move and button messages, a wheel message carries a screen position: 10 points
    // are 20 client pixels, and the client starts at 100.
    EXPECT_EQ(LowX(out[0].lParam), 100 + 20); // screen coordinates: the client's origin added
    EXPECT_EQ(HighY(out[0].lParam), 50 + 10);

    wheel.wheel.preciseY = -0.5f;
    wheel.wheel.preciseX = 2.0f;
    out = Translate(wheel);
    // Both axes in one event give two messages, the vertical one first: -0.5 * 120 = -60, then 2 *
    // 120 = 240.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(int16_t(out[0].wParam >> 16), -60);
    EXPECT_EQ(out[1].message, Window::WM_MOUSEHWHEEL);
    EXPECT_EQ(int16_t(out[1].wParam >> 16), 240);

    // With no horizontal part, only the vertical message is left to read.
    wheel.wheel.preciseX = 0.0f;
    wheel.wheel.preciseY = 1.0f;
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    EXPECT_EQ(int16_t(Translate(wheel)[0].wParam >> 16), -120);
    wheel.wheel.preciseY = 1000.0f; // clamped to the signed 16 bits of the word
    // The direction is still flipped, so 1000 * 120 becomes -120000 before it is clamped. Clamping
    // first would give 32767 and then -32767.
    EXPECT_EQ(int16_t(Translate(wheel)[0].wParam >> 16), -32768);
}

TEST_F(SdlEvents, WindowEventsAndFocusLossReleasesKeys)
{
    const struct
    {
        uint8_t kind;
        int32_t data1, data2;
        uint32_t message;
        uint64_t wParam;
        int64_t lParam;
    } cases[] = {
        {SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0, Window::WM_ACTIVATE, WA_ACTIVE, 0},
        {SDL_WINDOWEVENT_FOCUS_LOST, 0, 0, Window::WM_ACTIVATE, Window::WA_INACTIVE, 0},
        {SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600, Window::WM_SIZE, SIZE_RESTORED, PackPoint(800, 600)},
        {SDL_WINDOWEVENT_MINIMIZED, 0, 0, Window::WM_SIZE, SIZE_MINIMIZED, 0},
        {SDL_WINDOWEVENT_MOVED, 40, -20, Window::WM_MOVE, 0, PackPoint(40, -20)},
        {SDL_WINDOWEVENT_LEAVE, 0, 0, Window::WM_MOUSELEAVE, 0, 0},
        {SDL_WINDOWEVENT_CLOSE, 0, 0, Window::WM_CLOSE, 0, 0},
    };
    // The rows share one translator, so their order counts. Focus is gained before it is lost, and
    // the minimise comes after the loss; minimised with the focus, the window would send a
    // deactivation as well and break the size of 1.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.kind));
        const std::vector<Message> out = Translate(WindowEvent(c.kind, c.data1, c.data2));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].window, kWindow);
        EXPECT_EQ(out[0].message, c.message);
        EXPECT_EQ(out[0].wParam, c.wParam);
        EXPECT_EQ(out[0].lParam, c.lParam);
    }
    EXPECT_TRUE(Translate(WindowEvent(SDL_WINDOWEVENT_EXPOSED)).empty());

    // Alt held while the player switches away never comes back up: forgotten, so the next
    // Enter is not Alt+Enter.
    Key(SDL_SCANCODE_LALT, true);
    // The table already took the focus away, so this is a second loss in a row, and held keys are
    // forgotten all the same.
    Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_FALSE(Down(Window::VK_MENU));
    EXPECT_FALSE(Down(Window::VK_LMENU));
    EXPECT_EQ(Key(SDL_SCANCODE_RETURN, true)[0].message, Window::WM_KEYDOWN);
}

// Every way SDL reports a focus change gives one WM_ACTIVATE a change, in Windows' order
// (deactivation before the minimise's WM_SIZE), and each deactivation forgets held keys.
TEST_F(SdlEvents, FocusChangesActivateOnceAndReleaseHeldKeys)
{
    struct Step
    {
        uint8_t kind;
        // Whether the window has the focus when the event is handled, given through the target. A
        // restore carries no focus news of its own, so this decides whether it activates the
        // window.
        bool focused;
    };
    struct Sent
    {
        uint32_t message;
        uint64_t wParam;
    };
    // The low word of WM_ACTIVATE's wParam tells active from inactive, and a value above it marks
    // the window as minimised.
    const uint64_t inactiveMinimized = Window::WA_INACTIVE | kActivateMinimized;
    const struct
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<Sent> sent;
    } cases[] = {
        {"gained then lost",
         {{SDL_WINDOWEVENT_FOCUS_GAINED, true}, {SDL_WINDOWEVENT_FOCUS_LOST, false}},
         {{Window::WM_ACTIVATE, WA_ACTIVE}, {Window::WM_ACTIVATE, Window::WA_INACTIVE}}},
        {"gained twice",
         {{SDL_WINDOWEVENT_FOCUS_GAINED, true}, {SDL_WINDOWEVENT_FOCUS_GAINED, true}},
         {{Window::WM_ACTIVATE, WA_ACTIVE}}},
        {"minimised then the focus lost",
         {{SDL_WINDOWEVENT_FOCUS_GAINED, true},
          {SDL_WINDOWEVENT_MINIMIZED, false},
          {SDL_WINDOWEVENT_FOCUS_LOST, false}},
         {{Window::WM_ACTIVATE, WA_ACTIVE},
          {Window::WM_ACTIVATE, inactiveMinimized},
          {Window::WM_SIZE, SIZE_MINIMIZED}}},
        {"minimised and restored with the focus",
         {{SDL_WINDOWEVENT_FOCUS_GAINED, true}, {SDL_WINDOWEVENT_MINIMIZED, false}, {SDL_WINDOWEVENT_RESTORED, true}},
         {{Window::WM_ACTIVATE, WA_ACTIVE},
          {Window::WM_ACTIVATE, inactiveMinimized},
          {Window::WM_SIZE, SIZE_MINIMIZED},
          {Window::WM_ACTIVATE, WA_ACTIVE}}},
        {"restored without the focus, then given it",
         {{SDL_WINDOWEVENT_FOCUS_GAINED, true},
          {SDL_WINDOWEVENT_MINIMIZED, false},
          {SDL_WINDOWEVENT_RESTORED, false},
          {SDL_WINDOWEVENT_FOCUS_GAINED, true}},
         {{Window::WM_ACTIVATE, WA_ACTIVE},
          {Window::WM_ACTIVATE, inactiveMinimized},
          {Window::WM_SIZE, SIZE_MINIMIZED},
          {Window::WM_ACTIVATE, WA_ACTIVE}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The translator remembers whether the window is active. Without this, the case after
        // "gained twice" would start active and its first gain would send nothing.
        translator.Reset();
        std::vector<Message> out;
        for (const Step& step : c.steps)
        {
            Target target = PlainTarget();
            target.focused = step.focused;
            for (const Message& message : Translate(WindowEvent(step.kind), target))
                out.push_back(message);
        }
        // Has to hold before the loop, which uses one index for both lists. It also catches a
        // second deactivation when a focus loss follows a minimise.
        ASSERT_EQ(out.size(), c.sent.size());
        for (size_t i = 0; i < out.size(); ++i)
        {
            EXPECT_EQ(out[i].message, c.sent[i].message) << i;
            EXPECT_EQ(out[i].wParam, c.sent[i].wParam) << i;
        }
    }

    // A key held while the window is minimised (no focus loss reported) is up afterwards.
    translator.Reset();
    Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    Key(SDL_SCANCODE_W, true);
    ASSERT_TRUE(Down('W'));
    Translate(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_FALSE(Down('W'));
}

TEST_F(SdlEvents, DroppedFilesArriveTogether)
{
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 7;
    motion.motion.y = 9;
    // The drop events below are given no position; the drop point comes from this last mouse
    // position.
    Translate(motion);
    SDL_Event drop{};
    drop.type = SDL_DROPBEGIN;
    EXPECT_TRUE(Translate(drop).empty());
    // Arrays on the stack, not memory from SDL: Translate must not free the path it is handed.
    char first[] = "/home/player/one.Vlq6Save";
    char second[] = "/home/player/two.Vlq6Map";
    for (char* path : {first, second})
    {
        drop.type = SDL_DROPFILE;
        drop.drop.file = path;
        // Paths are only collected here; the one message waits for the complete event.
        EXPECT_TRUE(Translate(drop).empty());
    }
    drop.type = SDL_DROPCOMPLETE;
    drop.drop.file = nullptr;
    const std::vector<Message> out = Translate(drop);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, Window::WM_DROPFILES);
    const uint64_t handle = out[0].wParam;
    // As on Windows, the index 0xFFFFFFFF asks for the number of files instead of a name.
    ASSERT_EQ(Window::DragQueryFile(handle, 0xFFFFFFFFu, nullptr, 0), 2u);
    char name[64] = {};
    // Indexes start at 0, so 1 is the second file: the order of arrival is kept.
    Window::DragQueryFile(handle, 1, name, sizeof(name));
    EXPECT_STREQ(name, second);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(Window::DragQueryPoint(handle, x, y));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 9);
    // Gives the drop back to the layer; the handle is not used after this.
    Window::DragFinish(handle);
    EXPECT_TRUE(Translate(drop).empty()); // nothing collected: no empty drop
}

TEST_F(SdlEvents, ControllersArrivingOrLeavingAreADeviceChange)
{
    for (uint32_t type : {uint32_t(SDL_CONTROLLERDEVICEADDED), uint32_t(SDL_CONTROLLERDEVICEREMOVED)})
    {
        SDL_Event event{};
        event.type = type;
        const std::vector<Message> out = Translate(event);
        // Arrival and removal give the same message with the same wParam, so whoever receives it
        // has to look for itself which controllers are there.
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].message, Window::WM_DEVICECHANGE);
        EXPECT_EQ(out[0].wParam, Window::Sdl::kDevNodesChanged);
    }
    SDL_Event remapped{};
    // A new mapping changes no device, so there is nothing to announce.
    remapped.type = SDL_CONTROLLERDEVICEREMAPPED;
    EXPECT_TRUE(Translate(remapped).empty());
}
