#pragma once
// Stand-in for the online service's script library, replaced by the online service
// integration: it registers nothing.
struct lua_State;

class LuaOmbrelLiveLibrary
{
public:
    static void Register(lua_State* mainState, lua_State* thread);
};
