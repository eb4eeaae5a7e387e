#include "App/GameCoreSupport/Host/Lua/LuaPlayerConfiguration.h"

#include <cstring>
#include <string>

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Host/GameCoreLua.h"
#include "App/GameCoreSupport/Host/Lua/LuaGameConfiguration.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "GameCore/GameContext.h"
#include "LuaSystem/Exposure/AppInstances.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/Lua/Read.h"
#include "LuaSystem/NativeGuard.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaVM/LuaVM.h"

namespace LuaConfiguration
{
namespace
{
constexpr const char* kPlayerClass = "PlayerConfiguration";
constexpr const char* kPinClass = "MapPinConfiguration";
constexpr int32_t kNoPlayer = -1;

struct Method
{
    const char* name;
    const char* closureName;
    lua_CFunction function;
};

void PushClassTable(lua_State* state, const char* className, const Method* methods, size_t count)
{
    lua_getglobal(state, className);
    const bool exists = lua_istable(state, -1);
    lua_pop(state, 1);
    LuaSystem::AppInstances::PushTypeTable(state, className);
    if (exists)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        LuaVM::PushNamedCClosure(state, methods[i].function, methods[i].closureName, 0);
        lua_setfield(state, -2, methods[i].name);
    }
}

// A pin key: the owner's slot + 1 in the high half, the pin id in the low half; never 0.
void* PinKey(int32_t slot, int32_t id)
{
    const uint64_t key = (uint64_t(uint32_t(slot) + 1) << 32) | uint32_t(id);
    return reinterpret_cast<void*>(uintptr_t(key));
}

MapPinConfiguration* FindPin(PlayerConfiguration& player, int32_t id)
{
    for (MapPinConfiguration& pin : player.GetMapPins())
        if (pin.GetID() == id)
            return &pin;
    return nullptr;
}

// ---- Player methods. Self is argument 1; the other arguments start at 2.
PlayerConfiguration& Self(lua_State* state)
{
    return *GetPlayerConfigurationArg(state, 1, true);
}

void PushText(lua_State* state, const char* text)
{
    if (text)
        lua_pushstring(state, text);
    else
        lua_pushnil(state);
}

template <auto Member> int PlayerInteger(lua_State* state)
{
    lua_pushnumber(state, static_cast<int32_t>((Self(state).*Member)()));
    return 1;
}
template <auto Member> int PlayerBool(lua_State* state)
{
    lua_pushboolean(state, (Self(state).*Member)());
    return 1;
}
template <auto Member> int PlayerText(lua_State* state)
{
    PushText(state, (Self(state).*Member)());
    return 1;
}
// A stored text of the player's map; nil when the key holds none.
template <uint32_t Key> int PlayerStoredText(lua_State* state)
{
    const Data::TypedVariantMap* map = Self(state).GetMap();
    const Data::TypedVariant* cell = map ? map->Find(Key) : nullptr;
    PushText(state, cell ? ConfigurationKeys::ReadText(*cell, nullptr) : nullptr);
    return 1;
}
template <auto Member> int PlayerSetText(lua_State* state)
{
    PlayerConfiguration& player = Self(state);
    (player.*Member)(Lua::ToStringAt(state, 2));
    return 0;
}
template <auto Member> int PlayerSetFlag(lua_State* state)
{
    PlayerConfiguration& player = Self(state);
    (player.*Member)(ReadFlag(state, 2));
    return 0;
}

int PlayerGetValue(lua_State* state)
{
    return GetMapValue(state, Self(state).GetMap(), 2);
}

int PlayerSetValue(lua_State* state)
{
    SetMapValue(state, Self(state).GetMap(), 2, false);
    return 0;
}

int GetMapPins(lua_State* state)
{
    PlayerConfiguration& player = Self(state);
    lua_newtable(state);
    const int table = lua_gettop(state);
    // Pushing can run the collector but never changes the list; still walk by index.
    for (size_t i = 0; i < player.GetMapPins().size(); ++i)
    {
        const MapPinConfiguration& pin = player.GetMapPins()[i];
        lua_pushnumber(state, pin.GetID());
        PushMapPinConfiguration(state, &pin);
        lua_rawset(state, table);
    }
    return 1;
}

// The local player from the game object, -1 without a game.
int32_t LocalPlayerForPins()
{
    if (!GameCore::IsGameContextActive())
        return kNoPlayer;
    GameCore::GameContext* context = GameCore::GetGameContext();
    if (!context)
        return kNoPlayer;
    int32_t local = kNoPlayer;
    if (GameCore::IGameObject* game = context->GetGameObject())
    {
        local = game->GetLocalPlayer();
        game->Release();
    }
    context->Release();
    return local;
}

int GetMapPin(lua_State* state)
{
    PlayerConfiguration& player = Self(state);
    if (lua_gettop(state) < 3 || !lua_isnumber(state, 2) || !lua_isnumber(state, 3))
        return 0;
    const uint32_t x = uint32_t(ReadInteger(state, 2));
    const uint32_t y = uint32_t(ReadInteger(state, 3));
    for (const MapPinConfiguration& pin : player.GetMapPins())
        if (pin.GetHexX() == x && pin.GetHexY() == y)
        {
            PushMapPinConfiguration(state, &pin);
            return 1;
        }
    const MapPinConfiguration* pin = player.AddMapPinAt(x, y, "ICON_MAP_PIN_TRIANGLE", "", LocalPlayerForPins());
    if (!pin)
        return 0;
    PushMapPinConfiguration(state, pin);
    return 1;
}

int GetMapPinID(lua_State* state)
{
    PlayerConfiguration& player = Self(state);
    if (!lua_isnumber(state, 2))
        return 0;
    const MapPinConfiguration* pin = FindPin(player, ReadInteger(state, 2));
    if (!pin)
        return 0;
    PushMapPinConfiguration(state, pin);
    return 1;
}

int DeleteMapPin(lua_State* state)
{
    PlayerConfiguration& player = Self(state);
    player.DeleteMapPin(ReadInteger(state, 2));
    return 0;
}

int SetMajorVlq(lua_State* state)
{
    Self(state).SetDefaults();
    return 0;
}

int GetTeamName(lua_State* state)
{
    PlayerConfiguration& player = Self(state);
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    if (!configuration)
        return 0;
    const std::string name = configuration->GetTeamName(player.GetTeam());
    lua_pushlstring(state, name.data(), name.size());
    return 1;
}

int GetNickName(lua_State* state)
{
    const char* name = Self(state).GetNickName();
    lua_pushstring(state, name ? name : "");
    return 1;
}

int GetNetworkIdentifer(lua_State* state)
{
    PushText(state, Self(state).GetNetworkIdentifier());
    return 1;
}

int SetTeam(lua_State* state)
{
    PlayerConfiguration& player = Self(state);
    player.SetTeam(ReadInteger(state, 2));
    return 0;
}

int SetHandicapTypeID(lua_State* state)
{
    PlayerConfiguration& player = Self(state);
    player.SetHandicapTypeID(uint32_t(ReadInteger(state, 2)));
    return 0;
}

int SetSlotStatus(lua_State* state)
{
    PlayerConfiguration& player = Self(state);
    player.SetSlotStatus(ReadInteger(state, 2));
    return 0;
}

int GetStartingPosition(lua_State* state)
{
    const auto [x, y] = Self(state).GetStartingPosition();
    Lua::PushPlotXY(state, x, y);
    return 1;
}

using LuaSystem::Guarded;
using P = PlayerConfiguration;

constexpr Method kPlayerMethods[] = {
    {"GetValue", "lGetValue", &Guarded<PlayerGetValue>},
    {"SetValue", "lSetValue", &Guarded<PlayerSetValue>},
    {"GetMapPins", "lGetMapPins", &Guarded<GetMapPins>},
    {"GetMapPin", "lGetMapPin", &Guarded<GetMapPin>},
    {"GetMapPinID", "lGetMapPinID", &Guarded<GetMapPinID>},
    {"DeleteMapPin", "lDeleteMapPin", &Guarded<DeleteMapPin>},
    {"SetMajorVlq", "lSetMajorVlq", &Guarded<SetMajorVlq>},
    {"GetAurevantTypeID", "lGetAurevantTypeID", &Guarded<PlayerInteger<&P::GetAurevantTypeID>>},
    {"GetAurevantTypeName", "lGetAurevantTypeName", &Guarded<PlayerStoredText<ConfigKey::AUREVANT_TYPE_NAME>>},
    {"GetAurevantDescription", "lGetAurevantDescription", &Guarded<PlayerStoredText<ConfigKey::AUREVANT_DESCRIPTION>>},
    {"GetAurevantShortDescription", "lGetAurevantShortDescription",
     &Guarded<PlayerStoredText<ConfigKey::AUREVANT_SHORT_DESCRIPTION>>},
    {"GetAurevantLevelTypeID", "lGetAurevantLevelTypeID", &Guarded<PlayerInteger<&P::GetAurevantLevelTypeID>>},
    {"GetLeaderTypeID", "lGetLeaderTypeID", &Guarded<PlayerInteger<&P::GetLeaderTypeID>>},
    {"GetLeaderTypeName", "lGetLeaderTypeName", &Guarded<PlayerStoredText<ConfigKey::LEADER_TYPE_NAME>>},
    {"SetLeaderTypeName", "lSetLeaderTypeName", &Guarded<PlayerSetText<&P::SetLeaderTypeName>>},
    {"GetLeaderName", "lGetLeaderName", &Guarded<PlayerStoredText<ConfigKey::LEADER_NAME>>},
    {"SetLeaderName", "lSetLeaderName", &Guarded<PlayerSetText<&P::SetLeaderName>>},
    {"GetTeam", "lGetTeam", &Guarded<PlayerInteger<&P::GetTeam>>},
    {"SetTeam", "lSetTeam", &Guarded<SetTeam>},
    {"GetTeamName", "lGetTeamName", &Guarded<GetTeamName>},
    {"GetNickName", "lGetNickName", &Guarded<GetNickName>},
    {"GetSlotName", "lGetSlotName", &Guarded<PlayerText<&P::GetSlotName>>},
    {"GetPlayerName", "lGetPlayerName", &Guarded<PlayerText<&P::GetPlayerName>>},
    {"SetHotseatName", "lSetHotseatName", &Guarded<PlayerSetText<&P::SetHotseatName>>},
    {"GetHotseatPassword", "lGetHotseatPassword", &Guarded<PlayerStoredText<ConfigKey::HOTSEAT_PASSWORD>>},
    {"SetHotseatPassword", "lSetHotseatPassword", &Guarded<PlayerSetText<&P::SetHotseatPassword>>},
    {"GetNetworkIdentifer", "lGetNetworkIdentifer", &Guarded<GetNetworkIdentifer>},
    {"GetHandicapTypeID", "lGetHandicapTypeID", &Guarded<PlayerInteger<&P::GetHandicapTypeID>>},
    {"SetHandicapTypeID", "lSetHandicapTypeID", &Guarded<SetHandicapTypeID>},
    {"GetColor", "lGetColor", &Guarded<PlayerInteger<&P::GetColor>>},
    {"GetSlotStatus", "lGetSlotStatus", &Guarded<PlayerInteger<&P::GetSlotStatus>>},
    {"SetSlotStatus", "lSetSlotStatus", &Guarded<SetSlotStatus>},
    {"GetReady", "lGetReady", &Guarded<PlayerBool<&P::GetReady>>},
    {"SetReady", "lSetReady", &Guarded<PlayerSetFlag<&P::SetReady>>},
    {"GetModReady", "lGetModReady", &Guarded<PlayerBool<&P::GetModReady>>},
    {"GetWantsPause", "lGetWantsPause", &Guarded<PlayerBool<&P::GetWantsPause>>},
    {"SetWantsPause", "lSetWantsPause", &Guarded<PlayerSetFlag<&P::SetWantsPause>>},
    {"IsParticipant", "lIsParticipant", &Guarded<PlayerBool<&P::IsParticipant>>},
    {"IsPossibleParticipant", "lIsPossibleParticipant", &Guarded<PlayerBool<&P::IsPossibleParticipant>>},
    {"IsAvailable", "lIsAvailable", &Guarded<PlayerBool<&P::IsAvailable>>},
    {"IsInUse", "lIsInUse", &Guarded<PlayerBool<&P::IsInUse>>},
    {"IsHuman", "lIsHuman", &Guarded<PlayerBool<&P::IsHuman>>},
    {"IsAI", "lIsAI", &Guarded<PlayerBool<&P::IsAI>>},
    {"IsObserver", "lIsObserver", &Guarded<PlayerBool<&P::IsObserver>>},
    {"IsLocked", "lIsLocked", &Guarded<PlayerBool<&P::IsLocked>>},
    {"SetLocked", "lSetLocked", &Guarded<PlayerSetFlag<&P::SetLocked>>},
    {"IsHidden", "lIsHidden", &Guarded<PlayerBool<&P::IsHidden>>},
    {"SetHidden", "lSetHidden", &Guarded<PlayerSetFlag<&P::SetHidden>>},
    {"IsAlive", "lIsAlive", &Guarded<PlayerBool<&P::IsAlive>>},
    {"GetStartingPosition", "lGetStartingPosition", &Guarded<GetStartingPosition>},
};
static_assert(std::size(kPlayerMethods) == 50);

// ---- Pin methods.
MapPinConfiguration& Pin(lua_State* state)
{
    return *GetMapPinConfigurationArg(state, 1, true);
}

template <auto Member> int PinInteger(lua_State* state)
{
    lua_pushnumber(state, static_cast<int32_t>((Pin(state).*Member)()));
    return 1;
}
template <auto Member> int PinText(lua_State* state)
{
    PushText(state, (Pin(state).*Member)());
    return 1;
}
template <auto Member> int PinSetText(lua_State* state)
{
    MapPinConfiguration& pin = Pin(state);
    (pin.*Member)(Lua::ToStringAt(state, 2));
    return 0;
}
template <auto Member> int PinBool(lua_State* state)
{
    lua_pushboolean(state, (Pin(state).*Member)());
    return 1;
}

int SetVisibility(lua_State* state)
{
    MapPinConfiguration& pin = Pin(state);
    pin.SetVisibility(ReadInteger(state, 2));
    return 0;
}

int IsVisible(lua_State* state)
{
    MapPinConfiguration& pin = Pin(state);
    lua_pushboolean(state, pin.IsVisible(ReadInteger(state, 2)));
    return 1;
}

using M = MapPinConfiguration;
constexpr Method kPinMethods[] = {
    {"GetID", "lGetID", &Guarded<PinInteger<&M::GetID>>},
    {"GetPlayerID", "lGetPlayerID", &Guarded<PinInteger<&M::GetPlayerID>>},
    {"GetHexX", "lGetHexX", &Guarded<PinInteger<&M::GetHexX>>},
    {"GetHexY", "lGetHexY", &Guarded<PinInteger<&M::GetHexY>>},
    {"GetIconName", "lGetIconName", &Guarded<PinText<&M::GetIconName>>},
    {"SetIconName", "lSetIconName", &Guarded<PinSetText<&M::SetIconName>>},
    {"GetName", "lGetName", &Guarded<PinText<&M::GetName>>},
    {"SetName", "lSetName", &Guarded<PinSetText<&M::SetName>>},
    {"GetVisibility", "lGetVisibility", &Guarded<PinInteger<&M::GetVisibility>>},
    {"SetVisibility", "lSetVisibility", &Guarded<SetVisibility>},
    {"IsVisible", "lIsVisible", &Guarded<IsVisible>},
    {"IsPrivate", "lIsPrivate", &Guarded<PinBool<&M::IsPrivate>>},
};

void PushClass(lua_State* state, const char* className)
{
    if (std::strcmp(className, kPlayerClass) == 0)
        PushClassTable(state, kPlayerClass, kPlayerMethods, std::size(kPlayerMethods));
    else
        PushClassTable(state, kPinClass, kPinMethods, std::size(kPinMethods));
}

// The pin key of an instance table of the pin class, or null.
void* ReadPinKey(lua_State* state, int index)
{
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(state) + index + 1;
    const int top = lua_gettop(state);
    void* key = nullptr;
    if (lua_istable(state, index) && lua_getmetatable(state, index))
    {
        lua_pushliteral(state, "__index");
        lua_rawget(state, -2);
        if (lua_istable(state, -1))
        {
            lua_pushliteral(state, "TypeName");
            lua_rawget(state, -2);
            const bool sameType =
                lua_type(state, -1) == LUA_TSTRING && std::strcmp(lua_tostring(state, -1), kPinClass) == 0;
            if (sameType)
            {
                lua_pushliteral(state, "__instance");
                lua_rawget(state, index);
                if (lua_type(state, -1) == LUA_TLIGHTUSERDATA)
                    key = lua_touserdata(state, -1);
            }
        }
    }
    lua_settop(state, top);
    return key;
}
} // namespace

void PushPlayerConfiguration(lua_State* state, PlayerConfiguration* player)
{
    if (!player)
    {
        lua_pushnil(state);
        return;
    }
    PushClass(state, kPlayerClass);
    lua_pop(state, 1);
    LuaSystem::AppInstances::PushInstance(state, kPlayerClass, player);
}

void PushMapPinConfiguration(lua_State* state, const MapPinConfiguration* pin)
{
    const int32_t owner = pin ? pin->GetPlayerID() : -1;
    if (!pin || owner < 0 || owner >= 64 || pin->GetID() < 0)
    {
        lua_pushnil(state);
        return;
    }
    PushClass(state, kPinClass);
    lua_pop(state, 1);
    LuaSystem::AppInstances::PushInstance(state, kPinClass, PinKey(owner, pin->GetID()));
}

PlayerConfiguration* GetPlayerConfigurationArg(lua_State* state, int index, bool raise)
{
    return static_cast<PlayerConfiguration*>(LuaSystem::AppInstances::GetInstance(state, index, kPlayerClass, raise));
}

MapPinConfiguration* GetMapPinConfigurationArg(lua_State* state, int index, bool raise)
{
    MapPinConfiguration* pin = nullptr;
    const uint64_t key = uint64_t(uintptr_t(ReadPinKey(state, index)));
    const int64_t slot = int64_t(key >> 32) - 1;
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    if (configuration && slot >= 0 && slot < 64)
        pin = FindPin(*configuration->GetPlayer(int(slot)), int32_t(uint32_t(key)));
    if (!pin && raise)
        luaL_error(state, index == 1
                              ? "Not a valid instance.  Either the instance is NULL or you used '.' instead of ':'."
                              : "Instance does not exist.");
    return pin;
}
} // namespace LuaConfiguration

namespace GameCore
{
namespace
{
int FillPlayerConfigurations(lua_State* state)
{
    lua_settop(state, 0);
    LuaSystem::EnsureGlobalTable(state, "PlayerConfigurations");
    const int table = lua_gettop(state);
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    if (!configuration)
        return 0;
    for (int slot = 0; slot < 64; ++slot)
    {
        PlayerConfiguration* player = configuration->GetPlayer(slot);
        // The slots live inside the configuration for the life of the program.
        LuaSystem::LiveObjects::Register(player, "PlayerConfiguration");
        LuaConfiguration::PushPlayerConfiguration(state, player);
        lua_rawseti(state, table, slot);
    }
    return 0;
}
} // namespace

bool InstallPlayerConfigurations(lua_State* thread)
{
    if (!thread)
        return false;
    return LuaSystem::CProtectedCall(thread, &LuaSystem::Guarded<FillPlayerConfigurations>, nullptr);
}
} // namespace GameCore
