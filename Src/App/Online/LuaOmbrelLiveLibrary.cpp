#include "App/Online/LuaOmbrelLiveLibrary.h"

void LuaOmbrelLiveLibrary::Register(lua_State* mainState, lua_State* thread)
{
    (void)mainState;
    (void)thread;
}
