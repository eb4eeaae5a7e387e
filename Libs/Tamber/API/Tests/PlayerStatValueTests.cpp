#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "JsonText.h"
#include "TamberTestSupport.h"
#include "Tamber/API/PlayerStats/PlayerStats.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Logger.h"

namespace PlayerStatValueTests {

using tamber::Container;
using tamber::PlayerStat;
using tamber::PlayerStats;
using tamber::staticstring;
using Queue = PlayerStats::PlayerStatQueue;

using Owned = TamberTest::OwnedContainer;
using TamberTest::Json;
using TamberTest::Parse;

struct Capture : ::testing::Test {
    void SetUp() override
    {
        TamberTest::captureLog();
        TamberTest::captureAsserts();
    }
};

using StatValues = Capture;

// Each row folds its values into a fresh stat, then applies the server value if one is given.
TEST_F(StatValues, FoldsAndServerUpdatesByAggregationType)
{
    const struct {
        const char* name;
        tamber::PlayerStatAggregationType type;
        double initial;
        std::vector<double> queued;
        bool hasServer;
        double server;
        int64_t serverCount;
        double local;
        int64_t localCount;
        double serverAfter;
        int64_t serverCountAfter;
        bool dirty;
    } rows[] = {
        {"min takes the first value above the default", tamber::PSAT_Min, 0, {5}, false, 0, 0, 5, 0, 0, 0, true},
        {"min keeps the smaller later value", tamber::PSAT_Min, 0, {5, 7, 3, 4}, false, 0, 0, 3, 0, 0, 0, true},
        {"max keeps the larger", tamber::PSAT_Max, 100, {5, 9, 2}, false, 0, 0, 9, 0, 100, 0, true},
        {"average sums and counts", tamber::PSAT_Average, 0, {2, 4, 6}, false, 0, 0, 12, 3, 0, 0, true},
        {"average keeps its unsent part over the server's",
         tamber::PSAT_Average,
         0,
         {2, 4, 6},
         true,
         30,
         5,
         42,
         8,
         30,
         5,
         true},
        {"sum keeps its unsent part over the server's", tamber::PSAT_Sum, 10, {5}, true, 20, 0, 25, 0, 20, 0, true},
        {"none takes the server value and is clean", tamber::PSAT_None, 0, {5}, true, 8, 0, 8, 0, 8, 0, false},
        {"the held value queued again still dirties", tamber::PSAT_None, 4, {4}, false, 0, 0, 4, 0, 4, 0, true},
        {"sum with nothing unsent takes the server value", tamber::PSAT_Sum, 5, {}, true, 9, 0, 9, 0, 9, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PlayerStat<double> stat(tamber::string("s"), row.type, row.initial);
        EXPECT_FALSE(stat.m_isDirty);
        for (double value : row.queued)
            stat.queueValue(value);
        if (row.hasServer) {
            EXPECT_EQ(stat.setServerValue(row.server, row.serverCount), row.local);
        }
        EXPECT_EQ(stat.getLocalValue(), row.local);
        EXPECT_EQ(stat.m_localCount, row.localCount);
        EXPECT_EQ(stat.getServerValue(), row.serverAfter);
        EXPECT_EQ(stat.m_serverCount, row.serverCountAfter);
        EXPECT_EQ(stat.m_isDirty, row.dirty);
    }
}

TEST_F(StatValues, ANanNeverEntersAMinOrMaxAndIsNeverClean)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (auto type : {tamber::PSAT_Min, tamber::PSAT_Max}) {
        PlayerStat<double> stat(tamber::string("s"), type, 0);
        stat.queueValue(4);
        stat.queueValue(nan);
        EXPECT_EQ(stat.getLocalValue(), 4) << type;
        // A NaN from the service is taken as the server value but the stat never reads clean.
        stat.setServerValue(nan, 0);
        EXPECT_TRUE(stat.m_isDirty) << type;
    }
    PlayerStat<double> none(tamber::string("n"), tamber::PSAT_None, 0);
    none.queueValue(nan);
    none.setServerValue(nan, 0);
    EXPECT_TRUE(none.m_isDirty);
}

TEST_F(StatValues, TheQueueTruncatesServerValuesForIntegerStats)
{
    Queue queue;
    queue.integer(tamber::string("i")) = PlayerStat<int64_t>(tamber::string("i"), tamber::PSAT_None, 0);
    queue.real(tamber::string("r")) = PlayerStat<double>(tamber::string("r"), tamber::PSAT_None, 0);
    const struct {
        double value;
        int64_t integer;
    } rows[] = {
        {7.9, 7}, {-7.9, -7}, {1e300, INT64_MAX}, {-1e300, INT64_MIN}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& row : rows) {
        ASSERT_TRUE(queue.setServerValue(tamber::string("i"), row.value, 0));
        EXPECT_EQ(queue.findInteger(tamber::string("i"))->getLocalValue(), row.integer) << row.value;
        EXPECT_EQ(queue.findInteger(tamber::string("i"))->getServerValue(), row.integer) << row.value;
    }
    ASSERT_TRUE(queue.setServerValue(tamber::string("r"), 7.9, 0));
    EXPECT_EQ(queue.findReal(tamber::string("r"))->getLocalValue(), 7.9);
    EXPECT_FALSE(queue.setServerValue(tamber::string("missing"), 1, 0));
}

TEST_F(StatValues, MergeKeepsUserDefinedStatsAndErasesRemovedOnes)
{
    Queue mine;
    mine.real(tamber::string("kept")) = PlayerStat<double>(tamber::string("kept"), tamber::PSAT_Sum, 0);
    mine.findReal(tamber::string("kept"))->setServerValue(10, 0);
    mine.findReal(tamber::string("kept"))->queueValue(5);
    mine.real(tamber::string("gone")) = PlayerStat<double>(tamber::string("gone"), tamber::PSAT_Sum, 0);
    ASSERT_TRUE(mine.addUserDefinedStat(tamber::string("custom")));
    EXPECT_FALSE(mine.addUserDefinedStat(tamber::string("custom"))) << "the name is taken";
    Queue theirs;
    PlayerStat<double> served(tamber::string("kept"), tamber::PSAT_Sum, 1);
    served.setServerValue(3, 0);
    theirs.real(tamber::string("kept")) = served;
    theirs.integer(tamber::string("new")) = PlayerStat<int64_t>(tamber::string("new"), tamber::PSAT_Max, 2);
    ASSERT_TRUE(mine.mergeFrom(theirs));
    EXPECT_FALSE(mine.hasStat(tamber::string("gone")));
    EXPECT_TRUE(mine.hasStat(tamber::string("custom")));
    ASSERT_NE(mine.findInteger(tamber::string("new")), nullptr);
    const PlayerStat<double>& kept = *mine.findReal(tamber::string("kept"));
    // The service's local part is folded in and its server value added, as the service defines it.
    EXPECT_EQ(kept.getLocalValue(), 15 + 3);
    EXPECT_EQ(kept.getServerValue(), 10 + 3);
    EXPECT_EQ(kept.m_defaultValue, 1);
    EXPECT_TRUE(kept.m_isDirty);
}

using ContainerForms = Capture;

const char* kThreeStats = R"([
    {"name": "c", "operation": "sum", "numericType": "double", "defaultValue": 0.5, "localValue": 3.5,
     "serverValue": 1.5, "isDirty": true, "isReset": false, "clientEmitEventOnSet": "Sent",
     "clientEmitEventOnReset": "", "isUserDefined": false},
    {"name": "b", "operation": "max", "numericType": "long", "defaultValue": 1, "localValue": 9,
     "serverValue": 9, "isDirty": false, "isReset": true},
    {"name": "a", "operation": "avg", "numericType": "double", "defaultValue": 0, "localValue": [12.0, 3],
     "serverValue": [5.0, 1], "isDirty": true, "isUserDefined": true}])";

TEST_F(ContainerForms, IntegerStatsComeFirstThenRealsInNameOrder)
{
    Owned stored = Parse(kThreeStats);
    Queue queue;
    ASSERT_TRUE(queue.fromContainer(*stored));
    Container written;
    ASSERT_TRUE(queue.toContainer(written));
    ASSERT_TRUE(written.isArray());
    std::vector<std::string> names;
    for (Container::iterator it = written.begin(); it != Container::end(); ++it) {
        tamber::string name;
        it->AsContainer()->findString(staticstring::literal("name"), name);
        names.push_back(name.c_str());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "c"}));
    const PlayerStat<double>& average = *queue.findReal(tamber::string("a"));
    EXPECT_EQ(average.m_localCount, 3);
    EXPECT_EQ(average.m_serverCount, 1);
    EXPECT_TRUE(average.m_settings.isUserDefined);
    EXPECT_TRUE(queue.findInteger(tamber::string("b"))->m_isReset);
    EXPECT_STREQ(queue.findReal(tamber::string("c"))->m_settings.clientEmitEventOnSet.c_str(), "Sent");
}

// The written text read by an independent JSON reader: order, keys and types as stored.
TEST_F(ContainerForms, TheStoredTextReadsTheSameInAnIndependentReader)
{
    Owned stored = Parse(kThreeStats);
    Queue queue;
    ASSERT_TRUE(queue.fromContainer(*stored));
    Container written;
    ASSERT_TRUE(queue.toContainer(written));
    const std::string text = Json(written);
    const std::string path = "/tmp/tamber-stats-" + std::to_string(::getpid()) + ".json";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(text.c_str(), file);
    std::fclose(file);
    const std::string check = R"(python3 -c '
import json, sys
stats = json.load(open(sys.argv[1]))
assert [s["name"] for s in stats] == ["b", "a", "c"], stats
keys = ["name", "operation", "numericType", "defaultValue", "localValue", "serverValue", "isDirty", "isReset",
        "clientEmitEventOnReset", "clientEmitEventOnSet", "isUserDefined"]
for s in stats:
    assert sorted(s.keys()) == sorted(keys), s
b, a, c = stats
assert type(b["localValue"]) is int and b["localValue"] == 9 and b["numericType"] == "long"
assert type(a["localValue"]) is list and len(a["localValue"]) == 2
assert type(a["localValue"][0]) is float and type(a["localValue"][1]) is int and a["localValue"] == [12.0, 3]
assert a["serverValue"] == [5.0, 1] and a["operation"] == "avg"
assert type(c["localValue"]) is float and c["localValue"] == 3.5 and c["isDirty"] is True
' )" + path;
    EXPECT_EQ(std::system(check.c_str()), 0) << text;
    std::remove(path.c_str());

    Owned again = Parse(text);
    Queue back;
    ASSERT_TRUE(back.fromContainer(*again));
    Container rewritten;
    ASSERT_TRUE(back.toContainer(rewritten));
    EXPECT_EQ(Json(rewritten), text);
}

TEST_F(ContainerForms, ReadingKindsNamesAndBrokenElements)
{
    {
        Owned stored = Parse(R"([{"name": "x", "operation": "sum", "numericType": "Long", "localValue": 2,
                                   "serverValue": 2}])");
        Queue queue;
        EXPECT_TRUE(queue.fromContainer(*stored));
        EXPECT_NE(queue.findReal(tamber::string("x")), nullptr) << "only \"long\" makes an integer stat";
        EXPECT_TRUE(TamberTest::logHas("PlayerStat numericType unhandled for name=[x]. Type=[Long]. Assuming real."));
    }
    {
        Owned stored =
            Parse(R"([{"name": "x", "operation": "sum", "numericType": "long", "localValue": 1, "serverValue": 1},
                                 {"name": "x", "operation": "sum", "numericType": "long", "localValue": 7, "serverValue": 7},
                                 {"name": "y", "operation": "sum", "numericType": "long"},
                                 {"name": "y", "operation": "sum", "numericType": "double"}])");
        Queue queue;
        EXPECT_TRUE(queue.fromContainer(*stored));
        EXPECT_EQ(queue.findInteger(tamber::string("x"))->getLocalValue(), 7) << "the later one of a kind";
        EXPECT_NE(queue.findInteger(tamber::string("y")), nullptr);
        EXPECT_NE(queue.findReal(tamber::string("y")), nullptr);
        EXPECT_TRUE(queue.hasStat(tamber::string("y")));
        EXPECT_EQ(queue.size(), 3u);
    }
    {
        Owned stored = Parse(R"([{"name": "p", "operation": "sum"}, {"name": "q", "operation": "sum"}, 3,
                                 {"name": "r", "operation": "sum"}])");
        Queue queue;
        EXPECT_FALSE(queue.fromContainer(*stored));
        EXPECT_EQ(queue.size(), 2u);
        EXPECT_TRUE(TamberTest::logHas("Can't make sense of PlayerStat value. Failing."));
    }
}

TEST_F(ContainerForms, AStoredCleanStatWithDifferingValuesStaysCleanAndUnchanged)
{
    Owned stored = Parse(R"([{"name": "x", "operation": "sum", "numericType": "double", "localValue": 4.5,
                              "serverValue": 2.0, "isDirty": false}])");
    Queue queue;
    ASSERT_TRUE(queue.fromContainer(*stored));
    const PlayerStat<double>& stat = *queue.findReal(tamber::string("x"));
    EXPECT_FALSE(stat.m_isDirty);
    EXPECT_EQ(stat.getLocalValue(), 4.5);
    EXPECT_EQ(stat.getServerValue(), 2.0);
    EXPECT_TRUE(TamberTest::logHas(
        "_fromContainerGeneric: Invalid Values: x [clean], localValue:4.500000, serverValue:2.000000"));
    const auto asserts = TamberTest::assertExpressions();
    EXPECT_NE(std::find(asserts.begin(), asserts.end(), "ps.getLocalValue() == ps.getServerValue()"), asserts.end());
}

// Stored or received stats are outside data: each broken element is skipped or refused, never a crash.
TEST_F(ContainerForms, HostileStatElementsAreSkippedOrRefused)
{
    const struct {
        const char* name;
        const char* json;
        bool result;
        uint64_t stats;
    } rows[] = {
        {"name of the wrong type", R"([{"name": 5, "operation": "sum"}])", true, 0},
        {"no operation", R"([{"name": "x"}])", true, 0},
        {"unknown operation", R"([{"name": "x", "operation": "median"}])", true, 1},
        {"average array of one", R"([{"name": "x", "operation": "avg", "localValue": [1], "serverValue": [1]}])", true,
         1},
        {"average array of three",
         R"([{"name": "x", "operation": "avg", "localValue": [1, 2, 3], "serverValue": [1, 2, 3]}])", true, 1},
        {"average of plain numbers", R"([{"name": "x", "operation": "avg", "localValue": 1, "serverValue": 1}])", true,
         1},
        {"text values", R"([{"name": "x", "operation": "sum", "localValue": "1", "serverValue": "1"}])", true, 1},
        {"huge real into an integer",
         R"([{"name": "x", "operation": "sum", "numericType": "long", "defaultValue": 1e300,
            "localValue": -1e300, "serverValue": 1e300, "isDirty": true}])",
         true, 1},
        {"settings of the wrong types",
         R"([{"name": "x", "operation": "sum", "clientEmitEventOnSet": 3, "isUserDefined": "yes"}])", true, 1},
        {"an object instead of an array", R"({"a": {"name": "x", "operation": "sum"}})", true, 1},
        {"a string element", R"(["x"])", false, 0},
    };
    for (const auto& row : rows) {
        Owned stored = Parse(row.json);
        Queue queue;
        EXPECT_EQ(queue.fromContainer(*stored), row.result) << row.name;
        EXPECT_EQ(queue.size(), row.stats) << row.name;
        Container written;
        EXPECT_TRUE(queue.toContainer(written)) << row.name;
    }
    Owned huge = Parse(rows[7].json);
    Queue queue;
    queue.fromContainer(*huge);
    EXPECT_EQ(queue.findInteger(tamber::string("x"))->m_defaultValue, INT64_MAX);
    EXPECT_EQ(queue.findInteger(tamber::string("x"))->getLocalValue(), INT64_MIN);

    // A NaN can only come from a container built in code; it reads as a value that is never clean.
    Container element;
    element.insertString(staticstring::literal("name"), "n");
    element.insertString(staticstring::literal("operation"), "none");
    element.insertString(staticstring::literal("numericType"), "long");
    element.insertDouble(staticstring::literal("localValue"), std::numeric_limits<double>::quiet_NaN());
    element.insertDouble(staticstring::literal("serverValue"), std::numeric_limits<double>::infinity());
    Container list;
    Container* copy = Container::createCopy(element);
    ASSERT_NE(copy, nullptr);
    list.pushBackContainer(copy);
    Queue fromNan;
    EXPECT_TRUE(fromNan.fromContainer(list));
    EXPECT_EQ(fromNan.findInteger(tamber::string("n"))->getLocalValue(), 0);
    EXPECT_EQ(fromNan.findInteger(tamber::string("n"))->getServerValue(), INT64_MAX);
}

TEST_F(ContainerForms, ValueCountPairs)
{
    const struct {
        const char* json;
        bool read;
        bool isReal;
        double value;
        bool hasCount;
        int64_t count;
        const char* warning;
    } rows[] = {
        {R"({"value": 2.5, "count": 4})", true, true, 2.5, true, 4, nullptr},
        {R"({"value": 3, "count": 1.5})", true, false, 3, false, 0,
         "Invalid, Count passed to PlayerStats::ValueCountPair::fromContainer is of type=[2] instead of Container::T_Int"},
        {R"({"count": 1})", false, false, 0, false, 0, "Invalid, missing value in Container passed to"},
        {R"({"value": "3"})", false, false, 0, false, 0,
         "Invalid, invalid Container passed to PlayerStats::ValueCountPair::fromContainer, type=[3]"},
        {R"({"value": -9})", true, false, -9, false, 0, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        Owned given = Parse(row.json);
        PlayerStats::ValueCountPair pair;
        EXPECT_EQ(pair.fromContainer(*given), row.read);
        EXPECT_EQ(pair.m_isValid, row.read);
        if (row.read) {
            EXPECT_EQ(pair.m_isReal, row.isReal);
            EXPECT_EQ(pair.realValue(), row.value);
            EXPECT_EQ(pair.hasCount(), row.hasCount);
            if (row.hasCount) {
                EXPECT_EQ(pair.m_count, row.count);
            }
        }
        if (row.warning != nullptr) {
            EXPECT_TRUE(TamberTest::logHas(row.warning));
        }
    }
}

TEST_F(ContainerForms, SettingsReturnToTheirDefaultsForMissingKeys)
{
    PlayerStats::Settings settings;
    Owned first = Parse(R"({"groupRefreshToleranceInSeconds": 5, "statsFlushSettingsUseFloodControl": true,
                            "statsFlushSettingsFloodControlMaxTime": 20, "statsFlushSettingsFloodControlMinTime": 7})");
    ASSERT_TRUE(settings.fromContainer(*first));
    EXPECT_EQ(settings.groupRefreshToleranceInSeconds, 5);
    EXPECT_EQ(settings.statsFlushSettingsFloodControlMaxTime, 20);
    EXPECT_EQ(settings.statsFlushSettingsFloodControlMinTime, 7);
    Owned second = Parse(R"({"statsFlushSettingsUseFloodControl": false, "groupRefreshToleranceInSeconds": "9"})");
    ASSERT_TRUE(settings.fromContainer(*second));
    EXPECT_EQ(settings.groupRefreshToleranceInSeconds, 1);
    EXPECT_FALSE(settings.statsFlushSettingsUseFloodControl);
    EXPECT_EQ(settings.statsFlushSettingsFloodControlMaxTime, 10);
    EXPECT_EQ(settings.statsFlushSettingsFloodControlMinTime, 3);
    Container written;
    EXPECT_FALSE(settings.toContainer(written));
}

TEST_F(ContainerForms, BuildersMakeTheStatValuesForm)
{
    Container values;
    EXPECT_EQ(PlayerStats::addStatGroup(&values, ""), -103);
    EXPECT_EQ(PlayerStats::addStatGroup(&values, nullptr), -103);
    EXPECT_EQ(PlayerStats::addStatGroup(nullptr, "g"), -109);
    EXPECT_EQ(PlayerStats::addStatValue(nullptr, "g", "s", 1.0), -103);
    EXPECT_EQ(PlayerStats::addStatValue(&values, "g", "", 1.0), -103);
    EXPECT_EQ(PlayerStats::addStatValue(&values, nullptr, "s", int64_t{1}), -103);
    EXPECT_EQ(PlayerStats::getOrCreateSubContainer(nullptr, "g"), nullptr);
    const auto asserts = TamberTest::assertExpressions();
    EXPECT_NE(std::find(asserts.begin(), asserts.end(), "masterContainer && subContainerName"), asserts.end());

    EXPECT_EQ(PlayerStats::addStatGroup(&values, "empty"), 0);
    EXPECT_EQ(PlayerStats::addStatValue(&values, "g", "real", 2.5), 0);
    EXPECT_EQ(PlayerStats::addStatValue(&values, "g", "counted", 6.0, 2), 0);
    values.insertString(staticstring::literal("text"), "not a group");
    EXPECT_EQ(PlayerStats::addStatValue(&values, "text", "whole", int64_t{7}), 0);
    EXPECT_EQ(Json(values), R"({"empty":{},"g":{"counted":{"count":2,"value":6.0000},"real":{"value":2.5000}},)"
                            R"("text":{"whole":{"value":7}}})");
}

} // namespace PlayerStatValueTests
