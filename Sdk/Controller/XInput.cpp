/*
 * Answers XInput calls from one of two sources: a scripted fake while one is installed, otherwise
 * the pad that SdlPad::Read reports. Polling drives the real pad: reading the state or a keystroke
 * goes through RefreshPad, which compares a new record with the last one and turns a difference
 * into a new packet number and queued keystrokes. Both sources live in function-local statics, so
 * state lasts from call to call.
 */
#include "Controller/XInput.h"

#include "Controller/PadKeystrokes.h"
#include "Controller/SdlPad.h"

#include <cstddef>
#include <deque>

namespace Controller
{
namespace
{
// The default values mean "no fake", so Install and Remove reset everything by assigning a new
// FakeState.
struct FakeState
{
    bool installed = false;
    bool connected = false;
    bool enabled = false;
    XINPUT_STATE state{};
    std::deque<XINPUT_KEYSTROKE> keystrokes;
};

FakeState& GetFake()
{
    static FakeState fake;
    return fake;
}

// The real controller: its last record, the packet number that changes with it, and the
// keystrokes its changes made that nobody has read yet.
struct PadState
{
    // Starts true, so input flows before any XInputEnable call.
    bool enabled = true;
    bool connected = false;
    uint32_t packet = 0;
    XINPUT_GAMEPAD last{};
    std::deque<XINPUT_KEYSTROKE> keystrokes;
};
// A program that stops reading keystrokes keeps only the newest ones.
constexpr size_t kMaxKeystrokes = 64;

PadState& GetPad()
{
    static PadState pad;
    return pad;
}

// Exact comparison: one step on a stick counts as a change.
bool SameRecord(const XINPUT_GAMEPAD& a, const XINPUT_GAMEPAD& b)
{
    return a.wButtons == b.wButtons && a.bLeftTrigger == b.bLeftTrigger && a.bRightTrigger == b.bRightTrigger &&
           a.sThumbLX == b.sThumbLX && a.sThumbLY == b.sThumbLY && a.sThumbRX == b.sThumbRX && a.sThumbRY == b.sThumbRY;
}

bool RefreshPad()
{
    PadState& pad = GetPad();
    XINPUT_GAMEPAD now{};
    if (!SdlPad::Read(now))
    {
        pad.connected = false;
        // Unread keystrokes of a controller that has gone are not handed to the next one.
        pad.keystrokes.clear();
        return false;
    }
    if (!pad.connected)
        pad.last = XINPUT_GAMEPAD{}; // what a fresh controller holds down is pressed now
    pad.connected = true;
    if (SameRecord(now, pad.last))
        return true;
    ++pad.packet;
    // While disabled, last still moves on below, so enabling later does not replay what was
    // missed.
    if (pad.enabled)
        AppendKeystrokes(pad.last, now, pad.keystrokes);
    while (pad.keystrokes.size() > kMaxKeystrokes)
        pad.keystrokes.pop_front();
    pad.last = now;
    return true;
}
} // namespace

// Only the active source takes the flag; the other keeps its own.
void XInputEnable(bool enable)
{
    if (GetFake().installed)
        GetFake().enabled = enable;
    else
        GetPad().enabled = enable;
}

uint32_t XInputGetState(uint32_t userIndex, XINPUT_STATE* state)
{
    FakeState& fake = GetFake();
    if (fake.installed)
    {
        if (!fake.connected || userIndex != 0)
            return ERROR_DEVICE_NOT_CONNECTED;
        if (state)
            *state = fake.state;
        return ERROR_SUCCESS;
    }
    // The index is tested first, so asking for another user does not poll the pad.
    if (userIndex != 0 || !RefreshPad())
        return ERROR_DEVICE_NOT_CONNECTED;
    const PadState& pad = GetPad();
    if (state)
    {
        state->dwPacketNumber = pad.packet;
        // Disabled, a connected controller reads as neutral.
        state->Gamepad = pad.enabled ? pad.last : XINPUT_GAMEPAD{};
    }
    return ERROR_SUCCESS;
}

uint32_t XInputGetKeystroke(uint32_t userIndex, uint32_t reserved, XINPUT_KEYSTROKE* keystroke)
{
    (void)reserved;
    FakeState& fake = GetFake();
    std::deque<XINPUT_KEYSTROKE>* queue = &fake.keystrokes;
    if (fake.installed)
    {
        if (!fake.connected || userIndex != 0)
            return ERROR_DEVICE_NOT_CONNECTED;
    }
    else
    {
        if (userIndex != 0 || !RefreshPad())
            return ERROR_DEVICE_NOT_CONNECTED;
        queue = &GetPad().keystrokes;
    }
    if (queue->empty())
        return ERROR_EMPTY;
    // With a null pointer the keystroke is still removed from the queue.
    if (keystroke)
        *keystroke = queue->front();
    queue->pop_front();
    return ERROR_SUCCESS;
}

namespace Fake
{
void Install(bool connected)
{
    FakeState& fake = GetFake();
    fake = FakeState{};
    fake.installed = true;
    fake.connected = connected;
}

void Remove()
{
    GetFake() = FakeState{};
}

void SetConnected(bool connected)
{
    // Unlike losing the real pad, this keeps the queued keystrokes for a later reconnect.
    GetFake().connected = connected;
}

void SetState(const XINPUT_STATE& state)
{
    GetFake().state = state;
}

void PushKeystroke(uint16_t virtualKey, uint16_t flags)
{
    GetFake().keystrokes.push_back(XINPUT_KEYSTROKE{virtualKey, 0, flags, 0, 0});
}

bool IsEnabled()
{
    return GetFake().enabled;
}
} // namespace Fake
} // namespace Controller
