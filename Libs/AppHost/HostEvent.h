#pragma once
// Host events: one self-sized record per user or device event, handed to the application's
// HandleEvent, and the program's own key codes that replace virtual keys above the window
// procedure. Records carry fixed-width fields and live only for the HandleEvent call.
#include <cstddef>
#include <cstdint>

namespace AppHost
{
// The kinds. 17, 18, 21, 22 and 23 are never produced by the host.
enum class HostEventType : int32_t
{
    Close = 1,
    SessionEnd = 2,
    Activated = 3,
    Deactivated = 4,
    Char = 5,
    KeyDown = 6,
    KeyUp = 7,
    PadButtonDown = 8,
    PadButtonUp = 9,
    PadStick = 10,
    MouseWheel = 11,
    MouseMove = 12,
    MouseButton = 13,
    PointerDown = 14,
    PointerUp = 15,
    PointerMove = 16,
    Resize = 18,
    ToggleFullScreen = 19,
    MonitorChanged = 20,
    InputLanguageChanged = 24,
    ImeComposition = 25,
    ImeStartComposition = 26,
    ImeEndComposition = 27,
    MouseLeave = 28,
    DropFiles = 29,
    ArxDevice = 30,
    ArxTagTap = 31,
    ArxFocus = 32,
};

// The common header: the kind, the size of the whole record, and a copy of the window
// message (all zero for controller events).
struct HostEvent
{
    HostEventType type;
    int32_t size;
    uint64_t window;
    uint32_t message;
    uint32_t reserved;
    uint64_t wParam;
    int64_t lParam;
};
static_assert(sizeof(HostEvent) == 40, "host event header");

struct HostEventClose : HostEvent
{
    bool keepRunning;
};
struct HostEventSessionEnd : HostEvent
{
    int32_t value;
};
struct HostEventChar : HostEvent
{
    uint16_t character;
};
struct HostEventKeyDown : HostEvent
{
    int32_t keyCode;
    bool repeat;
};
struct HostEventKeyUp : HostEvent
{
    int32_t keyCode;
};
struct HostEventPadButtonDown : HostEvent
{
    int32_t keyCode;
    bool doublePress;
};
struct HostEventPadButtonUp : HostEvent
{
    int32_t keyCode;
};
struct HostEventPadStick : HostEvent
{
    int32_t stick; // 0 left, 1 right
    float x;
    float y;
    bool unchanged;
};
struct HostEventMouseWheel : HostEvent
{
    bool horizontal;
    int32_t delta;
};
struct HostEventMouseMove : HostEvent
{
    int32_t x;
    int32_t y;
};
// Actions 1..15: left down, up, double; right down, up, double; middle down, up, double;
// X1 down, up, double; X2 down, up, double.
struct HostEventMouseButton : HostEvent
{
    int32_t action;
};
struct HostEventPointer : HostEvent // PointerDown and PointerMove
{
    int32_t x;
    int32_t y;
    int32_t pointerId;
};
struct HostEventPointerUp : HostEvent
{
    int32_t pointerId;
    bool flag; // always false
};
struct HostEventResize : HostEvent
{
    int32_t width;
    int32_t height;
};
struct HostEventMonitorChanged : HostEvent
{
    int32_t monitorWidth;
    int32_t monitorHeight;
    int32_t width;
    int32_t height;
    bool primary;
};
struct HostEventInputLanguage : HostEvent
{
    int32_t languageCode;
};
// The composition string (n bytes of UTF-16 and a terminator) follows the fixed part; the
// size counts the fixed part plus n + 2.
struct HostEventImeComposition : HostEvent
{
    int32_t cursor;
    char16_t text[1];
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr size_t kImeCompositionFixedSize = offsetof(HostEventImeComposition, text);
#pragma GCC diagnostic pop
// UTF-8 paths.
struct HostEventDropFiles : HostEvent
{
    const char* const* files;
    int32_t count;
    int32_t x;
    int32_t y;
};
struct HostEventArxDevice : HostEvent
{
    bool arrived;
    int32_t value;
};
constexpr uint32_t kArxTextUnits = 128;
struct HostEventArxTagTap : HostEvent
{
    char16_t text[kArxTextUnits];
};
struct HostEventArxFocus : HostEvent
{
    bool focus;
};
static_assert(sizeof(HostEventClose) == 48 && sizeof(HostEventKeyDown) == 48, "one-word payloads");
static_assert(sizeof(HostEventPadStick) == 56, "stick, x, y, unchanged");
static_assert(sizeof(HostEventMonitorChanged) == 64, "four sizes and a flag");
static_assert(kImeCompositionFixedSize == 44, "cursor after the header");
static_assert(sizeof(HostEventArxTagTap) == 40 + 256, "128 UTF-16 units");
static_assert(sizeof(HostEventDropFiles) == 64, "pointer, count, point");

// Key codes 0..164; kKeyCodeCount is their number. The names are the tails of the display
// names' localization keys. (The list's parameter is not called X: the key X would be
// replaced by it.)
// clang-format off
#define APPHOST_KEY_CODES(KEY) \
    KEY(UNDERSCORE) KEY(A) KEY(B) KEY(C) KEY(D) KEY(E) KEY(F) KEY(G) KEY(H) KEY(I) KEY(J) KEY(K) KEY(L) KEY(M) KEY(N) KEY(O) KEY(P) KEY(Q) KEY(R) \
    KEY(S) KEY(T) KEY(U) KEY(V) KEY(W) KEY(X) KEY(Y) KEY(Z) KEY(0) KEY(1) KEY(2) KEY(3) KEY(4) KEY(5) KEY(6) KEY(7) KEY(8) KEY(9) KEY(NP_0) KEY(NP_1) \
    KEY(NP_2) KEY(NP_3) KEY(NP_4) KEY(NP_5) KEY(NP_6) KEY(NP_7) KEY(NP_8) KEY(NP_9) KEY(NP_MULTIPLY) KEY(NP_PLUS) KEY(NP_MINUS) \
    KEY(NP_DECIMAL) KEY(NP_DIVIDE) KEY(NP_CENTER) KEY(F1) KEY(F2) KEY(F3) KEY(F4) KEY(F5) KEY(F6) KEY(F7) KEY(F8) KEY(F9) KEY(F10) KEY(F11) \
    KEY(F12) KEY(F13) KEY(F14) KEY(F15) KEY(F16) KEY(F17) KEY(F18) KEY(F19) KEY(F20) KEY(F21) KEY(F22) KEY(F23) KEY(F24) KEY(INSERT) \
    KEY(HOME) KEY(PAGEUP) KEY(DELETE) KEY(END) KEY(PAGEDOWN) KEY(LEFT) KEY(UP) KEY(RIGHT) KEY(DOWN) KEY(SEMICOLON) KEY(PLUS) \
    KEY(COMMA) KEY(MINUS) KEY(PERIOD) KEY(SLASH) KEY(TILDE) KEY(LBRACKET) KEY(BACKSLASH) KEY(RBRACKET) KEY(QUOTE) \
    KEY(PRINTSCREEN) KEY(PAUSE) KEY(SPACE) KEY(TAB) KEY(RETURN) KEY(ESCAPE) KEY(BACKSPACE) KEY(CANCEL) KEY(SHIFT) KEY(CONTROL) \
    KEY(ALT) KEY(LSHIFT) KEY(LCONTROL) KEY(LALT) KEY(RSHIFT) KEY(RCONTROL) KEY(RALT) KEY(LBUTTON) KEY(RBUTTON) KEY(MBUTTON) \
    KEY(CAPSLOCK) KEY(NUMLOCK) KEY(SCROLLLOCK) KEY(LWIN) KEY(RWIN) KEY(APPS) KEY(DANOMITE) KEY(IGNORE) KEY(PAD_A) KEY(PAD_B) \
    KEY(PAD_X) KEY(PAD_Y) KEY(PAD_RSHOULDER) KEY(PAD_LSHOULDER) KEY(PAD_LTRIGGER) KEY(PAD_RTRIGGER) KEY(PAD_DPAD_UP) \
    KEY(PAD_DPAD_DOWN) KEY(PAD_DPAD_LEFT) KEY(PAD_DPAD_RIGHT) KEY(PAD_START) KEY(PAD_BACK) KEY(PAD_LTHUMB_PRESS) \
    KEY(PAD_RTHUMB_PRESS) KEY(PAD_LTHUMB_UP) KEY(PAD_LTHUMB_DOWN) KEY(PAD_LTHUMB_RIGHT) KEY(PAD_LTHUMB_LEFT) \
    KEY(PAD_LTHUMB_UPLEFT) KEY(PAD_LTHUMB_UPRIGHT) KEY(PAD_LTHUMB_DOWNRIGHT) KEY(PAD_LTHUMB_DOWNLEFT) KEY(PAD_RTHUMB_UP) \
    KEY(PAD_RTHUMB_DOWN) KEY(PAD_RTHUMB_RIGHT) KEY(PAD_RTHUMB_LEFT) KEY(PAD_RTHUMB_UPLEFT) KEY(PAD_RTHUMB_UPRIGHT) \
    KEY(PAD_RTHUMB_DOWNRIGHT) KEY(PAD_RTHUMB_DOWNLEFT) KEY(VOLUME_MUTE) KEY(VOLUME_DOWN) KEY(VOLUME_UP) \
    KEY(MEDIA_NEXT_TRACK) KEY(MEDIA_PREV_TRACK) KEY(MEDIA_STOP) KEY(MEDIA_PLAY_PAUSE)
// clang-format on

enum KeyCode : int32_t
{
#define APPHOST_KEY_ENUM(name) KEY_##name,
    APPHOST_KEY_CODES(APPHOST_KEY_ENUM)
#undef APPHOST_KEY_ENUM
        kKeyCodeCount
};
static_assert(kKeyCodeCount == 165 && KEY_X == 24 && KEY_PAD_A == 126 && KEY_IGNORE == 125 &&
                  KEY_MEDIA_PLAY_PAUSE == 164,
              "key codes are stored and bound by number");

// "A", "NP_0", "PAD_A", ... ; null outside 0..164.
const char* GetKeyCodeName(int32_t keyCode);

namespace Detail
{
struct KeyRange
{
    uint8_t firstVirtualKey;
    uint8_t lastVirtualKey;
    uint8_t firstKeyCode;
};
// Rows of consecutive virtual keys and their consecutive key codes; every other virtual key
// is IGNORE (125).
constexpr KeyRange kVirtualKeyRanges[] = {
    {0x01, 0x02, 115}, {0x03, 0x03, 105}, {0x04, 0x04, 117}, {0x08, 0x08, 104}, {0x09, 0x09, 101}, {0x0D, 0x0D, 102},
    {0x0F, 0x0F, 124}, {0x10, 0x12, 106}, {0x13, 0x13, 99},  {0x14, 0x14, 118}, {0x1B, 0x1B, 103}, {0x20, 0x20, 100},
    {0x21, 0x21, 79},  {0x22, 0x22, 82},  {0x23, 0x23, 81},  {0x24, 0x24, 78},  {0x25, 0x28, 83},  {0x2C, 0x2C, 98},
    {0x2D, 0x2D, 77},  {0x2E, 0x2E, 80},  {0x30, 0x39, 27},  {0x3B, 0x3B, 87},  {0x41, 0x5A, 1},   {0x5B, 0x5D, 121},
    {0x60, 0x6B, 37},  {0x6D, 0x6F, 49},  {0x70, 0x87, 53},  {0x90, 0x91, 119}, {0xA0, 0xA0, 109}, {0xA1, 0xA1, 112},
    {0xA2, 0xA2, 110}, {0xA3, 0xA3, 113}, {0xA4, 0xA4, 111}, {0xA5, 0xA5, 114}, {0xAD, 0xB3, 158}, {0xBA, 0xC0, 87},
    {0xDB, 0xDE, 94},  {0xDF, 0xDF, 93},
};

struct VirtualKeyTable
{
    uint8_t codes[256];
};

constexpr VirtualKeyTable MakeVirtualKeyTable()
{
    VirtualKeyTable table{};
    for (uint8_t& code : table.codes)
        code = KEY_IGNORE;
    for (const KeyRange& range : kVirtualKeyRanges)
    {
        for (int vk = range.firstVirtualKey; vk <= range.lastVirtualKey; ++vk)
            table.codes[vk] = static_cast<uint8_t>(range.firstKeyCode + (vk - range.firstVirtualKey));
    }
    return table;
}

struct PadKeyTable
{
    uint8_t codes[56];
};

// Four groups of eight at pad offsets 0, 16, 32 and 48; the gaps give 0.
constexpr PadKeyTable MakePadKeyTable()
{
    PadKeyTable table{};
    constexpr uint8_t kGroupStarts[4] = {KEY_PAD_A, KEY_PAD_DPAD_UP, KEY_PAD_LTHUMB_UP, KEY_PAD_RTHUMB_UP};
    for (int group = 0; group < 4; ++group)
    {
        for (int i = 0; i < 8; ++i)
            table.codes[group * 16 + i] = static_cast<uint8_t>(kGroupStarts[group] + i);
    }
    return table;
}
} // namespace Detail

constexpr Detail::VirtualKeyTable kVirtualKeyTable = Detail::MakeVirtualKeyTable();
constexpr Detail::PadKeyTable kPadKeyTable = Detail::MakePadKeyTable();

constexpr int32_t TranslateVirtualKey(uint64_t virtualKey)
{
    return kVirtualKeyTable.codes[virtualKey & 0xFF];
}

constexpr uint32_t kPadKeyBase = 0x5800;
constexpr int32_t TranslatePadKey(uint32_t virtualKey)
{
    return (virtualKey >= kPadKeyBase && virtualKey - kPadKeyBase < 56) ? kPadKeyTable.codes[virtualKey - kPadKeyBase]
                                                                        : 0;
}

// Language codes: 0 English, 1 Spanish, 2 French, 3 Italian, 4 German, 5 Portuguese,
// 6 Japanese, 7 Korean, 8 Chinese (Taiwan), 9 Chinese (PRC), 10 other.
struct LanguageRow
{
    uint16_t identifier;
    bool wholeIdentifier; // else the primary language (identifier & 0x3FF)
    int32_t code;
};
constexpr LanguageRow kLanguageRows[] = {
    {0x0404, true, 8}, {0x0411, true, 6}, {0x0412, true, 7}, {0x0804, true, 9}, {0x09, false, 0},
    {0x0A, false, 1},  {0x0C, false, 2},  {0x10, false, 3},  {0x07, false, 4},  {0x16, false, 5},
};

// From the low 16 bits of a keyboard layout (a Windows language identifier).
constexpr int32_t GetLanguageCode(uint64_t keyboardLayout)
{
    const uint32_t identifier = static_cast<uint32_t>(keyboardLayout & 0xFFFF);
    for (const LanguageRow& row : kLanguageRows)
    {
        if (row.wholeIdentifier && row.identifier == identifier)
            return row.code;
    }
    for (const LanguageRow& row : kLanguageRows)
    {
        if (!row.wholeIdentifier && row.identifier == (identifier & 0x3FF))
            return row.code;
    }
    return 10;
}

// The Windows language identifier of a POSIX locale name ("de_DE.UTF-8" -> 0x0407,
// "zh_TW" -> 0x0404); 0x0409 for anything not told apart.
uint16_t LanguageIdentifierFromLocale(const char* locale);
// Of LC_ALL, else LC_MESSAGES, else LANG.
uint16_t GetKeyboardLanguageIdentifier();
} // namespace AppHost
