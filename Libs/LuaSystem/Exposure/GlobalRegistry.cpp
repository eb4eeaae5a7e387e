/*
 * Collects native functions and state callbacks in one process-wide list of fixed size, then
 * replays that list into a Lua state. The add calls must come before the install, since a state
 * receives only what is listed at that moment. Functions go in first, so the callbacks already
 * find them as globals.
 */
#include "LuaSystem/Exposure/GlobalRegistry.h"

#include "LuaSystem/Exposure/FunctionDescribers.h"
#include "LuaVM/LuaVM.h"

namespace TypeExposures
{
GlobalRegistry& GetGlobalRegistry()
{
    static GlobalRegistry s_Registry{};
    return s_Registry;
}

bool AddGlobalFunction(const char* name, LuaFunction thunk, LuaFunction describe)
{
    GlobalRegistry& registry = GetGlobalRegistry();
    if (!name || !thunk || registry.m_uEntryCount >= GlobalRegistry::kCapacity)
        return false;
    registry.m_aEntries[registry.m_uEntryCount] = {name, -1, thunk, describe};
    ++registry.m_uEntryCount;
    return true;
}

bool AddCallback(StateCallback callback)
{
    GlobalRegistry& registry = GetGlobalRegistry();
    if (!callback || registry.m_uCallbackCount >= GlobalRegistry::kCapacity)
        return false;
    registry.m_aCallbacks[registry.m_uCallbackCount++] = callback;
    return true;
}

void InstallGlobalFunctions(lua_State* state)
{
    const GlobalRegistry& registry = GetGlobalRegistry();
    for (uint64_t i = 0; i < registry.m_uEntryCount; ++i)
    {
        const GlobalEntry& entry = registry.m_aEntries[i];
        LuaVM::PushNamedCClosure(state, entry.m_pfnThunk, "kEntry.m_pfnThunk", 0);
        // The describer call leaves the closure on top, which is the value lua_setglobal then
        // takes; a null describer just skips this step.
        if (entry.m_pfnDescribe)
            RegisterFunctionDescriber(state, entry.m_pfnDescribe);
        lua_setglobal(state, entry.m_pName);
    }
    for (uint64_t i = 0; i < registry.m_uCallbackCount; ++i)
        registry.m_aCallbacks[i](state);
}
} // namespace TypeExposures
