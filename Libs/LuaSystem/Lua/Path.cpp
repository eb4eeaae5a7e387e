/*
 * Keeps one working value on top of the stack: each step pushes the child and removes its parent,
 * so a walk of any depth adds a single value. The first segment is read from the table at the
 * index; later ones go to the step that fits their separator. Segments pass through one local
 * buffer because the steps need terminated text.
 */
#include "LuaSystem/Lua/Path.h"

#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"

#include <cstring>

namespace Lua
{
namespace
{
constexpr size_t kSegmentCapacity = 64;

// Copies [begin, end) cut to 63 characters.
void CopySegment(char* out, const char* begin, const char* end)
{
    size_t length = size_t(end - begin);
    if (length > kSegmentCapacity - 1)
        length = kSegmentCapacity - 1;
    std::memcpy(out, begin, length);
    out[length] = 0;
}

// Replaces the table on top by its field (metamethods apply); a non-indexable value gives nil.
void StepField(lua_State* state, const char* name)
{
    if (!lua_istable(state, -1) && !lua_isuserdata(state, -1) && !lua_isstring(state, -1))
    {
        lua_pop(state, 1);
        lua_pushnil(state);
        return;
    }
    lua_getfield(state, -1, name);
    lua_remove(state, -2);
}

void StepIndex(lua_State* state, const char* text)
{
    if (!lua_istable(state, -1))
    {
        lua_pop(state, 1);
        lua_pushnil(state);
        return;
    }
    const int64_t index = Platform::ParseInt64(text, nullptr);
    // Lua numbers are the keys; integers past 2^53 lose nothing that a table could hold.
    lua_pushnumber(state, lua_Number(index));
    // The raw read swaps the key for its value, leaving the table just beneath it for the removal.
    lua_rawget(state, -2);
    lua_remove(state, -2);
}
} // namespace

void GetByPath(lua_State* state, int index, const char* path)
{
    if (!path)
    {
        lua_pushnil(state);
        return;
    }
    // With three values on the stack, -1 becomes 3; pseudo-indices lie outside this range and stay
    // as they are.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(state) + index + 1;
    const char* firstEnd = std::strpbrk(path, ".[");
    if (!firstEnd)
    {
        // A plain name goes to Lua whole, without passing through the segment buffer.
        lua_getfield(state, index, path);
        return;
    }
    char segment[kSegmentCapacity];
    CopySegment(segment, path, firstEnd);
    lua_getfield(state, index, segment);
    const char* cursor = firstEnd;
    // For "a[2].b" the field a is already on top and the cursor is at '['; the loop reads index 2,
    // then field b, and stops at the terminator. A nil on the way ends the walk and stays as the
    // result.
    while (*cursor && !lua_isnil(state, -1))
    {
        if (*cursor == '[')
        {
            const char* begin = cursor + 1;
            const char* close = std::strchr(begin, ']');
            const char* end = close ? close : begin + std::strlen(begin);
            CopySegment(segment, begin, end);
            StepIndex(state, segment);
            // Without a closing bracket the rest of the path served as the index, so nothing is
            // left to walk.
            if (!close)
                break;
            cursor = close + 1;
            // Other text right after ']' ends the walk: "a[1]b" gives the value of a[1].
            if (*cursor != '.' && *cursor != '[')
                break;
        }
        else if (*cursor == '.')
        {
            const char* begin = cursor + 1;
            const char* end = std::strpbrk(begin, ".[");
            if (!end)
                end = begin + std::strlen(begin);
            CopySegment(segment, begin, end);
            StepField(state, segment);
            cursor = end;
        }
        else
        {
            break;
        }
    }
}

void GetGlobalField(lua_State* state, const char* name)
{
    if (!name)
    {
        lua_pushnil(state);
        return;
    }
    lua_getfield(state, LUA_GLOBALSINDEX, name);
}
} // namespace Lua
