/*
 * Builds the event objects that scripts add handlers to and fire. Create makes an empty table,
 * CreateHandle builds its handler table with a callback thread and a native handle block,
 * AddMethods closes the methods over that handler table, and SetEventMetatable makes the object
 * callable. The order matters: AddMethods expects the handler table directly above the object, and
 * the metatable captures the Call that AddMethods has just set. The methods share their state
 * through the handler table, which is their one upvalue.
 */
#include "LuaSystem/Events/EventObject.h"

#include "LuaSystem/NativeGuard.h"

#include <cstring>

namespace LuaSystem
{
static_assert(LUA_GLOBALSINDEX == -10002 && lua_upvalueindex(1) == -10003,
              "the callback environment and the method closures rely on 5.1's pseudo-indices");

namespace
{
int PendingAdd(lua_State* state)
{
    return luaL_error(state, "Events.Add is not available yet");
}
int PendingCall(lua_State* state)
{
    return luaL_error(state, "Events.Call is not available yet");
}
int PendingCallImmediate(lua_State* state)
{
    return luaL_error(state, "Events.CallImmediate is not available yet");
}
int PendingDispatch(lua_State* state)
{
    return luaL_error(state, "Events.Dispatch is not available yet");
}
int PendingRemove(lua_State* state)
{
    return luaL_error(state, "Events.Remove is not available yet");
}
int PendingRemoveAll(lua_State* state)
{
    return luaL_error(state, "Events.RemoveAll is not available yet");
}

// Pops the value on top into table[key] without running metamethods. The caller's index is counted
// before the key is pushed, so a relative one moves down by one (-2 becomes -3), while absolute
// indices and pseudo-indices are used unchanged.
void RawSetField(lua_State* state, int table, const char* key)
{
    // value on top
    lua_pushstring(state, key);
    lua_insert(state, -2);
    lua_rawset(state, table < 0 && table > LUA_REGISTRYINDEX ? table - 1 : table);
}
} // namespace

namespace LuaEvent
{
const EventMethods& PendingEventMethods()
{
    // The initialiser is positional, so its order has to follow the fields of EventMethods; two
    // swapped bodies would still compile.
    static constexpr EventMethods kPending = {&Guarded<PendingAdd>,           &Guarded<PendingCall>,
                                              &Guarded<PendingCallImmediate>, &Guarded<PendingDispatch>,
                                              &Guarded<PendingRemove>,        &Guarded<PendingRemoveAll>};
    return kPending;
}

void CreateHandle(lua_State* state, int objectIndex, const EventHandleKind& kind, uint32_t row)
{
    luaL_checkstack(state, 8, "event handle");
    lua_createtable(state, 0, 2);
    const int handlers = lua_gettop(state);

    // The callback thread: its globals are { _Event = O } over the creating thread's globals.
    lua_State* thread = lua_newthread(state);
    const int threadIndex = lua_gettop(state);
    lua_createtable(state, 0, 1);
    lua_pushvalue(state, objectIndex);
    RawSetField(state, -2, "_Event");
    lua_createtable(state, 0, 2);
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    RawSetField(state, -2, "__index");
    // A new name assigned through these globals lands in the creating thread's globals. `_Event`
    // is a field of this table itself, so reading or assigning it never reaches them.
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    RawSetField(state, -2, "__newindex");
    lua_setmetatable(state, -2);
    lua_setfenv(state, threadIndex);
    lua_pushvalue(state, threadIndex);
    RawSetField(state, handlers, "callback_thread");

    // Room for the dispatch flags whatever the kind asks for; zeroed, they read idle and clean.
    const size_t blockSize = kind.blockSize < kMinimumHandleBlockSize ? kMinimumHandleBlockSize : kind.blockSize;
    void* block = lua_newuserdata(state, blockSize);
    std::memset(block, 0, blockSize);
    // The block receives a bare thread pointer, which the collector does not see; the thread is
    // already anchored under `callback_thread` by now.
    kind.initialise(block, thread, row);
    // The handle keeps its thread: a delivery can still reach the block until its __gc has
    // taken the listener off, and only the handler table would otherwise hold the thread.
    lua_createtable(state, 1, 0);
    lua_pushvalue(state, threadIndex);
    lua_rawseti(state, -2, 1);
    lua_setfenv(state, -2);
    lua_createtable(state, 0, 1);
    LuaVM::PushNamedCClosure(state, kind.destroy, "Handle::lDestroy", 0);
    // Attached only after initialise has run, so a collection cannot hand destroy a block that was
    // never set up.
    RawSetField(state, -2, "__gc");
    lua_setmetatable(state, -2);
    // FindHandleBlock looks the block up under this key for Add, Dispatch and the removals;
    // without it the table has no flags and is never compacted.
    RawSetField(state, handlers, "event_handle");

    lua_settop(state, handlers);
}

void AddMethods(lua_State* state, const EventMethods& methods)
{
    struct Method
    {
        const char* name;
        lua_CFunction function;
    };
    const Method list[] = {{"Add", methods.add},
                           {"Call", methods.call},
                           {"CallImmediate", methods.callImmediate},
                           {"Count", &Guarded<lCount>},
                           {"Dispatch", methods.dispatch},
                           {"Remove", methods.remove},
                           {"RemoveAll", methods.removeAll}};
    luaL_checkstack(state, 3, "event methods");
    const int handlers = lua_gettop(state);
    const int object = handlers - 1;
    for (const Method& method : list)
    {
        // Each closure has its own upvalue slot, but all refer to the same table, so a handler
        // stored by Add is seen at once by Count and Dispatch.
        lua_pushvalue(state, handlers);
        LuaVM::PushNamedCClosure(state, method.function, "func", 1);
        RawSetField(state, object, method.name);
    }
}

int Create(lua_State* state, const EventHandleKind& kind, uint32_t row, const EventMethods& methods)
{
    luaL_checkstack(state, 4, "event object");
    // The object has to exist before its handle, because the callback thread's globals refer to it
    // as `_Event`.
    lua_createtable(state, 0, 0);
    CreateHandle(state, lua_gettop(state), kind, row);
    AddMethods(state, methods);
    lua_pop(state, 1);
    SetEventMetatable(state);
    return 1;
}

// Entries already marked false still count until compaction: with three handlers, one of them
// removed during a dispatch, the result stays 3 until that dispatch has ended and the table is
// squeezed.
int lCount(lua_State* state)
{
    const auto length = static_cast<uint32_t>(lua_objlen(state, lua_upvalueindex(1)));
    lua_pushnumber(state, static_cast<int32_t>(length));
    return 1;
}
} // namespace LuaEvent

void SetEventMetatable(lua_State* state)
{
    luaL_checkstack(state, 4, "event metatable");
    const int object = lua_gettop(state);
    lua_createtable(state, 0, 2);
    lua_newtable(state);
    RawSetField(state, -2, "__metatable");
    // Read once, here: assigning another function to O.Call later changes O.Call(...) but not
    // O(...).
    lua_getfield(state, object, "Call");
    LuaVM::PushNamedCClosure(state, &Guarded<lMetaCall>, "lMetaCall", 1);
    RawSetField(state, -2, "__call");
    lua_setmetatable(state, object);
}

// Lua passes the called object as the first argument. For O(5, 6) top is 3; Call replaces O in
// slot 1 and is called with the 2 values above it. With an empty stack there is no slot to
// replace, and Call runs without arguments.
int lMetaCall(lua_State* state)
{
    const int top = lua_gettop(state);
    luaL_checkstack(state, 1, "event call");
    lua_pushvalue(state, lua_upvalueindex(1));
    if (top > 0)
        lua_replace(state, 1); // the object's slot takes the function
    lua_call(state, top > 0 ? top - 1 : 0, 0);
    return 0;
}
} // namespace LuaSystem
