#pragma once
// Native entries into Lua. Each one turns every failure into a report through the error
// sink in fixed forms, so no Lua error ever escapes into native code.
#include "LuaVM/LuaVM.h"

namespace LuaSystem
{
// lua_pcall without a message handler, under the Lua lock. On failure reports
// "Runtime Error: %s" (or the memory / error-handler / plain form) with the call stack,
// pops the message and returns false.
bool ProtectedCall(lua_State* state, int argumentCount, int resultCount);
// lua_cpcall under the Lua lock; failures are reported without call stack.
bool CProtectedCall(lua_State* state, lua_CFunction function, void* userData);
// True when the state is non-null and holds exactly `count` values. Nothing is reported.
bool CheckArgCount(lua_State* state, int count);
bool HasArgCount(lua_State* state, int count);

// Runs body(state, context) as a C function in a protected call without allocating a
// closure: the top `argumentCount` values become its arguments 1..n, and it must return
// `resultCount` values, which are left on the stack. On failure the error is reported (with
// the call stack when asked), nothing is left and false is returned.
using NativeBody = int (*)(lua_State* state, void* context);
bool CallNative(lua_State* state, NativeBody body, void* context, int argumentCount, int resultCount,
                bool withCallstack = false);
// The same for a caller that already holds the Lua lock (an event delivery takes it once).
bool CallNativeHoldingLock(lua_State* state, NativeBody body, void* context, int argumentCount, int resultCount,
                           bool withCallstack = false);
// luaL_ref of the value on top (popped), without ever raising: a free registry slot is
// reused directly, and only a registry that must grow is taken inside a protected call.
// LUA_NOREF when that fails (reported). The caller holds the Lua lock.
int TakeReference(lua_State* state);

// Puts the helper CallNative uses into the VM's registry (done once per VM).
void InstallNativeCaller(lua_State* state);
} // namespace LuaSystem
