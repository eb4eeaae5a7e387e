#pragma once
// Pushing a game-core event's payload as the arguments its Lua handlers receive. One layout
// per payload shape (GameCoreEventArgs.def); the values go straight onto the Lua stack.
#include <cstddef>
#include <cstdint>
#include <string_view>

struct lua_State;

namespace Lua
{
enum class EventArgLayout : uint8_t
{
#define EVENT_ARG_LAYOUT(id, args) id,
#include "App/GameCoreSupport/Host/Lua/GameCoreEventArgs.def"
    Count
};

// The layout's arguments as "kind offset" words ("s8 i12 i16 i20"); "" out of range.
const char* EventArgLayoutArgs(EventArgLayout layout);
// The layout of a game-core event; false for an event scripts do not receive arguments of.
bool FindEventArgLayout(std::string_view eventName, EventArgLayout& layout);
// Pushes the payload's arguments and returns how many were pushed. A null payload pushes nil
// for each argument; an argument that does not fit in payloadSize bytes pushes nil.
int PushEventArgs(lua_State* state, EventArgLayout layout, const void* payload, size_t payloadSize);
} // namespace Lua
