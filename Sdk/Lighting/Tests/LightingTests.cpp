// The lighting layer: absent unless the fake is on; the fake records calls, describes its
// devices and calls the Arx callback from a thread of its own.
#include "Lighting/Lighting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Lighting;

namespace
{
// Removes the fake when the test ends, also when a failed ASSERT returns early, so the next test
// starts with nothing installed.
struct FakeOff
{
    ~FakeOff() { Fake::Remove(); }
};

// Never reset, so tests compare it with a count taken beforehand. The plain variables below need
// no lock: OnArx writes them on the event thread, and FireArxEvent joins that thread before the
// test reads them.
std::atomic<int> g_arxCalls{0};
std::thread::id g_arxThread;
int32_t g_arxType = 0;
int32_t g_arxValue = 0;
std::u16string g_arxText;
void* g_arxContext = nullptr;

void OnArx(int32_t type, int32_t value, const char16_t* text, void* context)
{
    g_arxThread = std::this_thread::get_id();
    g_arxType = type;
    g_arxValue = value;
    g_arxText = text ? text : u"";
    g_arxContext = context;
    ++g_arxCalls;
}
} // namespace

TEST(LightingLayer, AbsentByDefault)
{
    FakeOff off;
    Fake::Remove();
    EXPECT_FALSE(LogiLedInit());
    EXPECT_FALSE(LogiLedSetLighting(1, 2, 3));
    EXPECT_FALSE(LogiLedRestoreLighting());
    EXPECT_EQ(LoadLightFX(), nullptr);
    const ArxCallbackContext context{&OnArx, nullptr};
    EXPECT_FALSE(LogiArxInit(u"org.example.applet", u"Aurevant VI", &context));
    EXPECT_NE(LogiArxGetLastError(), 0);
    const int before = g_arxCalls.load();
    // With no applet started, FireArxEvent returns before it makes a thread, so the count stays
    // put.
    Fake::FireArxEvent(4, 0, u"tag");
    EXPECT_EQ(g_arxCalls.load(), before);
    EXPECT_TRUE(Fake::GetCalls().empty());
}

TEST(LightingLayer, FakeRecordsLedAndLightFXCalls)
{
    FakeOff off;
    Fake::Options options;
    options.led = true;
    options.lightFx = true;
    options.deviceDescriptions = {"Keyboard", "AuroraR5 case"};
    options.lightsPerDevice = 3;
    Fake::Install(options);

    ASSERT_TRUE(LogiLedInit());
    EXPECT_TRUE(LogiLedSetLighting(99, 50, 0));
    const LightFXApi* api = LoadLightFX();
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->LFX_Initialize(), LFX_SUCCESS);
    uint32_t devices = 0;
    ASSERT_EQ(api->LFX_GetNumDevices(&devices), LFX_SUCCESS);
    EXPECT_EQ(devices, 2u);
    char description[255];
    uint8_t type = 0;
    ASSERT_EQ(api->LFX_GetDeviceDescription(1, description, sizeof(description), &type), LFX_SUCCESS);
    EXPECT_STREQ(description, "AuroraR5 case");
    // A short buffer is cut, never overrun; a device past the end is refused.
    char small[5];
    // The 13 characters of the name go into 5 bytes: 4 characters and the terminator, and the call
    // still reports success.
    ASSERT_EQ(api->LFX_GetDeviceDescription(1, small, sizeof(small), &type), LFX_SUCCESS);
    EXPECT_STREQ(small, "Auro");
    EXPECT_EQ(api->LFX_GetDeviceDescription(2, description, sizeof(description), &type), LFX_FAILURE);
    uint32_t lights = 0;
    ASSERT_EQ(api->LFX_GetNumLights(0, &lights), LFX_SUCCESS);
    EXPECT_EQ(lights, 3u);
    const LFX_COLOR colour{13, 92, 148, 255};
    api->LFX_SetLightColor(1, 2, &colour);
    api->LFX_Light(LFX_ALL, 0xFF7F8000);
    UnloadLightFX(api);

    // The queries for devices, descriptions and lights leave no line, so just the commands appear,
    // in call order. LFX_ALL prints as 0x07FFFFFF through the eight-digit hex format.
    const std::vector<std::string> expected = {
        "LogiLedInit()",
        "LogiLedSetLighting(99,50,0)",
        "LFX_Initialize()",
        "LFX_SetLightColor(1,2,13,92,148,255)",
        "LFX_Light(0x07FFFFFF,0xFF7F8000)",
        "UnloadLightFX()",
    };
    EXPECT_EQ(Fake::GetCalls(), expected);

    Fake::ClearCalls();
    // Takes effect with the Install below, which copies the options. A failing initialise is
    // separate from an absent library: LoadLightFX still returns the table.
    options.lightFxInitFails = true;
    Fake::Install(options);
    api = LoadLightFX();
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->LFX_Initialize(), LFX_FAILURE);
}

TEST(LightingLayer, ArxCallbackComesFromAnotherThreadUntilShutdown)
{
    FakeOff off;
    Fake::Options options;
    options.arx = true;
    Fake::Install(options);
    int contextTarget = 0;
    const ArxCallbackContext context{&OnArx, &contextTarget};
    ASSERT_TRUE(LogiArxInit(u"org.example.applet", u"Aurevant VI", &context));

    const int before = g_arxCalls.load();
    Fake::FireArxEvent(4, 7, u"endTurn");
    ASSERT_EQ(g_arxCalls.load(), before + 1);
    // The event thread has ended by now, but its id can't equal that of this thread, which has
    // been running all along.
    EXPECT_NE(g_arxThread, std::this_thread::get_id());
    EXPECT_EQ(g_arxType, 4);
    EXPECT_EQ(g_arxValue, 7);
    EXPECT_EQ(g_arxText, u"endTurn");
    EXPECT_EQ(g_arxContext, &contextTarget);

    LogiArxShutdown();
    // Shutdown cleared the stored callback and the started flag, so this event goes nowhere.
    // Events themselves are not recorded, which leaves two lines in the list.
    Fake::FireArxEvent(4, 7, u"late");
    EXPECT_EQ(g_arxCalls.load(), before + 1);
    EXPECT_EQ(Fake::GetCalls(), (std::vector<std::string>{"LogiArxInit()", "LogiArxShutdown()"}));
}
