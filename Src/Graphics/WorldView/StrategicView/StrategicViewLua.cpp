/*
 * Lets scripts clear, load and fade the reference map through four Lua functions, which check
 * their argument count, convert the values and call the StrategicView_ReferenceMap functions. One
 * table pairs each name with its function and with another that describes its signature, and
 * installing walks that table. A call with the wrong argument count is reported and returns no
 * values.
 */
#include "Graphics/WorldView/StrategicView/StrategicViewLua.h"

#include "Graphics/WorldView/StrategicView/StrategicView.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaVM/LuaVM.h"
#include "Platform/Utf.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace
{
constexpr const char* kClearName = "StrategicView_ClearReferenceMap";
constexpr const char* kGetAlphaName = "StrategicView_GetReferenceMapAlpha";
constexpr const char* kSetName = "StrategicView_SetReferenceMap";
constexpr const char* kSetAlphaName = "StrategicView_SetReferenceMapAlpha";

bool TakesNoArguments(lua_State* state, const char* name)
{
    // A C function called from Lua starts with only its arguments on the stack, so the top is
    // their count. An explicit nil counts as one and is refused here.
    const int count = lua_gettop(state);
    if (count == 0)
        return true;
    LuaSystem::ReportError("%s could not be called: takes no arguments but received %i.", name, count);
    return false;
}

bool TakesOneArgument(lua_State* state, const char* name)
{
    const int count = lua_gettop(state);
    if (count == 1)
        return true;
    LuaSystem::ReportError("%s could not be called: requires 1 argument but received %i.", name, count);
    return false;
}

int ClearReferenceMap(lua_State* state)
{
    if (TakesNoArguments(state, kClearName))
        StrategicView_ReferenceMapClear();
    return 0;
}

int GetReferenceMapAlpha(lua_State* state)
{
    if (!TakesNoArguments(state, kGetAlphaName))
        return 0;
    lua_pushnumber(state, static_cast<lua_Number>(StrategicView_ReferenceMapGetAlpha()));
    return 1;
}

int SetReferenceMap(lua_State* state)
{
    if (!TakesOneArgument(state, kSetName))
        return 0;
    size_t length = 0;
    // Lua turns a number into text here and gives null for nil or a table. The conversion below
    // refuses null, so the script gets false.
    const char* text = lua_tolstring(state, 1, &length);
    FileSystem::PathBuffer path;
    // The order matters: the path is filled only once the conversion has succeeded.
    const bool loaded =
        StrategicView_ConvertScriptPath(text, length, path) && StrategicView_ReferenceMapSet(path.c_str());
    lua_pushboolean(state, loaded ? 1 : 0);
    return 1;
}

int SetReferenceMapAlpha(lua_State* state)
{
    if (!TakesOneArgument(state, kSetAlphaName))
        return 0;
    // A value Lua cannot read as a number becomes 0. Finite values outside 0 to 1 are passed on
    // unchanged.
    const float alpha = static_cast<float>(lua_tonumber(state, 1));
    // The shader takes the value as it stands: infinity or NaN would blot out the map.
    StrategicView_ReferenceMapSetAlpha(std::isfinite(alpha) ? alpha : 0.0f);
    return 0;
}

// With "bool", "const char" and "*" the text ends up as "bool StrategicView_SetReferenceMap( const
// char* )". The mark is read only when there is a parameter, so both may be null together.
int Describe(lua_State* state, const char* returnWord, const char* name, const char* parameter, const char* mark)
{
    char text[256];
    if (parameter == nullptr)
        std::snprintf(text, sizeof text, "%s%s %s( void )", returnWord, "", name);
    else
        std::snprintf(text, sizeof text, "%s%s %s( %s%s )", returnWord, "", name, parameter, mark);
    lua_pushstring(state, text);
    return 1;
}

int DescribeClear(lua_State* state)
{
    return Describe(state, "void", kClearName, nullptr, nullptr);
}
int DescribeGetAlpha(lua_State* state)
{
    return Describe(state, "float", kGetAlphaName, nullptr, nullptr);
}
int DescribeSet(lua_State* state)
{
    return Describe(state, "bool", kSetName, "const char", "*");
}
int DescribeSetAlpha(lua_State* state)
{
    return Describe(state, "void", kSetAlphaName, "float", "");
}

constexpr StrategicViewLuaGlobal kGlobals[] = {
    {kClearName, -1, &ClearReferenceMap, &DescribeClear},
    {kGetAlphaName, -1, &GetReferenceMapAlpha, &DescribeGetAlpha},
    {kSetName, -1, &SetReferenceMap, &DescribeSet},
    {kSetAlphaName, -1, &SetReferenceMapAlpha, &DescribeSetAlpha},
};
} // namespace

const StrategicViewLuaGlobal* StrategicView_GetLuaGlobals(size_t& count)
{
    count = std::size(kGlobals);
    return kGlobals;
}

void StrategicView_InstallLuaGlobals(lua_State* state)
{
    for (const StrategicViewLuaGlobal& global : kGlobals)
    {
        lua_pushcfunction(state, global.call);
        lua_setglobal(state, global.name);
    }
}

bool StrategicView_ConvertScriptPath(const char* text, size_t length, FileSystem::PathBuffer& out)
{
    // Lua strings may hold zero bytes, and a path read through c_str() would end at the first one.
    if (text == nullptr || length == 0 || std::memchr(text, 0, length) != nullptr)
        return false;
    size_t needed = 0;
    // With no destination the call only measures, so a path that is too long is refused before
    // anything is written to the fixed buffer.
    if (Platform::ConvertString(static_cast<char16_t*>(nullptr), 0, text, length, &needed) !=
            Platform::kConvertSizeOnly ||
        needed > FileSystem::PathBuffer::kMaxLength)
        return false;
    char16_t wide[FileSystem::PathBuffer::kCapacity];
    size_t written = 0;
    if (Platform::ConvertString(wide, std::size(wide), text, length, &written) != Platform::kConvertOk)
        return false;
    return out.Assign(wide, static_cast<uint32_t>(written));
}
