// The achievements interface of the host services: each position forwards to the
// application's achievements object, the record-changing ones refuse after the remote tuner
// was used, and the achievements object itself announces unlocks and progress once.
#include "GameCoreTestSupport.h"

#include "App/GameCoreSupport/Host/GameCoreHostServices.h"
#include "App/Scripting/Store/SteamStats.h"
#include "App/Scripting/Store/Tests/StoreStatsFixture.h"
#include "App/Tuner/Tuner2Listener.h"
#include "App/Vlq6App.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "GameCore/GameCore_Hash.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace
{
using GameCoreTest::GameCoreFixture;

// The tuner flag and the machine events are reached through static functions and outlive a single
// test, so both are reset before and after each one. A tuner left active would make the next
// test's record changes refuse.
class HostAchievementsTest : public GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        Tuner2Listener::SetTunerActive(false);
        EventSystem_LocalMachine::Discard();
        // A fatal failure in SetUp skips the test body but TearDown still runs, so the cleanup
        // there must cope with a setup that stopped halfway.
        ASSERT_TRUE(StoreStatsFixture::Start());
        m_pAchievements = GameCoreHostServices::Get()->GetAchievements();
        ASSERT_NE(m_pAchievements, nullptr);
    }
    void TearDown() override
    {
        Tuner2Listener::SetTunerActive(false);
        EventSystem_LocalMachine::Discard();
        StoreStatsFixture::Stop();
        GameCoreFixture::TearDown();
    }

    // Borrowed from the host and never deleted here. The same pointer serves before and after
    // SetupAchievements, because the host looks up the application's object behind it.
    GameCore::IAchievements* m_pAchievements = nullptr;
};

// What a position answers, as text, so one table holds every kind of result.
struct AchievementCall
{
    const char* what;
    // The table's lambdas are generic, and this signature fixes their argument to the interface.
    // Each returns its whole result as one text, so a bool and an output value can be compared
    // together.
    std::function<std::string(GameCore::IAchievements&)> call;
    std::string answer;     // with the achievements object, tuner unused
    std::string afterTuner; // after the tuner was used
    // Expected while the test has not yet called SetupAchievements: bools are false, texts are
    // empty and output values keep what the caller put in them.
    std::string withoutStats;
};

std::string Yes(bool value)
{
    return value ? "true" : "false";
}

// The rows depend on their order, since each round runs the whole table against one achievements
// object. Row "1 after 4" reads what row "4" unlocked, and "3 after 8" reads what "8" added. A row
// that changes the record must therefore stay above the row that reads it back, and below the rows
// that expect the starting zero.
TEST_F(HostAchievementsTest, EveryPositionForwardsAndTheTunerBlocksRecordChanges)
{
    // Taken from the shared hash function and turned into decimal text, so row "9" checks that the
    // interface uses the same hash as the library side.
    const std::string firstHarvest = std::to_string(GameCore::MakeHash("ACH_FIRST_HARVEST"));
    const AchievementCall calls[] = {
        {"1 unknown", [](auto& a) { return Yes(a.IsAchievementUnlocked("ACH_NONE")); }, "false", "false", "false"},
        {"2 float",
         [](auto& a) {
             // Starting at -1 shows whether the output was written. With an achievements object
             // the stat reads 0.000000, while without one the call answers false and the -1 stays.
             float v = -1;
             const bool ok = a.GetStatFloat("STAT_DISTANCE", &v);
             return Yes(ok) + " " + std::to_string(v);
         },
         "true 0.000000", "true 0.000000", "false -1.000000"},
        {"2 unknown",
         [](auto& a) {
             // Only the bool is part of the answer here; what happens to the output for an unknown
             // stat is left open.
             float v = -1;
             return Yes(a.GetStatFloat("STAT_NONE", &v));
         },
         "false", "false", "false"},
        {"3 int",
         [](auto& a) {
             int32_t v = -1;
             const bool ok = a.GetStatInt("STAT_HARVESTS", &v);
             return Yes(ok) + " " + std::to_string(v);
         },
         "true 0", "true 0", "false -1"},
        {"4", [](auto& a) { return Yes(a.UnlockAchievement("ACH_FIRST_HARVEST")); }, "true", "false", "false"},
        {"4 unknown", [](auto& a) { return Yes(a.UnlockAchievement("ACH_NONE")); }, "false", "false", "false"},
        {"1 after 4", [](auto& a) { return Yes(a.IsAchievementUnlocked("ACH_FIRST_HARVEST")); }, "true", "false",
         "false"},
        {"5", [](auto& a) { return Yes(a.SetAchievementProgress("ACH_QUIET_YEAR", 3, 10)); }, "true", "true", "false"},
        {"6", [](auto& a) { return Yes(a.UpdateAverageRateStat("STAT_RATE", 6.0f, 2.0)); }, "true", "false", "false"},
        {"2 after 6",
         [](auto& a) {
             // Row "6" passed 6.0 over 2.0, so the rate reads 6 / 2 = 3.000000. After the tuner
             // the update was refused and 0.000000 remains; without the object the -1 is
             // untouched.
             float v = -1;
             a.GetStatFloat("STAT_RATE", &v);
             return std::to_string(v);
         },
         "3.000000", "0.000000", "-1.000000"},
        {"7", [](auto& a) { return Yes(a.AddToStatFloat("STAT_DISTANCE", 2.5f)); }, "true", "false", "false"},
        {"8", [](auto& a) { return Yes(a.AddToStatInt("STAT_HARVESTS", 4)); }, "true", "false", "false"},
        {"3 after 8",
         [](auto& a) {
             // The count starts at 0 and row "8" adds 4, giving "4". A refused addition leaves
             // "0".
             int32_t v = -1;
             a.GetStatInt("STAT_HARVESTS", &v);
             return std::to_string(v);
         },
         "4", "0", "-1"},
        {"9", [](auto& a) { return std::to_string(a.GetAchievementHash("ACH_FIRST_HARVEST")); }, firstHarvest,
         firstHarvest, "0"},
        {"10", [&](auto& a) { return std::string(a.GetAchievementName(GameCore::MakeHash("ACH_RIVER_CROSSING"))); },
         "ACH_RIVER_CROSSING", "ACH_RIVER_CROSSING", ""},
        {"10 unknown", [](auto& a) { return std::string(a.GetAchievementName(12345)); }, "", "", ""},
        {"11", [](auto& a) { return std::string(a.GetAchievementDisplayName("ACH_QUIET_YEAR")); }, "Quiet Year",
         "Quiet Year", ""},
        {"12", [](auto& a) { return std::string(a.GetAchievementDescription("ACH_QUIET_YEAR")); },
         "Let a year pass in peace.", "Let a year pass in peace.", ""},
        {"12 unknown", [](auto& a) { return std::string(a.GetAchievementDescription("ACH_NONE")); }, "", "", ""},
    };
    // Without the application's object, then with a fresh one after the tuner, then a fresh
    // one with the tuner unused.
    for (int round = 0; round < 3; ++round)
    {
        // Round 0 skips the setup to meet the interface with nothing behind it. The later rounds
        // set up anew, so the zero rows at the top of the table hold again.
        if (round > 0)
        {
            ASSERT_TRUE(m_pApp->SetupAchievements());
        }
        // Active in round 1 only, and set before the first call of the round. Row "5" still
        // answers true there: reporting progress is not among the calls the tuner blocks.
        Tuner2Listener::SetTunerActive(round == 1);
        for (const AchievementCall& c : calls)
        {
            // Picks the column for the round: 0 is without the object, 1 after the tuner, 2 the
            // ordinary answer.
            const std::string& expected = round == 0 ? c.withoutStats : round == 1 ? c.afterTuner : c.answer;
            EXPECT_EQ(c.call(*m_pAchievements), expected) << c.what << " round " << round;
        }
    }
}

// Checks the records left in the machine-event queue rather than the return values alone, both
// their number and their bytes.
TEST_F(HostAchievementsTest, UnlockAndProgressAreAnnouncedOnceByTheAchievementsObject)
{
    ASSERT_TRUE(m_pApp->SetupAchievements());
    ASSERT_TRUE(m_pAchievements->UnlockAchievement("ACH_RIVER_CROSSING"));
    ASSERT_TRUE(m_pAchievements->SetAchievementProgress("ACH_QUIET_YEAR", 7, 12));
    // The unknown names must fail without leaving a record; the counts of one below would become
    // two if they announced anything.
    EXPECT_FALSE(m_pAchievements->UnlockAchievement("ACH_NONE"));
    EXPECT_FALSE(m_pAchievements->SetAchievementProgress("ACH_NONE", 1, 2));
    const auto unlocked = GameCoreTest::LocalMachineRecords(LocalMachineEvent::AchievementUnlocked::kNumber);
    const auto progress = GameCoreTest::LocalMachineRecords(LocalMachineEvent::AchievementProgress::kNumber);
    // Fatal, because the first element of each list is read further down and an empty list must
    // not be indexed.
    ASSERT_EQ(unlocked.size(), 1u);
    ASSERT_EQ(progress.size(), 1u);

    // Both records, read back field by field.
    const std::string fixture = std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Tests/Fixtures/event_record_fields.py";
    // Writes a record to a file, lets the Python script unpack it by the given layout and returns
    // the first line printed. If the script fails, the text "python failed" is returned, which
    // matches no expectation and so shows up in the test's message.
    auto fields = [&](const std::vector<uint8_t>& record, const char* layout) {
        const std::string dump = m_Home + "/achievement.bin";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before Python opens it.
        std::ofstream(dump, std::ios::binary)
            .write(reinterpret_cast<const char*>(record.data()), std::streamsize(record.size()));
        const std::string out = m_Home + "/achievement.txt";
        if (GameCoreTest::RunPython(GameCoreTest::Quote(fixture) + " " + GameCoreTest::Quote(dump) + " " + layout +
                                    " > " + GameCoreTest::Quote(out)) != 0)
            return std::string("python failed");
        std::string line;
        std::getline(std::ifstream(out), line);
        return line;
    };
    // The layout reads four unsigned 32-bit words from offset 0 and one from offset 16, where the
    // achievement's hash lies. The second header word tells the records apart: 99 for the unlock,
    // 98 for the progress.
    EXPECT_EQ(fields(unlocked[0], "0:4I 16:I"),
              "128 128,99,0,0 " + std::to_string(GameCore::MakeHash("ACH_RIVER_CROSSING")));
    // Three words from offset 16: the hash, then the current value 7 at offset 20 and the goal 12
    // at offset 24.
    EXPECT_EQ(fields(progress[0], "0:4I 16:3I"),
              "128 128,98,0,0 " + std::to_string(GameCore::MakeHash("ACH_QUIET_YEAR")) + ",7,12");
}
} // namespace
