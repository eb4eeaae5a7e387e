#pragma once
// The least of the XInput 1.3 calls the app host uses, for one controller (user 0): the first
// game controller SDL2 finds stands for it (buttons, triggers and sticks in XInput's record,
// keystrokes made from their changes). Without one, every call reports no device. Tests can
// switch on the scripted fake below, which then answers instead.
#include <cstdint>

namespace Controller
{
constexpr uint32_t ERROR_SUCCESS = 0;
constexpr uint32_t ERROR_EMPTY = 4306;
constexpr uint32_t ERROR_DEVICE_NOT_CONNECTED = 1167;
constexpr uint16_t XINPUT_KEYSTROKE_KEYDOWN = 0x0001;
constexpr uint16_t XINPUT_KEYSTROKE_KEYUP = 0x0002;
constexpr uint16_t XINPUT_KEYSTROKE_REPEAT = 0x0004;
constexpr uint32_t XINPUT_FLAG_GAMEPAD = 0x00000001;
constexpr uint16_t VK_PAD_A = 0x5800;
constexpr uint16_t VK_PAD_LTRIGGER = 0x5806;
constexpr uint16_t VK_PAD_RTRIGGER = 0x5807;
constexpr uint16_t VK_PAD_DPAD_UP = 0x5810;
constexpr uint16_t VK_PAD_LTHUMB_UP = 0x5820; // then down, right, left, up-left, up-right,
constexpr uint16_t VK_PAD_RTHUMB_UP = 0x5830; // down-right, down-left

// wButtons bits.
constexpr uint16_t XINPUT_GAMEPAD_DPAD_UP = 0x0001;
constexpr uint16_t XINPUT_GAMEPAD_DPAD_DOWN = 0x0002;
constexpr uint16_t XINPUT_GAMEPAD_DPAD_LEFT = 0x0004;
constexpr uint16_t XINPUT_GAMEPAD_DPAD_RIGHT = 0x0008;
constexpr uint16_t XINPUT_GAMEPAD_START = 0x0010;
constexpr uint16_t XINPUT_GAMEPAD_BACK = 0x0020;
constexpr uint16_t XINPUT_GAMEPAD_LEFT_THUMB = 0x0040;
constexpr uint16_t XINPUT_GAMEPAD_RIGHT_THUMB = 0x0080;
constexpr uint16_t XINPUT_GAMEPAD_LEFT_SHOULDER = 0x0100;
constexpr uint16_t XINPUT_GAMEPAD_RIGHT_SHOULDER = 0x0200;
constexpr uint16_t XINPUT_GAMEPAD_A = 0x1000;
constexpr uint16_t XINPUT_GAMEPAD_B = 0x2000;
constexpr uint16_t XINPUT_GAMEPAD_X = 0x4000;
constexpr uint16_t XINPUT_GAMEPAD_Y = 0x8000;
constexpr uint8_t XINPUT_GAMEPAD_TRIGGER_THRESHOLD = 30;
constexpr int32_t XINPUT_GAMEPAD_LEFT_THUMB_DEADZONE = 7849;
constexpr int32_t XINPUT_GAMEPAD_RIGHT_THUMB_DEADZONE = 8689;

struct XINPUT_GAMEPAD
{
    uint16_t wButtons;
    uint8_t bLeftTrigger;
    uint8_t bRightTrigger;
    int16_t sThumbLX;
    int16_t sThumbLY;
    int16_t sThumbRX;
    int16_t sThumbRY;
};
static_assert(sizeof(XINPUT_GAMEPAD) == 12, "XInput gamepad record");

struct XINPUT_STATE
{
    uint32_t dwPacketNumber;
    XINPUT_GAMEPAD Gamepad;
};
static_assert(sizeof(XINPUT_STATE) == 16, "XInput state record");

struct XINPUT_KEYSTROKE
{
    uint16_t VirtualKey;
    char16_t Unicode;
    uint16_t Flags;
    uint8_t UserIndex;
    uint8_t HidCode;
};
static_assert(sizeof(XINPUT_KEYSTROKE) == 8, "XInput keystroke record");

void XInputEnable(bool enable);
uint32_t XInputGetState(uint32_t userIndex, XINPUT_STATE* state);
// ERROR_EMPTY when no keystroke is waiting.
uint32_t XInputGetKeystroke(uint32_t userIndex, uint32_t reserved, XINPUT_KEYSTROKE* keystroke);

// Scripted fake, main thread only.
namespace Fake
{
// Switches the fake on (a controller at user 0, connected or not) or off (no device).
void Install(bool connected);
void Remove();
void SetConnected(bool connected);
// The state handed out by XInputGetState until the next call.
void SetState(const XINPUT_STATE& state);
void PushKeystroke(uint16_t virtualKey, uint16_t flags);
bool IsEnabled(); // the last XInputEnable
} // namespace Fake
} // namespace Controller
