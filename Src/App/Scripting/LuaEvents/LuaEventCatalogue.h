#pragma once
// The bound-event catalogue: one row per native event that scripts reach through `Events`
// (the rows are in LuaEventCatalogue.def), and the registrars that fill a factory table.
#include <cstddef>
#include <cstdint>

struct lua_State;

namespace LuaSystem
{
enum class BoundEventSystem : uint8_t
{
    GameCore,
    LocalMachine,
    Serial,
    Sequence,
    UI,
};

struct LuaEventRow
{
    const char* luaName;     // "TurnBegin"
    const char* eventName;   // "GameCoreEvent::TurnBegin"
    const char* factoryName; // "(LuaSystem::LuaEvent<GameCoreEvent::TurnBegin, AppLuaEventBaseHandle>::lCreate)"
    BoundEventSystem system;
    uint32_t id;          // the event's number in its system
    uint32_t recordSize;  // bytes of one queued record
    uint32_t signature;   // what handlers receive, 0..79
    uint32_t payloadSize; // bytes of the payload a listener receives (0: none)
    uint8_t reader;       // LuaEvent::EventReader of Call and CallImmediate (0: none)
};

// Every row of the table, in its order.
size_t LuaEventRowCount();
const LuaEventRow& GetLuaEventRow(size_t index);
// Handler calls of the row's Dispatch that took 5 ms or more, across every state.
uint64_t LuaEventSlowCalls(size_t index);
// The Dispatch function of the row's objects (every object's closure runs it over its own
// handler table), or null past the last row.
using DispatchFunction = int (*)(lua_State* state);
DispatchFunction LuaEventDispatchFunction(size_t index);
// What that function does, over the handler table at the absolute index handlers, whose
// handle block (its flags) is handleBlock, with the values from first to the top.
int DispatchLuaEventRow(lua_State* state, size_t index, int handlers, int first, void* handleBlock);
// The row of a Lua name, or null.
const LuaEventRow* FindLuaEventRow(const char* luaName);

// Each adds its rows to the factory table on top of the stack (raw), as closures without
// upvalues named by the row's factory name; the stack is left as found.
void RegisterLocalMachineAndSequenceEvents(lua_State* state);
void RegisterSerialEvents(lua_State* state);
void RegisterLocalMachineAndUIEvents(lua_State* state);
void RegisterGameCoreEvents(lua_State* state);
// "LuaEvent": the Lua-only event factory over a new weak-valued instance list.
void RegisterLuaOnlyEventFactory(lua_State* state);
} // namespace LuaSystem
