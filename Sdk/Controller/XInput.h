#pragma once
// The least of the XInput 1.3 calls the app host uses, for one controller (user 0). Linux
// has no such device layer here: every call reports no device, unless tests switch on the
// scripted fake below.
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
