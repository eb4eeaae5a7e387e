/*
 * Builds a shared `GameCore` table in the main Lua state and hands its fields to script threads.
 * The first install creates a temporary thread and swaps its globals for a fresh table, so
 * functions the script bridge registers as globals land there. Later installs only copy from that
 * table, until the release sets the global back to nil. Work on the main state runs under
 * ScopedLock. The enumeration tables take a separate path: rows fixed at compile time go straight
 * into the thread's own globals.
 */
#include "App/GameCoreSupport/Host/GameCoreLua.h"

#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "GameCore/GameContext.h"
#include "GameCore/GameCore_Hash.h"
#include "LuaSystem/EnumTables.h"
#include "LuaSystem/Libraries.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaSystem/Sandbox.h"
#include "LuaSystem/ThreadEnvironment.h"

#include <cstdint>
#include <iterator>
#include <memory>

namespace LuaSystem
{
namespace
{
// The cast through int32_t makes hashes from 0x80000000 up negative: 0xFFFFFFFF becomes -1.0, not
// 4294967295.0. A double holds any int32_t exactly.
constexpr double Hashed(const char* text)
{
    return static_cast<double>(static_cast<int32_t>(GameCore::MakeHashConstexpr(text)));
}

constexpr EnumRow kEnumRows[] = {
#define ENUM_VALUE(table, field, value) {#table, field, static_cast<double>(value)},
#define ENUM_HASH(table, prefix, field) {#table, field, Hashed(prefix field)},
#include "App/GameCoreSupport/Host/GameCoreEnumTables.def"
#undef ENUM_VALUE
#undef ENUM_HASH
};
// Stops the build if the hash function or the signed conversion yields another number for this
// name.
static_assert(Hashed("INTERFACEMODE_DEBUG") == 372882022.0);

// Releases a counted interface of the gameplay library when the scope ends, also when a
// Lua error unwinds it.
template <typename Interface> struct Held
{
    Interface* pointer = nullptr;
    ~Held()
    {
        if (pointer)
            pointer->Release();
    }
};

int InstallAutomation(lua_State* state)
{
    EnsureGlobalTable(state, "Automation");
    if (App::ApplicationServices* app = App::ApplicationServices::Get())
        app->RegisterAutomationLuaFunctions(state);
    return 0;
}

// In the temporary thread, whose globals are GameCore.
int RegisterInThread(lua_State* state)
{
    lua_createtable(state, 0, 2);
    lua_setglobal(state, "MapModData");
    Held<GameCore::GameContext> context{GameCore::GetGameContext()};
    Held<GameCore::IScriptBridge> bridge;
    if (context.pointer)
        bridge.pointer = context.pointer->GetScriptBridge();
    if (bridge.pointer)
    {
        lua_pushvalue(state, LUA_GLOBALSINDEX);
        bridge.pointer->InstallLuaFunctions(state, lua_gettop(state));
    }
    // Clears what registration left, so a failed call below leaves its error message on top for
    // lua_error. Both failures are raised only after Automation has had its turn, so a missing
    // bridge does not cost GameCore that table.
    lua_settop(state, 0);
    const bool automation = lua_cpcall(state, &InstallAutomation, nullptr) == 0;
    if (!bridge.pointer)
        return luaL_error(state, "No game context.");
    if (!automation)
        return lua_error(state);
    return 0;
}

int BuildBody(lua_State* state, void*)
{
    std::unique_ptr<LuaThread> temporary(new LuaThread(0));
    temporary->SetupEnvironment(kSandboxRestricted);
    lua_State* thread = temporary->GetThread();
    if (!thread || !PushThreadEnvironment(state, thread))
        return luaL_error(state, "Failed to register game data.");
    // The environment is on top with its thread one slot below; lua_setfenv and the final
    // lua_settop rely on that layout.
    const int environment = lua_gettop(state);
    lua_newtable(state);
    lua_pushvalue(state, -1);
    // Published before registration, so it stays when registration fails. InstallBody then finds
    // it non-nil and does not build again until ReleaseGameCore.
    lua_setglobal(state, "GameCore");
    // Names missing from GameCore are looked up in the sandbox environment, so registering code
    // can still read the usual globals, while new globals are stored in GameCore itself.
    lua_createtable(state, 0, 1);
    lua_pushvalue(state, environment);
    lua_setfield(state, -2, "__index");
    lua_setmetatable(state, -2);
    lua_setfenv(state, environment - 1); // the thread's globals become GameCore
    lua_settop(state, environment - 2);
    const bool registered = lua_cpcall(thread, &RegisterInThread, nullptr) == 0;
    lua_settop(thread, 0);
    temporary.reset(); // empties its former environment; GameCore keeps its fields
    if (!registered)
        return luaL_error(state, "Failed to register game data.");
    return 0;
}

int InstallBody(lua_State* state, void* data)
{
    lua_getglobal(state, "GameCore");
    const bool missing = lua_isnil(state, -1);
    lua_pop(state, 1);
    // The result is not tested here: a build that failed after publishing GameCore still has
    // fields to copy, and one that failed earlier is caught by the table check below.
    if (missing)
        CallNative(state, &BuildBody, nullptr, 0, 0);
    lua_getglobal(state, "GameCore");
    if (!lua_istable(state, -1))
        return luaL_error(state, "GameCore is not a table.");
    const int gameCore = lua_gettop(state);
    if (!PushThreadEnvironment(state, static_cast<lua_State*>(data)))
        return 0;
    CopyTable(state, gameCore);
    lua_settop(state, gameCore - 1);
    return 0;
}
} // namespace

bool InstallGameCore(lua_State* thread)
{
    LuaScriptSystem* system = LuaScriptSystem::Get();
    if (!system || !system->GetMainState() || !thread)
        return false;
    ScopedLock lock;
    return CallNative(system->GetMainState(), &InstallBody, thread, 0, 0);
}

void ReleaseGameCore()
{
    LuaScriptSystem* system = LuaScriptSystem::Get();
    if (!system || !system->GetMainState())
        return;
    ScopedLock lock;
    lua_State* state = system->GetMainState();
    // Threads already served keep the fields they were given; only the shared table is let go.
    lua_pushnil(state);
    lua_setglobal(state, "GameCore");
}

int CreateNetGameCore(lua_State* state)
{
    lua_newtable(state);
    return 1;
}

void RegisterNetGameCore(lua_State* mainState, lua_State* thread)
{
    RegisterLibrary(mainState, thread, "NetGameCore", &CreateNetGameCore);
}

bool InstallEnumTables(lua_State* thread)
{
    if (!thread)
        return false;
    return CProtectedCall(
        thread,
        [](lua_State* state) {
            // The call runs in the thread itself, so LUA_GLOBALSINDEX means that thread's globals.
            FillEnumTables(state, LUA_GLOBALSINDEX, kEnumRows, std::size(kEnumRows));
            return 0;
        },
        nullptr);
}

void EnsureGlobalTable(lua_State* state, const char* name)
{
    lua_getglobal(state, name);
    // Only nil is replaced; another value, even false, is left in place and pushed as it is.
    // Either way one value stays on the stack for the caller to drop.
    if (!lua_isnil(state, -1))
        return;
    lua_pop(state, 1);
    lua_newtable(state);
    lua_pushvalue(state, -1);
    lua_setglobal(state, name);
}

bool ForwardCProtectedCall(lua_State* state, lua_CFunction function, void* userData)
{
    return CProtectedCall(state, function, userData);
}

bool ForwardProtectedCall(lua_State* state, int argumentCount, int resultCount)
{
    return ProtectedCall(state, argumentCount, resultCount);
}
} // namespace LuaSystem
