// The Arx applet with the lighting layer's fake, the UI texture provider, and the
// program-wide statics.
#include "App/AppStatics.h"
#include "App/AppUITextureProvider.h"
#include "App/Applet/ArxApplet.h"
#include "App/Vlq6App.h"
#include "AppHost/Devices.h"
#include "AppHost/HostEvent.h"
#include "AppHost/HostState.h"
#include "AppHost/MainWindow.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "FileSystem/Catalog/CatalogManager.h"
#include "Lighting/Lighting.h"
#include "Platform/Crash/BugReport.h"
#include "Platform/Crash/DebugHelper.h"
#include "Platform/Telemetry/Telemetry.h"
#include "Platform/Utf.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The files come straight from the source tree, so the upload expectations below depend on what
// that folder holds: index.html, banner.png and Images/dot.png.
const fs::path kArxContent = fs::path(AUREVANT_SOURCE_DIR) / "Data/Assets/ARX";

// Subscribed by address in SetUp, so the object has to stay in place until TearDown unsubscribes
// it. The cases call EventSystem_LocalMachine::Publish() before reading it, because queued events
// reach these handlers only then. OnTap copies the text into a string of its own and keeps nothing
// of the event data.
struct EventLog
{
    std::vector<std::string> taps;
    int orientations = 0;
    void OnTap(const LocalMachineEvent::ARXTapData* data) { taps.emplace_back(data->m_szText); }
    void OnOrientation(const LocalMachineEvent::NoData*) { ++orientations; }
};

// SetUp registers the local machine events once per process, over the lists any earlier case
// registered: each case runs in a process of its own (cmake/TestMain.cpp).
AUREVANT_OWN_PROCESS_SUITE(ArxAppletTest);

class ArxAppletTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The initializer of a function-local static runs on the first pass only, so a second
        // SetUp in the same process would not register the events again. The cast to void below
        // merely marks the variable as used.
        static const bool registered = [] {
            LocalMachineEventSystem::RegisterEvents();
            return true;
        }();
        (void)registered;
        EventSystem_LocalMachine::Discard();
        Events::Subscribe<LocalMachineEvent::ARXTap, &EventLog::OnTap>(&log);
        Events::Subscribe<LocalMachineEvent::ARXOrientationChanged, &EventLog::OnOrientation>(&log);
        Lighting::Fake::Options options;
        options.arx = true;
        Lighting::Fake::Install(options);
        // The callback does nothing because most cases hand events to the applet directly. The
        // case that needs real callbacks installs the fake afresh and lets the host start the SDK.
        Lighting::ArxCallbackContext context{[](int32_t, int32_t, const char16_t*, void*) {}, nullptr};
        ASSERT_TRUE(Lighting::LogiArxInit(u"id", u"name", &context));
        // The log is emptied after LogiArxInit, so what a case reads back begins with the applet's
        // own calls.
        Lighting::Fake::ClearCalls();
        UseContent(kArxContent);
        applet.ResetForTests();
        applet.SetContentFolderForTests(kArxContent.string() + "/");
    }
    void TearDown() override
    {
        // Unsubscribing takes a delegate rather than a handle, so it is rebuilt from the same
        // method and the same log object that were given to Subscribe. It has to happen before the
        // fixture, and log with it, is destroyed.
        Events::Unsubscribe<LocalMachineEvent::ARXTap>(Events::ListenerDelegate::Bind<&EventLog::OnTap>(&log));
        Events::Unsubscribe<LocalMachineEvent::ARXOrientationChanged>(
            Events::ListenerDelegate::Bind<&EventLog::OnOrientation>(&log));
        EventSystem_LocalMachine::Discard();
        Lighting::Fake::Remove();
        FileSystem::CatalogManager::Shutdown();
        applet.ResetForTests();
    }
    // The catalogs hold folder, as the program's mounted assets would.
    void UseContent(const fs::path& folder)
    {
        // The name tables are set up before the base catalog is created. A case that changes
        // folders calls CatalogManager::Shutdown() first and then comes through here again.
        FileSystem::CatalogManager::InitializeNameTables(0, 0, 0);
        FileSystem::CatalogManager::CreateBaseCatalog(Platform::Utf8ToUtf16(folder.string()).c_str());
    }
    static AppHost::HostEventArxDevice Device(bool arrived, int32_t type)
    {
        // The event's value carries the device type, which the applet reports through
        // GetDeviceType(). A removal is the same event with arrived false.
        auto event = AppHost::MakeHostEvent<AppHost::HostEventArxDevice>(AppHost::HostEventType::ArxDevice);
        event.arrived = arrived;
        event.value = type;
        return event;
    }
    static AppHost::HostEventArxFocus Orientation(bool portrait)
    {
        // For this event kind, focus holds the orientation: true is portrait, false is landscape.
        auto event = AppHost::MakeHostEvent<AppHost::HostEventArxFocus>(AppHost::HostEventType::ArxFocus);
        event.focus = portrait;
        return event;
    }
    // "AddContent <name>,<type>" and "SetIndex <name>", in call order.
    static std::vector<std::string> Uploads()
    {
        std::vector<std::string> calls;
        for (const std::string& call : Lighting::Fake::GetCalls())
        {
            // The arguments are the text between the first parenthesis and the closing one, which
            // is the last character. For "LogiArxSetIndex(index.html)", open is 15 and the size
            // 27, so 10 characters from position 16 are taken: "index.html".
            const size_t open = call.find('(');
            const std::string arguments = call.substr(open + 1, call.size() - open - 2);
            // Calling rfind with position 0 tests for a prefix only. The first argument, up to the
            // first comma, is dropped from an AddContent entry, so the expectations don't depend
            // on where the source tree lies. Other SDK calls are left out of the result.
            if (call.rfind("LogiArxAddContentAs(", 0) == 0)
                calls.push_back("AddContent " + arguments.substr(arguments.find(',') + 1));
            else if (call.rfind("LogiArxSetIndex(", 0) == 0)
                calls.push_back("SetIndex " + arguments);
        }
        return calls;
    }

    ArxApplet applet;
    EventLog log;
};

TEST_F(ArxAppletTest, ArrivalUploadsIndexThenImagesInListingOrderThenSetsIndex)
{
    applet.HandleEvent(Device(true, 7));
    EXPECT_TRUE(applet.HasARX());
    EXPECT_EQ(applet.GetDeviceType(), 7);
    // The order matters here, not just the set: the page goes first and the index is set once
    // everything is uploaded. dot.png lies in the Images subfolder but is uploaded under its bare
    // name.
    EXPECT_EQ(Uploads(), (std::vector<std::string>{"AddContent index.html,text/html", "AddContent dot.png,image/png",
                                                   "AddContent banner.png,image/png", "SetIndex index.html"}));

    // The bytes given to the SDK are the files', checked by Python.
    const std::vector<Lighting::Fake::ArxContent> content = Lighting::Fake::GetArxContent();
    // This has to stop the case on failure, since the script below splits its arguments into three
    // copies and three originals by fixed positions.
    ASSERT_EQ(content.size(), 3u);
    // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/arx-upload-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path scratch = pattern;
    std::string arguments;
    for (size_t i = 0; i < content.size(); ++i)
    {
        const fs::path copy = scratch / std::to_string(i);
        // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
        // before Python opens the copy. The script file below is written in the same way.
        std::ofstream(copy, std::ios::binary)
            .write(reinterpret_cast<const char*>(content[i].bytes.data()), std::streamsize(content[i].bytes.size()));
        arguments += " '" + copy.string() + "'";
    }
    // The originals are named in upload order, because the script compares by position: argument 1
    // with 4, 2 with 5 and 3 with 6.
    const std::string files = " '" + (kArxContent / "index.html").string() + "' '" +
                              (kArxContent / "Images/dot.png").string() + "' '" +
                              (kArxContent / "banner.png").string() + "'";
    const std::string script = "import sys\n"
                               "a = sys.argv[1:4]; b = sys.argv[4:7]\n"
                               "print(all(open(x,'rb').read() == open(y,'rb').read() for x, y in zip(a, b)))\n";
    std::ofstream(scratch / "same.py") << script;
    std::string output;
    // If the pipe can't be opened or Python doesn't run, output doesn't become "True\n" and the
    // expectation below fails, so a comparison that never took place can't pass.
    if (FILE* pipe = popen(("python3 '" + (scratch / "same.py").string() + "'" + arguments + files).c_str(), "r"))
    {
        char buffer[128];
        while (std::fgets(buffer, sizeof(buffer), pipe))
            output += buffer;
        pclose(pipe);
    }
    EXPECT_EQ(output, "True\n");
    fs::remove_all(scratch);
}

TEST_F(ArxAppletTest, RemovalOrientationAndFolderWithoutImages)
{
    // MarkReady turns the applet active without uploading; the empty upload list below covers both
    // this call and the removal.
    applet.MarkReady(true);
    EXPECT_TRUE(applet.HasARX());
    applet.HandleEvent(Device(false, 0));
    EXPECT_FALSE(applet.HasARX());
    EXPECT_TRUE(Uploads().empty());

    // A first orientation event without an arrival uploads once and connects.
    applet.ResetForTests();
    applet.SetContentFolderForTests(kArxContent.string() + "/");
    applet.HandleEvent(Orientation(true));
    applet.HandleEvent(Orientation(false));
    EXPECT_TRUE(applet.IsConnected());
    EXPECT_FALSE(applet.IsPortrait());
    // Four calls are three AddContent and one SetIndex, so only the first of the two orientation
    // events uploaded. Both are still passed on to subscribers, which is why the log counts 2.
    EXPECT_EQ(Uploads().size(), 4u);
    EventSystem_LocalMachine::Publish();
    EXPECT_EQ(log.orientations, 2);

    // No images: the page is still uploaded and set as the index.
    char pattern[] = "/tmp/arx-empty-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::copy_file(kArxContent / "index.html", fs::path(pattern) / "index.html");
    // The catalog and the applet's content folder are set separately, and both have to move to the
    // temporary folder. The old catalog is shut down before the new one is built.
    FileSystem::CatalogManager::Shutdown();
    UseContent(pattern);
    applet.SetContentFolderForTests(std::string(pattern) + "/");
    Lighting::Fake::ClearCalls();
    // The applet is already connected from the orientation events above, yet an arrival uploads
    // again, unlike a repeated orientation event.
    applet.HandleEvent(Device(true, 1));
    EXPECT_EQ(Uploads(), (std::vector<std::string>{"AddContent index.html,text/html", "SetIndex index.html"}));
    fs::remove_all(pattern);

    // Reset clears only the active flag.
    applet.Reset();
    EXPECT_FALSE(applet.HasARX());
    EXPECT_TRUE(applet.IsConnected());
    // Without the SDK nothing is uploaded, but the state follows.
    Lighting::Fake::Remove();
    applet.HandleEvent(Device(true, 2));
    EXPECT_TRUE(applet.HasARX());
    EXPECT_TRUE(Uploads().empty());
}

TEST_F(ArxAppletTest, TapIdentifiersAreCutAtWholeCharacters)
{
    struct Case
    {
        std::u16string identifier;
        std::string expected;
    };
    // The limit is 255 bytes of UTF-8, counted after conversion, and a character that would cross
    // it is dropped whole. So 127 two-byte characters fill 254 bytes, 85 three-byte ones exactly
    // 255, and 63 four-byte ones 252. The inputs are long enough to pass the limit in each of
    // these encodings.
    const std::u16string ascii(300, u'a');
    const std::u16string twoByte(300, u'\u00E9');   // 2 bytes each: 127 fit
    const std::u16string threeByte(300, u'\u20AC'); // 3 bytes each: 85 fit
    std::u16string pairs;
    for (int i = 0; i < 100; ++i)
        pairs += u"\U0001F600"; // 4 bytes each: 63 fit
    std::string twoByteCut, threeByteCut, pairsCut;
    for (int i = 0; i < 127; ++i)
        twoByteCut += "\xC3\xA9";
    for (int i = 0; i < 85; ++i)
        threeByteCut += "\xE2\x82\xAC";
    for (int i = 0; i < 63; ++i)
        pairsCut += "\xF0\x9F\x98\x80";
    // In the surrogate case the escape ends at the x, which is no hexadecimal digit; a following
    // digit or a letter from a to f would be read as part of it. The lone surrogate becomes
    // U+FFFD, three bytes, and the text after it is kept.
    const Case cases[] = {
        {ascii, std::string(255, 'a')},
        {twoByte, twoByteCut},
        {threeByte, threeByteCut},
        {pairs, pairsCut},
        {u"EndTurn\xD800x", "EndTurn\xEF\xBF\xBDx"}, // an unpaired surrogate
        {u"", ""},
    };
    for (const Case& c : cases)
        ArxApplet::QueueTap(c.identifier.c_str());
    EventSystem_LocalMachine::Publish();
    // An empty identifier still counts as a tap, so the sizes must match. Stopping here on a
    // mismatch keeps the indexing below within log.taps.
    ASSERT_EQ(log.taps.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(log.taps[i], cases[i].expected) << i;
}

TEST_F(ArxAppletTest, CallbacksFromTheSdkThreadArriveThroughTheHost)
{
    // A host whose application hands the Arx kinds to the applet, as Vlq6App::HandleEvent does.
    class Forwarder final : public AppHost::IApplication
    {
    public:
        explicit Forwarder(ArxApplet& applet) : m_applet(applet) {}
        int32_t PreInit() override { return 0; }
        int32_t InitialInit() override { return 0; }
        int32_t GUIInit() override { return 0; }
        bool HandleEvent(AppHost::HostEvent& event) override
        {
            m_applet.HandleEvent(event);
            return true;
        }
        void Update(const AppHost::TickInfo&) override {}
        int32_t GUIShutdown() override { return 0; }
        void FinalShutdown(int32_t) override {}
        void ReportError(const char16_t*, const AppHost::ErrorInfo&) override {}

    private:
        ArxApplet& m_applet;
    };
    // SetUp has already initialized the SDK with a callback that does nothing. A newly installed
    // fake lets AppHost::StartArx() do the initialization, so that the events fired below go to
    // the host.
    Lighting::Fake::Remove();
    Lighting::Fake::Options options;
    options.arx = true;
    Lighting::Fake::Install(options);
    Window::ResetForTests();
    AppHost::ResetHostState();
    Forwarder forwarder(applet);
    AppHost::HostState& state = AppHost::GetHostState();
    // The host state keeps a plain pointer to this local object, so ResetHostState() at the end
    // has to run before forwarder goes out of scope.
    state.application = &forwarder;
    forwarder.m_settings.renderWidth = 640;
    forwarder.m_settings.renderHeight = 480;
    forwarder.m_settings.windowScale = 1.0f;
    Window::GetMonitorInfo(Window::GetPrimaryMonitor(), state.monitorCache);
    ASSERT_TRUE(AppHost::CreateMainWindow());
    state.bypass = false;
    AppHost::StartArx();
    ASSERT_TRUE(forwarder.m_machine.arxPresent);

    // The values can be followed to the expectations below: 5 comes back as the device type, the
    // text as the one tap, and the last call as portrait with one orientation event.
    Lighting::Fake::FireArxEvent(8, 5, u"");
    Lighting::Fake::FireArxEvent(4, 0, u"EndTurnButton");
    Lighting::Fake::FireArxEvent(1, 1, u"");
    Window::Message message{};
    // Two queues have to be emptied in this order. Dispatching the window messages brings the
    // callbacks to the applet through the forwarder, and the applet queues local machine events,
    // which Publish() then delivers to log.
    while (Window::PeekMessage(message, true))
        Window::DispatchMessage(message);
    EventSystem_LocalMachine::Publish();

    EXPECT_TRUE(applet.HasARX());
    EXPECT_EQ(applet.GetDeviceType(), 5);
    EXPECT_TRUE(applet.IsPortrait());
    EXPECT_EQ(log.taps, (std::vector<std::string>{"EndTurnButton"}));
    EXPECT_EQ(log.orientations, 1);
    EXPECT_FALSE(Lighting::Fake::GetArxContent().empty());

    AppHost::StopArx();
    AppHost::DestroyMainWindow();
    AppHost::ResetHostState();
    Window::ResetForTests();
}

// ---- UI texture provider.

class TextureProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/uitextures-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        fs::create_directories(m_root / "packed");
        // The two files differ in length, 5 and 7 bytes, so a size shows which one was read. Only
        // the packed folder goes into the catalog, so loose.dds can be found by its path alone.
        std::ofstream(m_root / "loose.dds") << "loose";
        std::ofstream(m_root / "packed" / "Packed.dds") << "packed!";
        FileSystem::CatalogManager::InitializeNameTables(0, 0, 0);
        FileSystem::CatalogManager::CreateBaseCatalog(Platform::Utf8ToUtf16((m_root / "packed").string()).c_str());
    }
    void TearDown() override
    {
        // The catalog is shut down before the folder it was built from is deleted.
        FileSystem::CatalogManager::Shutdown();
        fs::remove_all(m_root);
    }
    fs::path m_root;
};

TEST_F(TextureProviderTest, LooseFirstThenPackageAndReleasedWhereServed)
{
    App::AppUITextureProvider provider;
    const std::u16string loose = Platform::Utf8ToUtf16((m_root / "loose.dds").string());
    const uint32_t looseId = provider.GetTexture(loose.c_str());
    // The file on disk is Packed.dds, so this also checks that the catalog lookup ignores case. A
    // name found in neither source gives the id 0.
    const uint32_t packedId = provider.GetTexture(u"packed.DDS");
    const uint32_t missing = provider.GetTexture(u"nowhere.dds");
    ASSERT_NE(looseId, 0u);
    ASSERT_NE(packedId, 0u);
    EXPECT_EQ(missing, 0u);
    // GetSourceOf answers 1 for the loose source, 2 for the package source and 0 for an id that
    // neither holds any more.
    EXPECT_EQ(provider.GetSourceOf(looseId), 1);
    EXPECT_EQ(provider.GetSourceOf(packedId), 2);
    EXPECT_EQ(provider.GetLooseSource().Entries().count(looseId), 1u);
    EXPECT_EQ(provider.GetLooseSource().Entries().at(looseId).size, 5u);
    EXPECT_EQ(provider.GetPackageSource().Entries().at(packedId).size, 7u);
    EXPECT_EQ(provider.GetLooseSource().Entries().count(packedId), 0u);

    // A second reference, then releases go to the source that served it.
    EXPECT_EQ(provider.GetTexture(u"packed.DDS"), packedId);
    // Asking twice gave the same id and a count of 2, so this release leaves 1 and the entry
    // stays. ReleaseAndUnloadTexture then gives up the last reference and the entry is gone.
    provider.ReleaseTexture(packedId);
    EXPECT_EQ(provider.GetPackageSource().Entries().at(packedId).references, 1u);
    provider.ReleaseAndUnloadTexture(packedId);
    EXPECT_EQ(provider.GetSourceOf(packedId), 0);
    EXPECT_EQ(provider.GetPackageSource().Entries().count(packedId), 0u);
    EXPECT_EQ(provider.GetLooseSource().Entries().count(looseId), 1u);
    EXPECT_FALSE(provider.IsTextureStreaming(looseId));

    // Render on checks the loose files again.
    std::ofstream(m_root / "loose.dds") << "loose, longer";
    provider.RenderOn();
    EXPECT_EQ(provider.GetLooseSource().Entries().at(looseId).size, 13u);

    // looseId still has its reference here: Clear drops entries whether or not they were released.
    provider.Clear();
    EXPECT_EQ(provider.GetSourceOf(looseId), 0);
    EXPECT_TRUE(provider.GetLooseSource().Entries().empty());
}

TEST_F(TextureProviderTest, RenderOnAndOffExchangeTheApplicationFlag)
{
    App::AppUITextureProvider provider;
    App::Vlq6App app;
    app.SetRenderingSuspended(false);
    // Both calls return whether rendering was on before them. From on, RenderOff gives true and
    // then false; from off, RenderOn gives false and then true. The provider is never handed app,
    // so it has to reach it through program-wide state.
    EXPECT_TRUE(provider.RenderOff());
    EXPECT_TRUE(app.IsRenderingSuspended());
    EXPECT_FALSE(provider.RenderOff());
    EXPECT_FALSE(provider.RenderOn());
    EXPECT_FALSE(app.IsRenderingSuspended());
    EXPECT_TRUE(provider.RenderOn());
}

// ---- Program-wide statics.

TEST(AppStatics, RegisteredInOrderBeforeStartupAndReleasedInReverse)
{
    ASSERT_EQ(App::Vlq6App::Get(), nullptr);
    // Releasing the statics takes the telemetry queue away, which the cases after this one in
    // the process (telemetry captured by an earlier case) still send through: it is put back.
    const Telemetry::PushFunction queue = Telemetry::InstallQueue(nullptr);
    Telemetry::InstallQueue(queue);
    // The destructor runs at the end of the case, after the last ReleaseStatics(), and on an early
    // exit too.
    struct QueueRestored
    {
        Telemetry::PushFunction queue;
        ~QueueRestored() { Telemetry::InstallQueue(queue); }
    } restored{queue};
    // Taking the trace also empties it. This first call throws away what was recorded earlier, so
    // the comparison below sees only the registration that follows.
    App::TakeStaticsTrace();
    App::Vlq6App::RegisterStatics();
    std::vector<std::string> expected;
    for (uint32_t i = 0; i < App::GetStaticCount(); ++i)
    {
        EXPECT_TRUE(App::IsStaticRegistered(App::GetStaticName(i))) << App::GetStaticName(i);
        expected.push_back(std::string("Register ") + App::GetStaticName(i));
    }
    EXPECT_EQ(App::TakeStaticsTrace(), expected);
    // Every global start-up touches exists without an application.
    EXPECT_NE(App::AppUITextureProvider::Get(), nullptr);
    EXPECT_NE(ArxApplet::Get(), nullptr);
    EXPECT_NE(GetDebugHelperForDLL(), nullptr);
    EXPECT_NE(EXP_GetBugState(), nullptr);
    EXPECT_TRUE(App::IsStaticRegistered("CrashReportCallback"));
    EXPECT_TRUE(App::IsStaticRegistered("UITextureProvider"));

    // Twice is harmless: nothing is created again (the crash callback keeps its one slot).
    App::Vlq6App::RegisterStatics();
    EXPECT_TRUE(App::TakeStaticsTrace().empty());

    App::Vlq6App::ReleaseStatics();
    std::vector<std::string> reversed;
    // The index is tested and then lowered, so a count of 3 visits 2, 1 and 0. A test for i >= 0
    // would never end the loop, as i is unsigned.
    for (uint32_t i = App::GetStaticCount(); i-- > 0;)
        reversed.push_back(std::string("Release ") + App::GetStaticName(i));
    EXPECT_EQ(App::TakeStaticsTrace(), reversed);
    EXPECT_FALSE(App::IsStaticRegistered("UITextureProvider"));
    // Registering again after a release works, still without a second crash slot.
    App::Vlq6App::RegisterStatics();
    EXPECT_TRUE(App::IsStaticRegistered("CrashReportCallback"));
    App::Vlq6App::ReleaseStatics();
    // The last registration and release are dropped from the trace, so the next reader in this
    // process starts with an empty one.
    App::TakeStaticsTrace();
}
} // namespace
