// The application options file against an independent rendering of its schema, and the
// load, override and save cycle of every options file.
#include "App/KeyboardLight.h"
#include "App/Options/AppOptions.h"
#include "AppHost/AppHost.h"
#include "AppHost/Config.h"
#include "AppHost/Devices.h"
#include "AppHost/HostState.h"
#include "Lighting/Lighting.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using AppHost::Config;

namespace
{
// A file that is missing or can't be opened reads as an empty string, so a failed write shows up
// in the tests as a text that differs or isn't found. Binary mode keeps the "\r\n" line ends the
// tests search for.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The stream is a temporary, so the file is flushed and closed before the function returns and can
// be loaded straight away. The folder must already exist, since a failed open is silent.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The file the independent script renders for a machine ("1920x1080x0", "none"). The
// script runs once for every machine the tests use.
std::string Oracle(const std::string& machine)
{
    // This order is used twice: for the script's arguments and for cutting its output into pieces.
    // A machine that a test asks for but that isn't listed here gets an empty rendering.
    static const std::vector<std::string> kMachines = {"1920x1080x0", "3840x2160x0", "3840x1600x0", "1920x1080x1",
                                                       "none"};
    static const std::map<std::string, std::string> rendered = [] {
        std::string script = __FILE__;
        // The script is found beside this source through the compiled-in path, and the single
        // quotes below keep a path with blanks in one argument.
        script = script.substr(0, script.rfind('/')) + "/Fixtures/app_options_oracle.py";
        std::string command = "python3 '" + script + "'";
        for (const std::string& m : kMachines)
            command += " " + m;
        std::string output;
        if (FILE* pipe = popen(command.c_str(), "r"))
        {
            char buffer[4096];
            size_t n;
            // The bytes are appended by count because the output holds NUL separators, which would
            // end a C string early.
            while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
                output.append(buffer, n);
            pclose(pipe);
        }
        std::map<std::string, std::string> files;
        size_t start = 0;
        for (const std::string& m : kMachines)
        {
            // Each rendering ends with a NUL. For "A\0B\0" the first machine gets "A" from 0 to 1,
            // the next search starts at 2, and the second gets "B". If the output stops early, the
            // remaining machines get no entry.
            const size_t end = output.find('\0', start);
            if (end == std::string::npos)
                break;
            files[m] = output.substr(start, end - start);
            start = end + 1;
        }
        return files;
    }();
    auto it = rendered.find(machine);
    // Empty means that nothing was rendered. The tests assert against that first, so a python3
    // that didn't run isn't reported as a wrong options file.
    return it == rendered.end() ? std::string() : it->second;
}

class Folder
{
public:
    Folder()
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/app-options-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_path = made ? made : "/tmp";
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // The constructor doesn't create this subfolder. A test either leaves that to the load under
    // test or creates it before planting a file.
    std::string Options() const { return m_path + "/My Games/Aurevant VI"; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Fields without a parameter here stay zero through the value initialisation.
AppHost::MachineInfo Machine(int32_t width, int32_t height, uint32_t inputFlags, int32_t argc = 0,
                             char** argv = nullptr)
{
    AppHost::MachineInfo machine{};
    machine.screenWidth = width;
    machine.screenHeight = height;
    machine.inputDeviceFlags = inputFlags;
    machine.argumentCount = argc;
    machine.argumentVector = argv;
    return machine;
}

int32_t Get(const Config& config, const char* key)
{
    return config.GetInt(0, Config::KeyId(key));
}
} // namespace

TEST(AppOptions, FirstLoadWritesExactlyTheSchema)
{
    Folder folder;
    const AppHost::MachineInfo machine = Machine(1920, 1080, AppHost::kInputMouse);
    Config config;
    App::RegisterAppOptions(config, &machine);
    // The fresh folder holds no file, so the load reports false, yet the same call must leave a
    // complete file behind.
    EXPECT_FALSE(App::LoadOptionsFile(config, folder.Options(), "AppOptions.txt", &machine));
    const std::string written = ReadFile(folder.Options() + "/AppOptions.txt");
    const std::string expected = Oracle("1920x1080x0");
    ASSERT_FALSE(expected.empty()) << "python3 did not run";
    EXPECT_EQ(written, expected);
}

TEST(AppOptions, MachineDependentDefaults)
{
    struct Case
    {
        const char* name;
        bool haveMachine;
        int32_t width, height;
        uint32_t flags;
        double upscale;
        int32_t renderWidth, renderHeight, touch;
        const char* oracle;
    };
    // Width alone doesn't choose the upscale: 3840x2160 gives 1.0, but 3840x1600 gives 0.0. Touch
    // and pen input both turn the touch option on and so share one rendering. Without a machine
    // record the render size falls back to 1024x768.
    const Case cases[] = {
        {"4K", true, 3840, 2160, AppHost::kInputMouse, 1.0, 3840, 2160, 0, "3840x2160x0"},
        {"wide but short", true, 3840, 1600, AppHost::kInputMouse, 0.0, 3840, 1600, 0, "3840x1600x0"},
        {"touch", true, 1920, 1080, AppHost::kInputTouch, 0.0, 1920, 1080, 1, "1920x1080x1"},
        {"pen", true, 1920, 1080, AppHost::kInputPen, 0.0, 1920, 1080, 1, "1920x1080x1"},
        {"no machine record", false, 0, 0, 0, 0.0, 1024, 768, 0, "none"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const AppHost::MachineInfo machine = Machine(c.width, c.height, c.flags);
        Config config;
        App::RegisterAppOptions(config, c.haveMachine ? &machine : nullptr);
        EXPECT_EQ(config.GetFloat(0, Config::KeyId("UIUpscale")), c.upscale);
        EXPECT_EQ(Get(config, "RenderWidth"), c.renderWidth);
        EXPECT_EQ(Get(config, "RenderHeight"), c.renderHeight);
        EXPECT_EQ(Get(config, "IsTouchScreenEnabled"), c.touch);
        // An option added to or removed from the schema changes this count, and the script's
        // rendering has to follow it.
        EXPECT_EQ(config.GetEntryCount(), 37u);
        EXPECT_EQ(config.version, 15u);
        std::vector<char> text;
        config.Format(text);
        const std::string expected = Oracle(c.oracle);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(std::string(text.begin(), text.end()), expected);
    }
    // A store that already says "touch" on a machine without it is corrected.
    Config config;
    // The value is added before registration, so registration meets an existing 1 and must replace
    // it with 0 instead of keeping it.
    config.AddInt("UI", "IsTouchScreenEnabled", 1, nullptr);
    const AppHost::MachineInfo machine = Machine(1920, 1080, AppHost::kInputMouse);
    App::RegisterAppOptions(config, &machine);
    EXPECT_EQ(Get(config, "IsTouchScreenEnabled"), 0);
}

TEST(AppOptions, OverrideIsUsedButNotWritten)
{
    Folder folder;
    // The argument vector takes pointers to mutable char, which string literals can't supply. The
    // closing null isn't part of the count of 5.
    static char a0[] = "aurevant6", a1[] = "-MaxJobThreads", a2[] = "4", a3[] = "-DisplayLanguage", a4[] = "de_DE";
    char* argv[] = {a0, a1, a2, a3, a4, nullptr};
    const AppHost::MachineInfo withArguments = Machine(1920, 1080, AppHost::kInputMouse, 5, argv);
    Config first;
    App::RegisterAppOptions(first, &withArguments);
    App::LoadOptionsFile(first, folder.Options(), "AppOptions.txt", &withArguments);
    // The store answers with the override 4 while the file written by the same load still says -1,
    // so the two values have to be kept apart.
    EXPECT_EQ(Get(first, "MaxJobThreads"), 4);
    EXPECT_STREQ(first.GetString(0, Config::KeyId("DisplayLanguage")), "en_US"); // texts are never overridden
    const std::string path = folder.Options() + "/AppOptions.txt";
    EXPECT_NE(ReadFile(path).find("MaxJobThreads -1\r\n"), std::string::npos);

    // The next run without the arguments is back to the file's value.
    const AppHost::MachineInfo plain = Machine(1920, 1080, AppHost::kInputMouse);
    Config second;
    App::RegisterAppOptions(second, &plain);
    // This load returns true because the first one left a file of the current version behind.
    EXPECT_TRUE(App::LoadOptionsFile(second, folder.Options(), "AppOptions.txt", &plain));
    EXPECT_EQ(Get(second, "MaxJobThreads"), -1);
}

TEST(AppOptions, ForeignVersionsAreReplacedAndKept)
{
    struct Case
    {
        const char* version;
        bool loads;
        int32_t bugCollection;
        int32_t tuner;
        bool backup;
    };
    // Version 14 still loads, so its EnableTuner 1 is taken, but its EnableBugCollection 0 isn't
    // and the option stays 1. Versions 13 and 16 are refused: both options keep their defaults and
    // the old file moves to a backup.
    const Case cases[] = {
        {"14", true, 1, 1, false},
        {"13", false, 1, 0, true},
        {"16", false, 1, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        Folder folder;
        // WriteFile can't create folders, so the path has to exist before the old file is planted.
        std::filesystem::create_directories(folder.Options());
        const std::string path = folder.Options() + "/AppOptions.txt";
        const std::string original =
            std::string("Version ") + c.version + "\r\n[Debug]\r\nEnableTuner 1\r\nEnableBugCollection 0\r\n";
        WriteFile(path, original);
        const AppHost::MachineInfo machine = Machine(1920, 1080, AppHost::kInputMouse);
        Config config;
        App::RegisterAppOptions(config, &machine);
        EXPECT_EQ(App::LoadOptionsFile(config, folder.Options(), "AppOptions.txt", &machine), c.loads);
        EXPECT_EQ(Get(config, "EnableBugCollection"), c.bugCollection);
        EXPECT_EQ(Get(config, "EnableTuner"), c.tuner);
        EXPECT_EQ(std::filesystem::exists(path + ".bak"), c.backup);
        if (c.backup)
        {
            EXPECT_EQ(ReadFile(path + ".bak"), original);
        }
        // Whether the old file was loaded or refused, it ends up rewritten under version 15.
        EXPECT_NE(ReadFile(path).find("Version 15\r\n"), std::string::npos);
    }
}

TEST(AppOptions, GraphicsAndSoundFiles)
{
    Folder folder;
    const AppHost::MachineInfo machine = Machine(1920, 1080, AppHost::kInputMouse);
    Config graphics;
    graphics.version = 10;
    graphics.AddInt("Video", "MSAA", 8, nullptr);
    // The callback lowers 8 to 4 and leaves 4 alone, so running it again in the second load
    // changes nothing.
    auto clamp = [](Config& store, void*) {
        if (store.GetInt(0, Config::KeyId("MSAA")) > 4)
            store.SetInt(0, Config::KeyId("MSAA"), 4);
    };
    // With the flag false the callback still corrects the store, but no file appears. The second
    // call passes true and writes the corrected value.
    EXPECT_FALSE(App::LoadGraphicsOptions(graphics, folder.Options(), &machine, false, clamp, nullptr));
    EXPECT_EQ(Get(graphics, "MSAA"), 4);
    EXPECT_FALSE(std::filesystem::exists(folder.Options() + "/GraphicsOptions.txt"));
    App::LoadGraphicsOptions(graphics, folder.Options(), &machine, true, clamp, nullptr);
    EXPECT_NE(ReadFile(folder.Options() + "/GraphicsOptions.txt").find("MSAA 4\r\n"), std::string::npos);

    Config sound;
    sound.version = 5;
    sound.AddFloat("Volume", "MasterVolume", 0.75, nullptr);
    App::LoadSoundOptions(sound, folder.Options(), &machine);
    EXPECT_NE(ReadFile(folder.Options() + "/SoundOpts.txt").find("MasterVolume 0.750000\r\n"), std::string::npos);
    sound.SetFloat(0, Config::KeyId("MasterVolume"), 0.5);
    EXPECT_TRUE(App::SaveSoundOptions(sound, folder.Options()));
    EXPECT_NE(ReadFile(folder.Options() + "/SoundOpts.txt").find("MasterVolume 0.500000\r\n"), std::string::npos);
    // A folder name of 3000 characters gives a path of 2047, so an overlong path is cut, and here
    // the file name is lost with it.
    EXPECT_EQ(App::BuildOptionsPath(std::string(3000, 'a'), "x.txt").size(), 2047u);
    Config none;
    // A null file name and a null machine record are both answered with false.
    EXPECT_FALSE(App::LoadOptionsFile(none, folder.Options(), nullptr, &machine));
    EXPECT_FALSE(App::LoadOptionsFile(none, folder.Options(), "AppOptions.txt", nullptr));
}

TEST(KeyboardLight, PlayerColourThroughTheLighting)
{
    // The host state and the installed fake outlive a single test, so both are reset around this
    // one. The fake has to be in place before the probe looks for devices.
    AppHost::ResetHostState();
    Lighting::Fake::Options options;
    options.lightFx = true;
    options.deviceDescriptions = {"Keyboard", "AuroraR5"};
    options.lightsPerDevice = 1;
    Lighting::Fake::Install(options);
    AppHost::ProbeDeviceLighting();
    // The lookup returns a colour for any player, so the empty call list below can only come from
    // the player number being turned away.
    auto lookup = [](int32_t, void*) -> uint32_t { return 200u | (30u << 8) | (30u << 16); };
    // This drops whatever installing and probing recorded, so the lists below hold only the calls
    // of the functions under test.
    Lighting::Fake::ClearCalls();
    App::SetKeyboardLightPlayerColor(App::kNoObserver, lookup, nullptr);
    App::SetKeyboardLightPlayerColor(-1, lookup, nullptr);
    EXPECT_TRUE(Lighting::Fake::GetCalls().empty());
    App::SetKeyboardLightPlayerColor(0, lookup, nullptr);
    // The whole sequence is compared, so order counts: reset, one colour per device, then update.
    // The first device gets the player's colour, with 200 arriving as 100 and 30 unchanged, and
    // the second gets 13, 92, 148.
    EXPECT_EQ(Lighting::Fake::GetCalls(),
              (std::vector<std::string>{"LFX_Reset()", "LFX_SetLightColor(0,0,100,30,30,255)",
                                        "LFX_SetLightColor(1,0,13,92,148,255)", "LFX_Update()"}));
    Lighting::Fake::ClearCalls();
    App::SetKeyboardLightDefault();
    // Index 1 is the first colour call, after the reset. The first device now gets the colour that
    // the second one had above.
    EXPECT_EQ(Lighting::Fake::GetCalls()[1], "LFX_SetLightColor(0,0,13,92,148,255)");
    // The lighting is released while the fake is still installed, so the release has something to
    // call into.
    AppHost::ReleaseDeviceLighting();
    Lighting::Fake::Remove();
    AppHost::ResetHostState();
}
