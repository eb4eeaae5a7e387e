/*
 * Carries a thread and key from the caller's frame into a protected call on the main state, where
 * a fresh table gets the key's metatable and is stored in the thread's environment. InstallEvents
 * builds the request and reports the outcome as a bool, while InstallEventsTable does the Lua work
 * and signals failure by raising.
 */
#include "App/Scripting/LuaEvents/InstallEvents.h"

#include "App/Scripting/LuaEvents/LuaEventCatalogue.h"
#include "LuaSystem/Events/EventFactories.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "LuaSystem/NativeGuard.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaSystem/ThreadEnvironment.h"

namespace LuaSystem
{
namespace
{
struct InstallRequest
{
    lua_State* thread;
    uint32_t key;
};

constexpr EventRegistrar kRegistrars[] = {&RegisterLocalMachineAndSequenceEvents, &RegisterSerialEvents,
                                          &RegisterLocalMachineAndUIEvents, &RegisterGameCoreEvents,
                                          &RegisterLuaOnlyEventFactory};
} // namespace

int InstallEventsTable(lua_State* state)
{
    const auto* request = static_cast<const InstallRequest*>(lua_touserdata(state, 1));
    if (!request || !request->thread)
        return luaL_error(state, "Events: no installation request");
    luaL_checkstack(state, 8, "Events");
    PushEventFactoryMetatable(state, request->key, kRegistrars, sizeof kRegistrars / sizeof kRegistrars[0]);
    luaL_checktype(state, -1, LUA_TTABLE);
    // An absolute index, because the environment and the new table pushed below move the metatable
    // away from -1.
    const int metatable = lua_gettop(state);
    if (!PushThreadEnvironment(state, request->thread) || !lua_istable(state, -1))
        return luaL_error(state, "Events: no script context for this thread");
    lua_newtable(state);
    lua_pushvalue(state, metatable);
    lua_setmetatable(state, -2);
    // The finished table is stored last, so an error in the steps above leaves the environment's
    // Events untouched.
    lua_setfield(state, -2, "Events");
    return 0;
}

bool InstallEvents(lua_State* thread, uint32_t key)
{
    LuaScriptSystem* system = LuaScriptSystem::Get();
    if (!system || !system->GetMainState() || !thread)
        return false;
    InstallRequest request{thread, key};
    return CProtectedCall(system->GetMainState(), &Guarded<InstallEventsTable>, &request);
}
} // namespace LuaSystem
