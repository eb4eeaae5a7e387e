// The real controller path: keystrokes made from record changes, and SDL's virtual
// controllers read through the XInput calls.
#include "Controller/PadKeystrokes.h"
#include "Controller/XInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

using namespace Controller;

namespace
{
// Keeps only key and flags of each stroke, as pairs that gtest can compare and print.
std::vector<std::pair<uint16_t, uint16_t>> StrokesOf(const XINPUT_GAMEPAD& before, const XINPUT_GAMEPAD& now)
{
    std::deque<XINPUT_KEYSTROKE> out;
    AppendKeystrokes(before, now, out);
    std::vector<std::pair<uint16_t, uint16_t>> strokes;
    for (const XINPUT_KEYSTROKE& stroke : out)
        strokes.emplace_back(stroke.VirtualKey, stroke.Flags);
    return strokes;
}

// The right trigger is always zero here; the tests in this file that need it go through a virtual
// controller.
XINPUT_GAMEPAD PadWith(uint16_t buttons, uint8_t leftTrigger = 0, int16_t lx = 0, int16_t ly = 0, int16_t rx = 0,
                       int16_t ry = 0)
{
    return XINPUT_GAMEPAD{buttons, leftTrigger, 0, lx, ly, rx, ry};
}

constexpr uint16_t kDown = XINPUT_KEYSTROKE_KEYDOWN;
constexpr uint16_t kUp = XINPUT_KEYSTROKE_KEYUP;

// A virtual controller of SDL's with the standard layout: buttons in SDL's order, axes
// left x, left y, right x, right y, left and right trigger.
class VirtualPad
{
public:
    // SDL counts the starts of a subsystem, so this start and the quit in the destructor balance
    // each other without ending the controller layer's own use.
    VirtualPad()
    {
        SDL_InitSubSystem(SDL_INIT_JOYSTICK);
        m_index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, SDL_CONTROLLER_BUTTON_MAX, 0);
        if (m_index >= 0)
        {
            // Device indexes shift when controllers come and go, but the instance id stays with
            // the device, so Unplug searches by id.
            m_instance = SDL_JoystickGetDeviceInstanceID(m_index);
            m_joystick = SDL_JoystickOpen(m_index);
        }
    }
    ~VirtualPad()
    {
        Unplug();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    // False when attaching or opening failed. Tests ask this first, because Button and Axis hand
    // the pointer to SDL unchecked.
    bool Ready() const { return m_joystick != nullptr; }
    // A value set here shows up at the next SDL update, which SdlPad's Read makes on each
    // successful start.
    void Button(SDL_GameControllerButton button, bool down) { SDL_JoystickSetVirtualButton(m_joystick, button, down); }
    void Axis(SDL_GameControllerAxis axis, int16_t value) { SDL_JoystickSetVirtualAxis(m_joystick, axis, value); }
    // The cleared pointer makes a second call do nothing, so a test can unplug early and still let
    // the destructor run.
    void Unplug()
    {
        if (!m_joystick)
            return;
        SDL_JoystickClose(m_joystick);
        m_joystick = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == m_instance)
                SDL_JoystickDetachVirtual(i);
    }

private:
    int m_index = -1;
    SDL_JoystickID m_instance = -1;
    SDL_Joystick* m_joystick = nullptr;
};

// Empties the whole queue: strokes without the wanted flags are taken out too and are gone for a
// later call. Any result other than success ends the loop, a missing controller included.
std::vector<uint16_t> DrainKeys(uint16_t flags)
{
    std::vector<uint16_t> keys;
    XINPUT_KEYSTROKE stroke{};
    while (XInputGetKeystroke(0, XINPUT_FLAG_GAMEPAD, &stroke) == ERROR_SUCCESS)
        if (stroke.Flags & flags)
            keys.push_back(stroke.VirtualKey);
    return keys;
}
} // namespace

TEST(PadKeystrokes, ChangesOfTheRecordBecomeKeystrokes)
{
    // The edges matter most. A trigger counts from one past its threshold, and 7849 lies exactly
    // on the left stick's dead zone, which still counts as inside. The turning stick shows that
    // the release comes before the press.
    const struct
    {
        const char* name;
        XINPUT_GAMEPAD before, now;
        std::vector<std::pair<uint16_t, uint16_t>> strokes;
    } cases[] = {
        {"nothing changed", PadWith(XINPUT_GAMEPAD_A), PadWith(XINPUT_GAMEPAD_A), {}},
        {"A pressed", PadWith(0), PadWith(XINPUT_GAMEPAD_A), {{VK_PAD_A, kDown}}},
        {"B released, start pressed",
         PadWith(XINPUT_GAMEPAD_B),
         PadWith(XINPUT_GAMEPAD_START),
         {{VK_PAD_A + 1, kUp}, {VK_PAD_DPAD_UP + 4, kDown}}},
        {"trigger at its threshold is up", PadWith(0), PadWith(0, XINPUT_GAMEPAD_TRIGGER_THRESHOLD), {}},
        {"trigger past it is down",
         PadWith(0),
         PadWith(0, XINPUT_GAMEPAD_TRIGGER_THRESHOLD + 1),
         {{VK_PAD_LTRIGGER, kDown}}},
        {"left stick inside the dead zone", PadWith(0), PadWith(0, 0, 7849, 0), {}},
        {"left stick up", PadWith(0), PadWith(0, 0, 0, 32767), {{VK_PAD_LTHUMB_UP, kDown}}},
        {"left stick turns from up to up-right",
         PadWith(0, 0, 0, 32767),
         PadWith(0, 0, 20000, 20000),
         {{VK_PAD_LTHUMB_UP, kUp}, {VK_PAD_LTHUMB_UP + 5, kDown}}},
        {"right stick down-left", PadWith(0), PadWith(0, 0, 0, 0, -20000, -20000), {{VK_PAD_RTHUMB_UP + 7, kDown}}},
        {"right stick past the left dead zone but inside its own", PadWith(0), PadWith(0, 0, 0, 0, 8000, 0), {}},
    };
    for (const auto& c : cases)
    {
        // Names the failing row in gtest's output, since the rows share one expectation.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StrokesOf(c.before, c.now), c.strokes);
    }
}

TEST(PadKeystrokes, StickDirectionsGoRoundTheCircle)
{
    // The first eight rows are the centres of the sectors. In the last two, (-32768, -1000) lies
    // near -178 degrees, rounds to sector -4 and is masked to 4, left; (30000, 10000) lies near 18
    // degrees, under the border at 22.5, and stays right.
    const struct
    {
        int32_t x, y, direction;
    } cases[] = {{0, 32767, 0},      {0, -32768, 1},     {32767, 0, 2},      {-32768, 0, 3},
                 {-20000, 20000, 4}, {20000, 20000, 5},  {20000, -20000, 6}, {-20000, -20000, 7},
                 {7849, 0, -1},      {-32768, -1000, 3}, {30000, 10000, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(StickDirection(c.x, c.y, XINPUT_GAMEPAD_LEFT_THUMB_DEADZONE), c.direction) << c.x << ", " << c.y;
}

TEST(SdlPadLayer, AVirtualControllerReachesTheRecordsAndLeavesWhenUnplugged)
{
    // With a fake installed the calls would not reach SDL at all.
    Fake::Remove();
    XINPUT_STATE state{};
    // Read opens the first controller it finds, so a real one would be read in place of the
    // virtual one. The test stops here in that case.
    ASSERT_EQ(XInputGetState(0, &state), ERROR_DEVICE_NOT_CONNECTED) << "a controller is plugged into this machine";
    VirtualPad pad;
    if (!pad.Ready())
        GTEST_SKIP() << "SDL has no virtual controllers here: " << SDL_GetError();
    // A disabled layer reports a neutral pad, so the test does not rely on the state it finds.
    XInputEnable(true);
    ASSERT_EQ(XInputGetState(0, &state), ERROR_SUCCESS);
    // Only compared with later numbers; the starting value itself does not matter.
    const uint32_t firstPacket = state.dwPacketNumber;
    EXPECT_EQ(state.Gamepad.wButtons, 0);

    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768); // SDL's up
    // Also past the right stick's dead zone, which is why a direction key for this stick is
    // expected further down.
    pad.Axis(SDL_CONTROLLER_AXIS_RIGHTX, 12345);
    pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    ASSERT_EQ(XInputGetState(0, &state), ERROR_SUCCESS);
    EXPECT_NE(state.dwPacketNumber, firstPacket);
    EXPECT_EQ(state.Gamepad.wButtons, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_DPAD_LEFT);
    EXPECT_EQ(state.Gamepad.sThumbLY, 32767); // XInput's up
    EXPECT_EQ(state.Gamepad.sThumbRX, 12345);
    EXPECT_EQ(state.Gamepad.bRightTrigger, 255);
    EXPECT_EQ(state.Gamepad.bLeftTrigger, 0);
    const uint32_t changedPacket = state.dwPacketNumber;
    ASSERT_EQ(XInputGetState(0, &state), ERROR_SUCCESS);
    EXPECT_EQ(state.dwPacketNumber, changedPacket) << "no change, same packet";
    // The expected order is the one Held builds: buttons in table order, then the trigger, then
    // the left and the right stick. Offset 2 is left for the directional pad but right for a
    // stick.
    EXPECT_EQ(DrainKeys(XINPUT_KEYSTROKE_KEYDOWN),
              (std::vector<uint16_t>{VK_PAD_A, uint16_t(VK_PAD_DPAD_UP + 2), VK_PAD_RTRIGGER, VK_PAD_LTHUMB_UP,
                                     uint16_t(VK_PAD_RTHUMB_UP + 2)}));

    pad.Button(SDL_CONTROLLER_BUTTON_A, false);
    // The other controls are still held, so only A changes and only A gives a stroke.
    EXPECT_EQ(DrainKeys(XINPUT_KEYSTROKE_KEYUP), (std::vector<uint16_t>{VK_PAD_A}));

    // Disabled, it reads as neutral and queues nothing.
    XInputEnable(false);
    pad.Button(SDL_CONTROLLER_BUTTON_B, true);
    ASSERT_EQ(XInputGetState(0, &state), ERROR_SUCCESS);
    EXPECT_EQ(state.Gamepad.wButtons, 0);
    EXPECT_TRUE(DrainKeys(XINPUT_KEYSTROKE_KEYDOWN).empty());
    // Enabled again, so the calls after unplugging are not made in the disabled state.
    XInputEnable(true);

    // The next Read finds the controller detached, closes it and has no other to open.
    pad.Unplug();
    EXPECT_EQ(XInputGetState(0, &state), ERROR_DEVICE_NOT_CONNECTED);
    XINPUT_KEYSTROKE stroke{};
    EXPECT_EQ(XInputGetKeystroke(0, XINPUT_FLAG_GAMEPAD, &stroke), ERROR_DEVICE_NOT_CONNECTED);
}

TEST(SdlPadLayer, TheFakeAnswersInsteadOfARealController)
{
    VirtualPad pad;
    if (!pad.Ready())
        GTEST_SKIP() << "SDL has no virtual controllers here: " << SDL_GetError();
    // The fake is installed as unplugged while the virtual controller is attached. A failure to
    // connect therefore proves that the fake is asked; removing it brings the SDL controller back
    // without plugging anything in.
    Fake::Install(false);
    XINPUT_STATE state{};
    EXPECT_EQ(XInputGetState(0, &state), ERROR_DEVICE_NOT_CONNECTED);
    Fake::Remove();
    EXPECT_EQ(XInputGetState(0, &state), ERROR_SUCCESS);
    EXPECT_EQ(XInputGetState(1, &state), ERROR_DEVICE_NOT_CONNECTED) << "only user 0";
}
