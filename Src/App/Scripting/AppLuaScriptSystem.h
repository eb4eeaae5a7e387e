#pragma once
// The application's script system: the Lua host with the application's collector settings.
// Create and Delete are recorded in the stand-in trace, which the shut-down order tests read.
#include "LuaSystem/LuaScriptSystem.h"

namespace App
{
class AppLuaScriptSystem : public LuaSystem::LuaScriptSystem
{
public:
    static AppLuaScriptSystem* Create();
    static AppLuaScriptSystem* Get(); // the global, null when none
    static void Delete();             // deletes the global and clears it

    // Stand-ins until the sandbox and the application's libraries exist: the base set-up,
    // the path redirector, no script list, and no end-of-frame step.
    void InitializeContext(LuaSystem::LuaThread* thread) override;
    bool ResolvePath(const char16_t* path, char16_t* out, uint32_t capacity) override;
    bool GetScriptFile(int32_t index, std::vector<std::u16string>& paths) override;
    void EndFrame() override;

    lua_State* GetLuaState() const { return GetMainState(); }
    // One incremental collection step of the main state (the caller holds the Lua lock).
    void CollectStep(int stepSize);

private:
    AppLuaScriptSystem();
};
} // namespace App
