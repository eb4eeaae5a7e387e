/*
 * Gathers every exposure once into the main state's `DIra` table and copies its fields into each
 * script thread's environment. InstallDIra takes the lock and runs InstallBody as a protected
 * call; InstallBody calls Build only while the global is nil, then copies. Build runs the
 * installers on a temporary thread whose globals are the new table.
 */
#include "LuaSystem/Exposure/DIra.h"

#include "LuaSystem/Exposure/GlobalRegistry.h"
#include "LuaSystem/Exposure/InstallTypes.h"
#include "LuaSystem/Libraries.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaSystem/ThreadEnvironment.h"
#include "LuaVM/LuaVM.h"

#include <atomic>
#include <memory>

namespace LuaSystem
{
namespace
{
// Atomic because DIraBuildCount reads it without taking the lock.
constinit std::atomic<int> g_iBuilds{0};

int InstallIntoThread(lua_State* state)
{
    TypeExposures::InstallGlobalFunctions(state);
    TypeExposures::InstallTypes(state, -1);
    return 0;
}

// Builds F = DIra: a temporary thread whose globals are F (reading through to its own
// environment) receives every exposure, so they all land in F.
void Build(lua_State* state)
{
    std::unique_ptr<LuaThread> temporary(new LuaThread(0));
    lua_State* thread = temporary->GetThread();
    if (!thread || !PushThreadEnvironment(state, thread))
        luaL_error(state, "Failed to register DIra exposures.");
    const int environment = lua_gettop(state);
    lua_newtable(state);
    lua_pushvalue(state, -1);
    lua_setglobal(state, "DIra");
    lua_createtable(state, 0, 1);
    lua_pushvalue(state, environment);
    // Names the installers look up but have not registered themselves are found in the thread's
    // own environment, while what they register stays in the new table.
    lua_setfield(state, -2, "__index");
    lua_setmetatable(state, -2);
    lua_pushvalue(state, environment - 1); // the thread
    lua_pushvalue(state, -2);
    lua_setfenv(state, -2);
    // Drops the thread and its environment, which PushThreadEnvironment left as two values; the
    // new table stays reachable through the global.
    lua_settop(state, environment - 2);
    g_iBuilds.fetch_add(1);
    // Protected on the temporary thread itself, so a failing installer comes back as a result; the
    // thread is then released before the error is raised again in the main state.
    const bool installed = lua_cpcall(thread, &InstallIntoThread, nullptr) == 0;
    if (!installed)
        lua_settop(thread, 0);
    temporary.reset();
    if (!installed)
        luaL_error(state, "Failed to register DIra exposures.");
}

int InstallBody(lua_State* state, void* data)
{
    lua_getglobal(state, "DIra");
    const bool missing = lua_isnil(state, -1);
    lua_pop(state, 1);
    if (missing)
        Build(state);
    lua_getglobal(state, "DIra");
    // Reads the global again after a possible build, and refuses a value other than a table before
    // it is used as the source of the copy.
    if (!lua_istable(state, -1))
        return luaL_error(state, "Failed to register DIra exposures.");
    const int dira = lua_gettop(state);
    if (!PushThreadEnvironment(state, static_cast<lua_State*>(data)))
        return 0;
    CopyTable(state, dira);
    lua_settop(state, dira - 1);
    return 0;
}
} // namespace

bool InstallDIra(lua_State* thread)
{
    LuaScriptSystem* system = LuaScriptSystem::Get();
    if (!system || !system->GetMainState() || !thread)
        return false;
    ScopedLock lock;
    return CallNative(system->GetMainState(), &InstallBody, thread, 0, 0);
}

int DIraBuildCount()
{
    return g_iBuilds.load();
}
} // namespace LuaSystem
