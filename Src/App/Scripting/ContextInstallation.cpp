/*
 * Gives a script thread its globals by running an ordered table of steps; there is one table for
 * general contexts and a shorter one for gameplay contexts. RunContextInstallation takes the Lua
 * lock, tells the listener about each step and passes it to RunStep, which acts by kind: fill a
 * table in the thread, register a library, copy a table kept in the main state, or call an
 * installer. Tables kept in the main state are built for the first context that needs them and
 * reused for later ones. Row order is execution order, so a new row must come after whatever it
 * relies on.
 */
#include "App/Scripting/ContextInstallation.h"

#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Host/GameCoreLua.h"
#include "App/GameCoreSupport/Host/GameCore_ScriptSystem.h"
#include "App/GameCoreSupport/Host/Lua/LuaDirtyComponents.h"
#include "App/GameCoreSupport/Host/Lua/LuaGameConfiguration.h"
#include "App/GameCoreSupport/Host/Lua/LuaPlayerConfiguration.h"
#include "App/GameCoreSupport/Host/Lua/LuaUserConfiguration.h"
#include "App/GameCoreSupport/UI/UILensLibrary.h"
#include "App/GameCoreSupport/UI/UILibrary.h"
#include "App/Online/LuaOmbrelLiveLibrary.h"
#include "App/Scripting/AppUIEnums.h"
#include "App/Scripting/GameEvents.h"
#include "App/Scripting/Libraries/AssetPreviewFunctions.h"
#include "App/Scripting/Libraries/LuaAchievementsLibrary.h"
#include "App/Scripting/Libraries/LuaInputLibrary.h"
#include "App/Scripting/Libraries/LuaLocaleLibrary.h"
#include "App/Scripting/Libraries/LuaMatchmakingLibrary.h"
#include "App/Scripting/Libraries/LuaModdingLibrary.h"
#include "App/Scripting/Libraries/LuaNetworkEnums.h"
#include "App/Scripting/Libraries/LuaNetworkLibrary.h"
#include "App/Scripting/Libraries/LuaOptionsLibrary.h"
#include "App/Scripting/Libraries/LuaPathLibrary.h"
#include "App/Scripting/Libraries/LuaSearchLibrary.h"
#include "App/Scripting/Libraries/LuaSteamLibrary.h"
#include "App/Scripting/Libraries/SimUnitSystemFunctions.h"
#include "App/Scripting/LuaDatabaseLibraries.h"
#include "App/Scripting/LuaEvents/InstallEvents.h"
#include "GameCore/GameContext.h"
#include "Graphics/WorldView/StrategicView/StrategicViewLua.h"
#include "KilnUI/Lua/UIEnums.h"
#include "LuaSystem/Exposure/DIra.h"
#include "LuaSystem/Libraries.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaOnlyEvents.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaSystem/Sandbox.h"
#include "LuaSystem/ThreadEnvironment.h"

#include <cstring>
#include <iterator>

namespace App
{
namespace
{
// Both listener variables are read and written only under the Lua lock.
constinit InstallationListener g_listener = nullptr;
constinit void* g_listenerUser = nullptr;

// Runs as a protected C function in the thread, with the step as light userdata in argument 1. An
// error in fill therefore ends this call and does not unwind through RunStep.
int FillThreadTable(lua_State* state)
{
    const auto* step = static_cast<const InstallStep*>(lua_touserdata(state, 1));
    // Takes the step pointer off the stack before the table goes on, so fill does not find it
    // below its table.
    lua_settop(state, 0);
    LuaSystem::EnsureGlobalTable(state, step->name);
    if (step->fill)
        step->fill(state);
    return 0;
}

// Packs both values behind the single context pointer that CallNative passes on. It lives on
// RunStep's stack, so it is valid only during that call.
struct MainStateRequest
{
    const InstallStep* step;
    lua_State* thread;
};

// Looks up the step's table in the main state, creates and fills it if it is missing, then copies
// its entries into the thread's environment. For a second context the global already exists, so
// fill is not run again.
int CopyMainStateTable(lua_State* state, void* data)
{
    const auto* request = static_cast<const MainStateRequest*>(data);
    lua_getglobal(state, request->step->name);
    if (lua_isnil(state, -1))
    {
        lua_pop(state, 1);
        lua_newtable(state);
        // lua_setglobal pops one reference; the duplicate keeps the table on the stack for fill
        // and for the copy below.
        lua_pushvalue(state, -1);
        lua_setglobal(state, request->step->name);
        if (request->step->fill)
            request->step->fill(state);
    }
    // A global of this name with another type is reported as an error, not overwritten. luaL_error
    // does not return.
    if (!lua_istable(state, -1))
        return luaL_error(state, "%s is not a table.", request->step->name);
    // An absolute index, because -1 means the environment once that has been pushed.
    const int table = lua_gettop(state);
    if (LuaSystem::PushThreadEnvironment(state, request->thread))
        LuaSystem::CopyTable(state, table);
    // Drops the library table and whatever was pushed above it, which restores the stack height
    // from the start.
    lua_settop(state, table - 1);
    return 0;
}

// Rows leave the function pointers they do not use null, so each kind reads only its own pointer
// and a null one makes the step do nothing or, for the table kinds, leaves the table unfilled.
void RunStep(lua_State* mainState, LuaSystem::LuaThread* thread, const InstallStep& step)
{
    lua_State* state = thread->GetThread();
    switch (step.kind)
    {
    case InstallKind::ThreadTable:
        // The const_cast only meets the void* parameter; FillThreadTable reads the step and does
        // not change it.
        LuaSystem::CProtectedCall(state, &FillThreadTable, const_cast<InstallStep*>(&step));
        break;
    case InstallKind::Library:
        if (step.create)
            LuaSystem::RegisterLibrary(mainState, state, step.name, step.create);
        break;
    case InstallKind::MainStateTable:
    {
        MainStateRequest request{&step, state};
        // Runs in the main state, where the shared table lives; the target thread travels in the
        // request.
        LuaSystem::CallNative(mainState, &CopyMainStateTable, &request, 0, 0);
        break;
    }
    case InstallKind::Installer:
        if (step.install)
            step.install(mainState, thread);
        break;
    }
}

// ---- Installers of the rows that are not a plain table or library.
void SetupSandbox(lua_State*, LuaSystem::LuaThread* thread)
{
    // The first row of both step tables, since later steps put their globals into the thread, and
    // the enum copies go into the environment that PushThreadEnvironment finds for it.
    thread->SetupEnvironment(LuaSystem::kSandboxRestricted);
}

void InstallEventTables(lua_State*, LuaSystem::LuaThread* thread)
{
    thread->InstallEvents(LuaSystem::kAppEventsKey);
}

void InstallDIra(lua_State*, LuaSystem::LuaThread* thread)
{
    LuaSystem::InstallDIra(thread->GetThread());
}

void InstallStrategicViewGlobals(lua_State*, LuaSystem::LuaThread* thread)
{
    StrategicView_InstallLuaGlobals(thread->GetThread());
}

void InstallNetGameCore(lua_State* mainState, LuaSystem::LuaThread* thread)
{
    LuaSystem::RegisterNetGameCore(mainState, thread->GetThread());
}

void InstallPlayerConfigurations(lua_State*, LuaSystem::LuaThread* thread)
{
    GameCore::InstallPlayerConfigurations(thread->GetThread());
}

void InstallEnumTables(lua_State*, LuaSystem::LuaThread* thread)
{
    LuaSystem::InstallEnumTables(thread->GetThread());
}

// The enum-library installers: C functions run in the main state with the target context's
// state as argument 1 (light userdata, or a full userdata holding the pointer). Each builds
// its main-state library once and copies its tables into the context's globals.
int InstallEnumLibrary(lua_State* mainState, const char* name, void (*fill)(lua_State*))
{
    // Stays null for a missing argument, another type or a userdata too small to hold a pointer;
    // all of these end in the error below.
    lua_State* target = nullptr;
    // Light userdata is the pointer itself. Full userdata is a block that contains it, so its size
    // is checked (8 bytes on a 64-bit build) and the pointer is copied out.
    if (lua_type(mainState, 1) == LUA_TLIGHTUSERDATA)
        target = static_cast<lua_State*>(lua_touserdata(mainState, 1));
    else if (lua_type(mainState, 1) == LUA_TUSERDATA && lua_objlen(mainState, 1) >= sizeof(lua_State*))
        std::memcpy(&target, lua_touserdata(mainState, 1), sizeof target);
    if (!target)
        return luaL_error(mainState, "No script context for %s.", name);
    lua_getglobal(mainState, name);
    if (lua_isnil(mainState, -1))
    {
        // Removes the nil, so the library takes the same stack slot whether it was found or has
        // just been created.
        lua_pop(mainState, 1);
        lua_newtable(mainState);
        lua_pushvalue(mainState, -1);
        lua_setglobal(mainState, name);
        fill(mainState);
    }
    if (!lua_istable(mainState, -1))
        return luaL_error(mainState, "%s is not a table.", name);
    const int library = lua_gettop(mainState);
    // Without an environment for the target nothing is copied, but the library stays in the main
    // state for later contexts.
    if (LuaSystem::PushThreadEnvironment(mainState, target))
        LuaSystem::CopyTable(mainState, library);
    lua_settop(mainState, library - 1);
    return 0;
}

int InstallUIEnumsLibrary(lua_State* mainState)
{
    return InstallEnumLibrary(mainState, KilnUI::UIEnumsLibraryName(), &KilnUI::FillUIEnums);
}

int InstallAppUIEnumsLibrary(lua_State* mainState)
{
    return InstallEnumLibrary(mainState, App::AppUIEnumsLibraryName(), &App::FillAppUIEnums);
}

void InstallUIEnums(lua_State* mainState, LuaSystem::LuaThread* thread)
{
    // The target's state arrives as argument 1, where InstallEnumLibrary looks for it; the
    // function itself runs in the main state.
    LuaSystem::CProtectedCall(mainState, &InstallUIEnumsLibrary, thread->GetThread());
}

void InstallAppUIEnums(lua_State* mainState, LuaSystem::LuaThread* thread)
{
    LuaSystem::CProtectedCall(mainState, &InstallAppUIEnumsLibrary, thread->GetThread());
}

void InstallLuaEvents(lua_State*, LuaSystem::LuaThread* thread)
{
    LuaSystem::InstallLuaEvents(thread->GetThread());
}

void InstallBenchmark(lua_State* mainState, LuaSystem::LuaThread* thread)
{
    // Without application services the step adds nothing.
    if (ApplicationServices* app = ApplicationServices::Get())
        app->RegisterBenchmarkLua(mainState, thread->GetThread());
}

// FillThreadTable has already made the table when this runs, so scripts find an Automation table
// even without application services; it just gets no functions here.
void FillAutomationTable(lua_State* state)
{
    if (ApplicationServices* app = ApplicationServices::Get())
        app->RegisterAutomationLuaFunctions(state);
}

void InstallOmbrelLive(lua_State* mainState, LuaSystem::LuaThread* thread)
{
    LuaOmbrelLiveLibrary::Register(mainState, thread->GetThread());
}

int RegisterGameplayFunctions(lua_State* state)
{
    auto* bridge = static_cast<GameCore::IScriptBridge*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    // With the stack cleared, the globals table lands at index 1, the index handed to the bridge.
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    bridge->InstallLuaFunctions(state, 1);
    return 0;
}

// The gameplay library's own functions for a UI thread, once a game is on screen.
void InstallGameplayFunctions(lua_State*, LuaSystem::LuaThread* thread)
{
    const ApplicationServices* app = ApplicationServices::Get();
    // Contexts made outside a running game skip this step, so they do not get the functions later
    // unless the installation runs again.
    if (!app || !app->IsInGameView() || !GameCore::IsGameContextActive())
        return;
    GameCore::GameContext* context = GameCore::GetGameContext();
    if (!context)
        return;
    if (GameCore::IScriptBridge* bridge = context->GetScriptBridge())
    {
        // The protected call keeps a Lua error from jumping past the two Release calls below.
        LuaSystem::CProtectedCall(thread->GetThread(), &RegisterGameplayFunctions, bridge);
        bridge->Release();
    }
    // Released even when there was no bridge; the returns above happen before a context is held.
    context->Release();
}

// The rows run in array order. The leading numbers do not control it, and they repeat: eleven rows
// carry 17. A row added in the wrong place therefore runs at the wrong time whatever its number
// says.
const InstallStep* BuildSteps(size_t& count)
{
    using enum InstallKind;
    // Static, so the returned pointer stays valid after the call. The array is set up on the first
    // call, because some names come from functions.
    static const InstallStep kSteps[] = {
        {1, "SetupEnvironment", Installer, nullptr, nullptr, &SetupSandbox},
        {1, "InstallEvents", Installer, nullptr, nullptr, &InstallEventTables},
        {2, "DIra", Installer, nullptr, nullptr, &InstallDIra},
        {2, "StrategicView", Installer, nullptr, nullptr, &InstallStrategicViewGlobals},
        {3, "UI", Library, nullptr, &UILibrary::Create},
        {4, "UILens", Library, nullptr, &UILensLibrary::Create},
        {5, "SimUnitSystem", ThreadTable, &SimUnitSystem::RegisterLuaFunctions},
        {6, "AssetPreview", ThreadTable, &AssetPreview::RegisterLuaFunctions},
        {7, "NetGameCore", Installer, nullptr, nullptr, &InstallNetGameCore},
        {8, "GameConfiguration", ThreadTable, &GameCore::FillGameConfigurationTable},
        {9, "MapConfiguration", ThreadTable, &GameCore::FillMapConfigurationTable},
        {10, "UserConfiguration", ThreadTable, &GameCore::FillUserConfigurationTable},
        {11, "PlayerConfigurations", Installer, nullptr, nullptr, &InstallPlayerConfigurations},
        {12, "EnumTables", Installer, nullptr, nullptr, &InstallEnumTables},
        {13, "DirtyComponents", ThreadTable, &GameCore::FillDirtyComponentsTable},
        {14, "LuaEvents", Installer, nullptr, nullptr, &InstallLuaEvents},
        {15, KilnUI::UIEnumsLibraryName(), Installer, nullptr, nullptr, &InstallUIEnums},
        {16, AppUIEnumsLibraryName(), Installer, nullptr, nullptr, &InstallAppUIEnums},
        {17, "Search", Library, nullptr, &LuaSearchLibrary::Open},
        {17, "Achievements", Library, nullptr, &LuaAchievementsLibrary::Open},
        {17, "Input", Library, nullptr, &LuaInputLibrary::Open},
        {17, "Locale", Library, nullptr, &LuaLocaleLibrary::Open},
        {17, "Modding", Library, nullptr, &LuaModdingLibrary::Open},
        {17, "DB", Library, nullptr, &LuaDatabaseLibraries::OpenDB},
        {17, "GameInfo", Library, nullptr, &LuaDatabaseLibraries::OpenGameInfo},
        {17, "GlobalParameters", Library, nullptr, &LuaDatabaseLibraries::OpenGlobalParameters},
        {17, "Path", Library, nullptr, &LuaPathLibrary::Open},
        {17, "Options", Library, nullptr, &LuaOptionsLibrary::Open},
        {17, "Matchmaking", Library, nullptr, &LuaMatchmakingLibrary::Open},
        // Built once and left empty.
        {18, "LuaMatchmakingEnumsLibrary", MainStateTable, nullptr},
        {19, "Network", Library, nullptr, &LuaNetworkLibrary::Open},
        {20, "LuaNetworkEnumsLibrary", MainStateTable, &LuaNetworkEnums::Fill},
        {21, "Benchmark", Installer, nullptr, nullptr, &InstallBenchmark},
        {21, "Steam", Library, nullptr, &LuaSteamLibrary::Open},
        {21, "GameEvents", Installer, nullptr, nullptr, &GameEvents::InstallInContext},
        {22, "Automation", ThreadTable, &FillAutomationTable},
        {23, "OmbrelLive", Installer, nullptr, nullptr, &InstallOmbrelLive},
        {24, "GameplayFunctions", Installer, nullptr, nullptr, &InstallGameplayFunctions},
    };
    count = std::size(kSteps);
    return kSteps;
}

void FinishGameplayContext(lua_State*, LuaSystem::LuaThread* thread)
{
    // A virtual call, so the thread's class decides how the module is installed;
    // AppLuaScriptContext does it only when its thread exists.
    thread->InstallGameCore();
}

// Compared with BuildSteps, this leaves out the UI, network and configuration rows, among others,
// and adds GameCore near the end, before GameEvents. The enum rows use the same main-state tables
// as the general contexts, so whichever kind comes first builds them.
const InstallStep* BuildGameplaySteps(size_t& count)
{
    using enum InstallKind;
    static const InstallStep kSteps[] = {
        {1, "SetupEnvironment", Installer, nullptr, nullptr, &SetupSandbox},
        {2, "InstallEvents", Installer, nullptr, nullptr, &InstallEventTables},
        {3, "DIra", Installer, nullptr, nullptr, &InstallDIra},
        {4, "LuaEvents", Installer, nullptr, nullptr, &InstallLuaEvents},
        {5, KilnUI::UIEnumsLibraryName(), Installer, nullptr, nullptr, &InstallUIEnums},
        {6, AppUIEnumsLibraryName(), Installer, nullptr, nullptr, &InstallAppUIEnums},
        {7, "Achievements", Library, nullptr, &LuaAchievementsLibrary::Open},
        {7, "DB", Library, nullptr, &LuaDatabaseLibraries::OpenDB},
        {7, "GameInfo", Library, nullptr, &LuaDatabaseLibraries::OpenGameInfo},
        {7, "GlobalParameters", Library, nullptr, &LuaDatabaseLibraries::OpenGlobalParameters},
        {7, "Path", Library, nullptr, &LuaPathLibrary::Open},
        {7, "Locale", Library, nullptr, &LuaLocaleLibrary::Open},
        {8, "GameCore", Installer, nullptr, nullptr, &FinishGameplayContext},
        {9, "GameEvents", Installer, nullptr, nullptr, &GameEvents::InstallInContext},
    };
    count = std::size(kSteps);
    return kSteps;
}
} // namespace

const InstallStep* ContextInstallationSteps(size_t& count)
{
    return BuildSteps(count);
}

const InstallStep* GameplayContextInstallationSteps(size_t& count)
{
    return BuildGameplaySteps(count);
}

// Does nothing, and reports nothing, when the main state, the thread, its Lua state or the step
// table is null. A step returns no result, so one that fails inside a protected call does not stop
// those after it.
void RunContextInstallation(lua_State* mainState, LuaSystem::LuaThread* thread, const InstallStep* steps, size_t count)
{
    if (!mainState || !thread || !thread->GetThread() || !steps)
        return;
    // Held over the whole loop, so other users of the lock do not meet a half-installed context.
    // An end-of-frame collector step on another thread finds it taken and is skipped.
    LuaSystem::ScopedLock lock;
    for (size_t i = 0; i < count; ++i)
    {
        // Called before the step runs and with the lock held, so a step is reported even if it
        // then fails or installs nothing.
        if (g_listener)
            g_listener(g_listenerUser, steps[i]);
        RunStep(mainState, thread, steps[i]);
    }
}

// Changes function and user pointer together under the lock, so an installation on another thread
// does not pair the new function with the old pointer. A null listener turns the reports off.
void SetInstallationListener(InstallationListener listener, void* user)
{
    LuaSystem::ScopedLock lock;
    g_listener = listener;
    g_listenerUser = user;
}
} // namespace App
