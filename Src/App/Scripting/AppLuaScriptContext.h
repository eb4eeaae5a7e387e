#pragma once
// The application's script thread: a thread that also receives the native event systems'
// `Events` tables and, on request, the `GameCore` module.
#include "LuaSystem/LuaThread.h"

namespace App
{
class AppLuaScriptContext : public LuaSystem::LuaThread
{
public:
    explicit AppLuaScriptContext(int32_t kind) : LuaSystem::LuaThread(kind) {}

    void InstallEvents(uint32_t mask) override;
    void InstallGameCore() override;
};
} // namespace App
