// The UI manager's life cycle: start-up from a StartupDesc, the frame update, the periodic
// reports, the root-context and global-update lists and the shut-down order.
#include "KilnUI/Context.h"
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Managers/DebugContext.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/ToolTipManager.h"
#include "KilnUI/Managers/TouchManager.h"
#include "Platform/Log.h"
#include "Platform/StandInTrace.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace
{
// Captures what goes to "UserInterface.log".
std::mutex g_MgrLogLock;
// Points at the lines of the live MgrLogCapture and is null when there is none, in which case the
// callback drops its text. There is one pointer, so only one capture can be in use at a time.
std::vector<std::string>* g_pMgrLog = nullptr;

// Runs for every log event while installed, so it first filters on the log name. The text is
// copied by its length and needs no terminating zero.
void MgrCaptureLog(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    if (std::u16string(name) != u"UserInterface.log")
        return;
    std::lock_guard<std::mutex> guard(g_MgrLogLock);
    if (g_pMgrLog)
        g_pMgrLog->emplace_back(static_cast<const char*>(text), length);
}

// Installs the callback for its own lifetime. Tests declare it before the manager, so that lines
// written by the manager's destructor are still captured.
class MgrLogCapture
{
public:
    MgrLogCapture()
    {
        // The target is set before the callback is installed, so the first event already has
        // somewhere to go.
        g_pMgrLog = &lines;
        m_previous = EXP_GetLogEventCallback();
        EXP_SetLogEventCallback(&MgrCaptureLog);
    }
    ~MgrLogCapture()
    {
        // The old callback goes back first, then the pointer is cleared under the lock. A callback
        // still running on another thread has either finished its append or finds null, before the
        // lines member is destroyed.
        EXP_SetLogEventCallback(m_previous);
        std::lock_guard<std::mutex> guard(g_MgrLogLock);
        g_pMgrLog = nullptr;
    }
    // Counts the entries that contain the part, not its occurrences: an entry that has it twice
    // still counts once.
    size_t Count(const char* part) const
    {
        size_t count = 0;
        for (const std::string& line : lines)
            count += line.find(part) != std::string::npos ? 1 : 0;
        return count;
    }
    // One entry for each captured log call, with its line ending kept, because the tests check for
    // the closing "\r\n".
    std::vector<std::string> lines;

private:
    Platform::LogEventCallback m_previous = nullptr;
};

// Counts number-pad attempts.
class MgrNumpadCounter : public KilnUI::KilnUI_UIManager
{
public:
    bool BuildNumpadControl() override
    {
        // Counts the attempt and then lets the base class do the real work, so the number pad
        // exists afterwards and GetNumpadContext can be checked too.
        ++numpadAttempts;
        return KilnUI_UIManager::BuildNumpadControl();
    }
    int numpadAttempts = 0;
};

// Writes its name on each update, with "+" when focus comes back and "-" when it is lost. Several
// objects share one vector, so its contents show the order of calls across them. The vector is
// held by reference and must outlive the context.
class MgrRecordingContext : public KilnUI::ContextBase
{
public:
    MgrRecordingContext(std::vector<std::string>& log, const char* name) : m_log(log), m_name(name) {}
    void Update(float) override { m_log.push_back(m_name); }
    void CallAppRegainedFocusHandler() override { m_log.push_back(std::string(m_name) + "+"); }
    void CallAppLostFocusHandler() override { m_log.push_back(std::string(m_name) + "-"); }

private:
    std::vector<std::string>& m_log;
    const char* m_name;
};

// The same recording for a plain control. It has no focus handlers, so in the focus test only
// contexts can appear in the list.
class MgrRecordingControl : public KilnUI::ControlBase
{
public:
    MgrRecordingControl(std::vector<std::string>& log, const char* name) : m_log(log), m_name(name) {}
    void Update(float) override { m_log.push_back(m_name); }
    // Has to be called before Initialize, since that is when a flagged control enters the
    // manager's global-update list.
    void MarkGlobalUpdate() { m_uFlags |= GLOBAL_UPDATE; }

private:
    std::vector<std::string>& m_log;
    const char* m_name;
};

// A loader that never yields a texture. It exists to count how often the manager shuts down a
// loader it was given.
class MgrTrackedLoader : public KilnUI::IUITextureLoader
{
public:
    KilnUI::UITextureInfo* Load(const char16_t*) override { return nullptr; }
    void Reload(KilnUI::UITextureInfo*, const char16_t*) override {}
    void Unload(KilnUI::UITextureInfo*) override {}
    void RedirectPath(const char16_t*, char16_t* out, size_t size) override
    {
        // An empty result still needs one character for its terminator, so a buffer of size 0 is
        // left untouched.
        if (size)
            out[0] = 0;
    }
    void Shutdown() override { ++shutdowns; }
    int shutdowns = 0;
};
} // namespace

// Touch mode is the only flag after construction. The debug and default layers read -1 until
// Initialize assigns them, while the modal layer already reads 0.
TEST(UIManagerTest, ConstructionStartsInTouchModeWithUnsetDebugAndDefaultLayers)
{
    KilnUI::KilnUI_UIManager manager;
    EXPECT_EQ(manager.flags, 0x200u);
    EXPECT_TRUE(manager.IsTouchEnabled());
    EXPECT_EQ(manager.GetLayerIndex(KilnUI::KilnUI_UIManager::kDebugLayer), -1);
    EXPECT_EQ(manager.GetLayerIndex(KilnUI::KilnUI_UIManager::kDefaultLayer), -1);
    EXPECT_EQ(manager.GetLayerIndex(KilnUI::KilnUI_UIManager::kModalLayer), 0);
}

// The mode depends on the number of touch points: 0 or 1 gives mouse, 2 or more gives touch. In
// touch mode the pen bits decide on the number pad: 0x8 alone suppresses it, but 0xC, which has
// 0x4 as well, builds it, and so does no pen bit at all.
TEST(UIManagerTest, InputModeFollowsTouchPointsAndPenBitsAndKeepsOtherFlags)
{
    struct Case
    {
        uint32_t touchPoints;
        uint32_t digitizer;
        bool mouse;
        int numpadAttempts;
    };
    const Case cases[] = {
        {0, 0, true, 0},     {1, 0x4, true, 0},   {10, 0x8, false, 0},
        {10, 0x4, false, 1}, {10, 0xC, false, 1}, {2, 0, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.touchPoints << " points, pen bits " << c.digitizer);
        MgrNumpadCounter manager;
        // Set before Initialize on purpose: choosing the input mode must change its own bits and
        // leave the rest of the flags alone, as the four bit checks below confirm in every case.
        manager.SetDrawControlBounds(true);
        KilnUI::StartupDesc desc;
        desc.touchPoints = c.touchPoints;
        desc.digitizerFlags = c.digitizer;
        desc.cursor3D = 1;
        ASSERT_TRUE(manager.Initialize(desc));
        EXPECT_EQ(manager.IsMouseInputOn(), c.mouse);
        EXPECT_EQ(manager.IsTouchEnabled(), !c.mouse);
        EXPECT_EQ(manager.numpadAttempts, c.numpadAttempts);
        EXPECT_EQ(manager.GetNumpadContext() != nullptr, c.numpadAttempts == 1) << "built deferred, in touch mode";
        EXPECT_NE(manager.flags & 0x4, 0u);
        EXPECT_NE(manager.flags & 0x10, 0u);
        EXPECT_NE(manager.flags & 0x1000, 0u);
        EXPECT_NE(manager.flags & 0x800, 0u);
    }
}

TEST(UIManagerTest, StartupDescEdgeCases)
{
    MgrLogCapture log;
    KilnUI::KilnUI_UIManager manager;
    KilnUI::StartupDesc first;
    first.screenWidth = 1280;
    first.screenHeight = 720;
    first.layers[2].name = "Modal";
    // Longer than a layer name may be: of these 100 characters the first 63 are kept.
    const std::string longName(100, 'n');
    first.layers[3].name = longName.c_str();
    first.defaultLayer = 1;
    first.modalLayer = 2;
    first.debugLayer = 9;
    ASSERT_TRUE(manager.Initialize(first));
    EXPECT_EQ(manager.GetWindowSize(), (TZhqInt2{1280, 720}));
    EXPECT_EQ(manager.GetLayerIndex(KilnUI::KilnUI_UIManager::kDebugLayer), 1); // 9 -> default
    EXPECT_EQ(manager.GetLayerIndex(KilnUI::KilnUI_UIManager::kModalLayer), 2);
    // The count is the number of layers that were given a name, here indices 2 and 3, so it is 2
    // although index 3 is in use. Do not take it as an upper bound for layer indices.
    EXPECT_EQ(manager.GetLayerCount(), 2u);
    EXPECT_STREQ(manager.GetLayerName(2), "Modal");
    EXPECT_EQ(std::string(manager.GetLayerName(3)), std::string(63, 'n'));
    // An index out of range gives an empty string, not null.
    EXPECT_STREQ(manager.GetLayerName(9), "");

    // A second Initialize changes nothing.
    KilnUI::StartupDesc second;
    second.screenWidth = 640;
    second.screenHeight = 480;
    second.debugLayer = 3;
    second.touchPoints = 10;
    // The second descriptor asks for another size, another debug layer and ten touch points, which
    // would switch a fresh manager to touch mode. The call still returns true, but none of it is
    // applied.
    const uint32_t flagsBefore = manager.flags;
    ASSERT_TRUE(manager.Initialize(second));
    EXPECT_EQ(manager.GetWindowSize(), (TZhqInt2{1280, 720}));
    EXPECT_EQ(manager.GetLayerIndex(KilnUI::KilnUI_UIManager::kDebugLayer), 1);
    EXPECT_EQ(manager.flags, flagsBefore);
    // The UI memory is the process's: one initialised manager at a time.
    manager.Shutdown();

    // Width 0 keeps the size set before; debug layer 8 becomes the default layer too.
    KilnUI::KilnUI_UIManager other;
    // With width 0 the height of 1080 is ignored as well, so 800 by 600 stays. The pixel scale of
    // 2 is still taken over, which makes the screen size 800 / 2 = 400 by 600 / 2 = 300.
    other.SetScreenSize(TZhqInt2{800, 600}, 1.0f);
    KilnUI::StartupDesc zero;
    zero.screenWidth = 0;
    zero.screenHeight = 1080;
    zero.pixelScale = 2.0f;
    zero.defaultLayer = 4;
    zero.debugLayer = 8;
    ASSERT_TRUE(other.Initialize(zero));
    EXPECT_EQ(other.GetWindowSize(), (TZhqInt2{800, 600}));
    EXPECT_EQ(other.GetScreen().GetScreenSize(), (TZhqInt2{400, 300}));
    EXPECT_EQ(other.GetLayerIndex(KilnUI::KilnUI_UIManager::kDebugLayer), 4);
}

TEST(UIManagerTest, PeriodicReportsFollowTheFedClock)
{
    MgrLogCapture log;
    KilnUI::KilnUI_UIManager manager;
    manager.Update(1.0f);
    EXPECT_EQ(log.Count("(auto-"), 0u); // off without the flag
    manager.SetOccasionallyLogMemory(true);
    // The first update with the flag on writes both reports at once instead of waiting for an
    // interval to pass.
    manager.Update(0.5f);
    EXPECT_EQ(log.Count("(auto-partial)"), 1u);
    EXPECT_EQ(log.Count("(auto-full)"), 1u);
    manager.Update(299.0f);
    EXPECT_EQ(log.Count("(auto-partial)"), 1u);
    manager.Update(0.5f); // 300 s after the first report
    EXPECT_EQ(log.Count("(auto-partial)"), 2u);
    EXPECT_EQ(log.Count("(auto-full)"), 1u);
    // Brings the total to 899 s after the first report: another partial report is due, but the
    // full one, due at 900 s, is still a second away. One long step gives one partial report.
    manager.Update(599.0f);
    EXPECT_EQ(log.Count("(auto-partial)"), 3u);
    EXPECT_EQ(log.Count("(auto-full)"), 1u);
    manager.Update(1.0f); // 900 s after the first report
    EXPECT_EQ(log.Count("(auto-full)"), 2u);
    for (const std::string& line : log.lines)
        if (line.find("(auto-") != std::string::npos)
        {
            // The shape of a report line: a bracketed prefix, the "(auto-" tag right after it, and
            // a Windows line ending. Taking the last two characters is valid because the line is
            // known to contain the tag.
            EXPECT_EQ(line.front(), '[');
            EXPECT_NE(line.find("] (auto-"), std::string::npos);
            EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
        }
}

TEST(UIManagerTest, LogLinesAndShutdownOrder)
{
    MgrLogCapture log;
    // Tracing has to be on before the first shutdown, because the steps are read back from the
    // trace at the end.
    Platform::StandInTrace::Enable();
    // Lives outside the block so that it outlasts the manager that uses it. The manager shuts it
    // down but does not own it, hence flag 0x8000 stays clear here and is set only when the
    // manager makes its own loader.
    MgrTrackedLoader given;
    {
        KilnUI::KilnUI_UIManager manager;
        KilnUI::StartupDesc desc;
        desc.textureLoader = &given;
        desc.layers[0].name = "Default";
        ASSERT_TRUE(manager.Initialize(desc));
        EXPECT_EQ(manager.flags & 0x8000, 0u);
        manager.Shutdown();
        EXPECT_EQ(given.shutdowns, 1);
        EXPECT_EQ(manager.GetLayerCount(), 0u);
        // After Shutdown the index reads -2, which differs from the -1 of a manager that was never
        // initialised.
        EXPECT_EQ(manager.GetLayerIndex(KilnUI::KilnUI_UIManager::kDebugLayer), -2);
    }
    {
        // The default loader is owned and deleted (LeakSanitizer checks).
        KilnUI::KilnUI_UIManager manager;
        ASSERT_TRUE(manager.Initialize(KilnUI::StartupDesc{}));
        EXPECT_NE(manager.flags & 0x8000, 0u);
        manager.Shutdown();
        EXPECT_EQ(manager.flags & 0x8000, 0u);
    }
    {
        KilnUI::KilnUI_UIManager unused; // destroyed without Initialize or Shutdown
        ASSERT_TRUE(unused.Initialize(KilnUI::StartupDesc{}));
    }
    // Three managers each start and stop once. The third is shut down by its destructor alone, and
    // the first two do not log a second shutdown when they are destroyed after an explicit one.
    EXPECT_EQ(log.Count("KilnUI started up!\r\n"), 3u);
    EXPECT_EQ(log.Count("KilnUI shutting down.\r\n"), 3u);
    EXPECT_EQ(log.Count("(SHUTDOWN) ==="), 2u);

    std::vector<std::string> steps;
    // The trace holds the shutdowns of all three managers, so only the first twelve steps are
    // kept, the length of the expected list. The prefix is 18 characters with its space, and
    // cutting it leaves the step name.
    for (const std::string& line : Platform::StandInTrace::Take())
        if (line.rfind("UIManagerShutdown ", 0) == 0 && steps.size() < 12)
            steps.push_back(line.substr(18));
    Platform::StandInTrace::Disable();
    const std::vector<std::string> expected = {"DebugConsole", "NumberPad",       "ShaderSets",  "ToolTipManager",
                                               "TouchManager", "TutorialManager", "QuadBuffers", "Layers",
                                               "IconQuads",    "TextureLoader",   "Textures",    "Fonts"};
    EXPECT_EQ(steps, expected);
}

TEST(UIManagerTest, RootContextsAndGlobalUpdatesRunInOrder)
{
    std::vector<std::string> updates;
    KilnUI::KilnUI_UIManager manager;
    MgrRecordingContext older(updates, "older");
    MgrRecordingContext newer(updates, "newer");
    MgrRecordingContext hidden(updates, "hidden");
    hidden.SetHide(true);
    manager.AddRootContext(&older);
    manager.AddRootContext(&hidden);
    manager.AddRootContext(&newer);
    manager.AddRootContext(&older); // kept once, where it was
    manager.AddRootContext(nullptr);
    ASSERT_EQ(manager.GetRootContextCount(), 3u);
    // New root contexts go to the front: the list is newer, hidden, older. Adding one again does
    // not move it, null is ignored, and a hidden context keeps its place in the list.
    EXPECT_EQ(manager.GetRootContext(0), &newer);
    EXPECT_EQ(manager.GetRootContext(2), &older);

    MgrRecordingControl a(updates, "a");
    MgrRecordingControl b(updates, "b");
    manager.RegisterForGlobalUpdate(&a);
    manager.RegisterForGlobalUpdate(&b);
    manager.RegisterForGlobalUpdate(&a); // listed twice
    manager.RegisterForGlobalUpdate(nullptr);
    EXPECT_EQ(manager.GetGlobalUpdateCount(), 3u);

    manager.Update(0.016f);
    // Global updates come before the root contexts and run in the order of registration, once per
    // entry, so a control listed twice is updated twice. The hidden context is skipped.
    EXPECT_EQ(updates, (std::vector<std::string>{"a", "b", "a", "newer", "older"}));

    updates.clear();
    // The list goes from a, b, a to b, a.
    manager.UnregisterForGlobalUpdate(&a); // the first occurrence only
    manager.UnregisterForGlobalUpdate(nullptr);
    manager.RemoveRootContext(&newer);
    manager.Update(0.016f);
    EXPECT_EQ(updates, (std::vector<std::string>{"b", "a", "older"}));
    // The contexts and controls are declared after the manager and so are destroyed before it.
    // Taking them out here leaves the manager no pointers to dead objects.
    manager.RemoveRootContext(&older);
    manager.RemoveRootContext(&hidden);
    manager.UnregisterForGlobalUpdate(&a);
    manager.UnregisterForGlobalUpdate(&b);
}

TEST(UIManagerTest, GlobalUpdateControlsRegisterAtInitializeAndLeaveWhenDestroyed)
{
    std::vector<std::string> updates;
    KilnUI::KilnUI_UIManager manager;
    // Neither control is handed a manager, so registering at Initialize goes through the global
    // one.
    KilnUI::KilnUI_UIManager::SetGlobal(&manager);
    {
        MgrRecordingControl plain(updates, "plain");
        MgrRecordingControl global(updates, "global");
        global.MarkGlobalUpdate();
        plain.Initialize();
        global.Initialize();
        EXPECT_EQ(manager.GetGlobalUpdateCount(), 1u);
        // The second entry is there to show that destroying a control clears every entry it has,
        // unlike UnregisterForGlobalUpdate, which takes out one per call.
        manager.RegisterForGlobalUpdate(&global); // listed twice
        manager.Update(0.016f);
        EXPECT_EQ(updates, (std::vector<std::string>{"global", "global"}));
    }
    // Both entries of the destroyed control are gone: the next Update touches nothing freed.
    EXPECT_EQ(manager.GetGlobalUpdateCount(), 0u);
    manager.Update(0.016f);
    // The global must not go on pointing at a local manager that is about to be destroyed.
    KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
}

TEST(UIManagerTest, AppFocusReachesTheTouchManagerAndEveryContextInTheRootTrees)
{
    std::vector<std::string> calls;
    KilnUI::KilnUI_UIManager manager;
    MgrRecordingContext older(calls, "older");
    MgrRecordingContext newer(calls, "newer");
    MgrRecordingContext inner(calls, "inner");
    MgrRecordingControl holder(calls, "holder");
    MgrRecordingControl plain(calls, "plain");
    newer.AddChild(&plain);
    newer.AddChild(&holder);
    // The context sits below a control that is not a context, so its handler is reached only if
    // the walk goes through every child and not just through contexts.
    holder.AddChild(&inner); // a context two levels down
    manager.AddRootContext(&older);
    manager.AddRootContext(&newer);
    // The touch manager exists from construction on, without Initialize, whereas the tooltip
    // manager appears only with Initialize.
    ASSERT_NE(manager.GetTouchManager(), nullptr);

    manager.SetAppFocus(false);
    EXPECT_FALSE(manager.GetTouchManager()->HasAppFocus());
    // Roots are visited newest first, and each tree is finished before the next root: newer, then
    // inner inside it, then older.
    EXPECT_EQ(calls, (std::vector<std::string>{"newer-", "inner-", "older-"}));
    calls.clear();
    manager.SetAppFocus(true);
    EXPECT_TRUE(manager.GetTouchManager()->HasAppFocus());
    EXPECT_EQ(calls, (std::vector<std::string>{"newer+", "inner+", "older+"}));

    manager.Shutdown();
    EXPECT_EQ(manager.GetTouchManager(), nullptr);
    calls.clear();
    manager.SetAppFocus(false); // no touch manager any more: the contexts still hear it
    EXPECT_EQ(calls.size(), 3u);
    // All of these objects are locals, so the trees are taken apart by hand before they go out of
    // scope and no parent is left with a pointer to a destroyed child.
    holder.RemoveChild(&inner);
    newer.RemoveChild(&holder);
    newer.RemoveChild(&plain);
    manager.RemoveRootContext(&older);
    manager.RemoveRootContext(&newer);
}

TEST(UIManagerTest, ToolTipManagerLivesFromInitializeToShutdownOnTheModalLayer)
{
    KilnUI::KilnUI_UIManager manager;
    EXPECT_EQ(manager.GetToolTipManager(), nullptr);
    KilnUI::StartupDesc desc;
    desc.modalLayer = 2;
    ASSERT_TRUE(manager.Initialize(desc));
    ASSERT_NE(manager.GetToolTipManager(), nullptr);
    // The tooltip manager and the context it owns both have to be on the modal layer from the
    // descriptor.
    EXPECT_EQ(manager.GetToolTipManager()->GetLayer(), 2u);
    ASSERT_NE(manager.GetToolTipManager()->GetContext(), nullptr);
    EXPECT_EQ(manager.GetToolTipManager()->GetContext()->GetLayer(), 2u);
    manager.Update(0.016f);
    manager.Update(0.016f);
    manager.Shutdown();
    EXPECT_EQ(manager.GetToolTipManager(), nullptr);
    manager.Update(0.016f); // nothing to update, nothing to crash
}

TEST(UIManagerTest, InitializeHandsTheDefaultLayerToContextsAndTheDebugLayerToTheConsole)
{
    // The default layer is static and outlives the manager, so it is saved here and put back at
    // the end. Otherwise later tests would create contexts on layer 3.
    const uint32_t previous = KilnUI::ContextBase::GetDefaultUILayer();
    {
        KilnUI::KilnUI_UIManager manager;
        KilnUI::StartupDesc desc;
        desc.defaultLayer = 3;
        desc.debugLayer = 9; // out of range: the default layer
        ASSERT_TRUE(manager.Initialize(desc));
        EXPECT_EQ(KilnUI::ContextBase::GetDefaultUILayer(), 3u);
        EXPECT_EQ(manager.GetDebugContext()->GetLayer(), 3);
        manager.Shutdown();
        // The debug context is still there after Shutdown. Only its layer goes back to -1.
        EXPECT_EQ(manager.GetDebugContext()->GetLayer(), -1);
    }
    KilnUI::ContextBase::SetDefaultUILayer(previous);
}
