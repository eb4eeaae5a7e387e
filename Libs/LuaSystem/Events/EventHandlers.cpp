#include "LuaSystem/Events/EventHandlers.h"

#include "LuaSystem/InternedNames.h"
#include "Platform/Format.h"
#include "Platform/NumberConversion.h"
#include "Platform/ProfileSpan.h"
#include "Platform/Time.h"

#include <cmath>

namespace LuaSystem
{
namespace LuaEvent
{
namespace
{
constexpr int kHandlers = lua_upvalueindex(1);
constexpr int kDispatchingKey = -1;
constexpr int kDirtyKey = -2;
constexpr double kSlowCallSeconds = 0.005;

// Absent or not a number reads as 0; otherwise truncated toward zero to 32 bits.
int32_t ReadWhole(lua_State* state, int index)
{
    if (lua_type(state, index) != LUA_TNUMBER)
        return 0;
    return Platform::TruncateToInt32(lua_tonumber(state, index));
}

int32_t ReadFlag(lua_State* state, int table, int key)
{
    lua_rawgeti(state, table, key);
    const int32_t value = ReadWhole(state, -1);
    lua_pop(state, 1);
    return value;
}

void WriteNumber(lua_State* state, int table, int key, double value)
{
    lua_pushnumber(state, value);
    lua_rawseti(state, table < 0 && table > LUA_REGISTRYINDEX ? table - 1 : table, key);
}

// The profiler scope name from the StateName value at the given index.
void FormatScopeName(lua_State* state, int stateName, char (&name)[256])
{
    const char* text = lua_isstring(state, stateName) ? lua_tostring(state, stateName) : "Unknown_Context";
    name[0] = 0;
    Platform::snprintf(name, sizeof name - 1, "LuaContext::%s", text);
}
} // namespace

int Add(lua_State* state, EnsureSubscribed subscribe)
{
    const auto position = static_cast<int32_t>(lua_objlen(state, kHandlers)) + 1;
    const int arguments = lua_gettop(state);
    if (arguments < 1 || arguments > 2)
        return luaL_error(state, "Invalid number of arguments. Add(function, [dispatch_count])");
    luaL_checktype(state, 1, LUA_TFUNCTION);

    luaL_checkstack(state, 4, "Add");
    int32_t count = -1;
    if (arguments == 2)
    {
        luaL_checktype(state, 2, LUA_TNUMBER);
        count = Platform::TruncateToInt32(lua_tonumber(state, 2));
        if (count == 0)
            return luaL_error(state, "Argument 2 must not be 0.");
    }
    if (count > 0)
    {
        lua_createtable(state, 2, 0);
        lua_pushvalue(state, 1);
        lua_rawseti(state, -2, 1);
        lua_pushnumber(state, count);
        lua_rawseti(state, -2, 2);
    }
    else
    {
        lua_pushvalue(state, 1);
    }
    lua_rawseti(state, kHandlers, position);

    lua_getfield(state, kHandlers, "event_handle");
    void* block = lua_touserdata(state, -1);
    if (block && subscribe)
        subscribe(state, block);
    lua_settop(state, 1);
    return 1;
}

int Dispatch(lua_State* state, std::atomic<uint64_t>* slowCalls, CompactStep compact)
{
    return DispatchOver(state, kHandlers, 1, slowCalls, compact);
}

namespace
{
// The handler calls and the end of a dispatch over the handler table at the absolute index
// handlers, with the n values from first on and the StateName value at stateName. With protectedCalls each handler
// runs in lua_pcall, and an error first puts an outermost flag back to 0 and then goes on
// unchanged; without, an error leaves at once through the caller's protected call.
int CallHandlers(lua_State* state, int handlers, int first, int n, int32_t length, int stateName, bool outermost,
                 bool protectedCalls, std::atomic<uint64_t>* slowCalls, CompactStep compact)
{
    // The slow-call limit in whole counter ticks (rounded up), so a handler's span is one
    // subtraction and one integer comparison. The counter's period is fixed once known. One
    // counter reading per handler: each span runs from the end of the previous one (the few
    // steps between them are counted in).
    static const int64_t slowTicks =
        Platform::ClampToInt64(std::ceil(kSlowCallSeconds / Platform::GetCounterPeriod()));
    int64_t mark = Platform::GetCounter();
    bool dirty = false;
    for (int32_t i = 1; i <= length; ++i)
    {
        lua_rawgeti(state, handlers, i);
        int32_t remaining = -1;
        int type = lua_type(state, -1);
        const bool counted = type == LUA_TTABLE;
        if (counted)
        {
            lua_rawgeti(state, -1, 2);
            remaining = ReadWhole(state, -1);
            lua_pop(state, 1);
            lua_rawgeti(state, -1, 1);
            type = lua_type(state, -1);
        }
        if (type != LUA_TFUNCTION)
        {
            lua_pop(state, counted ? 2 : 1);
            dirty = true;
            continue;
        }
        for (int value = first; value < first + n; ++value)
            lua_pushvalue(state, value);
        int failed = 0;
        if (protectedCalls)
            failed = lua_pcall(state, n, 0, 0);
        else
            lua_call(state, n, 0);
        const int64_t now = Platform::GetCounter();
        if (now - mark >= slowTicks)
        {
            char name[256];
            FormatScopeName(state, stateName, name);
            Platform::ReportProfileSpan(name, now - mark, kSlowCallSeconds, slowCalls);
        }
        mark = now;
        if (failed)
        {
            // The error goes on to the caller unchanged (the host reports it once, where it
            // is caught). An outermost dispatch first puts its flag back to 0, so the table
            // can still be compacted and its listener released.
            if (outermost)
                WriteNumber(state, handlers, kDispatchingKey, 0);
            return lua_error(state);
        }
        if (!counted)
            continue;
        if (remaining > 1)
        {
            WriteNumber(state, -1, 2, remaining - 1);
            lua_pop(state, 1);
        }
        else if (remaining == 1)
        {
            lua_pop(state, 1);
            lua_pushboolean(state, 0);
            lua_rawseti(state, handlers, i);
            dirty = true;
        }
        else
        {
            lua_pop(state, 1);
        }
    }

    lua_pop(state, 1);
    if (outermost)
    {
        WriteNumber(state, handlers, kDispatchingKey, 0);
        if (dirty)
            WriteNumber(state, handlers, kDirtyKey, 1);
    }
    if (compact)
        compact(state, handlers);
    return 0;
}

// The room a dispatch needs: the entry, its function, n copies and the StateName lookup; too
// many values raise "stack overflow" here rather than writing past the stack.
int CheckDispatchRoom(lua_State* state, int first)
{
    const int n = lua_gettop(state) - first + 1;
    luaL_checkstack(state, n + 3, "Dispatch");
    return n;
}

// One StateName lookup per dispatch, kept above the values; the scope name is formatted only
// for a handler slow enough to write its line.
int LookUpStateName(lua_State* state)
{
    GetInternedField(state, LUA_GLOBALSINDEX, InternedName::StateName);
    return lua_gettop(state);
}
} // namespace

int DispatchOver(lua_State* state, int handlers, int first, std::atomic<uint64_t>* slowCalls, CompactStep compact)
{
    const int n = CheckDispatchRoom(state, first);
    const auto length = static_cast<int32_t>(lua_objlen(state, handlers));
    // Looked up before the flags are touched: a lookup that raises leaves them as they were.
    const int stateName = LookUpStateName(state);
    const bool outermost = ReadFlag(state, handlers, kDispatchingKey) == 0;
    if (outermost)
        WriteNumber(state, handlers, kDispatchingKey, 1);
    return CallHandlers(state, handlers, first, n, length, stateName, outermost, true, slowCalls, compact);
}

DispatchClaim ClaimDispatch(lua_State* state, int handlers)
{
    lua_rawgeti(state, handlers, kDispatchingKey);
    const int type = lua_type(state, -1);
    const int32_t flag = ReadWhole(state, -1);
    lua_pop(state, 1);
    // Writing a key the table does not hold yet could allocate, and so raise.
    if (type == LUA_TNIL)
        return DispatchClaim::Unavailable;
    if (flag != 0)
        return DispatchClaim::Nested;
    WriteNumber(state, handlers, kDispatchingKey, 1);
    return DispatchClaim::Outermost;
}

void ReleaseFailedClaim(lua_State* state, int handlers)
{
    WriteNumber(state, handlers, kDispatchingKey, 0);
}

int DispatchClaimed(lua_State* state, int handlers, int first, bool outermost, std::atomic<uint64_t>* slowCalls,
                    CompactStep compact)
{
    const int n = CheckDispatchRoom(state, first);
    const auto length = static_cast<int32_t>(lua_objlen(state, handlers));
    const int stateName = LookUpStateName(state);
    return CallHandlers(state, handlers, first, n, length, stateName, outermost, false, slowCalls, compact);
}

// Entries are only marked here: a running dispatch keeps walking fixed positions, and the
// compaction squeezes them once no dispatch of the table runs.
int Remove(lua_State* state, CompactStep compact)
{
    if (lua_gettop(state) != 1)
        return luaL_error(state, "Invalid number of arguments. Remove(function)");
    luaL_checktype(state, 1, LUA_TFUNCTION);
    luaL_checkstack(state, 2, "Remove");
    const auto length = static_cast<int32_t>(lua_objlen(state, kHandlers));
    for (int32_t i = 1; i <= length; ++i)
    {
        lua_rawgeti(state, kHandlers, i);
        const bool match = lua_rawequal(state, -1, 1) != 0;
        lua_pop(state, 1);
        if (match)
        {
            lua_pushboolean(state, 0);
            lua_rawseti(state, kHandlers, i);
        }
    }
    WriteNumber(state, kHandlers, kDirtyKey, 1);
    if (compact)
        compact(state, kHandlers);
    return 0;
}

int RemoveAll(lua_State* state, CompactStep compact)
{
    luaL_checkstack(state, 2, "RemoveAll");
    const auto length = static_cast<int32_t>(lua_objlen(state, kHandlers));
    for (int32_t i = 1; i <= length; ++i)
    {
        lua_pushboolean(state, 0);
        lua_rawseti(state, kHandlers, i);
    }
    WriteNumber(state, kHandlers, kDirtyKey, 1);
    if (compact)
        compact(state, kHandlers);
    return 0;
}

void CompactHandlers(lua_State* state, int table, ReleaseHandle release)
{
    if (table < 0 && table > LUA_REGISTRYINDEX)
        table = lua_gettop(state) + table + 1;
    if (!lua_checkstack(state, 2))
        return;
    // The dirty flag first: a clean table, the common case, needs no second read.
    if (ReadFlag(state, table, kDirtyKey) == 0 || ReadFlag(state, table, kDispatchingKey) == 1)
        return;

    // Live entries move down over the removed ones; the tail behind them is cleared.
    const auto length = static_cast<int>(lua_objlen(state, table));
    int write = 0;
    for (int read = 1; read <= length; ++read)
    {
        lua_rawgeti(state, table, read);
        const bool removed = lua_type(state, -1) == LUA_TBOOLEAN;
        if (removed || write == 0)
        {
            lua_pop(state, 1);
            if (removed && write == 0)
                write = read;
            continue;
        }
        lua_rawseti(state, table, write++);
    }
    if (write != 0)
    {
        for (int position = write; position <= length; ++position)
        {
            lua_pushnil(state);
            lua_rawseti(state, table, position);
        }
    }

    if (lua_objlen(state, table) == 0 && release)
    {
        lua_getfield(state, table, "event_handle");
        void* block = lua_touserdata(state, -1);
        lua_pop(state, 1);
        if (block)
            release(block);
    }
    WriteNumber(state, table, kDirtyKey, 0);
}

void CompactHandlers(lua_State* state, int table)
{
    CompactHandlers(state, table, nullptr);
}
} // namespace LuaEvent
} // namespace LuaSystem
