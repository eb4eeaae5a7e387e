#pragma once
// What the application supplies for its bound native events: the handle block that the
// event system will know an object by, the bodies of the event-specific methods and the
// registrars that fill a factory table. Nothing here depends on a particular event.
#include "LuaVM/LuaVM.h"

#include <cstddef>
#include <cstdint>

namespace LuaSystem
{
// The two flags of an event object's handler table. They live in the table's handle block,
// at kDispatchFlagsOffset, so that a dispatch, a removal or a native delivery reaches them
// without a table read or write. A new block is zeroed: no dispatch runs, nothing removed.
struct DispatchFlags
{
    uint8_t dispatching; // 1 while an outermost Dispatch of the table runs
    uint8_t dirty;       // 1 when false entries may be present, 0 after a compaction
};
constexpr size_t kDispatchFlagsOffset = 20;
// Every handle block is at least this large, whatever its kind asks for; a kind leaves bytes
// kDispatchFlagsOffset and the one after it to the flags.
constexpr size_t kMinimumHandleBlockSize = 24;

inline DispatchFlags* FlagsOf(void* handleBlock)
{
    return reinterpret_cast<DispatchFlags*>(static_cast<unsigned char*>(handleBlock) + kDispatchFlagsOffset);
}

// The native side of an event object's handle: a full userdata of blockSize bytes (at least
// kMinimumHandleBlockSize), zeroed, then given the callback thread and the catalogue row by
// initialise. destroy becomes the block's "__gc" ("Handle::lDestroy").
struct EventHandleKind
{
    size_t blockSize;
    void (*initialise)(void* block, lua_State* callbackThread, uint32_t row);
    lua_CFunction destroy;
};

// The six methods whose bodies belong to the event; Count is the same for every event.
// Each runs as a closure named "func" whose one upvalue is the object's handler table.
struct EventMethods
{
    lua_CFunction add;
    lua_CFunction call;
    lua_CFunction callImmediate;
    lua_CFunction dispatch;
    lua_CFunction remove;
    lua_CFunction removeAll;
};

// Adds entries to the factory table on top of the stack (raw sets); leaves the stack as found.
using EventRegistrar = void (*)(lua_State* state);
} // namespace LuaSystem
