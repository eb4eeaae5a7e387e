#include <atomic>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "PlayerStatsRig.h"
#include "Platform/Time.h"
#include "ResponseLimit.h"
#include "TamberTestSupport.h"
#include "TelemetryRig.h"
#include "Tamber/API/DataServiceTable.h"
#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/TimerCommand.h"
#include "Tamber/Rest/HttpTransport.h"

namespace PlayerStatsFlushTests {

using namespace PlayerStatsTest;
using tamber::Container;
using tamber::PlayerStats;
using tamber::staticstring;
using Group = PlayerStats::Group;

tamber::string Text(const char* text)
{
    return tamber::string(text);
}

// {"values": {group: {stat: {"value": v}}}} as a direct call hands it in.
Owned Values(const std::string& groups)
{
    return Parse(R"({"values": )" + groups + "}");
}

// Runs a Python check over the fake service's request log; the script sees the statistics
// requests as `sets` and `resets` (bodies parsed) and must exit 0.
bool CheckLog(TamberTest::FakeServices& rig, const std::string& check)
{
    const std::string script =
        "import json, sys\n"
        "log = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]\n"
        "bodies = [json.loads(r['body']) for r in log if r.get('event') == 'request' and r['body']]\n"
        "sets = [b for b in bodies if b['header']['action'] == 'stats.values.set']\n"
        "resets = [b for b in bodies if b['header']['action'] == 'stats.values.reset']\n" +
        check + "\n";
    const std::string path = rig.folder() + "/check.py";
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        return false;
    std::fputs(script.c_str(), file);
    std::fclose(file);
    const std::string command = "python3 " + path + " " + rig.folder() + "/requests.jsonl";
    return std::system(command.c_str()) == 0;
}

std::string sentValues(StatsRig&, Container& request)
{
    Container* values = nullptr;
    if (request.findContainer(staticstring::literal("values"), values) == Container::end() || values == nullptr)
        return "<none>";
    return Json(*values);
}

// A scripted "values.set" or "values.reset" answer naming every sent stat.
const char* kTaken = R"({"stats": {}})";

struct FlushRig : StatsRig {
    void SetUp() override
    {
        StatsRig::SetUp();
        if (rig == nullptr)
            return;
        rig->script(std::string(R"("/stats": )") + kTaken);
    }
    Group& held(const char* id)
    {
        Group* group = stats->groupList().findGroup(Text(id));
        EXPECT_NE(group, nullptr) << id;
        static Group none;
        return group != nullptr ? *group : none;
    }
    int32_t flush() { return stats->FlushQueue(0, 6000, nullptr, nullptr, nullptr); }
};

TEST_F(FlushRig, QueueingFoldsValuesIntoTheNamedGroups)
{
    holdGroups(
        "[" +
        group("A1", "alpha", 1,
              "[" + stat("i", "sum", "long", "0", "0", false) + ", " + stat("r", "sum", "double", "0", "0", false) +
                  ", " + stat("m", "avg", "double", "[0, 0]", "[0, 0]", false) + "]") +
        ", " + group("B1", "beta", 1, "[]", R"({"supportCustomFields": 1})") + ", " +
        group("C1", "gamma", 1, "[" + stat("g", "sum", "long", "0", "0", false) + "]", R"({"allowSetValues": false})") +
        "]");
    const auto accumulated = [&](const char* id) { return held(id).m_property.m_flushSettings.m_statsAccumulated; };
    const struct {
        const char* name;
        std::string values;
        int32_t result;
        const char* log;
    } rows[] = {
        {"only an unknown group", R"({"nobody": {"i": {"value": 1}}})", 3,
         "Ignoring _queueStats with StatGroup name=[nobody] because it is an unknown StatGroup"},
        {"a known group, unknown stats", R"({"alpha": {"x": {"value": 1}, "y": {"value": 2}}})", 0,
         "Could not find stat=[x] in the available schema. Ignoring it."},
        {"a group that takes no values", R"({"gamma": {"g": {"value": 1}}})", 3,
         "Ignoring queueStat on group=[gamma] since isAllowSet is false."},
        {"a real into an integer stat", R"({"alpha": {"i": {"value": 2.7}}})", 0, "Queuing stat=[i] with value=[2]"},
        {"an integer into a real stat", R"({"alpha": {"r": {"value": 3}}})", 0,
         "Queuing stat=[r] with value=[3.000000]"},
        {"a counted average", R"({"alpha": {"m": {"value": 9.0, "count": 3}}})", 0,
         "Queuing stat=[m] with value=[9.000000] and count=[3]"},
        {"a custom field", R"({"beta": {"custom": {"value": 5}}})", 0, "Creating stat=[custom] in group=[beta]"},
        {"broken entries", R"({"alpha": {"i": 4, "r": {"count": 1}}})", 0,
         "Invalid (missing) Container passed to PlayerStats::_queueStat for group=[alpha] and stat=[i]- Ignoring."},
    };
    for (const auto& row : rows) {
        Owned values = Values(row.values);
        EXPECT_EQ(stats->QueueStats(0, 6001, nullptr, values.get(), nullptr), row.result) << row.name;
        EXPECT_TRUE(TamberTest::logHas(row.log)) << row.name;
    }
    Group& alpha = held("A1");
    EXPECT_EQ(alpha.m_queue.findInteger(Text("i"))->getLocalValue(), 2);
    EXPECT_EQ(alpha.m_queue.findReal(Text("r"))->getLocalValue(), 3.0);
    EXPECT_EQ(alpha.m_queue.findReal(Text("m"))->m_localCount, 3);
    EXPECT_FALSE(alpha.m_queue.hasStat(Text("x")));
    EXPECT_EQ(accumulated("A1"), 3u) << "a call that changed nothing is no change";
    EXPECT_EQ(accumulated("C1"), 0u);
    const auto* custom = held("B1").m_queue.findReal(Text("custom"));
    ASSERT_NE(custom, nullptr);
    EXPECT_TRUE(custom->m_settings.isUserDefined);
    EXPECT_EQ(custom->m_psat, tamber::PSAT_Sum);
    EXPECT_EQ(custom->getLocalValue(), 5);
    EXPECT_TRUE(stats->groupList().isCacheDirty());

    // Ten stats in one call are one change.
    holdGroups("[" + group("A1", "alpha", 1, "[]", R"({"supportCustomFields": 1})") + "]");
    std::string ten;
    for (int i = 0; i < 10; ++i)
        ten += (i == 0 ? "" : ", ") + std::string("\"s") + std::to_string(i) + "\": {\"value\": 1}";
    Owned values = Values(R"({"alpha": {)" + ten + "}}");
    EXPECT_EQ(stats->QueueStats(0, 6002, nullptr, values.get(), nullptr), 0);
    EXPECT_EQ(accumulated("A1"), 1u);
    EXPECT_EQ(held("A1").m_queue.size(), 10u);
    Owned none = Parse(R"({"other": {}})");
    EXPECT_EQ(stats->QueueStats(0, 6003, nullptr, none.get(), nullptr), -103);
}

// The decision of one group at each second, by the settings: threshold, flood control, period.
TEST(FlushDecision, ThresholdFloodControlAndPeriod)
{
    TamberTest::captureLog();
    PlayerStats::Settings settings;
    const auto run = [&](PlayerStats::FlushSettings flush, bool busy, int32_t seconds) {
        for (int32_t second = 0; second <= seconds; ++second) {
            if (busy && second > 0)
                ++flush.m_statsAccumulated;
            if (flush.shouldFlush(settings, kNow + second))
                return second;
        }
        return -1;
    };
    PlayerStats::FlushSettings counted;
    counted.m_flushOnCount = 2;
    counted.m_flushPeriodicallyInSeconds = 0;
    counted.m_statsAccumulated = 2;
    EXPECT_EQ(run(counted, false, 30), 3) << "a quiet group: 3 s with no new values";
    EXPECT_TRUE(TamberTest::logHas("threshold=[2] and flood control has reached 3 seconds with no new events"));
    EXPECT_EQ(run(counted, true, 30), 10) << "a busy group: the 10 s maximum";
    EXPECT_TRUE(TamberTest::logHas("threshold=[2] and flood control has reached a maximum 10 seconds"));
    settings.statsFlushSettingsUseFloodControl = false;
    EXPECT_EQ(run(counted, false, 30), 0) << "without flood control at once";
    settings.statsFlushSettingsUseFloodControl = true;
    PlayerStats::FlushSettings off = counted;
    off.m_flushOnCount = 0;
    off.m_statsAccumulated = 100000;
    EXPECT_EQ(run(off, false, 30), -1) << "threshold 0 switches the count rule off";
    PlayerStats::FlushSettings manual;
    manual.m_manualFlush = true;
    EXPECT_EQ(run(manual, false, 0), 0);

    // The period counts only ticks with dirty stats, and only when something is owed.
    PlayerStats::FlushSettings period;
    period.m_flushPeriodicallyInSeconds = 120;
    period.m_msSinceLastFlush = 119000;
    period.m_statsAccumulated = 1;
    EXPECT_FALSE(period.shouldFlush(settings, kNow));
    period.m_msSinceLastFlush = 120000;
    EXPECT_TRUE(period.shouldFlush(settings, kNow));
    period.m_statsAccumulated = 0;
    EXPECT_FALSE(period.shouldFlush(settings, kNow));
    period.m_statsAccumulated = 1;
    period.m_flushPeriodicallyInSeconds = INT64_MAX;
    period.m_msSinceLastFlush = UINT64_MAX;
    EXPECT_FALSE(period.shouldFlush(settings, kNow)) << "a period beyond counting never comes";
}

TEST_F(FlushRig, TheTickFlushesAfterThePeriodOfDirtyTicks)
{
    holdGroups("[" +
               group("A1", "alpha", 1, "[" + stat("k", "sum", "long", "0", "0", false) + "]",
                     R"({"flushPeriodicallyInSeconds": 120})") +
               "]");
    Owned values = Values(R"({"alpha": {"k": {"value": 4}}})");
    ASSERT_EQ(stats->QueueStats(0, 6004, nullptr, values.get(), nullptr), 0);
    for (int32_t second = 1; second < 120; ++second) {
        Platform::SetFixedTimeForTests(kNow + second);
        stats->_tick();
    }
    EXPECT_FALSE(TamberTest::logHas("PlayerStats::FlushQueue(08800000): Command"));
    Platform::SetFixedTimeForTests(kNow + 120);
    stats->_tick();
    EXPECT_TRUE(TamberTest::logHas("Will flush since number of ms since last flush=[120000 ms]"));
    ASSERT_TRUE(pumpUntil([&] { return TamberTest::logHas("CacheManager::saveCache (if dirty)"); }));
    ASSERT_TRUE(TamberTest::waitUntil([&] { return rig->requestCount("/stats") == 1; }));
    EXPECT_EQ(sentValues(*this, *lastRequest()), R"({"k":4})");
}

TEST_F(FlushRig, TheRequestHoldsEachDirtyStatsEntry)
{
    holdGroups(
        "[" +
        group("A1", "alpha", 1,
              "[" + stat("a", "null", "long", "5", "1", true) + ", " + stat("b", "min", "long", "3", "8", true) + ", " +
                  stat("c", "max", "long", "9", "4", true) + ", " + stat("d", "sum", "double", "15.5", "10", true) +
                  ", " + stat("e", "avg", "double", "[12.0, 3]", "[5.0, 1]", true) + ", " +
                  R"({"name": "f", "operation": "sum", "numericType": "double", "localValue": 5, "serverValue": 0,
                             "isDirty": true, "isUserDefined": true}, )" +
                  stat("g", "sum", "long", "2", "2", false) + "]") +
        "]");
    EXPECT_EQ(flush(), 2);
    EXPECT_TRUE(CheckLog(*rig, R"(
assert len(sets) == 1, sets
values = sets[0]['values']
assert sets[0]['params'] == {'statGroupId': 'A1'}
assert values == {'a': 5, 'b': 3, 'c': 9, 'd': 5.5, 'e': [7.0, 2], 'f': {'sum': 5.0}}, values
assert [type(values[k]) for k in 'abc'] == [int, int, int] and type(values['d']) is float
assert type(values['e'][0]) is float and type(values['e'][1]) is int
)"));
    Group& alpha = held("A1");
    EXPECT_FALSE(alpha.m_queue.hasDirtyStats());
    EXPECT_EQ(alpha.m_queue.findReal(Text("d"))->getServerValue(), 15.5);
    EXPECT_EQ(alpha.m_queue.findReal(Text("e"))->m_serverCount, 3);
    EXPECT_EQ(alpha.m_queue.findInteger(Text("b"))->getServerValue(), 3);
    EXPECT_TRUE(TamberTest::logHas("Flushing stat=[f] with user defined operation=[sum]"));
    EXPECT_TRUE(TamberTest::logHas("Skipping stat=[g] because it is not dirty"));
}

TEST_F(FlushRig, WhoMayFlushAndWhenNothingIsSent)
{
    const std::string dirtyGroup = "[" + stat("k", "sum", "long", "3", "0", true) + "]";
    holdGroups("[" + group("A1", "alpha", 1, dirtyGroup, R"({"allowServerFlush": false})") + "]");
    EXPECT_EQ(flush(), 3) << "no group may flush";
    EXPECT_TRUE(TamberTest::logHas("[object cache dirty]")) << "its dirty stats are kept in the cache";

    holdGroups("[" + group("A1", "alpha", 1, dirtyGroup) + ", " +
               group("B1", "beta", 1, dirtyGroup, R"({"allowServerFlush": false})") + "]");
    sso->m_sessionStatus.isCached = true;
    EXPECT_EQ(flush(), -1) << "not logged in online";
    EXPECT_EQ(rig->requestCount("/stats"), 0);
    EXPECT_TRUE(TamberTest::logHas("CacheManager::saveCache (if dirty)"));
    sso->m_sessionStatus.isCached = false;
    EXPECT_EQ(flush(), 2);
    EXPECT_EQ(rig->requestCount("/stats"), 1) << "the group that may not flush sends nothing";
    EXPECT_TRUE(TamberTest::logHas("PlayerStats::_flushQueue skipping group beta due to server flush disabled"));
    EXPECT_TRUE(held("B1").m_queue.hasDirtyStats());
    EXPECT_FALSE(held("A1").m_queue.hasDirtyStats());
    EXPECT_EQ(flush(), 2) << "nothing left to send";
    EXPECT_TRUE(TamberTest::logHas("PlayerStats::_flushQueue - Nothing to flush"));

    // Two groups, the first one's request failing: the call reports the failure.
    holdGroups("[" + group("A1", "alpha", 1, dirtyGroup) + ", " + group("C1", "gamma", 1, dirtyGroup) + "]");
    rig->script(std::string(R"("/stats": [{"status": 500}, )") + kTaken + "]");
    EXPECT_EQ(flush(), -1);
    EXPECT_TRUE(held("A1").m_queue.hasDirtyStats());
    EXPECT_FALSE(held("C1").m_queue.hasDirtyStats());
}

TEST_F(FlushRig, TheAnswerIsReconciledWithWhatWasSent)
{
    const std::string stats3 =
        "[" + stat("a", "sum", "long", "3", "0", true) + ", " + stat("b", "sum", "long", "4", "0", true) + "]";
    const struct {
        const char* name;
        std::string reply;
        bool confirmed;
        const char* log;
    } rows[] = {
        {"a sent stat left out", R"({"stats": {"leave_out": ["a"]}})", true,
         "Asked to set stat=[a] but server did not update it according to its response."},
        {"a stat never sent", R"({"stats": {"add": ["zz"]}})", true,
         "Server said it updated stat=[zz] but it was never asked to."},
        {"no result", R"({"json": {"header": {"code": 0}}})", true, nullptr},
        {"result a string", answer(R"("done")"), false, "is no answer; the stats stay dirty"},
        {"result an array", answer(R"(["a", "b"])"), false, "is no answer; the stats stay dirty"},
    };
    for (const auto& row : rows) {
        holdGroups("[" + group("A1", "alpha", 1, stats3) + "]");
        rig->script(R"("/stats": )" + row.reply);
        EXPECT_EQ(stats->_flushQueue(6005), -102) << row.name;
        const auto* a = held("A1").m_queue.findInteger(Text("a"));
        EXPECT_EQ(a->m_isDirty, !row.confirmed) << row.name;
        EXPECT_EQ(a->getServerValue(), row.confirmed ? 3 : 0) << row.name;
        if (row.log != nullptr) {
            EXPECT_TRUE(TamberTest::logHas(row.log)) << row.name;
        }
    }
}

// Broken exchanges confirm nothing: the stats stay dirty and the marks set, for the next flush.
TEST_F(FlushRig, HostileAnswersLoseNothing)
{
    const std::string groups = "[" +
                               group("A1", "alpha", 1,
                                     "[" + stat("a", "sum", "long", "3", "0", true, true) + ", " +
                                         stat("b", "sum", "long", "2", "2", false) + "]") +
                               "]";
    const struct {
        const char* name;
        std::string reply;
    } rows[] = {
        {"not json", R"({"body": "<html>nope</html>"})"},
        {"empty body", R"({"body": ""})"},
        {"cut at 1", R"({"json": {"header": {"code": 0}, "result": {"a": true}}, "cut_after": 1})"},
        {"cut at 30", R"({"json": {"header": {"code": 0}, "result": {"a": true}}, "cut_after": 30})"},
        {"closed", R"({"close": true})"},
        {"over the limit", TamberTest::kOverLimitReply},
        {"stalled", R"({"delay_ms": 900, "json": {"header": {"code": 0}, "result": {"a": true}}})"},
        {"service error", R"({"json": {"header": {"code": -3000, "detailedCode": -3002}, "result": {"a": true}}})"},
    };
    TamberTest::lowerResponseLimit();
    for (const auto& row : rows) {
        holdGroups(groups);
        const bool stalled = std::string(row.name) == "stalled";
        tamber::Rest::setTimeoutsForTests(1000, stalled ? TamberTest::kStalledRequestMs : 1000);
        rig->script(R"("/stats": )" + row.reply);
        const std::string before = heldGroups();
        EXPECT_LT(stats->_flushQueue(6006), 0) << row.name;
        EXPECT_EQ(heldGroups(), before) << row.name;
        EXPECT_LT(stats->_flushReset(6007), 0) << row.name;
        EXPECT_EQ(heldGroups(), before) << row.name;
    }
}

TEST_F(FlushRig, ResetsWholeGroupsAndNamedStats)
{
    const std::string groups =
        "[" +
        group("A1", "alpha", 1,
              "[" + stat("s", "sum", "long", "7", "4", true) + ", " + stat("n", "null", "double", "3", "3", false) +
                  "]") +
        ", " +
        group("B1", "beta", 1, "[" + stat("x", "sum", "long", "7", "7", false) + "]",
              R"({"allowResetValues": false})") +
        ", " + group("C1", "gamma", 1, "[" + stat("v", "avg", "double", "[12.0, 3]", "[12.0, 3]", false) + "]") + "]";
    holdGroups(groups);
    Owned all = Parse(R"({"values": {}})");
    EXPECT_EQ(stats->resetValues(0, 6010, nullptr, all.get(), nullptr), 0);
    EXPECT_TRUE(TamberTest::logHas("Group=[beta] cannot be reset. No Permission. Ignoring."));
    EXPECT_TRUE(CheckLog(*rig, R"(
assert [r['params']['statGroupId'] for r in resets] == ['A1', 'C1'], resets
assert all(r['values'] == {} for r in resets), resets
)"));
    const auto* s = held("A1").m_queue.findInteger(Text("s"));
    EXPECT_EQ(s->getLocalValue(), 0);
    EXPECT_EQ(s->getServerValue(), 0);
    EXPECT_FALSE(s->m_isDirty);
    EXPECT_FALSE(s->m_isReset) << "the service took the reset";
    EXPECT_EQ(held("B1").m_queue.findInteger(Text("x"))->getLocalValue(), 7);

    // Named stats: the caller's values as given, stored in the stat's own type.
    holdGroups(groups);
    rig->reset();
    rig->script(std::string(R"("/stats": )") + kTaken);
    Owned named = Parse(R"({"values": {"alpha": {"s": {"value": 2.5}, "n": {"value": 10}, "nope": {"value": 1},
                                                   "bad": 3},
                                       "gamma": {"v": {"value": 6}}, "nobody": {}}})");
    EXPECT_EQ(stats->resetValues(0, 6011, nullptr, named.get(), nullptr), 0);
    EXPECT_TRUE(CheckLog(*rig, R"(
assert len(resets) == 2, resets
alpha, gamma = resets
assert alpha['values'] == {'s': 2.5, 'n': 10} and type(alpha['values']['n']) is int, alpha
assert gamma['values'] == {'v': [6, 0]}, gamma
)"));
    s = held("A1").m_queue.findInteger(Text("s"));
    EXPECT_EQ(s->getLocalValue(), 2);
    EXPECT_EQ(s->getServerValue(), 2);
    EXPECT_TRUE(s->m_isDirty) << "a named reset leaves the dirty mark as it was";
    EXPECT_FALSE(s->m_isReset);
    EXPECT_EQ(held("A1").m_queue.findReal(Text("n"))->getLocalValue(), 10.0);
    EXPECT_EQ(held("C1").m_queue.findReal(Text("v"))->m_localCount, 0);
    EXPECT_TRUE(TamberTest::logHas("Unknown statName [nope] in statGroup [alpha]. Ignoring."));
    EXPECT_TRUE(
        TamberTest::logHas("Ignoring stat entry for group=[alpha], stat=[bad] since the Container is invalid."));
    EXPECT_TRUE(TamberTest::logHas("Can't find group=[nobody], ignoring."));

    Owned nothing = Parse(R"({"values": {"beta": {}}})");
    EXPECT_EQ(stats->resetValues(0, 6012, nullptr, nothing.get(), nullptr), 0);
    EXPECT_TRUE(TamberTest::logHas("PlayerStats::_resetValues - Not a single group can be reset."));
    Owned missing = Parse(R"({"other": {}})");
    EXPECT_EQ(stats->resetValues(0, 6013, nullptr, missing.get(), nullptr), -103);
}

TEST_F(FlushRig, AResetTheServiceRefusedIsSentByTheTickLater)
{
    holdGroups(
        "[" +
        group("A1", "alpha", 1,
              "[" + stat("s", "sum", "long", "7", "4", true) + ", " + stat("t", "max", "long", "5", "5", false) + "]") +
        ", " + group("C1", "gamma", 1, "[" + stat("v", "sum", "long", "9", "9", false) + "]") + "]");
    rig->script(std::string(R"("/stats": [{"status": 500}, )") + kTaken + "]");
    Owned both = Parse(R"({"values": {"alpha": {}, "gamma": {}}})");
    EXPECT_LT(stats->resetValues(0, 6014, nullptr, both.get(), nullptr), 0);
    EXPECT_TRUE(held("A1").m_queue.findInteger(Text("s"))->m_isReset) << "the marks stay";
    EXPECT_EQ(held("C1").m_queue.findInteger(Text("v"))->getLocalValue(), 9) << "later groups are not reset";

    // A value queued after the reset goes out as part of it.
    Owned more = Values(R"({"alpha": {"s": {"value": 3}}})");
    ASSERT_EQ(stats->QueueStats(0, 6015, nullptr, more.get(), nullptr), 0);
    // One stat no longer marked: flushReset sends the marked ones only.
    held("A1").m_queue.findInteger(Text("t"))->m_isReset = false;
    stats->_tick();
    ASSERT_TRUE(pumpUntil([&] { return TamberTest::logHas("PlayerStats::flushReset PlayerId: fp-p..."); }));
    ASSERT_TRUE(TamberTest::waitUntil([&] { return rig->requestCount("/stats") >= 2; }));
    ASSERT_TRUE(pumpUntil([&] { return TamberTest::logHas("CacheManager::saveCache (if dirty)"); }));
    EXPECT_TRUE(CheckLog(*rig, R"(
assert len(resets) >= 2, resets
assert resets[1]['params'] == {'statGroupId': 'A1'} and resets[1]['values'] == {'s': 3}, resets[1]
)"));
    tamber::ScopedLock hold(stats->groupList().lock());
    const auto* s = held("A1").m_queue.findInteger(Text("s"));
    EXPECT_FALSE(s->m_isReset);
    EXPECT_FALSE(s->m_isDirty);
    EXPECT_EQ(s->getLocalValue(), 3);
    EXPECT_EQ(s->getServerValue(), 3);
}

TEST_F(FlushRig, FlushResetOfWholeAndPartlyMarkedGroups)
{
    holdGroups("[" +
               group("A1", "alpha", 1,
                     "[" + stat("s", "sum", "long", "0", "0", false, true) + ", " +
                         stat("m", "avg", "double", "[6.0, 2]", "[0.0, 0]", true, true) + "]") +
               ", " +
               group("B1", "beta", 1,
                     "[" + stat("u", "sum", "long", "1", "1", false, true) + ", " +
                         stat("w", "sum", "long", "1", "1", false) + "]") +
               "]");
    EXPECT_EQ(stats->flushReset(0, 6016, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(CheckLog(*rig, R"(
assert len(resets) == 2, resets
assert 'values' not in resets[0] and resets[0]['params'] == {'statGroupId': 'A1'}, resets[0]
assert resets[1]['values'] == {'u': 1}, resets[1]
)"));
    const auto* m = held("A1").m_queue.findReal(Text("m"));
    EXPECT_FALSE(m->m_isDirty);
    EXPECT_EQ(m->m_serverCount, 2);
    EXPECT_EQ(stats->flushReset(0, 6017, nullptr, nullptr, nullptr), 3);
    EXPECT_TRUE(TamberTest::logHas("PlayerStats::_flushReset - Nothing to flush"));
    sso->m_sessionStatus.isCached = true;
    EXPECT_EQ(stats->flushReset(0, 6018, nullptr, nullptr, nullptr), -1);
}

// Values queued while the service is down stay dirty in the cache across a restart, and the
// period rule sends them once it is back, though nothing new is queued.
TEST_F(FlushRig, NothingIsLostWhileTheServiceIsDown)
{
    holdGroups("[" +
               group("A1", "alpha", 1, "[" + stat("kills", "sum", "long", "0", "0", false) + "]",
                     R"({"flushPeriodicallyInSeconds": 2, "flushOnCount": 0})") +
               ", " +
               group("B1", "beta", 1, "[" + stat("local", "sum", "long", "0", "0", false) + "]",
                     R"({"allowServerFlush": false, "flushPeriodicallyInSeconds": 2})") +
               "]");
    // Down: nothing listens where the service was.
    stats->m_restUrl = "https://127.0.0.1:1/stats";
    int64_t queued = 0;
    for (int64_t round = 1; round <= 4; ++round) {
        Owned values = Values(R"({"alpha": {"kills": {"value": )" + std::to_string(round * 3) +
                              R"(}}, "beta": {"local": {"value": 1}}})");
        ASSERT_EQ(stats->QueueStats(0, 6020, nullptr, values.get(), nullptr), 0);
        queued += round * 3;
        EXPECT_EQ(stats->FlushQueue(0, 6021, nullptr, nullptr, nullptr), -1);
    }
    EXPECT_TRUE(held("A1").m_queue.hasDirtyStats());
    ASSERT_FALSE(stats->groupList().isCacheDirty()) << "saved after each attempt";

    // The SDK built again over the same product folder; the service is back.
    forgetStats();
    tamber::CacheManager::GetInstance().deinit();
    ASSERT_TRUE(tamber::CacheManager::GetInstance().init());
    stats = tamber::HeapSingleton<PlayerStats>::getInstance();
    add(*stats, PlayerStats::kRow.dependencies, "/stats");
    tamber::TimerCommand::getInstance().removeTimer(PlayerStats::kTimerId);
    rig->script(std::string(R"("/stats#stats.configs.generate": {"json": {"header": {"code": 0}}}, "/stats": )") +
                kTaken);
    stats->onLoggedOn(false);
    ASSERT_TRUE(pumpUntil([] { return TamberTest::logHas("no statGroups in the answer; keeping the local groups"); }));
    {
        tamber::ScopedLock hold(stats->groupList().lock());
        EXPECT_EQ(held("A1").m_property.m_flushSettings.m_statsAccumulated, 1u) << "owed from the cache";
    }
    for (int64_t second = 1; second <= 2; ++second) {
        Platform::SetFixedTimeForTests(kNow + second);
        stats->_tick();
    }
    ASSERT_TRUE(TamberTest::waitUntil([&] {
        for (const auto& request : rig->requests())
            if (request.body.find("stats.values.set") != std::string::npos)
                return true;
        return false;
    }));
    ASSERT_TRUE(pumpUntil([&] { return TamberTest::logHas("PlayerStats::FlushQueue PlayerId: fp-p..."); }));
    EXPECT_TRUE(CheckLog(*rig, "assert sum(s['values'].get('kills', 0) for s in sets) == " + std::to_string(queued) +
                                   ", sets\nassert all(s['params']['statGroupId'] == 'A1' for s in sets), sets"));
}

TEST_F(FlushRig, TheLocalOnlyFlushSavesAndSendsNothing)
{
    holdGroups("[" + group("A1", "alpha", 1, "[" + stat("k", "sum", "long", "3", "0", true) + "]") + "]");
    stats->groupList().setCacheDirty(true);
    EXPECT_EQ(stats->FlushLocalOnlyQueue(0, 6030, nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(stats->groupList().isCacheDirty());
    EXPECT_EQ(rig->requestCount("/stats"), 0);
    // An anonymous account without a player id saves nothing.
    sso->m_sessionStatus.accountType = 1;
    stats->groupList().reset(tamber::string());
    stats->groupList().setCacheDirty(true);
    EXPECT_EQ(stats->FlushLocalOnlyQueue(0, 6031, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(stats->groupList().isCacheDirty());
    const auto asserts = TamberTest::assertExpressions();
    EXPECT_NE(std::find(asserts.begin(), asserts.end(), "!cachePlayerId.empty()"), asserts.end());
}

TEST_F(FlushRig, AdministrationPassesOnlyTheNineKeys)
{
    holdGroups("[" + group("A1", "alpha", 1, "[]") + "]");
    const struct {
        int32_t (PlayerStats::*call)(uint32_t, int32_t, tamber::Completion, Container*, Container*);
        const char* action;
    } calls[] = {
        {&PlayerStats::adminCreateGroup, "stats.statGroup.create"},
        {&PlayerStats::adminUpdateGroup, "stats.statGroup.update"},
        {&PlayerStats::adminGetGroup, "stats.statGroup.get"},
        {&PlayerStats::adminFindGroup, "stats.statGroup.find"},
        {&PlayerStats::adminRemoveGroup, "stats.statGroup.delete"},
    };
    rig->script(R"("/stats": )" + answer(R"({"statGroupId": "A1", "answered": true})"));
    for (const auto& call : calls) {
        Owned input = Parse(R"({"values": {"statGroupId": "A1", "startIndex": 0, "count": 5, "statGroupName": "alpha",
            "version": 2, "criteria": {"name": "a"}, "props": {"allowServerFlush": true}, "values": [1],
            "$set": {"x": 1}, "other": 7, "header": {"action": "no"}}})");
        Container results;
        EXPECT_EQ((stats->*call.call)(0, 6040, nullptr, input.get(), &results), 0) << call.action;
        Owned request = lastRequest();
        EXPECT_NE(Json(*request).find(std::string("\"") + call.action + "\""), std::string::npos) << call.action;
        EXPECT_NE(Json(results).find("\"answered\":true"), std::string::npos) << call.action;
    }
    EXPECT_TRUE(CheckLog(*rig, R"(
for b in bodies:
    assert b['params'] == {'statGroupId': 'A1', 'startIndex': 0, 'count': 5}, b
    assert b['values'] == {'statGroupName': 'alpha', 'version': 2, 'criteria': {'name': 'a'},
                           'props': {'allowServerFlush': True}, 'values': [1], '$set': {'x': 1}}, b
    assert b['header']['action'] != 'no'
)"));
    // No input and no results container: the request still goes, empty.
    EXPECT_EQ(stats->adminFindGroup(0, 6041, nullptr, nullptr, nullptr), 0);
    Owned request = lastRequest();
    EXPECT_EQ(sentValues(*this, *request), "{}");
    // The removed group stays until the service's next list leaves it out.
    EXPECT_NE(stats->groupList().findGroup(Text("A1")), nullptr);
    rig->script(R"("/stats": )" + answer(R"({"statGroups": []})"));
    EXPECT_EQ(stats->getServerConfig(0, 6042, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(stats->groupList().findGroup(Text("A1")), nullptr);
    stats->deinit();
    EXPECT_EQ(stats->adminGetGroup(0, 6043, nullptr, nullptr, nullptr), -111);
}

// Telemetry intake feeding the statistics through the event definitions' "reportStats".
struct BridgeRig : FlushRig {
    void SetUp() override
    {
        FlushRig::SetUp();
        if (rig == nullptr)
            return;
        telemetry = tamber::HeapSingleton<tamber::Telemetry>::getInstance();
        telemetry->deinit();
        telemetry->resetForTests();
        add(*telemetry, tamber::dataServiceRow(tamber::TAMBER_API_Telemetry).dependencies, "/telemetry");
        rig->script(std::string(R"("/telemetry": {"json": {"header": {"code": 0}}}, "/stats": )") + kTaken);
    }
    void TearDown() override
    {
        // The bridge's queued calls answer through this thread's pump: the last ones must finish
        // before the APIs go, or the command thread waits for a pump that never comes while the
        // API's removal waits for the command thread.
        int32_t quietPumps = 0;
        pumpUntil([&] {
            const bool quiet = tamber::ThreadCommand::getInstance().queuedCount() == 0 &&
                               tamber::DispatchCommand::GetInstance().queuedCount() == 0;
            quietPumps = quiet ? quietPumps + 1 : 0;
            return quietPumps >= 20;
        });
        FlushRig::TearDown();
        if (telemetry != nullptr)
            telemetry->resetForTests();
    }
    int32_t configure(const std::string& definitions)
    {
        Container response;
        if (!response.parseJson(
                TelemetryTest::answer("app", "{}", TelemetryTest::group(TelemetryTest::kGroupA, definitions)).c_str()))
            return -999;
        return telemetry->_processServerConfig(response);
    }
    int32_t intake(const std::string& json)
    {
        return telemetry->QueueEvent(Container::fromJsonText(json.c_str()), 0, 0, nullptr);
    }
    tamber::Telemetry* telemetry = nullptr;
};

TEST_F(BridgeRig, MappedFieldsFeedTheirStats)
{
    holdGroups("[" +
               group("A1", "alpha", 1,
                     "[" + stat("kills", "sum", "long", "0", "0", false) + ", " +
                         stat("wins", "sum", "long", "0", "0", false) + ", " +
                         stat("time", "sum", "double", "0", "0", false) + ", " +
                         stat("name", "sum", "long", "0", "0", false) + "]") +
               "]");
    ASSERT_EQ(configure(R"({"name": "Match", "percentSampled": 0, "reportStats": [
        {"statGroupId": "A1", "fields": [{"fromTelemetry": "k", "toStats": "kills"},
                                         {"fromTelemetry": "won", "toStats": "wins"},
                                         {"fromTelemetry": "t", "toStats": "time"},
                                         {"fromTelemetry": "who", "toStats": "name"},
                                         {"fromTelemetry": "k", "toStats": "unknown"},
                                         {"fromTelemetry": "absent", "toStats": "kills"}]},
        {"statGroupId": "Z9", "fields": [{"fromTelemetry": "k", "toStats": "kills"}]},
        {"statGroupId": "A1", "emitOnCondition": {"k": {"$gt": 2}}, "fields": [{"fromTelemetry": "k", "toStats": "kills"}]},
        {"statGroupId": "A1", "emitOnCondition": "{\"k\": {\"$gt\": 2}}", "fields": [{"fromTelemetry": "k", "toStats": "kills"}]},
        {"statGroupId": "A1", "emitOnCondition": "not json", "fields": [{"fromTelemetry": "k", "toStats": "kills"}]}]})"),
              0);
    // Refused by sampling (0 %), after the bridge has fed the stats.
    const int32_t filed = intake(R"({"eventName": "Match", "k": 3, "won": true, "t": 1.5, "who": "me"})");
    EXPECT_NE(filed, 0);
    const int32_t again = intake(R"({"eventName": "Match", "k": 2, "won": false, "t": 0.5})");
    EXPECT_NE(again, 0);
    // Each intake: kills, wins and time from the first entry; the first (k 3) also feeds kills
    // through the same condition given as a container and as JSON text, the second (k 2)
    // through neither. The queued calls answer through the caller's pump.
    ASSERT_TRUE(pumpUntil([&] {
        tamber::ScopedLock hold(stats->groupList().lock());
        return held("A1").m_queue.findReal(Text("time"))->getLocalValue() == 2.0 &&
               held("A1").m_queue.findInteger(Text("kills"))->getLocalValue() == 3 + 3 + 3 + 2;
    }));
    tamber::ScopedLock hold(stats->groupList().lock());
    EXPECT_EQ(held("A1").m_queue.findInteger(Text("wins"))->getLocalValue(), 1) << "true 1, false 0";
    EXPECT_FALSE(held("A1").m_queue.findInteger(Text("name"))->m_isDirty) << "a text member feeds nothing";
    EXPECT_EQ(held("A1").m_property.m_flushSettings.m_statsAccumulated, 8u) << "one call per field";
}

// A reset raises the stat's reset event with what it was reset to (a sum's with 0).
TEST_F(BridgeRig, ResetsRaiseTheirStatsEvents)
{
    holdGroups("[" +
               group("A1", "alpha", 1,
                     R"([{"name": "best", "operation": "max", "numericType": "long", "localValue": 9,
                                "serverValue": 9, "isDirty": false, "clientEmitEventOnReset": "BestReset"},
                               {"name": "total", "operation": "sum", "numericType": "long", "localValue": 9,
                                "serverValue": 9, "isDirty": false, "clientEmitEventOnReset": "TotalReset"},
                               {"name": "seenBest", "operation": "sum", "numericType": "long", "localValue": 0,
                                "serverValue": 0, "isDirty": false},
                               {"name": "seenTotal", "operation": "max", "numericType": "long", "localValue": -1,
                                "serverValue": -1, "isDirty": false}])") +
               "]");
    ASSERT_EQ(configure(R"({"name": "BestReset", "reportStats": [{"statGroupId": "A1",
                               "fields": [{"fromTelemetry": "best", "toStats": "seenBest"}]}]},
                           {"name": "TotalReset", "reportStats": [{"statGroupId": "A1",
                               "fields": [{"fromTelemetry": "total", "toStats": "seenTotal"}]}]})"),
              0);
    Owned named = Parse(R"({"values": {"alpha": {"best": {"value": 7}, "total": {"value": 4}}}})");
    ASSERT_EQ(stats->resetValues(0, 6060, nullptr, named.get(), nullptr), 0);
    ASSERT_TRUE(pumpUntil([&] {
        tamber::ScopedLock hold(stats->groupList().lock());
        return held("A1").m_queue.findInteger(Text("seenBest"))->getLocalValue() == 7 &&
               held("A1").m_queue.findInteger(Text("seenTotal"))->getLocalValue() == 0;
    }));
}

// A stat whose set event feeds the same stat through the bridge while its group is flushed:
// the service receives every queued value exactly once.
TEST_F(BridgeRig, AValueFedDuringItsFlushIsSentByTheNextOne)
{
    holdGroups("[" +
               group("A1", "alpha", 1,
                     R"([{"name": "kills", "operation": "sum", "numericType": "long", "localValue": 0,
                                "serverValue": 0, "isDirty": false, "clientEmitEventOnSet": "KillsSent"}])") +
               "]");
    ASSERT_EQ(configure(R"({"name": "KillsSent", "reportStats": [{"statGroupId": "A1",
        "fields": [{"fromTelemetry": "kills", "toStats": "kills"}]}]})"),
              0);
    Owned values = Values(R"({"alpha": {"kills": {"value": 5}}})");
    ASSERT_EQ(stats->QueueStats(0, 6050, nullptr, values.get(), nullptr), 0);
    static std::atomic<int32_t> done{0};
    done = 0;
    const auto finished = [](int32_t, int32_t, void*) { ++done; };
    for (int32_t flushes = 1; flushes <= 3; ++flushes) {
        // On the command thread, where the event's intake (and the bridge) runs during the flush.
        ASSERT_EQ(stats->FlushQueue(tamber::kCallQueued, 6051, finished, nullptr, nullptr), 101);
        ASSERT_TRUE(pumpUntil([&] { return done.load() == flushes; }));
        tamber::ScopedLock hold(stats->groupList().lock());
        const auto* kills = held("A1").m_queue.findInteger(Text("kills"));
        EXPECT_EQ(kills->getLocalValue(), 5 + 5 * flushes) << "each set event fed 5 more";
        EXPECT_EQ(kills->getServerValue(), 5 * flushes) << "only what went out is confirmed";
        EXPECT_TRUE(kills->m_isDirty);
    }
    EXPECT_TRUE(CheckLog(*rig, "assert [s['values']['kills'] for s in sets] == [5, 5, 5], sets"));
}

} // namespace PlayerStatsFlushTests
