// The camera's console commands, the free camera and the zoom telemetry.
#include "AppHost/HostEvent.h"
#include "Events/Events_Base.h"
#include "Graphics/Scene/GameCamera.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Manager/UIManager.h"
#include "Platform/Telemetry/Telemetry.h"
#include "Types/Math/CameraUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace CameraConsoleTests
{
constexpr float kAspect = 16.0f / 9.0f;

// The listeners are plain functions subscribed with a null context, so what they collect lives in
// statics. These outlast a single test, which is why SetUp empties them.
std::vector<std::string>& Printed()
{
    static std::vector<std::string> lines;
    return lines;
}
// The text is copied into a string at once, so nothing here relies on the payload after the
// callback returns.
void OnPrinted(void*, const void* payload)
{
    Printed().emplace_back(static_cast<const UIEvent::UIE_DebugConsoleOutputData*>(payload)->m_szText);
}

std::vector<uint32_t>& Queued()
{
    static std::vector<uint32_t> numbers;
    return numbers;
}
// Neither the context nor the payload is read, so the template argument is what tells the events
// apart: 32 stands for entering the free camera and 33 for leaving it.
template <uint32_t N> void OnQueued(void*, const void*)
{
    Queued().push_back(N);
}

// Gives each test a camera without settings on a 40 by 24 grid, already updated once, together
// with listeners that record console output and free camera events.
class CameraConsoleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Both event systems are registered before the subscriptions below that use them.
        LocalMachineEventSystem::RegisterEvents();
        KilnUI::UIEventSystem::RegisterEvents();
        Events::Subscribe<UIEvent::DebugConsoleOutput>(Events::ListenerDelegate(nullptr, &OnPrinted));
        Events::Subscribe<LocalMachineEvent::Camera_EnteringFreeCam>(Events::ListenerDelegate(nullptr, &OnQueued<32>));
        Events::Subscribe<LocalMachineEvent::Camera_ExitingFreeCam>(Events::ListenerDelegate(nullptr, &OnQueued<33>));
        Printed().clear();
        Queued().clear();
        WorldGrid::Init(m_Grid, {40, 24}, false, 64);
        // With null settings the camera runs on its own built-in values; the tests rely on a zoom
        // of 0.5, a strategic tilt of 40 and a field of view of 60.
        m_Camera.Setup(nullptr, m_Grid, kAspect);
        // One short update gives every test a camera that has already run a frame. It also counts
        // as a frame in the zoom statistics, which the telemetry test includes in its total.
        m_Camera.Update(kAspect, 0.01f, false);
    }
    void TearDown() override
    {
        // Some tests install a manager that lives on their own stack. It is gone by the time
        // TearDown runs, so the global pointer must be cleared before the next test.
        KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
        Events::DestroySystems();
        KilnUI::UIEventSystem::ResetForTests();
    }

    // The lines printed for the console line.
    std::vector<std::string> Run(const char* text)
    {
        UIEvent::UIE_DebugConsoleInputData record{};
        // A line longer than the record's buffer is cut off, but it is still terminated.
        std::snprintf(record.m_szText, sizeof record.m_szText, "%s", text);
        m_Camera.ExecuteConsoleCommand(&record);
        // Output reaches OnPrinted only when the UI events are published, so this has to come
        // before the lines are collected.
        KilnUI::UIEventSystem::Publish();
        std::vector<std::string> lines;
        // Swapping also empties the shared list, so each call returns only the lines of its own
        // command.
        lines.swap(Printed());
        return lines;
    }
    // The size is that of the concrete event type, which is why this is a template and not a
    // function that fills a common base.
    template <typename Event> static Event Key(AppHost::HostEventType type, int32_t key)
    {
        Event event{};
        event.type = type;
        event.size = sizeof event;
        event.keyCode = key;
        return event;
    }
    static AppHost::HostEventKeyDown KeyDown(int32_t key)
    {
        return Key<AppHost::HostEventKeyDown>(AppHost::HostEventType::KeyDown, key);
    }
    static AppHost::HostEventKeyUp KeyUp(int32_t key)
    {
        return Key<AppHost::HostEventKeyUp>(AppHost::HostEventType::KeyUp, key);
    }

    // Declared before the camera, so it is destroyed after it.
    WorldGrid m_Grid;
    GameCamera m_Camera;
};

TEST_F(CameraConsoleTest, HelpListsTheCommandsAndOtherWordsAreLeftAlone)
{
    const std::vector<std::string> help = Run("help");
    ASSERT_EQ(help.size(), 17u);
    EXPECT_EQ(help[1], "Camera CONSOLE COMMANDS");
    EXPECT_EQ(help[3], "    camera svtilt <degrees>    -- change strategic view skew");
    EXPECT_EQ(help[16], "    camera free (noui)         -- Start flying around like a lunatic (w/out UI)");
    // Commands that print nothing: the bare word, another first word, an unknown subcommand, and
    // the hex limits both without and with a number.
    for (const char* silent :
         {"camera", "cameras zoom", "zoom 50", "camera hexmin", "camera hexmax 12", "camera frobnicate"})
        EXPECT_TRUE(Run(silent).empty()) << silent;
    EXPECT_EQ(m_Camera.GetTargetZoom(), 0.5f);
}

TEST_F(CameraConsoleTest, ZoomSetsAnUnclampedTargetAndTheEasedZoomStaysInRange)
{
    // The answer shows the eased zoom, which has not moved yet, and not the new target: 50.0%
    // although 150 was just asked for.
    EXPECT_EQ(Run("camera zoom 150"), std::vector<std::string>{"    current zoom level is: 50.0%"});
    EXPECT_FLOAT_EQ(m_Camera.GetTargetZoom(), 1.5f);
    float highest = 0.0f;
    // 300 updates of 0.02 s make 6 s, enough for the zoom to reach its limit and then push against
    // it for the target of 1.5.
    for (int i = 0; i < 300; ++i)
    {
        m_Camera.Update(kAspect, 0.02f, false);
        highest = std::max(highest, m_Camera.GetZoom());
        ASSERT_GE(m_Camera.GetZoom(), 0.0f);
    }
    // Exact on purpose: the zoom must arrive at 1 and never pass it.
    EXPECT_EQ(highest, 1.0f);
    // A word that is not a number is reported, the current zoom is still printed, and the target
    // stays at 1.5.
    EXPECT_EQ(Run("camera zoom nan"),
              (std::vector<std::string>{"    not a number: nan", "    current zoom level is: 100.0%"}));
    EXPECT_FLOAT_EQ(m_Camera.GetTargetZoom(), 1.5f);
}

TEST_F(CameraConsoleTest, ValuesPrintAndResetRestoresTheStart)
{
    EXPECT_EQ(Run("camera svtilt 25"), std::vector<std::string>{"    current svtilt is: 25.00 degrees."});
    EXPECT_EQ(m_Camera.GetSvTilt(), 25.0f);
    EXPECT_EQ(Run("camera wvtilt"), std::vector<std::string>{"    current wvtilt is: 35.00 degrees."});
    EXPECT_EQ(Run("camera fov"), std::vector<std::string>{"    current fov is: 60.00 degrees."});
    EXPECT_EQ(Run("camera height"), std::vector<std::string>{"    current height is: 969.90 degrees."});
    EXPECT_EQ(Run("camera config"), std::vector<std::string>{"   NO CAMERA CONFIG"});
    // The command changes only the target. The update after it moves the eased zoom too, so reset
    // has both to bring back.
    Run("camera zoom 10");
    m_Camera.Update(kAspect, 1.0f, false);
    EXPECT_TRUE(Run("camera reset").empty());
    EXPECT_EQ(m_Camera.GetZoom(), 0.5f);
    EXPECT_EQ(m_Camera.GetTargetZoom(), 0.5f);
    EXPECT_EQ(m_Camera.GetSvTilt(), 40.0f);
}

TEST_F(CameraConsoleTest, ConfigurationsAreChosenAndListedByName)
{
    // A curve with a single point has the same value everywhere, so the field of view is 45 at any
    // zoom. The curve refers to these points by pointer, so they must outlive the settings.
    static const ValueCurve::Point kFov[] = {{0.0f, 45.0f}};
    CameraSettings settings;
    settings.name = "WIDE";
    settings.fov = {1, kFov};
    m_Camera.Setup(&settings, m_Grid, kAspect);
    EXPECT_EQ(Run("camera config"), std::vector<std::string>{"Current camera config: WIDE"});
    // An unknown name leaves the current configuration in place and prints it again.
    EXPECT_EQ(Run("camera config MISSING"), std::vector<std::string>{"Current camera config: WIDE"});
    EXPECT_EQ(Run("camera fov"), std::vector<std::string>{"    current fov is: 45.00 degrees."});
    EXPECT_TRUE(Run("camera listconfigs").empty()) << "no art loaded";
}

TEST_F(CameraConsoleTest, WhileLockedOnlyDebugAnswers)
{
    m_Camera.Lock();
    const std::vector<std::string> debug = Run("camera debug");
    ASSERT_EQ(debug.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test;
    // whatever follows in the debug text is left open.
    EXPECT_EQ(debug[0].rfind(
                  "CAMERA:\nPosition: 0.00, 0.00.  Target: 0.00,0.00\nZoom: 0.50.  Target: 0.50\n   ANIMATING\n", 0),
              0u)
        << debug[0];
    // The output is not looked at here; the tilt still being 40 below shows that the command was
    // refused.
    Run("camera svtilt 10");
    EXPECT_EQ(Run("camera reset"), std::vector<std::string>{"   CAMERA IS ANIMATING"});
    EXPECT_EQ(Run("camera free"), std::vector<std::string>{"   CAMERA IS ANIMATING"});
    EXPECT_EQ(m_Camera.GetSvTilt(), 40.0f);
    EXPECT_FALSE(m_Camera.IsFreeCamActive());
}

TEST_F(CameraConsoleTest, TheFreeCameraFliesHidesTheInterfaceAndEscapeEndsIt)
{
    KilnUI::KilnUI_UIManager manager;
    KilnUI::KilnUI_UIManager::SetGlobal(&manager);
    // Taken by value, so the view can be compared byte for byte once the free camera has ended.
    const ZhqMatrixRow start = m_Camera.GetView();
    EXPECT_EQ(Run("camera free noui"), std::vector<std::string>{"    Free cam activated.  Enjoy the ride..."});
    EXPECT_TRUE(m_Camera.IsFreeCamActive());
    EXPECT_TRUE(manager.IsHideAll());
    // Run publishes only the UI events. The camera's own events wait in the other system until
    // this call.
    EventSystem_LocalMachine::Publish();
    EXPECT_EQ(Queued(), std::vector<uint32_t>{32});
    // The placement is where the camera stood.
    EXPECT_NEAR(CameraUtil::GetPosition(m_Camera.GetFreeCamTransform()).z, m_Camera.GetHeight(0.5f), 0.01f);

    // Forward (left button held): the controller flies along the view, the view follows.
    const ZhqVector3 before = CameraUtil::GetPosition(m_Camera.GetFreeCamTransform());
    const ZhqVector3 direction = CameraUtil::GetLookDirection(m_Camera.GetFreeCamTransform());
    AppHost::HostEventMouseButton press{};
    press.type = AppHost::HostEventType::MouseButton;
    press.size = sizeof press;
    // Action 1 is the press. No release follows, so the button stays held through all ten updates,
    // one second in total.
    press.action = 1;
    EXPECT_TRUE(m_Camera.HandleInput(press));
    for (int i = 0; i < 10; ++i)
        m_Camera.Update(kAspect, 0.1f, false);
    const ZhqVector3 moved = CameraUtil::GetPosition(m_Camera.GetFreeCamTransform()) - before;
    EXPECT_GT(moved.Length(), 100.0f);
    // The dot product with the look direction equals the length only when both point the same way.
    // A tolerance of 1% allows a cosine down to 0.99, an angle of about 8 degrees.
    EXPECT_NEAR(moved.Dot(direction), moved.Length(), 0.01f * moved.Length());
    EXPECT_NE(std::memcmp(&start, &m_Camera.GetView(), sizeof start), 0);

    // Shift+Alt+H toggles the interface; H alone goes to the controller.
    m_Camera.HandleInput(KeyDown(AppHost::KEY_SHIFT));
    // The modifiers arrive as ordinary key events, so the camera has to remember that they are
    // down when H comes.
    m_Camera.HandleInput(KeyDown(AppHost::KEY_ALT));
    EXPECT_TRUE(m_Camera.HandleInput(KeyDown(AppHost::KEY_H)));
    EXPECT_FALSE(manager.IsHideAll());
    // The same chord again hides the interface, so the checks that follow start from the hidden
    // state.
    EXPECT_TRUE(m_Camera.HandleInput(KeyDown(AppHost::KEY_H)));
    EXPECT_TRUE(manager.IsHideAll());
    // Shift is still down, so this shows that one modifier without the other does not toggle the
    // interface.
    m_Camera.HandleInput(KeyUp(AppHost::KEY_ALT));
    m_Camera.HandleInput(KeyDown(AppHost::KEY_H));
    EXPECT_TRUE(manager.IsHideAll());

    EXPECT_TRUE(m_Camera.HandleInput(KeyDown(AppHost::KEY_ESCAPE)));
    EXPECT_FALSE(m_Camera.IsFreeCamActive());
    // The interface was hidden when Escape came, so leaving the free camera has to show it again.
    EXPECT_FALSE(manager.IsHideAll());
    EventSystem_LocalMachine::Publish();
    EXPECT_EQ(Queued(), (std::vector<uint32_t>{32, 33}));
    // Back on the game camera's own view; input is no longer taken.
    EXPECT_EQ(std::memcmp(&start, &m_Camera.GetView(), sizeof start), 0);
    // The key that was taken a moment ago is now refused, leaving it to other handlers.
    EXPECT_FALSE(m_Camera.HandleInput(KeyDown(AppHost::KEY_ESCAPE)));
}

// The script helpers: a placement of the free camera that the controller keeps without input,
// refused lines that change nothing, and leaving as Escape does.
TEST_F(CameraConsoleTest, LookAtPlacesTheFreeCameraAndLeaveEndsIt)
{
    KilnUI::KilnUI_UIManager manager;
    KilnUI::KilnUI_UIManager::SetGlobal(&manager);
    const ZhqMatrixRow start = m_Camera.GetView();
    EXPECT_EQ(Run("camera lookat 0 -100 50 0 0 0"), std::vector<std::string>{"    Free cam is not active."});
    EXPECT_EQ(Run("camera leave"), std::vector<std::string>{"    Free cam is not active."});
    EXPECT_EQ(std::memcmp(&start, &m_Camera.GetView(), sizeof start), 0);

    Run("camera free noui");
    ASSERT_TRUE(m_Camera.IsFreeCamActive());
    // The number rises by one with each accepted placement, so it shows whether a line took effect
    // even where the transform would look the same.
    const uint32_t entered = m_Camera.GetFreeCamPlacement();
    const ZhqMatrixRow flying = m_Camera.GetFreeCamTransform();
    struct Refused
    {
        const char* line;
        const char* answer;
    };
    // Kept in a named string because the table below stores only pointers to its characters.
    const std::string usage =
        "    camera lookat <x> <y> <z> <x> <y> <z>  -- put the free cam at a point looking at another";
    // None, five or seven numbers get the usage line. Six with one that is not finite name the
    // culprit, and infinity counts as such. The last two have no usable view: the eye on its
    // target, and the eye straight above it.
    const Refused refused[] = {
        {"camera lookat", usage.c_str()},
        {"camera lookat 1 2 3 4 5", usage.c_str()},
        {"camera lookat 1 2 3 4 5 6 7", usage.c_str()},
        {"camera lookat 0 -100 50 0 0 far", "    not a number: far"},
        {"camera lookat 0 -100 inf 0 0 0", "    not a number: inf"},
        {"camera lookat 5 5 5 5 5 5", "    Free cam has no view from there to there."},
        {"camera lookat 0 0 100 0 0 0", "    Free cam has no view from there to there."},
    };
    for (const Refused& line : refused)
    {
        EXPECT_EQ(Run(line.line), std::vector<std::string>{line.answer}) << line.line;
        EXPECT_EQ(m_Camera.GetFreeCamPlacement(), entered) << line.line;
        // Comparing bytes rules out even a tiny change of the transform by a refused line.
        EXPECT_EQ(std::memcmp(&flying, &m_Camera.GetFreeCamTransform(), sizeof flying), 0) << line.line;
    }

    EXPECT_EQ(Run("camera lookat 0 -300 400 20 100 0"),
              std::vector<std::string>{"    Free cam at 0.00, -300.00, 400.00 looking at 20.00, 100.00, 0.00."});
    EXPECT_EQ(m_Camera.GetFreeCamPlacement(), entered + 1);
    // Frames without input keep the placement: the screen's centre looks at the target.
    for (int i = 0; i < 5; ++i)
        m_Camera.Update(kAspect, 0.1f, false);
    const ZhqVector3 eye = CameraUtil::GetPosition(m_Camera.GetFreeCamTransform());
    EXPECT_NEAR(eye.x, 0.0f, 1e-3f);
    EXPECT_NEAR(eye.y, -300.0f, 1e-3f);
    EXPECT_NEAR(eye.z, 400.0f, 1e-3f);
    // The target lies on the ground at z = 0, so the ray through the middle of the screen must
    // meet the ground at that very point, (20, 100).
    const ZhqVector3 centre = m_Camera.ScreenToGround({0.0f, 0.0f});
    EXPECT_NEAR(centre.x, 20.0f, 0.05f);
    EXPECT_NEAR(centre.y, 100.0f, 0.05f);

    EXPECT_EQ(Run("camera leave"), std::vector<std::string>{"    Free cam ended."});
    EXPECT_FALSE(m_Camera.IsFreeCamActive());
    EXPECT_FALSE(manager.IsHideAll());
    EXPECT_EQ(std::memcmp(&start, &m_Camera.GetView(), sizeof start), 0);
    EventSystem_LocalMachine::Publish();
    EXPECT_EQ(Queued(), (std::vector<uint32_t>{32, 33}));
}

std::vector<Telemetry::EventRecord>& Records()
{
    static std::vector<Telemetry::EventRecord> records;
    return records;
}
// Stands in for the telemetry queue: it copies the record for later checks and returns true to
// report it as taken.
bool Keep(const Telemetry::EventRecord& record)
{
    Records().push_back(record);
    return true;
}

TEST_F(CameraConsoleTest, ZoomStatisticsGoOutEverySixtySeconds)
{
    // SetUp does not empty this list, so the test does it itself.
    Records().clear();
    const Telemetry::PushFunction before = Telemetry::InstallQueue(&Keep);
    // The set-up's update counted one frame at zoom 0.5 (bucket 8).
    for (int i = 0; i < 119; ++i)
        m_Camera.Update(kAspect, 0.5f, true);
    EXPECT_TRUE(Records().empty()) << "not before sixty seconds";
    m_Camera.Update(kAspect, 0.5f, true);
    // The frame that crosses the limit belongs to the record sent, not to the new counts, so the
    // bucket is empty right after it.
    EXPECT_EQ(m_Camera.GetZoomHistogram()[8], 0u) << "the counts start again";
    // One more frame starts the next period and must not send a second record.
    m_Camera.Update(kAspect, 0.5f, true);
    // Put back before the first ASSERT below, which would leave the test early and keep the
    // replacement installed.
    Telemetry::InstallQueue(before);
    ASSERT_EQ(Records().size(), 1u);
    const Telemetry::EventRecord& record = Records()[0];
    EXPECT_STREQ(record.eventName, "CameraZoom");
    EXPECT_EQ(record.kind, 4);
    uint64_t frames = 0;
    for (int i = 0; i < 16; ++i)
    {
        const std::string name = "Zoom" + std::to_string(i);
        // Each of the sixteen values must be present, even those that are zero; checking for the
        // entry first tells a missing value from a count of 0.
        ASSERT_NE(record.FindValue(name.c_str()), nullptr) << name;
        frames += record.GetUInt64(name.c_str());
    }
    EXPECT_EQ(record.GetUInt64("Zoom8"), frames);
    // One frame from the set-up, 119 before the limit and the one that crosses it: 1 + 119 + 1 =
    // 121. The update after the record is not among them.
    EXPECT_EQ(frames, 121u);
    // This follows the updates made here, which pass true, and not the set-up's one, which passed
    // false.
    EXPECT_EQ(record.GetInt64("IsStrategicView"), 1);
    EXPECT_EQ(record.GetFloat("Orbit"), 0.0f);
}
} // namespace CameraConsoleTests
