/*
 * Forwards both install requests to the LuaSystem functions with the context's own thread, and
 * does nothing while that thread is null.
 */
#include "App/Scripting/AppLuaScriptContext.h"

#include "App/GameCoreSupport/Host/GameCoreLua.h"
#include "App/Scripting/LuaEvents/InstallEvents.h"

namespace App
{
void AppLuaScriptContext::InstallEvents(uint32_t mask)
{
    if (m_pThread)
        (void)LuaSystem::InstallEvents(m_pThread, mask); // failures are reported inside
}

void AppLuaScriptContext::InstallGameCore()
{
    if (m_pThread)
        LuaSystem::InstallGameCore(m_pThread);
}
} // namespace App
