#include "App/GameCoreSupport/Host/Lua/LuaGameConfiguration.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Context/ModdingServices.h"
#include "App/GameCoreSupport/Host/Lua/LuaSupport.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "LuaSystem/Lua/Read.h"
#include "LuaSystem/NativeGuard.h"
#include "LuaVM/LuaVM.h"
#include "Modding/Framework.h"
#include "Platform/NumberConversion.h"
#include "Platform/Utf.h"

namespace LuaConfiguration
{
namespace
{
uint32_t HashText(const char* text)
{
    if (GameCoreConfiguration* configuration = GameCoreConfiguration::Get())
        return configuration->GetRegistry().HashKeyName(text);
    return Data::HashVariantKeyName(text);
}
} // namespace

bool ReadKey(lua_State* state, int index, uint32_t& key)
{
    key = 0;
    if (lua_isnumber(state, index))
        key = uint32_t(Lua::HashFromNumber(lua_tonumber(state, index)));
    else if (lua_type(state, index) == LUA_TSTRING)
    {
        const char* text = lua_tostring(state, index);
        if (!text[0])
            return false;
        key = HashText(text);
    }
    return key != 0 && key != 0xFFFFFFFFu;
}

uint32_t ReadType(lua_State* state, int index)
{
    return uint32_t(Lua::ToTypeHashAt(state, index));
}

int32_t ReadInteger(lua_State* state, int index)
{
    return lua_isnumber(state, index) ? Lua::IntegerFromNumber(lua_tonumber(state, index)) : 0;
}

bool ReadFlag(lua_State* state, int index)
{
    return lua_toboolean(state, index) != 0;
}

bool ReadStrictFlag(lua_State* state, int index)
{
    return lua_type(state, index) == LUA_TBOOLEAN && lua_toboolean(state, index);
}

int PushValue(lua_State* state, const Data::TypedVariant* value)
{
    if (!value || value->IsNone())
        return 0;
    LuaSupport::PushDataVariantValue(state, *value);
    return 1;
}

int GetMapValue(lua_State* state, const Data::TypedVariantMap* map, int keyIndex)
{
    uint32_t key = 0;
    if (!map || !ReadKey(state, keyIndex, key))
        return 0;
    return PushValue(state, map->Find(key));
}

void SetMapValue(lua_State* state, Data::TypedVariantMap* map, int keyIndex, bool hashText)
{
    uint32_t key = 0;
    if (!map || !ReadKey(state, keyIndex, key))
        return;
    const int value = keyIndex + 1;
    switch (lua_type(state, value))
    {
    case LUA_TNONE:
    case LUA_TNIL:
        map->Remove(key);
        break;
    case LUA_TBOOLEAN:
        if (hashText)
            map->SetInt(key, lua_toboolean(state, value) ? 1 : 0);
        else
            map->SetBool(key, lua_toboolean(state, value) != 0);
        break;
    case LUA_TNUMBER:
    {
        const double number = lua_tonumber(state, value);
        map->SetInt(key, hashText ? Lua::HashFromNumber(number) : Lua::IntegerFromNumber(number));
        break;
    }
    case LUA_TSTRING:
        if (hashText)
            map->SetUInt(key, HashText(lua_tostring(state, value)));
        else
            map->SetString(key, lua_tostring(state, value));
        break;
    default:
        break;
    }
}
} // namespace LuaConfiguration

namespace
{
using namespace LuaConfiguration;
using Config = GameCoreConfiguration;

// ---- Generic getters and setters: the rows below name a member and a reader.
MapConfiguration* MapTarget()
{
    Config* configuration = Config::Get();
    return configuration ? &configuration->GetMapConfiguration() : nullptr;
}

template <typename T> struct TargetOf;
template <typename C, typename R, typename... A> struct TargetOf<R (C::*)(A...) const>
{
    using Class = C;
};
template <typename C, typename R, typename A> struct TargetOf<R (C::*)(A)>
{
    using Class = C;
    using Argument = A;
};

template <typename C> C* Target()
{
    if constexpr (std::is_same_v<C, Config>)
        return Config::Get();
    else
        return MapTarget();
}

// Integer results (type hashes included) go to scripts as signed 32-bit numbers.
template <auto Member> int GetInteger(lua_State* state)
{
    auto* target = Target<typename TargetOf<decltype(Member)>::Class>();
    if (!target)
        return 0;
    lua_pushnumber(state, static_cast<int32_t>((target->*Member)()));
    return 1;
}

template <auto Member> int GetBool(lua_State* state)
{
    auto* target = Target<typename TargetOf<decltype(Member)>::Class>();
    if (!target)
        return 0;
    lua_pushboolean(state, (target->*Member)());
    return 1;
}

using Reader = int32_t (*)(lua_State*, int);
int32_t TypeReader(lua_State* state, int index)
{
    return int32_t(ReadType(state, index));
}
int32_t FlagReader(lua_State* state, int index)
{
    return ReadFlag(state, index) ? 1 : 0;
}

template <auto Member, Reader Read> int Set(lua_State* state)
{
    using Traits = TargetOf<decltype(Member)>;
    using Argument = typename Traits::Argument;
    const int32_t value = Read(state, 1);
    if (auto* target = Target<typename Traits::Class>())
    {
        if constexpr (std::is_same_v<Argument, bool>)
            (target->*Member)(value != 0);
        else
            (target->*Member)(static_cast<Argument>(value));
    }
    return 0;
}

using PlayerTest = bool (PlayerConfiguration::*)() const;

template <PlayerTest Test> int CountPlayers(lua_State* state)
{
    int32_t count = 0;
    if (Config* configuration = Config::Get())
        for (int slot = 0; slot < 64; ++slot)
            count += (configuration->GetPlayer(slot)->*Test)() ? 1 : 0;
    lua_pushnumber(state, count);
    return 1;
}

// A sequence of the slots whose player passes the test (and, with a type, plays it).
int PushSlotList(lua_State* state, PlayerTest test, bool byType, uint32_t type)
{
    lua_newtable(state);
    Config* configuration = Config::Get();
    if (!configuration)
        return 1;
    int next = 1;
    for (int slot = 0; slot < 64; ++slot)
    {
        const PlayerConfiguration* player = configuration->GetPlayer(slot);
        if (!(player->*test)() || (byType && player->GetAurevantTypeID() != type))
            continue;
        lua_pushnumber(state, slot);
        lua_rawseti(state, -2, next++);
    }
    return 1;
}

template <PlayerTest Test> int ListPlayers(lua_State* state)
{
    return PushSlotList(state, Test, false, 0);
}

// ---- Functions of their own.
int GetValue(lua_State* state)
{
    Config* configuration = Config::Get();
    return configuration ? GetMapValue(state, configuration->GetGameMap(), 1) : 0;
}

int SetValue(lua_State* state)
{
    if (Config* configuration = Config::Get())
        SetMapValue(state, configuration->GetGameMap(), 1, false);
    return 0;
}

int SetValueHash(lua_State* state)
{
    if (Config* configuration = Config::Get())
        SetMapValue(state, configuration->GetGameMap(), 1, true);
    return 0;
}

int MakeHash(lua_State* state)
{
    uint32_t key = 0;
    if (lua_isnumber(state, 1))
        key = uint32_t(Lua::HashFromNumber(lua_tonumber(state, 1)));
    else if (lua_type(state, 1) == LUA_TSTRING && lua_tostring(state, 1)[0])
        key = LuaConfiguration::ReadType(state, 1);
    else
        return 0;
    lua_pushnumber(state, int32_t(key));
    return 1;
}

int RegenerateSeeds(lua_State*)
{
    if (Config* configuration = Config::Get())
        configuration->RegenerateSeeds();
    return 0;
}

int SetGameMode(lua_State* state)
{
    const int32_t mode = ReadInteger(state, 1);
    if (Config* configuration = Config::Get())
        configuration->SetGameMode(uint32_t(mode));
    return 0;
}

int SetToDefaults(lua_State* state)
{
    const uint32_t mode = lua_gettop(state) >= 1 && lua_isnumber(state, 1)
                              ? uint32_t(Lua::HashFromNumber(lua_tonumber(state, 1)))
                              : ConfigKey::SINGLEPLAYER;
    if (Config* configuration = Config::Get())
        configuration->SetDefaults(mode);
    if (UserConfiguration* user = UserConfiguration::Get())
        user->ClearLockedValues(mode);
    return 0;
}

int GetMultiplayerPlayerIDs(lua_State* state)
{
    lua_newtable(state);
    Config* configuration = Config::Get();
    if (!configuration)
        return 1;
    const uint32_t maximum = configuration->GetMapConfiguration().GetMaxMajorPlayers();
    int next = 1;
    for (int slot = 0; slot < 64; ++slot)
    {
        const PlayerConfiguration* player = configuration->GetPlayer(slot);
        if (uint32_t(slot) < maximum)
            lua_pushnumber(state, slot);
        else if (player->IsParticipant())
            lua_pushnumber(state, player->GetID());
        else
            continue;
        lua_rawseti(state, -2, next++);
    }
    return 1;
}

int GetParticipatingPlayerCount(lua_State* state)
{
    const bool fullOnly = ReadStrictFlag(state, 1);
    Config* configuration = Config::Get();
    lua_pushnumber(state, configuration ? configuration->GetParticipatingPlayerCount(fullOnly, false, false) : 0);
    return 1;
}

int GetPossibleParticipatingPlayerIDs(lua_State* state)
{
    lua_newtable(state);
    int next = 1;
    if (Config* configuration = Config::Get())
        for (int slot = 0; slot < 64; ++slot)
            if (const PlayerConfiguration* player = configuration->GetPlayer(slot); player->IsPossibleParticipant())
            {
                lua_pushnumber(state, player->GetID());
                lua_rawseti(state, -2, next++);
            }
    return 1;
}

int GetAurevantUsageIDs(lua_State* state)
{
    return PushSlotList(state, &PlayerConfiguration::IsParticipant, true, uint32_t(Lua::ToHashAt(state, 1)));
}

int SetParticipatingPlayerCount(lua_State* state)
{
    const int32_t count = Lua::IntegerFromNumber(LuaVM::CheckNumber(state, 1));
    Config* configuration = Config::Get();
    lua_pushnumber(state, configuration ? configuration->SetParticipatingPlayerCount(count) : 0);
    return 1;
}

int GetTeamPlayerCount(lua_State* state)
{
    const int32_t team = ReadInteger(state, 1);
    const bool humansOnly = ReadFlag(state, 2);
    Config* configuration = Config::Get();
    lua_pushnumber(state, configuration ? configuration->GetTeamPlayerCount(team, humansOnly) : 0);
    return 1;
}

int GetTeamName(lua_State* state)
{
    const int32_t team = ReadInteger(state, 1);
    Config* configuration = Config::Get();
    if (!configuration)
        return 0;
    const std::string name = configuration->GetTeamName(team);
    lua_pushlstring(state, name.data(), name.size());
    return 1;
}

int RemovePlayer(lua_State* state)
{
    const int32_t slot = ReadInteger(state, 1);
    const bool compact = lua_isnoneornil(state, 2) ? true : ReadFlag(state, 2);
    Config* configuration = Config::Get();
    lua_pushboolean(state, configuration && configuration->RemovePlayer(slot, compact));
    return 1;
}

void SetTextField(lua_State* state, const char* field, const char* text)
{
    if (text)
        lua_pushstring(state, text);
    else
        lua_pushnil(state);
    lua_setfield(state, -2, field);
}

int GetRequiredMods(lua_State* state)
{
    lua_newtable(state);
    Config* configuration = Config::Get();
    if (!configuration)
        return 1;
    const uint32_t count = configuration->GetRequiredModCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        lua_createtable(state, 0, 2);
        SetTextField(state, "Title", configuration->GetRequiredModTitleKey(i));
        SetTextField(state, "Id", configuration->GetRequiredModId(i));
        lua_rawseti(state, -2, int(i + 1));
    }
    return 1;
}

int ClearEnabledMods(lua_State*)
{
    if (Config* configuration = Config::Get())
        configuration->ClearEnabledMods();
    return 0;
}

// A row id from a number, or the first row of a mod id; false when there is none.
bool ResolveModRow(lua_State* state, int index, Modding::Framework* framework, int64_t& row)
{
    if (lua_type(state, index) == LUA_TNUMBER)
    {
        row = Platform::ClampToInt64(lua_tonumber(state, index));
        return true;
    }
    if (lua_type(state, index) != LUA_TSTRING || !framework)
        return false;
    uint32_t rowId = 0;
    if (!framework->GetFirstModRowIdByModId(lua_tostring(state, index), rowId))
        return false;
    row = rowId;
    return true;
}

int AddEnabledMods(lua_State* state)
{
    App::ModdingServices* modding = App::ModdingServices::Get();
    Config* configuration = Config::Get();
    if (configuration)
    {
        if (ReadFlag(state, 2))
            configuration->ClearEnabledMods();
        Modding::Framework* framework = modding ? modding->GetFramework() : nullptr;
        int64_t row = 0;
        if (lua_type(state, 1) == LUA_TTABLE)
        {
            const size_t length = lua_objlen(state, 1);
            for (size_t i = 1; i <= length; ++i)
            {
                lua_rawgeti(state, 1, int(std::min<size_t>(i, INT32_MAX)));
                if (ResolveModRow(state, -1, framework, row))
                    configuration->AddEnabledMod(row);
                lua_pop(state, 1);
            }
        }
        else if (ResolveModRow(state, 1, framework, row))
            configuration->AddEnabledMod(row);
    }
    if (modding)
        modding->SetConfigurationDirty();
    return 0;
}

int UpdateEnabledMods(lua_State*)
{
    Config* configuration = Config::Get();
    if (!configuration)
        return 0;
    std::vector<std::string> configured;
    for (uint32_t i = 0, n = configuration->GetEnabledModCount(); i < n; ++i)
    {
        const char* id = configuration->GetEnabledModId(i);
        configured.emplace_back(id ? id : "");
    }
    std::vector<std::string> enabled;
    App::ModdingServices* modding = App::ModdingServices::Get();
    if (Modding::Framework* framework = modding ? modding->GetFramework() : nullptr)
    {
        Modding::RowIdList rows;
        framework->ListEnabledMods(rows);
        std::string id;
        for (uint32_t row : rows)
            if (framework->GetModIdByModRowId(row, id))
                enabled.push_back(id);
    }
    std::sort(configured.begin(), configured.end());
    std::sort(enabled.begin(), enabled.end());
    if (configured != enabled)
        configuration->RebuildModLists();
    return 0;
}

int GetMapValueFn(lua_State* state)
{
    MapConfiguration* map = MapTarget();
    return map ? GetMapValue(state, map->GetMap(), 1) : 0;
}

int SetMapValueFn(lua_State* state)
{
    if (MapConfiguration* map = MapTarget())
        SetMapValue(state, map->GetMap(), 1, false);
    return 0;
}

int GetScript(lua_State* state)
{
    char script[1300];
    MapConfiguration* map = MapTarget();
    if (!map || !map->GetScript(script, sizeof script))
        script[0] = '\0';
    lua_pushstring(state, script);
    return 1;
}

// The stored script name is at most 259 UTF-16 units; a longer name is cut at a character
// boundary, never inside a surrogate pair.
int SetScript(lua_State* state)
{
    const char* text = Lua::ToStringAt(state, 1);
    MapConfiguration* map = MapTarget();
    if (!text || !map)
        return 0;
    std::u16string wide = Platform::Utf8ToUtf16(text);
    if (wide.size() > 259)
    {
        size_t cut = 259;
        if (wide[cut - 1] >= 0xD800 && wide[cut - 1] <= 0xDBFF)
            --cut;
        wide.resize(cut);
    }
    map->SetScript(wide.c_str());
    return 0;
}

struct LibraryFunction
{
    const char* name;
    lua_CFunction function;
};

using LuaSystem::Guarded;

constexpr LibraryFunction kGameFunctions[] = {
    {"GetValue", &Guarded<GetValue>},
    {"SetValue", &Guarded<SetValue>},
    {"SetValueHash", &Guarded<SetValueHash>},
    {"MakeHash", &Guarded<MakeHash>},
    {"RegenerateSeeds", &Guarded<RegenerateSeeds>},
    {"GetStartTurn", &Guarded<GetInteger<&Config::GetStartTurn>>},
    {"SetStartTurn", &Guarded<Set<&Config::SetStartTurn, ReadInteger>>},
    {"GetStartYear", &Guarded<GetInteger<&Config::GetStartYear>>},
    {"SetStartYear", &Guarded<Set<&Config::SetStartYear, ReadInteger>>},
    {"GetMaxTurns", &Guarded<GetInteger<&Config::GetMaxTurns>>},
    {"SetMaxTurns", &Guarded<Set<&Config::SetMaxTurns, ReadInteger>>},
    {"GetTurnLimitType", &Guarded<GetInteger<&Config::GetTurnLimitType>>},
    {"SetTurnLimitType", &Guarded<Set<&Config::SetTurnLimitType, TypeReader>>},
    {"GetTurnTimerType", &Guarded<GetInteger<&Config::GetTurnTimerType>>},
    {"SetTurnTimerType", &Guarded<Set<&Config::SetTurnTimerType, TypeReader>>},
    {"GetGameSpeedType", &Guarded<GetInteger<&Config::GetGameSpeedType>>},
    {"SetGameSpeedType", &Guarded<Set<&Config::SetGameSpeedType, TypeReader>>},
    {"GetCalendarType", &Guarded<GetInteger<&Config::GetCalendarType>>},
    {"SetCalendarType", &Guarded<Set<&Config::SetCalendarType, TypeReader>>},
    {"GetStartEra", &Guarded<GetInteger<&Config::GetStartEra>>},
    {"SetStartEra", &Guarded<Set<&Config::SetStartEra, TypeReader>>},
    {"GetHandicapType", &Guarded<GetInteger<&Config::GetHandicapType>>},
    {"SetHandicapType", &Guarded<Set<&Config::SetHandicapType, TypeReader>>},
    {"GetGameMode", &Guarded<GetInteger<&Config::GetGameMode>>},
    {"SetGameMode", &Guarded<SetGameMode>},
    {"GetGameState", &Guarded<GetInteger<&Config::GetGameState>>},
    {"IsSavedGame", &Guarded<GetBool<&Config::IsSavedGame>>},
    {"IsPaused", &Guarded<GetBool<&Config::IsPaused>>},
    {"IsAnyMultiplayer", &Guarded<GetBool<&Config::IsAnyMultiplayer>>},
    {"IsNetworkMultiplayer", &Guarded<GetBool<&Config::IsNetworkMultiplayer>>},
    {"IsHotseat", &Guarded<GetBool<&Config::IsHotseat>>},
    {"IsLANMultiplayer", &Guarded<GetBool<&Config::IsLANMultiplayer>>},
    {"IsInternetMultiplayer", &Guarded<GetBool<&Config::IsInternetMultiplayer>>},
    {"PlayersWantPause", &Guarded<GetBool<&Config::PlayersWantPause>>},
    {"GetPausePlayer", &Guarded<GetInteger<&Config::GetPausePlayer>>},
    {"IsWorldBuilder", &Guarded<GetBool<&Config::IsWorldBuilder>>},
    {"IsWorldBuilderEditor", &Guarded<GetBool<&Config::IsWorldBuilder>>},
    {"SetWorldBuilder", &Guarded<Set<&Config::SetWorldBuilder, FlagReader>>},
    {"SetWorldBuilderEditor", &Guarded<Set<&Config::SetWorldBuilder, FlagReader>>},
    {"SetToDefaults", &Guarded<SetToDefaults>},
    {"GetMultiplayerPlayerIDs", &Guarded<GetMultiplayerPlayerIDs>},
    {"GetParticipatingPlayerCount", &Guarded<GetParticipatingPlayerCount>},
    {"GetParticipatingPlayerIDs", &Guarded<ListPlayers<&PlayerConfiguration::IsParticipant>>},
    {"GetPossibleParticipatingPlayerIDs", &Guarded<GetPossibleParticipatingPlayerIDs>},
    {"GetAvailablePlayerCount", &Guarded<CountPlayers<&PlayerConfiguration::IsAvailable>>},
    {"GetAvailablePlayerIDs", &Guarded<ListPlayers<&PlayerConfiguration::IsAvailable>>},
    {"GetInUsePlayerCount", &Guarded<CountPlayers<&PlayerConfiguration::IsInUse>>},
    {"GetInUsePlayerIDs", &Guarded<ListPlayers<&PlayerConfiguration::IsInUse>>},
    {"GetHumanPlayerCount", &Guarded<CountPlayers<&PlayerConfiguration::IsHuman>>},
    {"GetHumanPlayerIDs", &Guarded<ListPlayers<&PlayerConfiguration::IsHuman>>},
    {"GetAIPlayerCount", &Guarded<CountPlayers<&PlayerConfiguration::IsAI>>},
    {"GetAIPlayerIDs", &Guarded<ListPlayers<&PlayerConfiguration::IsAI>>},
    {"GetHiddenPlayerCount", &Guarded<CountPlayers<&PlayerConfiguration::IsHidden>>},
    {"GetHiddenPlayerIDs", &Guarded<ListPlayers<&PlayerConfiguration::IsHidden>>},
    {"GetObserverCount", &Guarded<CountPlayers<&PlayerConfiguration::IsObserver>>},
    {"GetObserverIDs", &Guarded<ListPlayers<&PlayerConfiguration::IsObserver>>},
    {"GetAurevantUsageIDs", &Guarded<GetAurevantUsageIDs>},
    {"GetFirstAvailablePlayer", &Guarded<GetInteger<&Config::GetFirstAvailablePlayer>>},
    {"SetParticipatingPlayerCount", &Guarded<SetParticipatingPlayerCount>},
    {"GetTeamPlayerCount", &Guarded<GetTeamPlayerCount>},
    {"GetTeamName", &Guarded<GetTeamName>},
    {"RemovePlayer", &Guarded<RemovePlayer>},
    {"GetRequiredMods", &Guarded<GetRequiredMods>},
    {"ClearEnabledMods", &Guarded<ClearEnabledMods>},
    {"AddEnabledMods", &Guarded<AddEnabledMods>},
    {"UpdateEnabledMods", &Guarded<UpdateEnabledMods>},
};
static_assert(std::size(kGameFunctions) == 66);

constexpr LibraryFunction kMapFunctions[] = {
    {"GetValue", &Guarded<GetMapValueFn>},
    {"SetValue", &Guarded<SetMapValueFn>},
    {"GetMapSize", &Guarded<GetInteger<&MapConfiguration::GetMapSize>>},
    {"SetMapSize", &Guarded<Set<&MapConfiguration::SetMapSize, TypeReader>>},
    {"GetScript", &Guarded<GetScript>},
    {"SetScript", &Guarded<SetScript>},
    {"GetMinMajorPlayers", &Guarded<GetInteger<&MapConfiguration::GetMinMajorPlayers>>},
    {"SetMinMajorPlayers", &Guarded<Set<&MapConfiguration::SetMinMajorPlayers, ReadInteger>>},
    {"GetMaxMajorPlayers", &Guarded<GetInteger<&MapConfiguration::GetMaxMajorPlayers>>},
    {"SetMaxMajorPlayers", &Guarded<Set<&MapConfiguration::SetMaxMajorPlayers, ReadInteger>>},
    {"GetMinMinorPlayers", &Guarded<GetInteger<&MapConfiguration::GetMinMinorPlayers>>},
    {"SetMinMinorPlayers", &Guarded<Set<&MapConfiguration::SetMinMinorPlayers, ReadInteger>>},
    {"GetMaxMinorPlayers", &Guarded<GetInteger<&MapConfiguration::GetMaxMinorPlayers>>},
    {"SetMaxMinorPlayers", &Guarded<Set<&MapConfiguration::SetMaxMinorPlayers, ReadInteger>>},
};

template <size_t N> void FillTable(lua_State* state, const LibraryFunction (&functions)[N])
{
    for (const LibraryFunction& row : functions)
    {
        LuaVM::PushNamedCClosure(state, row.function, "func", 0);
        lua_setfield(state, -2, row.name);
    }
}
} // namespace

namespace GameCore
{
void FillGameConfigurationTable(lua_State* state)
{
    FillTable(state, kGameFunctions);
}

void FillMapConfigurationTable(lua_State* state)
{
    FillTable(state, kMapFunctions);
}
} // namespace GameCore
