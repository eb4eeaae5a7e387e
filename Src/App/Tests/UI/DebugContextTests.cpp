// The application's debug context: life cycle, console, log, texts and hostile layouts.
#include "App/AppUIManager.h"
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/Tests/UI/AssetFolderUIManager.h"
#include "App/UI/DebugContext.h"
#include "App/UI/DebugContextState.h"
#include "App/UI/ProcessMemory.h"
#include "App/Vlq6App.h"
#include "AppHost/AppHost.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/GameCoreEvents.h"
#include "Graphics/FrameStatistics.h"
#include "Graphics/Renderer.h"
#include "Graphics/WorldView/WorldView.h"
#include "KilnUI/Context.h"
#include "KilnUI/Controls/Button/CheckBoxControl.h"
#include "KilnUI/Controls/EditBox/EditBoxControl.h"
#include "KilnUI/Controls/Graph/GraphControl.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/UIManager.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace
{
namespace DebugUI = App::DebugUI;
using DebugUI::Slot;

using DebugLayoutManager = AppTest::AssetFolderUIManager;

// Fixture whose tests share process-wide state: the event systems, the global UI manager and the
// debug panel. SetUp puts that state at a known start, a Load helper creates the manager and wires
// the panel, and TearDown takes it all down. m_manager is owned here and stays null in tests that
// load no layout.
class DebugContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registration is repeated for each test because TearDown destroys the event systems. It
        // comes before anything can load the panel or raise an event.
        LocalMachineEventSystem::RegisterEvents();
        GameCoreEventSystem::RegisterEvents();
        KilnUI::UIEventSystem::ResetForTests();
        // The same -1 is read back at the end of TearDown, so a test that leaves the block count
        // changed fails there.
        KilnUI::KilnUI_UIManager::SetContextBlockCapacity(-1);
        DebugUI::ResetForTests();
    }
    void TearDown() override
    {
        // Unload runs while the manager still exists, because it takes the debug context out of
        // the manager's root contexts. The manager is deleted next, and the global pointer is
        // cleared last so it doesn't keep pointing at freed memory. A test that loaded nothing
        // passes through here with a null m_manager, which delete accepts.
        DebugUI::Unload();
        delete m_manager;
        KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
        if (!m_folder.empty())
        {
            // The error_code overload reports failure through its argument instead of throwing, so
            // a folder that can't be removed doesn't fail the test.
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }
        Events::DestroySystems();
        EXPECT_EQ(KilnUI::KilnUI_UIManager::GetContextBlocksAvailable(), -1);
    }

    // Loads the shipped layout and wires the panel (the context-loaded event's publish).
    void LoadReal() { LoadFrom(std::string(AUREVANT_SOURCE_DIR) + "/Data/Assets"); }
    // Loads a layout written to a temporary content folder.
    void LoadText(const std::string& xml)
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/debug-ui-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // Set only after mkdtemp has succeeded, so TearDown removes a folder this test created and
        // nothing else.
        m_folder = pattern;
        std::filesystem::create_directories(m_folder + "/UI/DebugContext");
        // The stream is a temporary, destroyed at the end of the statement. The file is therefore
        // flushed and closed before LoadFrom reads it.
        std::ofstream(m_folder + "/UI/DebugContext/Vlq6_DebugContext.xml") << xml;
        LoadFrom(m_folder);
    }
    void LoadFrom(const std::string& root)
    {
        // The old pointer is overwritten without a delete, so a test that loads more than once
        // must unload and delete the previous manager first, as the hostile-layout test does.
        m_manager = new DebugLayoutManager(root);
        // Load takes no manager argument, so the new manager is made the global one before the
        // call.
        KilnUI::KilnUI_UIManager::SetGlobal(m_manager);
        DebugUI::Load();
        KilnUI::UIEventSystem::Publish();
    }
    static std::string Text(Slot slot)
    {
        // The cast is unchecked: callers may pass only slots that hold a text control. An empty
        // slot gives "<absent>", which turns a missing label into a readable mismatch instead of a
        // null dereference.
        auto* label = static_cast<KilnUI::TextControl*>(DebugUI::Handle(slot));
        return label ? label->GetText() : "<absent>";
    }
    static std::vector<std::string> LogLines()
    {
        // Index 0 is the oldest line and the last index the newest, so the result can be compared
        // with the order in which lines were logged.
        std::vector<std::string> lines;
        for (uint32_t i = 0; i < DebugUI::GetLogLineCount(); ++i)
            lines.push_back(static_cast<KilnUI::TextControl*>(DebugUI::GetLogLabel(i))->GetText());
        return lines;
    }
    // A line typed and committed, then the posted event delivered.
    static void Run(const char* line)
    {
        // CommitLine stores the line in the history at once but only posts the event that executes
        // it. One Publish delivers that event; output which the command itself posts waits for
        // another Publish, as the help test shows.
        DebugUI::CommitLine(line);
        KilnUI::UIEventSystem::Publish();
    }

    DebugLayoutManager* m_manager = nullptr;
    std::string m_folder;
};

TEST_F(DebugContextTest, LoadsHiddenInTheDebugLayerWiresEveryControlAndUnloadsClean)
{
    LoadReal();
    KilnUI::ContextBase* context = DebugUI::GetContext();
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(DebugUI::IsPanelReady());
    EXPECT_TRUE(context->IsHidden());
    EXPECT_EQ(context->GetLayer(), DebugUI::kDebugLayer);
    // Count serves as the upper bound of the enumeration, so a slot added before it is checked
    // here without a change to the test. The shipped layout must supply a control for it.
    for (size_t i = 0; i < static_cast<size_t>(Slot::Count); ++i)
        EXPECT_NE(DebugUI::Handle(static_cast<Slot>(i)), nullptr) << "slot " << i;
    auto* graph = static_cast<KilnUI::GraphControl*>(DebugUI::Handle(Slot::FrameGraph));
    EXPECT_NE(graph->FindDataSet("FrameTime"), nullptr);
    EXPECT_NE(graph->FindDataSet("GPUWaitTime"), nullptr);

    // Two toggles bring the context back to hidden, so Unload is then exercised on a hidden panel.
    Events::Raise<UIEvent::ToggleDebugUI>();
    EXPECT_FALSE(context->IsHidden());
    Events::Raise<UIEvent::ToggleDebugUI>();
    EXPECT_TRUE(context->IsHidden());

    DebugUI::Unload();
    EXPECT_EQ(DebugUI::GetContext(), nullptr);
    EXPECT_FALSE(DebugUI::IsPanelReady());
    EXPECT_EQ(m_manager->GetRootContextCount(), 0u);
    // The listeners are gone: a later event reaches nothing.
    const uint64_t total = App::AppUIManager::GetTurnTimingTotalMs();
    // The braces zero the event data, then 500 is copied in at byte offset 8. memcpy writes the
    // bytes without needing a named field or an aliasing cast. The running total must not move,
    // since Unload has removed the listener.
    GameCoreEvent::TurnTimings::Data timings{};
    int32_t ai = 500;
    std::memcpy(reinterpret_cast<char*>(&timings) + 8, &ai, 4);
    Events::Raise<GameCoreEvent::TurnTimings>(timings);
    EXPECT_EQ(App::AppUIManager::GetTurnTimingTotalMs(), total);
    // Nothing is checked afterwards: the test passes if raising the toggle with no panel loaded
    // simply returns.
    Events::Raise<UIEvent::ToggleDebugUI>();
}

TEST_F(DebugContextTest, ConsoleCommandsEchoHelpAndToggles)
{
    LoadReal();
    // A committed line is logged with a "> " prefix before its output. "ECHO hello" gets that
    // prefix line but no output line, so echo isn't recognised in capitals, while LOG further down
    // is.
    Run("echo hello");
    Run("ECHO hello");
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"> echo hello", "hello", "> ECHO hello"}));

    // The help lines arrive through the UI log at the next publish.
    Run("help");
    EXPECT_EQ(LogLines().back(), "> help");
    // Four lines exist at this point: three from the echo commands and "> help". The five help
    // lines follow, giving nine, and the title is the second of them, at index 5.
    const size_t beforeHelp = LogLines().size();
    KilnUI::UIEventSystem::Publish();
    const std::vector<std::string> afterHelp = LogLines();
    ASSERT_EQ(afterHelp.size(), beforeHelp + 5);
    EXPECT_EQ(afterHelp[beforeHelp + 1], "AppUIDebug CONSOLE COMMANDS");

    KilnUI::ControlBase* log = DebugUI::Handle(Slot::LogPanel);
    // The state before the command is kept and compared, because the layout decides whether the
    // log and the panel start hidden.
    const bool logHidden = log->IsHidden();
    Run("LOG");
    EXPECT_NE(log->IsHidden(), logHidden);
    KilnUI::ControlBase* panel = DebugUI::Handle(Slot::DebugPanel);
    const bool panelHidden = panel->IsHidden();
    Run("panel");
    EXPECT_NE(panel->IsHidden(), panelHidden);
    // XOR of the flags before and after leaves just the bits that changed. The comparison
    // therefore fails if the bounds bit stays the same and also if some other bit flips with it.
    const uint32_t flags = m_manager->flags;
    Run("show ui bounds");
    EXPECT_EQ(m_manager->flags ^ flags, KilnUI::KilnUI_UIManager::kFlagDrawControlBounds);

    // An empty line does nothing.
    const uint32_t lines = DebugUI::GetLogLineCount();
    // False means the line was refused. The Publish that follows would deliver a wrongly posted
    // event, so the unchanged line count covers that case too.
    EXPECT_FALSE(DebugUI::CommitLine(""));
    KilnUI::UIEventSystem::Publish();
    EXPECT_EQ(DebugUI::GetLogLineCount(), lines);
}

TEST_F(DebugContextTest, HistoryBrowsesBothWaysAndStaysInsideItsBuffer)
{
    LoadReal();
    // No Publish is needed here, because the history is filled at commit time. The events posted
    // by these lines stay queued until the Discard at the end.
    for (const char* line : {"a", "bb", "ccc"})
        DebugUI::CommitLine(line);
    std::vector<std::string> seen;
    // There are four steps back over three entries, so the fourth stays on "a". The first step
    // also stores "typed", the text being edited, and the third step forward returns it after "bb"
    // and "ccc".
    for (int i = 0; i < 4; ++i)
        seen.push_back(DebugUI::HistoryOlder("typed"));
    for (int i = 0; i < 3; ++i)
        seen.push_back(DebugUI::HistoryNewer());
    EXPECT_EQ(seen, (std::vector<std::string>{"ccc", "bb", "a", "a", "bb", "ccc", "typed"}));
    EXPECT_STREQ(DebugUI::HistoryNewer(), "");

    // Long lines and many lines: the oldest entries are cut, the buffer never overflows.
    const std::string longLine(1000, 'x');
    DebugUI::CommitLine(longLine.c_str());
    // Each entry costs its length plus a terminator: "a", "bb" and "ccc" take 2 + 3 + 4 = 9 bytes,
    // and the thousand x characters take 1001 more.
    EXPECT_EQ(DebugUI::GetHistoryUsed(), 9u + 1001u);
    EXPECT_EQ(DebugUI::GetHistory()[DebugUI::kHistoryBytes - 1], '\0');
    const std::string huge(5000, 'y');
    DebugUI::CommitLine(huge.c_str());
    // The newest entry sits at the start of the buffer. A line of 5000 characters is cut to fill
    // the whole buffer, with the final byte left for the terminator.
    EXPECT_EQ(std::strlen(DebugUI::GetHistory()), DebugUI::kHistoryBytes - 1);
    // With their terminators these lines take 10 * 7 + 90 * 8 + 100 * 9 = 1690 bytes. That is
    // expected to push out all of the y characters, which the character check below confirms.
    for (int i = 0; i < 200; ++i)
        DebugUI::CommitLine(("line " + std::to_string(i)).c_str());
    EXPECT_EQ(DebugUI::GetHistoryUsed(), DebugUI::kHistoryBytes);
    EXPECT_STREQ(DebugUI::HistoryOlder(""), "line 199");
    const char* oldest = "";
    // There are more steps than lines ever committed, so the walk ends at the oldest reachable
    // entry however many of them fit in the buffer.
    for (int i = 0; i < 300; ++i)
        oldest = DebugUI::HistoryOlder("");
    // The oldest entry reachable may be cut, but it ends inside the buffer.
    EXPECT_LT(oldest + std::strlen(oldest), DebugUI::GetHistory() + DebugUI::kHistoryBytes);
    // The last entry may be a fragment such as "li", so only its characters are checked, not its
    // full text.
    EXPECT_EQ(std::string(oldest).find_first_not_of("line 0123456789"), std::string::npos);
    // The committed lines were never delivered. Dropping their events keeps hundreds of commands
    // from running at a later Publish.
    KilnUI::UIEventSystem::Discard();
}

TEST_F(DebugContextTest, LogKeepsTheNewest256LinesReusingTheOldestLabels)
{
    LoadReal();
    // AppendLog changes the labels directly, so no Publish is needed. Of 300 lines the newest 256
    // stay: 300 - 256 = 44 labels are reused and the first line left is number 44.
    for (int i = 0; i < 300; ++i)
        DebugUI::AppendLog(("line " + std::to_string(i)).c_str());
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), DebugUI::kMaxLogLines);
    EXPECT_EQ(lines.front(), "line 44");
    EXPECT_EQ(lines.back(), "line 299");
    EXPECT_EQ(DebugUI::GetLogReusedCount(), 44u);
    // The stack holds the labels in the same order.
    EXPECT_EQ(DebugUI::GetLogLabel(255)->GetParent(), DebugUI::Handle(Slot::LogStack));
}

TEST_F(DebugContextTest, TextsFollowTheirFormats)
{
    LoadReal();
    struct Clock
    {
        float value;
        const char* text;
    };
    // The value is a fraction of the day: 0.75 * 24 = 18, shown as 6:00 pm. Midnight is shown as
    // hour 0 and not as 12.
    for (const Clock& clock :
         {Clock{0.0f, "Time: 0:00 am"}, Clock{0.5f, "Time: 12:00 pm"}, Clock{0.75f, "Time: 6:00 pm"}})
    {
        DebugUI::OnTimeOfDay(clock.value);
        EXPECT_EQ(Text(Slot::TODText), clock.text);
    }

    // The total is static and would carry over from earlier turns, so it is reset before the sum
    // is checked. The first two figures show the latest call, 2000 and 750 ms, while the total
    // adds both calls: 250 + 750 = 1000 ms.
    App::AppUIManager::ResetTurnTimingTotal();
    DebugUI::OnTurnTimings(1500, 250);
    DebugUI::OnTurnTimings(2000, 750);
    EXPECT_EQ(Text(Slot::TurnTimings),
              "End-turn time: 2.00s[NEWLINE]AI processing time: 0.75s[NEWLINE]Total AI: 1.00s");
    App::AppUIManager::ResetTurnTimingTotal();
    EXPECT_EQ(App::AppUIManager::GetTurnTimingTotalMs(), 0u);

    // The fields are filled by position. The 0.5 is the one that appears as a zoom level of
    // 50.00%.
    LocalMachineEvent::CameraUpdatedData camera{1.0f, 2.5f, 0.5f, 45.0f, 300.0f, 1};
    Events::Raise<LocalMachineEvent::Camera_Updated>(camera);
    EXPECT_NE(Text(Slot::CameraText).find("Game-gam zoom level: 50.00%[NEWLINE]"), std::string::npos);
    EXPECT_NE(Text(Slot::CameraText).find("FREE CAM"), std::string::npos);

    // A text that does not fit the buffer leaves the label empty.
    const std::string big(1024, 'z');
    // The text is formatted into 1024 bytes including the terminator. 1024 characters need one
    // byte more and give an empty label, not a shortened one; starting one character later leaves
    // 1023, which just fits.
    DebugUI::SetDebugText(DebugUI::Handle(Slot::FPSText), "%s", big.c_str());
    EXPECT_EQ(Text(Slot::FPSText), "");
    DebugUI::SetDebugText(DebugUI::Handle(Slot::FPSText), "%s", big.c_str() + 1);
    EXPECT_EQ(Text(Slot::FPSText).size(), 1023u);
}

TEST_F(DebugContextTest, FrameRingAveragesTwoSecondsAndHoldsTheMaximumFiveSeconds)
{
    LoadReal();
    Events::Raise<UIEvent::ToggleDebugUI>();
    // 200 frames of 1/60 s last about 3.3 s, longer than the two-second average, so the average
    // holds nothing but these frames.
    for (int i = 0; i < 200; ++i)
        DebugUI::UpdateOverlays(1.0f / 60.0f);
    EXPECT_EQ(Text(Slot::FPSText).substr(0, 9), "60.00 FPS");
    EXPECT_NE(Text(Slot::FPSText).find("16.67 ms/frame"), std::string::npos);
    // A single slow frame of 0.1 s becomes the 100 ms maximum that the next two loops age.
    DebugUI::UpdateOverlays(0.1f);
    EXPECT_NE(Text(Slot::FPSText).find("max: 100.00 ms"), std::string::npos);
    // 240 frames add 4 s, which keeps the slow frame inside the five-second window. The 120 frames
    // after that bring its age to 6 s, and the maximum falls back to 16.67 ms.
    for (int i = 0; i < 60 * 4; ++i)
        DebugUI::UpdateOverlays(1.0f / 60.0f);
    EXPECT_NE(Text(Slot::FPSText).find("max: 100.00 ms"), std::string::npos);
    for (int i = 0; i < 60 * 2; ++i)
        DebugUI::UpdateOverlays(1.0f / 60.0f);
    EXPECT_NE(Text(Slot::FPSText).find("max: 16.67 ms"), std::string::npos);

    // Hidden: the frame ring keeps its history.
    Events::Raise<UIEvent::ToggleDebugUI>();
    // These frames use 1/30 s, a length not used elsewhere in the test, so the graph can later
    // prove that samples were recorded while the panel was hidden.
    for (int i = 0; i < 10; ++i)
        DebugUI::UpdateOverlays(1.0f / 30.0f);
    // 571 frames have been fed by now, more than the ring's 512 samples, so its count stays at the
    // capacity. The GPU waits, by contrast, are emptied while the panel is hidden.
    EXPECT_EQ(DebugUI::State().frames.count, DebugUI::kRingSamples);
    EXPECT_EQ(DebugUI::State().gpuWaits.count, 0u);

    // Shown again: the frame graph is the whole ring, newest at the right, as one line; the
    // GPU-wait graph starts over.
    Events::Raise<UIEvent::ToggleDebugUI>();
    DebugUI::UpdateOverlays(0.05f);
    auto* graph = static_cast<KilnUI::GraphControl*>(DebugUI::Handle(Slot::FrameGraph));
    ASSERT_NE(graph, nullptr);
    const KilnUI::DataSet* frames = graph->FindDataSet("FrameTime");
    const KilnUI::DataSet* waits = graph->FindDataSet("GPUWaitTime");
    ASSERT_TRUE(frames && waits);
    ASSERT_EQ(frames->GetVertices().size(), DebugUI::kRingSamples);
    // Vertex 0 is the newest sample, at x = 512, and x drops by one per older sample down to 1 at
    // index 511. Its y is in milliseconds: 0.05 s gives 50. Vertex 1 is the last hidden frame,
    // 33.3 ms.
    EXPECT_FLOAT_EQ(frames->GetVertices()[0].x, 512.0f);
    EXPECT_FLOAT_EQ(frames->GetVertices()[0].y, 50.0f);
    EXPECT_FLOAT_EQ(frames->GetVertices()[1].y, 1000.0f / 30.0f);
    EXPECT_FLOAT_EQ(frames->GetVertices()[511].x, 1.0f);
    // The first segment spans the whole ring, so the line isn't broken where the ring wraps.
    EXPECT_EQ(frames->GetSegments().front().count, DebugUI::kRingSamples);
    // Every vertex, across the ring's wrap (the write index is mid-ring by now).
    ASSERT_NE(DebugUI::State().frames.write, 0u);
    // Mismatches are counted and checked once after the loop, so a shifted ring reports one number
    // instead of hundreds of failures.
    uint32_t wrongVertices = 0;
    for (uint32_t i = 0; i < DebugUI::kRingSamples; ++i)
    {
        const ZhqVector2 vertex = frames->GetVertices()[i];
        if (vertex.x != static_cast<float>(DebugUI::kRingSamples - i) ||
            vertex.y != DebugUI::State().frames.Newest(i) * 1000.0f)
            ++wrongVertices;
    }
    EXPECT_EQ(wrongVertices, 0u);
    // The wait graph restarted when the panel was shown, so it has one vertex for the first
    // visible frame and two after the next, while the full frame graph stays at its capacity.
    EXPECT_EQ(waits->GetVertices().size(), 1u);
    DebugUI::UpdateOverlays(0.05f);
    EXPECT_EQ(waits->GetVertices().size(), 2u);
    EXPECT_EQ(frames->GetVertices().size(), DebugUI::kRingSamples);
}

TEST_F(DebugContextTest, SectionCheckBoxesCollapseTheirGrids)
{
    LoadReal();
    auto* check = static_cast<KilnUI::CheckBoxControl*>(DebugUI::Handle(Slot::ShowMemory));
    // The section's grid has no slot of its own; it is reached as the grandparent of the stack
    // inside it. A layout that changes this nesting breaks the lookup.
    KilnUI::ControlBase* grid = DebugUI::Handle(Slot::MemoryStack)->GetParent()->GetParent();
    const bool hidden = grid->IsHidden();
    check->DoCallback(KilnUI::BUTTON_eLClick);
    EXPECT_NE(grid->IsHidden(), hidden);
}

TEST_F(DebugContextTest, ProcessMemoryReadsTheProcFiles)
{
    const char* text = "MemTotal:       1000 kB\nMemAvailable:    250 kB\nPlain: 7\n";
    // A kB suffix multiplies by 1024, so 1000 kB reads as 1024000 bytes, while a line without a
    // unit keeps its number. The name must match up to the colon: "Mem" begins two of the names
    // and still gives 0.
    EXPECT_EQ(App::ReadMemoryField(text, "MemTotal"), 1024000u);
    EXPECT_EQ(App::ReadMemoryField(text, "MemAvailable"), 256000u);
    EXPECT_EQ(App::ReadMemoryField(text, "Plain"), 7u);
    EXPECT_EQ(App::ReadMemoryField(text, "Missing"), 0u);
    EXPECT_EQ(App::ReadMemoryField(text, "Mem"), 0u);
    {
        // Several names in one pass: any order, the first of a repeated name, a line without a
        // colon, a last line without a newline.
        const char* many = "B:  2 kB\nno colon here\nA: 1\nB: 9\nAB: 5\nC: 3";
        const char* names[] = {"C", "A", "B", "Missing", "AB"};
        // Seeded with 7 so that a missing name shows up as a written 0 and not as an entry left
        // alone.
        uint64_t values[std::size(names)] = {7, 7, 7, 7, 7};
        App::ReadMemoryFields(many, names, values, std::size(names));
        // Results come in the order of the names array, not of the text. B is 2 * 1024 = 2048 from
        // its first line; the later 9 is ignored.
        EXPECT_EQ(values[0], 3u);
        EXPECT_EQ(values[1], 1u);
        EXPECT_EQ(values[2], 2048u);
        EXPECT_EQ(values[3], 0u);
        EXPECT_EQ(values[4], 5u);
        App::ReadMemoryFields("", names, values, std::size(names));
        EXPECT_EQ(values[1], 0u);
    }
    // The rest of these figures come from the running process, so only relations that hold on any
    // machine are checked, not exact values.
    const App::ProcessMemory memory = App::ReadProcessMemory();
    EXPECT_GT(memory.totalPhysical, 0u);
    EXPECT_GT(memory.workingSet, 0u);
    EXPECT_GE(memory.totalPhysical, memory.availablePhysical);
    EXPECT_GE(memory.usedVirtual, memory.workingSet);

    // Page counts: size, resident, shared; malformed texts change nothing.
    struct PageCase
    {
        const char* text;
        bool read;
        uint64_t virtualBytes, resident, privateBytes;
    };
    // Private memory is resident minus shared pages: 431 - 402 = 29. In the second case shared
    // exceeds resident, 9 against 4, and the result is 0 instead of a wrapped unsigned number.
    // Fewer than three counts, or words in their place, make the read fail.
    const PageCase pageCases[] = {
        {"765 431 402 5 0 123 0\n", true, 765 * 4096u, 431 * 4096u, 29 * 4096u},
        {"10 4 9 0 0 0 0\n", true, 10 * 4096u, 4 * 4096u, 0},
        {"10 4\n", false, 1, 1, 1},
        {"", false, 1, 1, 1},
        {"size resident shared\n", false, 1, 1, 1},
    };
    for (const PageCase& c : pageCases)
    {
        App::ProcessMemory counts;
        // The value 1 is not a multiple of the page size, so a malformed text that wrote to a
        // field would be noticed.
        counts.usedVirtual = counts.workingSet = counts.privateBytes = 1;
        EXPECT_EQ(App::ReadPageCounts(c.text, 4096, counts), c.read) << c.text;
        EXPECT_EQ(std::make_tuple(counts.usedVirtual, counts.workingSet, counts.privateBytes),
                  std::make_tuple(c.virtualBytes, c.resident, c.privateBytes))
            << c.text;
    }

    // The files stay open between reads: a later read still sees fresh figures.
    std::vector<char> touched(32u << 20, 1);
    // The vector has written to all of its 32 MiB and is still alive, so its pages count as
    // resident and private. Only 16 MiB of growth is demanded, which leaves room for memory given
    // back elsewhere in between.
    const App::ProcessMemory again = App::ReadProcessMemory();
    EXPECT_EQ(again.totalPhysical, memory.totalPhysical);
    EXPECT_GE(again.workingSet, memory.workingSet + (16u << 20));
    EXPECT_GE(again.privateBytes, memory.privateBytes + (16u << 20));
}

// The kept-open reader gives what a fresh read gives, follows a rewritten file, and falls back
// to zeros for a file that is missing, empty or malformed.
TEST_F(DebugContextTest, KeptOpenReaderMatchesFreshReadsAndFallsBack)
{
    // The reference reader opens the file anew on each call, so it can't share a stale position or
    // buffer with the reader under test.
    auto fresh = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    char text[8192];
    {
        // The system's own file, twice through one reader against a fresh read: the fixed
        // figures are equal, the available memory within drift.
        App::ProcTextFile meminfo("/proc/meminfo");
        ASSERT_GT(meminfo.Read(text, sizeof text), 0u);
        // Copied into a string because the second read reuses the same buffer.
        const std::string first = text;
        ASSERT_GT(meminfo.Read(text, sizeof text), 0u);
        const std::string second = text;
        const std::string other = fresh("/proc/meminfo");
        for (const char* name : {"MemTotal", "SwapTotal", "CommitLimit"})
        {
            EXPECT_EQ(App::ReadMemoryField(second.c_str(), name), App::ReadMemoryField(other.c_str(), name)) << name;
            EXPECT_EQ(App::ReadMemoryField(first.c_str(), name), App::ReadMemoryField(other.c_str(), name)) << name;
        }
        // Signed values are needed because memory may have been freed or used between the two
        // reads, and an unsigned difference would wrap. The allowed drift is 256 MiB.
        const auto available = static_cast<int64_t>(App::ReadMemoryField(second.c_str(), "MemAvailable"));
        EXPECT_GT(available, 0);
        EXPECT_LT(std::llabs(available - static_cast<int64_t>(App::ReadMemoryField(other.c_str(), "MemAvailable"))),
                  int64_t{256} << 20);
        const App::ProcessMemory memory = App::ReadProcessMemory();
        EXPECT_EQ(memory.totalPhysical, App::ReadMemoryField(other.c_str(), "MemTotal"));
        EXPECT_EQ(memory.commitLimit, App::ReadMemoryField(other.c_str(), "CommitLimit"));
    }

    char pattern[] = "/tmp/proc-text-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // Handing the path to the fixture makes TearDown remove this folder as well.
    m_folder = pattern;
    const std::string path = m_folder + "/meminfo";
    App::ProcTextFile file(path.c_str());
    const char* names[] = {"MemTotal", "MemAvailable"};
    uint64_t values[2] = {7, 7};
    // Missing: nothing read, every field 0; the file is opened once it exists.
    EXPECT_EQ(file.Read(text, sizeof text), 0u);
    // Even a failed read terminates the buffer, so the text can go straight to the field parser,
    // which then writes 0 over the seeded 7s.
    EXPECT_STREQ(text, "");
    App::ReadMemoryFields(text, names, values, 2);
    EXPECT_EQ(values[0] + values[1], 0u);
    // The cases run in order on one path, so each rewrites what the one before left behind; a
    // reader that kept old bytes would fail on the shorter text. Units give 9 * 1024 = 9216.
    // Values that overflow, in the digits or in the multiplication by 1024, stop at UINT64_MAX.
    // The text with an embedded zero byte carries an explicit length, since a plain literal would
    // end there.
    const struct
    {
        const char* what;
        std::string contents;
        uint64_t total, available;
    } cases[] = {
        {"plain", "MemTotal:  100 kB\nMemAvailable:  50 kB\n", 102400, 51200},
        {"rewritten shorter in place", "MemTotal: 9 kB\n", 9216, 0},
        {"empty", "", 0, 0},
        {"no digits", "MemTotal: kB\nMemAvailable:\n", 0, 0},
        {"not text", std::string("MemTotal:\xff\xfe\0 12 kB\n", 17), 0, 0},
        {"too large", "MemTotal: 99999999999999999999999\nMemAvailable: 18446744073709551615 kB\n", UINT64_MAX,
         UINT64_MAX},
        {"no newline at the end", "MemAvailable: 3 kB", 0, 3072},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Truncating rewrites the existing file instead of replacing it, so a reader that holds it
        // open sees the new contents. The temporary stream closes before the next statement reads.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.contents;
        EXPECT_EQ(file.Read(text, sizeof text), c.contents.size());
        // Both sides end at the first zero byte, because each passes through a C string. The byte
        // count checked just before covers what lies beyond it.
        EXPECT_EQ(std::string(text), fresh(path).c_str());
        App::ReadMemoryFields(text, names, values, 2);
        EXPECT_EQ(values[0], c.total);
        EXPECT_EQ(values[1], c.available);
    }
    // A buffer smaller than the file keeps its first bytes, terminated.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "MemTotal: 123456 kB\n";
    char small[12];
    // Twelve bytes hold eleven characters and the terminator, and the returned count leaves the
    // terminator out. The cut number would parse as 1, so a caller needs a buffer large enough for
    // the fields it wants.
    EXPECT_EQ(file.Read(small, sizeof small), 11u);
    EXPECT_STREQ(small, "MemTotal: 1");
}

// The memory section reads the system's figures at most every quarter second and shows the
// last read ones in between; showing it again, or an unusable frame time, reads at once.
TEST_F(DebugContextTest, MemoryFiguresRefreshAtMostEveryQuarterSecond)
{
    LoadReal();
    Events::Raise<UIEvent::ToggleDebugUI>();
    auto* check = static_cast<KilnUI::CheckBoxControl*>(DebugUI::Handle(Slot::ShowMemory));
    KilnUI::ControlBase* grid = DebugUI::Handle(Slot::MemoryStack)->GetParent()->GetParent();
    // The click toggles, so it is sent only when the layout starts with the section collapsed.
    if (grid->IsHidden())
        check->DoCallback(KilnUI::BUTTON_eLClick);
    ASSERT_FALSE(grid->IsHidden());
    DebugUI::DebugState& state = DebugUI::State();
    DebugUI::UpdateOverlays(0.1f);
    ASSERT_GT(state.memory.totalPhysical, uint64_t{1} << 20) << "read on the first shown frame";
    EXPECT_EQ(Text(Slot::MemoryText).rfind("AddressSpace  : ", 0), 0u);

    // A marker in the kept figures shows whether a frame read them again.
    auto mark = [&] { state.memory.totalPhysical = uint64_t{7} << 30; };
    // The marker is 7 GiB. A read replaces it with the machine's real total, so any other value
    // means that the figures were fetched again.
    auto reread = [&] { return state.memory.totalPhysical != uint64_t{7} << 30; };
    mark();
    // The steps are binary fractions, so their sums are exact: 0.125 + 0.0625 + 0.03125 + 0.03125
    // reaches 0.25 precisely on the fourth frame. The count then restarts, and 0.1875 s isn't
    // enough until the long frame. A zero frame time adds nothing, while a negative or NaN one
    // forces a read.
    const struct
    {
        float dt;
        bool reads;
    } frames[] = {
        {0.125f, false}, {0.0625f, false}, {0.03125f, false},     {0.03125f, true}, // 0.25 s after the read
        {0.125f, false}, {0.0625f, false}, {1.0f, true},                            // a long frame
        {0.0f, false},   {-1.0f, true},    {std::nanf(""), true},                   // unusable frame times
    };
    for (size_t i = 0; i < std::size(frames); ++i)
    {
        DebugUI::UpdateOverlays(frames[i].dt);
        EXPECT_EQ(reread(), frames[i].reads) << "frame " << i;
        if (!frames[i].reads)
        {
            // The text is still written on frames without a read, from the kept figures: 7 GiB
            // appears as 7.000.
            EXPECT_NE(Text(Slot::MemoryText).find("/7.000 (GB)"), std::string::npos) << "the kept figures, frame " << i;
        }
        // Set again after each frame, since a read has overwritten it and the next frame needs the
        // marker in place.
        mark();
    }

    check->DoCallback(KilnUI::BUTTON_eLClick);
    DebugUI::UpdateOverlays(0.01f);
    EXPECT_FALSE(reread()) << "collapsed: nothing read";
    check->DoCallback(KilnUI::BUTTON_eLClick);
    // Only 0.01 s frames have passed since the last read, far less than the quarter second, so the
    // read here comes from showing the section and not from elapsed time.
    DebugUI::UpdateOverlays(0.01f);
    EXPECT_TRUE(reread()) << "shown again: read at once";
}

// Layouts are outside input: wrong kinds, broken chains, missing templates and a huge tree
// leave their features inert and the rest working.
TEST_F(DebugContextTest, HostileLayoutsLeaveTheirFeaturesInert)
{
    std::string wide = "<Context><Stack ID=\"LogStack\"/><Container>";
    for (int i = 0; i < 10000; ++i)
        wide += "<Container/>";
    wide += "</Container></Context>";
    // In order: text cut off inside an attribute; no LogText template; a template whose label has
    // another ID than Text; controls of the wrong kind under expected IDs, with a shorter parent
    // chain around MemoryStack; and ten thousand sibling containers.
    const std::string layouts[] = {
        "<Context><Stack ID=\"DebugStack\"><Label ID=\"FPS",
        "<Context><Stack ID=\"LogStack\"/><Label ID=\"TODText\"/></Context>",
        "<Context><Stack ID=\"LogStack\"/><Instance Name=\"LogText\"><Label "
        "ID=\"Other\"/></Instance></Context>",
        "<Context><Label ID=\"DebugStack\"/><Label ID=\"LogStack\"/><EditBox ID=\"FPSText\"/>"
        "<CheckBox ID=\"ShowMemory\"/><Container><Stack ID=\"MemoryStack\"/></Container>"
        "<Instance Name=\"LogText\"><Label ID=\"Text\"/></Instance></Context>",
        wide,
    };
    for (const std::string& layout : layouts)
    {
        // Shortened because the last layout is more than 100,000 characters long.
        SCOPED_TRACE(layout.substr(0, 80));
        LoadText(layout);
        Events::Raise<UIEvent::ToggleDebugUI>();
        for (int i = 0; i < 3; ++i)
        {
            // Logging, commands and overlay updates are repeated so that a feature which stays
            // inert on the first call is also tried in the state that call leaves behind.
            DebugUI::AppendLog("text");
            Run("log");
            Run("echo x");
            DebugUI::UpdateOverlays(0.016f);
        }
        DebugUI::OnTimeOfDay(0.5f);
        // The slot is empty in the layouts without this check box, so the click is sent only where
        // one was wired.
        if (auto* check = static_cast<KilnUI::CheckBoxControl*>(DebugUI::Handle(Slot::ShowMemory)))
            check->DoCallback(KilnUI::BUTTON_eLClick);
        // Not one of these layouts has both a usable log stack and a usable label template, so no
        // line may be counted although several were logged.
        EXPECT_EQ(DebugUI::GetLogLineCount(), 0u);
        // The fourth layout does contain these IDs, but on a label and an edit box. A null handle
        // shows that the kind of control is checked when the slots are wired, which the unchecked
        // casts elsewhere rely on.
        EXPECT_EQ(DebugUI::Handle(Slot::DebugStack), nullptr);
        EXPECT_EQ(DebugUI::Handle(Slot::FPSText), nullptr);
        // The same order as in TearDown. The pointer and the folder name are cleared as well,
        // because the next LoadText overwrites both and TearDown would otherwise delete the last
        // manager twice.
        DebugUI::Unload();
        delete m_manager;
        m_manager = nullptr;
        KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        m_folder.clear();
    }
}
} // namespace

namespace
{
// Python's % formatting of the same values is the oracle for the label texts: one process
// prints every (format, values) pair, one a line.
std::vector<std::string> PythonFormat(const std::vector<std::pair<std::string, std::string>>& rows)
{
    // The script is passed to the shell in single quotes, so neither a format nor a value may
    // contain one. chr(10) supplies the newline without any backslash escape.
    std::string script = "import sys; sys.stdout.write(chr(10).join([";
    // The comma after the values makes even a single value a tuple, as the % operator needs for a
    // uniform form. Python also accepts the comma left after the last list element.
    for (const auto& [format, values] : rows)
        script += format + " % (" + values + ",), ";
    script += "]))";
    const std::string command = "python3 -c '" + script + "'";
    std::string output;
    // If the process can't be started, the output stays empty and the function returns one empty
    // line. The caller's check on the number of lines then fails before it indexes the result.
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[512];
        size_t got = 0;
        // fread adds no terminator, so the number of bytes read is passed to append.
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, got);
        pclose(pipe);
    }
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(output.substr(start, end - start));
    // The joined output has no newline after its last line, so that line is added separately.
    lines.push_back(output.substr(start));
    return lines;
}

TEST_F(DebugContextTest, OverlayLabelsMatchTheirFormatsAndCollapsedSectionsAreSkipped)
{
    LoadReal();
    Graphics::FrameStatistics stats;
    // The shifts give round figures in megabytes: 3 << 20 is 3 MB, 5 << 19 is 2.5 MB and 3 << 19
    // is 1.5 MB. The counters take different values, so a label fed from the wrong one shows a
    // wrong number.
    stats.localUsage = 3u << 20;
    stats.localBudget = 1536u << 20;
    stats.nonLocalUsage = 5u << 19;
    stats.nonLocalBudget = 7u << 20;
    stats.residencySplit = 2;
    stats.evictCount = 3;
    stats.makeResidentCount = 4;
    stats.renderTargetSets = 11;
    stats.descriptorTableSets = 12;
    stats.rootSignatureSets = 13;
    stats.descriptorsCopied = 14;
    stats.descriptorsAllocated = 15;
    stats.primitives = 16;
    stats.draws = 17;
    stats.commandLists = 18;
    stats.pipelineStateChanges = 19;
    stats.dynamicBytes = 3u << 19;
    stats.gpuWaitMs = 2.5f;
    Graphics::SetFrameStatistics(stats);
    Events::Raise<UIEvent::ToggleDebugUI>();
    DebugUI::UpdateOverlays(0.02f);
    // The statistics are process-wide, so they are cleared once the labels have been written. The
    // label texts stay as they are until another overlay update.
    Graphics::ClearFrameStatistics();

    struct Row
    {
        Slot label;
        const char* format;
        const char* values;
    };
    // The long decimal is the exact double value of 0.02f. Using it makes Python round the same
    // number as the overlay does: 50.00 FPS and 20.00 ms. The single frame is both the average and
    // the maximum.
    const Row rows[] = {
        {Slot::FPSText, "\"%4.2f FPS[NEWLINE]   %4.2f ms/frame[NEWLINE]   max: %4.2f ms[NEWLINE] \"",
         "1/0.019999999552965164, 19.999999552965164, 19.999999552965164"},
        {Slot::GPUMemoryUsage,
         "\"Current Usage(Local):[NEWLINE] %.2f MB Budget: %.2f MB[NEWLINE]Current Usage(NonLocal):[NEWLINE] "
         "%.2f MB "
         "Budget: %.2f MB[NEWLINE]Residency Split: %u  Evict: %u  MR: %u\"",
         "3, 1536, 2.5, 7, 2, 3, 4"},
        {Slot::RenderTargetSets, "\"Set Render Target: %u\"", "11"},
        {Slot::DescriptorTableSets, "\"Descriptor Tables: %u\"", "12"},
        {Slot::RootSigSets, "\"Set Root Sig: %u\"", "13"},
        {Slot::DescriptorsCopied, "\"Descriptors Copied: %u Allocated: %u\"", "14, 15"},
        {Slot::GPUWaitText, "\"GPU Wait Time: %.3f ms\"", "2.5"},
        {Slot::PrimCount, "\"Prims: %i\"", "16"},
        {Slot::DrawCount, "\"Draws: %i\"", "17"},
        {Slot::ListCount, "\"Lists: %i\"", "18"},
        {Slot::PSOCount, "\"PSO ChangeS: %i\"", "19"},
        {Slot::DynamicSize, "\"Dynamics: %.2f MB\"", "1.5"},
        {Slot::TerrainText, "\"Terrain Bake/Copy:   %u/%u\"", "0, 0"},
        {Slot::VSync, "\"VSync: %s\"", Graphics::Renderer::GetVSync() ? "\"Enabled\"" : "\"Disabled\""},
    };
    std::vector<std::pair<std::string, std::string>> oracle;
    for (const Row& row : rows)
        oracle.emplace_back(row.format, row.values);
    const std::vector<std::string> expected = PythonFormat(oracle);
    // Fatal on a mismatch, because the loop below pairs rows and expected lines by index.
    ASSERT_EQ(expected.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(Text(rows[i].label), expected[i]) << rows[i].format;

    // The slider's time reaches the world view.
    DebugUI::OnTimeOfDay(0.25f);
    // A quarter of the day is 0.25 * 24 = 6 hours. The label follows only at the next overlay
    // update, hence the call below.
    EXPECT_FLOAT_EQ(WorldView_GetAmbientTimeOfDay(), 6.0f);
    DebugUI::UpdateOverlays(0.02f);
    EXPECT_EQ(Text(Slot::RenderedTOD), "Rendered TOD: 6.00");

    // Collapsed sections are not written; shown ones are.
    for (const auto& [check, stack, label] : {std::tuple{Slot::ShowVFXStats, Slot::VFX_StatsStack, Slot::VFX_MaxPSBs},
                                              std::tuple{Slot::ShowLuaStats, Slot::LuaStack, Slot::LuaAllocated},
                                              std::tuple{Slot::ShowMemory, Slot::MemoryStack, Slot::MemoryText}})
    {
        // As with the memory section, the grid that collapses is the grandparent of the section's
        // stack.
        KilnUI::ControlBase* grid = DebugUI::Handle(stack)->GetParent()->GetParent();
        if (!grid->IsHidden())
            static_cast<KilnUI::CheckBoxControl*>(DebugUI::Handle(check))->DoCallback(KilnUI::BUTTON_eLClick);
        ASSERT_TRUE(grid->IsHidden());
        // The marker survives a frame only if the collapsed section is skipped. After the section
        // is opened, one more frame must replace it.
        static_cast<KilnUI::TextControl*>(DebugUI::Handle(label))->SetText("untouched");
        DebugUI::UpdateOverlays(0.02f);
        EXPECT_EQ(Text(label), "untouched");
        static_cast<KilnUI::CheckBoxControl*>(DebugUI::Handle(check))->DoCallback(KilnUI::BUTTON_eLClick);
        DebugUI::UpdateOverlays(0.02f);
        EXPECT_NE(Text(label), "untouched");
    }
    EXPECT_EQ(Text(Slot::VFX_MaxPSBs), "Max PSBs: 0");
    EXPECT_EQ(Text(Slot::MemoryText).rfind("AddressSpace  : ", 0), 0u);
}

// The frame section's labels are formatted again only when an input changed (by its bits) or
// something else wrote the label; the text is the one snprintf makes of the same values, for
// negative, zero, negative zero, huge and NaN inputs, shown or collapsed.
TEST_F(DebugContextTest, FrameLabelsFollowEveryInputChangeWithTheFormattersText)
{
    LoadReal();
    Events::Raise<UIEvent::ToggleDebugUI>();
    // The expected texts come from the C library with the values passed as given. The buffer is
    // ample for these labels even when a huge float is printed in full.
    auto format = [](const char* pattern, auto... values) {
        char text[1024];
        std::snprintf(text, sizeof text, pattern, values...);
        return std::string(text);
    };
    const double nan = std::nan("");
    struct Case
    {
        int32_t draws;
        uint32_t renderTargets;
        uint64_t dynamicBytes;
        uint64_t localUsage;
        float gpuWaitMs;
        float timeOfDay;
    };
    // The NaN case is repeated because NaN never equals itself: only a comparison by bits sees the
    // second one as unchanged. 5242879 is one byte under 5 MB and rounds to 5.00, and the last
    // wait of 0.0005 ms lies at the edge of three decimals.
    const Case cases[] = {
        {17, 11, 3u << 19, 3u << 20, 2.5f, 6.0f},
        {17, 11, 3u << 19, 3u << 20, 2.5f, 6.0f}, // nothing moved
        {0, 0, 0, 0, 0.0f, 0.0f},
        {-5, 1, 1, 1, -1.25f, -0.0f},
        {INT32_MIN, UINT32_MAX, UINT64_MAX, UINT64_MAX, -0.0f, -7.125f},
        {INT32_MAX, 4000000000u, 5242879, 1ull << 62, 3.0e38f, 1.0e30f},
        {INT32_MAX, 4000000000u, 5242879, 1ull << 62, static_cast<float>(nan), static_cast<float>(nan)},
        {INT32_MAX, 4000000000u, 5242879, 1ull << 62, static_cast<float>(nan), static_cast<float>(nan)},
        {1200, 7, 12345678, 999, 0.0005f, 23.995f},
    };
    bool collapsed = false;
    for (const Case& c : cases)
    {
        // Half the cases with the frame section collapsed: its texts stay live.
        static_cast<KilnUI::CheckBoxControl*>(DebugUI::Handle(Slot::ShowFrameStats))
            ->DoCallback(KilnUI::BUTTON_eLClick);
        // This variable only labels failure messages. The expectations are the same in both
        // states.
        collapsed = !collapsed;
        Graphics::FrameStatistics stats;
        stats.draws = c.draws;
        stats.renderTargetSets = c.renderTargets;
        stats.dynamicBytes = c.dynamicBytes;
        stats.localUsage = c.localUsage;
        stats.gpuWaitMs = c.gpuWaitMs;
        Graphics::SetFrameStatistics(stats);
        WorldView_SetAmbientTimeOfDay(c.timeOfDay);
        DebugUI::State().gpuWaits.Empty(); // the wait text is this frame's wait alone
        DebugUI::UpdateOverlays(0.02f);
        // The clock keeps the time within the day and ignores a time that is not a number.
        const double rendered = static_cast<double>(WorldView_GetRenderedTimeOfDay());

        // A power of two, so multiplying by it loses no precision compared with dividing by
        // 1048576.
        const double mb = 1.0 / (1024.0 * 1024.0);
        const std::string context = "draws " + std::to_string(c.draws) + (collapsed ? " collapsed" : " shown");
        // The bounds also reject NaN, for which both comparisons are false. The expected label is
        // built from this read-back time, as a negative, huge or NaN input doesn't reach the label
        // unchanged.
        EXPECT_TRUE(rendered >= 0.0 && rendered < 24.0) << context;
        EXPECT_EQ(Text(Slot::DrawCount), format("Draws: %i", c.draws)) << context;
        EXPECT_EQ(Text(Slot::RenderTargetSets), format("Set Render Target: %u", c.renderTargets)) << context;
        EXPECT_EQ(Text(Slot::DynamicSize), format("Dynamics: %.2f MB", static_cast<double>(c.dynamicBytes) * mb))
            << context;
        // Only the local usage is set in these statistics, so the other figures in the label are
        // expected as zeros.
        EXPECT_EQ(Text(Slot::GPUMemoryUsage),
                  format("Current Usage(Local):[NEWLINE] %.2f MB Budget: %.2f MB[NEWLINE]Current "
                         "Usage(NonLocal):[NEWLINE] %.2f MB Budget: %.2f MB[NEWLINE]Residency Split: %u  Evict: "
                         "%u  MR: %u",
                         static_cast<double>(c.localUsage) * mb, 0.0, 0.0, 0.0, 0u, 0u, 0u))
            << context;
        // The wait is a sum from 0 divided by the count: -0 shows as 0.
        EXPECT_EQ(Text(Slot::GPUWaitText),
                  format("GPU Wait Time: %.3f ms", (0.0 + static_cast<double>(c.gpuWaitMs)) / 1))
            << context;
        EXPECT_EQ(Text(Slot::RenderedTOD), format("Rendered TOD: %.2f", rendered)) << context;

        // A label written by someone else is put right at the next frame, inputs unchanged.
        static_cast<KilnUI::TextControl*>(DebugUI::Handle(Slot::DrawCount))->SetText("stale");
        // An empty text is tried besides a wrong one, so a label that was blanked must be
        // rewritten as well.
        static_cast<KilnUI::TextControl*>(DebugUI::Handle(Slot::RenderedTOD))->SetText("");
        DebugUI::State().gpuWaits.Empty();
        DebugUI::UpdateOverlays(0.02f);
        EXPECT_EQ(Text(Slot::DrawCount), format("Draws: %i", c.draws)) << context;
        EXPECT_EQ(Text(Slot::RenderedTOD), format("Rendered TOD: %.2f", rendered)) << context;
    }
    // The last time, 23.995, is still below 24, but two decimals round it up to 24.00.
    EXPECT_EQ(Text(Slot::RenderedTOD), "Rendered TOD: 24.00");
}
} // namespace

namespace
{
TEST_F(DebugContextTest, NetworkGamesDropLinesAndTheContextKeysActOnceReady)
{
    App::Vlq6App app;
    const KilnUI::InputStruct escape = KilnUI::InputStruct::Key(1, 103);
    const KilnUI::InputStruct enter = KilnUI::InputStruct::Key(1, 102);
    // Before a layout is loaded, even the Enter key is left unhandled.
    EXPECT_FALSE(DebugUI::DebugInputHandler(enter));

    LoadReal();
    auto* edit = static_cast<KilnUI::EditBoxControl*>(DebugUI::Handle(Slot::ConsoleEdit));
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    // The configuration is shared by the whole process, so its mode is saved here and put back
    // before the expectations. The network mode stays on through both the commit and the delivery.
    const uint32_t mode = configuration->GetGameMode();
    configuration->SetGameMode(ConfigKey::NETWORKMULTIPLAYER);
    edit->SetText("echo hi");
    // The line counts as handled, unlike an empty one, yet it reaches neither the log nor the
    // history. The edit box is still cleared.
    EXPECT_TRUE(DebugUI::CommitLine("echo hi"));
    KilnUI::UIEventSystem::Publish();
    configuration->SetGameMode(mode);
    EXPECT_EQ(DebugUI::GetLogLineCount(), 0u);
    EXPECT_EQ(DebugUI::GetHistoryUsed(), 0u);
    EXPECT_EQ(edit->GetText(), "");

    // Escape is taken only while rendering is suspended. The first press resumes rendering and is
    // consumed; the second finds nothing to do and is passed on.
    app.SetRenderingSuspended(true);
    EXPECT_TRUE(DebugUI::DebugInputHandler(escape));
    EXPECT_FALSE(app.IsRenderingSuspended());
    EXPECT_FALSE(DebugUI::DebugInputHandler(escape));
    EXPECT_TRUE(DebugUI::DebugInputHandler(enter));
    EXPECT_TRUE(edit->HasFocus());
    // The same key code with 0 as the first argument isn't handled, so one key stroke doesn't act
    // twice.
    EXPECT_FALSE(DebugUI::DebugInputHandler(KilnUI::InputStruct::Key(0, 102)));

    // The display texts come from the application's settings.
    app.m_settings.renderWidth = 1280;
    app.m_settings.renderHeight = 720;
    app.m_settings.tickInterval = 14;
    Events::Raise<UIEvent::ToggleDebugUI>();
    DebugUI::UpdateOverlays(0.016f);
    // Only the size is compared; what follows the @ is left open.
    EXPECT_EQ(Text(Slot::ResolutionText).rfind("Resolution: 1280x720@", 0), 0u);
    char tick[64];
    // The first number is the setting made above, while the current interval is asked from the
    // host, so the test doesn't depend on its value.
    std::snprintf(tick, sizeof tick, "Tick Interval: 14 ms User %d ms Current", AppHost::GetTickInterval());
    EXPECT_EQ(Text(Slot::TickInterval), tick);
    EXPECT_EQ(Text(Slot::MSAASamples).rfind("MSAA Samples: ", 0), 0u);
}

TEST_F(DebugContextTest, ConsoleEditCommitsOnReturnAndBrowsesHistoryWithUpAndDown)
{
    LoadReal();
    auto* edit = static_cast<KilnUI::EditBoxControl*>(DebugUI::Handle(Slot::ConsoleEdit));
    ASSERT_NE(edit, nullptr);
    constexpr int32_t kUp = 84;
    constexpr int32_t kDown = 86;
    // Characters go through the edit box one at a time, as typed input does, instead of being set
    // as a whole text.
    const auto type = [edit](const char* text) {
        for (const char* c = text; *c; ++c)
            edit->HandleCharacter(static_cast<uint16_t>(*c));
    };
    for (const char* line : {"a", "bb", "echo ccc"})
    {
        edit->TakeFocus();
        type(line);
        // The commit happens on the key-up of Return and empties the box, so the next line starts
        // from nothing.
        edit->HandleKeyUp(KilnUI::EditBoxControl::KEY_RETURN);
        EXPECT_EQ(edit->GetText(), "");
    }
    // One Publish delivers all three lines in order. "a" and "bb" aren't commands, so they leave
    // just their prefixed lines, while the echo adds its output.
    KilnUI::UIEventSystem::Publish();
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"> a", "> bb", "> echo ccc", "ccc"}));

    // An empty line commits nothing.
    edit->HandleKeyUp(KilnUI::EditBoxControl::KEY_RETURN);
    // The lengths plus terminators are 2, 3 and 9. The total shows that the empty Return stored no
    // entry.
    EXPECT_EQ(DebugUI::GetHistoryUsed(), 2u + 3u + 9u);

    type("typed");
    std::vector<std::string> seen;
    // The first Up keeps the unfinished "typed" and shows the newest entry. The fourth stays on
    // the oldest. Going down, the kept text comes back after the newest entry, and one more step
    // leaves an empty box.
    for (int32_t key : {kUp, kUp, kUp, kUp, kDown, kDown, kDown, kDown})
    {
        edit->HandleKeyDown(key, false);
        seen.push_back(edit->GetText());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"echo ccc", "bb", "a", "a", "bb", "echo ccc", "typed", ""}));

    // Other keys keep their edit-box meaning and leave the history alone.
    type("xy");
    edit->HandleKeyDown(KilnUI::EditBoxControl::KEY_BACK, false);
    EXPECT_EQ(edit->GetText(), "x");
    // After ordinary editing, Up begins again at the newest entry, not at the place where the
    // earlier browsing stopped.
    edit->HandleKeyDown(kUp, false);
    EXPECT_EQ(edit->GetText(), "echo ccc");
    KilnUI::UIEventSystem::Discard();
}
} // namespace
