/*
 * Gives scripts an include function that runs listed script files, picked by bare name or by Lua
 * pattern, plus a traceback function. RefreshIncludeFileList fills one Lua table with the UTF-8
 * paths the script system reports, and include holds that same table as its upvalue. Refreshing
 * therefore has to empty and refill the table in place, or include functions already installed
 * would go on with an old list. Installation runs the first refresh before it creates include.
 */
#include "LuaSystem/Include.h"

#include "LuaSystem/LuaScriptSystem.h"
#include "LuaSystem/NativeGuard.h"
#include "Platform/Utf.h"
#include "Platform/WideString.h"

#include <cstring>
#include <string>
#include <vector>

namespace LuaSystem
{
namespace
{
constexpr size_t kNameCapacity = 260;

// The file name without folder and extension, in UTF-16; false when it does not fit.
bool BareName(const char* path, size_t length, char16_t (&out)[kNameCapacity + 1])
{
    size_t start = 0;
    for (size_t i = 0; i < length; ++i)
        if (path[i] == '/' || path[i] == '\\')
            start = i + 1;
    // Searches back from the end for the last dot: for "ui/Menu.lua" start is 3 and the dot is at
    // 7, which leaves "Menu". A name without a dot keeps its full length.
    size_t end = length;
    for (size_t i = length; i > start; --i)
        if (path[i - 1] == '.')
        {
            end = i - 1;
            break;
        }
    // One UTF-16 unit needs at most 3 UTF-8 bytes, so a valid name beyond 1040 bytes cannot fit
    // and is refused before converting.
    if (end - start > kNameCapacity * 4)
        return false;
    size_t written = 0;
    if (Platform::ConvertString(static_cast<char16_t*>(nullptr), 0, path + start, end - start, &written) !=
            Platform::kConvertSizeOnly ||
        written > kNameCapacity)
        return false;
    // The length comparison refuses names with an embedded zero, which would otherwise compare
    // equal to their shorter front part.
    if (Platform::ConvertString(out, kNameCapacity + 1, path + start, end - start, &written) != 0 ||
        written > kNameCapacity || written != std::char_traits<char16_t>::length(out))
        return false;
    out[written] = 0;
    return true;
}

// Runs the listed file (UTF-8) in the calling thread; raises on failure.
void RunListedFile(lua_State* state, const char* path, size_t length)
{
    LuaScriptSystem* system = LuaScriptSystem::Get();
    if (!system)
        luaL_error(state, "An internal error has occurred.");
    // UTF-16 needs no more units than UTF-8 has bytes, so length + 1 leaves room for a terminator
    // too.
    std::u16string wide(length + 1, u'\0');
    size_t written = 0;
    if (Platform::ConvertString(wide.data(), wide.size(), path, length, &written) != 0)
        luaL_error(state, "Error opening/reading %s.", path);
    wide.resize(written);
    system->LoadFile(state, wide.c_str(), true);
}

// Returns a table unless an error is raised: empty when nothing matches, with one entry otherwise.
// Only the first listed file of that name runs, and case is ignored.
int IncludeByName(lua_State* state)
{
    size_t length = 0;
    const char* name = lua_tolstring(state, 1, &length);
    lua_newtable(state);
    const int result = lua_gettop(state);
    char16_t wanted[kNameCapacity + 1];
    if (!name || !BareName(name, length, wanted))
        return 1;
    const int count = int(lua_objlen(state, lua_upvalueindex(1)));
    for (int i = 1; i <= count; ++i)
    {
        lua_rawgeti(state, lua_upvalueindex(1), i);
        size_t entryLength = 0;
        const char* entry = lua_type(state, -1) == LUA_TSTRING ? lua_tolstring(state, -1, &entryLength) : nullptr;
        char16_t listed[kNameCapacity + 1];
        if (entry && BareName(entry, entryLength, listed) && Platform::wcsicmp(listed, wanted) == 0)
        {
            RunListedFile(state, entry, entryLength);
            // Keeps just the slot above the result table, where the listed path was pushed, and
            // drops what the run left beyond it; lua_rawseti then stores that slot.
            lua_settop(state, result + 1);
            lua_rawseti(state, result, 1);
            break;
        }
        lua_settop(state, result);
    }
    lua_settop(state, result);
    return 1;
}

// Calls string.find(path, pattern) on each listed path and runs those that match, in list order.
// The full path is tested, folder and extension included.
int IncludeByPattern(lua_State* state)
{
    lua_getglobal(state, "string");
    if (lua_isnil(state, -1))
        return luaL_error(state, "string.find must be a valid function.");
    lua_getfield(state, -1, "find");
    if (!lua_isfunction(state, -1))
        return luaL_error(state, "string.find must be a valid function.");
    const int find = lua_gettop(state);
    lua_newtable(state);
    const int result = lua_gettop(state);
    int appended = 0;
    const int count = int(lua_objlen(state, lua_upvalueindex(1)));
    for (int i = 1; i <= count; ++i)
    {
        lua_rawgeti(state, lua_upvalueindex(1), i);
        const int entry = lua_gettop(state);
        if (lua_type(state, entry) == LUA_TSTRING)
        {
            lua_pushvalue(state, find);
            lua_pushvalue(state, entry);
            lua_pushvalue(state, 1);
            lua_call(state, 2, 1);
            const bool matched = !lua_isnil(state, -1);
            lua_pop(state, 1);
            if (matched)
            {
                size_t entryLength = 0;
                const char* path = lua_tolstring(state, entry, &entryLength);
                RunListedFile(state, path, entryLength);
                lua_settop(state, entry);
                lua_rawseti(state, result, ++appended);
            }
        }
        lua_settop(state, result);
    }
    return 1;
}

int Include(lua_State* state)
{
    if (!lua_istable(state, lua_upvalueindex(1)))
        return luaL_error(state, "An internal error has occurred.");
    if (lua_toboolean(state, 2))
    {
        if (lua_type(state, 1) != LUA_TSTRING && lua_type(state, 1) != LUA_TNUMBER)
            return LuaVM::TypeError(state, 1, "string");
        // Fixes the argument count, so extra arguments cannot shift the slots used afterwards.
        lua_settop(state, 2);
        return IncludeByPattern(state);
    }
    lua_settop(state, 1);
    return IncludeByName(state);
}
} // namespace

int RefreshIncludeFileList(lua_State* state)
{
    lua_getglobal(state, "IncludeFileList");
    if (!lua_istable(state, -1))
    {
        lua_pop(state, 1);
        lua_newtable(state);
        lua_pushvalue(state, -1);
        lua_setglobal(state, "IncludeFileList");
    }
    const int list = lua_gettop(state);
    for (int i = int(lua_objlen(state, list)); i >= 1; --i)
    {
        lua_pushnil(state);
        lua_rawseti(state, list, i);
    }
    LuaScriptSystem* system = LuaScriptSystem::Get();
    if (!system)
        return 0;
    // The counter moves only when a path is stored, so skipped paths leave no gap and lua_objlen
    // stays reliable.
    int next = 1;
    std::vector<std::u16string> paths;
    for (int32_t index = 0; system->GetScriptFile(index, paths); ++index)
    {
        for (const std::u16string& path : paths)
        {
            size_t needed = 0;
            if (Platform::ConvertString(static_cast<char*>(nullptr), 0, path.data(), path.size(), &needed) !=
                Platform::kConvertSizeOnly)
                continue;
            std::string utf8(needed + 1, '\0');
            size_t written = 0;
            if (Platform::ConvertString(utf8.data(), utf8.size(), path.data(), path.size(), &written) != 0)
                continue;
            lua_pushlstring(state, utf8.data(), written);
            lua_rawseti(state, list, next++);
        }
        paths.clear();
    }
    return 0;
}

void InstallIncludeAndTraceback(lua_State* state, int environmentIndex)
{
    // The pushes below would shift a relative index, so it is made absolute first.
    if (environmentIndex < 0 && environmentIndex > LUA_REGISTRYINDEX)
        environmentIndex = lua_gettop(state) + environmentIndex + 1;
    lua_getglobal(state, "RefreshIncludeFileList");
    const bool missing = lua_isnil(state, -1);
    lua_pop(state, 1);
    if (missing)
    {
        LuaVM::PushNamedCClosure(state, &Guarded<RefreshIncludeFileList>, "lRefreshIncludeFileList", 0);
        lua_pushvalue(state, -1);
        lua_setglobal(state, "RefreshIncludeFileList");
        // Fills the list now, since include takes the table as its upvalue just below and raises
        // an error when that is not a table.
        lua_call(state, 0, 0);
    }
    lua_getglobal(state, "IncludeFileList");
    LuaVM::PushNamedCClosure(state, &Guarded<Include>, "lInclude", 1);
    lua_setfield(state, environmentIndex, "include");

    lua_getglobal(state, "debug");
    if (lua_istable(state, -1))
        lua_getfield(state, -1, "traceback");
    else
        lua_pushnil(state);
    if (!lua_isfunction(state, -1))
        luaL_error(state, "Cannot find debug.traceback method.");
    lua_setfield(state, environmentIndex, "traceback");
    lua_pop(state, 1);
}
} // namespace LuaSystem
