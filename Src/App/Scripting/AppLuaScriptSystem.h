#pragma once
// Stand-in for the application's Lua script system, replaced by the Lua scripting host: it
// keeps no Lua state, so the garbage-collection job finds nothing to collect. Each call is
// appended to the stand-in trace.
struct lua_State;

namespace App
{
class AppLuaScriptSystem
{
public:
    static AppLuaScriptSystem* Create();
    static AppLuaScriptSystem* Get(); // the global, null when none
    static void Delete();             // deletes the global and clears it

    void EndFrame();
    lua_State* GetLuaState() const { return nullptr; }
    // One incremental collection step on the state (nothing without a state).
    void CollectStep(int stepSize);
};

// Stand-in for the store statistics object (requests the current statistics when built).
class SteamStats
{
public:
    SteamStats();
    ~SteamStats();
};

// Stand-in for the store controller's input wrapper over the input bindings.
class SteamControllerInput
{
public:
    SteamControllerInput();
    ~SteamControllerInput();
    void Update();
};
} // namespace App
