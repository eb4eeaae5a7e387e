/*
 * Pins a stack position so that later pushes do not shift its meaning: with five values, -1
 * becomes 5, while pseudo-indices stay as given.
 */
#include "LuaSystem/Lua/StackRef.h"

#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/LuaLock.h"
#include "LuaVM/LuaVM.h"

namespace Lua
{
StackRef::StackRef(lua_State* state, int index) : m_pState(state), m_iIndex(index)
{
    if (state && index < 0 && index > LUA_REGISTRYINDEX)
        m_iIndex = lua_gettop(state) + index + 1;
}

// The flag is only ever cleared, so one flag can gather several checks. The value is read from the
// stored state, but the report uses the state passed in.
void StackRef::CheckFunction(bool& ok, lua_State* state) const
{
    LuaSystem::ScopedLock lock;
    if (lua_isfunction(m_pState, m_iIndex))
        return;
    LuaSystem::ReportErrorWithCallstack(state, "Bad argument: Expected function but got %s",
                                        lua_typename(m_pState, lua_type(m_pState, m_iIndex)));
    ok = false;
}
} // namespace Lua
