#pragma once
// What the libraries below scripting read of it: the application script system's main state,
// a new gameplay script context with its installation rows, the native raises of GameEvents
// (each takes the UI lock as it enters Lua), and the GameInfo tables' rebuild and release.
// Scripting installs its filler with the application, so Get() is non-null exactly while the
// application exists; with none there, callers answer "no script system" (no context, no
// handler ran, nothing rebuilt).
#include <cstdint>

struct lua_State;
namespace LuaSystem
{
class LuaThread;
} // namespace LuaSystem
class TypedDataVariantParameters;

namespace App
{
class ScriptingServices
{
public:
    // The installed filler, or null.
    static ScriptingServices* Get();
    // Installs `services` (null removes the one installed); the caller keeps it alive.
    static void Install(ScriptingServices* services);

    // The application script system's main state, null without one.
    virtual lua_State* GetMainState() = 0;
    // A new context of the gameplay kind, owned by the caller; null when it failed.
    virtual LuaSystem::LuaThread* CreateGameplayContext() = 0;
    // Runs the gameplay context's installation rows for it.
    virtual void InstallGameplayContext(LuaSystem::LuaThread* context) = 0;

    // The native raises of the main state's GameEvents: each returns whether a handler ran
    // and gave a result (see GameEvents::Call and its siblings).
    virtual bool CallGameEvent(const char* name, TypedDataVariantParameters* arguments, bool* result) = 0;
    virtual bool AccumulateGameEvent(const char* name, TypedDataVariantParameters* arguments, float* result) = 0;
    virtual bool AccumulateGameEventInt(const char* name, TypedDataVariantParameters* arguments, int32_t* result) = 0;
    virtual bool TestAllGameEvent(const char* name, TypedDataVariantParameters* arguments, bool* result) = 0;
    virtual bool TestAnyGameEvent(const char* name, TypedDataVariantParameters* arguments, bool* result) = 0;

    // The content was rebuilt: GameInfo reads the gameplay database again.
    virtual void RebuildGameInfo() = 0;
    // The content is released: GameInfo empties and its rows are collected.
    virtual void ReleaseGameData() = 0;

protected:
    ~ScriptingServices() = default;
};
} // namespace App
