#include "../GameCoreSupport/GameCoreTestSupport.h"

#include "App/Benchmark/BenchmarkSystem.h"
#include "App/GameViewState/GameViewState.h"
#include "Graphics/WorldView/WorldView.h"
#include "KilnUI/Managers/UILog.h"
#include "KilnUI/Core/UIText.h"
#include "App/Tests/ConsoleOutput.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "Platform/StandInTrace.h"

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace GameViewConsoleTests
{
class GameViewConsoleTest : public GameCoreTest::GameCoreFixture
{
protected:
    void Run(const char* line)
    {
        UIEvent::UIE_DebugConsoleInputData record;
        KilnUI::SplitWords(record.m_uWordCount, record.m_szText, sizeof record.m_szText, line);
        m_View.ExecuteConsoleCommand(&record);
    }
    // Takes the whole trace and keeps just the benchmark starts, so a second call sees the starts
    // since the first one and the other lines are lost.
    static std::vector<std::string> Benchmarks()
    {
        std::vector<std::string> lines;
        for (const std::string& line : Platform::StandInTrace::Take())
            if (line.rfind("BenchmarkSystem StartForFrames", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    // No game is set up on this view: the commands and scripts here work on its bare state.
    App::GameViewState m_View;
};

TEST_F(GameViewConsoleTest, CommandsMatchWholeTextWithoutCase)
{
    // The rows share one view, so each gives the state after all lines so far. Row 1 switches the
    // minimap off, row 2 has a word too many and leaves it off, row 3 switches it on again.
    const struct
    {
        const char* line;
        bool minimap;
        bool shadowClip;
        bool wrap;
    } cases[] = {
        {"TOGGLE MINIMAP", false, true, true},
        {"toggle minimap now", false, true, true},
        {"toggle minimap", true, true, true},
        {"toggle shadowclip", true, false, true},
        {"a savegame toggle shadowclip", true, false, true},
        {"Wrap", true, false, false},
        {"wrap it", true, false, false},
    };
    for (const auto& c : cases)
    {
        Run(c.line);
        EXPECT_EQ(m_View.IsMinimapShown(), c.minimap) << c.line;
        EXPECT_EQ(m_View.IsShadowClipOn(), c.shadowClip) << c.line;
        EXPECT_EQ(m_View.IsWrapOn(), c.wrap) << c.line;
    }
}

TEST_F(GameViewConsoleTest, BenchmarkWordsCountFromTheStartAndSavegameStopsEverything)
{
    Platform::StandInTrace::Take();
    // The second word is taken as the name and the third as the frame count, wherever "benchmark"
    // stands. Here the count is "abc", which gives 0, and the 100 is not used; in "benchmark
    // results 250" the same places give "results" and 250.
    Run("run benchmark abc 100");
    EXPECT_EQ(Benchmarks(), std::vector<std::string>{"BenchmarkSystem StartForFrames 0 benchmark"});
    BenchmarkSystem::Stop(); // a new run starts only when none is active
    Run("benchmark results 250");
    EXPECT_EQ(Benchmarks(), std::vector<std::string>{"BenchmarkSystem StartForFrames 250 results"});
    Run("savegame benchmark 10");
    Run("mysavegames benchmark 10");
    EXPECT_TRUE(Benchmarks().empty());
}

TEST_F(GameViewConsoleTest, WorldviewTogglesOnlyWithBothViews)
{
    const struct
    {
        int32_t available;
        int32_t after;
    } cases[] = {{App::GameViewState::kBothViews, 0},
                 {App::GameViewState::kWorldOnly, 1},
                 {App::GameViewState::kStrategicOnly, 1}};
    for (const auto& c : cases)
    {
        // A fresh view per row starts with selection 1. With both views the line flips it to 0;
        // with a single view it stays 1, even when that view is the world view, since setting the
        // available views does not move the selection.
        App::GameViewState view;
        view.SetAvailableViews(c.available);
        UIEvent::UIE_DebugConsoleInputData record;
        KilnUI::SplitWords(record.m_uWordCount, record.m_szText, sizeof record.m_szText, "worldview");
        view.ExecuteConsoleCommand(&record);
        EXPECT_EQ(view.GetRenderViewSelection(), c.after) << c.available;
    }
}

// The audio job reads the selection while the frame's console line flips it (ThreadSanitizer
// saw the two in the headless game).
TEST_F(GameViewConsoleTest, TheSelectionIsReadBesideTheWorldviewLine)
{
    m_View.SetAvailableViews(App::GameViewState::kBothViews);
    std::atomic<bool> done{false};
    std::atomic<int32_t> strange{0};
    std::thread reading([this, &done, &strange] {
        while (!done.load())
        {
            // Read once into a local so both comparisons see the same value. Two separate reads
            // could straddle a flip and count a valid selection as strange.
            const int32_t view = m_View.GetRenderViewSelection();
            if (view != App::GameViewState::kWorldView && view != App::GameViewState::kStrategicView)
                ++strange;
        }
    });
    // The selection starts at the strategic view, so 21 flips end at the world view. An even count
    // would end where it began and could not show that the lines had any effect.
    for (int i = 0; i < 21; ++i)
        Run("worldview");
    // Must come before the join, because the reading thread loops until it sees this flag.
    done = true;
    reading.join();
    EXPECT_EQ(strange.load(), 0);
    EXPECT_EQ(m_View.GetRenderViewSelection(), App::GameViewState::kWorldView) << "an odd count of flips";
}

TEST_F(GameViewConsoleTest, PrintedLines)
{
    AppTest::TakeConsoleOutput();
    Run("help");
    std::vector<std::string> help = AppTest::TakeConsoleOutput();
    // Stops the test on a shorter list, since index 12, the last of 13, is read next.
    ASSERT_EQ(help.size(), 13u);
    EXPECT_EQ(help[1], "GameViewState CONSOLE COMMANDS");
    EXPECT_EQ(help[12], "   toggle cachecheck");
    Run("marketing mode");
    Run("toggle cachecheck");
    Run("Marketing Mode");
    EXPECT_EQ(AppTest::TakeConsoleOutput(),
              (std::vector<std::string>{"Marketing mode is on", "Cache check is on", "Marketing mode is off"}));
    EXPECT_TRUE(m_View.IsCacheCheckOn());
    EXPECT_FALSE(m_View.IsMarketingModeOn());
}

TEST_F(GameViewConsoleTest, ScriptSkipsCommentsAndReportsLongLines)
{
    const std::string first = m_Home + "/first.script";
    const std::string second = m_Home + "/second.script";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // script is read.
    std::ofstream(first, std::ios::binary) << "toggle shadowclip\n";
    const std::string longLine(300, 'x');
    // The carriage returns must be dropped from each line, or "toggle minimap" would not match as
    // a whole text.
    std::ofstream(second, std::ios::binary) << "# toggle minimap\r\n"
                                            << longLine << "\r\ntoggle minimap\r\ntod set 7\r\n";
    // The option is given three times: the second path replaces the first, and the last one, with
    // no path after it, changes nothing.
    std::vector<std::string> arguments = {"aurevant6", "-gameviewscript", first, "-gameviewscript",
                                          second,      "-gameviewscript"};
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    m_View.RunCommandLineScript(static_cast<int32_t>(argv.size()), argv.data());
    AppTest::TakeConsoleOutput();
    // Differs from the script's 7, so the final check can pass only if the "tod" line arrived.
    WorldView_SetAmbientTimeOfDay(3.0f);
    m_View.RunScript();
    // Only the second script ran: the comment is skipped, the long line reported, the lines
    // run here and in the world view.
    EXPECT_TRUE(m_View.IsShadowClipOn());
    // One toggle from the shown state gives false. That also shows that taking the command line
    // did not run the script, as a second toggle would have brought the minimap back.
    EXPECT_FALSE(m_View.IsMinimapShown());
    EXPECT_EQ(AppTest::TakeConsoleOutput(),
              std::vector<std::string>{"  Script error: Command exceeds max length: " + std::string(64, 'x') + "..."});
    EXPECT_EQ(WorldView_GetAmbientTimeOfDay(), 7.0f);
}

// "wait <frames>" holds the lines after it for that many frames of the settled world; a count
// that is missing or not positive waits one frame.
TEST_F(GameViewConsoleTest, ScriptWaitsHoldTheLinesAfterThemForTheirFrames)
{
    const std::string script = m_Home + "/waits.script";
    // RunScript sets 5 and stops at the wait of two. The second advance sets 9, and the bare wait
    // holds one frame; the third sets 10, and the wait of -3 also holds one; the fourth sets 11
    // and ends the script.
    std::ofstream(script, std::ios::binary) << "tod set 5\nwait 2\ntod set 9\nwait\ntod set 10\nWAIT -3\ntod set 11\n";
    std::vector<std::string> arguments = {"aurevant6", "-gameviewscript", script};
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    m_View.RunCommandLineScript(static_cast<int32_t>(argv.size()), argv.data());
    m_View.RunScript();
    const float expected[] = {5.0f, 9.0f, 10.0f, 11.0f};
    EXPECT_EQ(WorldView_GetAmbientTimeOfDay(), expected[0]);
    EXPECT_TRUE(m_View.IsScriptWaiting());
    m_View.AdvanceScript();
    EXPECT_EQ(WorldView_GetAmbientTimeOfDay(), expected[0]) << "one frame of two";
    for (int step = 1; step < 4; ++step)
    {
        m_View.AdvanceScript();
        EXPECT_EQ(WorldView_GetAmbientTimeOfDay(), expected[step]) << step;
    }
    EXPECT_FALSE(m_View.IsScriptWaiting());
    // Advancing a finished script runs nothing, so the time stays at 11.
    m_View.AdvanceScript();
    EXPECT_EQ(WorldView_GetAmbientTimeOfDay(), expected[3]);
    // A new run starts the script again from its first line.
    m_View.RunScript();
    EXPECT_EQ(WorldView_GetAmbientTimeOfDay(), expected[0]);
}
} // namespace GameViewConsoleTests
