#pragma once
// Scripting's filler of ScriptingServices: forwards each member to AppLuaScriptSystem, the
// context installation, GameEvents and GameInfo. The application installs it for its whole life.
#include "App/GameCoreSupport/Context/ScriptingServices.h"

namespace App
{
class ScriptingServicesLocal final : public ScriptingServices
{
public:
    static void Install();
    static void Remove();

    lua_State* GetMainState() override;
    LuaSystem::LuaThread* CreateGameplayContext() override;
    void InstallGameplayContext(LuaSystem::LuaThread* context) override;
    bool CallGameEvent(const char* name, TypedDataVariantParameters* arguments, bool* result) override;
    bool AccumulateGameEvent(const char* name, TypedDataVariantParameters* arguments, float* result) override;
    bool AccumulateGameEventInt(const char* name, TypedDataVariantParameters* arguments, int32_t* result) override;
    bool TestAllGameEvent(const char* name, TypedDataVariantParameters* arguments, bool* result) override;
    bool TestAnyGameEvent(const char* name, TypedDataVariantParameters* arguments, bool* result) override;
    void RebuildGameInfo() override;
    void ReleaseGameData() override;
};
} // namespace App
