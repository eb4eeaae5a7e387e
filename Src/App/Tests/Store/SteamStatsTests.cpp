// The achievements object over the store's user statistics: each operation's store calls and
// results, the events it announces and refused store calls. Use from two threads is in
// SteamStatsThreadTests.cpp.
#include "../GameCoreSupport/GameCoreTestSupport.h"
#include "App/Scripting/Store/SteamStats.h"
#include "App/Scripting/Store/Tests/SteamStatsFixture.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "GameCore/GameCore_Hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <sys/wait.h>

namespace
{
// Both counters read the LocalMachine records filed under one event number and return running
// totals, so a case compares cumulative counts. An event posted by an earlier step is still
// counted in every later one.
class SteamStatsTest : public StoreWithEventsTest
{
protected:
    static size_t Unlocks()
    {
        return GameCoreTest::LocalMachineRecords(LocalMachineEvent::AchievementUnlocked::kNumber).size();
    }
    static size_t Progresses()
    {
        return GameCoreTest::LocalMachineRecords(LocalMachineEvent::AchievementProgress::kNumber).size();
    }
};

// Counts the answers to the statistics request.
struct StatsListener
{
    // The callback is registered with this object's address, so the listener has to stay where it
    // was built while registered. OnReceived then runs from inside SteamAPI_RunCallbacks, on the
    // thread that pumps.
    StatsListener() : callback(this, &StatsListener::OnReceived) {}
    void OnReceived(UserStatsReceived_t* answer)
    {
        ++received;
        result = answer->m_eResult;
    }
    int received = 0;
    // Starts as a failure, so k_EResultOK can only have come from an answer that really arrived.
    EResult result = k_EResultFail;
    CCallback<StatsListener, UserStatsReceived_t> callback;
};

// Gives a bool the same form as the numbers and names, so steps with different result types can
// share one answer column.
std::string Text(bool value)
{
    return value ? "true" : "false";
}

TEST_F(SteamStatsTest, OperationsAnswerFromTheStoreAndAnnounceOnlyWhatSucceeded)
{
    // Built before the pump runs, so the answer to the request made by constructing `stats` cannot
    // be missed.
    StatsListener listener;
    App::SteamStats stats;
    EXPECT_EQ(Store::Test::GetRequestCurrentStatsCount(), 1);
    EXPECT_EQ(listener.received, 0); // answered by the pump, not at once
    SteamAPI_RunCallbacks();
    EXPECT_EQ(listener.received, 1);
    EXPECT_EQ(listener.result, k_EResultOK);

    using Test = Store::Test::StatsCall;
    const uint32_t quiet = GameCore::MakeHash("ACH_QUIET_YEAR");
    // Each step: the store call to refuse during it (or none), the call, its answer as text,
    // and the unlock and progress events posted so far.
    const struct
    {
        const char* what;
        // Kept as an int because -1 has to mean "refuse nothing", a value outside the calls' own
        // numbers.
        int refuse; // a StatsCall, or -1
        std::function<std::string()> call;
        std::string answer;
        size_t unlocks;
        size_t progresses;
    } steps[] = {
        {"refused set", int(Test::SetAchievement), [&] { return Text(stats.UnlockAchievement("ACH_QUIET_YEAR")); },
         "false", 0, 0},
        {"refused store", int(Test::StoreStats), [&] { return Text(stats.UnlockAchievement("ACH_QUIET_YEAR")); },
         "false", 0, 0},
        {"unknown", -1, [&] { return Text(stats.UnlockAchievement("ACH_NONE")); }, "false", 0, 0},
        {"progress", -1, [&] { return Text(stats.SetAchievementProgress("ACH_FIRST_HARVEST", 3, 10)); }, "true", 0, 1},
        {"shown", -1, [] { return Store::Test::GetLastAchievementProgress(); }, "ACH_FIRST_HARVEST 3/10", 0, 1},
        {"refused progress", int(Test::IndicateAchievementProgress),
         [&] { return Text(stats.SetAchievementProgress("ACH_FIRST_HARVEST", 4, 10)); }, "false", 0, 1},
        {"unlock", -1, [&] { return Text(stats.UnlockAchievement("ACH_FIRST_HARVEST")); }, "true", 1, 1},
        {"unlocked", -1, [&] { return Text(stats.IsAchievementUnlocked("ACH_FIRST_HARVEST")); }, "true", 1, 1},
        {"refused read", int(Test::GetAchievement),
         [&] { return Text(stats.IsAchievementUnlocked("ACH_FIRST_HARVEST")); }, "false", 1, 1},
        {"progress after unlock", -1, [&] { return Text(stats.SetAchievementProgress("ACH_FIRST_HARVEST", 5, 10)); },
         "false", 1, 1},
        {"int add", -1, [&] { return Text(stats.AddToStatInt("STAT_HARVESTS", 4)); }, "true", 1, 1},
        {"int add wraps", -1,
         [&] {
             // The "int add" step left 4 here. Adding 2147483647 gives 2147483651, which is past
             // the 32-bit range and wraps by 2^32 to -2147483645, the minimum plus 3. The sum is
             // expected to wrap, not to saturate or be refused.
             stats.AddToStatInt("STAT_HARVESTS", std::numeric_limits<int32_t>::max());
             int32_t v = 0;
             stats.GetStatInt("STAT_HARVESTS", v);
             return std::to_string(v);
         },
         std::to_string(std::numeric_limits<int32_t>::min() + 3), 1, 1},
        {"int add refused read", int(Test::GetStat), [&] { return Text(stats.AddToStatInt("STAT_HARVESTS", 1)); },
         "false", 1, 1},
        {"int add refused write", int(Test::SetStat), [&] { return Text(stats.AddToStatInt("STAT_HARVESTS", 1)); },
         "false", 1, 1},
        {"int add refused store", int(Test::StoreStats), [&] { return Text(stats.AddToStatInt("STAT_HARVESTS", 1)); },
         "false", 1, 1},
        {"int as float", -1,
         [&] {
             // The statistic exists, but as an integer; reading it through the float getter has to
             // fail, not convert.
             float v = 0;
             return Text(stats.GetStatFloat("STAT_HARVESTS", v));
         },
         "false", 1, 1},
        {"float add", -1,
         [&] {
             // 1.5 and 1.0 add up to exactly 2.5 in binary floating point, so comparing the six
             // decimals of std::to_string needs no tolerance.
             stats.AddToStatFloat("STAT_DISTANCE", 1.5f);
             stats.AddToStatFloat("STAT_DISTANCE", 1.0f);
             float v = 0;
             const bool ok = stats.GetStatFloat("STAT_DISTANCE", v);
             return Text(ok) + " " + std::to_string(v);
         },
         "true 2.500000", 1, 1},
        {"float add unknown", -1, [&] { return Text(stats.AddToStatFloat("STAT_NONE", 1.0f)); }, "false", 1, 1},
        {"rate", -1,
         [&] {
             // 6 over 2 seconds and then 2 over 2 seconds make 8 over 4, an average of 2. Keeping
             // just the last sample would give 1, and adding the two rates would give 4.
             stats.UpdateAverageRateStat("STAT_RATE", 6.0f, 2.0);
             stats.UpdateAverageRateStat("STAT_RATE", 2.0f, 2.0);
             float v = 0;
             stats.GetStatFloat("STAT_RATE", v);
             return std::to_string(v);
         },
         "2.000000", 1, 1},
        {"rate no time", -1, [&] { return Text(stats.UpdateAverageRateStat("STAT_RATE", 1.0f, 0.0)); }, "false", 1, 1},
        {"rate refused store", int(Test::StoreStats),
         [&] { return Text(stats.UpdateAverageRateStat("STAT_RATE", 1.0f, 1.0)); }, "false", 1, 1},
        {"hash", -1, [&] { return std::to_string(stats.GetAchievementHash("ACH_QUIET_YEAR")); }, std::to_string(quiet),
         1, 1},
        {"name of hash", -1, [&] { return std::string(stats.GetAchievementName(quiet)); }, "ACH_QUIET_YEAR", 1, 1},
        {"name of other hash", -1, [&] { return std::string(stats.GetAchievementName(quiet + 1)); }, "", 1, 1},
        {"display", -1, [&] { return std::string(stats.GetAchievementDisplayName("ACH_RIVER_CROSSING")); },
         "River Crossing", 1, 1},
        {"desc", -1, [&] { return std::string(stats.GetAchievementDescription("ACH_RIVER_CROSSING")); },
         "Cross a river with a whole army.", 1, 1},
        {"desc unknown", -1, [&] { return std::string(stats.GetAchievementDescription("ACH_NONE")); }, "", 1, 1},
        {"refused reset", int(Test::ResetAllStats), [&] { return Text(stats.ResetAll(true)); }, "false", 1, 1},
        {"reset stats", -1,
         [&] {
             // With false the statistics go back to 0 and the achievement stays unlocked. The -1
             // in `v` shows that the 0 was read from the store and was not left over from the
             // initialiser.
             const bool ok = stats.ResetAll(false);
             int32_t v = -1;
             stats.GetStatInt("STAT_HARVESTS", v);
             return Text(ok) + " " + std::to_string(v) + " " + Text(stats.IsAchievementUnlocked("ACH_FIRST_HARVEST"));
         },
         "true 0 true", 1, 1},
        {"reset all", -1,
         [&] {
             // With true the achievement is locked again as well. The event totals stay at 1 and
             // 1, so a reset neither announces anything nor takes back what was posted.
             stats.ResetAll(true);
             return Text(stats.IsAchievementUnlocked("ACH_FIRST_HARVEST"));
         },
         "false", 1, 1},
    };
    // The steps share one `stats` object and build on each other: the wrap step needs the 4 added
    // before it, and the progress refused after the unlock needs that unlock. Inserting or moving
    // a step can change the expected values further down.
    for (const auto& step : steps)
    {
        if (step.refuse >= 0)
            Store::Test::RefuseStatsCall(Test(step.refuse), true);
        // A non-fatal check, because leaving the loop body here would keep the refusal switched
        // on.
        EXPECT_EQ(step.call(), step.answer) << step.what;
        if (step.refuse >= 0)
            Store::Test::RefuseStatsCall(Test(step.refuse), false);
        // In the "refused store" step the set itself is accepted and just the store call fails,
        // yet both totals must stay 0: an unlock is announced only once it has been stored.
        EXPECT_EQ(Unlocks(), step.unlocks) << step.what;
        EXPECT_EQ(Progresses(), step.progresses) << step.what;
    }
}

TEST_F(SteamStatsTest, WithoutTheStoreEverythingIsNeutral)
{
    // Stopped before the object is constructed, so that the constructor already finds no store and
    // the request count stays 0.
    StoreStatsFixture::Stop();
    App::SteamStats stats;
    EXPECT_EQ(Store::Test::GetRequestCurrentStatsCount(), 0);
    // The -1 values are sentinels: a getter that fails must leave its output argument untouched,
    // which the two comparisons after the calls check.
    float f = -1.0f;
    int32_t i = -1;
    EXPECT_FALSE(stats.IsAchievementUnlocked("ACH_QUIET_YEAR"));
    EXPECT_FALSE(stats.GetStatFloat("STAT_DISTANCE", f));
    EXPECT_FALSE(stats.GetStatInt("STAT_HARVESTS", i));
    EXPECT_EQ(f, -1.0f);
    EXPECT_EQ(i, -1);
    EXPECT_FALSE(stats.UnlockAchievement("ACH_QUIET_YEAR"));
    EXPECT_FALSE(stats.SetAchievementProgress("ACH_QUIET_YEAR", 1, 2));
    EXPECT_FALSE(stats.UpdateAverageRateStat("STAT_RATE", 1.0f, 1.0));
    EXPECT_FALSE(stats.AddToStatFloat("STAT_DISTANCE", 1.0f));
    EXPECT_FALSE(stats.AddToStatInt("STAT_HARVESTS", 1));
    EXPECT_FALSE(stats.ResetAll(true));
    // Hashing needs nothing but the text, so it works without the store. Going back from hash to
    // name does not, and gives an empty string.
    EXPECT_EQ(stats.GetAchievementHash("ACH_QUIET_YEAR"), GameCore::MakeHash("ACH_QUIET_YEAR"));
    EXPECT_STREQ(stats.GetAchievementName(GameCore::MakeHash("ACH_QUIET_YEAR")), "");
    EXPECT_STREQ(stats.GetAchievementDisplayName("ACH_QUIET_YEAR"), "");
    EXPECT_STREQ(stats.GetAchievementDescription("ACH_QUIET_YEAR"), "");
    EXPECT_EQ(Unlocks() + Progresses(), 0u);
}

// The unlock record as another program reads it: Python unpacks the bytes with struct and
// checks the name hash against zlib's CRC-32, so a wrong hash or layout cannot pass by
// agreeing with our own hash function.
TEST_F(SteamStatsTest, UnlockRecordsCarryTheNameChecksumPythonComputes)
{
    App::SteamStats stats;
    const char* names[] = {"ACH_FIRST_HARVEST", "ACH_RIVER_CROSSING", "ACH_QUIET_YEAR"};
    // Fatal on failure, because records are matched to names by position further down.
    for (const char* name : names)
        ASSERT_TRUE(stats.UnlockAchievement(name)) << name;
    const auto records = GameCoreTest::LocalMachineRecords(LocalMachineEvent::AchievementUnlocked::kNumber);
    ASSERT_EQ(records.size(), std::size(names));

    std::string script = __FILE__;
    // Cuts the file name and then the "Store" folder off the path, which leaves the Tests folder
    // that holds Fixtures.
    script = script.substr(0, script.rfind('/'));
    script = script.substr(0, script.rfind('/')) + "/Fixtures/unlock_record_oracle.py";
    std::string command = "python3 '" + script + "' " + std::to_string(LocalMachineEvent::AchievementUnlocked::kNumber);
    std::string expected;
    for (size_t i = 0; i < records.size(); ++i)
    {
        // Each record goes on the command line as its name followed by its bytes in hex. Neither
        // contains a character the shell would interpret, so just the script path is quoted.
        command += std::string(" ") + names[i] + " ";
        for (uint8_t byte : records[i])
        {
            // Two digits and the terminator. "%02x" keeps the leading zero, so byte 10 becomes
            // "0a" and the digits stay in pairs.
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", byte);
            command += hex;
        }
        expected += std::string("ok ") + names[i] + "\n";
    }
    FILE* python = popen(command.c_str(), "r");
    ASSERT_NE(python, nullptr);
    std::string printed;
    // A line longer than the buffer arrives in several reads; appending them puts it together
    // again.
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, python))
        printed += buffer;
    // pclose gives a wait status, not an exit code, so it has to be taken apart with the WIF
    // macros below.
    const int status = pclose(python);
    EXPECT_EQ(printed, expected);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "python3 status " << status;
}
} // namespace
