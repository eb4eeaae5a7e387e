// The typed game settings of the configuration, the seeds, the game GUID and the default game
// name.
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"

#include <cstdio>
#include <cstring>

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_TypeNames.h"
#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Context/NetworkServices.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/Events_Base.h"
#include "Localization/Localization.h"
#include "Platform/System/Guid.h"
#include "Platform/Time.h"

using namespace ConfigurationKeys;

namespace
{
// Picks the map setter that WriteSetting calls, and so the type the value has in the store. It
// plays no part in reading, which goes by Rule.
enum class Stored
{
    Bool,
    Int,
    UInt,
};

// The type-name conversion a value goes through before it is stored. ReadSetting does not undo it,
// so a getter can return a different number from the one its setter was given.
enum class Conversion
{
    None,
    GameSpeed,
    Difficulty,
    Era,
    TurnTimer,
};

// A condition on the incoming value, taken as signed and tested before the conversion. A value
// that fails it is dropped without a report, and the stored setting stays as it was.
enum class Guard
{
    Any,
    Positive,    // written only when > 0
    NonNegative, // written only when >= 0
};

// How ReadSetting turns a cell into a number: Flag goes through ReadFlag and gives 0 or 1, Number
// goes through ReadNumber.
enum class Rule
{
    Number,
    Flag,
};

// Ties a key to its read rule, stored type, conversion and guard, so that the getters and setters
// need only name a row.
struct SettingRow
{
    uint32_t m_uKey;
    Rule m_eRule;
    Stored m_eStored;
    Conversion m_eConversion;
    Guard m_eGuard;
};

// One row per typed setting; the index names it below.
enum Setting : size_t
{
    // These values are the row numbers of kSettings, so a new setting goes at the same place in
    // both lists. kSavingDisabled has to stay last, because the row count is checked against it.
    kGameState,
    kGameSpeedType,
    kHandicapType,
    kStartEra,
    kTurnTimerType,
    kTurnTimerTime,
    kTurnLimitType,
    kStartTurn,
    kStartYear,
    kMaxTurns,
    kCalendarType,
    kSyncRandomSeed,
    kPrivateGame,
    kSavedGame,
    kWorldBuilder,
    kSavingDisabled,
};

// Rows stand in the order of Setting. Two rows swapped by mistake would still compile, and each
// setting would then use the other's key.
constexpr SettingRow kSettings[] = {
    {ConfigKey::GAME_STATE, Rule::Number, Stored::UInt, Conversion::None, Guard::Any},
    {ConfigKey::GAME_SPEED_TYPE, Rule::Number, Stored::Int, Conversion::GameSpeed, Guard::Any},
    {ConfigKey::GAME_HANDICAP, Rule::Number, Stored::Int, Conversion::Difficulty, Guard::Any},
    {ConfigKey::GAME_START_ERA, Rule::Number, Stored::Int, Conversion::Era, Guard::Any},
    {ConfigKey::TURN_TIMER_TYPE, Rule::Number, Stored::Int, Conversion::TurnTimer, Guard::Any},
    {ConfigKey::TURN_TIMER_TIME, Rule::Number, Stored::Int, Conversion::None, Guard::Any},
    {ConfigKey::GAME_TURN_LIMIT, Rule::Number, Stored::Int, Conversion::None, Guard::Any},
    {ConfigKey::GAME_START_TURN, Rule::Number, Stored::Int, Conversion::None, Guard::Positive},
    {ConfigKey::GAME_START_YEAR, Rule::Number, Stored::Int, Conversion::None, Guard::NonNegative},
    {ConfigKey::GAME_MAX_TURNS, Rule::Number, Stored::Int, Conversion::None, Guard::Positive},
    {ConfigKey::CALENDAR_TYPE, Rule::Number, Stored::Int, Conversion::None, Guard::Any},
    {ConfigKey::GAME_SYNC_RANDOM_SEED, Rule::Number, Stored::UInt, Conversion::None, Guard::Any},
    {ConfigKey::PRIVATE_GAME, Rule::Flag, Stored::Bool, Conversion::None, Guard::Any},
    {ConfigKey::SAVED_GAME, Rule::Flag, Stored::Bool, Conversion::None, Guard::Any},
    {ConfigKey::WORLD_BUILDER, Rule::Flag, Stored::Bool, Conversion::None, Guard::Any},
    {ConfigKey::DISABLE_SAVING, Rule::Flag, Stored::Bool, Conversion::None, Guard::Any},
};
// kSavingDisabled is 15, so 16 rows are required. Only the number of rows is checked, not their
// order.
static_assert(sizeof kSettings / sizeof kSettings[0] == kSavingDisabled + 1, "one row per setting");

uint32_t ReadSetting(const Data::TypedVariantMap* game, Setting setting)
{
    const SettingRow& row = kSettings[setting];
    const Data::TypedVariant& cell = Cell(game, row.m_uKey);
    return row.m_eRule == Rule::Flag ? uint32_t(ReadFlag(cell)) : ReadNumber(cell);
}

// Takes every value as 32 unsigned bits, whatever its stored type; the row decides whether it is
// kept, converted and under which type it lands in the map.
void WriteSetting(Data::TypedVariantMap* game, Setting setting, uint32_t value)
{
    const SettingRow& row = kSettings[setting];
    if (!game)
        return;
    const int32_t signedValue = int32_t(value);
    // With Positive, SetMaxTurns(0) changes nothing; with NonNegative, SetStartYear(0) is stored
    // but SetStartYear(-1) is not. The cast to signed matters, as -1 arrives here as 4294967295
    // and would otherwise pass both tests.
    if ((row.m_eGuard == Guard::Positive && signedValue <= 0) ||
        (row.m_eGuard == Guard::NonNegative && signedValue < 0))
        return;
    switch (row.m_eConversion)
    {
    case Conversion::None:
        break;
    case Conversion::GameSpeed:
        value = GameCore::ConvertTypeValue(GameCore::TypeKind::GameSpeed, value);
        break;
    case Conversion::Difficulty:
        value = GameCore::ConvertTypeValue(GameCore::TypeKind::Difficulty, value);
        break;
    case Conversion::Era:
        value = GameCore::ConvertTypeValue(GameCore::TypeKind::Era, value);
        break;
    case Conversion::TurnTimer:
        value = GameCore::ConvertTypeValue(GameCore::TypeKind::TurnTimer, value);
        break;
    }
    switch (row.m_eStored)
    {
    case Stored::Bool:
        game->SetBool(row.m_uKey, value != 0);
        break;
    case Stored::Int:
        // The cast brings the sign back: SetCalendarType(-1) arrives as 4294967295 and is stored
        // as -1.
        game->SetInt(row.m_uKey, int32_t(value));
        break;
    case Stored::UInt:
        game->SetUInt(row.m_uKey, value);
        break;
    }
}

int64_t SystemClock()
{
    return Platform::GetSystemTimeMs(false, true);
}

// A failed creation clears all 16 bytes, so the caller gets a zero GUID and not a partly filled
// one.
void SystemGuid(uint8_t bytes[16])
{
    if (Platform::CreateGuid(bytes) != 0)
        std::memset(bytes, 0, 16);
}

// Shared by all configurations in the process, not held per object. Neither source is ever null,
// because the functions that replace them put the system one back for null, so they are called
// without a check.
GameCoreConfiguration::ClockSource g_Clock = &SystemClock;
GameCoreConfiguration::GuidSource g_Guid = &SystemGuid;

// Byte 0 ends up lowest. The loop starts at byte 7 and shifts it upwards, so the bytes 01 02
// followed by six zeros give 0x0201 on any machine.
uint64_t LittleEndian64(const uint8_t* bytes)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}
} // namespace

void GameCoreConfiguration::SetClockForTests(ClockSource clock)
{
    g_Clock = clock ? clock : &SystemClock;
}

void GameCoreConfiguration::SetGuidSourceForTests(GuidSource source)
{
    g_Guid = source ? source : &SystemGuid;
}

uint32_t GameCoreConfiguration::GetGameState() const
{
    return ReadSetting(m_pGame, kGameState);
}
void GameCoreConfiguration::SetGameState(uint32_t state)
{
    WriteSetting(m_pGame, kGameState, state);
}

// Tests for "not pre-game", so a configuration without a state number counts as started.
// SetDefaults therefore stores the pre-game state explicitly.
bool GameCoreConfiguration::IsGameStarted() const
{
    // The number rule reads anything but an inline number as 0, never the pre-game hash.
    return GetGameState() != ConfigKey::GAMESTATE_PREGAME;
}

const char* GameCoreConfiguration::GetGameName() const
{
    return ReadText(Cell(m_pGame, ConfigKey::GAME_NAME), "Game Name");
}

uint32_t GameCoreConfiguration::GetGameSpeedType() const
{
    return ReadSetting(m_pGame, kGameSpeedType);
}
// Changes the type only. The display name under GAME_SPEED_NAME is a separate entry that keeps its
// old text.
void GameCoreConfiguration::SetGameSpeedType(uint32_t speed)
{
    WriteSetting(m_pGame, kGameSpeedType, speed);
}
// The fallback handed to ReadText is null, unlike that of GetGameName, so callers have to be ready
// for a null name.
const char* GameCoreConfiguration::GetGameSpeedName() const
{
    return ReadText(Cell(m_pGame, ConfigKey::GAME_SPEED_NAME), nullptr);
}
uint32_t GameCoreConfiguration::GetHandicapType() const
{
    return ReadSetting(m_pGame, kHandicapType);
}
void GameCoreConfiguration::SetHandicapType(uint32_t handicap)
{
    WriteSetting(m_pGame, kHandicapType, handicap);
}
uint32_t GameCoreConfiguration::GetStartEra() const
{
    return ReadSetting(m_pGame, kStartEra);
}
void GameCoreConfiguration::SetStartEra(uint32_t era)
{
    WriteSetting(m_pGame, kStartEra, era);
}
uint32_t GameCoreConfiguration::GetTurnTimerType() const
{
    return ReadSetting(m_pGame, kTurnTimerType);
}
void GameCoreConfiguration::SetTurnTimerType(uint32_t timer)
{
    WriteSetting(m_pGame, kTurnTimerType, timer);
}
uint32_t GameCoreConfiguration::GetTurnTimerTime() const
{
    return ReadSetting(m_pGame, kTurnTimerTime);
}
uint32_t GameCoreConfiguration::GetTurnLimitType() const
{
    return ReadSetting(m_pGame, kTurnLimitType);
}
void GameCoreConfiguration::SetTurnLimitType(uint32_t limit)
{
    WriteSetting(m_pGame, kTurnLimitType, limit);
}
int32_t GameCoreConfiguration::GetStartTurn() const
{
    return int32_t(ReadSetting(m_pGame, kStartTurn));
}
// Turns of 0 or less are ignored by the row's guard, so this cannot be used to clear a start turn.
void GameCoreConfiguration::SetStartTurn(int32_t turn)
{
    WriteSetting(m_pGame, kStartTurn, uint32_t(turn));
}
int32_t GameCoreConfiguration::GetStartYear() const
{
    return int32_t(ReadSetting(m_pGame, kStartYear));
}
void GameCoreConfiguration::SetStartYear(int32_t year)
{
    WriteSetting(m_pGame, kStartYear, uint32_t(year));
}
int32_t GameCoreConfiguration::GetMaxTurns() const
{
    return int32_t(ReadSetting(m_pGame, kMaxTurns));
}
void GameCoreConfiguration::SetMaxTurns(int32_t turns)
{
    WriteSetting(m_pGame, kMaxTurns, uint32_t(turns));
}
int32_t GameCoreConfiguration::GetCalendarType() const
{
    return int32_t(ReadSetting(m_pGame, kCalendarType));
}
void GameCoreConfiguration::SetCalendarType(int32_t calendar)
{
    WriteSetting(m_pGame, kCalendarType, uint32_t(calendar));
}
uint32_t GameCoreConfiguration::GetSyncRandomSeed() const
{
    return ReadSetting(m_pGame, kSyncRandomSeed);
}
bool GameCoreConfiguration::IsPrivateGame() const
{
    return ReadSetting(m_pGame, kPrivateGame) != 0;
}
bool GameCoreConfiguration::IsSavedGame() const
{
    return ReadSetting(m_pGame, kSavedGame) != 0;
}
void GameCoreConfiguration::SetSavedGame(bool saved)
{
    WriteSetting(m_pGame, kSavedGame, saved);
}
bool GameCoreConfiguration::IsWorldBuilder() const
{
    return ReadSetting(m_pGame, kWorldBuilder) != 0;
}
void GameCoreConfiguration::SetWorldBuilder(bool worldBuilder)
{
    WriteSetting(m_pGame, kWorldBuilder, worldBuilder);
}
bool GameCoreConfiguration::IsSavingDisabled() const
{
    return ReadSetting(m_pGame, kSavingDisabled) != 0;
}

const char* GameCoreConfiguration::GetRuleset() const
{
    return ReadText(Cell(m_pGame, ConfigKey::RULESET), nullptr);
}

const char* GameCoreConfiguration::GetRulesetName() const
{
    return ReadText(Cell(m_pGame, ConfigKey::RULESET_NAME), nullptr);
}

// Prints the high half, then the low half, as 16 hex digits each; 32 digits and the terminator
// fill the 33 characters. The halves were read as little-endian numbers, so GUID bytes 01 02 03 04
// 05 06 07 08 appear as 0807060504030201, reversed against their order in memory.
std::string GameCoreConfiguration::GetGameGuid() const
{
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx",
                  static_cast<unsigned long long>(ReadNumber64(Cell(m_pGame, ConfigKey::GAME_GUID_HI))),
                  static_cast<unsigned long long>(ReadNumber64(Cell(m_pGame, ConfigKey::GAME_GUID_LO))));
    return text;
}

// The game and the map are checked separately, so either seed is renewed even if the other has no
// map to go to.
void GameCoreConfiguration::RegenerateSeeds()
{
    if (m_pGame)
        m_pGame->SetUInt(ConfigKey::GAME_SYNC_RANDOM_SEED, uint32_t(uint64_t(g_Clock())));
    // The added 1 keeps the two seeds apart when both clock reads give the same millisecond: at
    // 1000 the game gets 1000 and the map 1001. Only the low 32 bits are kept, so a clock of
    // 4294967296 gives 0 and 1.
    if (Data::TypedVariantMap* map = m_Map.GetMap())
        map->SetUInt(ConfigKey::RANDOM_SEED, uint32_t(uint64_t(g_Clock()) + 1));
}

// Reads the game mode to choose the source of the player name, so GAME_MODE has to be stored
// before this is called.
void GameCoreConfiguration::SetDefaultGameName()
{
    if (!m_pGame)
        return;
    const bool lan = GetGameMode() == ConfigKey::LAN;
    std::string name;
    if (App::NetworkServices* network = App::NetworkServices::Get())
        network->GetPlayerName(name, lan);
    // In a LAN game the name from the user's options wins over the one from the network services;
    // an empty option leaves the latter in place.
    if (lan)
    {
        std::string option = UserConfiguration::GetLANPlayerName();
        if (!option.empty())
            name = std::move(option);
    }
    // Cuts the name at the first '@': "player@host" becomes "player". A name that starts with '@'
    // is kept whole, since cutting it would leave nothing.
    const size_t at = name.find('@');
    if (at != std::string::npos && at > 0)
        name.resize(at);
    Localization::String text = Localization::Lookup("LOC_MULTIPLAYER_DEFAULT_GAME_NAME");
    text.PushArgument(name.c_str());
    m_pGame->SetString(ConfigKey::GAME_NAME, text.toUTF8().c_str());
}

// Rebuilds the whole configuration for a game mode: game values, map values, player slots, mod
// lists and finally the game name. Whatever was set before the call is replaced.
void GameCoreConfiguration::SetDefaults(uint32_t gameMode)
{
    Reset();
    // Tracking stays suspended until Restore below, so the many writes in between can be announced
    // by one rebuilt event.
    ChangeTrackingSuspension tracking = SuspendChangeTracking();
    const bool singlePlayer = gameMode == ConfigKey::SINGLEPLAYER;
    Data::TypedVariantMap* game = m_pGame;
    if (game)
    {
        game->SetUInt(ConfigKey::GAME_MODE, gameMode);
        game->SetUInt(ConfigKey::GAME_SPEED_TYPE, singlePlayer ? GameCore::MakeHashConstexpr("GAMESPEED_STANDARD")
                                                               : GameCore::MakeHashConstexpr("GAMESPEED_ONLINE"));
        game->SetString(ConfigKey::GAME_SPEED_NAME,
                        singlePlayer ? "{\"LOC_GAMESPEED_STANDARD_NAME\":[]}" : "{\"LOC_GAMESPEED_ONLINE_NAME\":[]}");
        game->SetInt(ConfigKey::CALENDAR_TYPE, 0);
        game->SetUInt(ConfigKey::GAME_START_ERA, GameCore::MakeHashConstexpr("ERA_ANCIENT"));
        game->SetUInt(ConfigKey::GAME_SYNC_RANDOM_SEED, uint32_t(uint64_t(g_Clock())));
        game->SetBool(ConfigKey::SAVED_GAME, false);
        game->SetUInt(ConfigKey::GAME_STATE, ConfigKey::GAMESTATE_PREGAME);
        game->SetString(ConfigKey::RULESET, "RULESET_STANDARD");
        game->SetString(ConfigKey::RULESET_NAME, "{\"LOC_RULESET_NAME\":[]}");
        game->SetInt(ConfigKey::TURN_TIMER_TYPE, int32_t(ConfigKey::TURNTIMER_NONE));
        game->SetInt(ConfigKey::TURN_TIMER_TIME, 180);
        // The GUID is split into bytes 0 to 7 for the high key and 8 to 15 for the low key, the
        // order in which GetGameGuid prints them.
        uint8_t guid[16] = {};
        g_Guid(guid);
        game->SetUInt64(ConfigKey::GAME_GUID_HI, LittleEndian64(guid));
        game->SetUInt64(ConfigKey::GAME_GUID_LO, LittleEndian64(guid + 8));
        game->Remove(ConfigKey::DISABLE_SAVING);
        // Goes through the setter, so the difficulty hash is converted before it is stored.
        SetHandicapType(GameCore::MakeHashConstexpr("DIFFICULTY_PRINCE"));
        game->SetBool(ConfigKey::GAME_PAUSED, false);
        game->SetBool(ConfigKey::PRIVATE_GAME, false);
    }

    if (Data::TypedVariantMap* map = m_Map.GetMap())
    {
        map->SetUInt(ConfigKey::MAP_SIZE, GameCore::MakeHashConstexpr("MAPSIZE_SMALL"));
        m_Map.SetMinMajorPlayers(2);
        m_Map.SetMaxMajorPlayers(10);
        map->SetBool(ConfigKey::IS_RANDOM_MAP_SIZE, false);
        map->SetString(ConfigKey::MAP_SCRIPT, singlePlayer ? "Continents.lua" : "Pangaea.lua");
        map->SetBool(ConfigKey::IS_RANDOM_MAP_SCRIPT, false);
        map->SetUInt(ConfigKey::RANDOM_SEED, uint32_t(uint64_t(g_Clock()) + 1));
    }

    constexpr int kDefaultComputers = 6;
    // Every slot is reset, but only slots 0 to 5 are then made computer players; the rest stay as
    // Reset leaves them.
    for (int32_t slot = 0; slot < ConfigKey::kPlayerSlots; ++slot)
    {
        PlayerConfiguration& player = m_Players[size_t(slot)];
        player.Reset();
        if (slot < kDefaultComputers)
        {
            player.SetSlotStatus(SS_COMPUTER);
            player.SetDefaults();
            player.SetReady(false);
            player.SetModReady(false);
        }
    }

    RebuildModLists();
    // Comes after GAME_MODE has been written above, which the choice of the player name depends
    // on.
    SetDefaultGameName();

    // Restored first, so the event goes out with the earlier tracking state back in place. Without
    // a listener, or if tracking was already off on entry, no event is sent.
    tracking.Restore();
    if (tracking.m_pListener && tracking.m_bPrevious)
    {
        // The reservation commits the record when it goes out of scope.
        Events::Queue<SerialEvent::GameConfigurationRebuilt>();
        ConfigurationChangeListener::WriteLogLine("Sent GameConfigurationRebuilt");
    }
}
