#pragma once
// `GameEvents`: events known only by name. Every script context has its own `GameEvents`
// table; indexing it with a name gives that context's entry (Add, Count, Remove, RemoveAll
// and the raises Call, TestAll, TestAny, Accumulate, AccumulateINT). A raise reaches the
// handlers of every context. The gameplay library raises through the native calls below,
// also from its own thread.
#include "App/GameCoreSupport/Host/Lua/ScriptUILock.h"

#include <cstdint>

struct lua_State;

namespace LuaSystem
{
class LuaThread;
}

class TypedDataVariantParameters;

namespace GameEvents
{
// Gives the context thread a new, empty `GameEvents` (creating the shared factory and the
// main state's `GameEvents` first). False when it failed (reported).
bool Install(lua_State* thread);
// The same as a context installation step.
void InstallInContext(lua_State* mainState, LuaSystem::LuaThread* thread);

// Native raises of the main state's `GameEvents`: each returns whether a handler ran and
// gave a result. Call sets *result to false first, then to the answer; TestAll/TestAny set it
// to the answer only when there is one; the sums add the answer to *result.
bool Call(const char* name, TypedDataVariantParameters* arguments, bool* result);
bool CallAccumulate(const char* name, TypedDataVariantParameters* arguments, float* result);
bool CallAccumulateINT(const char* name, TypedDataVariantParameters* arguments, int32_t* result);
bool CallTestAll(const char* name, TypedDataVariantParameters* arguments, bool* result);
bool CallTestAny(const char* name, TypedDataVariantParameters* arguments, bool* result);
} // namespace GameEvents
