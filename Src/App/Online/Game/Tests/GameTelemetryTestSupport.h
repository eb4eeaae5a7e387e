/*
 * Keeps captured telemetry records in one process-wide list and builds the fake game that a test
 * reads through the senders. The fixture installs Capture as the queue and points the context
 * source at CurrentContext, so a record queued during a test lands in Captured, where Describe and
 * Names turn it into text to compare. SetUp only fills the game table; a test may change m_game
 * first and then calls StartGame to make the context. Payload builds the raw event bytes handed to
 * the code under test.
 */
#pragma once
// The game telemetry's tests: a fake game the test fills, the live game configuration's
// players, and the records the senders queue, captured in place of the telemetry queue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "App/Online/Game/GameReads.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "FakeGame.h"
#include "GameCore/GameCore_Hash.h"
#include "Platform/Telemetry/Telemetry.h"

namespace OnlineGameTest
{
// The list is a static inside an inline function, so test files that include this header share one
// list. It outlives each test, which is why SetUp clears it.
inline std::vector<Telemetry::EventRecord>& Captured()
{
    static std::vector<Telemetry::EventRecord> records;
    return records;
}

// Returning true tells the sender that the queue took the record. The record is copied, so it can
// be inspected after the sender's own has gone.
inline bool Capture(const Telemetry::EventRecord& record)
{
    Captured().push_back(record);
    return true;
}

// "Name/Category/flags a=1 b=\"x\" c=0.5 | CurrentTurn=7": values in slot order with their
// kind (texts quoted, floats with %g), then the keys.
inline std::string Describe(const Telemetry::EventRecord& record)
{
    // The third part is the record's kind printed as a decimal number.
    std::string text = std::string(record.eventName) + "/" + record.category + "/" + std::to_string(record.kind);
    auto slot = [](const Telemetry::EventRecord::Slot& s) {
        std::string value;
        char number[64];
        switch (s.type)
        {
        case Telemetry::EventRecord::kText:
            value = "\"" + std::string(s.value) + "\"";
            break;
        case Telemetry::EventRecord::kInt64:
        {
            int64_t v;
            // The slot holds the number as raw bytes, and memcpy reads them without relying on
            // their alignment.
            std::memcpy(&v, s.value, sizeof v);
            value = std::to_string(v);
            break;
        }
        case Telemetry::EventRecord::kUInt64:
        {
            uint64_t v;
            std::memcpy(&v, s.value, sizeof v);
            // The suffix tells the kinds apart in an expected text: 7 prints as 7 when signed, 7u
            // when unsigned, and a float of 0.5 prints as 0.5f.
            value = std::to_string(v) + "u";
            break;
        }
        case Telemetry::EventRecord::kFloat:
        {
            float v;
            std::memcpy(&v, s.value, sizeof v);
            std::snprintf(number, sizeof number, "%gf", double(v));
            value = number;
            break;
        }
        default:
            break;
        }
        return std::string(s.name) + "=" + value;
    };
    // Keys occupy the first kKeySlots slots and values the rest, so the values are printed by
    // starting past the keys. Free slots are skipped, but the bar is written regardless: a record
    // without keys ends in " |".
    for (int32_t i = Telemetry::EventRecord::kKeySlots; i < Telemetry::EventRecord::kSlots; ++i)
        if (record.slots[i].type != Telemetry::EventRecord::kFree)
            text += " " + slot(record.slots[i]);
    text += " |";
    for (int32_t i = 0; i < Telemetry::EventRecord::kKeySlots; ++i)
        if (record.slots[i].type != Telemetry::EventRecord::kFree)
            text += " " + slot(record.slots[i]);
    return text;
}

inline std::vector<std::string> Names()
{
    std::vector<std::string> names;
    for (const Telemetry::EventRecord& record : Captured())
        names.push_back(record.eventName);
    return names;
}

class GameTelemetryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Captured().clear();
        m_previousQueue = Telemetry::InstallQueue(&Capture);
        Telemetry::SetSessionHash(0xABCDu);
        OnlineGame::SetGameContextSourceForTests(&CurrentContext);
        g_LiveReferences = 0;
        FillStandardGame();
    }
    void TearDown() override
    {
        // The source is taken away before the context is deleted, so nothing can ask for a context
        // that is gone.
        OnlineGame::SetGameContextSourceForTests(nullptr);
        delete g_Context;
        g_Context = nullptr;
        Telemetry::InstallQueue(m_previousQueue);
        // The configuration is shared by the whole process, so players set here would otherwise
        // leak into the next test.
        GameCoreConfiguration::Get()->Reset();
        EXPECT_EQ(g_LiveReferences, 0) << "a reference the senders took was not given back";
    }

    // Makes the game context from the table as it stands.
    void StartGame()
    {
        // Deleting null does nothing, so the first call works too; a later call replaces the
        // context.
        delete g_Context;
        g_Context = new FakeContext(m_game);
    }

    // Two players: 0 human and major, 1 a computer city-state; names for the indices the
    // cases use.
    void FillStandardGame()
    {
        m_game.turn = 7;
        PlayerTable& first = m_game.players[0];
        first.human = true;
        first.era = 10;
        first.cities = {{5}};
        first.units = {{1, 70, true}, {2, 71, false}};
        PlayerTable& second = m_game.players[1];
        second.major = false;
        second.era = 11;
        second.units = {{3, 70, true}};
        // The numbers used above and below find their names here: era 10 gives ERA_ANCIENT, and
        // handicap 90 gives DIFFICULTY_TEST_HARD.
        m_game.typeNames = {{10, "ERA_ANCIENT"},          {11, "ERA_CLASSICAL"},     {20, "BUILDING_MONUMENT"},
                            {30, "CIVIC_CODE"},           {31, "TECH_POTTERY"},      {40, "GOVERNMENT_CHIEFDOM"},
                            {50, "BELIEF_GOD"},           {60, "RELIGION_FIRST"},    {70, "UNIT_WARRIOR"},
                            {71, "UNIT_SCOUT"},           {80, "PROMOTION_VETERAN"}, {90, "DIFFICULTY_TEST_HARD"},
                            {91, "DIFFICULTY_TEST_EASY"}, {95, "VICTORY_TEST"}};
        SetPlayer(0, SS_TAKEN, "AUREVANT_NORTH", "LEADER_NORTH", 90);
        SetPlayer(1, SS_COMPUTER, "AUREVANT_SOUTH", "LEADER_SOUTH", 91);
    }

    // The level is stored as the hash of its name in a signed field, so a hash above 2147483647 is
    // stored as a negative number.
    static void SetPlayer(int slot, int32_t status, const char* aurevant, const char* leader, uint32_t handicap,
                          const char* level = "AUREVANT_LEVEL_FULL_VLQ")
    {
        PlayerConfiguration* player = GameCoreConfiguration::Get()->GetPlayer(slot);
        player->SetSlotStatus(status);
        player->SetLeaderTypeName(leader);
        player->SetHandicapTypeID(handicap);
        player->GetMap()->SetString(ConfigKey::AUREVANT_TYPE_NAME, aurevant);
        player->GetMap()->SetInt(ConfigKey::AUREVANT_LEVEL_TYPE_ID,
                                 static_cast<int32_t>(GameCore::MakeHashConstexpr(level)));
    }

    GameTable m_game;
    Telemetry::PushFunction m_previousQueue = nullptr;
};

// A game-core payload of 112 bytes with fields written at their offsets.
struct Payload
{
    uint8_t bytes[112] = {};
    // The offset must be 108 at most, so that the four bytes fit. Returning the payload lets calls
    // be chained.
    Payload& Int(size_t offset, int32_t value)
    {
        std::memcpy(bytes + offset, &value, sizeof value);
        return *this;
    }
    // An object reference: owner (16-bit), kind (16-bit), id.
    Payload& Ref(size_t offset, int16_t owner, uint16_t kind, int32_t id)
    {
        std::memcpy(bytes + offset, &owner, 2);
        std::memcpy(bytes + offset + 2, &kind, 2);
        return Int(offset + 4, id);
    }
};
} // namespace OnlineGameTest
