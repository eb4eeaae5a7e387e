#pragma once
// The lazily filled events table shared by `LuaEvents` and `GameEvents`: reading a name the
// thread has not seen asks the factory's indexer, which finds (or makes) the name's entry in a
// weak-valued name cache and builds the thread's event object over it.
#include "LuaVM/LuaVM.h"

namespace LuaSystem
{
struct EventIndexer
{
    const char* nameError;  // raised for a nil name
    bool rejectNaN;         // NaN names raise nameError too
    lua_CFunction create;   // pops nothing, takes the cache entry as upvalue, returns the object
    const char* createName; // the closure name of create
};

// Body of an indexer closure: (events table, name); upvalue 1 is the name cache. Stores the
// new object in the events table and returns it.
int IndexEventFactory(lua_State* state, const EventIndexer& indexer);

// Pushes the global factoryGlobal, creating it (closed metatable, indexer over a new name cache
// named "lEventFactoryIndexer") and the main state's eventsGlobal when missing.
void PushEventFactory(lua_State* state, const char* factoryGlobal, const char* eventsGlobal, lua_CFunction indexer);
} // namespace LuaSystem
