/*
 * Looks up the key in the table and references the resulting string in m_Text before popping it,
 * so the collector cannot free the returned text.
 */
#include "LuaSystem/Lua/FieldRef.h"

#include "LuaSystem/Lua/Read.h"
#include "LuaSystem/LuaLock.h"
#include "LuaVM/LuaVM.h"

namespace Lua
{
const char* FieldRef::GetString() const
{
    m_Text.Release();
    const Object value = m_Table.GetField(m_Key);
    LuaSystem::ScopedLock lock;
    lua_State* state = value.GetState();
    if (!state || !value.Push())
        return nullptr;
    const char* text = ToStringAt(state, -1);
    if (text)
        m_Text.Reset(state, -1);
    lua_pop(state, 1);
    return text;
}
} // namespace Lua
