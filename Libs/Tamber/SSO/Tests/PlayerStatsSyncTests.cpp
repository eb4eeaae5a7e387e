#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "PlayerStatsRig.h"
#include "Platform/Time.h"
#include "ResponseLimit.h"
#include "TamberTestSupport.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/LogMask.h"
#include "Tamber/Framework/TimerCommand.h"
#include "Tamber/Rest/HttpTransport.h"

namespace PlayerStatsSyncTests {

using namespace PlayerStatsTest;
using tamber::Container;
using tamber::PlayerStats;
using tamber::staticstring;
using Group = PlayerStats::Group;

tamber::string Text(const char* text)
{
    return tamber::string(text);
}

// Three groups, the first with a dirty sum, a user-defined stat and one the service drops.
std::string threeGroups()
{
    return "[" +
           group("A1", "alpha", 1,
                 "[" + stat("kills", "sum", "double", "15", "10", true) + ", " +
                     R"({"name": "custom", "operation": "sum", "numericType": "double", "localValue": 4,
                         "serverValue": 0, "isDirty": true, "isUserDefined": true}, )" +
                     stat("old", "sum", "double", "1", "1", false) + "]") +
           ", " + group("B1", "beta", 2, "[" + stat("x", "null", "long", "1", "1", false) + "]") + ", " +
           group("C1", "gamma", 1, "[" + stat("y", "max", "long", "2", "2", false) + "]") + "]";
}

std::string paramsOf(Container& request, const char* key)
{
    Container* params = nullptr;
    Container* value = nullptr;
    if (request.findContainer(staticstring::literal("params"), params) == Container::end() || params == nullptr ||
        params->findContainer(staticstring(key), value) == Container::end() || value == nullptr)
        return "";
    return Json(*value);
}

TEST_F(StatsRig, ServerGroupsAreMergedByVersion)
{
    holdGroups(threeGroups());
    rig->script(R"("/stats": [)" +
                answer(R"({"statGroups": [)" +
                       group("A1", "alpha", 2,
                             "[" + stat("kills", "sum", "double", "3", "3", false) + ", " +
                                 stat("new", "max", "long", "2", "2", false) + "]",
                             R"({"autoRefreshInSeconds": 30})") +
                       ", " + group("B1", "beta", 2, "[]", R"({"allowGetValues": false})") + ", " +
                       group("E1", "epsilon", 1, "[" + stat("z", "sum", "long", "0", "0", false) + "]") + "]}") +
                "]");
    EXPECT_EQ(stats->getServerConfig(0, 5001, nullptr, nullptr, nullptr), 0);

    Owned request = lastRequest();
    EXPECT_EQ(
        paramsOf(*request, "statGroups"),
        R"([{"statGroupId":"A1","version":1},{"statGroupId":"B1","version":2},{"statGroupId":"C1","version":1}])");
    EXPECT_NE(Json(*request).find("\"stats.configs.generate\""), std::string::npos);

    auto& list = stats->groupList();
    Group* alpha = list.findGroup(Text("A1"));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->m_version, 2);
    EXPECT_EQ(alpha->m_property.m_autoRefreshInSeconds, 30);
    const auto* kills = alpha->m_queue.findReal(Text("kills"));
    ASSERT_NE(kills, nullptr);
    EXPECT_EQ(kills->getLocalValue(), 18);
    EXPECT_EQ(kills->getServerValue(), 13);
    EXPECT_TRUE(kills->m_isDirty);
    EXPECT_TRUE(alpha->m_queue.hasStat(Text("custom"))) << "user-defined stats stay";
    EXPECT_FALSE(alpha->m_queue.hasStat(Text("old")));
    EXPECT_NE(alpha->m_queue.findInteger(Text("new")), nullptr);

    Group* beta = list.findGroup(Text("B1"));
    ASSERT_NE(beta, nullptr);
    EXPECT_TRUE(beta->m_property.m_allowGetValues) << "the same version is left alone";
    EXPECT_TRUE(beta->m_queue.hasStat(Text("x")));
    EXPECT_EQ(list.findGroup(Text("C1")), nullptr) << "a group the answer leaves out goes";
    EXPECT_EQ(list.findGroupByName(Text("gamma")), nullptr);
    ASSERT_NE(list.findGroup(Text("E1")), nullptr);
    EXPECT_NE(list.findGroupByName(Text("epsilon")), nullptr);
    EXPECT_TRUE(TamberTest::logHas("Created new group with name=[epsilon]"));
    EXPECT_TRUE(TamberTest::logHas("Existing group with name=[beta] at same version=[2] found - doing nothing"));
}

TEST_F(StatsRig, EntriesThatCannotBeReadFailTheMergeButTheRestIsMerged)
{
    holdGroups("[" + group("A1", "alpha", 1, "[" + stat("k", "sum", "long", "5", "2", true) + "]") + ", " +
               group("B1", "beta", 1, "[]") + ", " + group("D1", "delta", 1, "[]") + "]");
    rig->script(R"("/stats": [)" +
                answer(R"({"statGroups": [{"statGroupId": "D1", "version": "2", "statGroupName": "delta",
                                           "props": {}, "values": []},
                                          {"statGroupId": "A1", "version": 2, "statGroupName": "alpha", "values": []},
                                          7,
                                          {"statGroupId": "B1", "version": 1, "statGroupName": "beta", "props": {},
                                           "values": []},
                                          {"statGroupId": "F1", "version": 1, "statGroupName": "beta", "props": {},
                                           "values": []}]})") +
                "]");
    EXPECT_EQ(stats->getServerConfig(0, 5002, nullptr, nullptr, nullptr), -1);
    auto& list = stats->groupList();
    EXPECT_EQ(list.findGroup(Text("D1")), nullptr) << "an entry without an integer version is not seen";
    Group* alpha = list.findGroup(Text("A1"));
    ASSERT_NE(alpha, nullptr) << "an entry that does not read is still seen";
    EXPECT_EQ(alpha->m_version, 1);
    EXPECT_EQ(alpha->m_queue.findInteger(Text("k"))->getLocalValue(), 5);
    EXPECT_NE(list.findGroup(Text("B1")), nullptr);
    EXPECT_EQ(list.findGroup(Text("F1")), nullptr) << "a second group of a taken name is refused";
    EXPECT_TRUE(TamberTest::logHas("Could not properly read version and statGroupId information. Ignoring."));
    EXPECT_TRUE(TamberTest::logHas("Could not parse server group with id=[A1] [NEW VERSION]"));
    EXPECT_TRUE(TamberTest::logHas("Could not add server group with id=[F1]"));
}

// An answer that carries no group list is not the service's list: nothing local is lost.
TEST_F(StatsRig, AnAnswerWithoutAGroupListKeepsEveryGroup)
{
    holdGroups(threeGroups());
    const std::string before = heldGroups();
    const struct {
        const char* name;
        std::string reply;
    } rows[] = {
        {"no result", R"({"json": {"header": {"code": 0}}})"},
        {"result a string", answer(R"("text")")},
        {"no statGroups", answer(R"({"groups": []})")},
        {"statGroups a number", answer(R"({"statGroups": 3})")},
        {"statGroups a string", answer(R"({"statGroups": "[]"})")},
    };
    for (const auto& row : rows) {
        rig->script(R"("/stats": [)" + row.reply + "]");
        EXPECT_EQ(stats->getServerConfig(0, 5003, nullptr, nullptr, nullptr), -102) << row.name;
        EXPECT_EQ(heldGroups(), before) << row.name;
    }
    EXPECT_TRUE(stats->groupList().hasDirtyStats());
    // An empty list is the service's complete answer: the player has no groups.
    rig->script(R"("/stats": [)" + answer(R"({"statGroups": []})") + "]");
    EXPECT_EQ(stats->getServerConfig(0, 5004, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(stats->groupList().size(), 0u);
}

// Broken transfers of either request: a clear failure, and the groups, stats and dirty marks
// held before are kept.
TEST_F(StatsRig, HostileAnswersLeaveTheGroupsAsTheyWere)
{
    holdGroups(threeGroups());
    const std::string before = heldGroups();
    const struct {
        const char* name;
        std::string reply;
        bool slow;
    } rows[] = {
        {"not json", R"({"body": "<html>nope</html>"})", false},
        {"empty body", R"({"body": ""})", false},
        {"http 500", R"({"status": 500, "json": {"header": {"code": 0}, "result": {"statGroups": []}}})", false},
        {"cut at 1", R"({"json": {"header": {"code": 0}, "result": {"statGroups": []}}, "cut_after": 1})", false},
        {"cut at 20", R"({"json": {"header": {"code": 0}, "result": {"statGroups": []}}, "cut_after": 20})", false},
        {"cut at 45", R"({"json": {"header": {"code": 0}, "result": {"statGroups": []}}, "cut_after": 45})", false},
        {"closed", R"({"close": true})", false},
        {"over the limit", TamberTest::kOverLimitReply, true},
        {"stalled", R"({"delay_ms": 900, "json": {"header": {"code": 0}, "result": {"statGroups": []}}})", true},
        {"values of every wrong shape", answer(R"({"a": 3, "b": {"statGroupId": 4}, "c": {"statGroupId": "A1",
            "values": {"kills": [1, 2, 3], "old": ["x", 1], "custom": true, "nope": 5}},
            "d": {"statGroupId": "B1", "values": [1, 2]}, "e": {"statGroupId": "Z9", "values": {}}})"),
         false},
    };
    TamberTest::lowerResponseLimit();
    for (const auto& row : rows) {
        const bool stalled = std::string(row.name) == "stalled";
        tamber::Rest::setTimeoutsForTests(1000, stalled ? TamberTest::kStalledRequestMs : 1000);
        rig->script(R"("/stats": )" + row.reply);
        if (std::string(row.name) != "values of every wrong shape") {
            EXPECT_LT(stats->getServerConfig(0, 5005, nullptr, nullptr, nullptr), 0) << row.name;
            EXPECT_EQ(heldGroups(), before) << row.name;
        }
        if (row.slow && std::string(row.name) != "over the limit")
            continue;
        Owned asked = Parse(R"({"values": ["A1", "B1"]})");
        Container results;
        EXPECT_EQ(stats->getValues(0, 5006, nullptr, asked.get(), &results), 0) << row.name;
        EXPECT_EQ(heldGroups(), before) << row.name;
    }
    EXPECT_TRUE(TamberTest::logHas("because the received sub values are not of the expected format"));
    EXPECT_TRUE(TamberTest::logHas("PlayerStats::_getGroup: skipping missing object for statGroup"));
}

TEST_F(StatsRig, ServerValuesApplyThroughTheStats)
{
    holdGroups("[" +
               group("A1", "alpha", 1,
                     "[" + stat("n", "null", "long", "1", "1", false) + ", " +
                         stat("pair", "avg", "double", "[0, 0]", "[0, 0]", false) + ", " +
                         stat("badcount", "avg", "double", "[0, 0]", "[0, 0]", false) + ", " +
                         stat("text", "sum", "double", "2", "2", false) + ", " +
                         stat("sum", "sum", "double", "7", "3", true) + "]") +
               ", " + group("B1", "beta", 1, "[" + stat("m", "null", "long", "1", "1", false) + "]") + "]");
    rig->script(R"("/stats": [)" +
                answer(R"({"0": {"statGroupId": "A1", "values": {"n": 5, "pair": [6.5, 2], "badcount": [4, 1.5],
                                "text": ["x", 1], "sum": 10, "unknown": 3}},
                           "1": {"statGroupId": "B1"}, "2": {"statGroupId": "Q1", "values": {"m": 1}}})") +
                "]");
    Platform::SetFixedTimeForTests(kNow + 50);
    Owned asked = Parse(R"({"values": ["A1", "B1"]})");
    Container results;
    EXPECT_EQ(stats->getValues(0, 5007, nullptr, asked.get(), &results), 0);
    Owned request = lastRequest();
    EXPECT_EQ(paramsOf(*request, "statGroupId"), R"(["A1","B1"])");

    Group* alpha = stats->groupList().findGroup(Text("A1"));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->m_lastRefresh, kNow + 50);
    const auto* n = alpha->m_queue.findInteger(Text("n"));
    EXPECT_EQ(n->getLocalValue(), 5);
    EXPECT_FALSE(n->m_isDirty);
    const auto* pair = alpha->m_queue.findReal(Text("pair"));
    EXPECT_EQ(pair->getServerValue(), 6.5);
    EXPECT_EQ(pair->m_serverCount, 2);
    EXPECT_FALSE(pair->m_isDirty);
    const auto* badcount = alpha->m_queue.findReal(Text("badcount"));
    EXPECT_EQ(badcount->getServerValue(), 4);
    EXPECT_EQ(badcount->m_serverCount, 0) << "a count that is not an integer reads as 0";
    EXPECT_EQ(alpha->m_queue.findReal(Text("text"))->getServerValue(), 2) << "a text value is skipped";
    const auto* sum = alpha->m_queue.findReal(Text("sum"));
    EXPECT_EQ(sum->getLocalValue(), 14) << "the unsent 4 stays on top of the new server value";
    EXPECT_TRUE(sum->m_isDirty);
    EXPECT_EQ(stats->groupList().findGroup(Text("B1"))->m_lastRefresh, kNow) << "an entry without values is skipped";
    EXPECT_TRUE(TamberTest::logHas("skipping stat[unknown] in statGroupId[A1] because it could not be set"));
    EXPECT_TRUE(
        TamberTest::logHas("skipping stat[text] in statGroupId[A1] because the sub value is of unhandled type=[3]"));
    EXPECT_TRUE(TamberTest::logHas("skipping statGroupId[B1] values because no values was returned by the server"));
    EXPECT_TRUE(TamberTest::logHas("skipping statGroupId=[Q1] values because it's not a known group"));
    // The answer is written to the cache file at once, and the whole list goes to the caller.
    EXPECT_FALSE(stats->groupList().isCacheDirty());
    EXPECT_TRUE(TamberTest::logHas("CacheManager::flushCache (forced)"));
    EXPECT_TRUE(results.isArray());
    EXPECT_EQ(results.size(), 2u);
}

TEST_F(StatsRig, ValuesAreAskedOnlyForKnownGroupsThatAllowIt)
{
    holdGroups("[" + group("A1", "alpha", 1, "[]") + ", " +
               group("B1", "beta", 1, "[]", R"({"allowGetValues": false})") + "]");
    rig->script(R"("/stats": [)" + answer("{}") + "]");
    Owned asked = Parse(R"({"values": ["Z9", "B1", 5, "A1"]})");
    EXPECT_EQ(stats->getValues(0, 5008, nullptr, asked.get(), nullptr), 0);
    Owned request = lastRequest();
    EXPECT_EQ(paramsOf(*request, "statGroupId"), R"(["A1"])");
    EXPECT_EQ(rig->requestCount("/stats"), 1);

    // None qualifies: nothing is sent and the results are not touched.
    Owned none = Parse(R"({"values": ["B1", "Z9"]})");
    Container results;
    results.insertString(staticstring::literal("mark"), "kept");
    EXPECT_EQ(stats->getValues(0, 5009, nullptr, none.get(), &results), 0);
    EXPECT_EQ(rig->requestCount("/stats"), 1);
    EXPECT_EQ(Json(results), R"({"mark":"kept"})");

    // Not logged in online: nothing is sent, and the whole list still comes back.
    sso->m_sessionStatus.isCached = true;
    Owned both = Parse(R"({"values": ["A1"]})");
    EXPECT_EQ(stats->getValues(0, 5010, nullptr, both.get(), &results), 0);
    EXPECT_EQ(rig->requestCount("/stats"), 1);
    ASSERT_TRUE(results.isArray());
    EXPECT_EQ(results.size(), 2u);
}

TEST_F(StatsRig, AQueuedFetchAnswersOnTheCallersThread)
{
    static std::atomic<int32_t> delivered{0};
    static std::atomic<int32_t> requestId{0};
    delivered = 0;
    rig->script(R"("/stats": [)" + answer(R"({"statGroups": [)" + group("A1", "alpha", 1, "[]") + "]}") + "]");
    const auto done = [](int32_t id, int32_t packed, void*) {
        requestId = id;
        delivered = (packed & 0xFFFFFF) | 0x1000000;
    };
    EXPECT_EQ(stats->getServerConfig(tamber::kCallQueued, 5011, done, nullptr, nullptr), 101);
    ASSERT_TRUE(pumpUntil([] { return delivered.load() != 0; }));
    EXPECT_EQ(requestId.load(), 5011);
    EXPECT_EQ(delivered.load() & 0xFFFFFF, 0);
    EXPECT_NE(stats->groupList().findGroup(Text("A1")), nullptr);
}

TEST_F(StatsRig, UnknownCommandsAndCommandsWithoutArguments)
{
    EXPECT_EQ(stats->runCommand(12, 5012, 0, nullptr, nullptr, nullptr), 10001);
    EXPECT_TRUE(
        TamberTest::logHas("ERROR: PlayerStats::CommandHandler::handleCommand(): Unhandled Dispatch event (12)"));
    EXPECT_EQ(stats->runCommand(-1, 5012, 0, nullptr, nullptr, nullptr), 10001);
    // Without its argument container the command answers -103 without running.
    EXPECT_EQ(stats->runCommand(4, 5013, tamber::kCallsOwnFlags, nullptr, nullptr, nullptr), 10002);
    EXPECT_EQ(rig->requestCount("/stats"), 0);
    // The API not usable: every command refuses at its gate.
    stats->deinit();
    tamber::APIManager::GetInstance().clearEntriesForTests();
    EXPECT_EQ(stats->getServerConfig(0, 5014, nullptr, nullptr, nullptr), -111);
    EXPECT_EQ(stats->getValues(tamber::kCallQueued, 5015, nullptr, nullptr, nullptr), -111);
}

TEST_F(StatsRig, TheGroupListSurvivesARestartThroughTheObjectCache)
{
    const std::string groups = "[" +
                               group("A1", "alpha", 3,
                                     "[" + stat("kills", "sum", "double", "15", "10", true, true) + ", " +
                                         stat("best", "max", "long", "9", "9", false) + ", " +
                                         stat("mean", "avg", "double", "[12.0, 3]", "[5.0, 1]", true) + "]",
                                     R"({"autoRefreshInSeconds": 30, "allowServerFlush": false, "flushOnCount": 4})") +
                               "]";
    holdGroups(groups);
    const std::string before = heldGroups();
    stats->groupList().setCacheDirty(true);
    ASSERT_TRUE(tamber::CacheManager::GetInstance().flushCache(""));

    // The SDK objects built again over the same product folder.
    forgetStats();
    tamber::CacheManager::GetInstance().deinit();
    ASSERT_TRUE(tamber::CacheManager::GetInstance().init());
    stats = tamber::HeapSingleton<PlayerStats>::getInstance();
    add(*stats, PlayerStats::kRow.dependencies, "/stats");
    tamber::TimerCommand::getInstance().removeTimer(PlayerStats::kTimerId);
    EXPECT_EQ(stats->groupList().size(), 0u);

    // The same player signs on offline; the service's answer carries no list, so the cached
    // groups stand as they were stored.
    sso->m_sessionStatus.isCached = true;
    rig->script(R"("/stats": [{"json": {"header": {"code": 0}}}])");
    stats->onLoggedOn(true);
    ASSERT_TRUE(pumpUntil([] { return TamberTest::logHas("no statGroups in the answer; keeping the local groups"); }));
    EXPECT_EQ(heldGroups(), before);
    // The logon's request names the cached groups with their versions.
    EXPECT_EQ(paramsOf(*lastRequest(), "statGroups"), R"([{"statGroupId":"A1","version":3}])");
    EXPECT_STREQ(stats->groupList().cachePlayerId().c_str(), kPlayer);
    // The player id is logged by its prefix only.
    EXPECT_TRUE(TamberTest::logHas("player id [" + std::string(tamber::Utility::shownId(kPlayer).c_str()) + "]"));
    for (const std::string& line : TamberTest::capturedLines())
        EXPECT_EQ(line.find(kPlayer), std::string::npos) << line;
    Group* alpha = stats->groupList().findGroup(Text("A1"));
    ASSERT_NE(alpha, nullptr);
    EXPECT_TRUE(alpha->m_queue.findReal(Text("kills"))->m_isReset);
    EXPECT_TRUE(alpha->m_queue.findReal(Text("kills"))->m_isDirty);
    EXPECT_EQ(alpha->m_queue.findReal(Text("mean"))->m_localCount, 3);

    // A log-off empties the list and its key without writing it.
    const bool dirty = stats->groupList().isCacheDirty();
    stats->onLoggedOff();
    EXPECT_EQ(stats->groupList().size(), 0u);
    EXPECT_TRUE(stats->groupList().cachePlayerId().empty());
    EXPECT_EQ(stats->groupList().isCacheDirty(), dirty);
    Container* entry = nullptr;
    EXPECT_NE(tamber::CacheManager::GetInstance().objectCache().findContainer(
                  staticstring((std::string("PlayerStats::GroupList+") + kPlayer).c_str()), entry),
              Container::end());
}

TEST_F(StatsRig, AccountsWithoutAPlayerIdLoadAndFetchNothing)
{
    holdGroups("[" + group("A1", "alpha", 1, "[]") + "]");
    for (const int32_t type : {1, 2}) {
        sso->m_sessionStatus.accountType = type;
        sso->m_sessionStatus.firstPartyPlayerId = "";
        stats->onLoggedOn(false);
        EXPECT_EQ(stats->groupList().size(), 1u) << type;
        EXPECT_FALSE(TamberTest::logHas("PlayerStats::getServerConfig(08800000): Command")) << type;
    }
    const auto asserts = TamberTest::assertExpressions();
    EXPECT_NE(std::find(asserts.begin(), asserts.end(), "!keyId.empty()"), asserts.end());
    // A full account may go on without one.
    sso->m_sessionStatus.accountType = 3;
    stats->onLoggedOn(false);
    EXPECT_EQ(stats->groupList().size(), 0u);
    EXPECT_TRUE(TamberTest::logHas("PlayerStats::getServerConfig(08800000): Command"));
    ASSERT_TRUE(TamberTest::waitUntil([&] { return rig->requestCount("/stats") == 1; }));
}

TEST(StatGroups, RefreshVerdicts)
{
    const struct {
        int64_t interval;
        int64_t elapsed;
        int64_t tolerance;
        Group::TickResult verdict;
    } rows[] = {
        {60, 60, 1, Group::TR_RefreshDue},
        {60, 61, 1, Group::TR_RefreshDue},
        {60, 59, 1, Group::TR_RefreshTolerated},
        {60, 58, 1, Group::TR_NoRefresh},
        {60, 55, 5, Group::TR_RefreshTolerated},
        {0, 1000, 1, Group::TR_NoRefresh},
        {-5, 1000, 1, Group::TR_NoRefresh},
        {60, INT64_MAX, 1, Group::TR_NoRefresh},
        {INT64_MAX, 10, INT64_MAX, Group::TR_NoRefresh},
    };
    for (const auto& row : rows) {
        Group group;
        group.m_property.m_autoRefreshInSeconds = row.interval;
        group.m_lastRefresh = row.elapsed == INT64_MAX ? INT64_MIN : kNow - row.elapsed;
        const int64_t now = row.elapsed == INT64_MAX ? INT64_MAX : kNow;
        EXPECT_EQ(group.tickResult(now, row.tolerance), row.verdict)
            << row.interval << " " << row.elapsed << " " << row.tolerance;
    }
}

TEST_F(StatsRig, ARefreshWaitsForADueGroupAndTakesTheToleratedOnesAlong)
{
    holdGroups("[" + group("A1", "alpha", 1, "[]", R"({"autoRefreshInSeconds": 60})") + ", " +
               group("B1", "beta", 1, "[]", R"({"autoRefreshInSeconds": 60})") + ", " +
               group("C1", "gamma", 1, "[]", R"({"autoRefreshInSeconds": 60})") + ", " + group("D1", "delta", 1, "[]") +
               "]");
    auto& list = stats->groupList();
    list.findGroup(Text("A1"))->m_lastRefresh = kNow - 59;
    list.findGroup(Text("B1"))->m_lastRefresh = kNow - 58;
    list.findGroup(Text("C1"))->m_lastRefresh = kNow - 30;
    list.findGroup(Text("D1"))->m_lastRefresh = kNow - 1000;
    rig->script(R"("/stats": [)" + answer("{}") + "]");
    stats->_tick();
    EXPECT_FALSE(TamberTest::logHas("PlayerStats::getValues(08800000): Command"));
    EXPECT_EQ(list.findGroup(Text("A1"))->m_lastRefresh, kNow - 59);

    Platform::SetFixedTimeForTests(kNow + 1);
    stats->_tick();
    ASSERT_TRUE(TamberTest::waitUntil([&] { return rig->requestCount("/stats") == 1; }));
    Owned request = lastRequest();
    EXPECT_EQ(paramsOf(*request, "statGroupId"), R"(["A1","B1"])");
    EXPECT_NE(Json(*request).find("\"stats.values.get\""), std::string::npos);
    // The command thread's lines reach the log through the caller's pump.
    ASSERT_TRUE(pumpUntil([] { return TamberTest::logHas("PlayerStats::_getValues PlayerId: fp-p..."); }));
    tamber::ScopedLock hold(list.lock());
    EXPECT_EQ(list.findGroup(Text("A1"))->m_lastRefresh, kNow + 1);
    EXPECT_EQ(list.findGroup(Text("B1"))->m_lastRefresh, kNow + 1);
    EXPECT_EQ(list.findGroup(Text("C1"))->m_lastRefresh, kNow - 30);
}

// The timer reaches the API only while it exists and is initialised, never makes a new one,
// and a tick in progress finishes before the API is freed.
TEST_F(StatsRig, TheTimerStopsWithTheApi)
{
    holdGroups("[" + group("A1", "alpha", 1, "[]", R"({"autoRefreshInSeconds": 1})") + "]");
    tamber::TimerCommand& timer = tamber::TimerCommand::getInstance();
    PlayerStats::onTimer();
    EXPECT_EQ(timer.removeTimer(PlayerStats::kTimerId), 1) << "a live API re-arms its timer";

    stats->deinit();
    PlayerStats::onTimer();
    EXPECT_EQ(timer.removeTimer(PlayerStats::kTimerId), 0) << "after deinit the timer dies out";
    Container info;
    ASSERT_EQ(stats->init(info), 0);
    EXPECT_EQ(timer.removeTimer(PlayerStats::kTimerId), 1) << "init arms it again";

    // Ticks racing the destruction: the groups are due, but nobody is online to ask.
    sso->m_sessionStatus.accountType = 0;
    Platform::SetFixedTimeForTests(kNow + 100);
    std::atomic<bool> stop{false};
    std::atomic<int32_t> ticks{0};
    std::thread ticker([&] {
        while (!stop.load()) {
            PlayerStats::onTimer();
            ++ticks;
        }
    });
    ASSERT_TRUE(TamberTest::waitUntil([&] { return ticks.load() > 20; }));
    forgetStats();
    const int32_t after = ticks.load();
    ASSERT_TRUE(TamberTest::waitUntil([&] { return ticks.load() > after + 20; }));
    stop = true;
    ticker.join();
    EXPECT_EQ(tamber::HeapSingleton<PlayerStats>::peekInstance(), nullptr) << "no instance is made again";
    timer.removeTimer(PlayerStats::kTimerId);
}

// The cached group list is outside data (its cipher only hides it): every broken form is
// refused or skipped without a crash.
TEST_F(StatsRig, HostileCachedGroupLists)
{
    const struct {
        const char* name;
        std::string json;
        bool read;
        uint64_t groups;
    } rows[] = {
        {"a number element", "[" + group("A1", "alpha", 1, "[]") + ", 3]", false, 1},
        {"no props", R"([{"statGroupId": "A1", "statGroupName": "alpha", "values": []}])", false, 0},
        {"props a string", R"([{"statGroupId": "A1", "statGroupName": "alpha", "props": "x", "values": []}])", false,
         0},
        {"values an object of numbers",
         R"([{"statGroupId": "A1", "statGroupName": "alpha", "props": {}, "values": {"a": 1}}])", false, 0},
        {"id a number", R"([{"statGroupId": 1, "statGroupName": "alpha", "props": {}, "values": []}])", false, 0},
        {"props of wrong types",
         "[" +
             group("A1", "alpha", 1, "[]",
                   R"({"allowServerFlush": 1, "flushOnCount": "many", "autoRefreshInSeconds": 1e300})") +
             "]",
         true, 1},
        {"version a real",
         R"([{"statGroupId": "A1", "statGroupName": "alpha", "version": 2.5, "props": {}, "values": []}])", true, 1},
        {"the same name twice", "[" + group("A1", "alpha", 1, "[]") + ", " + group("B1", "alpha", 1, "[]") + "]", true,
         1},
        {"the same id twice", "[" + group("A1", "alpha", 1, "[]") + ", " + group("A1", "beta", 1, "[]") + "]", true, 1},
        {"an empty object", "{}", true, 0},
    };
    for (const auto& row : rows) {
        Owned stored = Parse(row.json);
        EXPECT_EQ(stats->groupList().fromContainer(*stored), row.read) << row.name;
        EXPECT_EQ(stats->groupList().size(), row.groups) << row.name;
        // Every id still names a group held.
        std::vector<tamber::string> ids;
        stats->groupList().groupIds(ids);
        EXPECT_EQ(ids.size(), stats->groupList().m_groupIdToName.size()) << row.name;
        for (const auto& id : ids)
            EXPECT_NE(stats->groupList().findGroup(id), nullptr) << row.name;
        Container written;
        EXPECT_TRUE(stats->groupList().toContainer(written)) << row.name;
    }
    Owned wrongTypes = Parse(rows[5].json);
    stats->groupList().fromContainer(*wrongTypes);
    Group* alpha = stats->groupList().findGroup(Text("A1"));
    ASSERT_NE(alpha, nullptr);
    EXPECT_TRUE(alpha->m_property.m_allowServerFlush);
    EXPECT_EQ(alpha->m_property.m_flushSettings.m_flushOnCount, 512);
    EXPECT_EQ(alpha->m_property.m_flushSettings.m_flushPeriodicallyInSeconds, 0) << "a read group without a period";
    EXPECT_EQ(alpha->m_property.m_autoRefreshInSeconds, 0);
    EXPECT_EQ(Group().m_property.m_flushSettings.m_flushPeriodicallyInSeconds, 120) << "a group never read";
}

} // namespace PlayerStatsSyncTests
