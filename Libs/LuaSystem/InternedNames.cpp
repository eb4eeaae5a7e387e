#include "LuaSystem/InternedNames.h"

#include <cstddef>
#include <iterator>

namespace LuaSystem
{
namespace
{
constexpr const char* kNames[] = {"_Event", "Dispatch", "StateName", "event_handle"};
static_assert(std::size(kNames) == static_cast<size_t>(InternedName::EventHandle) + 1, "one text per name");

// Negative integer keys: luaL_ref only hands out positive ones (and uses 0 for its free list).
constexpr int kFirstKey = -7101;

int KeyOf(InternedName name)
{
    return kFirstKey - static_cast<int>(name);
}
} // namespace

void InstallInternedNames(lua_State* state)
{
    for (size_t i = 0; i < std::size(kNames); ++i)
    {
        lua_pushstring(state, kNames[i]);
        lua_rawseti(state, LUA_REGISTRYINDEX, KeyOf(static_cast<InternedName>(i)));
    }
}

bool PushInstalledName(lua_State* state, InternedName name)
{
    lua_rawgeti(state, LUA_REGISTRYINDEX, KeyOf(name));
    if (lua_type(state, -1) == LUA_TSTRING)
        return true;
    lua_pop(state, 1);
    return false;
}

void PushInternedName(lua_State* state, InternedName name)
{
    if (!PushInstalledName(state, name))
        lua_pushstring(state, kNames[static_cast<size_t>(name)]);
}

void GetInternedField(lua_State* state, int index, InternedName name)
{
    // A relative index moves down by one once the key is pushed; pseudo-indices stay.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        --index;
    PushInternedName(state, name);
    lua_gettable(state, index);
}
} // namespace LuaSystem
