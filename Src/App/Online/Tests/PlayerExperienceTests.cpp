/*
 * Pins down how a player's difficulty and tutorial progress, kept as hashed names in two Debug
 * options, decide which ruleset ranks highest. The fixture fills the name tables and hands PX a
 * pointer to its own AppHost::Config; the tests then write option text, call PX and check the text
 * or the ranking that results. That pointer is shared state inside PX, so it has to be set before
 * the options are used and cleared before the store goes away. CompareRulesetRanks takes no player
 * argument: its answer depends on what the two options hold at the time of the call.
 */
#include "App/Online/Telemetry/PlayerExperience.h"

#include "AppHost/Config.h"

#include <gtest/gtest.h>

#include <string>

namespace PlayerExperienceTests
{
namespace PX = App::OmbrelLive::Telemetry::PlayerExperience;

// Hashes computed by an independent Python FNV-1a 64 over the UTF-8 bytes.
constexpr uint64_t kTutorial00 = 11546716675470368434ull;
constexpr uint64_t kTutorial02 = 14611189757981899512ull;
constexpr uint64_t kTutorial03 = 14600882771516197633ull;
constexpr uint64_t kTutorial05 = 11938731160453703079ull;
// Left in the option by AdvanceHashedOption when there is no level to move to. The ranking does
// not count it as a new player's progress.
constexpr uint64_t kInvalid = 3055162199736244162ull;
constexpr uint64_t kDeity = 7135961795324580410ull;
constexpr uint64_t kEmperor = 14116973374596594419ull;
// Stands for a difficulty outside HardDifficulties(): it may be overwritten by
// SetHashedOptionIfUnknown and does not make the player elite.
constexpr uint64_t kKing = 4072668470185274526ull;

class PlayerExperienceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_store.AddString("Debug", "EndGameState", "", "End game state.");
        m_store.AddString("Debug", "TutorialState", "", "Tutorial state.");
        // Runs again before each test of the fixture, which is harmless because a repeated fill
        // leaves the existing entries alone.
        PX::FillTables();
        PX::SetOptionsStore(&m_store);
    }
    // Cleared here because m_store is destroyed with the fixture, right after TearDown; a later
    // call into PX would otherwise reach a dead object.
    void TearDown() override { PX::SetOptionsStore(nullptr); }

    void Write(const char* key, const std::string& text)
    {
        m_store.SetString(AppHost::Config::SectionId("Debug"), AppHost::Config::KeyId(key), text.c_str());
    }
    std::string Text(const char* key) const
    {
        // A std::string must not be built from a null pointer, so a null result is turned into
        // empty text.
        const char* text = m_store.GetString(AppHost::Config::SectionId("Debug"), AppHost::Config::KeyId(key));
        return text ? text : "";
    }

    AppHost::Config m_store;
};

TEST_F(PlayerExperienceTest, TablesHoldTheNineNamesAndKeepFirstEntries)
{
    EXPECT_EQ(PX::TutorialLevels().size(), 6u);
    EXPECT_EQ(PX::HardDifficulties().size(), 3u);
    EXPECT_EQ(PX::TutorialLevels().at(kTutorial02).level, 2);
    EXPECT_EQ(PX::HardDifficulties().at(kDeity).name, "DIFFICULTY_DEITY");
    // A second fill and a clashing insert change nothing.
    PX::FillTables();
    PX::Table table;
    // Insert reports whether the name was new. The clash with level 9 returns false and the entry
    // keeps level 2.
    EXPECT_TRUE(PX::Insert(table, "DIFFICULTY_DEITY", 2));
    EXPECT_FALSE(PX::Insert(table, "DIFFICULTY_DEITY", 9));
    EXPECT_EQ(table.at(kDeity).level, 2);
    EXPECT_EQ(PX::HardDifficulties().size(), 3u);
    EXPECT_EQ(PX::HashName(""), 14695981039346656037ull);
}

TEST_F(PlayerExperienceTest, OptionsHoldDecimalHashes)
{
    // The reader skips leading spaces, accepts a plus sign and stops at the first character that
    // is not a digit, so "12x" gives 12. Text without digits gives 0, and a number too large for
    // 64 bits is held at UINT64_MAX instead of wrapping.
    struct Case
    {
        const char* text;
        uint64_t value;
    } const reads[] = {
        {"", 0},
        {"abc", 0},
        {"  42", 42},
        {"+7", 7},
        {"12x", 12},
        {"99999999999999999999999", UINT64_MAX},
        {"7135961795324580410", kDeity},
    };
    for (const Case& c : reads)
    {
        SCOPED_TRACE(c.text);
        Write("TutorialState", c.text);
        EXPECT_EQ(PX::ReadHashedOption("TutorialState"), c.value);
    }
    EXPECT_TRUE(PX::SetHashedOption("EndGameState", "DIFFICULTY_EMPEROR"));
    EXPECT_EQ(Text("EndGameState"), std::to_string(kEmperor));
}

TEST_F(PlayerExperienceTest, AdvanceMovesOneLevelOrMarksInvalid)
{
    // Level 2 moves to level 3. Level 5 is the last one, so nothing follows it. Empty text reads
    // as 0, which is no known hash, and the Deity hash is valid but belongs to the other table;
    // these three end as kInvalid.
    struct Case
    {
        std::string before;
        uint64_t after;
    } const cases[] = {
        {std::to_string(kTutorial02), kTutorial03},
        {std::to_string(kTutorial05), kInvalid},
        {"", kInvalid},
        {std::to_string(kDeity), kInvalid},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.before);
        Write("TutorialState", c.before);
        PX::AdvanceHashedOption(PX::TutorialLevels(), "TutorialState");
        EXPECT_EQ(Text("TutorialState"), std::to_string(c.after));
    }
}

TEST_F(PlayerExperienceTest, SetIfUnknownNeverReplacesAHardDifficulty)
{
    // King is missing from the hard table, so Emperor replaces it. Emperor is in the table, so the
    // second call is refused and the text stays.
    Write("EndGameState", std::to_string(kKing));
    EXPECT_TRUE(PX::SetHashedOptionIfUnknown(PX::HardDifficulties(), "EndGameState", "DIFFICULTY_EMPEROR"));
    EXPECT_EQ(Text("EndGameState"), std::to_string(kEmperor));
    EXPECT_FALSE(PX::SetHashedOptionIfUnknown(PX::HardDifficulties(), "EndGameState", "DIFFICULTY_KING"));
    EXPECT_EQ(Text("EndGameState"), std::to_string(kEmperor));

    // The same rule protects progress: a player at level 3 is not put back to level 0, while an
    // empty option takes the starting level.
    Write("TutorialState", std::to_string(kTutorial03));
    EXPECT_FALSE(PX::SetHashedOptionIfUnknown(PX::TutorialLevels(), "TutorialState", "COMPLETE_00_TUTORIAL"));
    Write("TutorialState", "");
    EXPECT_TRUE(PX::SetHashedOptionIfUnknown(PX::TutorialLevels(), "TutorialState", "COMPLETE_00_TUTORIAL"));
    EXPECT_EQ(Text("TutorialState"), std::to_string(kTutorial00));
}

// The ranking picks the last of a sorted list: type 0 default, 1 elite, 2 new player.
TEST_F(PlayerExperienceTest, RankingFollowsThePlayersExperience)
{
    // The flag below is true when A sorts before B, which makes B the better choice. Type is
    // settled before priority: for an elite player, type 0 with priority 5 still ranks below type
    // 1 with priority -5. Priority counts only between equal types, and a player who is both elite
    // and new is treated as elite.
    struct Case
    {
        const char* label;
        uint64_t endGame;
        uint64_t tutorial;
        int32_t typeA, priorityA, typeB, priorityB;
        bool below;
    } const cases[] = {
        {"empty: higher type ranks below", 0, 0, 2, 0, 0, 0, true},
        {"empty: default above elite", 0, 0, 0, 0, 1, 0, false},
        {"same type by priority", 0, 0, 1, 1, 1, 2, true},
        {"same type, signed priority", 0, 0, 0, 3, 0, -1, false},
        {"elite never below another type", kDeity, 0, 1, 0, 0, 0, false},
        {"elite: default below elite", kDeity, 0, 0, 5, 1, -5, true},
        {"elite never below new player", kDeity, kTutorial02, 1, 0, 2, 0, false},
        {"elite: new player below elite", kDeity, kTutorial02, 2, 0, 1, 0, true},
        {"new player never below default", 0, kTutorial02, 2, 0, 0, 0, false},
        {"new player: default below new", 0, kTutorial02, 0, 0, 2, 0, true},
        {"new player: elite below new", 0, kTutorial02, 1, 0, 2, 0, true},
        {"non-hard difficulty is not elite", kKing, 0, 1, 0, 0, 0, true},
        {"invalid tutorial is not new", 0, kInvalid, 2, 0, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Zero means the option is unset; it is written as empty text, which reads back as 0.
        Write("EndGameState", c.endGame ? std::to_string(c.endGame) : "");
        Write("TutorialState", c.tutorial ? std::to_string(c.tutorial) : "");
        EXPECT_EQ(PX::CompareRulesetRanks(c.typeA, c.priorityA, c.typeB, c.priorityB), c.below);
    }
}

// std::stable_sort needs a strict weak ordering whatever the player's experience.
TEST_F(PlayerExperienceTest, RankingIsAStrictWeakOrdering)
{
    struct Rank
    {
        int32_t type, priority;
    };
    const Rank ranks[] = {{0, 0}, {0, 1}, {1, 0}, {1, -1}, {2, 0}, {2, 3}};
    const auto below = [](const Rank& a, const Rank& b) {
        return PX::CompareRulesetRanks(a.type, a.priority, b.type, b.priority);
    };
    // Neither, elite only, new player only, and both: the comparison changes its type order with
    // these, so the ordering rules are checked under each of them.
    const struct
    {
        uint64_t endGame, tutorial;
    } experiences[] = {{0, 0}, {kDeity, 0}, {0, kTutorial02}, {kDeity, kTutorial02}};
    for (const auto& e : experiences)
    {
        Write("EndGameState", e.endGame ? std::to_string(e.endGame) : "");
        Write("TutorialState", e.tutorial ? std::to_string(e.tutorial) : "");
        for (const Rank& a : ranks)
            for (const Rank& b : ranks)
            {
                SCOPED_TRACE(testing::Message() << e.endGame << "/" << e.tutorial << " " << a.type << "," << a.priority
                                                << " vs " << b.type << "," << b.priority);
                // With a and b the same rank this also proves that no rank is below itself.
                EXPECT_FALSE(below(a, b) && below(b, a));
                for (const Rank& c : ranks)
                {
                    if (below(a, b) && below(b, c))
                    {
                        EXPECT_TRUE(below(a, c)) << "ordering not transitive via " << c.type << "," << c.priority;
                    }
                    // Two ranks tie when neither is below the other. Ties must carry over from a
                    // to c as well, or the sort could not group equal ranks consistently.
                    const bool abEqual = !below(a, b) && !below(b, a);
                    const bool bcEqual = !below(b, c) && !below(c, b);
                    if (abEqual && bcEqual)
                    {
                        EXPECT_TRUE(!below(a, c) && !below(c, a)) << "ties not transitive via " << c.type;
                    }
                }
            }
    }
}

// Uses a plain TEST because the fixture would install a store. SetHashedOption still returns true
// here, so its result is no proof that text was stored.
TEST(PlayerExperienceWithoutStore, ReadsZeroAndWritesNothing)
{
    PX::SetOptionsStore(nullptr);
    EXPECT_EQ(PX::ReadHashedOption("TutorialState"), 0u);
    EXPECT_TRUE(PX::SetHashedOption("TutorialState", "COMPLETE_00_TUTORIAL"));
}
} // namespace PlayerExperienceTests
