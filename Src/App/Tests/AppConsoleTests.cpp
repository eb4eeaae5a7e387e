// The application's debug console commands, run as typed lines against an application that
// has not started: what they print, queue and switch.
#include "App/AppUI.h"
#include "App/Vlq6App.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/Renderer.h"
#include "KilnUI/Managers/UILog.h"
#include "KilnUI/Core/UIText.h"
#include "App/Tests/ConsoleOutput.h"
#include "Graphics/ShaderRegistry.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Textures/UITextureInfo.h"
#include "Platform/Log.h"
#include "Platform/StandInTrace.h"
#include "Platform/Utf.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <string>
#include <vector>

namespace AppConsoleTests
{
// Collects the events that the commands queue, in the order they arrive. The fixture's
// subscriptions hold the address of one Queued object, so a test empties it by assigning a fresh
// value and never replaces the object itself.
struct Queued
{
    struct Shot
    {
        int hideUI;
        int colorKey;
        std::string name;
        // Memberwise equality lets a whole list of shots be compared with one EXPECT_EQ.
        bool operator==(const Shot&) const = default;
    };
    std::vector<Shot> shots;
    std::vector<uint32_t> hotloads;

    // The payload arrives untyped, so the cast is right only while this handler is subscribed to
    // ScreenShotRequested. The name becomes UTF-8 to compare with the plain literals in the
    // tables.
    void OnShot(const void* payload)
    {
        const auto* shot = static_cast<const LocalMachineEvent::ScreenShotRequestedData*>(payload);
        shots.push_back({shot->m_bHideUI, shot->m_bColorKey, Platform::Utf16ToUtf8(shot->m_Name.c_str())});
    }
    void OnHotload(const void* payload)
    {
        // An artdef reload command queues one such event per art definition name, carrying the
        // name's hash and not its text.
        hotloads.push_back(static_cast<const LocalMachineEvent::UInt32Data*>(payload)->m_uValue);
    }
};

// Holds an application that is constructed but never started, with the event systems registered
// around it. There is no UI manager until a test calls UseUI, so a test can also see what a
// command does without one.
class ConsoleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The systems are registered before the two subscriptions below and destroyed as the last
        // step of TearDown, so they exist throughout each test body.
        SequenceEventSystem::RegisterEvents();
        SerialEventSystem::RegisterEvents();
        LocalMachineEventSystem::RegisterEvents();
        GameCoreEventSystem::RegisterEvents();
        KilnUI::UIEventSystem::ResetForTests();
        Platform::StandInTrace::Enable();
        // The submission configuration is global to the renderer. Setting the default here and
        // again in TearDown stops one test's thread mode or toggles from reaching the next.
        Graphics::Renderer::SetSubmissionConfiguration({});
        Events::Subscribe<LocalMachineEvent::ScreenShotRequested, &Queued::OnShot>(&m_queued);
        Events::Subscribe<LocalMachineEvent::ArtDefConsumerHotload, &Queued::OnHotload>(&m_queued);
    }
    void TearDown() override
    {
        // Only tests that called UseUI have a manager to delete. Clearing the global pointer makes
        // the next test start without a UI again.
        if (m_manager)
        {
            delete m_manager;
            KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
        }
        Graphics::Renderer::SetSubmissionConfiguration({});
        Platform::StandInTrace::Disable();
        Events::DestroySystems();
    }

    // Runs one line; returns what it printed (the queued events are in m_queued).
    std::vector<std::string> Run(const char* line)
    {
        // Output left over from earlier lines is thrown away, so the result holds only what this
        // line prints.
        AppTest::TakeConsoleOutput();
        UIEvent::UIE_DebugConsoleInputData record;
        // ExecuteConsoleCommand takes words, not a line, so the text is split into the record
        // first, bounded by the size of the record's buffer.
        KilnUI::SplitWords(record.m_uWordCount, record.m_szText, sizeof record.m_szText, line);
        m_app.ExecuteConsoleCommand(&record);
        // Commands only queue their events. Publishing here delivers them to m_queued before Run
        // returns, so callers can compare the lists straight away.
        EventSystem_LocalMachine::Publish();
        return AppTest::TakeConsoleOutput();
    }

    // Call this at most once in a test: a second call would overwrite m_manager and leak the first
    // manager. It only constructs the manager; a test that needs textures must also call
    // Initialize.
    void UseUI()
    {
        m_manager = new KilnUI::KilnUI_UIManager();
        KilnUI::KilnUI_UIManager::SetGlobal(m_manager);
    }

    App::Vlq6App m_app;
    // The subscriptions made in SetUp point at this member, so it must stay in place until the
    // event systems are destroyed.
    Queued m_queued;
    // Owned by the fixture and null unless UseUI ran.
    KilnUI::KilnUI_UIManager* m_manager = nullptr;
};

// The help is compared character by character, column blanks and punctuation included, so a change
// to the printed text has to be made here too.
std::vector<std::string> CheatSheet()
{
    return {"    MIP DISPLAY CHEAT SHEET",
            "                         ABSOLUTE   RELATIVE",
            "------------------------------------------------",
            "green/solid square        4096     Top mip",
            "yellow/solid circle       2048      -1 mip",
            "red/hollow square         1024      -2 mips",
            "purple/hollow circle       512      -3 mips",
            "darkgreen/solid square     256      -4 mips",
            "darkyellow/solid circle    128      -5 mips",
            "darkred/hollow square       64      -6 mips",
            "darkpurple/hollow circle    32      -7 mips",
            "black/solid square     <=   16      -8+ mips",
            "-----------------------------------------------",
            "command: mipdisplay <mode> <style> <type>",
            " <mode> is either 'abs' or 'rel'",
            " <style> is either 'color' or 'shape",
            " <type> (optional) is texture type"};
}

// Takes the sheet by value and puts the error line in front, so the 17 lines of help become 18 and
// the caller's list is unchanged.
std::vector<std::string> WithErrorLine(std::vector<std::string> sheet)
{
    sheet.insert(sheet.begin(), "Incorrect mipdisplay command.  Printing help...");
    return sheet;
}

// Each row gives the whole visible effect of its line: the printed text, the screenshot requests
// and the hotloads. An empty list is a check in itself, since it demands that the line produced
// nothing of that kind.
TEST_F(ConsoleTest, LinesPrintAndQueueWhatTheirCommandsSay)
{
    using Shot = Queued::Shot;
    // The rows pin down how words are matched. "SCREENSHOT" and "ArtDef" work in any case, but
    // "Help" prints nothing and "artdef Reload" queues nothing, so those words must be lower case.
    // An option word such as "colorkey" is not taken as the shot's name, and the surplus "extra"
    // is ignored. A mipdisplay line with a missing or unknown style gets the error line and the
    // full help.
    const struct
    {
        const char* line;
        std::vector<std::string> printed;
        std::vector<Shot> shots;
        std::vector<uint32_t> hotloads; // case-folded 32-bit FNV-1a, computed by Python
    } cases[] = {
        {"Help", {}, {}, {}},
        {"SCREENSHOT NoUI shot1 extra", {}, {{1, 0, "shot1"}}, {}},
        {"screenshot colorkey", {}, {{0, 1, ""}}, {}},
        {"screenshot", {}, {{0, 0, ""}}, {}},
        {"artdef reload", {}, {}, {}},
        {"ArtDef reload Units LANDMARKS", {}, {}, {0xc918a49cu, 0xebce3cf2u}},
        {"artdef Reload Units", {}, {}, {}},
        {"mipdisplay abs color", {}, {}, {}},
        {"mipdisplay rel shape", {}, {}, {}},
        {"mipdisplay help", CheatSheet(), {}, {}},
        {"mipdisplay abs", WithErrorLine(CheatSheet()), {}, {}},
        {"mipdisplay abs size", WithErrorLine(CheatSheet()), {}, {}},
        {"remarks on", {"Remarks:Off Level:0 TimeStamps:No Filter:\"\""}, {}, {}},
        {"ui listloose", {}, {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        // Clears the previous row's events in place, which keeps the subscribed address valid.
        m_queued = Queued{};
        // Run has to come before the two checks below, because it is what fills m_queued.
        EXPECT_EQ(Run(c.line), c.printed);
        EXPECT_EQ(m_queued.shots, c.shots);
        EXPECT_EQ(m_queued.hotloads, c.hotloads);
    }
}

// The lines run against one application and one renderer, and many checks build on the state that
// earlier lines left, so their order matters.
TEST_F(ConsoleTest, SwitchesOfTheRendererAndTheApplication)
{
    // Reads the configuration anew at every call, so the loop sees the effect of the line just
    // run.
    const auto mode = [] { return Graphics::Renderer::GetSubmissionConfiguration().mode; };
    // The order of the rows counts: the unknown mode follows "hybrid 4", so a kept 5 can be told
    // from a fall back to the default 0.
    const struct
    {
        const char* line;
        int32_t mode;
    } modes[] = {
        {"graphics threadmode nocommandlists", 1}, {"graphics threadmode commandlists", 2},
        {"graphics threadmode hybrid 4", 5},       {"graphics threadmode unknown", 5}, // kept
        {"graphics threadmode default", 0},
    };
    for (const auto& c : modes)
    {
        SCOPED_TRACE(c.line);
        Run(c.line);
        EXPECT_EQ(mode(), c.mode);
    }

    // SetUp left the default configuration, in which these switches are off, so one toggle turns
    // each on. The second asynccompute toggle below must turn it off again, which shows that the
    // command flips the value and does not merely set it.
    Run("graphics toggle asynccompute");
    Run("graphics toggle multigpu");
    Run("graphics fencedframe");
    Graphics::SubmissionConfiguration configuration = Graphics::Renderer::GetSubmissionConfiguration();
    EXPECT_TRUE(configuration.asyncCompute && configuration.multiGpuSplitScreen && configuration.fencedFrames);
    Run("graphics toggle asynccompute");
    EXPECT_FALSE(Graphics::Renderer::GetSubmissionConfiguration().asyncCompute);

    Run("Render Off");
    EXPECT_TRUE(m_app.IsRenderingSuspended());
    Run("render on");
    EXPECT_FALSE(m_app.IsRenderingSuspended());

    // The third line gives only a width and a height. It must replace 800 and 600 and leave the 4
    // and 1 of the second line, which yields 640, 480, 4, 1.
    Run("ss settings 640 480");
    Run("ss settings 800 600 4 1");
    Run("ss settings 640 480");
    const int32_t* overrides = m_app.GetScreenshotOverrides();
    // The getter returns a bare pointer, and the four values are copied into a vector so that a
    // failure prints them all.
    EXPECT_EQ(std::vector<int32_t>(overrides, overrides + 4), (std::vector<int32_t>{640, 480, 4, 1}));

    Run("timescale 0.25");
    EXPECT_FLOAT_EQ(m_app.GetDebugTimeScale(), 0.25f);
    // Without a value the scale becomes 0; the earlier 0.25 is not kept.
    Run("timescale");
    EXPECT_EQ(m_app.GetDebugTimeScale(), 0.0f);

    // One line that several commands match runs each of them.
    EXPECT_FALSE(m_app.IsCommandSetListRequested() || m_app.IsCommandSetLogRequested());
    // Here "timescale" is the fourth word, so the command is found beyond the start of the line
    // and takes its value from the word after it.
    Run("commandset listnames log timescale 2");
    EXPECT_TRUE(m_app.IsCommandSetListRequested());
    EXPECT_TRUE(m_app.IsCommandSetLogRequested());
    EXPECT_EQ(m_app.GetDebugTimeScale(), 2.0f);

    // Empties the trace so that the wait found below can only come from this reload. The check
    // shows that the wait took place, not at which point of the reload.
    Platform::StandInTrace::Take();
    Run("RELOAD SHADERS");
    const std::vector<std::string> trace = Platform::StandInTrace::Take();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "Vlq6App WaitForGPUIdle"), trace.end());

    // The resource report goes to its own file in the log folder, a line per resource list.
    char folder[] = "/tmp/console-logs-XXXXXX";
    // mkdtemp writes the final name over the X characters, so the folder name has to be a writable
    // array.
    ASSERT_NE(mkdtemp(folder), nullptr);
    Platform::SetLogRoot(Platform::Utf8ToUtf16(folder).c_str());
    Run("graphics LOG resources");
    // Ends the redirection before the report is read and its folder removed.
    Platform::SetLogRoot(nullptr);
    std::ifstream report(std::string(folder) + "/Graphics_Resources.log");
    // The extra parentheses around the first iterator keep the compiler from reading this line as
    // a function declaration. If the report was not written the text is empty, and both searches
    // below fail.
    const std::string text((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Resource report"), std::string::npos) << text;
    EXPECT_NE(text.find("live"), std::string::npos) << text;
    std::filesystem::remove_all(folder);
}

// Each refused line must print exactly one message and leave the scale as it was, while an
// accepted one prints nothing.
TEST_F(ConsoleTest, UIScaleRefusesValuesLayoutCannotDivideBy)
{
    UseUI();
    // The scale is global, so it is set to a known value that every refusal must preserve.
    App::SetUIPixelScale(1.0f);
    // The values cover zero, a negative number, not-a-number, infinity, a number too large for a
    // float and a word that is no number.
    for (const char* line :
         {"ui scale 0", "ui scale -2", "ui scale nan", "ui scale inf", "ui scale 1e99", "ui scale abc"})
    {
        SCOPED_TRACE(line);
        const std::vector<std::string> printed = Run(line);
        // Stops here if nothing was printed, because the next line reads the first entry.
        ASSERT_EQ(printed.size(), 1u);
        EXPECT_NE(printed[0].find("refused"), std::string::npos);
        EXPECT_EQ(App::GetUIPixelScale(), 1.0f);
    }
    EXPECT_TRUE(Run("ui scale 1.5").empty());
    EXPECT_EQ(App::GetUIPixelScale(), 1.5f);
    Run("ui scale"); // too few words: not the command
    EXPECT_EQ(App::GetUIPixelScale(), 1.5f);
}

TEST_F(ConsoleTest, HelpPrintsTheCommandListThenTheArtConsumers)
{
    // The framed title, then the command table from its first line to its last (with the
    // indented sub-lines), then nothing while no art consumer is registered.
    const std::vector<std::string> plain = Run("help");
    // Guards the fixed indexes below and shows that the table was printed and not just its title.
    ASSERT_GT(plain.size(), 40u);
    const std::string rule(70, '-');
    EXPECT_EQ(plain[0], rule);
    EXPECT_EQ(plain[1], "Vlq6App CONSOLE COMMANDS");
    EXPECT_EQ(plain[2], rule);
    EXPECT_EQ(plain[3], "focus pause {0,1} - pauses the main loop when app loses focus");
    EXPECT_EQ(plain.back(), "ui scale <value> - Override the UI scale (may cause artifacts with fractional values)");
    // Samples from the middle of the table, with their exact indentation, stand in for comparing
    // every line.
    for (const char* line : {"    nocommandlists", "   level:x              - Set the remark level, default is 0.",
                             "timescale <value>  - Sets the debug timescale."})
        EXPECT_NE(std::find(plain.begin(), plain.end(), line), plain.end()) << line;
    // The output without consumers becomes the base for the second run, so the only difference
    // allowed is the two reload lines.
    std::vector<std::string> expected = plain;

    ArtDefManager::Setup(nullptr);
    // Consumers that read nothing: the help lists a reload line for each name.
    struct HelpListedConsumer final : IArtDefConsumer
    {
        void Configure(AssetObjects::ArtDefSet&) override {}
    };
    // The manager is given the addresses of these locals, so it must be shut down before they go
    // out of scope.
    HelpListedConsumer units;
    HelpListedConsumer landmarks;
    ArtDefManager::Get()->RegisterConsumer("Units", &units, 1);
    ArtDefManager::Get()->RegisterConsumer("Landmarks", &landmarks, 1);
    // The reload lines come after the table, in the order of registration and with the names spelt
    // as registered.
    expected.push_back("   artdef reload Units");
    expected.push_back("   artdef reload Landmarks");
    EXPECT_EQ(Run("help"), expected);
    // Without this, later tests would still find the two names registered and get a longer help.
    ArtDefManager::Shutdown();
}

// Makes records with a fixed size and memory for any path; nothing is read.
class ListedTextureLoader : public KilnUI::IUITextureLoader
{
public:
    KilnUI::UITextureInfo* Load(const char16_t* path) override
    {
        auto* texture = new KilnUI::UITextureInfo();
        std::u16string_view name(path);
        // The copy stops one short of the capacity because string_view::copy writes no terminator;
        // the last place stays free for it.
        name.copy(texture->path, KilnUI::UITextureInfo::kPathCapacity - 1);
        texture->width = 64;
        texture->height = 32;
        // This is the 2.00KB that each texture shows in the listing.
        texture->memory = 2048;
        m_live.push_back(texture);
        return texture;
    }
    void Reload(KilnUI::UITextureInfo*, const char16_t*) override {}
    void Unload(KilnUI::UITextureInfo* texture) override
    {
        // The record leaves the list before it is deleted, otherwise Shutdown would delete it a
        // second time.
        std::erase(m_live, texture);
        delete texture;
    }
    void Shutdown() override
    {
        // Deletes the records that nobody unloaded.
        for (KilnUI::UITextureInfo* texture : m_live)
            delete texture;
        m_live.clear();
    }
    // Leaves the path unchanged apart from cutting it to fit. The copy returns the number of
    // characters written, which is where the terminator goes: with size 8, "Moon.tga" gives seven
    // characters and a zero in out[7]. The size must be at least 1, as size - 1 would wrap.
    void RedirectPath(const char16_t* path, char16_t* out, size_t size) override
    {
        std::u16string_view name(path);
        out[name.copy(out, size - 1)] = 0;
    }

private:
    // Owns the records that were loaded and not yet unloaded.
    std::vector<KilnUI::UITextureInfo*> m_live;
};

TEST_F(ConsoleTest, LogTexturesListsTheUITextureTable)
{
    EXPECT_TRUE(Run("ui logtextures").empty()) << "no UI yet";
    UseUI();
    // The loader dies with the test body but the manager lives until TearDown, so the Shutdown
    // call at the end of the test has to run while the loader still exists.
    ListedTextureLoader loader;
    KilnUI::StartupDesc desc;
    desc.textureLoader = &loader;
    ASSERT_TRUE(m_manager->Initialize(desc));
    // The UI's own control art loads with it where the run tree is beside the working folder
    // (each 2 KB from this loader): the listing grows from there.
    std::vector<std::string> listed = Run("ui logtextures");
    ASSERT_FALSE(listed.empty());
    // The last line is the total, so the rest count the textures that the UI loaded for itself.
    const size_t own = listed.size() - 1;
    char total[64];
    // With three textures of its own the total reads "UI textures: 3, 6.00KB".
    std::snprintf(total, sizeof total, "UI textures: %zu, %zu.00KB", own, 2 * own);
    EXPECT_EQ(listed.back(), total);
    // Asking twice for the same path must add a reference and not a second record, hence "refs 2"
    // with the memory counted once. The Moon path is given as UTF-16 to cover that overload as
    // well.
    ASSERT_NE(m_manager->GetTexture("UI/Icons/Star.dds", nullptr), nullptr);
    m_manager->GetTexture("UI/Icons/Star.dds", nullptr);
    ASSERT_NE(m_manager->GetTexture(u"Moon.tga", nullptr), nullptr);
    // The old total is taken off, the two new textures are added in load order and a new total
    // closes the list. From three textures it grows to 5 and 10.00KB.
    listed.pop_back();
    listed.push_back(" UI/Icons/Star.dds 64x32 refs 2 -- 2.00KB");
    listed.push_back(" Moon.tga 64x32 refs 1 -- 2.00KB");
    std::snprintf(total, sizeof total, "UI textures: %zu, %zu.00KB", own + 2, 2 * own + 4);
    listed.push_back(total);
    EXPECT_EQ(Run("ui logtextures"), listed);
    // Moon has a single reference, so this unloads it. What remains is the UI's own textures, Star
    // and the total line, which makes own + 2.
    m_manager->ReleaseAndUnloadTextureByName("Moon.tga");
    EXPECT_EQ(Run("ui logtextures").size(), own + 2);
    m_manager->Shutdown();
}

// "reload shaders" compiles our shader sources in the current folder again and reloads the
// package it writes there; a folder without sources, or with a source the compile refuses,
// says so and keeps the shaders graphics start-up loaded. Each case runs in a copy of the run
// tree's sources, shader cache and package, so the staged package is never rewritten.
TEST_F(ConsoleTest, ReloadShadersRecompilesOrKeepsTheShaders)
{
    namespace fs = std::filesystem;
    // The link names the running test program, so the staged files are found whatever the working
    // folder is.
    const fs::path staged = fs::canonical("/proc/self/exe").parent_path(); // beside the package
    ASSERT_TRUE(fs::exists(staged / "ShaderAutoGen_Win64_DX12.bs"));
    // The process id keeps runs at the same time apart, and the removal below clears a folder left
    // by an earlier process with the same id.
    const fs::path scratch = fs::temp_directory_path() / ("reload-shaders-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    for (const char* copy : {"sources", "broken"})
    {
        fs::create_directories(scratch / copy);
        for (const fs::directory_entry& entry : fs::directory_iterator(staged))
        {
            // Copies only what a compile or reload uses. The recursive option is needed for the
            // entries that are folders.
            const fs::path file = entry.path().filename();
            if (file.extension() == ".vyk" || file == "Include" || file == "VYK_SHADER_CACHE" ||
                file == "ShaderAutoGen_Win64_DX12.bs")
                fs::copy(entry.path(), scratch / copy / file, fs::copy_options::recursive);
        }
    }
    // A vertex shader writing a read-write texture, which the compile's CISL check refuses.
    std::ofstream(scratch / "broken" / "02_Packages.vyk", std::ios::app)
        << "\nuavset UV_Broken { ZhqTexture<float4> brokenImage; };\n"
           "hlsl BrokenVS {\n    float4 main(float3 p : POSITION) : SV_Position "
           "{ brokenImage[uint2(0, 0)] = float4(p, 1); return float4(p, 1); }\n}\n"
           "shaderpackage BrokenPackage {\n    Draw : vertexshader = BrokenVS;\n}\n";
    // One folder stays empty and the other holds a package file with unusable content and no
    // sources.
    fs::create_directories(scratch / "missing");
    fs::create_directories(scratch / "corrupt");
    std::ofstream(scratch / "corrupt" / "ShaderAutoGen_Win64_DX12.bs") << "not a shader package";
    // The command works in the current folder, which belongs to the whole process, so it is saved
    // here and put back at the end.
    const fs::path before = fs::current_path();

    Window::ResetForTests();
    ASSERT_TRUE(Window::RegisterClass("ReloadShadersTest", &Window::DefWindowProc));
    Graphics::Renderer::StartupParams description;
    description.windowed = 1;
    description.window = Window::CreateWindowEx(0, "ReloadShadersTest", u"t", Window::WS_POPUP, 0, 0, 64, 48);
    ASSERT_EQ(Graphics::Renderer::Startup(description), 0);
    using Graphics::ShaderRegistry::MakeInitParams;
    // The scratch folder has no package at its top level, so this first attempt must fail. The
    // staged package must still load afterwards, and it supplies the shaders that the cases below
    // replace or keep.
    EXPECT_FALSE(Graphics::ShaderRegistry::initVextral_ShaderAutoGen(MakeInitParams(scratch.u16string().c_str())));
    EXPECT_TRUE(Graphics::ShaderRegistry::initVextral_ShaderAutoGen(MakeInitParams(staged.u16string().c_str())));

    const std::vector<std::string> refused{"Shader reload failed; the current shaders are kept."};
    // An empty list means the reload succeeded, as success prints nothing. The good folder comes
    // again at the end to show that a reload still works after three refusals.
    const struct
    {
        fs::path folder;
        std::vector<std::string> lines;
    } cases[] = {{scratch / "sources", {}},
                 {scratch / "missing", refused},
                 {scratch / "corrupt", refused},
                 {scratch / "broken", refused},
                 {scratch / "sources", {}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.folder.string());
        // Has to come before Run, since the folder decides which sources and package the command
        // uses.
        fs::current_path(c.folder);
        EXPECT_EQ(Run("reload shaders"), c.lines);
        // Whatever the reload did, the named sets can still be made.
        Graphics::ShaderRegistry::ShaderPackageInstanceView view{};
        EXPECT_TRUE(Graphics::ShaderRegistry::ConstructShaderSet("FontShader", view));
        // The set is destroyed in every round, so none made here is alive when the next reload
        // starts.
        Graphics::ShaderRegistry::DestroyShaderSet(view);
    }
    // The last case left the process inside the scratch folder, so it moves out before that folder
    // is deleted.
    fs::current_path(before);
    Graphics::Renderer::Shutdown();
    Graphics::Renderer::FlushResources();
    Window::ResetForTests();
    fs::remove_all(scratch);
}
} // namespace AppConsoleTests
