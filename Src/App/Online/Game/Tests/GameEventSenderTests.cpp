/*
 * Checks the records that single game events turn into. A test fills the game tables, calls
 * StartGame, sends an event with a hand-built payload and compares the captured records, written
 * out as text by Describe. The cases cover complete events, events whose player, city, unit or
 * name can't be resolved, over-long names, payloads of minimal size and the one option change that
 * is reported. In the text, the values stand before the bar and the key after it.
 */
#include "GameTelemetryTestSupport.h"

#include "App/Online/Game/GameEventTelemetry.h"
#include "Events/Systems/LocalMachinePayloads.h"

#include <memory>

namespace OnlineGameTest
{
namespace
{
using OnlineGame::GameEvent;
using OnlineGame::SendGameEvent;

// The leading values shared by the player 0 records that carry an era; the unit records have no
// Era or Turn and spell out their text themselves.
constexpr const char* kPlayerNorth = "Session=43981u PlayerID=0 Era=\"ERA_ANCIENT\" Turn=7";

class GameEventSenderTest : public GameTelemetryTest
{
};

// Pairs rows that differ in one input, so a failure points at the condition. The building rows
// send with 100 at offset 20 and send nothing with 99; city 5 resolves and city 9 does not. Unit 3
// is refused for player 0 although the same table gives player 1 a unit reference with that id.
TEST_F(GameEventSenderTest, EachRowBuildsItsRecordOrNothing)
{
    StartGame();
    struct Case
    {
        // Printed on failure, since the loop runs all rows inside one test.
        const char* what;
        GameEvent event;
        Payload payload;
        std::string expected; // empty: no record
    } const cases[] = {
        {"building done", GameEvent::BuildingComplete, Payload().Ref(8, 0, 2, 5).Int(16, 20).Int(20, 100),
         std::string("BuildingComplete/App/4 ") + kPlayerNorth +
             " Building=\"BUILDING_MONUMENT\" PlayerType=\"HUMAN\" VlqLevel=\"AUREVANT_NORTH\" | CurrentTurn=7"},
        {"building at 99", GameEvent::BuildingComplete, Payload().Ref(8, 0, 2, 5).Int(16, 20).Int(20, 99), ""},
        {"building in a city the owner lacks", GameEvent::BuildingComplete,
         Payload().Ref(8, 0, 2, 9).Int(16, 20).Int(20, 100), ""},
        {"civic boost", GameEvent::CivicBoost, Payload().Int(4, 0).Int(8, 30),
         std::string("CivicBoost/App/4 ") + kPlayerNorth +
             " Civic=\"CIVIC_CODE\" PlayerType=\"HUMAN\" VlqLevel=\"AUREVANT_NORTH\" | CurrentTurn=7"},
        {"tech boost of the computer", GameEvent::TechBoost, Payload().Int(4, 1).Int(8, 31),
         "TechBoost/App/4 Session=43981u PlayerID=1 Era=\"ERA_CLASSICAL\" Turn=7 Tech=\"TECH_POTTERY\" "
         "PlayerType=\"AI\" VlqLevel=\"AUREVANT_SOUTH\" | CurrentTurn=7"},
        {"government of a major", GameEvent::GovernmentChanged, Payload().Int(4, 0).Int(8, 40),
         std::string("GovernmentChanged/App/4 ") + kPlayerNorth +
             " Government=\"GOVERNMENT_CHIEFDOM\" | CurrentTurn=7"},
        {"government of a minor", GameEvent::GovernmentChanged, Payload().Int(4, 1).Int(8, 40), ""},
        {"pantheon", GameEvent::PantheonFounded, Payload().Int(4, 0).Int(8, 50),
         std::string("PantheonFounded/App/4 ") + kPlayerNorth + " Belief=\"BELIEF_GOD\" | CurrentTurn=7"},
        {"religion", GameEvent::ReligionFounded, Payload().Int(4, 0).Int(8, 60),
         std::string("ReligionFounded/App/4 ") + kPlayerNorth + " Religion=\"RELIGION_FIRST\" | CurrentTurn=7"},
        {"formation", GameEvent::UnitFormation, Payload().Ref(8, 0, 1, 1).Ref(16, 0, 1, 2),
         "UnitFormation/App/4 Session=43981u PlayerID=0 InitiatingUnit=\"UNIT_WARRIOR\" SecondaryUnit=\"UNIT_SCOUT\" | "
         "CurrentTurn=7"},
        {"formation of two owners", GameEvent::UnitFormation, Payload().Ref(8, 0, 1, 1).Ref(16, 1, 1, 3), ""},
        {"formation with a unit the owner lacks", GameEvent::UnitFormation, Payload().Ref(8, 0, 1, 1).Ref(16, 0, 1, 3),
         ""},
        {"promotion", GameEvent::UnitPromoted, Payload().Ref(8, 0, 1, 1).Int(16, 80),
         "UnitPromoted/App/4 Session=43981u PlayerID=0 Unit=\"UNIT_WARRIOR\" Promotion=\"PROMOTION_VETERAN\" | "
         "CurrentTurn=7"},
        {"promotion with no name", GameEvent::UnitPromoted, Payload().Ref(8, 0, 1, 1).Int(16, 81), ""},
        {"unknown player", GameEvent::CivicBoost, Payload().Int(4, -1).Int(8, 30), ""},
        {"huge player id", GameEvent::TechBoost, Payload().Int(4, 0x7FFFFFFF).Int(8, 31), ""},
        {"huge unit id", GameEvent::UnitPromoted, Payload().Ref(8, 0, 1, 0x7FFFFFFF).Int(16, 80), ""},
        {"negative type index", GameEvent::PantheonFounded, Payload().Int(4, 0).Int(8, -1), ""},
    };
    for (const Case& c : cases)
    {
        // Without this, a row expecting no record would fail on the record of an earlier row.
        Captured().clear();
        SendGameEvent(c.event, c.payload.bytes);
        std::vector<std::string> described;
        for (const Telemetry::EventRecord& record : Captured())
            described.push_back(Describe(record));
        // Comparing whole lists rather than one text also catches a second, unexpected record.
        const std::vector<std::string> expected =
            c.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expected};
        EXPECT_EQ(described, expected) << c.what;
    }
}

// Takes away one thing at a time that the civic boost needs, and expects silence rather than a
// partial record. The same payload does send when everything is present, as the table test above
// shows.
TEST_F(GameEventSenderTest, MissingGameLookupOrNamesStopTheSender)
{
    const Payload civic = Payload().Int(4, 0).Int(8, 30);
    // No gameplay library at all.
    SendGameEvent(GameEvent::CivicBoost, civic.bytes);
    // With no game running, even a null payload must be survived: the call has to give up before
    // it reads a field.
    SendGameEvent(GameEvent::CivicBoost, nullptr);
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(GameTable&);
    } const cases[] = {
        {"no game object", [](GameTable& g) { g.noGame = true; }},
        {"no type names", [](GameTable& g) { g.noTypeNames = true; }},
        {"null names for every index", [](GameTable& g) { g.typeNamesAnswerNull = true; }},
        {"no era name", [](GameTable& g) { g.typeNames.erase(10); }},
    };
    for (const Case& c : cases)
    {
        // Each row starts from the full tables: the copy is put back at the end, so one row's
        // damage can't explain the next row's silence.
        GameTable saved = m_game;
        c.change(m_game);
        // Called after the change, so that the context is built from the altered tables.
        StartGame();
        SendGameEvent(GameEvent::CivicBoost, civic.bytes);
        EXPECT_TRUE(Captured().empty()) << c.what;
        m_game = saved;
    }
    // Without the player's aurevant the boost has no level to send.
    GameCoreConfiguration::Get()->GetPlayer(0)->GetMap()->Remove(ConfigKey::AUREVANT_TYPE_NAME);
    StartGame();
    SendGameEvent(GameEvent::CivicBoost, civic.bytes);
    EXPECT_TRUE(Captured().empty());
}

// Drives the fake's unterminated answer: the name is longer than the lookup's buffer, so the
// sender has to find the end by itself and then shorten the text without splitting a character.
TEST_F(GameEventSenderTest, LongNamesFromTheLibraryAreCutAtACharacterBoundary)
{
    // 4 KiB of two-byte characters, with no terminator inside the lookup's buffer.
    std::string longName;
    // Two bytes per round, so it stops at exactly 4096 bytes, or 2048 characters.
    while (longName.size() < 4096)
        longName += "\xC3\xA9";
    // Index 30 is the civic that the payload names at offset 8.
    m_game.typeNames[30] = longName;
    StartGame();
    SendGameEvent(GameEvent::CivicBoost, Payload().Int(4, 0).Int(8, 30).bytes);
    ASSERT_EQ(Captured().size(), 1u);
    const Telemetry::EventRecord::Slot* civic = Captured()[0].FindValue("Civic");
    ASSERT_NE(civic, nullptr);
    const std::string sent = civic->value;
    EXPECT_LE(sent.size(), OnlineGame::kMaxRecordText);
    // Each character takes two bytes, so an odd length would mean that half a character was left
    // at the end.
    EXPECT_EQ(sent.size() % 2, 0u) << "a character was split";
    // The text sent must be an unchanged beginning of the name, without stray bytes from past the
    // buffer.
    EXPECT_EQ(sent, longName.substr(0, sent.size()));
}

// Each size is the end of the last field: the civic boost has 4 bytes at offset 8, hence 12, and
// the formation has an 8-byte reference at offset 16, hence 24.
TEST_F(GameEventSenderTest, PayloadsHoldingOnlyTheFieldsReadAreEnough)
{
    // Heap blocks exactly as long as the fields each row reads: the sanitizer sees any read past.
    StartGame();
    struct Case
    {
        GameEvent event;
        Payload payload;
        size_t size;
    } const cases[] = {
        {GameEvent::CivicBoost, Payload().Int(4, 0).Int(8, 30), 12},
        {GameEvent::BuildingComplete, Payload().Ref(8, 0, 2, 5).Int(16, 20).Int(20, 100), 24},
        {GameEvent::UnitFormation, Payload().Ref(8, 0, 1, 1).Ref(16, 0, 1, 2), 24},
        {GameEvent::UnitPromoted, Payload().Ref(8, 0, 1, 1).Int(16, 80), 20},
    };
    for (const Case& c : cases)
    {
        auto exact = std::make_unique<uint8_t[]>(c.size);
        std::memcpy(exact.get(), c.payload.bytes, c.size);
        SendGameEvent(c.event, exact.get());
    }
    // One record per row proves that the fields were really read; a sender that gave up early
    // would also stay within bounds.
    EXPECT_EQ(Captured().size(), 4u);
}

// The two options differ in set number and name. The first name continues the wanted one with
// three more letters, 25 against 22, and must send nothing.
TEST_F(GameEventSenderTest, OnlyTheTutorialChoiceOptionQueuesAUserRecord)
{
    LocalMachineEvent::OptionChangedData other{};
    other.m_uOptionSet = 1;
    other.m_Name.AssignN("HasChosenTutorialLevelToo", 25);
    OnlineGame::SendOptionChanged(&other);
    EXPECT_TRUE(Captured().empty());

    LocalMachineEvent::OptionChangedData chosen{};
    chosen.m_uOptionSet = 5;
    chosen.m_Name.AssignN("HasChosenTutorialLevel", 22);
    OnlineGame::SendOptionChanged(&chosen);
    // Stops here on a wrong count, because the next check indexes the first record.
    ASSERT_EQ(Captured().size(), 1u);
    // No user configuration options were set: the level reads 0; no key, so judged at turn 0.
    EXPECT_EQ(Describe(Captured()[0]), "User/Config/4 TutorialLevel=0 |");
}
} // namespace
} // namespace OnlineGameTest
