#pragma once
// The "OmbrelLive" table of every Lua context: queries of the online state, the account
// dialogs' answers and the cloud-match requests. Without a client object every query answers
// false, every command does nothing and "GetCloudGames" answers no value.
struct lua_State;

class LuaOmbrelLiveLibrary
{
public:
    static void Register(lua_State* mainState, lua_State* thread);
    static int Open(lua_State* state);
};
