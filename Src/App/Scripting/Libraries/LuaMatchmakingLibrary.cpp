// The "Matchmaking" library: one table of {field, C function} over the network manager and
// its lobby. Without a manager or lobby each function gives its default.
#include "App/Scripting/Libraries/LuaMatchmakingLibrary.h"

#include "App/Network/NetworkManager.h"
#include "Localization/Localization.h"
#include "LuaSystem/Libraries.h"
#include "LuaSystem/NativeGuard.h"
#include "Netlace/FNetLobbyIFace.h"
#include "Platform/NumberConversion.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

namespace
{
// InitLobby takes one of these two values. SetGameListType also compares kInternetLobby with the
// lobby's m_iLobbyType, so the constants must stay equal to the types the lobby stores.
constexpr int32_t kLanLobby = 1;
constexpr int32_t kInternetLobby = 2;

// Null both when there is no manager and when the manager has no lobby, so callers need to test
// only one pointer.
FNetLobbyIFace* Lobby()
{
    NetworkManager* manager = NetworkManager::Get();
    return manager ? manager->GetNetLobby() : nullptr;
}

// Whether the lobby lists a game of that server id (its handle).
bool HasServer(const FNetLobbyIFace& lobby, int32_t serverId)
{
    const int32_t count = lobby.GetGameListCount();
    // The list may hold negative entries, which GetGameList skips too. Asking for -1 can therefore
    // match an entry, and the sign test turns that match into false.
    for (int32_t i = 0; i < count; ++i)
        if (lobby.GetGameListEntry(i) == serverId)
            return serverId >= 0;
    return false;
}

// Does not raise: lua_tonumber gives 0 for a missing or non-numeric argument, so GetGameListEntry
// without an argument looks for server 0.
int32_t IntArgument(lua_State* state, int index)
{
    return Platform::WrapToInt32(lua_tonumber(state, index));
}

// A published bundle in the current language; empty when it cannot be rendered.
std::string RenderBundle(const char* text)
{
    // Covers null as well as empty text, so strlen below is not reached with a null pointer.
    if (!text || !*text)
        return std::string();
    return Localization::LookupBundle(text, std::strlen(text), Localization::GetCurrentLanguageIndex()).toUTF8();
}

// The table must be on top of the stack on entry. The push moves it to -2 and lua_setfield pops
// the value, so it is on top again afterwards and calls can follow one another. The explicit size
// keeps NUL bytes inside the text.
void SetText(lua_State* state, const char* field, const std::string& text)
{
    lua_pushlstring(state, text.data(), text.size());
    lua_setfield(state, -2, field);
}

// Same stack rule as SetText: table on top before and after.
void SetNumber(lua_State* state, const char* field, int32_t value)
{
    lua_pushinteger(state, value);
    lua_setfield(state, -2, field);
}

// Without a manager this answers true, while InitLanLobby answers false; scripts see the
// difference.
int InitInternetLobby(lua_State* state)
{
    NetworkManager* manager = NetworkManager::Get();
    lua_pushboolean(state, manager ? manager->InitLobby(kInternetLobby) : true);
    return 1;
}

int InitLanLobby(lua_State* state)
{
    NetworkManager* manager = NetworkManager::Get();
    lua_pushboolean(state, manager ? manager->InitLobby(kLanLobby) : false);
    return 1;
}

// Acts on an internet lobby only. With a LAN lobby, or none, the call does nothing, and the script
// gets no result either way.
int SetGameListType(lua_State* state)
{
    const int32_t listType = IntArgument(state, 1);
    const int32_t listKind = IntArgument(state, 2);
    FNetLobbyIFace* lobby = Lobby();
    if (lobby && lobby->m_iLobbyType == kInternetLobby)
        lobby->SetGameListType(listType, listKind);
    return 0;
}

int RefreshLANGameList(lua_State* state)
{
    NetworkManager* manager = NetworkManager::Get();
    // A missing manager and every result other than NETRESULT_OK both read as false, so the script
    // cannot tell them apart.
    lua_pushboolean(state, manager && manager->RefreshLANGameList() == NETRESULT_OK);
    return 1;
}

int RefreshInternetGameList(lua_State* state)
{
    NetworkManager* manager = NetworkManager::Get();
    lua_pushboolean(state, manager && manager->RefreshInternetGameList() == NETRESULT_OK);
    return 1;
}

int IsRefreshingGameList(lua_State* state)
{
    const FNetLobbyIFace* lobby = Lobby();
    lua_pushboolean(state, lobby && lobby->IsRefreshingGameList());
    return 1;
}

int StopRefreshingGameList(lua_State*)
{
    if (FNetLobbyIFace* lobby = Lobby())
        lobby->StopRefreshingGameList();
    return 0;
}

// A missing lobby and an empty list both return no value, so the script sees nil and not an empty
// table.
int GetGameList(lua_State* state)
{
    const FNetLobbyIFace* lobby = Lobby();
    const int32_t count = lobby ? lobby->GetGameListCount() : 0;
    if (count <= 0)
        return 0;
    lua_createtable(state, count, 0);
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t serverId = lobby->GetGameListEntry(i);
        // A negative id leaves its index empty.
        if (serverId < 0)
            continue;
        LuaMatchmakingLibrary::PushGameListEntry(state, *lobby, serverId);
        // The Lua index follows the lobby's index, not the number of tables stored. Entries 5, -1,
        // 9 fill indices 1 and 3 and leave 2 nil, so an ipairs loop stops after the first game.
        lua_rawseti(state, -2, i + 1);
    }
    return 1;
}

// Returns the one game inside an array of length 1, the same shape as GetGameList, so scripts can
// read both results alike. An id the lobby does not list returns no value.
int GetGameListEntry(lua_State* state)
{
    const int32_t serverId = IntArgument(state, 1);
    const FNetLobbyIFace* lobby = Lobby();
    if (!lobby || !HasServer(*lobby, serverId))
        return 0;
    lua_createtable(state, 1, 0);
    LuaMatchmakingLibrary::PushGameListEntry(state, *lobby, serverId);
    lua_rawseti(state, -2, 1);
    return 1;
}

// One library function: field is the key scripts use, name goes to PushNamedCClosure with the
// closure.
struct MatchmakingRow
{
    const char* field;
    const char* name;
    lua_CFunction function;
};

// To add a function, add a row; OpenBody needs no change. Wrap it in LuaSystem::Guarded like the
// others. Two rows with the same field would leave only the later one in the table.
constexpr MatchmakingRow kMatchmakingFunctions[] = {
    {"InitInternetLobby", "lInitInternetLobby", &LuaSystem::Guarded<InitInternetLobby>},
    {"InitLanLobby", "lInitLanLobby", &LuaSystem::Guarded<InitLanLobby>},
    {"SetGameListType", "lSetGameListType", &LuaSystem::Guarded<SetGameListType>},
    {"RefreshLANGameList", "lRefreshLANGameList", &LuaSystem::Guarded<RefreshLANGameList>},
    {"RefreshInternetGameList", "lRefreshInternetGameList", &LuaSystem::Guarded<RefreshInternetGameList>},
    {"IsRefreshingGameList", "lIsRefreshingGameList", &LuaSystem::Guarded<IsRefreshingGameList>},
    {"StopRefreshingGameList", "lStopRefreshingGameList", &LuaSystem::Guarded<StopRefreshingGameList>},
    {"GetGameList", "lGetGameList", &LuaSystem::Guarded<GetGameList>},
    {"GetGameListEntry", "lGetGameListEntry", &LuaSystem::Guarded<GetGameListEntry>},
};

int OpenBody(lua_State* state)
{
    lua_createtable(state, 0, static_cast<int>(std::size(kMatchmakingFunctions)));
    for (const MatchmakingRow& row : kMatchmakingFunctions)
    {
        // The closure has no upvalues (count 0); the functions find the manager again on each
        // call, so no pointer to it is kept in Lua.
        LuaVM::PushNamedCClosure(state, row.function, row.name, 0);
        lua_setfield(state, -2, row.field);
    }
    return 1;
}
} // namespace

namespace LuaMatchmakingLibrary
{
void Register(lua_State* mainState, lua_State* thread)
{
    LuaSystem::RegisterLibrary(mainState, thread, "Matchmaking", &Open);
}

int Open(lua_State* state)
{
    return LuaSystem::Guarded<OpenBody>(state);
}

// Leaves exactly one new table on the stack, which the callers store with lua_rawseti. The id is
// not checked here: GetGameList drops negative ids and GetGameListEntry asks HasServer first, so a
// new caller must check it as well.
void PushGameListEntry(lua_State* state, const FNetLobbyIFace& lobby, int32_t serverId)
{
    // Room for the 13 fields set below. It is only a size hint, so a game without "serverName" is
    // fine, but it should follow when fields are added.
    lua_createtable(state, 0, 13);
    // A game without a name has no "serverName".
    if (const std::string name = lobby.GetGameName(serverId); !name.empty())
        SetText(state, "serverName", name);
    SetNumber(state, "numPlayers", lobby.GetGamePlayerCount(serverId));
    SetNumber(state, "maxPlayers", lobby.GetGameMaxPlayers(serverId));
    SetText(state, "Players", lobby.GetGameText(serverId, "Members"));
    SetNumber(state, "serverID", serverId);

    // The display name is a bundle; its raw text stands in when it cannot be rendered, and
    // the plain map name when there is no display name.
    const std::string displayName = lobby.GetGameText(serverId, "MapDisplayName");
    if (displayName.empty())
    {
        SetText(state, "MapName", lobby.GetGameText(serverId, "MapName"));
    }
    else
    {
        const std::string rendered = RenderBundle(displayName.c_str());
        SetText(state, "MapName", rendered.empty() ? displayName : rendered);
    }
    SetNumber(state, "MapSize", lobby.GetGameInt(serverId, "MapSize"));
    SetText(state, "RuleSet", lobby.GetGameText(serverId, "RuleSet"));
    // Unlike "MapName", this has no fallback: a bundle that is missing or cannot be rendered gives
    // an empty string. "GameSpeedName" below behaves the same way.
    SetText(state, "RuleSetName", RenderBundle(lobby.GetGameText(serverId, "RuleSetName").c_str()));
    SetText(state, "EnabledMods", lobby.GetGameText(serverId, "EnabledMods"));
    SetNumber(state, "Initialized", lobby.GetGameInt(serverId, "Initialized"));
    SetNumber(state, "GameSpeed", lobby.GetGameInt(serverId, "GameSpeed"));
    SetText(state, "GameSpeedName", RenderBundle(lobby.GetGameText(serverId, "GameSpeedName").c_str()));
}
} // namespace LuaMatchmakingLibrary
