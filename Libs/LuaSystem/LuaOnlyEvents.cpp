/*
 * Implements named events between script contexts on plain Lua tables. Create gives the calling
 * thread an event object H and a handler list O, and appends O to the instance list shared by one
 * name. Add, Remove and RemoveAll change that one list, while Call walks the instance list and
 * dispatches to the lists it holds. A removed handler becomes false rather than nil, and Compact
 * closes the gaps when no dispatch runs over the list.
 */
#include "LuaSystem/LuaOnlyEvents.h"

#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/EventFactory.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "LuaSystem/NativeGuard.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaSystem/ThreadEnvironment.h"
#include "LuaVM/LuaVM.h"

namespace LuaSystem
{
namespace
{
// Special keys of a handler list.
constexpr int kDispatchMark = -1;
// The marks and the thread use negative keys, so lua_objlen and the loops that start at 1 do not
// see them as handlers.
constexpr int kCompactMark = -2;
constexpr int kHandlerThread = -100;

// A missing key reads as 0, so a new list counts as neither dispatching nor waiting for
// compaction.
double RawNumber(lua_State* state, int table, int key)
{
    lua_rawgeti(state, table, key);
    const double value = lua_isnumber(state, -1) ? lua_tonumber(state, -1) : 0.0;
    lua_pop(state, 1);
    return value;
}

void SetRawNumber(lua_State* state, int table, int key, double value)
{
    lua_pushnumber(state, value);
    lua_rawseti(state, table, key);
}

// Moves the live entries down over the retired (false) ones, unless a dispatch over the list
// is running or nothing is marked.
void Compact(lua_State* state, int list)
{
    // Moving entries during a dispatch would make its loop skip or repeat handlers. The compact
    // mark stays set in that case, and the Compact call at the end of the outermost dispatch does
    // the work.
    if (RawNumber(state, list, kDispatchMark) == 1.0 || RawNumber(state, list, kCompactMark) == 0.0)
        return;
    const int length = static_cast<int>(lua_objlen(state, list));
    int kept = 1;
    for (int i = 1; i <= length; ++i)
    {
        lua_rawgeti(state, list, i);
        if (lua_isboolean(state, -1))
        {
            lua_pop(state, 1);
            continue;
        }
        // For {f, false, g}, f stays in slot 1, the false is dropped and g moves from slot 3 to
        // slot 2.
        if (i != kept)
            lua_rawseti(state, list, kept);
        else
            lua_pop(state, 1);
        ++kept;
    }
    // Clears the slots left behind by the move, slot 3 in that example, so lua_objlen gives the
    // new length.
    for (int i = kept; i <= length; ++i)
    {
        lua_pushnil(state);
        lua_rawseti(state, list, i);
    }
    SetRawNumber(state, list, kCompactMark, 0);
}

// Calls the function on top of the stack with the `count` arguments starting at `first`, in
// the list's handler thread. A failing handler is reported and the dispatch goes on.
void CallHandler(lua_State* state, lua_State* handlerThread, int first, int count)
{
    if (!lua_checkstack(state, count + 1))
    {
        lua_pop(state, 1);
        return;
    }
    for (int i = 0; i < count; ++i)
        lua_pushvalue(state, first + i);
    lua_State* target = state;
    // Code already running in the handler thread, such as a handler that fires its own event
    // again, needs no move.
    if (handlerThread && handlerThread != state)
    {
        if (!lua_checkstack(handlerThread, count + 2))
        {
            lua_pop(state, count + 1);
            return;
        }
        lua_xmove(state, handlerThread, count + 1);
        target = handlerThread;
    }
    // The call is made without a message handler, so the error value alone is left on the target's
    // stack, to be reported and popped.
    if (const int code = lua_pcall(target, count, 0, 0); code != 0)
    {
        // Kept from the caller, but never silent.
        ReportCallError(target, code);
        lua_pop(target, 1);
    }
}

// Dispatches the arguments first..first+count-1 to the handler list at `list`.
void Dispatch(lua_State* state, int list, int first, int count)
{
    // A handler may fire the same event again. Only the outermost dispatch sets and clears the
    // mark, so an inner one cannot allow compaction while the outer loop still uses its slot
    // numbers.
    const bool outermost = RawNumber(state, list, kDispatchMark) == 0.0;
    if (outermost)
        SetRawNumber(state, list, kDispatchMark, 1);
    lua_rawgeti(state, list, kHandlerThread);
    lua_State* handlerThread = lua_tothread(state, -1);
    lua_pop(state, 1);

    bool retired = false;
    // The length is read once: a handler added during the dispatch lands behind it and waits for a
    // later dispatch.
    const int length = static_cast<int>(lua_objlen(state, list));
    for (int i = 1; i <= length; ++i)
    {
        lua_rawgeti(state, list, i);
        const int entry = lua_gettop(state);
        if (lua_isboolean(state, entry) && !lua_toboolean(state, entry))
            retired = true;
        else if (lua_isfunction(state, entry))
        {
            lua_pushvalue(state, entry);
            CallHandler(state, handlerThread, first, count);
        }
        else if (lua_istable(state, entry))
        {
            lua_rawgeti(state, entry, 1);
            if (lua_isfunction(state, -1))
                CallHandler(state, handlerThread, first, count);
            else
                lua_pop(state, 1);
            // The counter goes down after the call. With 2, the first dispatch stores 1; the
            // second finds 1 and writes false, so the handler runs twice.
            const double remaining = RawNumber(state, entry, 2);
            if (remaining == 1.0)
            {
                lua_pushboolean(state, 0);
                lua_rawseti(state, list, i);
                retired = true;
            }
            else if (remaining > 1.0)
                SetRawNumber(state, entry, 2, remaining - 1.0);
        }
        lua_settop(state, entry - 1);
    }

    if (outermost)
    {
        SetRawNumber(state, list, kDispatchMark, 0);
        if (retired)
            SetRawNumber(state, list, kCompactMark, 1);
    }
    Compact(state, list);
}

// Without a count, or with a negative one, the bare function is stored and stays until removed; a
// positive count is stored in a table with the function.
int Add(lua_State* state)
{
    const int count = lua_gettop(state);
    if (count < 1 || count > 2)
        return luaL_error(state, "Invalid number of arguments. Add(function, [dispatch_count])");
    luaL_checktype(state, 1, LUA_TFUNCTION);
    double dispatches = -1.0;
    if (count == 2)
    {
        dispatches = luaL_checknumber(state, 2);
        if (dispatches == 0.0)
            return luaL_error(state, "Argument 2 must not be 0.");
        // NaN is the only value unequal to itself. As a counter it would match neither test in
        // Dispatch and never run out.
        if (dispatches != dispatches)
            return luaL_error(state, "Argument 2 must not be NaN.");
    }
    const int list = lua_upvalueindex(1);
    const int slot = static_cast<int>(lua_objlen(state, list)) + 1;
    if (dispatches < 0.0)
        lua_pushvalue(state, 1);
    else
    {
        lua_createtable(state, 2, 0);
        lua_pushvalue(state, 1);
        lua_rawseti(state, -2, 1);
        lua_pushnumber(state, dispatches);
        lua_rawseti(state, -2, 2);
    }
    lua_rawseti(state, list, slot);
    lua_pushvalue(state, 1);
    return 1;
}

int Call(lua_State* state)
{
    const int count = lua_gettop(state);
    const int instances = lua_upvalueindex(1);
    // The lists are gathered first: a handler may create event objects of this name, and a
    // table must not gain keys while it is traversed.
    lua_pushnil(state);
    while (lua_next(state, instances))
    {
        if (lua_istable(state, -1) && lua_checkstack(state, 2))
        {
            lua_insert(state, -2); // the list stays below the key
            continue;
        }
        lua_pop(state, 1);
    }
    // With 2 arguments and 3 lists, the lists now occupy indices 3 to 5, and the arguments stay at
    // 1 and 2 for Dispatch to copy.
    const int lists = lua_gettop(state);
    for (int list = count + 1; list <= lists; ++list)
    {
        Dispatch(state, list, 1, count);
        lua_settop(state, lists);
    }
    lua_settop(state, count);
    return 0;
}

int Count(lua_State* state)
{
    lua_pushinteger(state, static_cast<lua_Integer>(lua_objlen(state, lua_upvalueindex(1))));
    return 1;
}

int Remove(lua_State* state)
{
    if (lua_gettop(state) != 1)
        return luaL_error(state, "Invalid number of arguments. Remove(function)");
    luaL_checktype(state, 1, LUA_TFUNCTION);
    const int list = lua_upvalueindex(1);
    const int length = static_cast<int>(lua_objlen(state, list));
    // The loop does not stop at the first match, so a function added twice leaves both slots.
    // Writing false keeps the other slots in place for a running dispatch.
    for (int i = 1; i <= length; ++i)
    {
        lua_rawgeti(state, list, i);
        const bool match = lua_rawequal(state, -1, 1) != 0;
        lua_pop(state, 1);
        if (match)
        {
            lua_pushboolean(state, 0);
            lua_rawseti(state, list, i);
        }
    }
    SetRawNumber(state, list, kCompactMark, 1);
    Compact(state, list);
    return 0;
}

int RemoveAll(lua_State* state)
{
    if (lua_gettop(state) != 0)
        return luaL_error(state, "Invalid number of arguments. RemoveAll()");
    const int list = lua_upvalueindex(1);
    const int length = static_cast<int>(lua_objlen(state, list));
    for (int i = 1; i <= length; ++i)
    {
        lua_pushboolean(state, 0);
        lua_rawseti(state, list, i);
    }
    SetRawNumber(state, list, kCompactMark, 1);
    Compact(state, list);
    return 0;
}

// H(...) calls H.Call(...) without H itself.
int MetaCall(lua_State* state)
{
    // For H(1, 2) the stack goes from H, 1, 2 to Call, 1, 2, and lua_call gets an argument count
    // of 3 - 1 = 2.
    lua_remove(state, 1);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, 0);
    return 0;
}

// Upvalue: the name's instance list E. Makes the event object of the calling thread.
int Create(lua_State* state)
{
    lua_newtable(state); // H
    const int object = lua_gettop(state);
    lua_newtable(state); // O
    const int list = lua_gettop(state);
    const int instances = lua_upvalueindex(1);
    lua_pushvalue(state, list);
    lua_rawseti(state, instances, static_cast<int>(lua_objlen(state, instances)) + 1);

    // Handlers run in a thread whose globals read and write through to the calling thread's.
    lua_newthread(state);
    lua_newtable(state);
    // The thread's own global table is empty, so a lookup misses and follows __index, and an
    // assignment to a missing key follows __newindex.
    lua_createtable(state, 0, 2);
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    lua_setfield(state, -2, "__index");
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    lua_setfield(state, -2, "__newindex");
    lua_setmetatable(state, -2);
    lua_setfenv(state, -2);
    lua_rawseti(state, list, kHandlerThread);

    struct Member
    {
        const char* name;
        lua_CFunction function;
        bool onInstances;
    };
    static constexpr Member kMembers[] = {{"Add", &Guarded<Add>, false},
                                          {"Call", &Guarded<Call>, true},
                                          {"Count", &Guarded<Count>, false},
                                          {"Remove", &Guarded<Remove>, false},
                                          {"RemoveAll", &Guarded<RemoveAll>, false}};
    // Call closes over the instance list to reach the other contexts; the rest close over this
    // thread's list alone.
    for (const Member& member : kMembers)
    {
        lua_pushvalue(state, member.onInstances ? instances : list);
        LuaVM::PushNamedCClosure(state, member.function, "func", 1);
        lua_setfield(state, object, member.name);
    }

    lua_createtable(state, 0, 2);
    // With a __metatable field, getmetatable returns this empty table and setmetatable raises an
    // error, so scripts cannot replace __call that way.
    lua_newtable(state);
    lua_setfield(state, -2, "__metatable");
    lua_getfield(state, object, "Call");
    LuaVM::PushNamedCClosure(state, &Guarded<MetaCall>, "lMetaCall", 1);
    lua_setfield(state, -2, "__call");
    lua_setmetatable(state, object);
    lua_settop(state, object);
    return 1;
}

int FactoryIndexer(lua_State* state)
{
    static constexpr EventIndexer kIndexer{"Lua-only event names must not be nil.", false, &Guarded<Create>,
                                           "LuaSystem::LuaOnlyEvent::lCreate"};
    return IndexEventFactory(state, kIndexer);
}

void PushFactory(lua_State* state)
{
    PushEventFactory(state, "LuaEventFactory", "LuaEvents", &Guarded<FactoryIndexer>);
}

int InstallBody(lua_State* state, void* data)
{
    PushFactory(state);
    const int factory = lua_gettop(state);
    if (!PushThreadEnvironment(state, static_cast<lua_State*>(data)))
        return luaL_error(state, "No environment for the thread of LuaEvents.");
    lua_newtable(state);
    lua_pushvalue(state, factory);
    lua_setmetatable(state, -2);
    lua_setfield(state, -2, "LuaEvents");
    lua_settop(state, factory - 1);
    return 0;
}
} // namespace

// Expects the name's instance list on top of the stack; the closure takes it as its upvalue, where
// Create reads it.
void PushLuaOnlyEventFactory(lua_State* state)
{
    LuaVM::PushNamedCClosure(state, &Guarded<Create>, "LuaSystem::LuaOnlyEvent::lCreate", 1);
}

bool InstallLuaEvents(lua_State* thread)
{
    LuaScriptSystem* system = LuaScriptSystem::Get();
    if (!system || !system->GetMainState() || !thread)
        return false;
    ScopedLock lock;
    return CallNative(system->GetMainState(), &InstallBody, thread, 0, 0);
}
} // namespace LuaSystem
