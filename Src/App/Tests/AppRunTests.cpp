// Whole-program runs of aurevant6 in the staged run tree, each with its own HOME: the
// headless run to the main menu and out, the exit paths with injected failures, and the
// logs kept from the previous run.
#include "App/Tests/TestTimeLimits.h"
#include "SoundEngine/SoundEngine.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> ReadLines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::istringstream text(ReadFile(path));
    for (std::string line; std::getline(text, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A log's lines without their time stamps and the space after them.
std::vector<std::string> LogTexts(const fs::path& path)
{
    std::vector<std::string> texts = ReadLines(path);
    for (std::string& line : texts)
        if (const size_t tab = line.find("]\t"); !line.empty() && line[0] == '[' && tab != std::string::npos)
            line.erase(0, line.compare(tab + 2, 1, " ") == 0 ? tab + 3 : tab + 2);
    return texts;
}

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// True when every expected line occurs in order (lines may lie between them).
::testing::AssertionResult InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
    size_t at = 0;
    for (const std::string& want : expected)
    {
        while (at < lines.size() && lines[at] != want)
            ++at;
        if (at == lines.size())
            return ::testing::AssertionFailure() << "missing or out of order: \"" << want << "\"";
        ++at;
    }
    return ::testing::AssertionSuccess();
}

// The host script of a run that "-autoexit" ends: the run's own report or its time limit ends it
// long before this tick. A loaded machine plays the same run in many more, shorter ticks (its
// loads and saves are jobs beside them), so no small tick count bounds it; an end of the session
// before the report would pass as a clean end.
constexpr const char kAutoexitBackstop[] = "100000000 WM_ENDSESSION 1\n";

struct RunResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

class AppRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/aurevant6-run-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_home = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_home, ignored);
    }

    fs::path Product() const { return m_home / "Documents" / "My Games" / "Aurevant VI"; }
    fs::path Logs() const { return Product() / "Logs"; }

    // Runs the program with the smoke script; failures to inject in AUREVANT_TEST_FAIL.
    RunResult Run(const std::string& failures = "", const std::string& program = AUREVANT6_PATH,
                  int tickIntervalMs = 10)
    {
        const fs::path out = m_home / "out.txt";
        const fs::path err = m_home / "err.txt";
        const fs::path trace = m_home / "trace.txt";
        fs::remove(trace);
        const std::string script = ScaledScript();
        std::string command =
            "cd " + Quote(AUREVANT_SOURCE_DIR) + " && env HOME=" + Quote(m_home.string()) +
            " XDG_DOCUMENTS_DIR= AUREVANT_STANDIN_TRACE=" + Quote(trace.string()) +
            // The sanitizer build plays its games without the world view: its
            // terrain's first bakes alone would take most of a run's minute.
            // A test's own settings come after, so they can bring it back.
            " AUREVANT_SAMPLE_REDUCED_PRESENTATION=1" +
            // The start-up and menu states' 14 ms pacing would be most of a
            // run's time; the states still ask for it, the host waits 1 ms.
            " AUREVANT_TEST_MAX_TICK_MS=1" + m_environment + " AUREVANT_TEST_FAIL=" + Quote(failures) + " " +
            Quote(program) + (m_acceptEula ? " -AcceptEULA" : "") + " -TickIntervalInMS " +
            std::to_string(tickIntervalMs) + " -HostScript " + Quote(script) +
            AppTestTime::ScaleAutoexit(m_extraArguments) + " > " + Quote(out.string()) + " 2> " + Quote(err.string());
        // Three job threads, as a small machine has, unless the test picks its own: one per core
        // made every run start a dozen workers that each fault in their stacks and heap caches.
        if (m_extraArguments.find("-MaxJobThreads") == std::string::npos)
            command.insert(command.find(" -HostScript "), " -MaxJobThreads 3");
        const int status = std::system(command.c_str());
        RunResult result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = ReadFile(out);
        result.err = ReadFile(err);
        m_trace = ReadLines(trace);
        return result;
    }

    // The host script with its ticks scaled to the build's time factor (the script itself
    // when the factor is 1 or the script cannot be read).
    std::string ScaledScript() const
    {
        if (AppTestTime::Factor() == 1)
            return m_script;
        const fs::path from =
            fs::path(m_script).is_absolute() ? fs::path(m_script) : fs::path(AUREVANT_SOURCE_DIR) / m_script;
        std::ifstream in(from, std::ios::binary);
        if (!in)
            return m_script;
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const fs::path scaled = m_home / "scaled.hostscript";
        std::ofstream(scaled, std::ios::binary) << AppTestTime::ScaleHostScript(text);
        return scaled.string();
    }

    std::vector<std::string> StartupTexts() const
    {
        // Without the "[date time]\t" prefix.
        std::vector<std::string> texts;
        for (const std::string& line : ReadLines(Logs() / "Startup.log"))
        {
            const size_t tab = line.find('\t');
            texts.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
        }
        return texts;
    }

    fs::path m_home;
    std::string m_script = "Data/Headless/smoke.hostscript";
    std::string m_extraArguments; // appended to the command line, each with a leading blank
    std::string m_environment;    // " NAME=value" settings given to the program
    bool m_acceptEula = true;     // -AcceptEULA: accepted at once, which passes the start-up movies
    std::vector<std::string> m_trace;
};

// The sqlite3 shell's output for the SQL text on a database file.
std::string ShellOutput(const fs::path& file, const std::string& sql)
{
    std::string out;
    if (FILE* pipe = popen(("sqlite3 -batch " + Quote(file.string()) + " " + Quote(sql) + " 2>&1").c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// "table|rows" per table of the database, in name order.
std::string RowCounts(const fs::path& file)
{
    std::istringstream tables(ShellOutput(file, "SELECT name FROM sqlite_master WHERE type = 'table' "
                                                "AND name NOT LIKE 'sqlite_%' ORDER BY name;"));
    std::string sql;
    for (std::string table; std::getline(tables, table);)
        sql += "SELECT '" + table + "', COUNT(*) FROM \"" + table + "\";";
    return ShellOutput(file, sql);
}

int RunPython(const std::string& arguments)
{
    const int status = std::system(("python3 " + arguments).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// "[digits.ddd] [name]: ", "[...] Warning: " or "[...] ERROR: " at the start.
bool IsDatabaseLogLine(const std::string& text)
{
    size_t at = 0;
    auto digits = [&](size_t least, size_t most) {
        size_t n = 0;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && n < most)
            ++at, ++n;
        return n >= least && (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at])));
    };
    auto literal = [&](const char* word) {
        const std::string expected = word;
        if (text.compare(at, expected.size(), expected) != 0)
            return false;
        at += expected.size();
        return true;
    };
    if (!literal("[") || !digits(1, 20) || !literal(".") || !digits(3, 3) || !literal("] ["))
        return false;
    at = text.find(']', at);
    if (at == std::string::npos)
        return false;
    ++at;
    literal(" Warning") || literal(" ERROR");
    return literal(": ");
}

const std::string kFixtures = std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Tests/Fixtures/";

// The shut-down steps every run that got past GUIInit takes, in order.
const std::vector<std::string> kNormalShutdown = {"Automation Shutdown",
                                                  "SteamControllerInput Delete",
                                                  "Vlq6App WaitJobSets",
                                                  "GameViewState Shutdown",
                                                  "GameViewState ShutdownWorldView",
                                                  "Vlq6App ShutdownViewStates",
                                                  "Audio Shutdown",
                                                  "Audio SaveSoundOptions",
                                                  "ArxApplet Reset",
                                                  "Vlq6App UnsubscribeFromEvents",
                                                  "AppUIManager UnloadDebugContext",
                                                  "UIManager Shutdown",
                                                  "UITextureProvider ReleaseCachedTextures",
                                                  "Vlq6App ShutdownRenderer",
                                                  "PlayerColors Shutdown",
                                                  "Colors Shutdown",
                                                  "Modding Delete",
                                                  "AppLuaScriptSystem Delete",
                                                  "FullTextSearch Shutdown",
                                                  "GameCore ShutdownApplicationSupport",
                                                  "Vlq6App ShutdownLocalization",
                                                  "Configuration Delete",
                                                  "Gameplay Delete",
                                                  "Localization Delete",
                                                  "Vlq6App ShutdownDatabase",
                                                  "OmbrelLiveClient Shutdown",
                                                  "Vlq6App StopSockets",
                                                  "Vlq6App ReleaseFileSystem",
                                                  "Vlq6App FinalShutdown 0"};

// FinalShutdown after a failed start: the art manager and provider first (GUIShutdown did
// not run; their lines are in "ArtDef.log"), then the same steps as a normal exit. Past InitialInit the databases and
// the file system are open and are released too.
std::vector<std::string> FailedStartShutdown(const std::string& finalShutdown, bool pastInitialInit)
{
    if (!pastInitialInit)
        return {"GameCore ShutdownApplicationSupport", "Vlq6App ShutdownLocalization", "Vlq6App ShutdownDatabase",
                "OmbrelLiveClient Shutdown",           "Vlq6App StopSockets",          finalShutdown};
    return {"GameCore ShutdownApplicationSupport",
            "Vlq6App ShutdownLocalization",
            "Configuration Delete",
            "Gameplay Delete",
            "Localization Delete",
            "Vlq6App ShutdownDatabase",
            "OmbrelLiveClient Shutdown",
            "Vlq6App StopSockets",
            "Vlq6App ReleaseFileSystem",
            finalShutdown};
}

// A slower build's factor stretches the program's limits and the script's ticks alike, keeps
// the script's order and comments, and a bad factor reads as 1.
TEST(AppRunTimeLimits, TheFactorScalesLimitsAndTicks)
{
    const char* before = std::getenv("AUREVANT_TEST_TIME_FACTOR");
    const std::string kept = before ? before : "";
    setenv("AUREVANT_TEST_TIME_FACTOR", "8", 1);
    EXPECT_EQ(AppTestTime::ScaleAutoexit(" -autoexit 60 -x 5 -autoexit 180"), " -autoexit 480 -x 5 -autoexit 1440");
    EXPECT_EQ(
        AppTestTime::ScaleHostScript("# ends\n30 WM_KEYDOWN VK_F11\n31 WM_KEYUP VK_F11\n100000000 WM_ENDSESSION 1\n"),
        "# ends\n240 WM_KEYDOWN VK_F11\n248 WM_KEYUP VK_F11\n800000000 WM_ENDSESSION 1\n");
    EXPECT_EQ(AppTestTime::Scaled(120), 960);
    for (const char* bad : {"0", "-3", "8x", "", "1000"})
    {
        setenv("AUREVANT_TEST_TIME_FACTOR", bad, 1);
        EXPECT_EQ(AppTestTime::Factor(), 1) << bad;
    }
    if (before)
        setenv("AUREVANT_TEST_TIME_FACTOR", kept.c_str(), 1);
    else
        unsetenv("AUREVANT_TEST_TIME_FACTOR");
}

TEST_F(AppRunTest, HeadlessRunReachesMainMenuAndExitsCleanly)
{
    // The smoke script's 200 ticks at 1 ms: the same road as scripts/run, without its waiting.
    const RunResult run = Run("", AUREVANT6_PATH, 1);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
    EXPECT_EQ(RunPython(Quote(kFixtures + "check_startup_log.py") + " " + Quote(Logs().string()) + " " +
                        Quote((m_home / "trace.txt").string())),
              0);
    for (const char* name :
         {"AppOptions.txt", "GraphicsOptions.txt", "SoundOpts.txt", "UserOptions.txt", "InputSettings.json"})
        EXPECT_TRUE(fs::exists(Product() / name)) << name;
    // The volume options a run writes are the schema's, byte for byte.
    const std::string golden = std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Audio/Tests/Fixtures/SoundOpts.golden.txt";
    const std::string diff = "diff " + Quote(golden) + " " + Quote((Product() / "SoundOpts.txt").string());
    EXPECT_EQ(std::system((diff + " > /dev/null").c_str()), 0) << diff;
    EXPECT_TRUE(InOrder(m_trace, kNormalShutdown));
    EXPECT_TRUE(InOrder(LogTexts(Logs() / "Movie.log"), {"Movie playback stopped"}));

    // The online client starts as the null client, never connects and stops its worker.
    const std::vector<std::string> online = ReadLines(Logs() / "OmbrelLive.log");
    EXPECT_TRUE(InOrder(online, {"Using OmbrelLive API 238142: olClient Live Build:238142", "Creating ombrel live...",
                                 "OmbrelLive created", "Setting ombrel live debug info...",
                                 "Adding ombrel live notification handlers...", "Starting ombrel live...",
                                 "OmbrelLive started"}))
        << ReadFile(Logs() / "OmbrelLive.log");
    const std::string onlineText = ReadFile(Logs() / "OmbrelLive.log");
    EXPECT_EQ(onlineText.find("Tamber has become connected"), std::string::npos) << onlineText;
    EXPECT_NE(onlineText.find("\"OmbrelLive Thread\" (ID:"), std::string::npos) << onlineText;
    EXPECT_EQ(onlineText.find("is still running"), std::string::npos) << onlineText;

    // The art provider took the shipped base art file, the UI was configured from it on the
    // starting thread, and the manager shut down.
    const std::vector<std::string> art = ReadLines(Logs() / "ArtDef.log");
    EXPECT_TRUE(InOrder(art, {" Added art file 'Base: aurevant-base-1' to the ArtDefProvider.",
                              " **** IssueAllLoads ****", " **** Shutdown ****"}))
        << ReadFile(Logs() / "ArtDef.log");
    EXPECT_EQ(
        std::count_if(art.begin(), art.end(),
                      [](const std::string& line) { return line.rfind(" Consumer 'UI' configured in ", 0) == 0; }),
        1);

    // "Database.log" has one writer, the database layer's logger: "[seconds] [Name]: text".
    const std::vector<std::string> database = ReadLines(Logs() / "Database.log");
    for (const std::string& text : database)
        EXPECT_TRUE(IsDatabaseLogLine(text)) << text;
    std::vector<std::string> search;
    for (const std::string& text : database)
        if (text.find("[FullTextSearch]: ") != std::string::npos)
            search.push_back(text.substr(text.find("] ") + 2));
    EXPECT_EQ(search, (std::vector<std::string>{"[FullTextSearch]: Initializing FullTextSearch",
                                                "[FullTextSearch]: FullTextSearch - Shutting down"}));

    // Start-up wrote a sound debug copy of the configuration database with the shipped rows.
    const fs::path debugCopy = Product() / "Cache" / "DebugConfiguration.sqlite";
    const fs::path prebuilt = fs::path(AUREVANT6_PATH).parent_path() / "../../Assets/Database/Configuration.sqlite";
    EXPECT_EQ(ShellOutput(debugCopy, "PRAGMA integrity_check; PRAGMA foreign_key_check;"), "ok\n");
    const std::string counts = RowCounts(debugCopy);
    EXPECT_NE(counts.find("Rulesets|3"), std::string::npos) << counts;
    EXPECT_EQ(counts, RowCounts(prebuilt));

    // The headless display is 1920x1080 without touch. The run keeps the defaults except the
    // device it selected (the software device, id 6), which it saves.
    const std::string oracle = m_home.string() + "/oracle.txt";
    ASSERT_EQ(RunPython(Quote(kFixtures + "app_options_oracle.py") + " 1920x1080x0 | tr -d '\\000' > " + Quote(oracle)),
              0);
    std::string expected = ReadFile(oracle);
    const std::string firstRun = "\r\nDeviceID 0\r\n";
    const size_t device = expected.find(firstRun);
    ASSERT_NE(device, std::string::npos);
    expected.replace(device, firstRun.size(), "\r\nDeviceID 6\r\n");
    EXPECT_EQ(ReadFile(Product() / "AppOptions.txt"), expected);
}

TEST_F(AppRunTest, LogsOfExactlyOneEarlierRunAreKept)
{
    // Only the start of each run matters here: a short session keeps three runs cheap.
    m_script = (m_home / "short.hostscript").string();
    std::ofstream(m_script) << "20 WM_ENDSESSION 1\n";
    ASSERT_EQ(Run().exitCode, 0);
    std::ofstream(Logs() / "Startup.log", std::ios::app) << "first run marker\n";
    ASSERT_EQ(Run().exitCode, 0);
    EXPECT_NE(ReadFile(Logs() / "Previous" / "Startup.log").find("first run marker"), std::string::npos);
    EXPECT_EQ(ReadFile(Logs() / "Startup.log").find("first run marker"), std::string::npos);
    std::ofstream(Logs() / "Startup.log", std::ios::app) << "second run marker\n";
    ASSERT_EQ(Run().exitCode, 0);
    const std::string previous = ReadFile(Logs() / "Previous" / "Startup.log");
    EXPECT_NE(previous.find("second run marker"), std::string::npos);
    EXPECT_EQ(previous.find("first run marker"), std::string::npos);
}

// F11 switches full screen off and on: the options file keeps the mode for the next run,
// which starts in it and switches back.
TEST_F(AppRunTest, FullScreenKeySwitchesTheModeAndTheOptionsFileFollows)
{
    m_script = (m_home / "toggle.hostscript").string();
    std::ofstream(m_script) << "30 WM_KEYDOWN VK_F11\n31 WM_KEYUP VK_F11\n50 WM_ENDSESSION 1\n";
    const struct
    {
        const char* toggled;
        const char* option;
    } runs[] = {{"window mode 1 to 0", "FullScreen 0\r\n"}, {"window mode 0 to 1", "FullScreen 1\r\n"}};
    for (const auto& run : runs)
    {
        SCOPED_TRACE(run.toggled);
        const RunResult result = Run();
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::string renderer = ReadFile(Logs() / "Renderer.log");
        EXPECT_NE(renderer.find("Alt-Enter or F11 received, toggling fullscreen."), std::string::npos);
        EXPECT_NE(renderer.find(std::string("ToggleFullScreen(): ") + run.toggled), std::string::npos) << renderer;
        EXPECT_NE(ReadFile(Product() / "AppOptions.txt").find(run.option), std::string::npos);
    }
}

// The graphics options file holds the table's keys in order, the renderer's log names the
// adapter and the impacts it chose and that it draws one sample a pixel, and a second run reads
// the file back unchanged.
TEST_F(AppRunTest, GraphicsOptionsFileIsWrittenOnceAndReadBackUnchanged)
{
    m_script = (m_home / "short.hostscript").string();
    std::ofstream(m_script) << "20 WM_ENDSESSION 1\n";
    ASSERT_EQ(Run().exitCode, 0);
    const fs::path file = Product() / "GraphicsOptions.txt";
    EXPECT_EQ(RunPython(Quote(std::string(AUREVANT_SOURCE_DIR) + "/Data/Headless/check_graphics_options.py") + " " +
                        Quote(file.string()) + " " +
                        Quote(std::string(AUREVANT_SOURCE_DIR) + "/Src/Graphics/Common/GraphicsOptions.cpp")),
              0);
    const std::vector<std::string> renderer = ReadLines(Logs() / "Renderer.log");
    EXPECT_NE(std::find_if(renderer.begin(), renderer.end(),
                           [](const std::string& line) {
                               return line.find("Graphics adapter: Aurevant Software Device (device 6, level 6") !=
                                          std::string::npos &&
                                      line.find("PerformanceImpact 3, MemoryImpact ") != std::string::npos;
                           }),
              renderer.end())
        << ReadFile(Logs() / "Renderer.log");
    // The device draws single-sampled targets only, so the level's MSAA 8 is validated down to 1.
    EXPECT_EQ(RunPython(Quote(std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Tests/Fixtures/check_game_logs.py") +
                        " --single-sampled " + Quote(Logs().string())),
              0);
    const std::string first = ReadFile(file);
    ASSERT_EQ(Run().exitCode, 0);
    EXPECT_EQ(ReadFile(file), first);
}

struct ExitCase
{
    const char* failure;
    int exitCode;
    const char* finalShutdown;
    std::vector<std::string> startupLines; // in order, in "Startup.log"
    const char* stderrText;
    std::vector<std::string> rendererStartups; // every "Vlq6App StartRenderer…" trace line, in order
};

void PrintTo(const ExitCase& c, std::ostream* os)
{
    *os << c.failure;
}

class AppExitTest : public AppRunTest, public ::testing::WithParamInterface<ExitCase>
{
};

TEST_P(AppExitTest, ShutsDownInOrderForEachExitReason)
{
    const ExitCase& c = GetParam();
    const RunResult run = Run(c.failure);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.stderrText), std::string::npos) << run.err;
    EXPECT_TRUE(InOrder(StartupTexts(), c.startupLines));
    // How often the renderer was asked to start, and how it answered.
    std::vector<std::string> startups;
    for (const std::string& line : m_trace)
        if (line.rfind("Vlq6App StartRenderer", 0) == 0)
            startups.push_back(line);
    EXPECT_EQ(startups, c.rendererStartups);
    const std::vector<std::string> texts = StartupTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), " Renderer failed to start up."),
              c.failure == std::string("d3d12-swapchain") ? 1 : 0);
    // Every exit ends in FinalShutdown with its reason; after a failed start the art manager
    // and provider are shut down there, before the application support.
    ASSERT_FALSE(m_trace.empty());
    EXPECT_EQ(m_trace.back(), c.finalShutdown);
    const std::string reason = c.finalShutdown;
    if (reason != "Vlq6App FinalShutdown 0")
    {
        EXPECT_TRUE(InOrder(m_trace, FailedStartShutdown(reason, reason != "Vlq6App FinalShutdown 1")));
        EXPECT_FALSE(InOrder(m_trace, {"Vlq6App WaitJobSets"})) << "GUIShutdown ran after a failed start";
    }
    else
        EXPECT_TRUE(InOrder(m_trace, kNormalShutdown));
}

INSTANTIATE_TEST_SUITE_P(
    InjectedFailures, AppExitTest,
    ::testing::Values(
        ExitCase{"store-init",
                 1,
                 "Vlq6App FinalShutdown 1",
                 {" SetupNetworkLobbyService()",
                  " ERROR: Steam API failed to initialize. Make sure that you're running Steam.",
                  " SetupNetworkLobbyService() failed."},
                 "Steam is required to run the game. Please start Steam and try again.",
                 {}},
        ExitCase{"window-create", 255, "Vlq6App FinalShutdown 2", {" Vlq6App::InitialInit end."}, "CreateWindowEx", {}},
        ExitCase{"d3d12-swapchain",
                 1,
                 "Vlq6App FinalShutdown 3",
                 {" Running SetupGraphics() ...", " Renderer failed to start up.", " BackBufferFormat = 28.",
                  " Width = 1920.", " Height = 1080.", " Windowed = 1.", " MSAASamples = 1.", " RefreshRateInHz = 60.",
                  " VSync = 1.", " ThreadingMode = 0.", " SetupGraphics() failed."},
                 "Graphics setup has failed.",
                 // Full screen refused, then windowed refused: two tries, one failure line.
                 {"Vlq6App StartRenderer 1920x1080 windowed=0", "Vlq6App StartRenderer failed 1",
                  "Vlq6App StartRenderer 1920x1080 windowed=1", "Vlq6App StartRenderer failed 1"}},
        // AppInitComplete(false) → UserConfirmedClose → the normal way out.
        ExitCase{"audio-start",
                 0,
                 "Vlq6App FinalShutdown 0",
                 {" Running SetupAudio(uiSystemInitFlags) ...", " SetupAudio(uiSystemInitFlags) failed."},
                 "",
                 {"Vlq6App StartRenderer 1920x1080 windowed=0"}}),
    [](const ::testing::TestParamInfo<ExitCase>& info) {
        std::string name = info.param.failure;
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

TEST_F(AppRunTest, MissingIcuDataFailsLocalization)
{
    // A copy of the run tree without the ICU file.
    const fs::path game = fs::path(AUREVANT6_PATH).parent_path().parent_path().parent_path();
    const fs::path copy = m_home / "Game";
    fs::copy(game, copy, fs::copy_options::recursive);
    ASSERT_TRUE(fs::remove(copy / "Assets" / "Text" / "icudt56l.dat"));
    const RunResult run = Run("", (copy / "Bin" / "Linux" / "aurevant6").string());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
    EXPECT_TRUE(InOrder(StartupTexts(), {" Running SetupLocalization() ...", " SetupLocalization() failed."}));
    ASSERT_FALSE(m_trace.empty());
    EXPECT_EQ(m_trace.back(), "Vlq6App FinalShutdown 1");
    EXPECT_TRUE(InOrder(m_trace, FailedStartShutdown("Vlq6App FinalShutdown 1", false)));
}
// ---- A machine that gets in the way: something else where the program's folders and files
// belong, a read-only or full product folder.

// What stands in the way, relative to the product folder.
enum class Obstacle
{
    kFile,     // a plain file at `where`
    kFolder,   // a folder at `where` holding one file
    kFullDisk, // the product folder is a tiny file system, filled up
    kReadOnly, // the product folder is a file system mounted read-only
};

struct HostileCase
{
    const char* name;
    Obstacle obstacle;
    const char* where;     // the planted file or folder ("" for the product folder itself)
    int exitCode;          // as the shell sees it
    const char* what;      // the stderr line: "the <what> <path> cannot be used: <reason>"
    const char* pathBelow; // <path> relative to the product folder ("" for the folder itself)
    const char* reason;
    bool screenshotKey; // the script posts a screenshot key
    bool inStartupLog;  // the line is in "Startup.log" too
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostileMachineTest : public AppRunTest, public ::testing::WithParamInterface<HostileCase>
{
protected:
    void TearDown() override
    {
        if (m_mounted)
            ::umount2(Product().c_str(), MNT_DETACH);
        AppRunTest::TearDown();
    }

    // A 64 KiB file system on the product folder; false when this machine does not allow it.
    bool MountTiny(const std::string& options)
    {
        fs::create_directories(Product());
        if (::mount("tmpfs", Product().c_str(), "tmpfs", 0, options.c_str()) != 0)
        {
            m_mountError = std::strerror(errno);
            return false;
        }
        m_mounted = true;
        return true;
    }

    bool m_mounted = false;
    std::string m_mountError;
};

TEST_P(HostileMachineTest, SaysWhatCannotBeUsedAndLeavesItAlone)
{
    const HostileCase& c = GetParam();
    const std::string planted = "planted by the test\n";
    fs::path plantedFile; // must read back unchanged
    switch (c.obstacle)
    {
    case Obstacle::kFile:
        plantedFile = (Product() / c.where).lexically_normal();
        if (plantedFile.filename().empty()) // "" or "..": the folder itself, without the closing '/'
            plantedFile = plantedFile.parent_path();
        fs::create_directories(plantedFile.parent_path());
        break;
    case Obstacle::kFolder:
        fs::create_directories(Product() / c.where);
        plantedFile = Product() / c.where / "kept.txt";
        break;
    case Obstacle::kFullDisk:
    case Obstacle::kReadOnly:
        if (!MountTiny("size=64k,mode=0755"))
            GTEST_SKIP() << "no small file system can be mounted here (" << m_mountError
                         << "); the case needs CAP_SYS_ADMIN";
        plantedFile = Product() / "AppOptions.txt";
        break;
    }
    std::ofstream(plantedFile, std::ios::binary) << planted;
    if (c.obstacle == Obstacle::kFullDisk)
    {
        std::ofstream filler(Product() / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        for (int i = 0; i < 32 && filler; ++i)
            filler.write(block.data(), static_cast<std::streamsize>(block.size())).flush();
    }
    if (c.obstacle == Obstacle::kReadOnly)
    {
        ASSERT_EQ(::mount("tmpfs", Product().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0)
            << std::strerror(errno);
    }

    // A short run: the screenshot key at tick 5 when asked for, the session ends at tick 20.
    m_script = (m_home / "run.hostscript").string();
    std::ofstream script(m_script);
    if (c.screenshotKey)
        script << "5 WM_KEYDOWN VK_SNAPSHOT\n6 WM_KEYUP VK_SNAPSHOT\n";
    script << "20 WM_ENDSESSION 1\n";
    script.close();

    const RunResult run = Run();
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
    const fs::path named = *c.pathBelow ? Product() / c.pathBelow : Product();
    const std::string line =
        std::string("aurevant6: the ") + c.what + " " + named.string() + " cannot be used: " + c.reason;
    EXPECT_NE(run.err.find(line), std::string::npos) << "expected: " << line << "\nstderr:\n" << run.err;
    if (c.inStartupLog)
    {
        bool found = false;
        for (const std::string& text : StartupTexts())
            found = found || text.rfind(std::string(" The ") + c.what + " " + named.string(), 0) == 0;
        EXPECT_TRUE(found) << "no line about the " << c.what << " in Startup.log";
    }
    EXPECT_EQ(ReadFile(plantedFile), planted);
    if (c.obstacle == Obstacle::kFolder)
    {
        EXPECT_EQ(std::distance(fs::directory_iterator(Product() / c.where), fs::directory_iterator()), 1);
    }
    // A run that ended in PreInit started nothing that writes.
    if (c.exitCode == 255)
    {
        EXPECT_TRUE(m_trace.empty()) << m_trace.front();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, HostileMachineTest,
    ::testing::Values(HostileCase{"ProductFolderIsAFile", Obstacle::kFile, "", 255, "product folder", "",
                                  "Not a directory", false, false},
                      HostileCase{"ParentOfProductFolderIsAFile", Obstacle::kFile, "..", 255, "product folder", "",
                                  "Not a directory", false, false},
                      HostileCase{"LogsIsAFile", Obstacle::kFile, "Logs", 0, "log folder", "Logs", "Not a directory",
                                  false, false},
                      HostileCase{"ScreenshotsIsAFile", Obstacle::kFile, "Screenshots", 0, "screenshot folder",
                                  "Screenshots", "Not a directory", true, true},
                      HostileCase{"DumpsIsAFile", Obstacle::kFile, "Dumps", 0, "dump folder", "Dumps",
                                  "Not a directory", false, false},
                      HostileCase{"OptionsFileIsAFolder", Obstacle::kFolder, "GraphicsOptions.txt", 0, "options file",
                                  "GraphicsOptions.txt", "Is a directory", false, true},
                      HostileCase{"ProductFolderIsFull", Obstacle::kFullDisk, "", 255, "product folder", "",
                                  "No space left on device", false, false},
                      HostileCase{"ProductFolderIsReadOnly", Obstacle::kReadOnly, "", 255, "product folder", "",
                                  "Read-only file system", false, false}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// "Modding.log" lines without their "[time] Level: " prefix.
std::vector<std::string> ModdingLogTexts(const fs::path& log)
{
    std::vector<std::string> texts;
    for (const std::string& line : ReadLines(log))
    {
        const size_t colon = line.find(": ");
        texts.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
    }
    return texts;
}

void WriteStartupMod(const fs::path& mods, const std::string& id, const std::string& properties,
                     const std::string& dependencies = "")
{
    fs::create_directories(mods / id);
    std::ofstream(mods / id / (id + ".modinfo"))
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Mod id=\"" << id << "\"><Properties>" << properties
        << "</Properties>" << dependencies << "</Mod>\n";
}

TEST_F(AppRunTest, ModdingStartsAndBootstrapsGameContent)
{
    m_script = (m_home / "short.hostscript").string();
    std::ofstream(m_script) << "20 WM_ENDSESSION 1\n";
    ASSERT_EQ(Run().exitCode, 0);
    EXPECT_TRUE(fs::is_directory(Product() / "Mods"));
    EXPECT_TRUE(fs::is_directory(Product() / "ModUserData"));
    EXPECT_TRUE(fs::is_regular_file(Product() / "Cache" / "DebugGameplay.sqlite"));
    EXPECT_TRUE(InOrder(ModdingLogTexts(Logs() / "Modding.log"),
                        {"Initializing Modding Framework.", "Modding Framework is initialized.",
                         "Verifying enabled mods can coexist.", "Bootstrapping game content", "Loading Vanilla DLL.",
                         "Building gameplay database.", "Initializing Vanilla DLL.", "Instantiate GameCore UI Manager.",
                         "Saving a debug version of the gameplay database.", "Successfully bootstrapped game content.",
                         "Modding Framework - Shutting down framework."}));
    // The library was found, so nothing warns about it.
    EXPECT_EQ(ReadFile(Logs() / "Modding.log").find("Warning"), std::string::npos);
}

TEST_F(AppRunTest, ModdingStartupRepairsTheEnabledSet)
{
    m_script = (m_home / "short.hostscript").string();
    std::ofstream(m_script) << "20 WM_ENDSESSION 1\n";
    // Only a decimal value of 1 disables at start-up; every new mod starts enabled.
    const fs::path mods = Product() / "Mods";
    WriteStartupMod(mods, "start-one", "<DisabledAtStartup>1</DisabledAtStartup>");
    WriteStartupMod(mods, "start-zero-one", "<DisabledAtStartup>01</DisabledAtStartup>");
    WriteStartupMod(mods, "start-yes", "<DisabledAtStartup>yes</DisabledAtStartup>");
    WriteStartupMod(mods, "start-empty", "<DisabledAtStartup></DisabledAtStartup>");
    WriteStartupMod(mods, "start-two", "<DisabledAtStartup>2</DisabledAtStartup>");
    WriteStartupMod(mods, "start-needy", "",
                    "<Dependencies><Mod id=\"start-absent\" title=\"Absent\"/></Dependencies>");
    ASSERT_EQ(Run().exitCode, 0);
    const fs::path database = Product() / "Mods.sqlite";
    const std::string query = "SELECT ModId, Enabled FROM Mods WHERE ModId <> 'start-needy' ORDER BY ModId;";
    const std::string expected = "start-empty|1\nstart-one|0\nstart-two|1\nstart-yes|1\nstart-zero-one|0\n";
    EXPECT_EQ(ShellOutput(database, query), expected);

    // A mod enabled behind the framework's back whose dependency is missing breaks the set.
    ShellOutput(database, "UPDATE Mods SET Enabled = 1 WHERE ModId = 'start-needy';");
    ASSERT_EQ(Run().exitCode, 0);
    const std::vector<std::string> log = ModdingLogTexts(Logs() / "Modding.log");
    EXPECT_TRUE(
        InOrder(log, {"Verifying enabled mods can coexist.", "There is a problem with the enabled set of mods!",
                      "Disabling everything and individually re-enabling.", "Double checking that mods can coexist.",
                      "Excellent! The enabled mods can now coexist.", "Bootstrapping game content"}));
    EXPECT_EQ(ShellOutput(database, "SELECT Enabled FROM Mods WHERE ModId = 'start-needy';"), "0\n");
    EXPECT_EQ(ShellOutput(database, query), expected);
}

// The harness runs scripts named on the command line or in a JSON file once start-up is
// complete; the smoke script logs its parameters and two generated save names. A second script
// reports the test complete, which ends the run: start-up finishes after a number of ticks that
// depends on the machine's load, so no fixed tick could end it.
TEST_F(AppRunTest, AutomationScriptsRunFromTheCommandLineAndJson)
{
    const std::string smoke = std::string(AUREVANT_SOURCE_DIR) + "/Data/Automation/smoke.lua";
    const std::string done = (m_home / "done.lua").string();
    std::ofstream(done) << "Automation.SendTestComplete(\"PASS\")\n";
    const fs::path json = m_home / "run.json";
    std::ofstream(json) << "{\"Scripts\":[\"" << smoke << "\",\"" << done << "\"],\"Tests\":[\"Test=Smoke\"]}";
    const std::string runs[] = {" -autoscript " + Quote(smoke + ";" + done) + " -autoparams " +
                                    Quote("Test=Smoke;Turns=2") + " -autoexit 60",
                                " -autojson " + Quote(json.string()) + " -autoexit 60"};
    // Only a backstop: the report ends the run long before.
    m_script = (m_home / "long.hostscript").string();
    std::ofstream(m_script) << kAutoexitBackstop;
    for (const std::string& arguments : runs)
    {
        m_extraArguments = arguments;
        ASSERT_EQ(Run().exitCode, 0) << arguments;
        const std::vector<std::string> lines = ReadLines(Logs() / "Automation.log");
        EXPECT_TRUE(InOrder(lines, {std::string(79, '-'), "Logging Startup:"})) << arguments;
        const std::regex date(R"([A-Z][a-z]{2} \d{2}, \d{4} :\d{2}:\d{2}:\d{2}$)");
        const std::regex save(R"(^Save: X_(Automation_\d{4}_\d{2}_\d{2}__\d{2}_\d{2}_\d{2})_(\d{4})$)");
        std::vector<std::string> names;
        bool dated = false;
        for (const std::string& line : lines)
        {
            std::smatch match;
            dated = dated || std::regex_search(line, date);
            if (std::regex_match(line, match, save))
                names.push_back(match[1].str() + "_" + match[2].str());
        }
        EXPECT_TRUE(dated) << arguments;
        ASSERT_EQ(names.size(), 2u) << arguments;
        EXPECT_EQ(names[0].substr(names[0].size() - 4), "0000") << arguments;
        EXPECT_EQ(names[0].substr(0, names[0].size() - 4) + "0001", names[1]) << arguments;
        const bool fromJson = arguments.find("autojson") != std::string::npos;
        const std::string parameters = fromJson ? "Smoke test: Smoke, turns 0" : "Smoke test: Smoke, turns 2";
        EXPECT_NE(std::find(lines.begin(), lines.end(), parameters), lines.end()) << arguments;
    }
}

// A scripted run given "-autoexit" ends with the script's test-complete report, or with a
// defined exit code when the script cannot run or never reports.
struct ScriptedRunCase
{
    const char* name;
    const char* script; // Lua text written to the case's own file; null: the shipped run script
    const char* limitSeconds;
    int exitCode;
    std::vector<std::string> automationLines; // in order, in "Automation.log"
    const char* startupLine;                  // in "Startup.log", before the script's path
    const char* luaLogText;                   // in "Lua.log"; empty: no error line there
    std::vector<std::string> viewStates = {}; // in order, in "Profile.csv"
    bool savesTheGame = false;                // "HeadlessRun" is in the single-player saves
};

// The "****<state> Begin****" and "... End****" marks of a profile file, in order.
std::vector<std::string> ProfiledViewStates(const fs::path& path)
{
    std::vector<std::string> marks;
    for (const std::string& line : ReadLines(path))
    {
        const size_t open = line.find("****");
        const size_t close = open == std::string::npos ? open : line.find("****", open + 4);
        if (close != std::string::npos)
            marks.push_back(line.substr(open + 4, close - open - 4));
    }
    return marks;
}

void PrintTo(const ScriptedRunCase& c, std::ostream* os)
{
    *os << c.name;
}

// Every line of the run's logs with the word "error" or "fail(ed, ure, s)" in any case, and
// every line but a blank one of a log of errors ("VisManagerErrors.log"), as "<log>: <line>".
// One notice is not an error of the run: no bug-helper program ships beside the executable,
// so "Engine.log" says it could not start one.
std::vector<std::string> ErrorLines(const fs::path& logs)
{
    const std::regex word("\\b(errors?|fail(s|ed|ure)?)\\b", std::regex::icase);
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(logs))
    {
        if (entry.path().extension() != ".log")
            continue;
        const std::string name = entry.path().filename().string();
        const bool errorsLog = name.ends_with("Errors.log");
        for (const std::string& line : ReadLines(entry.path()))
        {
            if (line.find(" Failed to start bug helper") != std::string::npos)
                continue;
            if (std::regex_search(line, word) || (errorsLog && line.find_first_not_of(" \r\t") != std::string::npos))
                found.push_back(name + ": " + line);
        }
    }
    return found;
}

class ScriptedRunTest : public AppRunTest, public ::testing::WithParamInterface<ScriptedRunCase>
{
};

TEST_P(ScriptedRunTest, EndsWithTheReportOrADefinedExitCode)
{
    const ScriptedRunCase& c = GetParam();
    std::string script = std::string(AUREVANT_SOURCE_DIR) + "/Data/Headless/run.lua";
    if (c.script)
    {
        script = (m_home / "case.lua").string();
        if (c.script[0])
            std::ofstream(script) << c.script;
    }
    // Only a backstop: the report or the time limit ends the run.
    m_script = (m_home / "long.hostscript").string();
    std::ofstream(m_script) << kAutoexitBackstop;
    m_extraArguments =
        " -autoscript " + Quote(script) + " -autoparams " + Quote("Frames=5;Turns=2") + " -autoexit " + c.limitSeconds;
    // A save of an earlier game, which no run may touch.
    const fs::path saves = Product() / "Saves" / "Single";
    fs::create_directories(saves);
    std::ofstream(saves / "Earlier.Vlq6Save", std::ios::binary) << "VLQ6 an earlier game";
    const RunResult run = Run();
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(ReadFile(saves / "Earlier.Vlq6Save"), "VLQ6 an earlier game");
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
    EXPECT_TRUE(InOrder(ReadLines(Logs() / "Automation.log"), c.automationLines));
    const std::vector<std::string> startup = StartupTexts();
    EXPECT_NE(std::find(startup.begin(), startup.end(), std::string(c.startupLine) + script), startup.end());
    const std::string luaLog = ReadFile(Logs() / "Lua.log");
    if (c.luaLogText[0])
        EXPECT_NE(luaLog.find(c.luaLogText), std::string::npos) << luaLog;
    else
        EXPECT_EQ(luaLog.find("rror"), std::string::npos) << luaLog;
    for (const char* log : {"Database.log", "Modding.log"})
        EXPECT_EQ(ReadFile(Logs() / log).find("ERROR"), std::string::npos) << ReadFile(Logs() / log);
    // The main menu's layout and script are shipped inside the content folders.
    const std::string uiLog = ReadFile(Logs() / "UserInterface.log");
    EXPECT_EQ(uiLog.find("refused"), std::string::npos) << uiLog;
    // The console's layout ships with the program.
    EXPECT_EQ(uiLog.find("the console stays inactive"), std::string::npos) << uiLog;
    EXPECT_EQ(ProfiledViewStates(Logs() / "Profile.csv"), c.viewStates);
    if (!c.savesTheGame)
    {
        EXPECT_FALSE(fs::exists(saves / "HeadlessRun.Vlq6Save"));
        return;
    }
    // Written whole under its final name: the format's magic, a size that holds more than the
    // header, and nothing else left in the folder.
    const std::string save = ReadFile(saves / "HeadlessRun.Vlq6Save");
    EXPECT_EQ(save.substr(0, 4), "VLQ6");
    EXPECT_GT(save.size(), 1000u);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(saves))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2u);
    // A whole game played without a single error or failure line in any log, and without a
    // text the shipped localization lacks.
    EXPECT_EQ(ErrorLines(Logs()), std::vector<std::string>{});
    const std::string localization = ReadFile(Logs() / "Localization.log");
    EXPECT_EQ(localization.find("no text for"), std::string::npos) << localization;
    // The save is framed as the independent reader expects (a sync-flushed gameplay section).
    EXPECT_EQ(RunPython(Quote(std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Tests/Fixtures/vlq6check.py") + " " +
                        Quote((saves / "HeadlessRun.Vlq6Save").string())),
              0);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ScriptedRunTest,
    ::testing::Values(
        ScriptedRunCase{"ShippedScriptPasses",
                        nullptr,
                        "60",
                        0,
                        {"Headless run started, 5 frames, 2 turns",
                         "Main menu reached",
                         "Check GameInfo: ok",
                         "Check GameConfiguration: ok",
                         "Check main menu layout: ok",
                         "Check map size MAPSIZE_SMALL: ok",
                         "Check map script Continents.lua: ok",
                         "Check 2 players: ok",
                         "Game seed 4242",
                         "Starting a game after 5 frames in the main menu",
                         "Game set up (from a save: false)",
                         "Game view reached",
                         "Turn 1 began",
                         "Ending turn 1",
                         "Turn 2 began",
                         "Ending turn 2",
                         "Turn 3 began",
                         "Saving HeadlessRun at turn 3",
                         "Save complete: 0",
                         "Back to the main menu",
                         "Main menu reached",
                         "Loading HeadlessRun (turn 3): requested",
                         "Game set up (from a save: true)",
                         "Game view reached",
                         "Turn 3 began",
                         "Check loaded at the saved turn: ok",
                         "Ending turn 3",
                         "Turn 4 began",
                         "Check in game: ok",
                         "Check one more turn: ok",
                         "Test complete: PASS after 2 turns, saved at turn 3, loaded and played to turn 4",
                         "Run ends with exit code 0: the test reported success."},
                        " Automation script started: ",
                        "",
                        {"LoadGameViewState Begin", "LoadGameViewState End", "GameViewState Begin", "GameViewState End",
                         "LoadGameViewState Begin", "LoadGameViewState End", "GameViewState Begin",
                         "GameViewState End"},
                        true},
        ScriptedRunCase{
            "FailureReport",
            "LuaEvents.AutomationAppUpdateComplete.Add(function() "
            "Automation.SendTestComplete('FAIL: the board is empty') end)\n",
            "60",
            2,
            {"Test complete: FAIL: the board is empty", "Run ends with exit code 2: the test reported a failure."},
            " Automation script started: ",
            ""},
        ScriptedRunCase{"MissingScript",
                        "",
                        "60",
                        3,
                        {"Run ends with exit code 3: a start-up script is missing or failed to run (see Lua.log)."},
                        " Automation script not loaded: ",
                        "case.lua"},
        ScriptedRunCase{"LuaErrorInScript",
                        "Automation.Log('before')\nlocal t = nil\nt.field = 1\n",
                        "60",
                        3,
                        {"Run ends with exit code 3: a start-up script is missing or failed to run (see Lua.log)."},
                        " Automation script not loaded: ",
                        "attempt to index"},
        // The limit counts from the program's start: longer than a sanitizer tree's start-up
        // (three seconds under ThreadSanitizer), so the script is running when it ends the run.
        ScriptedRunCase{"NoReportWithinTheLimit",
                        "Automation.Log('waiting')\n",
                        "5",
                        4,
                        {"waiting", "Run ends with exit code 4: no test-complete report within the time limit."},
                        " Automation script started: ",
                        ""}),
    [](const ::testing::TestParamInfo<ScriptedRunCase>& info) { return std::string(info.param.name); });
} // namespace

namespace
{
// Scripts place objects in the game view: Data/Headless/preview.lua, loaded after run.lua,
// creates two through "AssetPreview", moves one and logs what the table reports.
TEST_F(AppRunTest, HeadlessScriptPlacesPreviewObjectsInTheGameView)
{
    m_script = (m_home / "long.hostscript").string();
    std::ofstream(m_script) << kAutoexitBackstop;
    const std::string headless = std::string(AUREVANT_SOURCE_DIR) + "/Data/Headless/";
    m_extraArguments = " -autoscript " + Quote(headless + "run.lua;" + headless + "preview.lua") + " -autoparams " +
                       Quote("Frames=2;Turns=1") + " -autoexit 60";
    const RunResult run = Run();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Neither asset is in a package: the objects are empty, at the positions the script gave.
    EXPECT_TRUE(InOrder(ReadLines(Logs() / "Automation.log"),
                        {"Game view reached", "Preview instances: 2",
                         "Preview first: {id=0,orientation=0,scale=1,type=,x=10,y=20,z=3}",
                         "Preview second: {id=1,orientation=0,scale=1,type=,x=35,y=45,z=7}",
                         "Test complete: PASS after 1 turns, saved at turn 2, loaded and played to turn 3"}));
}
} // namespace

namespace
{
// The headless run with the shipped sample mod in the mods folder: the mod is discovered,
// enabled and configured into the front end's content, and the run still passes.
TEST_F(AppRunTest, HeadlessRunWithTheSampleModFolder)
{
    const fs::path sample = fs::path(AUREVANT_SOURCE_DIR) / "Data" / "Headless" / "Mods" / "HeadlessSample";
    fs::create_directories(Product() / "Mods");
    fs::copy(sample, Product() / "Mods" / "HeadlessSample", fs::copy_options::recursive);
    m_script = (m_home / "long.hostscript").string();
    std::ofstream(m_script) << kAutoexitBackstop;
    m_extraArguments = " -autoscript " + Quote(std::string(AUREVANT_SOURCE_DIR) + "/Data/Headless/run.lua") +
                       " -autoparams " + Quote("Frames=5;Turns=1") + " -autoexit 60";
    const RunResult run = Run();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(
        InOrder(ReadLines(Logs() / "Automation.log"),
                {"Game view reached", "Test complete: PASS after 1 turns, saved at turn 2, loaded and played to turn 3",
                 "Run ends with exit code 0: the test reported success."}));
    EXPECT_TRUE(InOrder(ModdingLogTexts(Logs() / "Modding.log"),
                        {"Discovered 1 mods.", "headless-sample", "Successfully bootstrapped game content.",
                         "Target Configuration:", "headless-sample", "Successfully reconfigured game."}));
    EXPECT_EQ(ReadFile(Logs() / "Modding.log").find("ERROR"), std::string::npos);
    // The game the script starts applies the mod's database update.
    EXPECT_NE(ReadFile(Logs() / "Modding.log")
                  .find("Mods - Loading " + (Product() / "Mods" / "HeadlessSample" / "Data" / "Rows.xml").string()),
              std::string::npos);
    EXPECT_EQ(ShellOutput(Product() / "Mods.sqlite", "SELECT ModId, Enabled FROM Mods;"), "headless-sample|1\n");
    // Its gameplay script runs with each game the run plays, the new one and the loaded one,
    // and finds the mod's row in the gameplay database.
    const std::vector<std::string> lua = ReadLines(Logs() / "Lua.log");
    const auto count = [&](const std::string& text) {
        return std::count_if(lua.begin(), lua.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("Headless sample mod script loaded, its rows: 1"), 2) << ReadFile(Logs() / "Lua.log");
    EXPECT_EQ(count("Gameplay script ran: " +
                    (Product() / "Mods" / "HeadlessSample" / "Scripts" / "HeadlessSample.lua").string()),
              2);
}
} // namespace

namespace
{
// The headless game with a fixed seed, played twice, leaves the same save byte for byte. The
// one field that cannot match is the header's "SaveTime" entry (key 0x0EFE6D64, the wall
// clock at saving): its cell is masked.
TEST_F(AppRunTest, SameSeedWritesTheSameSave)
{
    m_script = (m_home / "long.hostscript").string();
    std::ofstream(m_script) << kAutoexitBackstop;
    m_extraArguments = " -autoscript " + Quote(std::string(AUREVANT_SOURCE_DIR) + "/Data/Headless/run.lua") +
                       " -autoparams " + Quote("Frames=2;Turns=2;Seed=77") + " -autoexit 60";
    const fs::path save = Product() / "Saves" / "Single" / "HeadlessRun.Vlq6Save";
    std::string saves[2];
    for (std::string& bytes : saves)
    {
        const RunResult run = Run();
        ASSERT_EQ(run.exitCode, 0) << run.err;
        bytes = ReadFile(save);
        fs::remove(save);
    }
    ASSERT_EQ(saves[0].size(), saves[1].size());
    const std::string timeKey("\x64\x6D\xFE\x0E", 4);
    for (std::string& bytes : saves)
    {
        const size_t at = bytes.find(timeKey);
        ASSERT_NE(at, std::string::npos);
        // Key, kind, flags and the 8-byte value.
        bytes.replace(at, 24, 24, '\0');
    }
    EXPECT_TRUE(saves[0] == saves[1]);
}

// Hostile runs after a good save: the save cut short before it is loaded, and a mod whose SQL
// and gameplay script fail. Each ends with a clear line in the right log and a defined exit
// code, never a crash, and leaves the saves it did not write as they were.
// Where the save is cut: inside the configuration (half way) or just before the end (inside
// the game state). One program run each, so each case stays short.
enum class SaveCut
{
    Half,
    BeforeTheEnd
};

const char* SaveCutName(SaveCut cut)
{
    return cut == SaveCut::Half ? "Half" : "BeforeTheEnd";
}

void PrintTo(SaveCut cut, std::ostream* os)
{
    *os << SaveCutName(cut);
}

class CutSaveTest : public AppRunTest, public ::testing::WithParamInterface<SaveCut>
{
};

TEST_P(CutSaveTest, FailsTheLoadAndStaysAsItIs)
{
    m_script = (m_home / "long.hostscript").string();
    std::ofstream(m_script) << kAutoexitBackstop;
    const std::string shipped = std::string(AUREVANT_SOURCE_DIR) + "/Data/Headless/run.lua";
    m_extraArguments = " -autoscript " + Quote(shipped) + " -autoparams " + Quote("Frames=2;Turns=1") + " -autoexit 60";
    ASSERT_EQ(Run().exitCode, 0);
    const fs::path save = Product() / "Saves" / "Single" / "HeadlessRun.Vlq6Save";
    const std::string whole = ReadFile(save);
    ASSERT_GT(whole.size(), 1000u);
    const size_t size = GetParam() == SaveCut::Half ? whole.size() / 2 : whole.size() - 8;
    std::ofstream(save, std::ios::binary | std::ios::trunc) << whole.substr(0, size);
    const fs::path script = m_home / "load.lua";
    std::ofstream(script)
        << "local frames = 0\n"
           "local menus = 0\n"
           "LuaEvents.AutomationMainMenuStarted.Add(function()\n"
           "  menus = menus + 1\n"
           "  if menus == 2 then Automation.SendTestComplete('FAIL: the save did not load') end\n"
           "end)\n"
           "LuaEvents.AutomationPostGameInitialization.Add(function()\n"
           "  Automation.SendTestComplete('PASS: a cut save loaded')\n"
           "end)\n"
           "LuaEvents.AutomationAppUpdateComplete.Add(function()\n"
           "  frames = frames + 1\n"
           "  if frames == 2 then\n"
           "    Automation.Log('Load requested: ' .. tostring(Network.LoadGame({Name = 'HeadlessRun', "
           "Type = 1, Location = 1}, 0)))\n"
           "  end\n"
           "end)\n";
    m_extraArguments = " -autoscript " + Quote(script.string()) + " -autoexit 60";
    const RunResult run = Run();
    EXPECT_EQ(run.exitCode, 2) << size << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
    EXPECT_TRUE(InOrder(ReadLines(Logs() / "Automation.log"),
                        {"Load requested: true", "Test complete: FAIL: the save did not load"}))
        << size;
    const std::string loadLog = ReadFile(Logs() / "LoadGameViewState.log");
    EXPECT_NE(loadLog.find("damaged"), std::string::npos) << size << loadLog;
    EXPECT_EQ(ReadFile(save), whole.substr(0, size)) << size;
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutSaveTest, ::testing::Values(SaveCut::Half, SaveCut::BeforeTheEnd),
                         [](const ::testing::TestParamInfo<SaveCut>& info) {
                             return std::string(SaveCutName(info.param));
                         });

TEST_F(AppRunTest, ModWithFailingSqlAndScriptIsReportedAndTheGamePlaysOn)
{
    const fs::path sample = fs::path(AUREVANT_SOURCE_DIR) / "Data" / "Headless" / "Mods" / "HeadlessSample";
    const fs::path mod = Product() / "Mods" / "HeadlessSample";
    fs::create_directories(Product() / "Mods");
    fs::copy(sample, mod, fs::copy_options::recursive);
    std::ofstream(mod / "Data" / "Broken.sql") << "INSERT INTO NoSuchTable VALUES (1);\n";
    std::ofstream(mod / "Scripts" / "HeadlessSample.lua", std::ios::trunc) << "local t = nil\nt.field = 1\n";
    std::string info = ReadFile(mod / "HeadlessSample.modinfo");
    const std::string rows = "<File>Data/Rows.xml</File>";
    for (size_t at = info.find(rows); at != std::string::npos; at = info.find(rows, at + 2 * rows.size()))
        info.insert(at + rows.size(), "<File>Data/Broken.sql</File>");
    std::ofstream(mod / "HeadlessSample.modinfo", std::ios::trunc) << info;
    // A save of an earlier game, which this run must not touch.
    const fs::path earlier = Product() / "Saves" / "Single" / "Earlier.Vlq6Save";
    fs::create_directories(earlier.parent_path());
    std::ofstream(earlier, std::ios::binary) << "VLQ6 an earlier game";
    m_script = (m_home / "long.hostscript").string();
    std::ofstream(m_script) << kAutoexitBackstop;
    m_extraArguments = " -autoscript " + Quote(std::string(AUREVANT_SOURCE_DIR) + "/Data/Headless/run.lua") +
                       " -autoparams " + Quote("Frames=2;Turns=1") + " -autoexit 60";
    const RunResult run = Run();
    // The failing statement is reported and skipped, as every content update is.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
    EXPECT_NE(ReadFile(Logs() / "Modding.log").find("Warning: UpdateDatabase - Error Loading SQL."), std::string::npos);
    EXPECT_NE(ReadFile(Logs() / "Database.log").find("ERROR: ExecuteScript failed: no such table: NoSuchTable"),
              std::string::npos);
    const std::string lua = ReadFile(Logs() / "Lua.log");
    EXPECT_NE(lua.find("attempt to index"), std::string::npos) << lua;
    EXPECT_NE(lua.find("Gameplay script failed: " + (mod / "Scripts" / "HeadlessSample.lua").string()),
              std::string::npos)
        << lua;
    EXPECT_EQ(ReadFile(earlier), "VLQ6 an earlier game");
    EXPECT_TRUE(fs::exists(Product() / "Saves" / "Single" / "HeadlessRun.Vlq6Save"));
}
} // namespace

namespace
{
// One call of the sound engine's journal: its name, game object, first and last id (a post's
// playing id, 0 when no bank held the event).
struct JournalCall
{
    std::string call;
    std::string object;
    uint32_t id = 0;
    uint32_t lastId = 0;
};

std::string JournalField(const std::string& line, const char* key)
{
    const std::string quoted = std::string("\"") + key + "\":";
    size_t at = line.find(quoted);
    if (at == std::string::npos)
        return {};
    at += quoted.size();
    if (line[at] == '"' || line[at] == '[')
        ++at;
    return line.substr(at, line.find_first_of("\",]}", at) - at);
}

std::vector<JournalCall> ReadJournal(const fs::path& path)
{
    std::vector<JournalCall> calls;
    for (const std::string& line : ReadLines(path))
    {
        JournalCall call{JournalField(line, "call"), JournalField(line, "object"), 0};
        const std::string id = JournalField(line, "ids");
        if (!id.empty())
            call.id = static_cast<uint32_t>(std::stoul(id));
        if (const size_t ids = line.find("\"ids\":["); ids != std::string::npos)
        {
            const std::string list = line.substr(ids + 7, line.find(']', ids) - ids - 7);
            call.lastId = static_cast<uint32_t>(std::stoul(list.substr(list.rfind(',') + 1)));
        }
        calls.push_back(call);
    }
    return calls;
}

// The headless run with the game the scripts/run main job gives the sample library
// (Data/Headless/game_messages.txt, player 0 watching): the journal of each game, the new one
// and the loaded one, shows the listener at the camera, the plot ambience of the revealed plots
// around it, an emitter with its "UNIT" switch for each of the two units, the start music at the
// first city of the new game, and at the game's end every loop stopped. The game's units step
// one plot east at the end of each turn, and the unit simulation takes them there.
TEST_F(AppRunTest, HeadlessGameIsHeardInTheSoundEnginesJournal)
{
    m_script = (m_home / "long.hostscript").string();
    std::ofstream(m_script) << kAutoexitBackstop;
    const fs::path journal = m_home / "journal.txt";
    // SDL's disk driver would write the sound here, were a device opened headless.
    const fs::path stream = m_home / "stream.raw";
    m_environment =
        " AUREVANT_SAMPLE_MESSAGES=" + Quote(std::string(AUREVANT_SOURCE_DIR) + "/Data/Headless/game_messages.txt") +
        " AUREVANT_SAMPLE_OBSERVER=0 AUREVANT_AUDIO_JOURNAL=" + Quote(journal.string()) +
        " SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + Quote(stream.string());
    // Small frames: the game shows the strategic view, whose every frame the software device
    // draws (its fog's parchment over the whole unexplored map), and the moves' positions below
    // are counted in frames. Windowed, since full screen takes the output's nearest mode, 1280 x 720.
    // The time limit is only a backstop: a loaded machine takes several times the idle time.
    m_extraArguments = " -autoscript " + Quote(std::string(AUREVANT_SOURCE_DIR) + "/Data/Headless/run.lua") +
                       " -autoparams " + Quote("Frames=2;Turns=1;HoldFrames=60;TurnEndFrames=3") +
                       " -autoexit 180 -QuickMovement 1 -FullScreen 0 -RenderWidth 320 -RenderHeight 180";
    const RunResult run = Run();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Each game's units reach the unit simulation at their plots with the default heading; the
    // headless run declares no "AvailableViews", so it shows the strategic view only and no unit
    // visuals are there to report members or their culture.
    const std::string simulated = "Unit 0 in the simulation: heading -2.0944, members 0, culture none";
    ASSERT_TRUE(InOrder(
        ReadLines(Logs() / "Automation.log"),
        {simulated, simulated, "Test complete: PASS after 1 turns, saved at turn 2, loaded and played to turn 3"}));
    // The plots the game reports for its two units: added, unit 0 over two plots of the road,
    // then both one plot east at the end of the turn (the sample library's rule). The loaded
    // game is what was saved: its units are added where the save left them, once, and step east.
    const std::vector<std::string> automation = ReadLines(Logs() / "Automation.log");
    const std::vector<std::string> reports = {"Unit 0-0 added at plot 40, 25",
                                              "Unit 0-1 added at plot 41, 25",
                                              "Unit 0-0 moved to plot 41, 24",
                                              "Ending turn 1",
                                              "Unit 0-0 moved to plot 42, 24",
                                              "Unit 0-1 moved to plot 42, 25",
                                              "Turn 2 began",
                                              "Game set up (from a save: true)",
                                              "Unit 0-0 added at plot 42, 24",
                                              "Unit 0-1 added at plot 42, 25",
                                              "Ending turn 2",
                                              "Unit 0-0 moved to plot 43, 24",
                                              "Unit 0-1 moved to plot 43, 25",
                                              "Turn 3 began"};
    EXPECT_TRUE(InOrder(automation, reports));
    // Each turn holds its frames once its units stand on their plots (the last simulated
    // position of each is complete), before the turn ends or the game is saved.
    const auto held =
        std::find(automation.begin(), automation.end(), "Turn 2: its units held on their plots for 3 frames");
    ASSERT_TRUE(held != automation.end()) << "no turn held its units";
    const auto saving = std::find(held, automation.end(), "Saving HeadlessRun at turn 2");
    ASSERT_TRUE(saving != automation.end()) << "the hold comes before the save";
    for (const char* unit : {"Unit 0-0 in the simulation at ", "Unit 0-1 in the simulation at "})
    {
        const auto last = std::find_if(std::make_reverse_iterator(saving), automation.rend(),
                                       [unit](const std::string& line) { return line.rfind(unit, 0) == 0; });
        ASSERT_TRUE(last != automation.rend()) << unit;
        EXPECT_NE(last->find("complete true"), std::string::npos) << *last;
        EXPECT_LT(last.base() - 1 - automation.begin(), held - automation.begin()) << unit << " held before it settled";
    }
    EXPECT_TRUE(
        InOrder(automation, {"Game set up (from a save: true)", "Turn 2: its units held on their plots for 3 frames",
                             "Ending turn 2", "Turn 3: its units held on their plots for 3 frames",
                             "Test complete: PASS after 1 turns, saved at turn 2, loaded and played to turn 3"}));
    const auto loadedAt = std::find(automation.begin(), automation.end(), "Game set up (from a save: true)");
    EXPECT_EQ(std::count(loadedAt, automation.end(), "Unit 0-0 added at plot 42, 24"), 1);
    EXPECT_EQ(std::count_if(loadedAt, automation.end(),
                            [](const std::string& line) { return line.rfind("Unit 0-0 added at plot 40", 0) == 0; }),
              0)
        << "the fixture is not played again";
    // Each move of unit 0 is eased along by the unit simulation: every position of a move
    // moving, only its last one complete. The script ends a turn only once the move has come to
    // its end (quick movement makes each move a tenth as long; the first game holds its first
    // turn long enough for the road): the new game ends with unit 0 at the centre of plot
    // (42, 24) after the road's move and the turn's, the loaded one at (43, 24) after the turn's.
    std::vector<std::vector<std::vector<std::string>>> moves; // per game, per move, its positions
    bool inGame = false;
    for (const std::string& line : automation)
    {
        if (line.rfind("Game view reached", 0) == 0)
            moves.emplace_back(), inGame = true;
        else if (line.rfind("Unit 0-0 in the simulation at ", 0) == 0 && inGame)
        {
            std::vector<std::vector<std::string>>& game = moves.back();
            if (game.empty() || game.back().back().find("complete true") != std::string::npos)
                game.emplace_back();
            game.back().push_back(line);
        }
    }
    ASSERT_EQ(moves.size(), 2u) << "the new game and the loaded one";
    const struct
    {
        size_t moves;
        const char* end;
    } ends[] = {{2, "Unit 0-0 in the simulation at 128.0 -55.4, moving true, complete true"},
                {1, "Unit 0-0 in the simulation at 192.0 -55.4, moving true, complete true"}};
    for (size_t g = 0; g < moves.size(); ++g)
    {
        const auto& game = moves[g];
        ASSERT_EQ(game.size(), ends[g].moves) << "game " << g + 1;
        for (const std::vector<std::string>& move : game)
            for (size_t i = 0; i < move.size(); ++i)
                EXPECT_NE(
                    move[i].find(i + 1 < move.size() ? "moving true, complete false" : "moving true, complete true"),
                    std::string::npos)
                    << move[i];
        EXPECT_EQ(game.back().back(), ends[g].end);
    }
    // The run uses the real clock, so how many frames a move spans follows the machine's speed: a
    // loaded machine may see a quick move only at its end. Positions on the way lead to the end.
    ASSERT_FALSE(moves.front().front().empty());
    if (moves.front().front().size() > 1)
    {
        EXPECT_NE(moves.front().front().front(), moves.front().front().back()) << "it went somewhere";
    }
    ASSERT_FALSE(m_trace.empty());
    for (const std::string& line : m_trace)
    {
        EXPECT_NE(line.rfind("UnitSim", 0), 0u) << "the unit simulation is no stand-in: " << line;
        EXPECT_NE(line.rfind("CombatVis", 0), 0u) << "the combat visualisation is no stand-in: " << line;
    }
    const std::vector<JournalCall> calls = ReadJournal(journal);
    const auto id = [](const char* name) { return AK::SoundEngine::GetIDFromString(name); };
    const auto posted = [&](const JournalCall& call, const char* name) {
        return call.call == "SoundEngine::PostEvent" && call.id == id(name);
    };

    // Each game runs from its map ambience to its end's "Stop_Map_Ambience".
    struct Game
    {
        size_t begin, end;
    };
    std::vector<Game> games;
    for (size_t i = 0; i < calls.size(); ++i)
    {
        if (posted(calls[i], "Play_Map_Ambience"))
            games.push_back({i, calls.size()});
        else if (posted(calls[i], "Stop_Map_Ambience") && !games.empty())
            games.back().end = i;
    }
    ASSERT_EQ(games.size(), 2u) << "the new game and the loaded one";
    EXPECT_FALSE(fs::exists(stream)) << "headless, no audio device is opened";
    // The run tree's own sounds: the interface bank loads with the global group, and each game's
    // one ended turn plays the end-of-turn sound from it.
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const JournalCall& call) {
        return call.call == "SoundEngine::LoadBank" && call.id == AK::SoundEngine::GetIDFromString("Interface");
    }));
    for (const Game& game : games)
    {
        size_t turnEnds = 0;
        for (size_t i = game.begin; i < game.end; ++i)
            if (posted(calls[i], "Play_Turn_End"))
            {
                ++turnEnds;
                EXPECT_NE(calls[i].lastId, 0u) << "a bank holds the end of a turn";
            }
        EXPECT_EQ(turnEnds, 1u);
    }
    const char* loops[] = {"Play_Ambience_Forest", "Play_Ambience_Jungle", "Play_Ambience_Swamp"};
    const char* stops[] = {"Stop_Ambience_Forest", "Stop_Ambience_Jungle", "Stop_Ambience_Swamp"};
    for (size_t g = 0; g < games.size(); ++g)
    {
        SCOPED_TRACE(g == 0 ? "new game" : "loaded game");
        size_t listeners = 0, registered = 0, startMusic = 0, unitSwitches = 0;
        std::vector<std::string> ambience;
        for (size_t i = games[g].begin; i < games[g].end; ++i)
        {
            const JournalCall& call = calls[i];
            listeners += call.call == "SoundEngine::SetListenerPosition";
            registered += call.call == "SoundEngine::RegisterGameObj";
            startMusic += posted(call, "Game_Start_Music");
            unitSwitches += call.call == "SoundEngine::SetSwitch" && call.id == id("UNIT");
            for (const char* loop : loops)
                if (posted(call, loop))
                    ambience.push_back(call.object);
        }
        EXPECT_GE(listeners, 2u) << "the listener and the one across the seam";
        std::sort(ambience.begin(), ambience.end());
        EXPECT_EQ(ambience.size(), 19u) << "the focus and its 18 neighbours";
        EXPECT_EQ(std::unique(ambience.begin(), ambience.end()), ambience.end()) << "one loop per plot emitter";
        // This build plays without the world view, which presents the units: no unit emitters
        // (the miner's tests hear them; the release main job's journal has both).
        EXPECT_EQ(registered, 19u) << "the plot emitters";
        EXPECT_EQ(unitSwitches, 0u);
        // The loaded game's city comes after its loading screen closed: it only marks the music
        // as started, as in a saved game.
        EXPECT_EQ(startMusic, g == 0 ? 1u : 0u);
        size_t stopped = 0;
        for (size_t i = games[g].end; i < calls.size() && !(g + 1 < games.size() && i >= games[g + 1].begin); ++i)
            for (const char* stop : stops)
                stopped += posted(calls[i], stop);
        EXPECT_EQ(stopped, 19u) << "every loop stops when its game ends";
    }
}

// Data/Headless/check_unit_turns.py, which scripts/run runs over its journal: the plots each unit
// emitter comes to rest on must be, in order, the plots the game reported for its unit, and each
// turn's end must move every unit one plot east. The positions are the world grid's centres of
// the sample map's plots (the sound engine's y up: world x, height, world y).
TEST(UnitTurnsCheck, EmittersRestOnEveryReportedPlotInOrder)
{
    const char* p4025 = "[31.9604492,0,0.0633544922]";
    const char* p4124 = "[63.9589844,0,-55.3615723]";
    const char* p4125 = "[95.9589844,0,0.0640869141]";
    const char* p4224 = "[127.957764,0,-55.3607178]";
    const char* p4225 = "[159.957764,0,0.0649414062]";
    const char* between = "[114.867767,0,-55.3608932]";
    const char* raised = "[0,100,0]";
    const uint32_t ambience = AK::SoundEngine::GetIDFromString("Play_Map_Ambience");
    const uint32_t unitSwitch = AK::SoundEngine::GetIDFromString("UNIT");
    const auto journal = [&](const std::vector<std::pair<int, const char*>>& positions) {
        std::string text =
            "{\"call\":\"SoundEngine::PostEvent\",\"object\":1,\"ids\":[" + std::to_string(ambience) + "]}\n";
        for (int object : {3, 4})
            text += "{\"call\":\"SoundEngine::SetSwitch\",\"object\":" + std::to_string(object) + ",\"ids\":[" +
                    std::to_string(unitSwitch) + ",1]}\n";
        for (const auto& [object, position] : positions)
            text += "{\"call\":\"SoundEngine::SetPosition\",\"object\":" + std::to_string(object) +
                    ",\"position\":" + position + "}\n";
        return text;
    };
    const auto log = [](const char* unit0AtTurnEnd) {
        return std::string("Game set up (from a save: false)\n"
                           "Unit 0-0 added at plot 40, 25\nUnit 0-1 added at plot 41, 25\n"
                           "Unit 0-0 moved to plot 41, 24\nTurn 1 began\nEnding turn 1\n") +
               unit0AtTurnEnd + "\nUnit 0-1 moved to plot 42, 25\nTurn 2 began\n";
    };
    const std::string east = "Unit 0-0 moved to plot 42, 24";
    const std::vector<std::pair<int, const char*>> followed = {{3, raised}, {3, p4025},  {4, p4125},   {3, between},
                                                               {3, p4124},  {3, raised}, {3, between}, {4, raised},
                                                               {3, p4224},  {4, p4225}};
    std::vector<std::pair<int, const char*>> shortOfTheTurn(followed.begin(), followed.end() - 2);
    shortOfTheTurn.push_back({4, p4225});
    std::vector<std::pair<int, const char*>> pastTheRoad = followed;
    pastTheRoad.erase(pastTheRoad.begin() + 4);
    // Unit 1 leaves the map before the turn's end: it does not move, its emitter stays put.
    std::vector<std::pair<int, const char*>> oneLeft(followed.begin(), followed.end() - 1);
    const std::string leftLog = std::string("Game set up (from a save: false)\n"
                                            "Unit 0-0 added at plot 40, 25\nUnit 0-1 added at plot 41, 25\n"
                                            "Unit 0-0 moved to plot 41, 24\nUnit 0-1 removed from the map\n"
                                            "Turn 1 began\nEnding turn 1\nUnit 0-0 moved to plot 42, 24\n"
                                            "Turn 2 began\n");
    const struct
    {
        const char* name;
        std::string journal;
        std::string log;
        const char* turns;
        int status;
    } kCases[] = {
        {"every reported plot in order, eased and raised positions between", journal(followed), log(east.c_str()), "1",
         0},
        {"unit 0's emitter stops a plot short after the turn", journal(shortOfTheTurn), log(east.c_str()), "1", 1},
        {"unit 0's emitter never rests on the road's end", journal(pastTheRoad), log(east.c_str()), "1", 1},
        {"the game moves unit 0 two plots at the turn's end", journal(followed), log("Unit 0-0 moved to plot 43, 24"),
         "1", 1},
        {"fewer turns than the run plays", journal(followed), log(east.c_str()), "2", 1},
        {"a unit that left the map stays where it was", journal(oneLeft), leftLog, "1", 0},
        {"a unit that leaves the map while the turn ends is not moved", journal(oneLeft),
         std::string("Game set up (from a save: false)\n"
                     "Unit 0-0 added at plot 40, 25\nUnit 0-1 added at plot 41, 25\n"
                     "Unit 0-0 moved to plot 41, 24\nTurn 1 began\nEnding turn 1\nUnit 0-1 removed from the map\n"
                     "Unit 0-0 moved to plot 42, 24\nTurn 2 began\n"),
         "1", 0},
        {"a unit that left the map still moved", journal(followed),
         leftLog.substr(0, leftLog.rfind("Turn 2 began")) + "Unit 0-1 moved to plot 42, 25\nTurn 2 began\n", "1", 1},
        {"no game in the log", journal(followed), "Main menu reached\n", "1", 1},
    };
    char folder[] = "/tmp/unit-turns-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const fs::path journalFile = fs::path(folder) / "journal.jsonl";
    const fs::path logFile = fs::path(folder) / "Automation.log";
    const fs::path output = fs::path(folder) / "check.txt";
    for (const auto& c : kCases)
    {
        std::ofstream(journalFile, std::ios::binary) << c.journal;
        std::ofstream(logFile, std::ios::binary) << c.log;
        const int status = RunPython(Quote(std::string(AUREVANT_SOURCE_DIR) + "/Data/Headless/check_unit_turns.py") +
                                     " " + Quote(journalFile.string()) + " " + Quote(logFile.string()) + " --turns " +
                                     c.turns + " > " + Quote(output.string()) + " 2>&1");
        EXPECT_EQ(status, c.status) << c.name << ": " << ReadFile(output);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

namespace
{
// Runs Data/Headless/check_combat_log.py over a "Combat.log" holding `log`, with `arguments`;
// its exit status, and what it printed in `output`.
int CheckCombatLog(const std::string& log, const std::string& arguments, std::string& output)
{
    char folder[] = "/tmp/combat-log-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return -1;
    const fs::path logFile = fs::path(folder) / "Combat.log";
    const fs::path printed = fs::path(folder) / "check.txt";
    std::ofstream(logFile, std::ios::binary) << log;
    const std::string script = std::string(AUREVANT_SOURCE_DIR) + "/Data/Headless/check_combat_log.py";
    const int status = RunPython(Quote(script) + " " + Quote(logFile.string()) + " " + arguments + " > " +
                                 Quote(printed.string()) + " 2>&1");
    output = ReadFile(printed);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return status;
}
} // namespace

// Data/Headless/check_combat_log.py, which scripts/run runs over its "Combat.log": every combat
// fought by two sides of participants, someone attacked, and each side took what it had to.
TEST(CombatLogCheck, CombatsMustBeFoughtToTheirResult)
{
    const std::string fought =
        "[2027-01-01 10:00:00]\t Combat 1 played for 8.40 s: side 0: 4 participants, 4 attacked, 0 fell, "
        "damage 0 of 0; side 1: 4 participants, 0 attacked, 4 fell, damage 400 of 400\n";
    const struct
    {
        const char* name;
        std::string log;
        const char* combats;
        int status;
    } kCases[] = {
        {"fought to the result", fought + fought, "2", 0},
        {"one combat short", fought, "2", 1},
        {"the defender took less than its share",
         "[x]\t Combat 1 played for 8.40 s: side 0: 4 participants, 4 attacked, 0 fell, damage 0 of 0; side 1: 4 "
         "participants, 0 attacked, 2 fell, damage 250 of 400\n",
         "1", 1},
        {"nobody attacked",
         "[x]\t Combat 1 played for 0.20 s: side 0: 4 participants, 0 attacked, 0 fell, damage 0 of 0; side 1: 4 "
         "participants, 0 attacked, 0 fell, damage 0 of 0\n",
         "1", 1},
        {"a side without participants",
         "[x]\t Combat 1 played for 0.20 s: side 0: 4 participants, 1 attacked, 0 fell, damage 0 of 0; side 1: 0 "
         "participants, 0 attacked, 0 fell, damage 0 of 0\n",
         "1", 1},
    };
    for (const auto& c : kCases)
    {
        std::string output;
        EXPECT_EQ(CheckCombatLog(c.log, std::string("--combats ") + c.combats, output), c.status)
            << c.name << ": " << output;
    }
}

// The same check over the combats' shot lines: every shot a side launched landed, and with
// --shots at least that many landed in all.
TEST(CombatLogCheck, EveryShotLaunchedLands)
{
    const std::string fought =
        "[x]\t Combat 1 played for 8.40 s: side 0: 4 participants, 4 attacked, 0 fell, damage 0 of 0; side 1: 4 "
        "participants, 0 attacked, 4 fell, damage 400 of 400\n";
    const struct
    {
        const char* name;
        std::string shots;
        const char* arguments;
        int status;
    } kCases[] = {
        {"no shots, none asked for",
         "[x]\t Combat 1 shots: side 0: 0 launched, 0 landed; side 1: 0 launched, 0 landed\n", "", 0},
        {"two launched, two landed",
         "[x]\t Combat 1 shots: side 0: 2 launched, 2 landed; side 1: 0 launched, 0 landed\n", " --shots 2", 0},
        {"one still in flight", "[x]\t Combat 1 shots: side 0: 2 launched, 1 landed; side 1: 0 launched, 0 landed\n",
         "", 1},
        {"fewer landed than asked for", "[x]\t Combat 1 shots: side 0: 1 launched, 1 landed\n", " --shots 2", 1},
        {"an unreadable side", "[x]\t Combat 1 shots: side 0: some launched\n", "", 1},
    };
    for (const auto& c : kCases)
    {
        std::string output;
        EXPECT_EQ(CheckCombatLog(fought + c.shots, std::string("--combats 1") + c.arguments, output), c.status)
            << c.name << ": " << output;
    }
}

// The same check over where the shots aim: with --aimed, at least that many at a hit location off
// their target member's axis; (0, 0, 12), what a model without hit locations gives, is on it.
TEST(CombatLogCheck, ShotsAimAtHitLocationsOffTheMembersAxis)
{
    const std::string ended =
        "[x]\t Combat 1 played for 8.40 s: side 0: 2 participants, 2 attacked, 0 fell, damage 0 of 0; side 1: 4 "
        "participants, 0 attacked, 4 fell, damage 400 of 400\n";
    const std::string onTheAxis = "[x]\t Combat 1 shot 0 of side 0: aims at (0.00, 0.00, 12.00) on member 1\n";
    const std::string atAFlank = "[x]\t Combat 1 shot 1 of side 0: aims at (-2.12, 2.12, 6.00) on member 3\n";
    const struct
    {
        const char* name;
        std::string log;
        const char* arguments;
        int status;
    } kCases[] = {
        {"two shots at hit locations", atAFlank + atAFlank + ended, " --aimed 2", 0},
        {"one of two on the axis", onTheAxis + atAFlank + ended, " --aimed 2", 1},
        {"every shot at the default", onTheAxis + onTheAxis + ended, " --aimed 1", 1},
        {"not asked for", onTheAxis + ended, "", 0},
        {"no number", atAFlank + ended, " --aimed", 2},
    };
    for (const auto& c : kCases)
    {
        std::string output;
        EXPECT_EQ(CheckCombatLog(c.log, std::string("--combats 1") + c.arguments, output), c.status)
            << c.name << ": " << output;
    }
}

// The same check over each shot's own lines: its model added and its impact sent to the effects before its
// combat ended (the combat's first line, written as it ends and raises "CombatVisEnd").
TEST(CombatLogCheck, ShotsShowTheirModelAndImpactBeforeTheCombatEnds)
{
    const std::string model = "[x]\t Combat 1 shot 3 of side 0: model 0000000100010000:0000000000000003 added\n";
    const std::string impact = "[x]\t Combat 1 shot 3 of side 0: impact 1a2b3c4d of 5e6f7a8b, variant 00000000 sent\n";
    const std::string ended =
        "[x]\t Combat 1 played for 8.40 s: side 0: 2 participants, 2 attacked, 0 fell, damage 0 of 0; side 1: 4 "
        "participants, 0 attacked, 4 fell, damage 400 of 400\n";
    const struct
    {
        const char* name;
        std::string log;
        int status;
    } kCases[] = {
        {"model, impact, then the combat's end", model + impact + ended, 0},
        {"the impact after the combat ended", model + ended + impact, 1},
        {"an impact without a model", impact + ended, 1},
        {"a model that never landed", model + ended, 1},
        {"another shot's model", "[x]\t Combat 1 shot 4 of side 0: model 0:0 added\n" + impact + ended, 1},
    };
    for (const auto& c : kCases)
    {
        std::string output;
        EXPECT_EQ(CheckCombatLog(c.log, "--combats 1 --shown 1", output), c.status) << c.name << ": " << output;
    }
}

// The game camera in a headless run: its configuration comes from the shipped "Camera" art
// (Renderer.log names it), and the script's look-at of a plot six hexes away, through the UI
// table, is long enough for one "Camera_Whoosh" in the sound engine's journal.
TEST_F(AppRunTest, HeadlessGameCameraLoadsItsArtAndWhooshesOnALongLookAt)
{
    m_script = (m_home / "long.hostscript").string();
    std::ofstream(m_script) << kAutoexitBackstop;
    const fs::path journal = m_home / "journal.txt";
    m_environment = " AUREVANT_AUDIO_JOURNAL=" + Quote(journal.string());
    m_extraArguments = " -autoscript " + Quote(std::string(AUREVANT_SOURCE_DIR) + "/Data/Headless/run.lua") +
                       " -autoparams " + Quote("Frames=2;Turns=1;CameraMove=1") + " -autoexit 60";
    const RunResult run = Run();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> automation = ReadLines(Logs() / "Automation.log");
    EXPECT_EQ(std::count_if(automation.begin(), automation.end(),
                            [](const std::string& line) { return line.rfind("Camera: look-at of plot ", 0) == 0; }),
              1);
    // Set up once per game, each time with the art's default configuration.
    const std::string renderer = ReadFile(Logs() / "Renderer.log");
    size_t setups = 0;
    for (size_t at = renderer.find("Game camera: configuration \"DEFAULT_CAMERA\" (2 in the \"Camera\" art)");
         at != std::string::npos; at = renderer.find("Game camera: configuration", at + 1))
        ++setups;
    EXPECT_EQ(setups, 2u) << renderer;
    // The sky takes the run tree's "SkyBox" art: its texture from the base art's package.
    EXPECT_NE(renderer.find("Sky: texture 4 x 4 of the entry \"SKY_PLAIN\""), std::string::npos) << renderer;
    const uint32_t whoosh = AK::SoundEngine::GetIDFromString("Camera_Whoosh");
    const std::vector<JournalCall> calls = ReadJournal(journal);
    EXPECT_EQ(std::count_if(
                  calls.begin(), calls.end(),
                  [&](const JournalCall& call) { return call.call == "SoundEngine::PostEvent" && call.id == whoosh; }),
              1);
}
} // namespace

namespace
{
// The game view draws its UI on a cleared screen: the presented frames of a headless run show
// the main menu, and no game-view frame holds the main menu's or the load screen's texts
// (Data/Headless/check_pictures.py, the README's own check, reads the pictures); and every
// screen's context is initialised once each time the screen starts (run.lua passes the main
// menu, the load screen and the game twice).
TEST_F(AppRunTest, GameViewFramesHoldNoFrontEndText)
{
    if (std::system("python3 -c 'import PIL' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 with Pillow reads the pictures";
    m_script = (m_home / "long.hostscript").string();
    std::ofstream(m_script) << kAutoexitBackstop;
    const fs::path frames = m_home / "frames";
    // Asked for, the world view is back and the check finds its terrain at plot centres of the
    // game view's frames: the world view's two games take minutes under the sanitizers (the
    // run's limit follows the tree, as scripts/run's does), so it runs when
    // AUREVANT_TEST_WORLD_PICTURES is set (and in the README's run).
    const char* worldPictures = std::getenv("AUREVANT_TEST_WORLD_PICTURES");
    const bool world = worldPictures != nullptr && std::string(worldPictures) != "0";
    // A 1280 x 720 monitor still holds the menu's 320 x 240 box the check reads, at under half the
    // pixels to draw, encode and read back.
    // The world's run reveals the plots round the camera as the README's run does, so the
    // forest's clutter there is drawn.
    m_environment =
        " AUREVANT_PRESENT_PNG=" + Quote(frames.string()) + " AUREVANT_HEADLESS_DISPLAY=1280x720" +
        (world ? " AUREVANT_SAMPLE_REDUCED_PRESENTATION=0 AUREVANT_SAMPLE_OBSERVER=0 AUREVANT_SAMPLE_MESSAGES=" +
                     Quote(std::string(AUREVANT_SOURCE_DIR) + "/Data/Headless/game_messages.txt")
               : "");
    // The world's run also plays the game-view console of the README's run, whose noon and
    // midnight screenshots the check compares; not its benchmark, whose results panel would
    // stand in the menu's box the check reads: each game's first turn waits instead, long enough
    // for the console's last view to be left before the turn ends and the units move (its lines
    // count frames of the settled world: with 90, the sanitizer's run still showed the console's
    // free camera when the loaded game's units made their last move).
    const fs::path console = m_home / "gameview.console";
    {
        std::ofstream out(console);
        for (const std::string& line : ReadLines(fs::path(AUREVANT_SOURCE_DIR) / "Data/Headless/gameview.console"))
            if (line.rfind("benchmark", 0) != 0)
                out << line << "\n";
    }
    m_extraArguments =
        " -autoscript " + Quote(std::string(AUREVANT_SOURCE_DIR) + "/Data/Headless/run.lua") + " -autoparams " +
        Quote(world ? "Frames=2;Turns=1;HoldFrames=150;HoldEachGame=1;TurnEndFrames=5" : "Frames=2;Turns=1") +
        (world ? " -autoexit " + std::to_string(180 * AppTestTime::kWorldRunSlowdown) : std::string(" -autoexit 60")) +
        (world ? " -gameviewscript " + Quote(console.string()) : std::string());
    const RunResult run = Run();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const fs::path check = m_home / "check.txt";
    const std::string command =
        "python3 " + Quote(std::string(AUREVANT_SOURCE_DIR) + "/Data/Headless/check_pictures.py") +
        (world ? " --world " + Quote((Logs() / "Renderer.log").string()) : std::string()) + " " +
        Quote(frames.string()) + (world ? " " + Quote((Product() / "Screenshots").string()) : std::string()) + " > " +
        Quote(check.string()) + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile(check);
    EXPECT_NE(ReadFile(check).find("game view in "), std::string::npos) << ReadFile(check);
    if (world)
    {
        EXPECT_NE(ReadFile(check).find("the world in "), std::string::npos) << ReadFile(check);
        EXPECT_NE(ReadFile(check).find("night to noon at "), std::string::npos) << ReadFile(check);
        // The console's colour key grades the noon's frames by the night key.
        EXPECT_NE(ReadFile(check).find("the console's colour key at noon at "), std::string::npos) << ReadFile(check);
        // The console's free camera looks past the map's edge: the sky beyond it.
        EXPECT_NE(ReadFile(check).find("the sky past the map's edge in "), std::string::npos) << ReadFile(check);
        // The forest's cones, drawn by the model passes, stand in the frames.
        EXPECT_NE(ReadFile(check).find("the forest's cones in "), std::string::npos) << ReadFile(check);
        // The console's free camera over the shore: the waves' crash particles near the coast plots.
        EXPECT_NE(ReadFile(check).find("the crash effect's particles in "), std::string::npos) << ReadFile(check);
        // The wonder's reveal, held by the in-game UI's completion screen, in its camera's views.
        EXPECT_NE(ReadFile(check).find("the wonder's reveal in "), std::string::npos) << ReadFile(check);
        // The run tree's forest art: the console's last "clutter log" lists the forest's patches
        // with their instances.
        const std::string clutter = ReadFile(Logs() / "Clutter.log");
        EXPECT_TRUE(std::regex_search(clutter, std::regex(",Forest \\[[1-9][0-9]*:"))) << clutter.substr(0, 400);
        // The console opens the diplomacy screen once a game: the leader's picture, not the world.
        EXPECT_NE(ReadFile(check).find("Diplomacy.tga shows the greeting picture"), std::string::npos)
            << ReadFile(check);
    }
    const std::vector<std::string> ui = ReadLines(Logs() / "UserInterface.log");
    for (const char* context : {"FrontEnd", "LoadScreen", "InGame", "TutorialUIRoot"})
    {
        const std::string line = std::string("END    LuaContext::Initialize() id: '") + context + "'";
        EXPECT_EQ(std::count(ui.begin(), ui.end(), line), 2) << context;
    }
}
} // namespace

namespace
{
// The picture check reads a pixel of a model's cone as the nearest model: at every hour the run
// shows, every shade of the run tree's units, blocks, walls and route doodads reads as its own
// model and no route decal's texel as a model (the doodads once stood in the bowman's brown and
// the walls' greys and read as units and walls where the game put none); a model the file names
// no colour for is said.
TEST(PictureCheckColours, TheRunTreesModelsReadAsTheirOwnAtEveryHourOfTheRun)
{
    if (std::system("python3 -c 'import PIL' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 with Pillow runs the check";
    const fs::path source = AUREVANT_SOURCE_DIR;
    const std::string runTree = ReadFile(source / "cmake/AurevantRunTree.cmake");
    std::smatch bowman;
    ASSERT_TRUE(std::regex_search(runTree, bowman, std::regex("Bowman=([0-9a-fA-F]{6})")));
    const auto with = [&runTree](const char* model, const std::string& value) {
        return std::regex_replace(runTree, std::regex(std::string(model) + "=[0-9a-fA-F]{6}"), value);
    };
    const struct
    {
        const char* name;
        std::string cmake;
        int status;
        const char* line;
    } kCases[] = {
        {"the run tree's colours", runTree, 0, "the run tree's models told apart at the run's "},
        {"a doodad in the bowman's colour", with("RouteJunction", "RouteJunction=" + bowman[1].str()), 1, "reads as"},
        {"a doodad without a colour", with("RouteBridge", "RouteBridge"), 1, "no colour of the model RouteBridge"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // Named by the process: runs of other trees share the temporary folder.
        const std::string stem = ::testing::TempDir() + "picture_colours_" + std::to_string(getpid());
        const std::string file = stem + ".cmake";
        const std::string out = stem + ".txt";
        std::ofstream(file, std::ios::binary) << c.cmake;
        const std::string command = "python3 " + Quote((source / "Data/Headless/check_pictures.py").string()) +
                                    " --colours " + Quote(file) + " > " + Quote(out) + " 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status) << ReadFile(out);
        EXPECT_NE(ReadFile(out).find(c.line), std::string::npos) << ReadFile(out);
        std::remove(file.c_str());
        std::remove(out.c_str());
    }
}

// The picture check reads the fog of war's look: a game-view frame of the run's first view
// (Fixtures/FogPictures: most of the map under the full fog's parchment, compass lines and
// sprites, the plots the game's messages reveal lit) holds no text and shows the world where the
// plots are visible (the check read the parchment as text and as missing terrain); and it stays
// strict there: text over the fog, the parchment over a visible plot and a unit's colour where
// nobody has seen are each found.
TEST(PictureCheckFog, AFoggedFrameShowsTheWorldWhereVisibleAndItsFaultsAreFound)
{
    if (std::system("python3 -c 'import PIL, numpy' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 with Pillow and numpy runs the check";
    const fs::path source = AUREVANT_SOURCE_DIR;
    const fs::path fixtures = source / "Src/App/Tests/Fixtures";
    const struct
    {
        const char* name;
        const char* faults;
        int status;
        std::vector<std::string> lines;
    } kCases[] = {
        {"as drawn",
         "none",
         0,
         {"game view in 2 frames, none with text in the menu's box",
          "the world in 2 game-view frames: 10 water and 10 land plots",
          "the units in the first view's frames: 2 reported plots in view show their unit's colour"}},
        {"one fault a frame",
         "text-over-fog fog-over-visible unit-in-fog",
         1,
         {"1 of 4 game-view frames hold text in the menu's box, first present-000003.png",
          "1 of 4 game-view frames miss the terrain's colours at 20 plot centres, first present-000004.png",
          "present-000005.png shows Walker's colour inside the hex of plot 46,30, where the game put no such unit"}},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // Named by the process: runs of other trees share the temporary folder.
        const fs::path frames = fs::path(::testing::TempDir()) / ("fog_pictures_" + std::to_string(getpid()));
        fs::remove_all(frames);
        const std::string out = frames.string() + ".txt";
        const std::string command =
            "python3 " + Quote((fixtures / "fog_frame_faults.py").string()) + " " +
            Quote((fixtures / "FogPictures").string()) + " " + Quote(frames.string()) + " " + c.faults +
            " && python3 " + Quote((source / "Data/Headless/check_pictures.py").string()) + " --world " +
            Quote((frames / "Renderer.log").string()) + " " + Quote(frames.string()) + " > " + Quote(out) + " 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status) << ReadFile(out);
        for (const std::string& line : c.lines)
            EXPECT_NE(ReadFile(out).find(line), std::string::npos) << line << "\n" << ReadFile(out);
        fs::remove_all(frames);
        fs::remove(out);
    }
}

// Without the automation harness and without -AcceptEULA the start-up state plays the run
// tree's start-up clip: its bars are in the presented frames (Data/Headless/check_pictures.py
// --movie), and the clip's end moves the run on: the cinematic (not in the run tree) is
// passed and the start-up screen waits for the agreement.
TEST_F(AppRunTest, TheStartupMovieIsInTheFramesAndItsEndMovesTheRunOn)
{
    if (std::system("python3 -c 'import PIL' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 with Pillow reads the pictures";
    m_acceptEula = false;
    m_script = (m_home / "movie.hostscript").string();
    // The clip plays by the clock (8 frames at 30 fps, each the same bars); the run's ticks
    // outlast it and the phases after it (the start-up screen comes some 10 ticks after its
    // end). The clip's own aspect: the frame is the clip, five times over.
    std::ofstream(m_script) << "400 WM_ENDSESSION 1\n";
    const fs::path frames = m_home / "frames";
    m_environment = " AUREVANT_PRESENT_PNG=" + Quote(frames.string()) + " AUREVANT_HEADLESS_DISPLAY=320x180";
    const RunResult run = Run("", AUREVANT6_PATH, 1);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(InOrder(LogTexts(Logs() / "Movie.log"), {"Movie opened: ../../Assets/logos.bk2", "Movie clip finished",
                                                         "Movie not opened: ../../Assets/vlq6_cinematic.bk2"}));
    EXPECT_TRUE(InOrder(m_trace, {"UIManager AddRootContext ../../Assets/UI/FrontEnd/StartupScreen"}));
    const fs::path check = m_home / "check.txt";
    const std::string command = "python3 " +
                                Quote(std::string(AUREVANT_SOURCE_DIR) + "/Data/Headless/check_pictures.py") +
                                " --movie " + Quote(frames.string()) + " > " + Quote(check.string()) + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile(check);
    EXPECT_NE(ReadFile(check).find("the start-up movie in "), std::string::npos) << ReadFile(check);
    // Full screen on the 320x180 display: the frames are its size (a PNG's IHDR width and height).
    const std::string first = ReadFile(frames / "present-000001.png");
    ASSERT_GE(first.size(), 24u);
    const auto word = [&first](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(first[at + i]);
        return value;
    };
    EXPECT_EQ(word(16), 320u);
    EXPECT_EQ(word(20), 180u);
}
} // namespace
