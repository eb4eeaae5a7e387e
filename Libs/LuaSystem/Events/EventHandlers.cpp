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
constexpr double kSlowCallSeconds = 0.005;

// Absent or not a number reads as 0; otherwise truncated toward zero to 32 bits.
int32_t ReadWhole(lua_State* state, int index)
{
    if (lua_type(state, index) != LUA_TNUMBER)
        return 0;
    return Platform::TruncateToInt32(lua_tonumber(state, index));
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

// The dispatching flag of an outermost dispatch: 1 from construction, back to 0 at End or,
// when a handler's error unwinds the dispatch (Lua errors are C++ exceptions here), in the
// destructor. Null flags (a nested dispatch, a table without a block) are left alone.
class OutermostDispatch
{
public:
    explicit OutermostDispatch(DispatchFlags* flags) : m_pFlags(flags)
    {
        if (m_pFlags)
            m_pFlags->dispatching = 1;
    }
    ~OutermostDispatch() { End(); }
    OutermostDispatch(const OutermostDispatch&) = delete;
    OutermostDispatch& operator=(const OutermostDispatch&) = delete;

    void End()
    {
        if (m_pFlags)
            m_pFlags->dispatching = 0;
        m_pFlags = nullptr;
    }

private:
    DispatchFlags* m_pFlags;
};
} // namespace

void* HandleBlockAt(lua_State* state, int index)
{
    if (lua_type(state, index) != LUA_TUSERDATA ||
        lua_objlen(state, index) < kDispatchFlagsOffset + sizeof(DispatchFlags))
        return nullptr;
    return lua_touserdata(state, index);
}

void* FindHandleBlock(lua_State* state, int handlers)
{
    if (handlers < 0 && handlers > LUA_REGISTRYINDEX)
        --handlers; // below the pushed key
    PushInternedName(state, InternedName::EventHandle);
    lua_rawget(state, handlers);
    void* block = HandleBlockAt(state, -1);
    lua_pop(state, 1);
    return block;
}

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

    void* block = FindHandleBlock(state, kHandlers);
    if (block && subscribe)
        subscribe(state, block);
    lua_settop(state, 1);
    return 1;
}

int Dispatch(lua_State* state, std::atomic<uint64_t>* slowCalls, CompactStep compact)
{
    luaL_checkstack(state, 1, "Dispatch");
    void* block = FindHandleBlock(state, kHandlers);
    return DispatchOver(state, kHandlers, 1, block, slowCalls, compact);
}

int DispatchOver(lua_State* state, int handlers, int first, void* handleBlock, std::atomic<uint64_t>* slowCalls,
                 CompactStep compact)
{
    // Room for the entry, its function, n copies and the StateName lookup; too many values
    // raise "stack overflow" here rather than writing past the stack.
    const int n = lua_gettop(state) - first + 1;
    luaL_checkstack(state, n + 3, "Dispatch");
    const auto length = static_cast<int32_t>(lua_objlen(state, handlers));
    // One StateName lookup per dispatch, kept above the values, made before the flags are
    // touched: a lookup that raises leaves them as they were. The scope name is formatted
    // only for a handler slow enough to write its line.
    GetInternedField(state, LUA_GLOBALSINDEX, InternedName::StateName);
    const int stateName = lua_gettop(state);

    DispatchFlags* flags = handleBlock ? FlagsOf(handleBlock) : nullptr;
    const bool outermost = flags && flags->dispatching == 0;
    OutermostDispatch scope(outermost ? flags : nullptr);

    // The slow-call limit in whole counter ticks (rounded up), so a handler's span is one
    // subtraction and one integer comparison. The counter's period is fixed once known. One
    // counter reading per handler: each span runs from the end of the previous one (the few
    // steps between them are counted in).
    static const int64_t slowTicks = Platform::ClampToInt64(std::ceil(kSlowCallSeconds / Platform::GetCounterPeriod()));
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
        lua_call(state, n, 0);
        const int64_t now = Platform::GetCounter();
        if (now - mark >= slowTicks)
        {
            char name[256];
            FormatScopeName(state, stateName, name);
            Platform::ReportProfileSpan(name, now - mark, kSlowCallSeconds, slowCalls);
        }
        mark = now;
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
        scope.End();
        if (dirty)
            flags->dirty = 1;
    }
    if (compact)
        compact(state, handlers, handleBlock);
    return 0;
}

namespace
{
void MarkDirty(void* block)
{
    if (block)
        FlagsOf(block)->dirty = 1;
}
} // namespace

// Entries are only marked here: a running dispatch keeps walking fixed positions, and the
// compaction squeezes them once no dispatch of the table runs.
int Remove(lua_State* state, CompactStep compact)
{
    if (lua_gettop(state) != 1)
        return luaL_error(state, "Invalid number of arguments. Remove(function)");
    luaL_checktype(state, 1, LUA_TFUNCTION);
    luaL_checkstack(state, 2, "Remove");
    void* block = FindHandleBlock(state, kHandlers);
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
    MarkDirty(block);
    if (compact)
        compact(state, kHandlers, block);
    return 0;
}

int RemoveAll(lua_State* state, CompactStep compact)
{
    luaL_checkstack(state, 2, "RemoveAll");
    void* block = FindHandleBlock(state, kHandlers);
    const auto length = static_cast<int32_t>(lua_objlen(state, kHandlers));
    for (int32_t i = 1; i <= length; ++i)
    {
        lua_pushboolean(state, 0);
        lua_rawseti(state, kHandlers, i);
    }
    MarkDirty(block);
    if (compact)
        compact(state, kHandlers, block);
    return 0;
}

void CompactHandlers(lua_State* state, int table, void* block, ReleaseHandle release)
{
    // The dirty flag first: a clean table, the common case, needs nothing more.
    DispatchFlags* flags = block ? FlagsOf(block) : nullptr;
    if (!flags || flags->dirty == 0 || flags->dispatching == 1)
        return;
    if (table < 0 && table > LUA_REGISTRYINDEX)
        table = lua_gettop(state) + table + 1;
    if (!lua_checkstack(state, 2))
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
        release(block);
    flags->dirty = 0;
}

void CompactHandlers(lua_State* state, int table, void* block)
{
    CompactHandlers(state, table, block, nullptr);
}
} // namespace LuaEvent
} // namespace LuaSystem
