// One game controller (user 0): buttons become pad key events, sticks become stick events.
#include "AppHost/Devices.h"
#include "AppHost/HostState.h"

#include "Controller/XInput.h"

#include <cfloat>

namespace AppHost
{
namespace
{
// Each stick has its own threshold, so StickAxis takes it as a parameter.
constexpr int32_t kLeftDeadZone = 7849;
constexpr int32_t kRightDeadZone = 8689;

// Outside the dead zone, scaled to -1..1 and clamped: -32768 would otherwise give -1.00004.
float StickAxis(int32_t axis, int32_t deadZone)
{
    // Squaring drops the sign without negating, and even -32768 squared still fits in 32 bits. The
    // limit itself counts as rest: a left-stick reading of 7849 gives 0.
    if (axis * axis <= deadZone * deadZone)
        return 0.0f;
    // Subtracting the dead zone makes the output start near 0 at its edge instead of jumping. For
    // the left stick, 20000 gives (20000 - 7849) / (32767 - 7849), about 0.49.
    const float magnitude =
        static_cast<float>((axis < 0 ? -axis : axis) - deadZone) / static_cast<float>(32767 - deadZone);
    const float value = axis < 0 ? -magnitude : magnitude;
    return value < -1.0f ? -1.0f : value > 1.0f ? 1.0f : value;
}

void SendStick(int32_t stick, float x, float y, bool unchanged)
{
    auto event = MakeHostEvent<HostEventPadStick>(HostEventType::PadStick);
    event.stick = stick;
    event.x = x;
    event.y = y;
    event.unchanged = unchanged;
    SendHostEvent(event);
}
} // namespace

// Input is enabled just for the query, and enabled again only when a controller answers. Probing
// again while one is already present keeps its press times and packet number.
void ProbeController()
{
    ControllerState& controller = GetHostState().controller;
    Controller::XInputEnable(true);
    Controller::XINPUT_STATE state{};
    const uint32_t result = Controller::XInputGetState(0, &state);
    Controller::XInputEnable(false);
    if (result == Controller::ERROR_DEVICE_NOT_CONNECTED)
    {
        controller.present = false;
        return;
    }
    Controller::XInputEnable(true);
    if (!controller.present)
    {
        // A fresh controller: no press has happened yet, so the first one is never double.
        for (float& time : controller.lastPress)
            time = -FLT_MAX;
        controller.havePacket = false;
    }
    controller.present = true;
}

// Sends button events first, then sticks. A disconnect only ends this poll; the present flag is
// cleared by ProbeController alone.
void PollController(float runningTime)
{
    ControllerState& controller = GetHostState().controller;
    if (!controller.present)
        return;
    Controller::XINPUT_STATE state{};
    const uint32_t result = Controller::XInputGetState(0, &state);
    if (result == Controller::ERROR_DEVICE_NOT_CONNECTED)
        return;

    Controller::XINPUT_KEYSTROKE keystroke{};
    // Drains the whole queue, so several presses between two polls all arrive, in order.
    while (Controller::XInputGetKeystroke(0, 1, &keystroke) == Controller::ERROR_SUCCESS)
    {
        const int32_t keyCode = TranslatePadKey(keystroke.VirtualKey);
        if (keystroke.Flags & Controller::XINPUT_KEYSTROKE_KEYDOWN)
        {
            // Each press becomes the reference for the next, so three quick presses report the
            // second and the third as double.
            const bool doublePress = (runningTime - controller.lastPress[keyCode]) < controller.doubleClickSeconds;
            controller.lastPress[keyCode] = runningTime;
            auto event = MakeHostEvent<HostEventPadButtonDown>(HostEventType::PadButtonDown);
            event.keyCode = keyCode;
            event.doublePress = doublePress;
            SendHostEvent(event);
        }
        else if (keystroke.Flags & Controller::XINPUT_KEYSTROKE_KEYUP)
        {
            auto event = MakeHostEvent<HostEventPadButtonUp>(HostEventType::PadButtonUp);
            event.keyCode = keyCode;
            SendHostEvent(event);
        }
    }
    // Any other failure still lets the queued keystrokes through above, but leaves no stick state
    // to use.
    if (result != Controller::ERROR_SUCCESS)
        return;

    const Controller::XINPUT_GAMEPAD& pad = state.Gamepad;
    const float leftX = StickAxis(pad.sThumbLX, kLeftDeadZone);
    const float leftY = StickAxis(pad.sThumbLY, kLeftDeadZone);
    const float rightX = StickAxis(pad.sThumbRX, kRightDeadZone);
    const float rightY = StickAxis(pad.sThumbRY, kRightDeadZone);
    // The first packet is its own predecessor, so a stick at rest sends nothing on the first poll.
    if (!controller.havePacket)
    {
        controller.previousPacket = state.dwPacketNumber;
        controller.havePacket = true;
    }
    const bool unchanged = state.dwPacketNumber == controller.previousPacket;
    // A deflected stick is sent on every poll, even with an unchanged packet. One back at rest is
    // sent when the packet changes, which is how the receiver learns of the return to 0, 0.
    if (leftX != 0.0f || leftY != 0.0f || !unchanged)
        SendStick(0, leftX, leftY, unchanged);
    if (rightX != 0.0f || rightY != 0.0f || !unchanged)
        SendStick(1, rightX, rightY, unchanged);
    controller.previousPacket = state.dwPacketNumber;
}
} // namespace AppHost
