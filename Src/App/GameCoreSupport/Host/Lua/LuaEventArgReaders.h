#pragma once
// Readers of the Lua arguments that scripts pass when they raise a game-core event. A missing
// or non-number argument reads as 0, numbers are truncated toward zero and int16 fields keep
// their low 16 bits: readers never raise errors.
#include <cstdint>
#include <string_view>

struct lua_State;

namespace Lua
{
enum class EventArgReader : uint8_t
{
#define EVENT_ARG_READER(id, kinds) id,
#include "App/GameCoreSupport/Host/Lua/GameCoreEventArgs.def"
    Count
};

constexpr int kMaxEventArgs = 6;

// The record fields in argument order; int16 fields hold their sign-extended low 16 bits,
// booleans 0 or 1, fixed-point fields the value times 256.
struct EventArgValues
{
    int32_t values[kMaxEventArgs] = {};
    int count = 0;
};

// The argument kinds of a reader: 's' int16, 'i' int32, 'b' boolean, 'f' 24.8 fixed point.
const char* EventArgReaderKinds(EventArgReader reader);
// The reader of a game-core event; false for an event with no reader.
bool FindEventArgReader(std::string_view eventName, EventArgReader& reader);
// Reads the arguments from stack position firstIndex on.
EventArgValues ReadEventArgs(lua_State* state, int firstIndex, EventArgReader reader);
// 24.8 fixed point of a script number, computed in 32-bit float: floor(x) shifted left by 8,
// OR the low byte of the truncated fraction times 256 (2.5 gives 640, -2.5 gives -640).
int32_t ToFixedPoint(double value);
} // namespace Lua
