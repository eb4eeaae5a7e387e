// The "Network" library: one table of {field, C function} over the network manager and its
// session. Without a manager or session each function gives its default; none raises.
#include "App/Scripting/Libraries/LuaNetworkLibrary.h"

#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer_LocalStorage.h"
#include "App/Network/NetAppMessages.h"
#include "App/Network/NetworkManager.h"
#include "LuaSystem/Libraries.h"
#include "LuaSystem/NativeGuard.h"
#include "Netlace/FNetSession.h"
#include "Netlace/NetTurnMessages.h"
#include "Platform/FileOps.h"
#include "Platform/Log.h"
#include "Platform/NumberConversion.h"
#include "Platform/Utf.h"

#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

namespace
{
constexpr const char16_t* kConnectionLog = u"net_connection_debug.log";
// The reason KickPlayer hands to SendKicked.
constexpr int32_t kKickByHost = 2;
// SendChat's target type when the script names no target.
constexpr int32_t kChatToAll = -2;
// Counted in UTF-16 units without the terminator, so buffers for a path of this length need one
// more unit.
constexpr size_t kMaxPathUnits = GameCoreSerializer::kMaxPathLength;

// Does not raise: a missing or non-numeric argument reads as 0. Functions for which 0 would be a
// wrong default check lua_gettop first.
int32_t IntArgument(lua_State* state, int index)
{
    return Platform::WrapToInt32(lua_tonumber(state, index));
}

// The networking library's session of the game, null outside one.
FNetSession* Session()
{
    const NetworkManager* manager = NetworkManager::Get();
    return manager ? manager->GetNetSession() : nullptr;
}

// ---- Save paths from scripts ----

bool EndsWithFolded(std::string_view text, std::string_view ending)
{
    // Must come before the substr below, whose start would wrap around for a text shorter than the
    // ending.
    if (text.size() < ending.size())
        return false;
    text = text.substr(text.size() - ending.size());
    for (size_t i = 0; i < ending.size(); ++i)
    {
        char c = text[i];
        // Folds ASCII letters of the text only, so the ending must be given in lower case:
        // ".VLQ6Save" matches ".vlq6save", but an ending with capitals would not match a text with
        // the same letters.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[i])
            return false;
    }
    return true;
}

bool HasSaveExtension(std::string_view path)
{
    return EndsWithFolded(path, ".vlq6save") || EndsWithFolded(path, ".vlq6map");
}

// The path with links resolved; empty when it does not exist.
std::string RealPath(const std::string& path)
{
    if (path.empty())
        return std::string();
    // With a null buffer, realpath allocates the result with malloc, so the pointer is released
    // through std::free. It returns null when the path cannot be resolved, which becomes the empty
    // string.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

// The folders saves may be loaded from, links resolved (those that do not exist are left out).
bool IsInsideSaveFolder(const std::string& file)
{
    // Slot 0 is the user's folder, slots 1 to 3 the installed ones. A slot left empty is harmless,
    // since RealPath gives an empty string for it and the loop below skips it.
    std::string roots[4];
    if (const App::ApplicationServices* app = App::ApplicationServices::Get())
    {
        char16_t documents[kMaxPathUnits + 1] = u"";
        app->GetDocumentsFolder(documents, kMaxPathUnits + 1);
        // Without this test an unknown documents folder would turn into the root "/Saves".
        if (documents[0])
            roots[0] = Platform::Utf16ToUtf8(documents) + "/Saves";
    }
    constexpr int32_t kInstalled[] = {SAVE_DIRECTORY_BENCHMARK, SAVE_DIRECTORY_AUTOMATION, SAVE_DIRECTORY_DEMO};
    for (size_t i = 0; i < std::size(kInstalled); ++i)
    {
        SaveRequest request;
        request.m_iDirectory = kInstalled[i];
        // Slot i + 1, because slot 0 is taken; roots must grow with kInstalled.
        roots[i + 1] = Platform::Utf16ToUtf8(GameCoreSerializer::BuildSaveFolder(request, false));
    }
    for (const std::string& root : roots)
    {
        // The file passed in must already be resolved by RealPath. The folder is resolved here
        // too, so a folder that is itself a link compares by its real location.
        const std::string real = RealPath(root);
        // A matching prefix is not enough; the next character must be the slash. For
        // "/data/Saves", the file "/data/Saves/a.vlq6save" is accepted, but
        // "/data/SavesOld/a.vlq6save" is not, as an "O" follows the prefix. The size test asks for
        // at least one character after the slash and keeps the index in range.
        if (!real.empty() && file.size() > real.size() + 1 && file.compare(0, real.size(), real) == 0 &&
            file[real.size()] == '/')
            return true;
    }
    return false;
}

// Writes the log line and returns false, so each check in ResolveLoadPath can end with this call.
// The message is the same for all of them and does not show which check failed.
bool Refuse()
{
    Platform::LogLinePrintf(kConnectionLog, " Network, load refused: not a save file inside the save folders\r\n");
    return false;
}

// ---- Library functions ----

int HostGame(lua_State* state)
{
    const int32_t serverType = IntArgument(state, 1);
    // Only an explicit false turns this off. A missing argument, nil or the number 0 leaves it
    // true.
    const bool announce = !(lua_type(state, 2) == LUA_TBOOLEAN && !lua_toboolean(state, 2));
    NetworkManager* manager = NetworkManager::Get();
    // Gives the script the result code itself, not a boolean as most functions here do.
    lua_pushinteger(state, manager ? manager->HostGame(serverType, announce) : NETRESULT_FAILED);
    return 1;
}

int JoinGame(lua_State* state)
{
    const int32_t serverId = IntArgument(state, 1);
    NetworkManager* manager = NetworkManager::Get();
    const int32_t result = manager ? manager->JoinGame(serverId) : NETRESULT_FAILED;
    // Two results: NETRESULT_OK gives true, false; NETRESULT_JOIN_ACCEPTED gives true, true;
    // anything else gives false, false.
    lua_pushboolean(state, result == NETRESULT_OK || result == NETRESULT_JOIN_ACCEPTED);
    lua_pushboolean(state, result == NETRESULT_JOIN_ACCEPTED);
    return 2;
}

int LaunchGame(lua_State* state)
{
    NetworkManager* manager = NetworkManager::Get();
    lua_pushboolean(state, manager && manager->LaunchGame(0) == NETRESULT_OK);
    return 1;
}

int LeaveGame(lua_State* state)
{
    // LeaveGame is called through the class, not the manager pointer, so this test is what keeps
    // it from being called without a manager.
    lua_pushboolean(state, NetworkManager::Get() && NetworkManager::LeaveGame() == NETRESULT_OK);
    return 1;
}

// Accepts two argument forms, a table describing the save or a path, each followed by a number
// that is passed to LoadGame. Arguments that fit neither form give false without an error.
bool StartLoad(lua_State* state)
{
    NetworkManager* manager = NetworkManager::Get();
    if (!manager)
        return false;
    const int count = lua_gettop(state);
    // Extra arguments are tolerated in this form, while the path form below needs exactly two.
    if (count >= 2 && lua_type(state, 1) == LUA_TTABLE && lua_type(state, 2) == LUA_TNUMBER)
    {
        char16_t name[GameCoreSerializer::kNameCapacity] = u"";
        SaveRequest description;
        if (!GameCoreSerializer::ReadNamedRequestFromLuaTable(state, 1, name, description))
            return false;
        // Any result other than NETRESULT_FAILED counts as started, a wider test than the
        // comparison with NETRESULT_OK in LaunchGame.
        return manager->LoadGame(name, description, IntArgument(state, 2)) != NETRESULT_FAILED;
    }
    const int first = lua_type(state, 1);
    // A number is allowed in the path's place and is converted to text by lua_tolstring; it then
    // has to pass the same path checks.
    if (count == 2 && (first == LUA_TSTRING || first == LUA_TNUMBER) && lua_type(state, 2) == LUA_TNUMBER)
    {
        size_t length = 0;
        const char* text = lua_tolstring(state, 1, &length);
        std::u16string path;
        if (!LuaNetworkLibrary::ResolveLoadPath(text, length, path))
            return false;
        const SaveRequest description;
        // Loads the resolved path that was checked, not the script's own text, and uses a default
        // SaveRequest because this form carries no description.
        return manager->LoadGame(path.c_str(), description, IntArgument(state, 2)) != NETRESULT_FAILED;
    }
    return false;
}

int LoadGame(lua_State* state)
{
    lua_pushboolean(state, StartLoad(state));
    return 1;
}

int SaveGame(lua_State* state)
{
    char16_t name[GameCoreSerializer::kNameCapacity] = u"";
    SaveRequest description;
    // The request is made only after the table was read into name and description, so an
    // unreadable table gives false and starts no save.
    const bool ok = GameCoreSerializer::ReadNamedRequestFromLuaTable(state, 1, name, description) &&
                    GameCoreSerializer::Request(name, GameCoreSerializer::REQUEST_SAVE, description, nullptr, nullptr);
    lua_pushboolean(state, ok);
    return 1;
}

int IsInSession(lua_State* state)
{
    const NetworkManager* manager = NetworkManager::Get();
    lua_pushboolean(state, manager && manager->IsInSession());
    return 1;
}

int IsSessionInCloseState(lua_State* state)
{
    const FNetSession* session = Session();
    lua_pushboolean(state, session && session->IsInCloseState());
    return 1;
}

int IsSessionActive(lua_State* state)
{
    const FNetSession* session = Session();
    lua_pushboolean(state, session && session->IsActive());
    return 1;
}

int IsSessionClosing(lua_State* state)
{
    const FNetSession* session = Session();
    lua_pushboolean(state, session && session->IsClosing());
    return 1;
}

int IsHost(lua_State* state)
{
    lua_pushboolean(state, NetworkManager::Get() && NetworkManager::IsHost());
    return 1;
}

int GetLocalPlayerID(lua_State* state)
{
    // The default is 0 here and in GetHostPlayerID, whereas GetPingTime and GetChangePlayerID use
    // -1.
    lua_pushinteger(state, NetworkManager::Get() ? NetworkManager::GetLocalPlayerID() : 0);
    return 1;
}

int GetHostPlayerID(lua_State* state)
{
    lua_pushinteger(state, NetworkManager::Get() ? NetworkManager::GetHostPlayerID() : 0);
    return 1;
}

int IsEveryoneConnected(lua_State* state)
{
    const NetworkManager* manager = NetworkManager::Get();
    lua_pushboolean(state, manager && manager->IsEveryoneConnected());
    return 1;
}

int IsPlayerKicked(lua_State* state)
{
    const int32_t player = IntArgument(state, 1);
    const NetworkManager* manager = NetworkManager::Get();
    lua_pushboolean(state, manager && manager->IsPlayerKicked(player));
    return 1;
}

int BroadcastPlayerInfo(lua_State* state)
{
    // Returns before the player ids are read, so nothing is built or sent outside a session.
    if (!Session())
        return 0;
    const int32_t local = NetworkManager::GetLocalPlayerID();
    // Only a call without arguments means the local player. An explicit nil still counts as an
    // argument and is read as player 0.
    const int32_t player = lua_gettop(state) >= 1 ? IntArgument(state, 1) : local;
    // A client can send only its own info; the host can send anyone's. A client that names another
    // player is ignored without an error.
    if (player == local || NetworkManager::IsHost())
    {
        NetPlayerInfo message(player);
        NetworkManager::BroadcastMessage(message);
    }
    return 0;
}

int BroadcastGameConfig(lua_State* state)
{
    const bool flag = lua_toboolean(state, 1) != 0;
    // Only the host sends the configuration; on a client the call does nothing.
    if (!Session() || !NetworkManager::IsHost())
        return 0;
    NetGameConfig message(flag);
    NetworkManager::BroadcastMessage(message);
    return 0;
}

int KickPlayer(lua_State* state)
{
    const int32_t player = IntArgument(state, 1);
    // Only the host's session sends the kick. Elsewhere the call has no effect, and the script is
    // not told.
    if (FNetSession* session = Session(); session && session->IsHost())
        session->SendKicked(player, kKickByHost);
    return 0;
}

int IsPlayerHotJoining(lua_State* state)
{
    const int32_t player = IntArgument(state, 1);
    const NetworkManager* manager = NetworkManager::Get();
    lua_pushboolean(state, manager && manager->IsPlayerHotJoining(player));
    return 1;
}

int IsGameCoreActive(lua_State* state)
{
    const NetworkManager* manager = NetworkManager::Get();
    lua_pushboolean(state, manager && manager->IsGameCoreActive());
    return 1;
}

int IsPlayerConnected(lua_State* state)
{
    const int32_t player = IntArgument(state, 1);
    const NetworkManager* manager = NetworkManager::Get();
    lua_pushboolean(state, manager && manager->IsPlayerConnected(player));
    return 1;
}

int GetPingTime(lua_State* state)
{
    const int32_t player = IntArgument(state, 1);
    const FNetSession* session = Session();
    // -1 means there is no session to ask.
    lua_pushinteger(state, session ? session->GetPingTime(player) : -1);
    return 1;
}

int SendChat(lua_State* state)
{
    // Null when the argument is missing or is neither text nor a number; the message then goes out
    // with an empty text.
    const char* text = lua_tostring(state, 1);
    int32_t targetType = kChatToAll;
    int32_t targetId = -1;
    // With two arguments or more, both target values come from the script. SendChat(text, type)
    // without an id therefore sends target id 0, not the -1 set above.
    if (lua_gettop(state) >= 2)
    {
        targetType = IntArgument(state, 2);
        targetId = IntArgument(state, 3);
    }
    const int32_t sender = NetworkManager::Get() ? NetworkManager::GetLocalPlayerID() : -1;
    if (FNetSession* session = Session())
    {
        NetChat chat(sender, text ? text : "", targetType, targetId);
        session->BroadcastMessage(chat, true);
    }
    return 0;
}

// Reads the view state, not the network: it answers with or without a manager.
int IsInGameStartedState(lua_State* state)
{
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    lua_pushboolean(state, app && app->IsInGameOrLoading());
    return 1;
}

int IsInternetLobbyServiceAvailable(lua_State* state)
{
    const NetworkManager* manager = NetworkManager::Get();
    lua_pushboolean(state, manager && manager->IsInternetLobbyServiceAvailable());
    return 1;
}

// Reads the game configuration, not the network: it answers with or without a manager.
int GetGameConfigurationSaveType(lua_State* state)
{
    lua_pushinteger(state, GameCoreSerializer::GetSaveTypeForCurrentGame());
    return 1;
}

int GetTransportType(lua_State* state)
{
    const FNetSession* session = Session();
    lua_pushinteger(state, session ? session->GetTransportType() : 0);
    return 1;
}

int RequestPlayerIDChange(lua_State* state)
{
    NetworkManager* manager = NetworkManager::Get();
    // The count is checked because a missing argument would read as 0 and ask for player id 0.
    if (manager && lua_gettop(state) >= 1)
        manager->RequestPlayerIDChange(IntArgument(state, 1));
    return 0;
}

int GetChangePlayerID(lua_State* state)
{
    // The slot the player asked for that the host has not granted yet.
    const FNetSession* session = Session();
    // Each test guards the next step. No session, no argument and an unknown player all end as
    // null, and the script gets -1 for each.
    const FNetPlayer* player = session && lua_gettop(state) > 0 ? session->FindPlayer(IntArgument(state, 1)) : nullptr;
    lua_pushinteger(state, player ? player->m_iDesiredSlot : -1);
    return 1;
}

int RequestSnapshot(lua_State*)
{
    // The request is addressed to the host's player id, which is read only once a manager exists.
    if (NetworkManager* manager = NetworkManager::Get())
        manager->RequestSnapshot(NetworkManager::GetHostPlayerID());
    return 0;
}

// One library function: the key scripts use, the name given to the closure, and the guarded
// function.
struct NetworkRow
{
    const char* field;
    const char* name;
    lua_CFunction function;
};

// The only place that exposes the functions above; one without a row cannot be reached from
// scripts.
constexpr NetworkRow kNetworkFunctions[] = {
    {"HostGame", "lHostGame", &LuaSystem::Guarded<HostGame>},
    {"JoinGame", "lJoinGame", &LuaSystem::Guarded<JoinGame>},
    {"LaunchGame", "lLaunchGame", &LuaSystem::Guarded<LaunchGame>},
    {"LeaveGame", "lLeaveGame", &LuaSystem::Guarded<LeaveGame>},
    {"LoadGame", "lLoadGame", &LuaSystem::Guarded<LoadGame>},
    {"SaveGame", "lSaveGame", &LuaSystem::Guarded<SaveGame>},
    {"IsInSession", "lIsInSession", &LuaSystem::Guarded<IsInSession>},
    {"IsSessionInCloseState", "lIsSessionInCloseState", &LuaSystem::Guarded<IsSessionInCloseState>},
    {"IsSessionActive", "lIsSessionActive", &LuaSystem::Guarded<IsSessionActive>},
    {"IsSessionClosing", "lIsSessionClosing", &LuaSystem::Guarded<IsSessionClosing>},
    {"IsHost", "lIsHost", &LuaSystem::Guarded<IsHost>},
    {"GetLocalPlayerID", "lGetLocalPlayerID", &LuaSystem::Guarded<GetLocalPlayerID>},
    {"GetHostPlayerID", "lGetHostPlayerID", &LuaSystem::Guarded<GetHostPlayerID>},
    {"IsEveryoneConnected", "lIsEveryoneConnected", &LuaSystem::Guarded<IsEveryoneConnected>},
    {"IsPlayerKicked", "lIsPlayerKicked", &LuaSystem::Guarded<IsPlayerKicked>},
    {"BroadcastPlayerInfo", "lBroadcastPlayerInfo", &LuaSystem::Guarded<BroadcastPlayerInfo>},
    {"BroadcastGameConfig", "lBroadcastGameConfig", &LuaSystem::Guarded<BroadcastGameConfig>},
    {"KickPlayer", "lKickPlayer", &LuaSystem::Guarded<KickPlayer>},
    {"IsPlayerHotJoining", "lIsPlayerHotJoining", &LuaSystem::Guarded<IsPlayerHotJoining>},
    {"IsGameCoreActive", "lIsGameCoreActive", &LuaSystem::Guarded<IsGameCoreActive>},
    {"IsPlayerConnected", "lIsPlayerConnected", &LuaSystem::Guarded<IsPlayerConnected>},
    {"GetPingTime", "lGetPingTime", &LuaSystem::Guarded<GetPingTime>},
    {"SendChat", "lSendChat", &LuaSystem::Guarded<SendChat>},
    {"IsInGameStartedState", "lIsInGameStartedState", &LuaSystem::Guarded<IsInGameStartedState>},
    {"IsInternetLobbyServiceAvailable", "lIsInternetLobbyServiceAvailable",
     &LuaSystem::Guarded<IsInternetLobbyServiceAvailable>},
    {"GetGameConfigurationSaveType", "lGetGameConfigurationSaveType",
     &LuaSystem::Guarded<GetGameConfigurationSaveType>},
    {"GetTransportType", "lGetTransportType", &LuaSystem::Guarded<GetTransportType>},
    {"RequestPlayerIDChange", "lRequestPlayerIDChange", &LuaSystem::Guarded<RequestPlayerIDChange>},
    {"GetChangePlayerID", "lGetChangePlayerID", &LuaSystem::Guarded<GetChangePlayerID>},
    {"RequestSnapshot", "lRequestSnapshot", &LuaSystem::Guarded<RequestSnapshot>},
};

int OpenBody(lua_State* state)
{
    // The size hint comes from the row table, so it stays right when rows are added.
    lua_createtable(state, 0, static_cast<int>(std::size(kNetworkFunctions)));
    for (const NetworkRow& row : kNetworkFunctions)
    {
        LuaVM::PushNamedCClosure(state, row.function, row.name, 0);
        lua_setfield(state, -2, row.field);
    }
    return 1;
}
} // namespace

namespace LuaNetworkLibrary
{
void Register(lua_State* mainState, lua_State* thread)
{
    LuaSystem::RegisterLibrary(mainState, thread, "Network", &Open);
}

int Open(lua_State* state)
{
    return LuaSystem::Guarded<OpenBody>(state);
}

// Turns a script's path into the resolved path of an existing save file inside one of the save
// folders, or refuses it. The checks go from the text alone to the file system, and later ones
// rely on earlier ones: IsInsideSaveFolder needs the resolved path, for example.
bool ResolveLoadPath(const char* text, size_t length, std::u16string& out)
{
    // Cleared first and set only at the very end, so out is empty after every refusal.
    out.clear();
    // A NUL byte is refused because the calls below take C strings and would stop at it, so the
    // path looked up would be shorter than the text that was given.
    if (!text || length == 0 || std::string_view(text, length).find('\0') != std::string_view::npos)
        return Refuse();
    bool ok = false;
    std::u16string wide = Platform::Utf8ToUtf16(std::string_view(text, length), &ok);
    // Refuses text that is not valid UTF-8 as well as text longer than the buffer below is made
    // for.
    if (!ok || wide.size() > kMaxPathUnits)
        return Refuse();
    // Backslashes become slashes before the path is made absolute, so "Saves\a.vlq6save" is read
    // as a file in a folder and not as one odd file name.
    for (char16_t& c : wide)
        if (c == u'\\')
            c = u'/';
    char16_t full[kMaxPathUnits + 1] = u"";
    if (!Platform::GetFullPath(wide.c_str(), full, std::size(full)))
        return Refuse();
    const std::string lexical = Platform::Utf16ToUtf8(full);
    // Tested on the name first, so a path with another ending is refused before RealPath touches
    // the disk; the resolved name is tested again below.
    if (!HasSaveExtension(lexical))
        return Refuse();
    // Links are followed: the file itself, not its name, must be a save inside the folders.
    const std::string real = RealPath(lexical);
    struct stat info = {};
    // The tests run left to right: stat is reached only with a path that exists, and S_ISREG reads
    // info only after stat succeeded. A folder named "x.vlq6save" passes the ending test but fails
    // here, as it is not a regular file.
    if (real.empty() || stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !HasSaveExtension(real) ||
        !IsInsideSaveFolder(real))
        return Refuse();
    std::u16string resolved = Platform::Utf8ToUtf16(real);
    // Measured again, because following a link can lead to a path longer than the one given.
    if (resolved.size() > kMaxPathUnits)
        return Refuse();
    out = std::move(resolved);
    return true;
}
} // namespace LuaNetworkLibrary
