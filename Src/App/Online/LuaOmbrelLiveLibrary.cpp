/*
 * Builds the Lua table OmbrelLive, whose functions forward to the online client. Each call looks
 * the client up afresh and copes with its absence by answering false, or with nothing where no
 * answer is due. The login queries and dialog responses take their arguments loosely, while the
 * requests first check the argument count through CheckCount and then clear the stack for their
 * one result. Register names the library, Open builds its table from the rows of
 * kOmbrelLiveFunctions, and Guarded wraps each entry.
 */
#include "App/Online/LuaOmbrelLiveLibrary.h"

#include "App/Online/OmbrelLiveClient.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/Libraries.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/NativeGuard.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"

#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{
AppOmbrelLiveClient* Client()
{
    return AppOmbrelLiveClient::Get();
}

// Null both when there is no client object and when that object has no connection to the service,
// so callers need one test.
OmbrelLive::IOmbrelLive* Online()
{
    AppOmbrelLiveClient* client = Client();
    return client ? client->GetClient() : nullptr;
}

// The seven queries push their answer on top of whatever they were given.
int PushBool(lua_State* state, bool value)
{
    lua_pushboolean(state, value ? 1 : 0);
    return 1;
}

// The counted functions drop their arguments before their one answer.
int Answer(lua_State* state, bool value)
{
    lua_settop(state, 0);
    return PushBool(state, value);
}

// A missing or nil argument gives an empty string, as does a value Lua cannot convert, such as a
// table. Numbers are converted to text. The bytes are copied, so the result stays valid after the
// Lua value is popped.
std::string StringArg(lua_State* state, int index)
{
    size_t length = 0;
    const char* text = lua_isnoneornil(state, index) ? nullptr : lua_tolstring(state, index, &length);
    return text ? std::string(text, length) : std::string();
}

// Follows Lua's truth rule: nil, false and a missing argument are false, while 0 and an empty
// string are true.
bool FlagArg(lua_State* state, int index)
{
    return lua_toboolean(state, index) != 0;
}

// A match id must be a Lua number (a string that looks like one is not).
bool MatchIdArg(lua_State* state, uint32_t& id)
{
    LuaSystem::ScopedLock lock;
    if (lua_type(state, 1) != LUA_TNUMBER)
        return false;
    // The cast keeps the low 32 bits, so 4294967301 becomes 5. On failure the caller's id is left
    // untouched.
    id = uint32_t(Platform::ClampToInt64(lua_tonumber(state, 1)));
    return true;
}

// CheckArgCount says nothing of a mismatch: this library reports it itself, one line naming
// the field and both counts, once per call site and frame (a script calling in a loop writes
// one line a frame, not thousands).
bool CheckCount(lua_State* state, int expected)
{
    const int given = lua_gettop(state);
    if (LuaSystem::CheckArgCount(state, expected))
        return true;
    lua_Debug called = {};
    // Level 0 is the function now running, and Lua supplies the name it was called by. Without a
    // name the report shows a question mark.
    const char* field =
        lua_getstack(state, 0, &called) && lua_getinfo(state, "n", &called) && called.name ? called.name : "?";
    std::string site = field;
    lua_Debug caller = {};
    if (lua_getstack(state, 1, &caller) && lua_getinfo(state, "Sl", &caller))
        site += std::string("@") + caller.short_src + ":" + std::to_string(caller.currentline);
    // The map is static and shared by all Lua states in the process, so the mutex guards it.
    static std::mutex lock;
    static std::map<std::string, uint64_t> reportedAt;
    const uint64_t frame = OmbrelLiveClient::GetFrameNumber();
    {
        std::lock_guard<std::mutex> guard(lock);
        constexpr size_t kMaxSites = 256;
        // Keeps the map at 256 sites at most. A new site arriving at a full map empties it, and a
        // site already reported in this frame may then be reported once more.
        if (reportedAt.size() >= kMaxSites && !reportedAt.count(site))
            reportedAt.clear();
        const auto found = reportedAt.find(site);
        // Already reported in this frame: stay quiet, but still refuse the call.
        if (found != reportedAt.end() && found->second == frame)
            return false;
        reportedAt[site] = frame;
    }
    // Reported after the guard's scope has ended, so the mutex is not held while the error is
    // handled.
    LuaSystem::ReportError("OmbrelLive.%s: expected %d arguments, got %d", field, expected, given);
    return false;
}

// Like the queries below, it ignores any arguments and always pushes a boolean, never nil.
int IsFullyLoggedIn(lua_State* state)
{
    AppOmbrelLiveClient* client = Client();
    return PushBool(state, client && client->IsFullyLoggedIn());
}
int IsMyZephConnected(lua_State* state)
{
    return PushBool(state, Online() && Online()->MyZephIsConnected());
}
int IsOmbrelLiveConnected(lua_State* state)
{
    return PushBool(state, Online() && Online()->IsConnected());
}
int IsMyZephLoggedIn(lua_State* state)
{
    return PushBool(state, Online() && Online()->MyZephIsLoggedIn());
}
int IsMyZephAccountLinked(lua_State* state)
{
    return PushBool(state, Online() && Online()->MyZephIsAccountLinked());
}
int IsTamberConnected(lua_State* state)
{
    return PushBool(state, Client() && AppOmbrelLiveClient::IsTamberModeConnected());
}
int IsOmbrelLiveLoggedIn(lua_State* state)
{
    return PushBool(state, Online() && Online()->GetUserState() == 2);
}

int MyZephMessageResponse(lua_State* state)
{
    // Anything but a Lua number, including a numeric string, becomes dialog 0, and the response is
    // still forwarded.
    const int32_t dialogId = lua_type(state, 1) == LUA_TNUMBER ? Platform::ClampToInt32(lua_tonumber(state, 1)) : 0;
    if (AppOmbrelLiveClient* client = Client())
        client->MessageResponse(dialogId, FlagArg(state, 2));
    return 0;
}
int MyZephLoginUser(lua_State* state)
{
    const std::string email = StringArg(state, 1);
    // Not const, unlike the email, because its characters are overwritten with zeros once
    // LoginUser has returned.
    std::string password = StringArg(state, 2);
    if (AppOmbrelLiveClient* client = Client())
        client->LoginUser(email.c_str(), password.c_str(), FlagArg(state, 3));
    password.assign(password.size(), '\0');
    return 0;
}
// Ignores its arguments and answers false. The entry still has to be present, since a script
// calling a missing field would raise an error.
int MyZephCreateNewUser(lua_State* state)
{
    return PushBool(state, false);
}
int MyZephEmailResponse(lua_State* state)
{
    const std::string email = StringArg(state, 1);
    if (AppOmbrelLiveClient* client = Client())
        client->EmailResponse(email.c_str(), FlagArg(state, 2));
    return 0;
}
int MyZephNewUserResponse(lua_State* state)
{
    const std::string email = StringArg(state, 1);
    if (AppOmbrelLiveClient* client = Client())
        client->NewUserResponse(email.c_str());
    return 0;
}
// The client's success or failure is dropped; the script gets no result.
int MyZephNewUserResponseCancel(lua_State*)
{
    if (AppOmbrelLiveClient* client = Client())
        client->CancelCreateAccount();
    return 0;
}
int MyZephBeginLogin(lua_State* state)
{
    if (!CheckCount(state, 0))
        return Answer(state, false);
    AppOmbrelLiveClient* client = Client();
    return Answer(state, client && client->BeginLogonIfPossible());
}
int MyZephLegalResponse(lua_State* state)
{
    // The count is checked first so that a mismatch is reported; a single argument that is not a
    // table is refused without a report.
    if (!CheckCount(state, 1) || !lua_istable(state, 1))
        return Answer(state, false);
    std::vector<std::string> accepted;
    {
        // Held while the table is read and released at the end of the block, before the client is
        // called.
        LuaSystem::ScopedLock lock;
        lua_getfield(state, 1, "AgreeCount");
        // A missing or non-numeric AgreeCount counts as 0. The empty list that results makes
        // AcceptLegalAgreements decline as soon as one document is open.
        const int64_t count = lua_type(state, -1) == LUA_TNUMBER ? Platform::ClampToInt64(lua_tonumber(state, -1)) : 0;
        lua_pop(state, 1);
        // No more than the documents a legal request can hold are ever compared.
        for (int64_t i = 1; i <= count && i <= 64; ++i)
        {
            lua_rawgeti(state, 1, int(i));
            // A hole in the table is kept as an empty string and reading goes on. With AgreeCount
            // 3 and "a", nil, "c" the list becomes "a", "", "c". The text is copied before the pop
            // below releases the value.
            accepted.push_back(lua_isnil(state, -1) ? std::string() : StringArg(state, -1));
            lua_pop(state, 1);
        }
    }
    AppOmbrelLiveClient* client = Client();
    return Answer(state, client && client->AcceptLegalAgreements(accepted));
}
int MyZephUnlinkAccount(lua_State* state)
{
    if (!CheckCount(state, 0))
        return Answer(state, false);
    AppOmbrelLiveClient* client = Client();
    return Answer(state, client && client->MyZephUnlinkAccount());
}

// The client method is a template argument, so each instance is a plain function without captured
// state and fits a table row.
template <bool (OmbrelLiveClient::*Request)()> int NoArgumentRequest(lua_State* state)
{
    if (!CheckCount(state, 0))
        return Answer(state, false);
    AppOmbrelLiveClient* client = Client();
    return Answer(state, client && (client->*Request)());
}

// Refuses a wrong count or a non-numeric id before the client is touched, so no request goes out
// with id 0 in place of a bad one.
template <bool (OmbrelLiveClient::*Request)(uint32_t)> int MatchRequest(lua_State* state)
{
    uint32_t id = 0;
    if (!CheckCount(state, 1) || !MatchIdArg(state, id))
        return Answer(state, false);
    AppOmbrelLiveClient* client = Client();
    return Answer(state, client && (client->*Request)(id));
}

int GetCloudGames(lua_State* state)
{
    // The result is kept because the arguments must be counted before the next line drops them.
    const bool counted = CheckCount(state, 0);
    lua_settop(state, 0);
    AppOmbrelLiveClient* client = Client();
    // Here the script receives no value at all, while a client without games gives an empty table.
    if (!counted || !client)
        return 0;
    lua_createtable(state, int(client->cloudGames.size()), 0);
    int index = 1;
    for (const CloudGameEntry& game : client->cloudGames)
    {
        // Each game is an array of name, match id and value. A game named North with id 12 and
        // value 3 becomes {"North", 12, 3}.
        lua_createtable(state, 3, 0);
        if (!game.name.empty()) // a missing name stays nil
        {
            lua_pushlstring(state, game.name.data(), game.name.size());
            lua_rawseti(state, -2, 1);
        }
        lua_pushnumber(state, game.matchId);
        lua_rawseti(state, -2, 2);
        lua_pushnumber(state, game.value);
        lua_rawseti(state, -2, 3);
        // The three stores above popped their values, so the row is on top again and the outer
        // list sits just below it. This store pops the row, leaving the list on top for the next
        // round.
        lua_rawseti(state, -2, index++);
    }
    return 1;
}

int SetUIReady(lua_State* state)
{
    const bool counted = CheckCount(state, 0);
    lua_settop(state, 0);
    if (counted)
        if (AppOmbrelLiveClient* client = Client())
            client->SetUIReady();
    return 0;
}

// The field is the key scripts use, and the name is handed to the VM with the closure.
struct OmbrelLiveRow
{
    const char* field;
    const char* name;
    lua_CFunction function;
};

using LuaSystem::Guarded;
constexpr OmbrelLiveRow kOmbrelLiveFunctions[] = {
    {"IsFullyLoggedIn", "lIsFullyLoggedIn", &Guarded<IsFullyLoggedIn>},
    {"IsMyZephConnected", "lIsMyZephConnected", &Guarded<IsMyZephConnected>},
    {"IsOmbrelLiveConnected", "lIsOmbrelLiveConnected", &Guarded<IsOmbrelLiveConnected>},
    {"IsMyZephLoggedIn", "lIsMyZephLoggedIn", &Guarded<IsMyZephLoggedIn>},
    {"IsMyZephAccountLinked", "lIsMyZephAccountLinked", &Guarded<IsMyZephAccountLinked>},
    {"IsTamberConnected", "lIsTamberConnected", &Guarded<IsTamberConnected>},
    {"IsOmbrelLiveLoggedIn", "lIsOmbrelLiveLoggedIn", &Guarded<IsOmbrelLiveLoggedIn>},
    {"MyZephMessageResponse", "lMyZephMessageResponse", &Guarded<MyZephMessageResponse>},
    {"MyZephLoginUser", "lMyZephLoginUser", &Guarded<MyZephLoginUser>},
    {"MyZephCreateNewUser", "lMyZephCreateNewUser", &Guarded<MyZephCreateNewUser>},
    {"MyZephEmailResponse", "lMyZephEmailResponse", &Guarded<MyZephEmailResponse>},
    {"MyZephNewUserResponse", "lMyZephNewUserResponse", &Guarded<MyZephNewUserResponse>},
    {"MyZephNewUserResponseCancel", "lMyZephNewUserResponseCancel", &Guarded<MyZephNewUserResponseCancel>},
    {"MyZephBeginLogin", "lMyZephBeginLogin", &Guarded<MyZephBeginLogin>},
    {"MyZephLegalResponse", "lMyZephLegalResponse", &Guarded<MyZephLegalResponse>},
    {"MyZephUnlinkAccount", "lMyZephUnlinkAccount", &Guarded<MyZephUnlinkAccount>},
    {"CloudMatchList", "lCloudMatchList", &Guarded<NoArgumentRequest<&OmbrelLiveClient::MatchList>>},
    {"CloudMatchTemplate", "lCloudMatchTemplate", &Guarded<NoArgumentRequest<&OmbrelLiveClient::MatchListTemplate>>},
    {"CloudMatchHost", "lCloudMatchHost", &Guarded<NoArgumentRequest<&OmbrelLiveClient::MatchCreate>>},
    {"CloudMatchJoin", "lCloudMatchJoin", &Guarded<MatchRequest<&OmbrelLiveClient::MatchJoin>>},
    {"CloudMatchStart", "lCloudMatchStart", &Guarded<MatchRequest<&OmbrelLiveClient::MatchStartMatch>>},
    {"CloudMatchGetInfo", "lCloudMatchGetInfo", &Guarded<MatchRequest<&OmbrelLiveClient::MatchGetInfo>>},
    {"GetCloudGames", "lGetCloudGames", &Guarded<GetCloudGames>},
    {"SetUIReady", "lSetUIReady", &Guarded<SetUIReady>},
};
// Stops the build when a row is added or lost by accident; a deliberate change must update the
// number too.
static_assert(std::size(kOmbrelLiveFunctions) == 24);

int OpenBody(lua_State* state)
{
    // Sized for all rows up front, so the table need not grow while it is filled.
    lua_createtable(state, 0, static_cast<int>(std::size(kOmbrelLiveFunctions)));
    for (const OmbrelLiveRow& row : kOmbrelLiveFunctions)
    {
        LuaVM::PushNamedCClosure(state, row.function, row.name, 0);
        // Pops the closure just pushed, so the table is back on top for the next row and for the
        // return.
        lua_setfield(state, -2, row.field);
    }
    return 1;
}
} // namespace

void LuaOmbrelLiveLibrary::Register(lua_State* mainState, lua_State* thread)
{
    LuaSystem::RegisterLibrary(mainState, thread, "OmbrelLive", &Open);
}

// Building the table runs inside the same wrapper as the functions it holds.
int LuaOmbrelLiveLibrary::Open(lua_State* state)
{
    return LuaSystem::Guarded<OpenBody>(state);
}
