// SDL events translated into the messages the host's window procedure reads.
#include "Window/SdlEvents.h"

#include <cmath>
#include <cstring>

namespace Window::Sdl
{
namespace
{
struct KeyRow
{
    SDL_Scancode scancode;
    uint32_t virtualKey;
};

// A row X(RETURN, v) becomes {SDL_SCANCODE_RETURN, v}.
constexpr KeyRow kKeyRows[] = {
#define X(name, virtualKey) {SDL_SCANCODE_##name, static_cast<uint32_t>(virtualKey)},
#include "Window/SdlKeys.def"
#undef X
};

// The array sits in a struct because a function cannot return a bare array. An entry of 0 means
// the scancode has no row.
struct KeyTable
{
    uint8_t keys[SDL_NUM_SCANCODES] = {};
};

constexpr KeyTable MakeKeyTable()
{
    KeyTable table{};
    // If two rows name the same scancode, the later one wins. Codes are cut to a byte, so a row's
    // virtual key must stay below 256.
    for (const KeyRow& row : kKeyRows)
        table.keys[row.scancode] = static_cast<uint8_t>(row.virtualKey);
    return table;
}
constexpr KeyTable kKeyTable = MakeKeyTable();

// The function keys have consecutive codes: 0x70 + 9 = 0x79.
constexpr uint32_t VK_F10 = VK_F1 + 9;

bool IsDown(uint32_t virtualKey)
{
    // The sign carries the down state. A test for non-zero would also catch the toggle bit of keys
    // such as Caps Lock.
    return GetKeyState(virtualKey) < 0;
}

// The character Windows sends with these keys (SDL sends no text for them).
uint16_t ControlCharacter(uint32_t virtualKey)
{
    switch (virtualKey)
    {
    case VK_RETURN:
        return u'\r';
    case VK_BACK:
        return 0x08;
    case VK_TAB:
        return u'\t';
    case VK_ESCAPE:
        return 0x1B;
    default:
        return 0;
    }
}

// Decodes UTF-8 into UTF-16; a malformed sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(const char* text)
{
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p)
    {
        uint32_t c = *p++;
        int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // A continuation byte with no lead byte before it gives one U+FFFD and is skipped.
        if (c >= 0x80 && extra == 0)
        {
            out += u'\xFFFD';
            continue;
        }
        // Keeps the payload bits of the lead byte. E2 82 AC starts as 2, becomes 0x82 after the
        // second byte and 0x20AC, the euro sign, after the third.
        c &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
        bool good = true;
        for (int i = 0; i < extra; ++i)
        {
            // Tested before p moves on. The terminating zero fails the test, so a sequence cut
            // short does not read past the end, and the byte that broke it is decoded afresh: C3
            // 41 gives U+FFFD and then 'A'.
            if ((*p & 0xC0) != 0x80)
            {
                good = false;
                break;
            }
            c = (c << 6) | (*p++ & 0x3F);
        }
        // The least value that needs this many bytes. C0 80 decodes to 0, below 0x80, and is
        // refused as an overlong form; surrogate values are refused as well.
        const uint32_t smallest = extra == 3 ? 0x10000 : extra == 2 ? 0x800 : extra == 1 ? 0x80 : 0;
        if (!good || c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        {
            out += u'\xFFFD';
            continue;
        }
        // Above the 16-bit range a surrogate pair is written: U+1F600 leaves 0xF600, which splits
        // into 0xD83D and 0xDE00.
        if (c >= 0x10000)
        {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
        else
            out += static_cast<char16_t>(c);
    }
    return out;
}

// Covers left, right and shared codes alike, so no shared key stays down without its sides. It
// changes the key state and sends no messages.
void ReleaseAllKeys()
{
    for (uint32_t key = 0; key < 256; ++key)
        SetKeyDown(key, false);
}
} // namespace

uint32_t VirtualKeyOfScancode(SDL_Scancode scancode)
{
    // The range is checked before the table is read, as the scancode comes straight from an event.
    return scancode >= 0 && scancode < SDL_NUM_SCANCODES ? kKeyTable.keys[scancode] : 0;
}

uint32_t MessageVirtualKey(uint32_t virtualKey)
{
    switch (virtualKey)
    {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return virtualKey;
    }
}

// Scales by client size over window size: in a window of 800 units with 1600 client pixels, x 100
// becomes 200. While either size is zero or less the value passes through unscaled.
void WindowToClient(const Target& target, int32_t x, int32_t y, int32_t& clientX, int32_t& clientY)
{
    const int64_t clientWidth = target.client.right - target.client.left;
    const int64_t clientHeight = target.client.bottom - target.client.top;
    auto scale = [](int32_t value, int64_t to, int32_t from) {
        if (from <= 0 || to <= 0)
            return value;
        // Multiplied in 64 bits so large coordinates do not overflow. With 1000 pixels over 1500
        // units, x -1 gives -(2499 / 1500) = -1, where plain division would give 0, a point
        // inside.
        const int64_t scaled = int64_t(value) * to;
        // Floor division, so a point left of or above the window stays outside it.
        return static_cast<int32_t>(scaled >= 0 ? scaled / from : -((-scaled + from - 1) / from));
    };
    clientX = scale(x, clientWidth, target.windowWidth);
    clientY = scale(y, clientHeight, target.windowHeight);
}

int64_t PackPoint(int32_t x, int32_t y)
{
    // Masking keeps a negative x from spilling into y: (-1, 5) packs to 0x0005FFFF. A reader must
    // take each half back as int16_t, and coordinates beyond 16 bits lose their upper part.
    return static_cast<int64_t>((static_cast<uint32_t>(y) & 0xFFFF) << 16 | (static_cast<uint32_t>(x) & 0xFFFF));
}

// Clearing m_active means the next focus gain sends WM_ACTIVATE again.
void EventTranslator::Reset()
{
    m_buttons = 0;
    m_mouseX = 0;
    m_mouseY = 0;
    m_composing = false;
    m_active = false;
    m_drop.clear();
}

// Reads Shift and Ctrl at the moment of the call, so the key state and m_buttons must be up to
// date before a message is built.
uint64_t EventTranslator::MouseKeys() const
{
    return m_buttons | (IsDown(VK_SHIFT) ? MK_SHIFT : 0) | (IsDown(VK_CONTROL) ? MK_CONTROL : 0);
}

void EventTranslator::Translate(const SDL_Event& event, const Target& target, std::vector<Message>& out)
{
    const Handle window = target.window;
    switch (event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        Key(event.key, target, out);
        break;
    case SDL_TEXTINPUT:
        Text(event.text.text, target, out);
        break;
    case SDL_TEXTEDITING:
        Editing(event.edit, target, out);
        break;
    case SDL_MOUSEMOTION:
    {
        // The position is kept in the members because a finished drop reports it as its point.
        WindowToClient(target, event.motion.x, event.motion.y, m_mouseX, m_mouseY);
        out.push_back(Message{window, WM_MOUSEMOVE, MouseKeys(), PackPoint(m_mouseX, m_mouseY)});
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        Button(event.button, target, out);
        break;
    case SDL_MOUSEWHEEL:
        Wheel(event.wheel, target, out);
        break;
    case SDL_WINDOWEVENT:
        WindowEvent(event.window, target, out);
        break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
        // The program probes its controller again, as on a device change of the system.
        out.push_back(Message{window, WM_DEVICECHANGE, kDevNodesChanged, 0});
        break;
    case SDL_DROPBEGIN:
        m_drop.clear();
        break;
    case SDL_DROPFILE:
        // The path is copied, as the event's string is freed by the event loop after translation.
        if (event.drop.file)
            m_drop.emplace_back(event.drop.file);
        break;
    case SDL_DROPCOMPLETE:
    {
        // A drop that brought no files, such as one of text, sends nothing.
        if (m_drop.empty())
            break;
        // These pointers borrow from m_drop, which therefore must not be cleared until CreateDrop
        // has returned.
        std::vector<const char*> paths;
        for (const std::string& path : m_drop)
            paths.push_back(path.c_str());
        const uint64_t drop = CreateDrop(paths.data(), static_cast<uint32_t>(paths.size()), m_mouseX, m_mouseY);
        m_drop.clear();
        out.push_back(Message{window, WM_DROPFILES, drop, 0});
        break;
    }
    default:
        break;
    }
}

// Updates the key state first, then appends the key message and, for a few keys, the WM_CHAR that
// follows it. Keys without a row in the table are dropped.
void EventTranslator::Key(const SDL_KeyboardEvent& key, const Target& target, std::vector<Message>& out)
{
    const uint32_t virtualKey = VirtualKeyOfScancode(key.keysym.scancode);
    if (!virtualKey)
        return;
    const bool down = key.type == SDL_KEYDOWN;
    const bool altBefore = IsDown(VK_MENU);
    const uint32_t sent = MessageVirtualKey(virtualKey);
    SetKeyDown(virtualKey, down);
    if (sent != virtualKey)
    {
        // The shared key is down while either side's is.
        const uint32_t left = sent == VK_SHIFT ? VK_LSHIFT : sent == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
        // Relies on the right-hand code following the left one, as 0xA1 follows 0xA0 for Shift.
        // Letting go of left Shift while right Shift is held leaves VK_SHIFT down.
        SetKeyDown(sent, IsDown(left) || IsDown(left + 1));
    }
    // Alt is held for this key, or this is Alt itself: Windows makes it a system key, unless
    // Ctrl is down too (AltGr). F10 alone is a system key as well.
    const bool alt = altBefore || sent == VK_MENU;
    // Ctrl is read after the state update, so pressing Ctrl while Alt is held already counts as
    // both. Alt with Enter is a system key and gets no WM_CHAR below; F10 stays one even with
    // Ctrl.
    const bool system = (alt && !IsDown(VK_CONTROL)) || virtualKey == VK_F10;
    // Bit 0 is a repeat count of one, bit 29 Alt, bit 30 that the key was down before, and bit 31
    // a release. Letting go of a key without Alt gives 0xC0000001.
    int64_t lParam = 1;
    if (alt)
        lParam |= int64_t(1) << 29;
    if (!down || key.repeat)
        lParam |= int64_t(1) << 30;
    if (!down)
        lParam |= int64_t(1) << 31;
    const uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    out.push_back(Message{target.window, message, sent, lParam});
    if (down && !system && !IsDown(VK_CONTROL))
    {
        // Queued after the key message, so the program sees the key before its character. Held
        // keys repeat the character too.
        if (const uint16_t character = ControlCharacter(virtualKey))
            out.push_back(Message{target.window, WM_CHAR, character, lParam});
    }
}

// Sends one WM_CHAR for each UTF-16 unit, so a character beyond U+FFFF arrives as two messages,
// high surrogate first.
void EventTranslator::Text(const char* utf8, const Target& target, std::vector<Message>& out)
{
    // Control characters come with their keys (Key above), not twice.
    for (const char16_t unit : Utf8ToUtf16(utf8))
    {
        if (unit >= 0x20 && unit != 0x7F)
            out.push_back(Message{target.window, WM_CHAR, unit, 1});
    }
}

// The first non-empty text opens a composition, further ones update it, and an empty one closes
// it. An empty text with no composition open is ignored, so start and end messages stay paired.
void EventTranslator::Editing(const SDL_TextEditingEvent& edit, const Target& target, std::vector<Message>& out)
{
    const std::u16string text = Utf8ToUtf16(edit.text);
    if (text.empty())
    {
        if (m_composing)
        {
            SetImeComposition(nullptr, 0);
            m_composing = false;
            out.push_back(Message{target.window, WM_IME_ENDCOMPOSITION, 0, 0});
        }
        return;
    }
    if (!m_composing)
    {
        m_composing = true;
        out.push_back(Message{target.window, WM_IME_STARTCOMPOSITION, 0, 0});
    }
    // Kept within the text: a start of 7 in "abc" becomes 3, and a negative one 0.
    const int32_t cursor = edit.start < 0 ? 0 : edit.start > int32_t(text.size()) ? int32_t(text.size()) : edit.start;
    // The text is stored before its message is queued, so it is there for a handler that asks for
    // it.
    SetImeComposition(text.c_str(), cursor);
    out.push_back(Message{target.window, WM_IME_COMPOSITION, 0, int64_t(GCS_COMPSTR | GCS_CURSORPOS)});
}

void EventTranslator::Button(const SDL_MouseButtonEvent& button, const Target& target, std::vector<Message>& out)
{
    WindowToClient(target, button.x, button.y, m_mouseX, m_mouseY);
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    // A second click within the double-click time is a double click (the class asks for them).
    const bool doubleClick = down && button.clicks >= 2 && button.clicks % 2 == 0;
    uint32_t first = 0; // the button's DOWN message; UP and DBLCLK follow it
    uint64_t mask = 0;
    uint64_t extra = 0; // the high word of wParam for X buttons
    switch (button.button)
    {
    case SDL_BUTTON_LEFT:
        first = WM_LBUTTONDOWN;
        mask = MK_LBUTTON;
        break;
    case SDL_BUTTON_RIGHT:
        first = WM_RBUTTONDOWN;
        mask = MK_RBUTTON;
        break;
    case SDL_BUTTON_MIDDLE:
        first = WM_MBUTTONDOWN;
        mask = MK_MBUTTON;
        break;
    case SDL_BUTTON_X1:
        first = WM_XBUTTONDOWN;
        mask = MK_XBUTTON1;
        extra = uint64_t(XBUTTON1) << 16;
        break;
    case SDL_BUTTON_X2:
        first = WM_XBUTTONDOWN;
        mask = MK_XBUTTON2;
        extra = uint64_t(XBUTTON2) << 16;
        break;
    default:
        // Further buttons have no message here and leave m_buttons alone, though the mouse
        // position is already updated.
        return;
    }
    // Changed before MouseKeys is called: a press then reports its own button as held and a
    // release does not.
    if (down)
        m_buttons |= mask;
    else
        m_buttons &= ~mask;
    // Counts on the order down, up, double click in the codes: 0x201, 0x202 and 0x203 for the left
    // button. Presses with click counts 1, 2, 3 and 4 give down, double, down, double.
    const uint32_t message = !down ? first + 1 : doubleClick ? first + 2 : first;
    out.push_back(Message{target.window, message, MouseKeys() | extra, PackPoint(m_mouseX, m_mouseY)});
}

// One event can send two messages, vertical first, when the wheel moved both ways. The point goes
// into locals, so the remembered mouse position does not change.
void EventTranslator::Wheel(const SDL_MouseWheelEvent& wheel, const Target& target, std::vector<Message>& out)
{
    // SDL marks a reversed scroll direction and hands over the reversed amounts; the factor turns
    // them back.
    const float flip = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
    int32_t x = 0, y = 0;
    WindowToClient(target, wheel.mouseX, wheel.mouseY, x, y);
    // The wheel's point is in screen coordinates, as Windows gives it.
    const int64_t point = PackPoint(target.client.left + x, target.client.top + y);
    auto send = [&](uint32_t message, float amount) {
        // Half a notch gives 60. An amount that rounds to zero sends nothing.
        const long delta = std::lround(amount * flip * WHEEL_DELTA);
        if (delta == 0)
            return;
        // Without the clamp a big amount would change direction: 300 notches are 36000, which
        // wraps to a negative number in 16 bits.
        const int16_t clamped = static_cast<int16_t>(delta > 32767 ? 32767 : delta < -32768 ? -32768 : delta);
        // The signed amount goes through uint16_t into the high word: one notch back is -120, or
        // 0xFF880000 before the key bits are added.
        const uint64_t wParam = (uint64_t(static_cast<uint16_t>(clamped)) << 16) | MouseKeys();
        out.push_back(Message{target.window, message, wParam, point});
    };
    send(WM_MOUSEWHEEL, wheel.preciseY);
    send(WM_MOUSEHWHEEL, wheel.preciseX);
}

// m_active makes this a no-op for a window already active, as when a restore and a focus gain
// report the same change.
void EventTranslator::Activate(Handle window, std::vector<Message>& out)
{
    if (m_active)
        return;
    m_active = true;
    out.push_back(Message{window, WM_ACTIVATE, WA_ACTIVE, 0});
}

void EventTranslator::Deactivate(Handle window, uint64_t minimized, std::vector<Message>& out)
{
    // Keys released while another window had the focus never come back up: forget them, or
    // Alt held for a switch away would stay down. Done even when already inactive.
    ReleaseAllKeys();
    // A button released outside the window may not be reported, so held buttons are forgotten
    // together with the keys.
    m_buttons = 0;
    if (!m_active)
        return;
    m_active = false;
    out.push_back(Message{window, WM_ACTIVATE, WA_INACTIVE | minimized, 0});
}

void EventTranslator::WindowEvent(const SDL_WindowEvent& event, const Target& target, std::vector<Message>& out)
{
    const Handle window = target.window;
    switch (event.event)
    {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        Activate(window, out);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        Deactivate(window, 0, out);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    {
        // SDL gives the size in window units; scaled like a point, it becomes client pixels.
        int32_t width = 0, height = 0;
        WindowToClient(target, event.data1, event.data2, width, height);
        out.push_back(Message{window, WM_SIZE, SIZE_RESTORED, PackPoint(width, height)});
        break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
        // Windows deactivates a window it minimises, with the minimised flag in the high word;
        // SDL may report no focus loss with it.
        Deactivate(window, kActivateMinimized, out);
        // Follows the deactivation. If a focus loss came first, that one sent the WM_ACTIVATE and
        // just this message goes out.
        out.push_back(Message{window, WM_SIZE, SIZE_MINIMIZED, 0});
        break;
    case SDL_WINDOWEVENT_RESTORED:
        // A window restored with the keyboard focus is active again; without it the focus
        // gain to come activates it.
        if (target.focused)
            Activate(window, out);
        break;
    case SDL_WINDOWEVENT_MOVED:
        // A screen position, so it is packed as it comes, without the scaling to client pixels.
        out.push_back(Message{window, WM_MOVE, 0, PackPoint(event.data1, event.data2)});
        break;
    case SDL_WINDOWEVENT_LEAVE:
        out.push_back(Message{window, WM_MOUSELEAVE, 0, 0});
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // Passes on the request to close; the window itself is left standing here.
        out.push_back(Message{window, WM_CLOSE, 0, 0});
        break;
    default:
        break;
    }
}
} // namespace Window::Sdl
