/*
 * Turns events of a running game into telemetry records and queues them. OnPostLoadBegin comes
 * first: it resets the GameSessionState held by the client object, and the later handlers read and
 * update that same state. Each sender opens the game through GameAccess, gathers names and figures
 * from the live interfaces and the configuration, fills an EventRecord and hands it to
 * Telemetry::QueueEvent. A missing interface ends the work quietly, mostly by an early return.
 * Victory, closing and leaving to the menu meet in SendGameEnd, where gameEndSent keeps an exit
 * from repeating an end already reported.
 */
#include "App/Online/Game/GameSessionTelemetry.h"

#include <cstring>
#include <ctime>
#include <string>

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Map.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "App/Online/Game/GameReads.h"
#include "App/Online/OmbrelLiveClient.h"
#include "App/Online/Telemetry/Manager.h"
#include "App/Online/Telemetry/PlayerExperience.h"
#include "Events/Systems/SerialPayloads.h"
#include "GameCore/GameContext.h"
#include "GameCore/GameCore_Hash.h"
#include "Platform/Telemetry/Telemetry.h"

namespace OnlineGame
{
namespace
{
using GameCore::GameRef;
namespace Experience = App::OmbrelLive::Telemetry::PlayerExperience;
using R = Telemetry::EventRecord;

// Upper bound of the slot loops, which visit 0 to 63, and of the local player check in
// OnPlayerVictory.
constexpr int32_t kPlayerSlots = 64;

// Clock time as an unsigned number. A nonzero gameStartTime taken from here is also what tells
// EndOnce that a game has begun.
uint64_t Now()
{
    return static_cast<uint64_t>(std::time(nullptr));
}

// Copies four bytes instead of casting the pointer, so the payload needs no particular alignment.
// The offset is in bytes: 8 reads bytes 8 to 11. The caller must have ruled out a null payload,
// and the payload must reach at least offset + 4 bytes.
int32_t ReadInt32(const void* payload, size_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, static_cast<const uint8_t*>(payload) + offset, sizeof value);
    return value;
}

// Both the start records and the progression records filter slots through this test, so they agree
// on who takes part. An occupied slot is not enough: the level type must match too.
bool IsParticipant(const PlayerConfiguration& player)
{
    const int32_t status = player.GetSlotStatus();
    return (status == SS_COMPUTER || status == SS_TAKEN) &&
           player.GetAurevantLevelTypeID() == GameCore::MakeHashConstexpr("AUREVANT_LEVEL_FULL_VLQ");
}

const char* SlotStatusName(int32_t status)
{
    // Indexed directly by the status number, so the order must follow the values of the constants.
    // Status 3 gives "SS_TAKEN"; -1 or 6 falls outside and gives "SS_BAD_SLOT".
    static constexpr const char* kNames[] = {"SS_OPEN",  "SS_COMPUTER", "SS_CLOSED",
                                             "SS_TAKEN", "SS_OBSERVER", "SS_MAX_SLOT_STATUS"};
    // The 6 is the length of the table above, and the two have to change together.
    return status >= 0 && status < 6 ? kNames[status] : "SS_BAD_SLOT";
}

// An unlisted mode still yields a text, so the GameStart record carries a gameType in every case.
const char* GameModeName(uint32_t mode)
{
    switch (mode)
    {
    case ConfigKey::SINGLEPLAYER:
        return "SINGLEPLAYER";
    case ConfigKey::HOTSEAT:
        return "HOTSEAT";
    case ConfigKey::LAN:
        return "LAN";
    case ConfigKey::INTERNET:
        return "INTERNET";
    case ConfigKey::NETWORKMULTIPLAYER:
        return "NETWORKMULTIPLAYER";
    default:
        return "BAD_MODE";
    }
}

// The comparison is exact, including letter case, and entries without an id are passed over.
bool HasTutorialMod(const GameCoreConfiguration& configuration)
{
    for (uint32_t i = 0; i < configuration.GetEnabledModCount(); ++i)
    {
        const char* id = configuration.GetEnabledModId(i);
        if (id && std::strcmp(id, kTutorialModId) == 0)
            return true;
    }
    return false;
}

// A configured type index as a name; false when absent (-1) or unnamed.
bool ConfiguredName(GameCore::ITypeNames* types, uint32_t value, std::string& name)
{
    // The getters deliver -1 as the unsigned 0xFFFFFFFF. Testing for it first means the lookup is
    // not called for an absent type and the name stays as it was.
    return value != 0xFFFFFFFFu && LookUpTypeName(types, static_cast<int32_t>(value), name);
}

// Null and empty text both count as absent, and the output is then left untouched. Callers use the
// result to decide whether a record may be sent.
bool TextOf(const char* text, std::string& out)
{
    if (!text || !*text)
        return false;
    out = CutText(text);
    return true;
}

// The game's context, game object and type names, all present, or nothing.
struct GameAccess
{
    // Members are destroyed in reverse order, so the context, declared first, outlives the two
    // handles obtained through it.
    GameRef context, game, types;
    GameCore::GameContext* Context() const { return context.As<GameCore::GameContext>(); }
    GameCore::IGameObject* Game() const { return game.As<GameCore::IGameObject>(); }
    GameCore::ITypeNames* Types() const { return types.As<GameCore::ITypeNames>(); }
};

// Opens in order of dependence: the context, then the game object, then the type names. With
// needTypes false the types handle stays empty, and the caller must fill it before using Types().
// After a false result the access may be partly filled.
bool OpenGame(GameAccess& access, bool needTypes)
{
    access.context = AcquireGameContext();
    if (!access.context)
        return false;
    access.game = GameRef::Interface(access.Context()->GetGameObject());
    if (!access.game)
        return false;
    if (!needTypes)
        return true;
    access.types = GameRef::Interface(access.Context()->GetTypeNames());
    return static_cast<bool>(access.types);
}

// Queues one GameStartPlayers record for each participant with complete names, then a single
// GameStart record for the whole game. The access must already hold the type names, which the
// configured indexes are resolved through.
void QueueStartRecords(GameAccess& access, GameCoreConfiguration& configuration, const GameSessionState& state,
                       int32_t localPlayer)
{
    GameCore::ITypeNames* types = access.Types();
    std::string speed, mapSize, mapScript, ruleset, difficulty, localAurevant, localLeader;
    const std::string sessionId = CutText(configuration.GetGameGuid().c_str());
    const bool hasSpeed = ConfiguredName(types, configuration.GetGameSpeedType(), speed);
    const bool hasMapSize = ConfiguredName(types, configuration.GetMapConfiguration().GetMapSize(), mapSize);
    char script[256] = {};
    const bool hasScript = configuration.GetMapConfiguration().GetScript(script, sizeof script);
    // The zeroed buffer and this forced terminator keep the text bounded whatever GetScript wrote,
    // since CutText receives it as a C string.
    script[sizeof script - 1] = '\0';
    mapScript = CutText(script);
    const bool hasRuleset = TextOf(configuration.GetRuleset(), ruleset);
    const bool hasDifficulty = ConfiguredName(types, configuration.GetHandicapType(), difficulty);
    PlayerConfiguration* local = configuration.GetPlayer(localPlayer);
    // True only if the local player has both names; a null configuration entry stops the chain
    // before it is dereferenced.
    const bool hasLocalNames =
        local && TextOf(local->GetAurevantTypeName(), localAurevant) && TextOf(local->GetLeaderTypeName(), localLeader);

    uint64_t humans = 0, computers = 0;
    for (int32_t slot = 0; slot < kPlayerSlots; ++slot)
    {
        PlayerConfiguration* player = configuration.GetPlayer(slot);
        if (!player || !IsParticipant(*player))
            continue;
        std::string aurevant, leader, playerDifficulty;
        // A participant lacking any of the three names gets no record and is left out of the
        // totals below as well.
        if (!TextOf(player->GetAurevantTypeName(), aurevant) || !TextOf(player->GetLeaderTypeName(), leader) ||
            !ConfiguredName(types, player->GetHandicapTypeID(), playerDifficulty))
            continue;
        const int32_t status = player->GetSlotStatus();
        R record;
        R::Init(record, 8);
        R::SetName(record, "GameStartPlayers");
        R::AddString(record, "gameSessionId", sessionId.c_str());
        R::AddString(record, "savegameId", state.savegameId);
        R::AddString(record, "playerId", PlayerTextId(player->GetID(), player->GetID() == localPlayer).c_str());
        R::AddString(record, "aurevantSelected", aurevant.c_str());
        R::AddString(record, "leaderSelected", leader.c_str());
        R::AddString(record, "gameDifficulty", playerDifficulty.c_str());
        R::AddString(record, "slotStatus", SlotStatusName(status));
        Telemetry::QueueEvent(record);
        // Each comparison adds 0 or 1 after the record is queued, so the totals match the
        // GameStartPlayers records. One taken slot and three computer slots, all with names, end
        // as humans 1 and computers 3.
        computers += status == SS_COMPUTER;
        humans += status == SS_TAKEN;
    }

    // Tested only after the loop because the player records do not depend on these values: they go
    // out even when the GameStart record is withheld.
    if (!hasSpeed || !hasMapSize || !hasScript || !hasDifficulty || !hasRuleset || !hasLocalNames)
        return;
    R record;
    R::Init(record, 8);
    R::SetName(record, "GameStart");
    R::AddString(record, "gameSessionId", sessionId.c_str());
    R::AddString(record, "savegameId", state.savegameId);
    R::AddString(record, "mapType", mapScript.c_str());
    R::AddString(record, "mapSize", mapSize.c_str());
    R::AddString(record, "gameDifficulty", difficulty.c_str());
    R::AddString(record, "gameSpeed", speed.c_str());
    R::AddString(record, "scenario", ruleset.c_str());
    R::AddString(record, "aurevantSelected", localAurevant.c_str());
    R::AddString(record, "leaderSelected", localLeader.c_str());
    R::AddUInt64(record, "numberOfPlayers", humans);
    R::AddUInt64(record, "numberOfAIPlayers", computers);
    R::AddString(record, "gameType", GameModeName(configuration.GetGameMode()));
    Telemetry::QueueEvent(record);
}

// A player's figures for the progression records, each read through its own interface.
struct PlayerFigures
{
    float citiesBuilt, citiesCaptured, citiesLostOrDestroyed, districtsBuilt, wondersBuilt, buildingsBuilt;
    float warsDeclared, warsAgainst, knownTechs, knownCivics, combats, unitsDestroyed, religionsFounded;
    float pantheonsFounded, culture, faith, food, gold, greatPeople, improvedTiles, militaryMight, cities;
    float specialtyDistricts, population, production, science, score, envoys, totalFaith, totalGold, totalLand;
};

// Calls back for each entry that yields an object. A null collection is treated as empty, and an
// entry without an object is skipped but still uses up one step of the bound.
template <typename Each> void ForEachCollected(GameCore::ICollection* collection, Each each)
{
    if (!collection)
        return;
    // Bounded by the count the collection gives, so a cursor that never reaches the end stops.
    const int32_t count = collection->GetCount();
    const void* cursor = collection->Begin();
    for (int32_t i = 0; i < count && cursor != collection->End(); ++i, cursor = collection->Next(cursor))
    {
        GameRef object = GameRef::Collected(collection->GetAt(cursor));
        if (object)
            each(object);
    }
}

// Has the source mark known types in a byte buffer and counts the marks. The plain function
// pointer with an untyped source lets technologies and civics share this code. Flags 1, 0, 1, 1, 0
// give 3.
int32_t CountKnown(int32_t count, void (*fill)(void* source, uint8_t* known, int32_t count), void* source)
{
    // The library's count is outside data: a bound keeps the buffer small.
    constexpr int32_t kMaxTypes = 4096;
    if (count <= 0)
        return 0;
    // The reduced count both sizes the buffer and is passed to the fill, so the two cannot
    // disagree. A count of 5000 becomes 4096, and types beyond that are not counted.
    count = count < kMaxTypes ? count : kMaxTypes;
    std::string known(static_cast<size_t>(count), '\0');
    fill(source, reinterpret_cast<uint8_t*>(known.data()), count);
    int32_t total = 0;
    // A nonzero byte counts once, whatever its value.
    for (char flag : known)
        total += flag != 0;
    return total;
}

// Works in two steps: the selector is translated into the library's statistic id, then the value
// is read for that player and turn and converted from fixed point. A negative id gives 0 instead
// of being queried.
float Statistic(GameCore::IGameStatistics& statistics, int32_t which, int32_t playerId, int32_t turn)
{
    const int32_t id = statistics.GetStatisticId(which);
    return id < 0 ? 0.0f : FixedToFloat(statistics.GetValue(id, playerId, turn));
}

// Handles for one player. Complete() demands all seven; OnFirstTurnEnd fills only the player
// handle and so must not rely on the others.
struct PlayerInterfaces
{
    GameRef player, cities, technologies, civics, diplomacy, units, religion;
    GameCore::IPlayer* Player() const { return player.As<GameCore::IPlayer>(); }
    bool Complete() const { return player && cities && technologies && civics && diplomacy && units && religion; }
};

// False if the player or any of the six parts is missing. ReadFigures uses these handles without
// testing them, so it may only run after this has succeeded.
bool OpenPlayer(GameCore::GameContext& context, int32_t playerId, PlayerInterfaces& p)
{
    p.player = GameRef::Interface(context.GetPlayer(playerId));
    if (!p.player)
        return false;
    GameCore::IPlayer* player = p.Player();
    p.cities = GameRef::Interface(player->GetCities());
    p.technologies = GameRef::Interface(player->GetTechnologies());
    p.civics = GameRef::Interface(player->GetCivics());
    p.diplomacy = GameRef::Interface(player->GetDiplomacy());
    p.units = GameRef::Interface(player->GetUnits());
    p.religion = GameRef::Interface(player->GetReligion());
    return p.Complete();
}

// Collects one player's figures from four kinds of source: the statistics for the given turn, the
// player's own interfaces, sums over cities and units, and a scan of the map. The plots pointer
// may be null; the handles in p must be complete.
PlayerFigures ReadFigures(GameAccess& access, GameCore::IGameStatistics& stats, GameCore::IMapPlots* plots,
                          GameCoreConfiguration& configuration, PlayerInterfaces& p, int32_t playerId, int32_t turn)
{
    using namespace GameCore;
    // The braces zero every field. The sums below add to their fields, and the land figures stay 0
    // when there are no plots.
    PlayerFigures f{};
    f.citiesBuilt = Statistic(stats, kStatCitiesBuilt, playerId, turn);
    f.citiesCaptured = Statistic(stats, kStatCitiesCaptured, playerId, turn);
    // Two statistics are merged into one figure: 2 cities lost and 1 destroyed are reported as 3.
    f.citiesLostOrDestroyed =
        Statistic(stats, kStatCitiesLost, playerId, turn) + Statistic(stats, kStatCitiesDestroyed, playerId, turn);
    f.districtsBuilt = Statistic(stats, kStatDistrictsBuilt, playerId, turn);
    f.wondersBuilt = Statistic(stats, kStatWondersBuilt, playerId, turn);
    f.buildingsBuilt = Statistic(stats, kStatBuildingsBuilt, playerId, turn);
    f.warsDeclared = Statistic(stats, kStatWarsDeclared, playerId, turn);
    f.warsAgainst = Statistic(stats, kStatWarsDeclaredAgainst, playerId, turn);
    f.combats = Statistic(stats, kStatCombats, playerId, turn);
    f.unitsDestroyed = Statistic(stats, kStatPlayerUnitsDestroyed, playerId, turn);
    f.religionsFounded = Statistic(stats, kStatReligionsFounded, playerId, turn);
    f.pantheonsFounded = Statistic(stats, kStatPantheonsFounded, playerId, turn);
    f.greatPeople = Statistic(stats, kStatGreatPeopleEarned, playerId, turn);

    auto* technologies = p.technologies.As<IPlayerTechnologies>();
    // A lambda without captures converts to the function pointer CountKnown expects. The interface
    // therefore travels as the untyped source and is cast back to the very type it was passed as.
    f.knownTechs = static_cast<float>(CountKnown(
        technologies->GetCount(),
        [](void* s, uint8_t* known, int32_t n) { static_cast<IPlayerTechnologies*>(s)->FillKnown(known, n); },
        technologies));
    auto* civics = p.civics.As<IPlayerCivics>();
    f.knownCivics = static_cast<float>(CountKnown(
        civics->GetCount(),
        [](void* s, uint8_t* known, int32_t n) { static_cast<IPlayerCivics*>(s)->FillKnown(known, n); }, civics));

    IPlayer* player = p.Player();
    // These four yields are read from the player as a whole, while food and production are summed
    // city by city below.
    f.culture = FixedToFloat(player->GetYieldPerTurn(4));
    f.faith = FixedToFloat(player->GetYieldPerTurn(5));
    f.gold = FixedToFloat(player->GetYieldPerTurn(2));
    f.science = FixedToFloat(player->GetYieldPerTurn(3));
    f.score = static_cast<float>(player->GetScore());
    f.totalFaith = FixedToFloat(player->GetFaithBalance());
    f.totalGold = FixedToFloat(player->GetGoldBalance());

    // Adds up over the cities: two cities with populations 4 and 7 leave cities at 2 and
    // population at 11.
    ForEachCollected(p.cities.As<ICollection>(), [&](GameRef& object) {
        auto* city = object.As<ICity>();
        f.cities += 1.0f;
        f.food += FixedToFloat(city->GetYieldPerTurn(0));
        f.production += FixedToFloat(city->GetYieldPerTurn(1));
        f.population += static_cast<float>(city->GetPopulation());
        f.specialtyDistricts += static_cast<float>(city->GetSpecialtyDistrictCount(true, true, true));
    });
    // The figure is the number of military units, not a measure of their strength.
    ForEachCollected(p.units.As<ICollection>(),
                     [&](GameRef& object) { f.militaryMight += object.As<IUnit>()->IsMilitary() ? 1.0f : 0.0f; });

    if (plots)
    {
        const int32_t count = plots->GetPlotCount();
        // The whole map is walked for each player reported, so the cost grows with plots times
        // participants.
        for (int32_t i = 0; i < count; ++i)
        {
            if (plots->GetPlotOwner(i) != playerId)
                continue;
            // Improvements are looked at only on plots the player owns, so improvedTiles cannot
            // exceed totalLand.
            f.totalLand += 1.0f;
            f.improvedTiles += plots->HasImprovement(i) ? 1.0f : 0.0f;
        }
    }

    // Starts with the player's own envoy count and adds what every other reachable player reports
    // towards this one. An own count of 2 with 3 and 1 from two others gives 6.
    f.envoys = static_cast<float>(p.diplomacy.As<IPlayerDiplomacy>()->GetEnvoyCount());
    for (int32_t slot = 0; slot < kPlayerSlots; ++slot)
    {
        PlayerConfiguration* other = configuration.GetPlayer(slot);
        // Compares ids, not slot numbers, to leave out the player itself. IsParticipant is not
        // applied, so other kinds of slot contribute too.
        if (!other || other->GetID() == playerId)
            continue;
        GameRef otherPlayer = GameRef::Interface(access.Context()->GetPlayer(other->GetID()));
        if (!otherPlayer)
            continue;
        GameRef diplomacy = GameRef::Interface(otherPlayer.As<IPlayer>()->GetDiplomacy());
        if (diplomacy)
            f.envoys += static_cast<float>(diplomacy.As<IPlayerDiplomacy>()->GetEnvoysTowards(playerId));
    }
    return f;
}

const char* ProgressionName(bool completed, bool forSave, bool local)
{
    // Completion is tested before the save flag, so a save made after a victory is reported under
    // the end-of-game names.
    if (completed)
        return local ? "GameEndProgression" : "AIGameEndProgression";
    if (forSave)
        return local ? "SaveGameProgression" : "AISaveGameProgression";
    return local ? "PlayerProgression" : "AIProgression";
}
} // namespace

// Starts the per-game state afresh and, for a new ordinary game, queues the start records and
// subscribes to the first turn end. The reset comes before the checks that can return, so nothing
// of the previous game survives when the new one cannot be read.
void OnPostLoadBegin(const void*)
{
    AppOmbrelLiveClient* client = AppOmbrelLiveClient::Get();
    if (!client)
        return;
    if (auto* manager = App::OmbrelLive::Telemetry::Manager::Get())
        manager->ResetSendRecords();
    GameSessionState& state = client->GetGameSession();
    state = GameSessionState{};
    // From here on EndOnce regards a game as running, even if the handler returns early below.
    state.gameStartTime = Now();
    if (OmbrelLive::IOmbrelLive* online = client->GetClient())
    {
        online->GetUniqueID(state.savegameId, sizeof state.savegameId, 3);
        // Terminates the text in its last byte, because the records take the id as a C string.
        state.savegameId[sizeof state.savegameId - 1] = '\0';
    }

    GameAccess access;
    // Opened without type names so that the start turn is recorded even when those are
    // unavailable; they are fetched further down.
    if (!OpenGame(access, false))
        return;
    state.startTurn = access.Game()->GetTurn();
    const int32_t localPlayer = access.Game()->GetLocalPlayer();
    if (localPlayer == -1)
        return;
    access.types = GameRef::Interface(access.Context()->GetTypeNames());
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    if (!access.types || !configuration)
        return;
    // Stored before the next return because the turn and end handlers choose their behaviour by
    // it.
    state.isTutorial = HasTutorialMod(*configuration);
    // Tutorials, the world builder and loaded saves keep the state set above but send no start
    // records and wait for no first turn end.
    if (state.isTutorial || access.Context()->IsWorldBuilder() || configuration->IsSavedGame())
        return;
    Experience::AdvanceHashedOption(Experience::TutorialLevels(), Experience::kTutorialStateKey);
    QueueStartRecords(access, *configuration, state, localPlayer);
    // OnFirstTurnEnd cancels this subscription itself once it has found a production queue.
    client->SubscribeFirstTurnEnd();
}

// Reports what the local player chose to research and build. Returning early leaves the
// subscription in place, so the attempt is repeated until a city offers a production queue.
void OnFirstTurnEnd(const void* payload)
{
    AppOmbrelLiveClient* client = AppOmbrelLiveClient::Get();
    if (!client || !payload)
        return;
    GameSessionState& state = client->GetGameSession();
    GameAccess access;
    if (state.isTutorial || !OpenGame(access, false))
        return;
    const int32_t turn = ReadInt32(payload, 4);
    // Replaces the start turn taken at load, and does so on every attempt. SendGameEnd subtracts
    // this value to get the length of the game.
    state.startTurn = turn;
    const int32_t localPlayer = access.Game()->GetLocalPlayer();
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    access.types = GameRef::Interface(access.Context()->GetTypeNames());
    if (access.Context()->IsWorldBuilder() || localPlayer == -1 || !configuration || !access.types)
        return;
    PlayerInterfaces p;
    p.player = GameRef::Interface(access.Context()->GetPlayer(localPlayer));
    if (!p.player)
        return;
    GameRef cities = GameRef::Interface(p.Player()->GetCities());
    GameRef queue;
    // The walk has no early exit, so the test on queue makes the first city with a production
    // queue win and the later ones do nothing.
    ForEachCollected(cities.As<GameCore::ICollection>(), [&](GameRef& city) {
        if (!queue)
            queue = GameRef::Interface(city.As<GameCore::ICity>()->GetProductionQueue());
    });
    if (!queue)
        return; // tried again at the next turn end

    auto* production = queue.As<GameCore::ICityProductionQueue>();
    const int32_t building = production->GetCurrentBuilding();
    const int32_t unit = production->GetCurrentUnit();
    const int32_t district = production->GetCurrentDistrict();
    const int32_t project = production->GetCurrentProject();
    // Reached only with a queue in hand. From here the record is sent once, with whatever choices
    // can be named.
    client->UnsubscribeFirstTurnEnd();
    int32_t technology = -1;
    if (GameRef technologies = GameRef::Interface(p.Player()->GetTechnologies()))
    {
        auto* list = technologies.As<GameCore::IPlayerTechnologies>();
        // Takes the first entry of the research list; an empty list leaves -1, meaning no choice.
        technology = list->GetResearchCount() > 0 ? list->GetResearch(0) : -1;
    }
    int32_t civic = -1;
    if (GameRef civics = GameRef::Interface(p.Player()->GetCivics()))
        civic = civics.As<GameCore::IPlayerCivics>()->GetProgressingCivic();

    GameCore::ITypeNames* types = access.Types();
    std::string techName, civicName, production_name = "NO_PRODUCTION";
    const bool hasTech = LookUpTypeName(types, technology, techName);
    const bool hasCivic = LookUpTypeName(types, civic, civicName);
    bool hasProduction = true;
    // The first index other than -1 decides, in the order building, unit, district, project. With
    // building -1 and unit 12, type 12 is looked up. If all four are -1, "NO_PRODUCTION" is sent;
    // if the lookup fails, the field is left out.
    for (int32_t index : {building, unit, district, project})
    {
        if (index == -1)
            continue;
        hasProduction = LookUpTypeName(types, index, production_name);
        break;
    }

    R record;
    R::Init(record, 4);
    R::SetCategory(record, "App");
    R::SetName(record, "FirstTurn");
    R::AddString(record, "SaveGameID", CutText(configuration->GetGameGuid().c_str()).c_str());
    R::AddUInt64(record, "Session", Telemetry::GetSessionHash());
    R::AddInt64(record, "PlayerID", localPlayer);
    R::AddInt64(record, "Turn", turn);
    if (hasTech)
        R::AddString(record, "TechChoice", techName.c_str());
    if (hasCivic)
        R::AddString(record, "CivicChoice", civicName.c_str());
    if (hasProduction)
        R::AddString(record, "ProdChoice", production_name.c_str());
    // Asked of the game now, whereas Turn above came with the event, so the two can differ.
    R::AddKeyInt(record, "CurrentTurn", access.Game()->GetTurn());
    Telemetry::QueueEvent(record);
}

// Queues one record per participant, human or computer. The flag affects only the record name; the
// figures are gathered the same way.
void SendProgression(bool forSave)
{
    AppOmbrelLiveClient* client = AppOmbrelLiveClient::Get();
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    GameAccess access;
    if (!client || !configuration || !OpenGame(access, true))
        return;
    GameRef statistics = GameRef::Interface(access.Game()->GetGameStatistics());
    if (!statistics)
        return;
    // Not checked here because the map is optional: ReadFigures tests the pointer and leaves the
    // land figures at 0 without it.
    GameRef plots = GameRef::Interface(access.Game()->GetMapPlots());
    const GameSessionState& state = client->GetGameSession();
    const int32_t turn = access.Game()->GetTurn();
    const int32_t localPlayer = access.Game()->GetLocalPlayer();
    const std::string sessionId = CutText(configuration->GetGameGuid().c_str());

    for (int32_t slot = 0; slot < kPlayerSlots; ++slot)
    {
        PlayerConfiguration* config = configuration->GetPlayer(slot);
        if (!config || !IsParticipant(*config))
            continue;
        const int32_t playerId = config->GetID();
        PlayerInterfaces p;
        // A player with a missing interface is skipped entirely instead of being reported with
        // partial figures, and the rest still go out.
        if (!OpenPlayer(*access.Context(), playerId, p))
            continue;
        const PlayerFigures f = ReadFigures(access, *statistics.As<GameCore::IGameStatistics>(),
                                            plots.As<GameCore::IMapPlots>(), *configuration, p, playerId, turn);
        std::string era, victory;
        LookUpTypeName(access.Types(), p.Player()->GetTypeIndex(), era);
        // Only the winner's record names the victory. For the others, and in an unfinished game,
        // the field is sent as empty text.
        if (state.gameCompleted && playerId == state.winningPlayer)
            LookUpTypeName(access.Types(), state.victoryType, victory);

        const bool local = playerId == localPlayer;
        R record;
        R::Init(record, 8);
        R::SetName(record, ProgressionName(state.gameCompleted, forSave, local));
        R::AddString(record, "gameSessionId", sessionId.c_str());
        R::AddString(record, "savegameId", state.savegameId);
        R::AddString(record, "playerId", PlayerTextId(playerId, local).c_str());
        R::AddString(record, "playerType", p.Player()->IsHuman() ? "HUMAN" : "AI");
        R::AddUInt64(record, "sessionStartTime", state.gameStartTime);
        R::AddUInt64(record, "isCompleted", state.gameCompleted ? 1 : 0);
        R::AddString(record, "victoryType", victory.c_str());
        // This is the current turn number, not the span since startTurn that the GameEnd record
        // carries under the same key.
        R::AddUInt64(record, "numberOfTurns", static_cast<uint64_t>(static_cast<int64_t>(turn)));
        R::AddString(record, "eraReached", era.c_str());
        const std::pair<const char*, float> figures[] = {
            {"numberOfCitiesBuilt", f.citiesBuilt},
            {"numberOfCitiesCaptured", f.citiesCaptured},
            {"numberOfCitiesLostOrDestroyed", f.citiesLostOrDestroyed},
            {"numberOfDistrictsBuilt", f.districtsBuilt},
            {"numberOfWondersBuilt", f.wondersBuilt},
            {"numberOfBuildingsBuilt", f.buildingsBuilt},
            {"numberOfWarsDeclared", f.warsDeclared},
            {"numberOfWarsAgainstPlayer", f.warsAgainst},
            {"numberOfKnownTechs", f.knownTechs},
            {"numberOfKnownCivics", f.knownCivics},
            {"numberOfCombats", f.combats},
            {"numberOfPlayerUnitsDestroyed", f.unitsDestroyed},
            {"numberOfReligionsFounded", f.religionsFounded},
            {"numberOfPantheonsFounded", f.pantheonsFounded},
            {"culturePerTurn", f.culture},
            {"faithPerTurn", f.faith},
            {"foodPerTurn", f.food},
            {"goldPerTurn", f.gold},
            {"greatPeopleEarned", f.greatPeople},
            {"improvedTiles", f.improvedTiles},
            {"militaryMight", f.militaryMight},
            {"numberOfCities", f.cities},
            {"numberOfSpecialtyDistricts", f.specialtyDistricts},
            {"population", f.population},
            {"productionPerTurn", f.production},
            {"sciencePerTurn", f.science},
            {"score", f.score},
            {"totalEnvoysEarned", f.envoys},
            {"totalFaith", f.totalFaith},
            {"totalGold", f.totalGold},
            {"totalLand", f.totalLand},
        };
        for (const auto& [name, value] : figures)
            R::AddFloat(record, name, value);
        R::AddKeyInt(record, "CurrentTurn", turn);
        Telemetry::QueueEvent(record);
    }
}

// Sends the closing record from the flags already in the state, so callers set those first. It
// neither checks nor sets gameEndSent; that is also up to the caller.
void SendGameEnd()
{
    AppOmbrelLiveClient* client = AppOmbrelLiveClient::Get();
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    GameAccess access;
    if (!client || !configuration || !OpenGame(access, true))
        return;
    const int32_t localPlayer = access.Game()->GetLocalPlayer();
    if (localPlayer == -1)
        return;
    const GameSessionState& state = client->GetGameSession();
    const uint32_t turn = static_cast<uint32_t>(access.Game()->GetTurn());
    const std::string sessionId = CutText(configuration->GetGameGuid().c_str());
    R record;
    R::Init(record, 8);
    // A tutorial gets this shorter record alone: the return skips both GameEnd and the progression
    // records.
    if (state.isTutorial)
    {
        R::SetName(record, "Tutorial");
        R::AddString(record, "gameSessionId", sessionId.c_str());
        R::AddUInt64(record, "startDate", state.gameStartTime);
        R::AddUInt64(record, "endDate", Now());
        R::AddUInt32(record, "numberOfTurns", turn);
        R::AddUInt32(record, "isCompleted", state.gameCompleted ? 1 : 0);
        R::AddUInt32(record, "exitingToDesktop", state.exitingToDesktop ? 1 : 0);
        R::AddKeyUInt32(record, "CurrentTurn", turn);
        Telemetry::QueueEvent(record);
        return;
    }
    R::SetName(record, "GameEnd");
    R::AddString(record, "gameSessionId", sessionId.c_str());
    R::AddString(record, "savegameId", state.savegameId);
    R::AddUInt32(record, "localPlayerId", static_cast<uint32_t>(localPlayer));
    R::AddUInt64(record, "startDate", state.gameStartTime);
    R::AddUInt64(record, "endDate", Now());
    R::AddUInt32(record, "endTurn", turn);
    // Turns played since the recorded start: ending on turn 120 after starting on turn 1 gives
    // 119.
    R::AddUInt32(record, "numberOfTurns", turn - static_cast<uint32_t>(state.startTurn));
    R::AddUInt32(record, "isCompleted", state.gameCompleted ? 1 : 0);
    R::AddUInt32(record, "exitingToDesktop", state.exitingToDesktop ? 1 : 0);
    // An abandoned game has no winner, so these fields are absent. A victory type without a name
    // is dropped here, not sent empty as in the progression records.
    if (state.gameCompleted)
    {
        std::string victory;
        R::AddUInt32(record, "winningPlayerId", static_cast<uint32_t>(state.winningPlayer));
        if (LookUpTypeName(access.Types(), state.victoryType, victory))
            R::AddString(record, "victoryType", victory.c_str());
    }
    R::AddKeyUInt32(record, "CurrentTurn", turn);
    Telemetry::QueueEvent(record);
    // Queued after GameEnd. The names follow gameCompleted: a finished game sends the end names,
    // an abandoned one the ordinary per-turn names.
    SendProgression(false);
}

void OnTurnBegin(const void*)
{
    AppOmbrelLiveClient* client = AppOmbrelLiveClient::Get();
    if (client && !client->GetGameSession().isTutorial)
        SendProgression(false);
}

void OnSaveComplete(const void* payload)
{
    if (!payload)
        return;
    const auto* save = static_cast<const SerialEvent::SaveCompleteData*>(payload);
    // Whatever the result: a failed plain single-player save still reports.
    if (save->m_iValueA == 1 && save->m_iValueB == 0)
        SendProgression(true);
}

// Takes the winner from byte 4 and the victory type from byte 8 of the payload. All of the state
// is written before SendGameEnd, which reads it, and gameEndSent silences a later exit from the
// same game.
void OnPlayerVictory(const void* payload)
{
    AppOmbrelLiveClient* client = AppOmbrelLiveClient::Get();
    if (!client || !payload)
        return;
    GameSessionState& state = client->GetGameSession();
    state.gameEndSent = true;
    state.gameCompleted = true;
    state.winningPlayer = ReadInt32(payload, 4);
    state.victoryType = ReadInt32(payload, 8);
    SendGameEnd();
    if (state.isTutorial)
    {
        Experience::SetHashedOptionIfUnknown(Experience::TutorialLevels(), Experience::kTutorialStateKey,
                                             "COMPLETE_00_TUTORIAL");
        return;
    }
    GameAccess access;
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    if (!configuration || !OpenGame(access, true))
        return;
    const int32_t localPlayer = access.Game()->GetLocalPlayer();
    // Slots outside 0 to 63, including -1 for no local player, become null, and the difficulty is
    // then not recorded.
    PlayerConfiguration* local =
        localPlayer >= 0 && localPlayer < kPlayerSlots ? configuration->GetPlayer(localPlayer) : nullptr;
    std::string difficulty;
    if (local && ConfiguredName(access.Types(), local->GetHandicapTypeID(), difficulty))
        Experience::SetHashedOptionIfUnknown(Experience::HardDifficulties(), Experience::kEndGameStateKey,
                                             difficulty.c_str());
}

namespace
{
// Shared by both ways of leaving. It does nothing before a game has been loaded or after an end
// was reported, so leaving to the menu and then closing the program gives one end, until
// OnPostLoadBegin resets the state.
void EndOnce(bool exitingToDesktop)
{
    AppOmbrelLiveClient* client = AppOmbrelLiveClient::Get();
    if (!client)
        return;
    GameSessionState& state = client->GetGameSession();
    if (state.gameStartTime == 0 || state.gameEndSent)
        return;
    // Set before sending, so the attempt counts even if SendGameEnd finds the game gone and
    // returns without a record.
    state.gameEndSent = true;
    state.exitingToDesktop = state.exitingToDesktop || exitingToDesktop;
    SendGameEnd();
}
} // namespace

void OnUserConfirmedClose(const void*)
{
    EndOnce(true);
}

void OnExitToMainMenu(const void*)
{
    EndOnce(false);
}
} // namespace OnlineGame
