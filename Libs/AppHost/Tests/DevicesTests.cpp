// Controller and lighting through the scripted fakes.
#include "HostTestSupport.h"

#include "AppHost/Devices.h"
#include "Controller/XInput.h"
#include "Lighting/Lighting.h"

using AppHost::HostEventType;
using HostTest::FakeApp;

namespace
{
// Each test starts from reset host state with the fixture's own application attached. The fakes
// are left to the tests, as having none installed is a case of its own; TearDown removes them.
class Devices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HostTest::ResetAll();
        AppHost::GetHostState().application = &app;
        AppHost::GetHostState().controller.doubleClickSeconds = 0.5f;
    }
    void TearDown() override
    {
        // Lighting is released while its fake is still installed, so that the release calls reach
        // the fake. A test that has already released gets a second release here.
        AppHost::ReleaseDeviceLighting();
        Controller::Fake::Remove();
        Lighting::Fake::Remove();
        HostTest::ResetAll();
    }
    // The caller picks the packet number: the stick test repeats a number for a held stick and
    // raises it for a new position. Fields not set here stay zero, so no button is down.
    Controller::XINPUT_STATE Stick(uint32_t packet, int16_t lx, int16_t ly = 0, int16_t rx = 0)
    {
        Controller::XINPUT_STATE state{};
        state.dwPacketNumber = packet;
        state.Gamepad.sThumbLX = lx;
        state.Gamepad.sThumbLY = ly;
        state.Gamepad.sThumbRX = rx;
        return state;
    }
    FakeApp app;
};
} // namespace

TEST_F(Devices, NoControllerMeansNoEvents)
{
    AppHost::ProbeController();
    EXPECT_FALSE(AppHost::GetHostState().controller.present);
    AppHost::PollController(1.0f);
    EXPECT_TRUE(app.events.empty());
    // The fake is now installed, but with false: probing must still find no controller and must
    // leave the fake not enabled.
    Controller::Fake::Install(false);
    AppHost::ProbeController();
    EXPECT_FALSE(AppHost::GetHostState().controller.present);
    EXPECT_FALSE(Controller::Fake::IsEnabled());
}

TEST_F(Devices, DoublePressWithinTheDoubleClickTime)
{
    Controller::Fake::Install(true);
    AppHost::ProbeController();
    ASSERT_TRUE(AppHost::GetHostState().controller.present);
    EXPECT_TRUE(Controller::Fake::IsEnabled());
    // Times are the seconds given to each poll. Presses come at 0.1, 0.4 and 1.2: the gap of 0.3 s
    // is within the 0.5 s limit and makes a double press, the gap of 0.8 s does not. The release
    // and the second press are queued together, so one poll must report both in order.
    Controller::Fake::PushKeystroke(Controller::VK_PAD_A, Controller::XINPUT_KEYSTROKE_KEYDOWN);
    AppHost::PollController(0.1f);
    Controller::Fake::PushKeystroke(Controller::VK_PAD_A, Controller::XINPUT_KEYSTROKE_KEYUP);
    Controller::Fake::PushKeystroke(Controller::VK_PAD_A, Controller::XINPUT_KEYSTROKE_KEYDOWN);
    AppHost::PollController(0.4f);
    Controller::Fake::PushKeystroke(Controller::VK_PAD_A, Controller::XINPUT_KEYSTROKE_KEYDOWN);
    AppHost::PollController(1.2f);
    std::vector<HostTest::SeenEvent> buttons;
    for (const auto& e : app.events)
    {
        if (e.type != HostEventType::PadStick)
            buttons.push_back(e);
    }
    ASSERT_EQ(buttons.size(), 4u);
    EXPECT_EQ(buttons[0].type, HostEventType::PadButtonDown);
    EXPECT_EQ(buttons[0].a, 126);
    EXPECT_FALSE(buttons[0].flag); // the very first press is never a double press
    EXPECT_EQ(buttons[1].type, HostEventType::PadButtonUp);
    EXPECT_EQ(buttons[2].a, 126);
    EXPECT_TRUE(buttons[2].flag);
    EXPECT_FALSE(buttons[3].flag); // 0.8 s later
}

TEST_F(Devices, SticksDeadZoneAndPackets)
{
    Controller::Fake::Install(true);
    AppHost::ProbeController();
    struct Step
    {
        uint32_t packet;
        int16_t lx;
        // An empty list means that the poll must send no left-stick event at all.
        std::vector<std::pair<float, bool>> expected; // left stick x, unchanged
    };
    // The steps run on one controller state and depend on their order, as each is judged against
    // the one before. For events that are sent, the flag is false on a new packet number and true
    // when the number repeats.
    const Step steps[] = {
        {1, 5000, {}}, // inside the dead zone, no new packet
        {1, 5000, {}},
        {2, 32767, {{1.0f, false}}}, // new packet
        {2, 32767, {{1.0f, true}}},  // held: sent every tick, unchanged
        {3, 100, {{0.0f, false}}},   // back in the dead zone: one (0, 0) on the new packet
        {3, 100, {}},
        {4, -32768, {{-1.0f, false}}}, // clamped, not -1.00004
    };
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i)
    {
        SCOPED_TRACE(i);
        app.events.clear();
        Controller::Fake::SetState(Stick(steps[i].packet, steps[i].lx));
        AppHost::PollController(static_cast<float>(i));
        std::vector<std::pair<float, bool>> left;
        for (const auto& e : app.events)
        {
            if (e.type == HostEventType::PadStick && e.a == 0)
                left.emplace_back(e.x, e.flag);
        }
        EXPECT_EQ(left, steps[i].expected);
    }
}

TEST_F(Devices, LightingColoursForEachLibrary)
{
    struct Case
    {
        int32_t r, g, b;
        std::vector<std::string> expected;
    };
    // The LED library gets percentages that fit c * 100 / 256 with the fraction cut off: 255 gives
    // 99, 128 gives 50, 229 gives 89. For LightFX, (229,165,81) becomes 0xFF72A500: red, the
    // largest, is halved to 114 (0x72), green stays 165 (0xA5) and blue drops to 0. White is
    // passed on whole.
    const Case cases[] = {
        {255,
         128,
         0,
         {"LogiLedSetLighting(99,50,0)", "LFX_Reset()", "LFX_Light(0x07FFFFFF,0xFF7F8000)", "LFX_Update()",
          "LFX_Update()"}},
        {229,
         165,
         81,
         {"LogiLedSetLighting(89,64,31)", "LFX_Reset()", "LFX_Light(0x07FFFFFF,0xFF72A500)", "LFX_Update()",
          "LFX_Update()"}},
        {255,
         255,
         255,
         {"LogiLedSetLighting(99,99,99)", "LFX_Reset()", "LFX_Light(0x07FFFFFF,0xFFFFFFFF)", "LFX_Update()",
          "LFX_Update()"}},
        // Out-of-range components are held to 0..255 rather than wrapping.
        {300,
         -5,
         128,
         {"LogiLedSetLighting(99,0,50)", "LFX_Reset()", "LFX_Light(0x07FFFFFF,0xFF7F0080)", "LFX_Update()",
          "LFX_Update()"}},
    };
    Lighting::Fake::Options options;
    options.led = true;
    options.lightFx = true;
    options.deviceDescriptions = {"Keyboard"};
    Lighting::Fake::Install(options);
    AppHost::ProbeDeviceLighting();
    EXPECT_TRUE(app.m_machine.lightingPresent);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        Lighting::Fake::ClearCalls();
        AppHost::SetDeviceLighting(c.r, c.g, c.b);
        EXPECT_EQ(Lighting::Fake::GetCalls(), c.expected);
    }
    Lighting::Fake::ClearCalls();
    AppHost::ReleaseDeviceLighting();
    EXPECT_EQ(Lighting::Fake::GetCalls(),
              (std::vector<std::string>{"LogiLedRestoreLighting()", "LFX_Release()", "UnloadLightFX()"}));
}

TEST_F(Devices, SpecialDeviceShowsOnlyDefaultAndAlert)
{
    Lighting::Fake::Options options;
    options.lightFx = true;
    options.deviceDescriptions = {"Keyboard", "AlienFX AuroraR5 case"};
    options.lightsPerDevice = 1;
    Lighting::Fake::Install(options);
    AppHost::ProbeDeviceLighting();
    // Drops the calls made while probing, so that the list below holds those of one colour change.
    Lighting::Fake::ClearCalls();
    // Device 0 shows the requested colour with red halved, 200 to 100. Device 1, matched by its
    // description, gets the fixed colour (13,92,148) instead. With such a device present the
    // lights are set one by one, not through a single LFX_Light call.
    AppHost::SetDeviceLighting(200, 30, 30);
    EXPECT_EQ(Lighting::Fake::GetCalls(),
              (std::vector<std::string>{"LFX_Reset()", "LFX_SetLightColor(0,0,100,30,30,255)",
                                        "LFX_SetLightColor(1,0,13,92,148,255)", "LFX_Update()"}));
    Lighting::Fake::ClearCalls();
    // This is the one colour here that the special device does follow: both devices get red 179 /
    // 2 = 89.
    AppHost::SetDeviceLighting(179, 0, 0);
    EXPECT_EQ(Lighting::Fake::GetCalls(),
              (std::vector<std::string>{"LFX_Reset()", "LFX_SetLightColor(0,0,89,0,0,255)",
                                        "LFX_SetLightColor(1,0,89,0,0,255)", "LFX_Update()"}));
}

TEST_F(Devices, AbsentOrFailingLightingDoesNothing)
{
    AppHost::ProbeDeviceLighting();
    EXPECT_FALSE(app.m_machine.lightingPresent);
    // With no library to call, this only has to return without failing.
    AppHost::SetDeviceLighting(1, 2, 3);
    Lighting::Fake::Options options;
    options.lightFx = true;
    options.lightFxInitFails = true;
    Lighting::Fake::Install(options);
    AppHost::ProbeDeviceLighting();
    EXPECT_FALSE(app.m_machine.lightingPresent);
    Lighting::Fake::ClearCalls();
    AppHost::SetDeviceLighting(1, 2, 3);
    EXPECT_TRUE(Lighting::Fake::GetCalls().empty());
    // The library stays loaded after a failed start and is released at the end.
    AppHost::ReleaseDeviceLighting();
    // The log was still empty after the ignored colour, so both entries come from the release. No
    // LogiLedRestoreLighting appears, as the LED library was not switched on in the options.
    EXPECT_EQ(Lighting::Fake::GetCalls(), (std::vector<std::string>{"LFX_Release()", "UnloadLightFX()"}));
}
