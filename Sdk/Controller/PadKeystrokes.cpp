/*
 * Reduces each gamepad record to the set of keys it holds down and queues a keystroke for every
 * key found in only one of the two sets. Held builds a set from buttons, triggers and the sector
 * StickDirection finds for each stick. Nothing is remembered between calls, so the caller has to
 * supply the earlier record.
 */
#include "Controller/PadKeystrokes.h"

#include <cmath>

namespace Controller
{
namespace
{
struct ButtonKey
{
    uint16_t bit;
    uint16_t virtualKey;
};

// The order of the rows is the order in which button keystrokes are queued.
constexpr ButtonKey kButtonKeys[] = {
    {XINPUT_GAMEPAD_A, VK_PAD_A},
    {XINPUT_GAMEPAD_B, VK_PAD_A + 1},
    {XINPUT_GAMEPAD_X, VK_PAD_A + 2},
    {XINPUT_GAMEPAD_Y, VK_PAD_A + 3},
    {XINPUT_GAMEPAD_RIGHT_SHOULDER, VK_PAD_A + 4},
    {XINPUT_GAMEPAD_LEFT_SHOULDER, VK_PAD_A + 5},
    {XINPUT_GAMEPAD_DPAD_UP, VK_PAD_DPAD_UP},
    {XINPUT_GAMEPAD_DPAD_DOWN, VK_PAD_DPAD_UP + 1},
    {XINPUT_GAMEPAD_DPAD_LEFT, VK_PAD_DPAD_UP + 2},
    {XINPUT_GAMEPAD_DPAD_RIGHT, VK_PAD_DPAD_UP + 3},
    {XINPUT_GAMEPAD_START, VK_PAD_DPAD_UP + 4},
    {XINPUT_GAMEPAD_BACK, VK_PAD_DPAD_UP + 5},
    {XINPUT_GAMEPAD_LEFT_THUMB, VK_PAD_DPAD_UP + 6},
    {XINPUT_GAMEPAD_RIGHT_THUMB, VK_PAD_DPAD_UP + 7},
};

// One key a record holds down: a button, a trigger past its threshold, a stick's direction.
struct HeldKeys
{
    // One slot per button plus two triggers and two sticks is the most Held can add, so it appends
    // without a bounds check. A new kind of key needs another slot.
    uint16_t keys[sizeof(kButtonKeys) / sizeof(kButtonKeys[0]) + 4];
    int count = 0;
    bool Holds(uint16_t key) const
    {
        for (int i = 0; i < count; ++i)
            if (keys[i] == key)
                return true;
        return false;
    }
};

HeldKeys Held(const XINPUT_GAMEPAD& pad)
{
    HeldKeys held;
    for (const ButtonKey& button : kButtonKeys)
        if (pad.wButtons & button.bit)
            held.keys[held.count++] = button.virtualKey;
    if (pad.bLeftTrigger > XINPUT_GAMEPAD_TRIGGER_THRESHOLD)
        held.keys[held.count++] = VK_PAD_LTRIGGER;
    if (pad.bRightTrigger > XINPUT_GAMEPAD_TRIGGER_THRESHOLD)
        held.keys[held.count++] = VK_PAD_RTRIGGER;
    // A stick holds one direction key at most, so turning it releases the old key and presses the
    // new one.
    const int32_t left = StickDirection(pad.sThumbLX, pad.sThumbLY, XINPUT_GAMEPAD_LEFT_THUMB_DEADZONE);
    if (left >= 0)
        held.keys[held.count++] = static_cast<uint16_t>(VK_PAD_LTHUMB_UP + left);
    const int32_t right = StickDirection(pad.sThumbRX, pad.sThumbRY, XINPUT_GAMEPAD_RIGHT_THUMB_DEADZONE);
    if (right >= 0)
        held.keys[held.count++] = static_cast<uint16_t>(VK_PAD_RTHUMB_UP + right);
    return held;
}
} // namespace

int32_t StickDirection(int32_t x, int32_t y, int32_t deadZone)
{
    // Both axes at -32768 give a sum of 2147483648, one more than int32_t holds. A point exactly
    // on the circle counts as inside.
    if (int64_t(x) * x + int64_t(y) * y <= int64_t(deadZone) * deadZone)
        return -1;
    // Eight sectors of 45 degrees, the first centred on "right", counter-clockwise.
    constexpr int32_t kBySector[8] = {2, 5, 0, 4, 3, 7, 1, 6};
    constexpr double kSector = 3.14159265358979323846 / 4.0;
    const double angle = std::atan2(static_cast<double>(y), static_cast<double>(x));
    // The rounded quotient runs from -4 to 4, and the mask folds it into 0 to 7. Straight down
    // gives -2, which becomes sector 6 and direction 1.
    const int32_t sector = static_cast<int32_t>(std::lround(angle / kSector)) & 7;
    return kBySector[sector];
}

void AppendKeystrokes(const XINPUT_GAMEPAD& before, const XINPUT_GAMEPAD& now, std::deque<XINPUT_KEYSTROKE>& out)
{
    const HeldKeys was = Held(before);
    const HeldKeys is = Held(now);
    for (int i = 0; i < was.count; ++i)
        if (!is.Holds(was.keys[i]))
            out.push_back(XINPUT_KEYSTROKE{was.keys[i], 0, XINPUT_KEYSTROKE_KEYUP, 0, 0});
    for (int i = 0; i < is.count; ++i)
        if (!was.Holds(is.keys[i]))
            out.push_back(XINPUT_KEYSTROKE{is.keys[i], 0, XINPUT_KEYSTROKE_KEYDOWN, 0, 0});
}
} // namespace Controller
