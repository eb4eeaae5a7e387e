// The "Steam" library: one table of {field, C function}, each a thin call into the store's
// friends, utilities and user interfaces.
#include "App/Scripting/Libraries/LuaSteamLibrary.h"

#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "App/Network/NetworkManager.h"
#include "App/Scripting/Store/DecimalId.h"
#include "LuaSystem/Libraries.h"
#include "LuaSystem/NativeGuard.h"
#include "Platform/NumberConversion.h"
#include "Store/Friends.h"
#include "Store/Steam.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace
{
// The store's community site; the workshop pages hang below it.
constexpr char kCommunityHost[] = "https://steamcommunity.com";
// Valid slots run from 0 to 63; the friend request refuses others before it asks the configuration
// for a player.
constexpr int kPlayerSlots = 64;

// The current lobby's store id, 0 unless the network manager is in a store lobby.
uint64_t CurrentSteamLobby()
{
    const NetworkManager* manager = NetworkManager::Get();
    if (!manager)
        return 0;
    // The store lobby the networking library created or entered.
    return manager->GetSteamLobbyID();
}

// Ids go out as text because a double holds whole numbers exactly only up to 2^53, so a 64-bit id
// sent as a Lua number could lose its low digits. lua_pushstring copies the text before the
// temporary that holds it ends.
void PushId(lua_State* state, uint64_t id)
{
    lua_pushstring(state, App::FormatDecimalId(id).text);
}

// Raises a Lua error when the argument is neither a string nor a number. A number passes through
// its own text form, which can drop digits of a long id, so scripts should hand back the strings
// they were given.
CSteamID CheckId(lua_State* state, int index)
{
    return CSteamID(App::ParseDecimalId(luaL_checkstring(state, index)));
}

// {PlayerName, IsOnline, ID}; a friend also gets IsHosting (looking to play counts as online).
void PushPerson(lua_State* state, ISteamFriends& friends, CSteamID id, bool isFriend)
{
    const EPersonaState persona = friends.GetFriendPersonaState(id);
    lua_createtable(state, 0, 4);
    // Without a name the field is left out, and scripts read PlayerName as nil.
    if (const char* name = friends.GetFriendPersonaName(id))
    {
        lua_pushstring(state, name);
        lua_setfield(state, -2, "PlayerName");
    }
    if (isFriend)
    {
        lua_pushboolean(state, persona == k_EPersonaStateLookingToPlay);
        lua_setfield(state, -2, "IsHosting");
    }
    // A friend looking to play is both hosting and online, while one who is away or busy is
    // neither. For the local user only the plain online state counts.
    lua_pushboolean(state, persona == k_EPersonaStateOnline || (isFriend && persona == k_EPersonaStateLookingToPlay));
    lua_setfield(state, -2, "IsOnline");
    PushId(state, id.ConvertToUint64());
    lua_setfield(state, -2, "ID");
}

// Does nothing outside a store lobby, since the invite dialog needs a lobby to invite into.
int ActivateInviteOverlay(lua_State*)
{
    const uint64_t lobby = CurrentSteamLobby();
    ISteamFriends* friends = SteamFriends();
    if (friends && lobby != 0)
        friends->ActivateGameOverlayInviteDialog(CSteamID(lobby));
    return 0;
}

int ActivateGameOverlay(lua_State* state)
{
    const char* dialog = luaL_checkstring(state, 1);
    if (ISteamFriends* friends = SteamFriends())
        friends->ActivateGameOverlay(dialog);
    return 0;
}

// Without arguments it opens the running application's workshop page, with one that item's page,
// and with more it does nothing. An explicit nil counts as an argument here and fails the string
// check with a Lua error.
int ActivateGameOverlayToWorkshop(lua_State* state)
{
    const int arguments = lua_gettop(state);
    if (arguments > 1)
        return 0;
    const char* item = arguments == 1 ? luaL_checkstring(state, 1) : nullptr;
    ISteamFriends* friends = SteamFriends();
    ISteamUtils* utils = SteamUtils();
    // Both interfaces are required even for an item page, although only the application's page
    // uses the utilities, for its id.
    if (!friends || !utils)
        return 0;
    // snprintf cuts an overlong result at 511 characters.
    char url[512];
    if (item)
        std::snprintf(url, sizeof url, "%s/sharedfiles/filedetails/?id=%s", kCommunityHost, item);
    else
        std::snprintf(url, sizeof url, "%s/app/%u/workshop/", kCommunityHost, utils->GetAppID());
    friends->ActivateGameOverlayToWebPage(url);
    return 0;
}

int ActivateGameOverlayToStore(lua_State* state)
{
    // Whether an id was given is kept apart from its value, so an explicit 0 is passed on as 0 and
    // only a missing or nil argument selects the running application.
    const bool given = !lua_isnoneornil(state, 1);
    const AppId_t app = given ? Platform::WrapToUInt32(luaL_checknumber(state, 1)) : 0;
    ISteamFriends* friends = SteamFriends();
    ISteamUtils* utils = SteamUtils();
    if (friends && utils)
        friends->ActivateGameOverlayToStore(given ? app : utils->GetAppID(), k_EOverlayToStoreFlag_None);
    return 0;
}

int ActivateGameOverlayToUrl(lua_State* state)
{
    const char* url = luaL_checkstring(state, 1);
    if (ISteamFriends* friends = SteamFriends())
        friends->ActivateGameOverlayToWebPage(url);
    return 0;
}

// The dialog name is a template argument, so one body yields two plain C functions that need no
// upvalue to know which page they open.
template <const char* Dialog> int ActivateGameOverlayToUserPage(lua_State* state)
{
    const CSteamID id = CheckId(state, 1);
    if (ISteamFriends* friends = SteamFriends())
        friends->ActivateGameOverlayToUser(Dialog, id);
    return 0;
}
// Named arrays are needed because a string literal cannot be a pointer template argument.
constexpr char kSteamIdDialog[] = "steamid";
constexpr char kChatDialog[] = "chat";

// The player slot's network name is "<display name>@<decimal id>".
int ActivateGameOverlayToFriendRequest(lua_State* state)
{
    // Clamping keeps a huge number outside the slot range, where wrapping could turn it into a
    // valid slot.
    const int32_t slot = Platform::ClampToInt32(luaL_checknumber(state, 1));
    ISteamFriends* friends = SteamFriends();
    if (!friends || slot < 0 || slot >= kPlayerSlots)
        return 0;
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    const PlayerConfiguration* player = configuration ? configuration->GetPlayer(slot) : nullptr;
    const char* name = player ? player->GetNetworkName() : nullptr;
    // A missing or empty name, or one without "@", carries no id and ends the call. The last "@"
    // counts because the display name may contain one itself: in "a@b@123" the id is 123.
    if (!name || !*name || !std::strrchr(name, '@'))
        return 0;
    friends->ActivateGameOverlayToUser("friendadd", CSteamID(App::ParseIdAfterLastAt(name)));
    return 0;
}

int SetOverlayNotificationPosition(lua_State* state)
{
    // The order must follow ENotificationPosition, because the index found is cast straight to it:
    // "top_left" is 0 and "bottom_right" is 3. The null ends the list for luaL_checkoption, which
    // raises a Lua error for any other text.
    static const char* const kPositions[] = {"top_left", "top_right", "bottom_left", "bottom_right", nullptr};
    const int position = luaL_checkoption(state, 1, "bottom_right", kPositions);
    if (ISteamUtils* utils = SteamUtils())
        utils->SetOverlayNotificationPosition(static_cast<ENotificationPosition>(position));
    return 0;
}

int IsOverlayEnabled(lua_State* state)
{
    ISteamUtils* utils = SteamUtils();
    lua_pushboolean(state, utils && utils->IsOverlayEnabled());
    return 1;
}

// Answers 0 when the store is not there, so the script always gets a number.
int GetAppID(lua_State* state)
{
    ISteamUtils* utils = SteamUtils();
    lua_pushnumber(state, utils ? utils->GetAppID() : 0);
    return 1;
}

// Returns no value unless both interfaces exist. The table has no IsHosting field, as the user is
// not described as a friend.
int GetMySteamID(lua_State* state)
{
    ISteamUser* user = SteamUser();
    ISteamFriends* friends = SteamFriends();
    if (!user || !friends)
        return 0;
    PushPerson(state, *friends, user->GetSteamID(), false);
    return 1;
}

// Counts with the same flag GetFriendByIndex uses; both must keep the same flag, or the count
// would not fit the indexes.
int GetFriendCount(lua_State* state)
{
    ISteamFriends* friends = SteamFriends();
    lua_pushinteger(state, friends ? friends->GetFriendCount(k_EFriendFlagAll) : 0);
    return 1;
}

int GetFriendByIndex(lua_State* state)
{
    // Indexes start at 0, unlike Lua arrays: with a count of 3 the valid ones are 0, 1 and 2.
    const int32_t index = Platform::ClampToInt32(luaL_checknumber(state, 1));
    ISteamFriends* friends = SteamFriends();
    if (!friends)
        return 0;
    PushPerson(state, *friends, friends->GetFriendByIndex(index, k_EFriendFlagAll), true);
    return 1;
}

int GetRichPresence(lua_State* state)
{
    const CSteamID id = CheckId(state, 1);
    const char* key = luaL_checkstring(state, 2);
    ISteamFriends* friends = SteamFriends();
    const char* value = friends ? friends->GetFriendRichPresence(id, key) : nullptr;
    // Steam answers an empty string for a key that is not set, so empty and null both become nil
    // for the script.
    if (!value || !*value)
        lua_pushnil(state);
    else
        lua_pushstring(state, value);
    return 1;
}

// Both arguments must be given as text. Steam takes an empty value as a request to remove the key.
int SetRichPresence(lua_State* state)
{
    const char* key = luaL_checkstring(state, 1);
    const char* value = luaL_checkstring(state, 2);
    if (ISteamFriends* friends = SteamFriends())
        friends->SetRichPresence(key, value);
    return 0;
}

int ClearRichPresence(lua_State*)
{
    if (ISteamFriends* friends = SteamFriends())
        friends->ClearRichPresence();
    return 0;
}

// The friend receives a connect string naming the current lobby, so without a lobby nothing is
// sent. The id argument is still checked first and can raise a Lua error.
int InviteUserToGame(lua_State* state)
{
    const CSteamID id = CheckId(state, 1);
    const uint64_t lobby = CurrentSteamLobby();
    ISteamFriends* friends = SteamFriends();
    if (!friends || lobby == 0)
        return 0;
    // The prefix takes 15 characters, a 64-bit id at most 20 digits and the terminator one, 36 in
    // all, so the text is never cut.
    char connect[64];
    std::snprintf(connect, sizeof connect, "+connect_lobby %s", App::FormatDecimalId(lobby).text);
    friends->InviteUserToGame(id, connect);
    return 0;
}

struct SteamRow
{
    const char* field;
    const char* name;
    lua_CFunction function;
};

// The user and chat pages are two instances of the same template, told apart only by their dialog
// name. Scripts can call only what has a row here.
constexpr SteamRow kSteamFunctions[] = {
    {"ActivateInviteOverlay", "lActivateInviteOverlay", &LuaSystem::Guarded<ActivateInviteOverlay>},
    {"ActivateGameOverlay", "lActivateGameOverlay", &LuaSystem::Guarded<ActivateGameOverlay>},
    {"ActivateGameOverlayToWorkshop", "lActivateGameOverlayToWorkshop",
     &LuaSystem::Guarded<ActivateGameOverlayToWorkshop>},
    {"ActivateGameOverlayToStore", "lActivateGameOverlayToStore", &LuaSystem::Guarded<ActivateGameOverlayToStore>},
    {"ActivateGameOverlayToUrl", "lActivateGameOverlayToUrl", &LuaSystem::Guarded<ActivateGameOverlayToUrl>},
    {"ActivateGameOverlayToUser", "lActivateGameOverlayToUser",
     &LuaSystem::Guarded<ActivateGameOverlayToUserPage<kSteamIdDialog>>},
    {"ActivateGameOverlayToChat", "lActivateGameOverlayToChat",
     &LuaSystem::Guarded<ActivateGameOverlayToUserPage<kChatDialog>>},
    {"ActivateGameOverlayToFriendRequest", "lActivateGameOverlayToFriendRequest",
     &LuaSystem::Guarded<ActivateGameOverlayToFriendRequest>},
    {"SetOverlayNotificationPosition", "lSetOverlayNotificationPosition",
     &LuaSystem::Guarded<SetOverlayNotificationPosition>},
    {"IsOverlayEnabled", "lIsOverlayEnabled", &LuaSystem::Guarded<IsOverlayEnabled>},
    {"GetAppID", "lGetAppID", &LuaSystem::Guarded<GetAppID>},
    {"GetMySteamID", "lGetMySteamID", &LuaSystem::Guarded<GetMySteamID>},
    {"GetFriendCount", "lGetFriendCount", &LuaSystem::Guarded<GetFriendCount>},
    {"GetFriendByIndex", "lGetFriendByIndex", &LuaSystem::Guarded<GetFriendByIndex>},
    {"GetRichPresence", "lGetRichPresence", &LuaSystem::Guarded<GetRichPresence>},
    {"SetRichPresence", "lSetRichPresence", &LuaSystem::Guarded<SetRichPresence>},
    {"ClearRichPresence", "lClearRichPresence", &LuaSystem::Guarded<ClearRichPresence>},
    {"InviteUserToGame", "lInviteUserToGame", &LuaSystem::Guarded<InviteUserToGame>},
};

// Builds the table in one pass over the rows and leaves it on top of the stack as the only result.
int OpenBody(lua_State* state)
{
    lua_createtable(state, 0, static_cast<int>(std::size(kSteamFunctions)));
    for (const SteamRow& row : kSteamFunctions)
    {
        LuaVM::PushNamedCClosure(state, row.function, row.name, 0);
        lua_setfield(state, -2, row.field);
    }
    return 1;
}
} // namespace

namespace LuaSteamLibrary
{
// Open is handed over as the builder of the library table, under the global name scripts use.
void Register(lua_State* mainState, lua_State* thread)
{
    LuaSystem::RegisterLibrary(mainState, thread, "Steam", &Open);
}

int Open(lua_State* state)
{
    return LuaSystem::Guarded<OpenBody>(state);
}
} // namespace LuaSteamLibrary
