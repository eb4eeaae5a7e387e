#pragma once
// The bodies of an event object's Add and Dispatch. Both run as closures whose one upvalue
// is the object's handler table:
//   [1..n]         handlers: a function, { function, remaining calls } or false (spent)
//   [-1]           1 while an outermost Dispatch of the table runs, 0 after it
//   [-2]           1 when false entries may be present, 0 after a compaction
//   event_handle   the handle userdata the native event knows the object by
#include "LuaVM/LuaVM.h"

#include <atomic>
#include <cstdint>

namespace LuaSystem
{
namespace LuaEvent
{
// Called by Add with the handle block after every store; subscribes the handle to its
// native event when it has no listener yet.
using EnsureSubscribed = void (*)(lua_State* state, void* handleBlock);
// Squeezes false entries out of the handler table at the given index.
using CompactStep = void (*)(lua_State* state, int handlerTable);

// Add(f) or Add(f, n): stores the handler (counted when n truncates to a positive number),
// subscribes the handle through subscribe and returns f.
int Add(lua_State* state, EnsureSubscribed subscribe);

// Calls every handler with the values on the stack, in order, each inside a
// "LuaContext::<StateName>" profiler scope counted in slowCalls, counts the limited ones
// down, and hands the table to compact at the end. Returns no results.
int Dispatch(lua_State* state, std::atomic<uint64_t>* slowCalls, CompactStep compact);
// The same over the handler table at the absolute index handlers, with the values from
// first to the top: a native delivery that already holds the table calls it without a
// second call into Lua.
int DispatchOver(lua_State* state, int handlers, int first, std::atomic<uint64_t>* slowCalls, CompactStep compact);

// A native delivery that runs its dispatch inside a protected call of its own can claim the
// dispatching flag before that call and so let the handlers run unprotected (one protected
// call per delivery instead of one per handler). The claim reads and writes only a key the
// table already holds: it neither allocates nor raises, so it may run outside a protected call.
enum class DispatchClaim
{
    Unavailable, // the table holds no flag yet: dispatch through DispatchOver instead
    Outermost,   // the flag read 0 and now reads 1
    Nested,      // a dispatch of the table runs already; the flag is left alone
};
DispatchClaim ClaimDispatch(lua_State* state, int handlers);
// Puts the flag of an outermost claim back to 0 when its dispatch ended in an error, after the
// protected call has returned (the same raw write of a present key).
void ReleaseFailedClaim(lua_State* state, int handlers);
// DispatchOver for a claimed table: the claim stands for the flag's read and write at the
// start, and each handler is called unprotected, so an error leaves at once through the
// caller's protected call (its scope neither counted nor logged). The end is the same.
int DispatchClaimed(lua_State* state, int handlers, int first, bool outermost, std::atomic<uint64_t>* slowCalls,
                    CompactStep compact);

// Remove(f): marks every entry that is f itself false (a counted entry stays), sets key -2
// and hands the table to compact. Exactly one argument, a function; returns no results.
int Remove(lua_State* state, CompactStep compact);
// RemoveAll(): marks every entry false, sets key -2 and hands the table to compact. Its
// arguments are ignored; returns no results.
int RemoveAll(lua_State* state, CompactStep compact);

// Takes an event handle block off its native event once no handler is left.
using ReleaseHandle = void (*)(void* handleBlock);

// Squeezes the false entries out of the handler table, keeping the order of the others,
// unless a Dispatch over the table runs (key -1 is 1) or nothing was removed since the last
// compaction (key -2 is 0); then clears key -2. When no handler is left it hands the
// "event_handle" block to release. Raw accesses only: raises nothing, calls no Lua code.
void CompactHandlers(lua_State* state, int handlerTable, ReleaseHandle release);
// The same for a table whose handle has no native listener to release.
void CompactHandlers(lua_State* state, int handlerTable);
} // namespace LuaEvent
} // namespace LuaSystem
