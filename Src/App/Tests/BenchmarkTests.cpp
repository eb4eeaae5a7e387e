// The benchmark: its command line, its frame statistics against a Python reference, and runs
// driven frame by frame (files, turns, result events, the harness's parameter sets).
#include "App/Automation/Automation.h"
#include "App/Benchmark/BenchmarkStatistics.h"
#include "App/Benchmark/BenchmarkSystem.h"
#include "App/Benchmark/UserFolders.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer_LocalStorage.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Tests/ConsoleOutput.h"
#include "App/Tests/UI/AssetFolderUIManager.h"
#include "App/Vlq6App.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Events/Systems/GameCorePayloads.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "Events/Tests/TelemetryCapture.h"
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Controls/Button/ButtonControlBase.h"
#include "KilnUI/Controls/Graph/GraphControl.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Core/ControlPass.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Managers/UILog.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "Platform/StandInTrace.h"
#include "Platform/Utf.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace BenchmarkTests
{
namespace fs = std::filesystem;

// Fixtures are found beside this source file through __FILE__, so the path is the one the compiler
// was given; a relative one is resolved against the test's working directory. For
// "a/b/BenchmarkTests.cpp" and "x.py" the result is "a/b/Fixtures/x.py". The path must contain a
// '/'.
std::string FixturePath(const char* name)
{
    std::string path = __FILE__;
    return path.substr(0, path.rfind('/')) + "/Fixtures/" + name;
}

// Taking the words by value gives writable, NUL-terminated buffers that live until the parser has
// returned, as a real argv would.
BenchmarkSystem::CommandLine Read(std::vector<std::string> words)
{
    std::vector<char*> argv;
    // The loop must go by reference: argv keeps pointers into the strings themselves, and a copy
    // per pass would leave them dangling.
    for (std::string& word : words)
        argv.push_back(word.data());
    return BenchmarkSystem::ReadCommandLine(static_cast<int32_t>(argv.size()), argv.data());
}

TEST(BenchmarkCommandLine, OptionsAndDefaults)
{
    // The rows pin down how the defaults depend on each other. A graphics run with no limit gets
    // 30 seconds, an AI run with no limit gets 10 turns, and any explicit limit (frames=100,
    // turns=3) suppresses that default. An unset count is -1. An unknown mode falls back to 0 and
    // an unknown word such as "help" is skipped. Without "-benchmark" no option is read, so
    // frames=5 leaves -1.
    const struct
    {
        std::vector<std::string> words;
        bool present;
        int32_t mode;
        int32_t frames;
        int32_t turns;
        bool hasTime;
        float seconds;
        const char* name; // null: the dated default
    } cases[] = {
        {{"prog", "-benchmark"}, true, 0, -1, -1, true, 30.0f, nullptr},
        {{"prog", "-BenchMark", "mode=ai", "frames=100"}, true, 1, 100, -1, false, 0.0f, nullptr},
        {{"prog", "-benchmark", "mode=AI"}, true, 1, -1, 10, false, 0.0f, nullptr},
        {{"prog", "-benchmark", "mode=other", "time=12.5", "file=run1"}, true, 0, -1, -1, true, 12.5f, "run1"},
        {{"prog", "-benchmark", "help", "turns=3"}, true, 0, -1, 3, false, 0.0f, nullptr},
        // Everything after the first "-benchmark" is an option, a second one included.
        {{"prog", "-benchmark", "-benchmark", "mode=ai"}, true, 1, -1, 10, false, 0.0f, nullptr},
        {{"prog", "frames=5"}, false, 0, -1, -1, false, 0.0f, ""},
    };
    const std::regex dated("^Benchmark-\\d{8}-\\d{6}$");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.words.size() > 1 ? c.words[1] + " " + std::to_string(c.words.size()) : "");
        const BenchmarkSystem::CommandLine options = Read(c.words);
        EXPECT_EQ(options.present, c.present);
        EXPECT_EQ(options.mode, c.mode);
        EXPECT_EQ(options.frames, c.frames);
        EXPECT_EQ(options.turns, c.turns);
        EXPECT_EQ(options.hasTime, c.hasTime);
        // Exact comparison works here because 0, 12.5 and 30 have exact float representations.
        EXPECT_EQ(options.seconds, c.seconds);
        // A null name can only be checked by its pattern, since the default holds the current date
        // and time. The row without "-benchmark" expects an empty name instead, so it takes the
        // first branch.
        if (c.name)
            EXPECT_EQ(options.name, c.name);
        else
            EXPECT_TRUE(std::regex_match(options.name, dated)) << options.name;
    }
}

TEST(BenchmarkStatistics, HistogramSplitsFramesAndStaysBounded)
{
    BenchmarkStats::FrameHistogram histogram;
    // Bins are 0.1 ms wide and a frame is shared between its two neighbours: 16.67 ms is position
    // 166.7, so bin 166 gets 0.3 and bin 167 gets 0.7. The weights of one frame add up to 1.
    histogram.Add(16.67f);
    EXPECT_NEAR(histogram.Bins()[166], 0.3f, 1e-3f);
    EXPECT_NEAR(histogram.Bins()[167], 0.7f, 1e-3f);
    EXPECT_EQ(histogram.Bins().size(), 1024u);

    // 1,800,000 ms would be bin 18,000,000. The size has to stop at kMaxBins, and the whole weight
    // of such a frame goes into the last bin, so the total still equals the number of frames.
    histogram.Add(30.0f * 60.0f * 1000.0f); // a frame of 30 minutes
    EXPECT_LE(histogram.Bins().size(), BenchmarkStats::FrameHistogram::kMaxBins);
    EXPECT_EQ(histogram.Bins().back(), 1.0f);
    // 150 ms is bin 1500, beyond the first 1024 bins.
    histogram.Add(150.0f); // grows to twice the bins or i + 2
    EXPECT_LE(histogram.Bins().size(), BenchmarkStats::FrameHistogram::kMaxBins);

    // The graph starts with a range of 20 and grows only when the percentile exceeds it: exactly
    // 20.0 stays, 20.2 is rounded up to 21. The last two columns matter only for rows that grow,
    // because the output is not looked at otherwise.
    const struct
    {
        float percentile;
        bool grows;
        int32_t range;
        int32_t tick;
    } ranges[] = {{18.0f, false, 0, 0},
                  {20.0f, false, 0, 0},
                  {20.2f, true, 21, 5},
                  {57.0f, true, 57, 5},
                  {120.0f, true, 120, 15}};
    for (const auto& r : ranges)
    {
        SCOPED_TRACE(r.percentile);
        BenchmarkStats::GraphRange out{};
        EXPECT_EQ(BenchmarkStats::GrowGraphRange(r.percentile, 20, out), r.grows);
        if (r.grows)
        {
            EXPECT_EQ(out.range, r.range);
            EXPECT_EQ(out.tick, r.tick);
        }
    }

    // The ring keeps the newest 128 of the 200 values, 73 to 200, and index 0 is the newest, so
    // index 127 is 200 - 127 = 73.
    BenchmarkStats::FrameRateRing ring;
    for (int i = 1; i <= 200; ++i)
        ring.Push(static_cast<float>(i));
    EXPECT_EQ(ring.Count(), 128u);
    EXPECT_EQ(ring.Newest(0), 200.0f);
    EXPECT_EQ(ring.Newest(127), 73.0f);
    // The newest 32 values are 169 to 200, whose mean is half the sum of the first and last,
    // 184.5.
    EXPECT_FLOAT_EQ(ring.AverageOfNewest(32), (200.0f + 169.0f) / 2.0f);
}

// Frame times (ms) of a few shapes, from a fixed-seed generator.
std::vector<float> FrameTimes(int shape, size_t count)
{
    // Each shape gets its own seed, so the shapes don't share a sequence and a failure can be
    // repeated with the same numbers.
    uint64_t seed = 12345 + static_cast<uint64_t>(shape);
    // A linear congruential generator whose unsigned multiplication wraps modulo 2^64 by design.
    // The top 53 bits, as many as a double holds exactly, are divided by 2^53, which gives a value
    // from 0 up to but not including 1.
    const auto uniform = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(seed >> 11) / static_cast<double>(1ull << 53);
    };
    std::vector<float> times;
    for (size_t i = 0; i < count; ++i)
    {
        double t = 0.0;
        switch (shape)
        {
        case 0: // uniform 10..20 ms
            t = 10.0 + 10.0 * uniform();
            break;
        case 1: // two peaks, 16 and 33 ms
            // One draw picks the peak, 16 ms for about 70 % of the frames, and the other spreads
            // it by half a millisecond to either side.
            t = (uniform() < 0.7 ? 16.0 : 33.0) + uniform() - 0.5;
            break;
        default: // long tail
            // Inverse transform of an exponential distribution with a mean of 2 ms, moved up by 12
            // ms. A draw of 0.99 gives 12 + 2 * 4.6 = 21.2 ms. The draw stays below 1, and the
            // added 1e-12 also keeps the logarithm's argument above zero.
            t = 12.0 - 2.0 * std::log(1.0 - uniform() + 1e-12);
            break;
        }
        times.push_back(static_cast<float>(t));
    }
    return times;
}

TEST(BenchmarkStatistics, PercentileMatchesNearestRank)
{
    // The process id keeps test processes running at the same time from writing to one another's
    // file.
    const fs::path file = fs::temp_directory_path() / ("benchmark-times-" + std::to_string(getpid()) + ".txt");
    for (int shape = 0; shape < 3; ++shape)
        for (size_t count : {1000u, 100000u})
        {
            SCOPED_TRACE("shape " + std::to_string(shape) + ", " + std::to_string(count) + " frames");
            const std::vector<float> times = FrameTimes(shape, count);
            BenchmarkStats::FrameHistogram histogram;
            {
                // The stream lives in a block of its own so that it is flushed and closed before
                // the Python script opens the file.
                std::ofstream out(file);
                char line[32];
                for (float t : times)
                {
                    // The histogram and the file are fed from the same loop, so both sides judge
                    // the same frames in the same order.
                    histogram.Add(t);
                    // Six decimals round by at most 0.0000005 ms, far below the tolerance used for
                    // the comparison.
                    std::snprintf(line, sizeof line, "%.6f\n", static_cast<double>(t));
                    out << line;
                }
            }
            const std::string command =
                "python3 '" + FixturePath("benchmark_percentile.py") + "' '" + file.string() + "'";
            // popen succeeds as long as the shell can be started; a missing interpreter or a
            // failing script shows up as no output, which the fgets check catches.
            FILE* pipe = popen(command.c_str(), "r");
            ASSERT_NE(pipe, nullptr);
            char text[64] = {};
            ASSERT_NE(std::fgets(text, sizeof text, pipe), nullptr);
            pclose(pipe);
            const double reference = std::strtod(text, nullptr);
            // The histogram knows times only to its 0.1 ms bins while the script works on the
            // single values, so a difference of up to two bins is accepted.
            EXPECT_NEAR(histogram.Percentile99(static_cast<uint32_t>(count)), reference, 0.2);
        }
    fs::remove(file);
}

// Counts how often each event reaches a subscriber. The handlers ignore the payload, and the
// counts go up only when queued events are published, so tests publish before reading them.
struct Seen
{
    int closes = 0;
    int menus = 0;
    int runs = 0;
    int starts = 0;
    int ends = 0;
    void OnClose(const void*) { ++closes; }
    void OnMenu(const void*) { ++menus; }
    void OnRun(const void*) { ++runs; }
    void OnStart(const void*) { ++starts; }
    void OnEnd(const void*) { ++ends; }
};

// Gives each test an empty home folder, fresh benchmark and event state and a UI manager on the
// shipped assets. The helpers look controls up by name through the run's current context, so they
// give "nothing" results rather than crash when no context exists.
class BenchmarkRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The event types are registered before the subscriptions further down; TearDown destroys
        // the systems again, so each test registers anew.
        SequenceEventSystem::RegisterEvents();
        SerialEventSystem::RegisterEvents();
        LocalMachineEventSystem::RegisterEvents();
        GameCoreEventSystem::RegisterEvents();
        KilnUI::UIEventSystem::ResetForTests();
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array and not a literal.
        char pattern[] = "/tmp/aurevant6-benchmark-XXXXXX";
        m_Home = mkdtemp(pattern);
        const char* home = std::getenv("HOME");
        // The value is copied at once because setenv may invalidate the pointer that getenv
        // returned.
        m_OldHome = home ? home : "";
        setenv("HOME", m_Home.c_str(), 1);
        unsetenv("XDG_DOCUMENTS_DIR");
        // This has to come after HOME has been changed, or the folder would be made in the real
        // home.
        fs::create_directories(App::GetProductFolder()); // made by the program's start-up
        TelemetryTest::Clear();
        BenchmarkSystem::ResetForTests();
        KilnUI::KilnUI_UIManager::SetContextBlockCapacity(-1);
        UseAssets(std::string(AUREVANT_SOURCE_DIR) + "/Data/Assets");
        // The event system holds the address of m_Seen from here until DestroySystems, so the
        // member must stay at its place for the whole test.
        Events::Subscribe<LocalMachineEvent::UserConfirmedClose, &Seen::OnClose>(&m_Seen);
        Events::Subscribe<LocalMachineEvent::ExitToMainMenu, &Seen::OnMenu>(&m_Seen);
        Events::Subscribe<LocalMachineEvent::RunBenchmark, &Seen::OnRun>(&m_Seen);
        Events::Subscribe<LocalMachineEvent::BenchmarkStart, &Seen::OnStart>(&m_Seen);
        Events::Subscribe<LocalMachineEvent::BenchmarkEnd, &Seen::OnEnd>(&m_Seen);
    }
    void TearDown() override
    {
        // The order matters: the run is reset while the UI manager its panels belong to still
        // exists, then the manager goes. Events still queued are published while the event systems
        // and m_Seen are alive, and the systems are destroyed last.
        BenchmarkSystem::ResetForTests();
        UseAssets("");
        EventSystem_LocalMachine::Publish();
        Events::DestroySystems();
        setenv("HOME", m_OldHome.c_str(), 1);
        std::error_code ignored;
        // The overload with an error code doesn't throw, so a folder that can't be removed doesn't
        // fail the test.
        fs::remove_all(m_Home, ignored);
        if (!m_Layouts.empty())
            fs::remove_all(m_Layouts, ignored);
    }

    fs::path Logs() const { return fs::path(App::GetProductFolder()) / "Logs"; }

    // Frames until the run leaves measuring (at most limit).
    void RunFrames(const std::vector<float>& seconds)
    {
        // Each value is one Update in seconds with loading finished. The loop doesn't look at the
        // state, so values left after the run has ended are still passed on. The frame that ends
        // the warm-up isn't measured: with no warm-up, n measured frames need n + 1 values.
        for (float dt : seconds)
            BenchmarkSystem::Update(dt, false);
        // Events raised during the frames are delivered once, here, which brings the counts in
        // m_Seen up to date.
        EventSystem_LocalMachine::Publish();
    }

    // A UI manager reading "../../Assets/" from root; none for an empty root.
    void UseAssets(const std::string& root)
    {
        // The global pointer is cleared before the old manager is destroyed and set again only
        // when the new one is complete, so it doesn't point to a dead object in between. Callers
        // switch managers with no run going.
        KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
        m_Manager.reset();
        if (root.empty())
            return;
        m_Manager = std::make_unique<AppTest::AssetFolderUIManager>(root);
        KilnUI::KilnUI_UIManager::SetGlobal(m_Manager.get());
    }
    // The benchmark layout replaced by the text given, in a folder of its own.
    void UseLayout(const std::string& xml)
    {
        // The folder is made on the first call and reused later; m_Layouts being empty marks that
        // it doesn't exist yet, and TearDown relies on the same sign.
        if (m_Layouts.empty())
        {
            char pattern[] = "/tmp/aurevant6-benchmark-ui-XXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            m_Layouts = pattern;
        }
        fs::create_directories(m_Layouts + "/UI");
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the new manager can read it.
        std::ofstream(m_Layouts + "/UI/Vlq6_BenchmarkContext.xml") << xml;
        UseAssets(m_Layouts);
    }
    // An unreadable file gives an empty string; the caller notices because the text it wants to
    // replace isn't found.
    static std::string ShippedLayout()
    {
        std::ifstream file(std::string(AUREVANT_SOURCE_DIR) + "/Data/Assets/UI/Vlq6_BenchmarkContext.xml");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Null when there is no context, as in an idle run or without a UI manager, and when the
    // layout has no control of that name.
    static KilnUI::ControlBase* Control(const char* name)
    {
        KilnUI::ContextBase* context = BenchmarkSystem::GetContext();
        return context ? context->FindRegisteredControl(name) : nullptr;
    }
    static KilnUI::GraphControl* Graph(const char* name)
    {
        KilnUI::ControlBase* control = Control(name);
        // The type code is compared before the cast because a layout may use any kind of control
        // under a name; a mismatch counts as absent.
        return control && control->GetType() == KilnUI::GraphControl::kTypeCode
                   ? static_cast<KilnUI::GraphControl*>(control)
                   : nullptr;
    }
    static std::string Text(const char* name)
    {
        KilnUI::ControlBase* control = Control(name);
        // "<absent>" keeps a missing control, or one that isn't a text, apart from a text that is
        // present but empty.
        if (!control || control->GetType() != KilnUI::ControlBase::TYPE_TEXT)
            return "<absent>";
        return static_cast<KilnUI::TextControl*>(control)->GetText();
    }
    // A left click on a button of the layout, inside a control pass as the manager's input
    // walk makes (the click frees the context and the button).
    static void Press(const char* name)
    {
        KilnUI::ControlBase* control = Control(name);
        // A failed assertion leaves only this helper and not the test, so the caller's next checks
        // run and fail as well.
        ASSERT_NE(control, nullptr) << name;
        ASSERT_TRUE(KilnUI::ButtonControlBase::IsButtonTypeCode(control->GetType())) << name;
        KilnUI::ControlPassScope pass;
        static_cast<KilnUI::ButtonControlBase*>(control)->DoCallback(KilnUI::BUTTON_eLClick);
    }
    // Pushed and not popped since: the panel on screen (pops leave the stack at the next UI
    // update).
    bool IsShownModal(KilnUI::ControlBase* control) const
    {
        return control && m_Manager && m_Manager->IsModal(control) &&
               (control->GetFlags() & KilnUI::ControlBase::MODAL) != 0 && !control->IsHidden();
    }
    // Compares addresses and never reads through the pointer, so tests may ask about a context
    // that has already been freed.
    bool IsRoot(const KilnUI::ContextBase* context) const
    {
        for (size_t i = 0; m_Manager && i < m_Manager->GetRootContextCount(); ++i)
            if (m_Manager->GetRootContext(i) == context)
                return true;
        return false;
    }
    size_t ShownModalCount() const
    {
        // Popped panels stay on the stack until the next UI update, so the pending pops are
        // subtracted. When the results replace the live panel, two entries less one pending pop
        // give 1.
        return m_Manager ? m_Manager->GetModalStackSize() - m_Manager->GetPendingModalPopCount() : 0;
    }
    // Returns copies, so the points remain valid after the graph drops its data sets. A null graph
    // or an unknown set gives an empty list.
    static std::vector<std::pair<float, float>> Points(const KilnUI::GraphControl* graph, const char* set)
    {
        std::vector<std::pair<float, float>> points;
        const KilnUI::DataSet* data = graph ? graph->FindDataSet(set) : nullptr;
        if (data)
            for (const ZhqVector2& vertex : data->GetVertices())
                points.emplace_back(vertex.x, vertex.y);
        return points;
    }

    std::unique_ptr<AppTest::AssetFolderUIManager> m_Manager;
    // Empty until a test calls UseLayout.
    std::string m_Layouts;
    std::string m_Home;
    std::string m_OldHome;
    Seen m_Seen;
};

TEST_F(BenchmarkRunTest, GraphicsRunWritesTheFrameTimesAndShowsResults)
{
    // No warm-up frames and 100 measured ones; the frame limit is what ends this run.
    BenchmarkSystem::StartForFrames(BenchmarkSystem::kGraphics, 0, 100, "bench1");
    EXPECT_TRUE(BenchmarkSystem::IsRunning());
    BenchmarkSystem::Update(0.016f, true); // still loading: warm-up waits
    EXPECT_EQ(BenchmarkSystem::GetState(), BenchmarkSystem::kWarmingUp);
    // The first frame after loading switches to measuring and isn't measured itself.
    BenchmarkSystem::Update(0.016f, false);
    EXPECT_TRUE(BenchmarkSystem::IsMeasuring());
    EXPECT_EQ(m_Seen.starts, 1);
    std::vector<float> frames;
    std::string expected;
    for (int i = 0; i < 100; ++i)
    {
        // The times repeat every 37 frames, from 10.0 to 13.6 ms, so a lost, doubled or swapped
        // line shows up in the file comparison.
        frames.push_back(0.010f + 0.0001f * static_cast<float>(i % 37));
        char line[32];
        // Nine significant digits are enough to restore any float exactly, so the expected file
        // loses nothing.
        std::snprintf(line, sizeof line, "%.9g\n", static_cast<double>(frames.back() * 1000.0f));
        expected += line;
    }
    // Tracing is on only around the measured frames, and the entries are taken before it is
    // switched off.
    Platform::StandInTrace::Enable();
    RunFrames(frames);
    EXPECT_EQ(BenchmarkSystem::GetState(), BenchmarkSystem::kResults);
    EXPECT_EQ(m_Seen.ends, 1);
    const std::vector<std::string> trace = Platform::StandInTrace::Take();
    Platform::StandInTrace::Disable();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "BenchmarkSystem ShowPanel 2"), trace.end());
    // Not automation-driven: no result event, no close.
    EXPECT_TRUE(TelemetryTest::Named("BenchmarkResult", "GraphicsBenchmark").empty());
    // The counts can't be negative, so a sum of 0 means that neither event came.
    EXPECT_EQ(m_Seen.closes + m_Seen.menus, 0);

    const fs::path expectedFile = fs::path(m_Home) / "expected.txt";
    std::ofstream(expectedFile) << expected;
    const std::string command = "python3 '" + FixturePath("benchmark_csv.py") + "' '" +
                                (Logs() / "bench1.csv").string() + "' '" + expectedFile.string() + "'";
    // The comparison is left to the script, and its exit status of 0 means that the files agree.
    EXPECT_EQ(std::system(command.c_str()), 0);

    // A second run in the same process starts clean.
    BenchmarkSystem::StartForFrames(BenchmarkSystem::kGraphics, 0, 3, "bench2");
    // Four values for three lines, because the first one only ends the warm-up. Had anything been
    // left over from the first run, the file would hold more lines or other times.
    RunFrames({0.02f, 0.02f, 0.02f, 0.02f});
    std::ifstream second(Logs() / "bench2.csv");
    std::stringstream text;
    text << second.rdbuf();
    EXPECT_EQ(text.str(), "20.00000\n20.00000\n20.00000\n");
}

TEST_F(BenchmarkRunTest, UnsafeNamesBecomeTheDatedNameInsideLogs)
{
    const std::string tooLong(201, 'n');
    // One name for each reason to refuse it: a parent folder, an absolute path, a backslash, a
    // leading dot, a control character and excessive length.
    for (const char* name : {"../x", "/tmp/x", "a\\b", ".hidden", "tab\tname", tooLong.c_str()})
    {
        SCOPED_TRACE(name);
        // Drops earlier console output, so that the count after the start covers just the one
        // message about this name.
        AppTest::TakeConsoleOutput();
        BenchmarkSystem::StartForFrames(BenchmarkSystem::kGraphics, 0, 1, name);
        EXPECT_TRUE(std::regex_match(BenchmarkSystem::GetResultName(), std::regex("^Benchmark-\\d{8}-\\d{6}$")));
        EXPECT_EQ(AppTest::TakeConsoleOutput().size(), 1u);
        RunFrames({0.01f, 0.01f});
        // The dated name can't be known in advance, so it is read back from the run.
        EXPECT_TRUE(fs::exists(Logs() / (BenchmarkSystem::GetResultName() + ".csv")));
        BenchmarkSystem::Stop();
    }
    EXPECT_FALSE(fs::exists(fs::path(m_Home) / "Documents" / "My Games" / "x.csv"));
    // Spaces, digits and a dot inside the name are accepted; only a leading dot made ".hidden"
    // fail.
    EXPECT_TRUE(BenchmarkSystem::IsPlainResultName("bench 1.v2"));
}

TEST_F(BenchmarkRunTest, CloseDuringWarmUpWritesNothing)
{
    BenchmarkSystem::StartForFrames(BenchmarkSystem::kGraphics, 5, 10, "early");
    // Two of five warm-up frames leave the run short of measuring.
    RunFrames({0.01f, 0.01f});
    EXPECT_EQ(BenchmarkSystem::GetState(), BenchmarkSystem::kWarmingUp);
    Press("CloseGraphicsBenchmark"); // frees the context and the button
    EXPECT_FALSE(BenchmarkSystem::IsRunning());
    EXPECT_EQ(BenchmarkSystem::GetContext(), nullptr);
    EXPECT_FALSE(fs::exists(Logs() / "early.csv"));
}

// The program ending with a run still measuring (a script done first): its panels go while
// the UI is there, and nothing is written.
TEST_F(BenchmarkRunTest, ShutdownEndsARunStillGoingAndFreesItsPanels)
{
    BenchmarkSystem::StartForFrames(BenchmarkSystem::kGraphics, 0, 100, "cut");
    RunFrames({0.01f, 0.01f, 0.01f});
    // One value started the measuring and two were measured, far from the 100 needed.
    ASSERT_EQ(BenchmarkSystem::GetState(), BenchmarkSystem::kMeasuring);
    // Kept so that its address can be looked for among the root contexts after the shutdown.
    KilnUI::ContextBase* context = BenchmarkSystem::GetContext();
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(IsRoot(context));
    BenchmarkSystem::Shutdown();
    EXPECT_FALSE(BenchmarkSystem::IsRunning());
    EXPECT_EQ(BenchmarkSystem::GetContext(), nullptr);
    EXPECT_FALSE(IsRoot(context));
    EXPECT_FALSE(fs::exists(Logs() / "cut.csv"));
    BenchmarkSystem::Shutdown(); // nothing left to end
}

TEST_F(BenchmarkRunTest, TurnsCountOnlyForTheLocalObserverWithItsFlag)
{
    // No frame limit and a negative time, so only the second counted turn ends the run.
    BenchmarkSystem::Start(BenchmarkSystem::kAI, 0, BenchmarkSystem::kNoLimit, 2, -1.0f, "ai1");
    RunFrames({0.5f});
    ASSERT_TRUE(BenchmarkSystem::IsMeasuring());
    // Calls the handler directly instead of going through the event queue, so the turn counts at
    // that exact point between two frames.
    const auto turn = [](int32_t player, int32_t flag) {
        GameCoreEvent::PlayerTurnActivated::Data payload;
        payload.m_iValue = player;
        payload.m_iValue2 = flag;
        BenchmarkSystem::OnPlayerTurnActivated(&payload);
    };
    const int32_t observer = GameCore::GetLocalObserverID();
    RunFrames({1.0f});
    // Neither call may close the turn, so the two seconds before and after them add up to the
    // single 2.00000 in the file.
    turn(observer + 1, 1); // another player
    turn(observer, 0);     // flag not set
    RunFrames({1.0f});
    EXPECT_TRUE(BenchmarkSystem::IsMeasuring());
    turn(observer, 1);
    RunFrames({0.25f});
    turn(observer, 1);
    // A frame of zero length lets Update notice that the last turn is complete without adding time
    // to it.
    RunFrames({0.0f});
    EXPECT_EQ(BenchmarkSystem::GetState(), BenchmarkSystem::kResults);
    std::ifstream file(Logs() / "ai1.csv");
    std::stringstream text;
    text << file.rdbuf();
    // AI runs write seconds per turn, where graphics runs write milliseconds per frame.
    EXPECT_EQ(text.str(), "2.00000\n0.25000\n");
}

TEST_F(BenchmarkRunTest, AutomationRunsSetUpTheHarnessReportAndClose)
{
    // A missing save: a new game with a map seed.
    BenchmarkSystem::SetupAutomation("Missing.Vlq6Save", SAVE_DIRECTORY_BENCHMARK);
    // Values carry their type as a prefix. Both seeds exceed 2147483647, so a signed 32-bit
    // conversion on the way would print them as negative numbers.
    const struct
    {
        const char* key;
        const char* value;
    } newGame[] = {{"RunTests/Test", "text:PlayGame"},      {"RunTests/Turns", "int:50"},
                   {"RunTests/Force3DView", "bool:true"},   {"RunTests/GameSeed", "int:3735928559"},
                   {"RunTests/QuickMovement", "text:TRUE"}, {"RunTests/QuickCombat", "text:TRUE"},
                   {"RunTests/MapSeed", "int:3131746989"},  {"RunTests/SaveName", ""}};
    for (const auto& entry : newGame)
        EXPECT_EQ(Automation::GetParameter("Startup", entry.key), entry.value) << entry.key;
    // Compared as a whole, so the order of the scripts counts too.
    EXPECT_EQ(Automation::GetScripts("Startup"),
              (std::vector<std::string>{"Automation_StandardTests.lua", "Automation_BenchmarkCamera.lua"}));

    // An existing save: loaded from its folder (the saves live below the application's
    // documents folder).
    App::Vlq6App app;
    SaveRequest request;
    request.m_iLocation = SAVE_LOCATION_LOCAL_STORAGE;
    request.m_iDirectory = SAVE_DIRECTORY_USER;
    const std::u16string folder = GameCoreSerializer::BuildSaveFolder(request, true);
    ASSERT_FALSE(folder.empty());
    const std::u16string file = folder + u"/" + GameCoreSerializer::BuildSaveFileName(u"Bench", request);
    // The content isn't a real save; the file only has to exist for the set-up to choose loading
    // over a new game. The stream makes no folders, so the folder must be there by now.
    std::ofstream(Platform::Utf16ToUtf8(file)) << "save";
    BenchmarkSystem::SetupAutomation(
        Platform::Utf16ToUtf8(GameCoreSerializer::BuildSaveFileName(u"Bench", request)).c_str(), request.m_iDirectory);
    EXPECT_EQ(Automation::GetParameter("Startup", "RunTests/Test"), "text:LoadGame");
    // The seed from the set-up above must be gone: a second set-up replaces the earlier parameters
    // and doesn't add to them.
    EXPECT_EQ(Automation::GetParameter("Startup", "RunTests/MapSeed"), "");
    EXPECT_EQ(Automation::GetParameter("Startup", "RunTests/SaveDirectory"),
              "int:" + std::to_string(request.m_iDirectory));
    EventSystem_LocalMachine::Publish();
    // One event for each of the two set-ups; they were queued until the publish.
    EXPECT_EQ(m_Seen.runs, 2);

    // A script-started run: the result event, then back to the menu.
    BenchmarkSystem::StartForFrames(BenchmarkSystem::kGraphics, 0, 2, "auto1");
    // Called after the start, this marks the run under way as driven by automation, which makes it
    // report a result and return to the menu when stopped.
    BenchmarkSystem::SetupAutomation("", SAVE_DIRECTORY_BENCHMARK);
    RunFrames({0.01f, 0.01f, 0.01f});
    const auto results = TelemetryTest::Named("BenchmarkResult", "GraphicsBenchmark");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].GetInt64("TotalFrames"), 2);
    EXPECT_NEAR(results[0].GetFloat("AvgFrameTime"), 10.0f, 1e-3f);
    BenchmarkSystem::Stop();
    EventSystem_LocalMachine::Publish();
    EXPECT_EQ(m_Seen.menus, 1);
    EXPECT_EQ(m_Seen.closes, 0);

    // A command-line run stops itself when done and closes the program.
    std::vector<std::string> words = {"prog", "-benchmark", "frames=2", "file=cmd1"};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    BenchmarkSystem::ParseCommandLine(static_cast<int32_t>(argv.size()), argv.data());
    EXPECT_EQ(Automation::GetParameter("Startup", "RunTests/MapSeed"), "int:3131746989");
    // 128 warm-up frames, the last of which starts the measuring, and then the 2 frames asked for.
    std::vector<float> frames(128 + 2, 0.01f);
    RunFrames(frames);
    // Unlike the runs started by StartForFrames, this one doesn't wait on the results panel but
    // goes straight back to idle.
    EXPECT_EQ(BenchmarkSystem::GetState(), BenchmarkSystem::kIdle);
    EXPECT_EQ(m_Seen.closes, 1);
    EXPECT_TRUE(fs::exists(Logs() / "cmd1.csv"));
}

TEST_F(BenchmarkRunTest, ContextShowsLiveStatisticsThenTheDistribution)
{
    // "CurrText" as a button: a control of another kind counts as absent.
    std::string layout = ShippedLayout();
    const std::string label = R"(<Label ID="CurrText" String=""/>)";
    // Checked first because replace throws when given the position of a text that wasn't found.
    ASSERT_NE(layout.find(label), std::string::npos);
    layout.replace(layout.find(label), label.size(), R"(<TextButton ID="CurrText" String=""/>)");
    // The layout has to be in place before the start, since the context is built from it there.
    UseLayout(layout);

    BenchmarkSystem::StartForFrames(BenchmarkSystem::kGraphics, 0, 100, "dist1");
    KilnUI::ContextBase* context = BenchmarkSystem::GetContext();
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(IsRoot(context));
    KilnUI::GraphControl* graph = Graph("FrameGraph");
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(graph->FindDataSet("FrameTimes"), nullptr);
    // This frame only ends the warm-up and so doesn't appear in the numbers below.
    RunFrames({0.01f});
    KilnUI::ControlBase* live = Control("GraphicsBenchmarkPanel");
    ASSERT_NE(live, nullptr);
    EXPECT_TRUE(IsShownModal(live));
    EXPECT_EQ(live->GetFlags() & 0x200u, 0x200u) << "not driven by the harness";
    // The x axis spans 128 frames, as many as the ring of recent frames holds.
    EXPECT_EQ(graph->GetRect()[2], 128.0f);
    EXPECT_EQ(graph->GetTickInterval().x, 12.0f);

    // 60 frames of 10 ms, 30 of 25 ms, then 10 of 40 ms.
    std::vector<float> frames(60, 0.010f);
    frames.insert(frames.end(), 30, 0.025f);
    RunFrames(frames);
    EXPECT_EQ(Text("FrameText"), "90");
    EXPECT_EQ(Text("CurrText"), "<absent>");
    // (60 * 10 + 30 * 25) / 90 = 15 ms.
    EXPECT_EQ(Text("AvgText"), "15.0ms");
    // The newest frame rates, newest at x = 128; the range grew past 20 ms with the percentile.
    const auto points = Points(graph, "FrameTimes");
    ASSERT_EQ(points.size(), 90u);
    // Points run from the newest frame backwards, one unit each: index 0 is at 128 and index 89 at
    // 128 - 89 = 39. The y values are frame times in ms.
    EXPECT_EQ(points[0].first, 128.0f);
    EXPECT_NEAR(points[0].second, 25.0f, 1e-3f);
    EXPECT_EQ(points[89].first, 39.0f);
    EXPECT_NEAR(points[89].second, 10.0f, 1e-3f);
    EXPECT_GT(graph->GetRect()[3], 20.0f);
    // The range is the percentile rounded up to a whole millisecond, which keeps the axis just
    // above the slow frames.
    EXPECT_EQ(graph->GetRect()[3], std::ceil(BenchmarkSystem::GetPercentile99()));
    EXPECT_EQ(graph->GetTickInterval().y, 5.0f);
    EXPECT_EQ(graph->GetNumberInterval().y, 5.0f);

    // These ten complete the 100 frames. The average becomes (600 + 750 + 400) / 100 = 17.5 ms.
    RunFrames(std::vector<float>(10, 0.040f));
    ASSERT_EQ(BenchmarkSystem::GetState(), BenchmarkSystem::kResults);
    EXPECT_TRUE(graph->GetDataSets().empty()) << "the live graph's sets go when measuring ends";
    KilnUI::ControlBase* results = Control("GraphicsResultsPanel");
    EXPECT_TRUE(IsShownModal(results));
    // The context holds both panels, so the old pointers remain valid: the live panel is hidden
    // and popped, not destroyed.
    EXPECT_FALSE(IsShownModal(live));
    EXPECT_TRUE(live->IsHidden());
    EXPECT_EQ(ShownModalCount(), 1u);
    EXPECT_EQ(Text("GraphicsResultsFileText"), "dist1.csv");
    EXPECT_EQ(Text("ResultsAvgText"), "17.500ms");

    // One column per pixel of the plot area over 0..40 ms; each holds the share of frames
    // (percent) near it.
    KilnUI::GraphControl* distribution = Graph("FrameDistribution");
    ASSERT_NE(distribution, nullptr);
    const auto shares = Points(distribution, "FrameDistribution");
    const auto columns = static_cast<size_t>(std::ceil(distribution->GetGraphSize().x));
    // Guards the search below: with more than 100 columns over 40 ms the spacing is about 0.4 ms
    // or less, so a window of 0.5 ms holds a column.
    ASSERT_GT(columns, 100u);
    ASSERT_EQ(shares.size(), columns);
    // The highest share within 0.25 ms is taken because a column needn't lie exactly on the time
    // asked for.
    const auto shareNear = [&](float ms) {
        float best = 0.0f;
        for (const auto& [x, y] : shares)
            if (std::fabs(x - ms) < 0.25f)
                best = std::max(best, y);
        return best;
    };
    EXPECT_NEAR(shareNear(10.0f), 60.0f, 0.1f);
    EXPECT_NEAR(shareNear(25.0f), 30.0f, 0.1f);
    // 17.5 ms is the average, yet no frame took that long, so the distribution must be empty
    // there.
    EXPECT_EQ(shareNear(17.5f), 0.0f);
    EXPECT_NEAR(distribution->GetRect()[2], 40.0f, 1.0f);
    EXPECT_EQ(distribution->GetRect()[3], std::ceil(shareNear(10.0f)));
    EXPECT_EQ(distribution->GetNumberInterval().x, 5.0f) << "g = floor(m / 10) = 3, at least 5";
    EXPECT_EQ(distribution->GetTickInterval().x, 5.0f);

    // Closing the results frees the context and takes its panel off the modal stack.
    Press("CloseGraphicsResults");
    EXPECT_EQ(BenchmarkSystem::GetState(), BenchmarkSystem::kIdle);
    EXPECT_EQ(BenchmarkSystem::GetContext(), nullptr);
    EXPECT_FALSE(IsRoot(context));
    // The raw size, pending pops included: closing takes the panels off at once and leaves nothing
    // for the next UI update.
    EXPECT_EQ(m_Manager->GetModalStackSize(), 0u);
}

TEST_F(BenchmarkRunTest, AIRunTextsAndMissingControls)
{
    BenchmarkSystem::Start(BenchmarkSystem::kAI, 0, BenchmarkSystem::kNoLimit, 1, -1.0f, "ai2");
    // The 0.5 s frame ends the warm-up, so only the 1.25 s count.
    RunFrames({0.5f, 1.25f});
    EXPECT_EQ(Text("TimeText"), "1.25");
    // The text already reads 1 before any turn has been reported.
    EXPECT_EQ(Text("TurnsPassed"), "1");
    KilnUI::ControlBase* panel = Control("AIBenchmarkPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(IsShownModal(panel));
    EXPECT_EQ(panel->GetFlags() & 0x200u, 0u);
    GameCoreEvent::PlayerTurnActivated::Data turn;
    turn.m_iValue = GameCore::GetLocalObserverID();
    turn.m_iValue2 = 1;
    BenchmarkSystem::OnPlayerTurnActivated(&turn);
    RunFrames({0.0f});
    EXPECT_EQ(Text("AIResultsFileText"), "ai2.csv");
    EXPECT_EQ(Text("AIResultsAvg"), "1.25");
    // The run has to end before the set-ups below replace the UI manager.
    BenchmarkSystem::Stop();

    // A layout without controls, a missing layout and no UI manager at all: the run still
    // measures and writes its file, and nothing stays on the modal stack.
    const std::function<void()> setups[] = {
        [&] { UseLayout(R"(<?xml version="1.0"?><Context Name="Vlq6_BenchmarkContext"/>)"); },
        [&] { UseAssets(m_Layouts + "/missing"); },
        [&] { UseAssets(""); },
    };
    int index = 0;
    for (const auto& setup : setups)
    {
        setup();
        const std::string name = "bare" + std::to_string(index++);
        BenchmarkSystem::StartForFrames(BenchmarkSystem::kGraphics, 0, 2, name.c_str());
        RunFrames({0.01f, 0.01f, 0.01f});
        EXPECT_EQ(BenchmarkSystem::GetState(), BenchmarkSystem::kResults) << name;
        EXPECT_EQ(Text("FrameText"), "<absent>") << name;
        EXPECT_TRUE(fs::exists(Logs() / (name + ".csv"))) << name;
        EXPECT_EQ(ShownModalCount(), 0u) << name;
        BenchmarkSystem::Stop();
    }
}

TEST_F(BenchmarkRunTest, ScriptTableStartsRunsThroughTheHarness)
{
    // A context of the application's script system, with its whole installation (the
    // application fills the tool hooks the installation reaches).
    App::Vlq6App app;
    App::AppLuaScriptSystem* system = App::AppLuaScriptSystem::Create();
    ASSERT_NE(system, nullptr);
    // The test owns the script context and must free it before the script system is deleted.
    std::unique_ptr<LuaSystem::LuaThread> context(system->CreateContext(0));
    system->InitializeContext(context.get());
    lua_State* thread = context->GetThread();
    // As a UI context's script: under the UI lock, which comes before the script lock (the run's
    // panels are UI contexts made under both).
    const auto run = [&](const char* chunk) {
        KilnUI::ScopedUILock ui;
        if (!LuaSystem::RunString(thread, (std::string("r = tostring(") + chunk + ")").c_str()))
            return std::string("error");
        // The Lua state is used directly from here on, so the script lock is held until the
        // function returns.
        LuaSystem::ScopedLock lock;
        lua_getglobal(thread, "r");
        // The string belongs to Lua and is sure to stay valid only while it is on the stack, so it
        // is copied before the pop.
        std::string result = lua_tostring(thread, -1) ? lua_tostring(thread, -1) : "";
        lua_pop(thread, 1);
        return result;
    };
    EXPECT_EQ(run("Benchmark.IsEnabled()"), "false");
    EXPECT_EQ(run("Benchmark.RunAIBenchmark()"), "true");
    EXPECT_EQ(run("Benchmark.IsEnabled()"), "true");
    EXPECT_EQ(BenchmarkSystem::GetMode(), BenchmarkSystem::kAI);
    EXPECT_TRUE(BenchmarkSystem::IsAutomationDriven());
    EXPECT_EQ(Automation::GetParameter("Startup", "RunTests/MapSeed"), "int:3131746989") << "no save given";
    // A script-driven run that is stopped asks for the main menu, which the next publish delivers.
    BenchmarkSystem::Stop();
    EventSystem_LocalMachine::Publish();
    EXPECT_EQ(m_Seen.menus, 1);

    EXPECT_EQ(run("Benchmark.RunGraphicsBenchmark('Missing.Vlq6Save', 3)"), "true");
    EXPECT_EQ(BenchmarkSystem::GetMode(), BenchmarkSystem::kGraphics);
    EXPECT_TRUE(std::regex_match(BenchmarkSystem::GetResultName(), std::regex("^Benchmark-\\d{8}-\\d{6}$")));
    EXPECT_EQ(Automation::GetParameter("Startup", "RunTests/Test"), "text:PlayGame");
    EventSystem_LocalMachine::Publish();
    // One from each of the two runs started by script.
    EXPECT_EQ(m_Seen.runs, 2);
    // 128 warm-up frames before measuring.
    RunFrames(std::vector<float>(127, 0.01f));
    EXPECT_EQ(BenchmarkSystem::GetState(), BenchmarkSystem::kWarmingUp);
    RunFrames({0.01f});
    EXPECT_TRUE(BenchmarkSystem::IsMeasuring());
    EXPECT_FALSE(LuaSystem::RunString(thread, "Benchmark.IsEnabled = nil")) << "the table is read-only";
    // The refused assignment must leave the function callable.
    EXPECT_EQ(run("Benchmark.IsEnabled()"), "true");
    // The context goes first, while the system that created it still exists.
    context.reset();
    App::AppLuaScriptSystem::Delete();
}
} // namespace BenchmarkTests
