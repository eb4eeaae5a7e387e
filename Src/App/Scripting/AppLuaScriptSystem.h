#pragma once
// The application's script system: the Lua host with the application's collector settings.
// Create and Delete are recorded in the stand-in trace, which the shut-down order tests read.
#include "LuaSystem/LuaScriptSystem.h"

class TypedDataVariantParameters;

namespace App
{
class AppLuaScriptSystem : public LuaSystem::LuaScriptSystem
{
public:
    static AppLuaScriptSystem* Create();
    static AppLuaScriptSystem* Get(); // the global, null when none
    static void Delete();             // deletes the global and clears it

    // An application script thread (AppLuaScriptContext).
    LuaSystem::LuaThread* CreateContext(int32_t kind) override;
    // Gives the thread its libraries and tables in the application's order.
    void InitializeContext(LuaSystem::LuaThread* thread) override;
    // The catalogs' full path of the file; the redirected path when no catalog holds it.
    bool ResolvePath(const char16_t* path, char16_t* out, uint32_t capacity) override;
    // Index 0: every catalogued "*.lua" file, newest catalog first; index 1: nothing; false
    // for later indices.
    bool GetScriptFile(int32_t index, std::vector<std::u16string>& paths) override;
    // One collector step while the load-game view is current (see StepAtFrameEnd).
    void EndFrame() override;
    // The end-of-frame step: one incremental step of 500 when `loadGameViewCurrent`, the
    // Game Core is not running an update and the Lua lock is free at once; true when it
    // stepped. Never waits.
    bool StepAtFrameEnd(bool loadGameViewCurrent);
    // How many end-of-frame steps ran in this process (tests).
    static uint64_t FrameEndStepCount();

    lua_State* GetLuaState() const { return GetMainState(); }
    // One incremental collection step of the main state (the caller holds the Lua lock).
    void CollectStep(int stepSize);
    // Calls LuaEvents[name].Call in the main state with the list's values (none for a null
    // list); nothing for a null or unknown name. Any thread: takes the UI lock (when a UI
    // exists) before the Lua lock. Handler errors are reported, never returned (LuaEventCalls.cpp).
    void CallLuaEvent(const char* name, TypedDataVariantParameters* parameters);

private:
    AppLuaScriptSystem();
};
} // namespace App
