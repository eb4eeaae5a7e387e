#pragma once
// Raising bound events from Lua: Call builds the event's record on its own frame, fills it
// with the event's reader and posts it to the queue of the event's system; CallImmediate
// builds the same record and hands it to the event's dispatch entry at once.
#include "App/Scripting/LuaEvents/EventReaders.h"
#include "LuaVM/LuaVM.h"

#include <cstddef>

namespace LuaSystem
{
namespace LuaEvent
{
// The bodies of one catalogue row (row order, as in LuaEventCatalogue.def).
lua_CFunction CallFunction(size_t row);
lua_CFunction CallImmediateFunction(size_t row);

// The reader a row's Call and CallImmediate use.
EventReader RowReader(size_t row);

// Builds the row's record as Call does before reading its arguments (every byte zero, then
// the initial values) into out; returns the payload's size (0 when the payload is empty or
// does not fit in capacity).
size_t BuildInitialRecord(size_t row, void* out, size_t capacity);
} // namespace LuaEvent
} // namespace LuaSystem
