/*
 * Runs the listed type callbacks against a state with the types table pushed first and the members
 * table above it, then drops whatever they left on the stack.
 */
#include "LuaSystem/Exposure/InstallTypes.h"

#include "LuaSystem/Exposure/Reflection.h"
#include "LuaSystem/Exposure/RegistrationCallbacks.h"

namespace TypeExposures
{
void InstallTypes(lua_State* state, int argument)
{
    const int top = lua_gettop(state);
    Lua::Reflection::PushExposedTypes(state);
    Lua::Reflection::PushExposedMembers(state);
    const RegistrationCallbacks& list = GetRegistrationCallbacks();
    for (uint64_t i = 0; i < list.m_uCount; ++i)
        list.m_aCallbacks[i](state, argument);
    lua_settop(state, top);
}
} // namespace TypeExposures
