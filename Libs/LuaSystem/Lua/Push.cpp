/*
 * Every push here leaves one value on the target stack, nil standing in for what cannot be
 * fetched, so callers can count their arguments without checking. The object, table and function
 * pushes differ only in the type and message they hand to PushChecked; PushString has its own path
 * because it may convert.
 */
#include "LuaSystem/Lua/Push.h"

#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/Lua/Object.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "LuaVM/LuaVM.h"

namespace Lua
{
namespace
{
// Pushes the handle's value onto `state`; false (nil pushed, message reported) when it
// cannot be fetched there.
void PushChecked(lua_State* state, const Object& object, int requiredType, const char* crossStateMessage)
{
    LuaSystem::ScopedLock lock;
    lua_State* owner = object.GetState();
    // An empty handle is an ordinary nil and is not reported.
    if (!owner)
    {
        lua_pushnil(state);
        return;
    }
    // A reference is just a number in one VM's registry; in another VM the same number would name
    // an unrelated value. The pointer comparison settles the common case before the VMs are
    // compared.
    if (object.GetOwnerState() != state && !LuaSystem::Vm::SameVm(owner, state))
    {
        LuaSystem::ReportError("%s", crossStateMessage);
        lua_pushnil(state);
        return;
    }
    if (!object.HasRef())
    {
        lua_pushnil(state);
        return;
    }
    lua_rawgeti(state, LUA_REGISTRYINDEX, object.GetRef());
    // The type is enforced only for handles made in this very thread; one from a sibling thread is
    // pushed whatever it holds.
    if (requiredType != LUA_TNONE && object.GetOwnerState() == state && lua_type(state, -1) != requiredType)
    {
        lua_pop(state, 1);
        lua_pushnil(state);
    }
}
} // namespace

void PushObject(lua_State* state, const Object& object)
{
    PushChecked(state, object, LUA_TNONE, "Can't push Lua value. It belongs to a different Lua state");
}

void PushTable(lua_State* state, const Object& table)
{
    PushChecked(state, table, LUA_TTABLE, "Can't push table. It belongs to a different Lua state");
}

void PushFunction(lua_State* state, const Object& function)
{
    PushChecked(state, function, LUA_TFUNCTION, "Can't push function. It belongs to a different Lua state");
}

void PushString(lua_State* state, const Object& object)
{
    LuaSystem::ScopedLock lock;
    if (object.GetState() && object.GetOwnerState() == state)
    {
        if (object.HasRef())
            lua_rawgeti(state, LUA_REGISTRYINDEX, object.GetRef());
        else
            lua_pushnil(state);
        // The nil of a handle without a reference also lands here and becomes the empty string,
        // while a number stays a number.
        if (lua_type(state, -1) != LUA_TSTRING && lua_type(state, -1) != LUA_TNUMBER)
        {
            lua_pop(state, 1);
            lua_pushliteral(state, "");
        }
        return;
    }
    if (!object.GetState())
    {
        lua_pushnil(state);
        return;
    }
    // From any other state only the text is carried over, so a number arrives as a string. The
    // explicit length keeps embedded zero bytes.
    const std::string text = object.ToString();
    lua_pushlstring(state, text.data(), text.size());
}
} // namespace Lua
