#pragma once
// The bodies of an event object's Add and Dispatch. Both run as closures whose one upvalue
// is the object's handler table:
//   [1..n]         handlers: a function, { function, remaining calls } or false (spent)
//   event_handle   the handle userdata the native event knows the object by
// The table's two flags (a dispatch runs; false entries may be present) live in the handle
// block (DispatchFlags), not in the table: claiming and ending a dispatch touch no table.
#include "LuaSystem/Events/EventBinding.h"

#include <atomic>
#include <cstdint>

namespace LuaSystem
{
namespace LuaEvent
{
// Called by Add with the handle block after every store; subscribes the handle to its
// native event when it has no listener yet.
using EnsureSubscribed = void (*)(lua_State* state, void* handleBlock);
// Squeezes false entries out of the handler table at the given index, whose handle block
// (null when it has none) holds its flags.
using CompactStep = void (*)(lua_State* state, int handlerTable, void* handleBlock);

// The handle block of the value at index: a full userdata large enough for the flags, or null.
void* HandleBlockAt(lua_State* state, int index);
// The handle block of the handler table at index (its "event_handle", read raw), or null.
// Raises only the memory error, and only in a VM without the interned names.
void* FindHandleBlock(lua_State* state, int handlers);

// Add(f) or Add(f, n): stores the handler (counted when n truncates to a positive number),
// subscribes the handle through subscribe and returns f.
int Add(lua_State* state, EnsureSubscribed subscribe);

// Calls every handler with the values on the stack, in order, each timed against the slow
// limit of a "LuaContext::<StateName>" profiler scope counted in slowCalls, counts the limited
// ones down, and hands the table to compact at the end. Returns no results.
int Dispatch(lua_State* state, std::atomic<uint64_t>* slowCalls, CompactStep compact);
// The same over the handler table at the absolute index handlers, whose handle block is
// handleBlock, with the values from first to the top: a native delivery that already holds
// the table and its block calls it without a second call into Lua.
//
// Handlers are called unprotected: an error leaves at once through the caller's protected
// call (the failed call neither counted nor logged, later handlers skipped, counts kept). An
// outermost dispatch still puts its dispatching flag back to 0 on the way out, so the table
// can be compacted and its listener released afterwards. A table without a handle block has
// no flags: every dispatch of it runs as a nested one and it is never compacted.
int DispatchOver(lua_State* state, int handlers, int first, void* handleBlock, std::atomic<uint64_t>* slowCalls,
                 CompactStep compact);

// Remove(f): marks every entry that is f itself false (a counted entry stays), sets the
// dirty flag and hands the table to compact. Exactly one argument, a function; returns no
// results.
int Remove(lua_State* state, CompactStep compact);
// RemoveAll(): marks every entry false, sets the dirty flag and hands the table to compact.
// Its arguments are ignored; returns no results.
int RemoveAll(lua_State* state, CompactStep compact);

// Takes an event handle block off its native event once no handler is left.
using ReleaseHandle = void (*)(void* handleBlock);

// Squeezes the false entries out of the handler table, keeping the order of the others,
// unless a Dispatch over the table runs (dispatching flag 1), nothing was removed since the
// last compaction (dirty flag 0) or the table has no handle block; then clears the dirty
// flag. When no handler is left it hands the block to release. Raw accesses only: raises
// nothing, calls no Lua code.
void CompactHandlers(lua_State* state, int handlerTable, void* handleBlock, ReleaseHandle release);
// The same for a table whose handle has no native listener to release.
void CompactHandlers(lua_State* state, int handlerTable, void* handleBlock);
} // namespace LuaEvent
} // namespace LuaSystem
