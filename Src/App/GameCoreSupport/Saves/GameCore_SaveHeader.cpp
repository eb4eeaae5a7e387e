/*
 * Gathers the facts a save list shows about a game into a typed variant map and keeps one shared
 * map as the header of the game being played. WriteSaveHeader takes two values from that shared
 * map and the rest from the application, mod and network services, the configuration and the game
 * context. It does not store what it builds; SetCurrentHeader does that in a separate step. The
 * shared map is reached only under its own lock and is copied in and out whole, so callers never
 * hold a reference to it. The mod getters work on whichever header map they are given.
 */
#include "App/GameCoreSupport/Saves/GameCore_SaveHeader.h"

#include "App/GameCoreSupport/Configuration/Colors.h"
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/ConfigurationValue.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Map.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Context/ModdingServices.h"
#include "App/GameCoreSupport/Context/NetworkServices.h"
#include "App/GameCoreSupport/Host/GameCoreSupport.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_TypedVariantVector.h"
#include "GameCore/GameContext.h"
#include "Localization/Localization.h"
#include "Modding/Framework.h"

#include <atomic>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace SaveHeader
{
namespace
{
// Created on first use, so a call made while other static objects are still being built finds it
// ready.
std::atomic<ClockFn>& Clock()
{
    static std::atomic<ClockFn> clock{nullptr};
    return clock;
}

int64_t Now()
{
    // The pointer is loaded once into a local, so the value tested is the value called even if
    // another thread stores null in between.
    if (ClockFn clock = Clock().load())
        return clock();
    return static_cast<int64_t>(std::time(nullptr));
}
} // namespace

void SetClockForTests(ClockFn clock)
{
    Clock().store(clock);
}
} // namespace SaveHeader

namespace GameCoreSerializer
{
namespace
{
using namespace SaveHeader;

// The shared header and the mutex that goes with it. Every function here that touches map takes
// lock first.
struct CurrentHeader
{
    std::mutex lock;
    Data::TypedVariantMap map;
};

CurrentHeader& Current()
{
    static CurrentHeader header;
    return header;
}

constexpr uint32_t kTextCapacity = 256;

// A type name and its localization key through the library's type-name interface; both
// stay empty when the interface does not know the index.
struct TypeText
{
    char name[kTextCapacity] = "";
    char key[kTextCapacity] = "";

    void From(GameCore::ITypeNames* names, uint32_t index)
    {
        // Whatever a failed lookup left in the buffer is cut to an empty text, which SetText and
        // SetLocalized then skip.
        if (!names || !names->GetTypeName(index, name, kTextCapacity))
            name[0] = 0;
        if (!names || !names->GetTypeTextKey(index, key, kTextCapacity))
            key[0] = 0;
    }
};

// Null or empty text leaves the key untouched: it does not remove a value the map already holds.
void SetText(Data::TypedVariantMap& map, uint32_t key, const char* text)
{
    if (text && *text)
        map.SetString(key, text);
}

// The localized text of a key, when the key is not empty.
void SetLocalized(Data::TypedVariantMap& map, uint32_t key, const char* textKey)
{
    if (!textKey || !*textKey)
        return;
    // Kept in a named string so that the pointer handed to SetString stays valid for the whole
    // call.
    const std::string text = Localization::Lookup(textKey).toUTF8();
    map.SetString(key, text.c_str());
}

// One lock covers both the lookup and the store, so SetCurrentHeader cannot clear the shared map
// between them. The mutex is not recursive, so a caller must not already hold it.
void CopyFromCurrent(Data::TypedVariantMap& map, uint32_t key)
{
    CurrentHeader& current = Current();
    std::lock_guard<std::mutex> guard(current.lock);
    map.SetOrRemove(key, current.map.Find(key));
}

void WriteRequiredMods(Data::TypedVariantMap& map)
{
    // Starts without a list, so a map that is filled a second time does not keep the mods of the
    // first.
    map.Remove(kRequiredMods);
    if (App::ModdingServices* modding = App::ModdingServices::Get())
    {
        Modding::RowIdList rowIds;
        {
            // The mod lock covers only the listing. The row ids are copied into a list declared
            // outside this block, so they outlive the lock and the records are fetched after it is
            // released.
            const App::ModdingServices::ScopedLock modLock = modding->Lock();
            if (Modding::Framework* framework = modding->GetFramework())
                framework->ListEnabledMods(rowIds);
        }
        for (uint32_t rowId : rowIds)
            modding->GetModRecord(map, kRequiredMods, rowId);
    }
    // The key is always there, so a reader can tell "no mods" from an older header.
    if (!map.Find(kRequiredMods))
        map.SetVector(kRequiredMods, new Data::TypedVariantVector(map.GetManager()));
}

const char* ModMember(const Data::TypedVariantMap& header, uint32_t index, uint32_t member)
{
    // The presence of the newer key decides, not its length: a header with an empty required-mods
    // list reports no mods and does not fall back to the older list.
    const uint32_t list = header.Find(kRequiredMods) ? kRequiredMods : kMods;
    return ConfigurationValue::GetArrayElementString(header, list, index, member);
}
} // namespace

// Every source may be missing. Without a game the current turn is 1, without a configuration the
// start turn and game type are 0, and texts or colors that cannot be found are not written.
void WriteSaveHeader(Data::TypedVariantMap& map, const char16_t* name)
{
    // Copied before anything else is decided, which makes the tuner flag stick: if the tuner was
    // active at one save and closed before the next, the second header still gets true from the
    // first.
    CopyFromCurrent(map, kTunerActive);
    CopyFromCurrent(map, kMapScriptName);

    char version[64] = "";
    if (const App::ApplicationServices* app = App::ApplicationServices::Get())
        app->GetVersionString(version, sizeof version);
    map.SetString(kSavedByVersion, version);
    map.SetString16(kDisplayName, name ? name : u"");
    map.SetInt64(kSaveTime, Now());
    WriteRequiredMods(map);

    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    GameCore::GameContext* context = GameCore::GetGameContext();
    GameCore::ITypeNames* names = context ? context->GetTypeNames() : nullptr;
    int32_t currentTurn = 1;
    if (GameCore::IGameObject* game = context ? context->GetGameObject() : nullptr)
    {
        // A save made while the turn is ending counts as the next turn: turn 41 gives 42 then, and
        // 41 otherwise.
        currentTurn = game->GetTurn() + (game->IsTurnEnding() ? 1 : 0);
        game->Release();
    }

    TypeText era;
    TypeText difficulty;
    TypeText mapSize;
    TypeText speed;
    const char* aurevant = nullptr;
    const char* aurevantName = nullptr;
    const char* leader = nullptr;
    const char* leaderName = nullptr;
    const PlayerConfiguration* host = nullptr;
    App::NetworkServices* network = App::NetworkServices::Get();
    // Without network services the id is -1, which skips the whole host block below.
    const int32_t hostId = network ? network->GetHostPlayerID() : -1;
    if (hostId >= 0)
    {
        // The player is needed only for its era, so it is not fetched when there is no type-name
        // interface to turn the era index into text.
        if (GameCore::IPlayer* player = context && names ? context->GetPlayer(hostId) : nullptr)
        {
            era.From(names, player->GetEraIndex());
            player->Release();
        }
        if (configuration && (host = configuration->GetPlayer(hostId)) != nullptr)
        {
            // These four are plain pointers, not copies, and must stay valid until the SetText and
            // SetLocalized calls further down.
            aurevant = host->GetAurevantTypeName();
            aurevantName = host->GetAurevantShortDescription();
            leader = host->GetLeaderTypeName();
            leaderName = host->GetLeaderName();
            difficulty.From(names, host->GetHandicapTypeID());
        }
    }
    if (names && configuration)
    {
        mapSize.From(names, configuration->GetMapConfiguration().GetMapSize());
        speed.From(names, configuration->GetGameSpeedType());
    }

    SetText(map, kHostAurevant, aurevant);
    SetText(map, kHostLeader, leader);
    SetText(map, kHostEra, era.name);
    SetText(map, kMapSize, mapSize.name);
    SetText(map, kHostDifficulty, difficulty.name);
    SetText(map, kGameSpeed, speed.name);
    SetLocalized(map, kHostAurevantName, aurevantName);
    SetLocalized(map, kHostLeaderName, leaderName);
    SetLocalized(map, kHostEraName, era.key);
    SetLocalized(map, kMapSizeName, mapSize.key);
    SetLocalized(map, kHostDifficultyName, difficulty.key);
    SetLocalized(map, kGameSpeedName, speed.key);

    map.SetInt(kStartingTurn, configuration ? configuration->GetStartTurn() : 0);
    map.SetInt(kCurrentTurn, currentTurn);
    map.SetUInt(kGameType, configuration ? configuration->GetGameMode() : 0);
    if (host)
    {
        const PlayerColors::Entry& color = Colors::FindPlayerColor(host->GetColor());
        map.SetUInt(kHostForegroundColorValue, color.m_uPrimary);
        map.SetUInt(kHostBackgroundColorValue, color.m_uSecondary);
    }
    // Sets true but never false, so an inactive tuner cannot wipe the flag copied at the top.
    if (const App::ApplicationServices* app = App::ApplicationServices::Get(); app && app->IsTunerActive())
        map.SetBool(kTunerActive, true);

    // Both interfaces are held until here because the lookups above use them; the context goes
    // last, after the names obtained from it.
    if (names)
        names->Release();
    if (context)
        context->Release();
}

// The new header is built in a local map without the shared lock, since WriteSaveHeader takes that
// lock itself.
void ResetCurrentHeader(const char16_t* name)
{
    Data::TypedVariantMap header;
    WriteSaveHeader(header, name);
    SetCurrentHeader(header);
}

void GetCurrentHeader(Data::TypedVariantMap& out)
{
    CurrentHeader& current = Current();
    std::lock_guard<std::mutex> guard(current.lock);
    out.Clear();
    out.CopyFrom(current.map);
}

void SetCurrentHeader(const Data::TypedVariantMap& header)
{
    CurrentHeader& current = Current();
    std::lock_guard<std::mutex> guard(current.lock);
    // Cleared first so that keys missing from the new header do not survive from the old one.
    current.map.Clear();
    current.map.CopyFrom(header);
}

// Picks the list by the same test as ModMember, so the indexes below this count refer to the list
// the getters read.
uint32_t GetRequiredModCount(const Data::TypedVariantMap& header)
{
    const uint32_t list = header.Find(kRequiredMods) ? kRequiredMods : kMods;
    return ConfigurationValue::GetArrayCount(header, list);
}

const char* GetRequiredModId(const Data::TypedVariantMap& header, uint32_t index)
{
    return ModMember(header, index, ConfigKey::MOD_ID);
}

const char* GetRequiredModSubscriptionId(const Data::TypedVariantMap& header, uint32_t index)
{
    return ModMember(header, index, ConfigKey::MOD_SUBSCRIPTION_ID);
}

const char* GetRequiredModTitle(const Data::TypedVariantMap& header, uint32_t index)
{
    return ModMember(header, index, ConfigKey::MOD_TITLE_KEY);
}
} // namespace GameCoreSerializer
