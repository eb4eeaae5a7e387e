// The controller layer: no device unless the fake is on; the fake hands out states and
// keystrokes as XInput does.
#include "Controller/XInput.h"

#include <gtest/gtest.h>

using namespace Controller;

namespace
{
// Removes the fake in its destructor, so it is gone even when a failed ASSERT leaves the test
// early. The fake is shared by all tests of the process.
struct FakeOff
{
    ~FakeOff() { Fake::Remove(); }
};
} // namespace

TEST(XInputLayer, AbsentByDefault)
{
    FakeOff off;
    Fake::Remove();
    XINPUT_STATE state{};
    XINPUT_KEYSTROKE keystroke{};
    // Set here so that the absence below cannot be put down to a disabled layer.
    XInputEnable(true);
    EXPECT_EQ(XInputGetState(0, &state), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(XInputGetKeystroke(0, XINPUT_FLAG_GAMEPAD, &keystroke), ERROR_DEVICE_NOT_CONNECTED);
    // A keystroke pushed while no fake is installed is never handed out.
    Fake::PushKeystroke(VK_PAD_A, XINPUT_KEYSTROKE_KEYDOWN);
    EXPECT_EQ(XInputGetKeystroke(0, XINPUT_FLAG_GAMEPAD, &keystroke), ERROR_DEVICE_NOT_CONNECTED);
}

TEST(XInputLayer, FakeHandsOutStatesAndKeystrokesInOrder)
{
    FakeOff off;
    Fake::Install(true);
    XINPUT_STATE written{};
    written.dwPacketNumber = 42;
    // Both ends of the signed axis range have to come back unchanged.
    written.Gamepad.sThumbLX = -32768;
    written.Gamepad.sThumbRY = 32767;
    written.Gamepad.wButtons = 0x1000;
    Fake::SetState(written);

    XINPUT_STATE read{};
    ASSERT_EQ(XInputGetState(0, &read), ERROR_SUCCESS);
    // The packet number is the one written into the fake; the layer does not substitute a count of
    // its own.
    EXPECT_EQ(read.dwPacketNumber, 42u);
    EXPECT_EQ(read.Gamepad.sThumbLX, -32768);
    EXPECT_EQ(read.Gamepad.sThumbRY, 32767);
    EXPECT_EQ(read.Gamepad.wButtons, 0x1000);
    // Only user 0 exists.
    EXPECT_EQ(XInputGetState(1, &read), ERROR_DEVICE_NOT_CONNECTED);

    // Two different strokes show that the queue hands out the oldest first. The third call finds a
    // connected pad with nothing queued, which is a different result from having no pad.
    Fake::PushKeystroke(VK_PAD_A, XINPUT_KEYSTROKE_KEYDOWN);
    Fake::PushKeystroke(VK_PAD_A + 1, XINPUT_KEYSTROKE_KEYUP);
    XINPUT_KEYSTROKE keystroke{};
    ASSERT_EQ(XInputGetKeystroke(0, XINPUT_FLAG_GAMEPAD, &keystroke), ERROR_SUCCESS);
    EXPECT_EQ(keystroke.VirtualKey, VK_PAD_A);
    EXPECT_EQ(keystroke.Flags, XINPUT_KEYSTROKE_KEYDOWN);
    ASSERT_EQ(XInputGetKeystroke(0, XINPUT_FLAG_GAMEPAD, &keystroke), ERROR_SUCCESS);
    EXPECT_EQ(keystroke.VirtualKey, VK_PAD_A + 1);
    EXPECT_EQ(keystroke.Flags, XINPUT_KEYSTROKE_KEYUP);
    EXPECT_EQ(XInputGetKeystroke(0, XINPUT_FLAG_GAMEPAD, &keystroke), ERROR_EMPTY);
}

TEST(XInputLayer, UnpluggingAndEnableState)
{
    FakeOff off;
    // Installed but unplugged: SetConnected can then switch the connection without a new install.
    Fake::Install(false);
    XINPUT_STATE state{};
    EXPECT_EQ(XInputGetState(0, &state), ERROR_DEVICE_NOT_CONNECTED);
    Fake::SetConnected(true);
    EXPECT_EQ(XInputGetState(0, &state), ERROR_SUCCESS);

    // The stroke is queued while the pad is connected, so the error below shows that a lost
    // connection takes precedence over a waiting stroke.
    Fake::PushKeystroke(VK_PAD_A, XINPUT_KEYSTROKE_KEYDOWN);
    Fake::SetConnected(false);
    XINPUT_KEYSTROKE keystroke{};
    EXPECT_EQ(XInputGetKeystroke(0, XINPUT_FLAG_GAMEPAD, &keystroke), ERROR_DEVICE_NOT_CONNECTED);

    XInputEnable(true);
    EXPECT_TRUE(Fake::IsEnabled());
    XInputEnable(false);
    EXPECT_FALSE(Fake::IsEnabled());
    // Null out-pointers are accepted.
    Fake::SetConnected(true);
    // Success still reports the connection, so a caller can ask for that alone.
    EXPECT_EQ(XInputGetState(0, nullptr), ERROR_SUCCESS);
}
