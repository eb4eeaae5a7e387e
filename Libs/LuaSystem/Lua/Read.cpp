#include "LuaSystem/Lua/Read.h"

#include "DataVariant/Data_TypedVariantManager.h"
#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"

#include <cmath>

namespace Lua
{
namespace
{
// A real stack slot or a pseudo-index the running function can reach.
bool IsReachable(lua_State* state, int index)
{
    const int top = lua_gettop(state);
    if (index > 0)
        return index <= top;
    if (index > LUA_REGISTRYINDEX)
        return -index <= top;
    if (index >= LUA_GLOBALSINDEX)
        return true;
    // Upvalues: only of a running C closure, and only those it has. Lua 5.1 reads a missing
    // upvalue out of bounds, so ask the closure itself.
    lua_Debug info{};
    if (!lua_getstack(state, 0, &info))
        return false;
    lua_getinfo(state, "fu", &info);
    const bool isC = lua_iscfunction(state, -1);
    lua_pop(state, 1);
    const int upvalue = LUA_GLOBALSINDEX - index;
    return isC && upvalue <= int(info.nups);
}

// A number, or a string Lua itself reads as a finite number ("7", " 7 ", "0x10"). Lua's
// reader takes "nan" and "inf" as numbers too; those stay names and are hashed.
bool NumberAt(lua_State* state, int index, double& value)
{
    const int type = lua_type(state, index);
    if (type == LUA_TNUMBER)
    {
        value = lua_tonumber(state, index);
        return true;
    }
    if (type != LUA_TSTRING || !lua_isnumber(state, index))
        return false;
    value = lua_tonumber(state, index);
    return std::isfinite(value);
}
} // namespace

int32_t HashFromNumber(double value)
{
    constexpr double kTwo31 = 2147483648.0;
    constexpr double kTwo32 = 4294967296.0;
    if (value >= kTwo31 && value < kTwo32 && value == double(int64_t(value)))
        return int32_t(uint32_t(int64_t(value)));
    return IntegerFromNumber(value);
}

int32_t IntegerFromNumber(double value)
{
    return Platform::ClampToInt32(value);
}

const char* ToStringAt(lua_State* state, int index)
{
    if (!state || index == 0 || !IsReachable(state, index))
        return nullptr;
    return lua_tostring(state, index);
}

int32_t ToTypeHashAt(lua_State* state, int index)
{
    if (!state || !IsReachable(state, index))
        return -1;
    double number = 0;
    if (NumberAt(state, index, number))
        return HashFromNumber(number);
    if (lua_type(state, index) == LUA_TSTRING)
    {
        const char* text = lua_tostring(state, index);
        return text[0] ? int32_t(Data::HashVariantKeyName(text)) : -1;
    }
    return -1;
}

int32_t ToHashAt(lua_State* state, int index)
{
    if (!state || !IsReachable(state, index))
        return 0;
    double number = 0;
    if (NumberAt(state, index, number))
        return HashFromNumber(number);
    if (lua_type(state, index) == LUA_TSTRING)
        return int32_t(Data::HashVariantKeyName(lua_tostring(state, index)));
    return 0;
}

void PushPlotXY(lua_State* state, int32_t x, int32_t y)
{
    lua_createtable(state, 0, 2);
    lua_pushnumber(state, x);
    lua_setfield(state, -2, "x");
    lua_pushnumber(state, y);
    lua_setfield(state, -2, "y");
}
} // namespace Lua
