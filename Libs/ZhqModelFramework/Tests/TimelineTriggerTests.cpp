// Timeline triggers through the instance table: the interval test per repetition, wrap-around,
// never-ending triggers, transfers and placements, cross-fade weights, hidden instances, and
// timelines or clock times that cannot be mapped.
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "ZhqModelFramework/Tests/ModelInstanceTesting.h"

namespace TimelineTriggerTests
{
using DDT::AnimationGraph::SelectorType;
using InstanceTesting::GraphStore;
using InstanceTesting::PartShape;
using InstanceTesting::Sel;
using InstanceTesting::Seq;
using InstanceTesting::StateGraphStore;
using InstanceTesting::TestModel;
using ZhqModelFramework::ModelInstanceTable;
using ZhqModelFramework::TimelineTriggerEvent;

// The part of an event that tests compare as a whole. Weight, position, placement and direction
// are left out and checked through TriggerWorld::events where they matter.
struct Reported
{
    int32_t timeline;
    uint32_t trigger;
    int32_t loop;
    int32_t bone;
    uint32_t hash;
    // Lets EXPECT_EQ compare whole vectors, so the order of reports is tested along with their
    // contents.
    bool operator==(const Reported&) const = default;
};

// Callback for ReportTimelineTriggers. The user pointer must be a vector of TimelineTriggerEvent,
// as the cast checks nothing.
void Collect(void* user, const TimelineTriggerEvent& event)
{
    static_cast<std::vector<TimelineTriggerEvent>*>(user)->push_back(event);
}

// One instance of a model with one mesh and special bones 0 to 2 (attachment points 0xA0 to
// 0xA2); its graph's layer 1 plays timeline 0, or timelines 0 and 1 side by side.
struct TriggerWorld
{
    // Declared before model, whose initializer takes the address of states.root.
    StateGraphStore states;
    GraphStore store;
    DDT::AnimationGraph::Root graph;
    TestModel model{{PartShape{1, 3}}, &states.root, 7};
    ModelInstanceTable table;
    // The placement checks reach index 3 (1 + 2 for bone 2), so four matrices are the least that
    // will do.
    std::vector<ZhqMatrixRow> matrices = std::vector<ZhqMatrixRow>(4);
    std::vector<TimelineTriggerEvent> events;

    explicit TriggerWorld(bool twoTimelines = false, uint32_t flags = 0)
    {
        if (twoTimelines)
        {
            store.Fill(graph.Layers[1], SelectorType::Normal, {Sel(SelectorType::Normal, {Seq(0), Seq(1)})});
            graph.ActivateMask = 0x8;
        }
        else
        {
            store.Fill(graph.Layers[1], SelectorType::Normal, {Seq(0)});
        }
        // The instance must get index 0, because the helpers and tests address it by that number.
        EXPECT_EQ(table.AddRootInstance(&model.model, 0x1, flags), 0u);
        table.SetOwnerHandle(0, 42);
    }
    TimelineSet& Set() { return model.desc.m_Timelines; }
    void AddTimeline(float duration, std::vector<TimelineSet::Trigger> triggers)
    {
        // Appends a timeline and its triggers together, so runs lie one after another in the set:
        // two timelines of one trigger each get the runs (0, 1) and (1, 1).
        TimelineSet::Timeline& timeline = *Set().Timelines.PushBack();
        // Taken before the triggers are pushed, while the size is still the index of the first new
        // one.
        timeline.TriggerStart = Set().Triggers.Size();
        timeline.TriggerCount = uint32_t(triggers.size());
        timeline.Duration = duration;
        for (const TimelineSet::Trigger& t : triggers)
            *Set().Triggers.PushBack() = t;
    }
    // The start is the clock time at which the timeline's local time is 0, so tests can shift the
    // clock against the timeline.
    void Play(float start, float fade = 0.0f) { table.GetRootNode(0)->Play(&graph, {}, start, fade); }
    // Runs one update over the clock interval and returns its reports in callback order. The full
    // events stay in the member until the next call, so a test can look at weights and placements
    // afterwards.
    std::vector<Reported> Report(float previous, float current)
    {
        events.clear();
        table.ReportTimelineTriggers(matrices.data(), previous, current, Collect, &events);
        std::vector<Reported> out;
        for (const TimelineTriggerEvent& e : events)
        {
            // Checked on every event of every test, against the handle set in the constructor.
            EXPECT_EQ(e.nOwnerHandle, 42u);
            EXPECT_EQ(e.nZero, 0);
            out.push_back({e.nTimeline, e.nTrigger, e.nLoop, e.nSpecialBone, e.nAttachmentPointHash});
        }
        return out;
    }
};

// By default a sound trigger without a bone. A negative duration makes it never-ending. The
// reference goes into the first payload word whatever the type, so -1 is stored as 0xFFFFFFFF and
// is read back as signed for a transfer.
TimelineSet::Trigger Make(float start, float duration, uint32_t bone = UINT32_MAX, uint32_t hash = 0,
                          int32_t type = TimelineSet::Sound, int32_t ref = 0)
{
    TimelineSet::Trigger trigger;
    trigger.Type = type;
    trigger.StartTime = start;
    trigger.Duration = duration;
    trigger.SpecialBoneIndex = bone;
    trigger.AttachmentPointNameHash = hash;
    trigger.Data[0] = uint32_t(ref);
    return trigger;
}

constexpr uint32_t kNoBone = UINT32_MAX;

TEST(TimelineTriggers, ReportedInEveryUpdateThatOverlapsTheActiveSpan)
{
    TriggerWorld w;
    w.AddTimeline(2.0f, {Make(0.5f, 0.2f)});
    w.Play(0.0f);
    // The active span is 0.5 to 0.7 in a repetition of 2 seconds. Touching its end counts (0.7 to
    // 0.8), but an interval that stops exactly at its start does not (0.2 to 0.5). Later clock
    // times wrap: 6.69 to 6.8 is local 0.69 to 0.8 in repetition 3.
    struct Case
    {
        float previous, current;
        int32_t loop; // -1: not reported
    } const cases[] = {
        {0.4f, 0.6f, 0},  {0.55f, 0.6f, 0},  {0.7f, 0.8f, 0}, {0.6f, 0.55f, 0},  {0.2f, 0.5f, -1},
        {0.2f, 0.4f, -1}, {0.75f, 0.9f, -1}, {2.4f, 2.6f, 1}, {2.0f, 2.45f, -1}, {6.69f, 6.8f, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.previous << " -> " << c.current);
        const std::vector<Reported> got = w.Report(c.previous, c.current);
        if (c.loop < 0)
        {
            EXPECT_TRUE(got.empty());
            continue;
        }
        EXPECT_EQ(got, (std::vector<Reported>{{0, 0, c.loop, -1, 0}}));
        EXPECT_EQ(w.events[0].bReversed, c.previous > c.current ? 1 : 0);
        // The position is the time since the state started and is not wrapped: 2.6 stays 2.6
        // although the local time is 0.6.
        EXPECT_FLOAT_EQ(w.events[0].fPosition, c.current);
        EXPECT_EQ(w.events[0].fWeight, 1.0f);
        EXPECT_EQ(w.events[0].nTriggerCount, 1u);
        EXPECT_EQ(w.events[0].pFirstTrigger, w.Set().Triggers.Data());
    }
}

TEST(TimelineTriggers, ANegativeStartTimeCountsAsZero)
{
    TriggerWorld w;
    w.AddTimeline(2.0f, {Make(-0.5f, 0.1f)});
    w.Play(1.0f); // local time 0 at clock 1
    // Local 0.05 to 0.08 meets the span only if it runs from 0 to 0.1. Taken literally, the span
    // would end at -0.4 and nothing would be reported.
    EXPECT_EQ(w.Report(1.05f, 1.08f).size(), 1u);
    EXPECT_TRUE(w.Report(1.2f, 1.3f).empty());
}

TEST(TimelineTriggers, AWrapTestsTheEndingRepetitionThenOnlyEarlierTriggers)
{
    TriggerWorld w;
    // The order in the list matters here, not just the times: trigger 2 starts at 0.08, early in
    // the repetition, but comes after trigger 1 in the list. That is why the first interval leaves
    // it out although local time reaches 0.1.
    w.AddTimeline(2.0f, {Make(0.05f, 0.01f), Make(1.95f, 0.01f), Make(0.08f, 0.01f)});
    w.Play(0.0f);
    // Trigger 1 ends the old repetition; in the new one only trigger 0 is before it.
    EXPECT_EQ(w.Report(1.9f, 2.1f), (std::vector<Reported>{{0, 1, 0, -1, 0}, {0, 0, 1, -1, 0}}));
    // Nothing in the ending repetition: the new one tests every trigger.
    EXPECT_EQ(w.Report(1.97f, 2.1f), (std::vector<Reported>{{0, 0, 1, -1, 0}, {0, 2, 1, -1, 0}}));
    // The ending repetition has no upper bound: a trigger past the new local time still counts.
    TriggerWorld late;
    // The start of 5 lies beyond the 2 second duration, so local time never reaches it and only a
    // wrap reports the trigger.
    late.AddTimeline(2.0f, {Make(5.0f, 0.5f)});
    late.Play(0.0f);
    EXPECT_EQ(late.Report(1.9f, 2.05f), (std::vector<Reported>{{0, 0, 0, -1, 0}}));
    EXPECT_TRUE(late.Report(0.1f, 0.2f).empty());
}

TEST(TimelineTriggers, ANeverEndingTriggerAfterTheFirstRepetitionIsReportedEveryUpdate)
{
    TriggerWorld w;
    w.AddTimeline(2.0f, {Make(1.5f, -1.0f)});
    w.Play(0.0f);
    struct Case
    {
        float previous, current;
        // In repetition 0 the trigger waits for its start at 1.5. From 2.1 to 2.2 the local time
        // is only 0.1 to 0.2, yet it is reported, since it has been running since the repetition
        // before.
        int32_t loop;
    } const cases[] = {{0.1f, 0.2f, -1}, {1.6f, 1.7f, 0}, {2.1f, 2.2f, 1}, {4.0f, 4.1f, 2}};
    for (const Case& c : cases)
    {
        const std::vector<Reported> got = w.Report(c.previous, c.current);
        if (c.loop < 0)
            EXPECT_TRUE(got.empty()) << c.previous;
        else
            EXPECT_EQ(got, (std::vector<Reported>{{0, 0, c.loop, -1, 0}})) << c.previous;
    }
}

TEST(TimelineTriggers, TransfersPlacementsAndDisabledBones)
{
    TriggerWorld w;
    // Of the transfers, only the last has a usable reference: -1 and 7 fall outside the seven
    // triggers (0 to 6), so those two keep their own bone 1. The one that refers to trigger 0
    // takes over bone 2 and hash 0xA2 but is still reported as trigger 3.
    w.AddTimeline(2.0f, {Make(0, -1, 2, 0xA2), Make(0, -1, 1, 0xA1, TimelineSet::Transfer, -1),
                         Make(0, -1, 1, 0xA1, TimelineSet::Transfer, 7), Make(0, -1, 1, 0xA1, TimelineSet::Transfer, 0),
                         Make(0, -1, 1, 0xBAD), // no such attachment point
                         Make(0, -1, 5, 0xA5),  // no such bone
                         Make(0, -1, kNoBone, 0)});
    w.Play(0.0f);
    EXPECT_EQ(w.Report(0.1f, 0.2f),
              (std::vector<Reported>{
                  {0, 0, 0, 2, 0xA2}, {0, 1, 0, 1, 0xA1}, {0, 2, 0, 1, 0xA1}, {0, 3, 0, 2, 0xA2}, {0, 6, 0, -1, 0}}));
    // The instance's block starts after its root matrix.
    EXPECT_EQ(w.events[0].pPlacement, w.matrices.data() + 1 + 2);
    EXPECT_EQ(w.events[1].pPlacement, w.matrices.data() + 1 + 1);
    // A trigger without a bone is placed at the first matrix of the block.
    EXPECT_EQ(w.events[4].pPlacement, w.matrices.data() + 1);
    // Drops triggers 1 and 2, which sit on bone 1. Trigger 3 names bone 1 too but stays, because
    // the bone it ends up with is 2.
    w.table.SetBoneEnabled(0, 1, false);
    EXPECT_EQ(w.Report(0.1f, 0.2f), (std::vector<Reported>{{0, 0, 0, 2, 0xA2}, {0, 3, 0, 2, 0xA2}, {0, 6, 0, -1, 0}}));
    // Without a matrix buffer the triggers are still reported, unplaced.
    w.events.clear();
    w.table.ReportTimelineTriggers(nullptr, 0.1f, 0.2f, Collect, &w.events);
    // Bone 1 is still disabled, so the same three triggers remain. The assertion stops the test
    // before an empty vector is indexed.
    ASSERT_EQ(w.events.size(), 3u);
    EXPECT_EQ(w.events[0].pPlacement, nullptr);
}

TEST(TimelineTriggers, CrossFadeWeightsAndLowWeightSides)
{
    TriggerWorld w;
    // The long duration keeps all clock times used here in repetition 0, so no wrap adds reports.
    w.AddTimeline(100.0f, {Make(0, -1)});
    w.Play(0.0f, 1.0f);
    EXPECT_EQ(w.Report(5.0f, 6.0f).size(), 1u); // no previous state: the current side alone
    EXPECT_EQ(w.events[0].fWeight, 1.0f);
    w.Play(10.0f, 1.0f);
    // Halfway through the 1 second fade both states report, the new one first, each with weight
    // 0.5.
    ASSERT_EQ(w.Report(10.25f, 10.5f).size(), 2u);
    EXPECT_FLOAT_EQ(w.events[0].fWeight, 0.5f);
    EXPECT_FLOAT_EQ(w.events[1].fWeight, 0.5f);
    EXPECT_FLOAT_EQ(w.events[1].fPosition, 10.5f); // the old state started at 0
    // The new state has a weight of only about 0.0005 here and is left out, so the single event
    // belongs to the old state.
    ASSERT_EQ(w.Report(10.0f, 10.0005f).size(), 1u);
    // Floats near 10 are about 1e-6 apart, so the fade fraction is not exact and needs a
    // tolerance.
    EXPECT_NEAR(w.events[0].fWeight, 0.9995f, 1e-5f);
    // The fade ended at clock 11, which leaves the new state alone with full weight.
    EXPECT_EQ(w.Report(11.0f, 12.0f).size(), 1u);
    EXPECT_EQ(w.events[0].fWeight, 1.0f);
}

TEST(TimelineTriggers, HiddenInstancesReportOnlyWhenAlwaysEvaluated)
{
    for (uint32_t flags : {0u, uint32_t(ModelInstanceTable::kAlwaysEvaluate)})
    {
        TriggerWorld w(false, flags);
        w.AddTimeline(2.0f, {Make(0, -1)});
        w.Play(0.0f);
        w.table.SetMeshVisible(0, 0, false);
        EXPECT_EQ(w.Report(0.1f, 0.2f).size(), flags != 0 ? 1u : 0u) << flags;
        // Shown again first, so that the next check depends on the mask alone.
        w.table.SetMeshVisible(0, 0, true);
        const ModelInstanceTable::MaskUpdate mask{0, 0x2}; // meets no part's mask
        w.table.SetInstanceMasks(&mask, 1);
        EXPECT_EQ(w.Report(0.1f, 0.2f).size(), flags != 0 ? 1u : 0u) << flags;
    }
}

TEST(TimelineTriggers, UnmappableTimelinesAndTimesReportNothing)
{
    for (float duration : {0.0f, -1.0f, std::nanf(""), INFINITY})
    {
        SCOPED_TRACE(duration);
        TriggerWorld w(true);
        // The bad timeline comes first, so the good one is timeline 1. Its trigger is reported as
        // 0, counted within its timeline, although it is at index 1 in the set.
        w.AddTimeline(duration, {Make(0, -1)});
        w.AddTimeline(2.0f, {Make(0, -1)});
        w.Play(0.0f);
        // The sound timeline of the same instance is unaffected.
        EXPECT_EQ(w.Report(0.1f, 0.2f), (std::vector<Reported>{{1, 0, 0, -1, 0}}));
        EXPECT_EQ(w.table.GetSkippedTimelineCount(), 1u);
        // The skip counter adds up over updates: one bad timeline raises it by one in each.
        EXPECT_EQ(w.Report(0.2f, 0.3f).size(), 1u);
        EXPECT_EQ(w.table.GetSkippedTimelineCount(), 2u);
        EXPECT_TRUE(w.Report(std::nanf(""), 0.3f).empty());
        EXPECT_TRUE(w.Report(0.3f, -INFINITY).empty());
    }
    // A run of triggers past the set is passed over too.
    TriggerWorld w;
    w.AddTimeline(2.0f, {Make(0, -1)});
    // The set holds one trigger, so a run of five leaves it. The whole timeline is skipped rather
    // than cut down to the trigger that exists.
    w.Set().Timelines[0].TriggerCount = 5;
    w.Play(0.0f);
    EXPECT_TRUE(w.Report(0.1f, 0.2f).empty());
    EXPECT_EQ(w.table.GetSkippedTimelineCount(), 1u);
}
// Finds the script next to this source file, so the test needs the source tree at run time. If the
// compiler was given a relative path, the result is relative to the working directory.
std::string OraclePath()
{
    const std::string file = __FILE__;
    return file.substr(0, file.rfind('/')) + "/Data/trigger_oracle.py";
}

// A grid of triggers and intervals (forwards, backwards, across one or more repetitions) whose
// reports the Python reference selects on its own.
TEST(TimelineTriggers, SelectionMatchesThePythonReference)
{
    const std::vector<std::pair<float, float>> triggers = {{0.05f, 0.01f}, {0.5f, 0.2f},   {-0.5f, 0.1f}, {1.5f, -1.0f},
                                                           {1.95f, 0.01f}, {0.08f, 0.01f}, {5.0f, 0.5f}};
    const float intervals[][2] = {{0.4f, 0.6f}, {0.6f, 0.45f}, {1.9f, 2.1f},  {1.97f, 2.1f}, {0.1f, 4.3f},
                                  {2.1f, 2.2f}, {3.9f, 3.2f},  {0.0f, 0.01f}, {6.6f, 6.71f}, {1.2f, 1.2f}};
    std::string cases;
    char number[64];
    for (const float duration : {2.0f, 0.75f})
        for (const auto& interval : intervals)
        {
            TriggerWorld w;
            std::vector<TimelineSet::Trigger> set;
            std::string list;
            for (const auto& [start, length] : triggers)
            {
                set.push_back(Make(start, length));
                // Nine significant digits are enough to restore a float exactly, so the script
                // works on the same values as the table.
                std::snprintf(number, sizeof(number), "%s[%.9g, %.9g]", list.empty() ? "" : ", ", double(start),
                              double(length));
                list += number;
            }
            w.AddTimeline(duration, set);
            w.Play(0.0f);
            std::string got;
            for (const Reported& r : w.Report(interval[0], interval[1]))
                got += (got.empty() ? "[" : ", [") + std::to_string(r.trigger) + ", " + std::to_string(r.loop) + "]";
            std::snprintf(number, sizeof(number), "%.9g, \"interval\": [%.9g, %.9g]", double(duration),
                          double(interval[0]), double(interval[1]));
            cases += "{\"triggers\": [" + list + "], \"duration\": " + number + ", \"got\": [" + got + "]}\n";
        }
    // A writable array, because mkstemp replaces the X characters in place. The resulting name is
    // then used for the script and for the removal.
    char path[] = "/tmp/trigger-cases-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const bool written = write(fd, cases.data(), cases.size()) == ssize_t(cases.size());
    // Closed before the check, so the descriptor is released whether or not the write succeeded.
    close(fd);
    ASSERT_TRUE(written);
    // Error output is merged into the pipe, so a Python traceback or a missing interpreter shows
    // up in the failure message.
    FILE* pipe = popen(("python3 '" + OraclePath() + "' '" + path + "' 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char line[1024];
    // Reads to the end before pclose. A line longer than the buffer arrives in pieces that join up
    // again here.
    while (std::fgets(line, sizeof(line), pipe) != nullptr)
        output += line;
    const int status = pclose(pipe);
    std::remove(path);
    EXPECT_EQ(status, 0) << output;
}
} // namespace TimelineTriggerTests
