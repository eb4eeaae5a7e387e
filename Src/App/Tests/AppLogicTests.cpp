// Pieces of the application that need no running host: the rich-presence connect text, the
// UI scale option and the view states' scripts.
#include "App/Options/AppOptions.h"
#include "App/ViewState.h"
#include "App/Vlq6App.h"
#include "AppHost/Config.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace
{
// ---- "+connect_lobby " texts from remote friends.

constexpr uint64_t kLobby = (uint64_t(1) << 56) | (uint64_t(8) << 52) | (uint64_t(0x40000) << 32) | 12345;

// One text with its expected outcome; the lobby value matters only when the text is accepted.
struct ConnectCase
{
    const char* name;
    std::string text;
    bool accepted;
    uint64_t lobby;
};

// GoogleTest finds this by argument type and prints the case's name in place of its raw bytes.
void PrintTo(const ConnectCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConnectLobbyTest : public ::testing::TestWithParam<ConnectCase>
{
};

TEST_P(ConnectLobbyTest, AcceptsOnlyPrefixAndDigitsNamingALobby)
{
    const ConnectCase& c = GetParam();
    // Starts at a value no case expects, so the check below proves that a refusal writes 0 and
    // does not just leave the output alone.
    uint64_t lobby = 77;
    EXPECT_EQ(App::Vlq6App::ParseConnectLobby(c.text.c_str(), lobby), c.accepted);
    EXPECT_EQ(lobby, c.accepted ? c.lobby : 0u);
}

// Each refused text breaks one rule. "Overflow" is 2^64, one more than 64 bits hold, which would
// wrap to 0. The 21-digit text has a small value but more digits than the 20 of the largest 64-bit
// number. "NotALobbyId" is a well-formed number with 1 in the four bits from bit 52, where kLobby
// has 8. A leading zero is accepted because it changes neither the value nor the digit rule.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConnectLobbyTest,
    ::testing::Values(ConnectCase{"ValidLobby", "+connect_lobby " + std::to_string(kLobby), true, kLobby},
                      ConnectCase{"OtherPrefix", "+connect_lobbx " + std::to_string(kLobby), false, 0},
                      ConnectCase{"SameLengthGarbagePrefix", "xxxxxxxxxxxxxxx" + std::to_string(kLobby), false, 0},
                      ConnectCase{"Letters", "+connect_lobby 12a45", false, 0},
                      ConnectCase{"TrailingBlank", "+connect_lobby " + std::to_string(kLobby) + " ", false, 0},
                      ConnectCase{"Sign", "+connect_lobby +" + std::to_string(kLobby), false, 0},
                      ConnectCase{"TwentyOneDigits", "+connect_lobby 000000000000000000001", false, 0},
                      ConnectCase{"Overflow", "+connect_lobby 18446744073709551616", false, 0},
                      ConnectCase{"ShorterThanPrefix", "+connect", false, 0},
                      ConnectCase{"PrefixOnly", "+connect_lobby ", false, 0}, ConnectCase{"Empty", "", false, 0},
                      ConnectCase{"NotALobbyId", "+connect_lobby 76561197960287930", false, 0},
                      ConnectCase{"LeadingZeros", "+connect_lobby 0" + std::to_string(kLobby), true, kLobby}),
    [](const ::testing::TestParamInfo<ConnectCase>& info) { return std::string(info.param.name); });

TEST(ConnectLobby, NullTextIsRefused)
{
    // Starts at a value other than 0, so a null text is shown to clear the output as well.
    uint64_t lobby = 1;
    EXPECT_FALSE(App::Vlq6App::ParseConnectLobby(nullptr, lobby));
    EXPECT_EQ(lobby, 0u);
}

// ---- "UIUpscale".

TEST(UIScaleOption, OutOfRangeValuesCountAsZero)
{
    App::Vlq6App app;
    AppHost::Config& options = app.GetAppOptions();
    App::RegisterAppOptions(options, nullptr);
    const uint32_t video = AppHost::Config::SectionId("Video");
    const uint32_t key = AppHost::Config::KeyId("UIUpscale");
    // The scale is 1 plus the option while that is finite and above zero: 0.5 gives 1.5 and -0.5
    // gives 0.5. At -1 the sum would be 0, so that value, anything lower, infinities and
    // not-a-number count as 0 and give 1.
    const struct
    {
        double value;
        float scale;
    } cases[] = {{0.0, 1.0f},
                 {1.0, 2.0f},
                 {0.5, 1.5f},
                 {-0.5, 0.5f},
                 {-1.0, 1.0f},
                 {-7.0, 1.0f},
                 {std::numeric_limits<double>::quiet_NaN(), 1.0f},
                 {std::numeric_limits<double>::infinity(), 1.0f},
                 {-std::numeric_limits<double>::infinity(), 1.0f}};
    for (const auto& c : cases)
    {
        options.SetFloat(video, key, c.value);
        const float scale = app.GetUIScaleOption(options);
        EXPECT_EQ(scale, c.scale) << c.value;
        // Never a division by zero or a negative size in the resolution check.
        EXPECT_TRUE(std::isfinite(1024.0f / scale) && scale > 0.0f) << c.value;
    }
    // The window size divided by the scale must still be large enough. 1920x1080 at scale 2 leaves
    // 960x540 and is refused, while 3840x2160 leaves 1920x1080 and passes. A scale of zero or less
    // is refused outright.
    EXPECT_TRUE(app.IsUIResolutionSupported(1920, 1080, 1.0f));
    EXPECT_FALSE(app.IsUIResolutionSupported(1920, 1080, 2.0f));
    EXPECT_FALSE(app.IsUIResolutionSupported(1600, 900, 1.5f)); // 900 / 1.5 < 768
    EXPECT_TRUE(app.IsUIResolutionSupported(3840, 2160, 2.0f));
    EXPECT_FALSE(app.IsUIResolutionSupported(1920, 1080, 0.0f));
    EXPECT_FALSE(app.IsUIResolutionSupported(1920, 1080, -1.0f));
}

// ---- State scripts.

class ScriptState final : public App::ViewState
{
public:
    // The empty overrides add no commands of their own, so whatever reaches the sink comes from
    // the script.
    void PreAsyncSetup(const App::GameViewFrameInfo&) override {}
    void Tick(const App::GameViewFrameInfo&) override {}
};

class StateScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time from sharing a script file.
        m_path = std::filesystem::temp_directory_path() / ("state-script-" + std::to_string(getpid()) + ".txt");
        // The callbacks capture nothing and get the fixture back through the user pointer. The
        // command comes with a length, and the string is built from that without relying on a
        // terminator.
        m_sink.queueCommand = [](const char* line, uint32_t length, void* user) {
            auto* self = static_cast<StateScriptTest*>(user);
            self->m_commands.emplace_back(line, length);
        };
        m_sink.logLine = [](const char* text, void* user) {
            static_cast<StateScriptTest*>(user)->m_errors.push_back(text);
        };
        m_sink.user = this;
        // The sink is shared by all view states and is passed by address, so TearDown has to clear
        // it before m_sink is destroyed.
        App::ViewState::SetConsoleSink(&m_sink);
    }
    void TearDown() override
    {
        App::ViewState::SetConsoleSink(nullptr);
        std::filesystem::remove(m_path);
    }
    // Binary mode keeps the line ends exactly as each test spells them. The stream closes at the
    // end of the statement, so the script is complete before it is run.
    void Write(const std::string& text) { std::ofstream(m_path, std::ios::binary) << text; }

    std::filesystem::path m_path;
    App::ViewState::ConsoleSink m_sink{};
    std::vector<std::string> m_commands;
    std::vector<std::string> m_errors;
};

TEST_F(StateScriptTest, QueuesEachLineIncludingEmptyOnesWithoutLineEnds)
{
    // Mixes both kinds of line end, an empty line and a last line without an end. Each must yield
    // one command with no carriage return left in it.
    Write("first\r\n\r\nsecond\nthird");
    ScriptState state;
    state.SetScriptFile(m_path.c_str());
    state.RunScript();
    EXPECT_EQ(m_commands, (std::vector<std::string>{"first", "", "second", "third"}));
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(StateScriptTest, OverlongLineReportedWithFirst64CharactersNextLineRuns)
{
    std::string longLine;
    // A repeating alphabet makes the quoted part recognisable: a message that began at the wrong
    // character would not match.
    for (int i = 0; i < 300; ++i)
        longLine += static_cast<char>('a' + i % 26);
    std::string limit(255, 'x'); // 255 is already too long
    // The longest line that is still queued.
    std::string fits(254, 'y');
    Write(longLine + "\r\nnext\r\n" + limit + "\r\n" + fits + "\r\n");
    ScriptState state;
    state.SetScriptFile(m_path.c_str());
    state.RunScript();
    // The overlong lines are dropped whole. Had the rest of the 300 characters been read as a new
    // line, it would appear here as an extra command.
    EXPECT_EQ(m_commands, (std::vector<std::string>{"next", fits}));
    // Guards the two indexes below; the messages come in the order of the lines in the script.
    ASSERT_EQ(m_errors.size(), 2u);
    EXPECT_EQ(m_errors[0], "  Script error: Command exceeds max length: " + longLine.substr(0, 64) + "...");
    EXPECT_EQ(m_errors[1], "  Script error: Command exceeds max length: " + limit.substr(0, 64) + "...");
}

TEST_F(StateScriptTest, NoScriptOrUnreadableScriptRunsNothing)
{
    ScriptState state;
    // No script was set at all, which is the normal case for a state and no error.
    state.RunScript();
    state.SetScriptFile((m_path.string() + ".missing").c_str());
    state.RunScript();
    // Opening a folder for reading can succeed on Linux and fail only at the first read, so this
    // takes another path than the missing file.
    state.SetScriptFile(std::filesystem::temp_directory_path().c_str()); // a folder
    state.RunScript();
    EXPECT_TRUE(m_commands.empty());
    // None of the three cases may report an error either.
    EXPECT_TRUE(m_errors.empty());
}
} // namespace
