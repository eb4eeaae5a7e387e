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

    // The sandbox and DIra (the application's libraries are not installed yet).
    void InitializeContext(LuaSystem::LuaThread* thread) override;
    // The catalogs' full path of the file; the redirected path when no catalog holds it.
    bool ResolvePath(const char16_t* path, char16_t* out, uint32_t capacity) override;
    // Index 0: every catalogued "*.lua" file, newest catalog first; false for later indices.
    bool GetScriptFile(int32_t index, std::vector<std::u16string>& paths) override;
    // Stand-in: no end-of-frame step yet.
    void EndFrame() override;

    lua_State* GetLuaState() const { return GetMainState(); }
    // One incremental collection step of the main state (the caller holds the Lua lock).
    void CollectStep(int stepSize);

private:
    AppLuaScriptSystem();
};
} // namespace App
