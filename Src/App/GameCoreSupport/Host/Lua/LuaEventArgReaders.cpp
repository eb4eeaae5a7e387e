/*
 * Converts the arguments of a Lua call into 32-bit integers, guided by a text with one letter per
 * argument. FindEventArgReader picks the reader for an event name, and ReadEventArgs walks its
 * letters, fetches each argument through NumberAt and converts it.
 */
#include "App/GameCoreSupport/Host/Lua/LuaEventArgReaders.h"

#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"

#include <cmath>

namespace Lua
{
namespace
{
constexpr const char* kReaderKinds[] = {
#define EVENT_ARG_READER(id, kinds) kinds,
#include "App/GameCoreSupport/Host/Lua/GameCoreEventArgs.def"
};

struct ReaderEvent
{
    std::string_view name;
    EventArgReader reader;
};

constexpr ReaderEvent kReaderEvents[] = {
#define EVENT_ARG_READER_EVENT(name, id) {#name, EventArgReader::id},
#include "App/GameCoreSupport/Host/Lua/GameCoreEventArgs.def"
};

// Tests the actual type, so a numeric string such as "5" gives 0 instead of being converted.
double NumberAt(lua_State* state, int index)
{
    // Booleans count as 1 and 0 so that a boolean field may be given as true/false.
    switch (lua_type(state, index))
    {
    case LUA_TNUMBER:
        return lua_tonumber(state, index);
    case LUA_TBOOLEAN:
        return lua_toboolean(state, index) ? 1.0 : 0.0;
    default:
        return 0.0;
    }
}
} // namespace

const char* EventArgReaderKinds(EventArgReader reader)
{
    const auto index = static_cast<size_t>(reader);
    return index < std::size(kReaderKinds) ? kReaderKinds[index] : "";
}

bool FindEventArgReader(std::string_view eventName, EventArgReader& reader)
{
    for (const ReaderEvent& row : kReaderEvents)
    {
        if (row.name == eventName)
        {
            reader = row.reader;
            return true;
        }
    }
    return false;
}

// Fixed point with 8 fraction bits. Rounding down keeps the fraction non-negative: 1.5 gives 1 and
// 128, so 384; -1.25 gives -2 and 192, so -512 + 192 = -320.
int32_t ToFixedPoint(double value)
{
    const float x = Platform::NarrowToFloat(value);
    const float whole = std::floor(x);
    const float fraction = (x - whole) * 256.0f;
    // Out of range and NaN read as INT32_MIN, whose low 24 bits are zero: such values give 0.
    const auto high = static_cast<uint32_t>(Platform::TruncateToInt32OrMin(whole)) << 8;
    // For infinity the difference above is NaN, which reads as INT32_MIN; its low byte is zero, so
    // the fraction adds nothing.
    const auto low = static_cast<uint32_t>(Platform::TruncateToInt32OrMin(fraction)) & 0xFFu;
    return static_cast<int32_t>(high | low);
}

EventArgValues ReadEventArgs(lua_State* state, int firstIndex, EventArgReader reader)
{
    EventArgValues out;
    const char* kinds = EventArgReaderKinds(reader);
    const int top = lua_gettop(state);
    for (int k = 0; kinds[k] != '\0' && k < kMaxEventArgs; ++k)
    {
        const int index = firstIndex + k;
        // Arguments the script left out read as 0.
        const double number = index <= top ? NumberAt(state, index) : 0.0;
        int32_t value = 0;
        switch (kinds[k])
        {
        case 's':
            // Keeps the low 16 bits instead of limiting the value: 65537 gives 1 and 40000 gives
            // -25536.
            value = static_cast<int16_t>(static_cast<uint32_t>(Platform::TruncateToInt32OrMin(number)) & 0xFFFFu);
            break;
        case 'b':
            // Tested before any truncation, so 0.5 counts as true.
            value = number != 0.0 ? 1 : 0;
            break;
        case 'f':
            value = ToFixedPoint(number);
            break;
        default:
            value = Platform::TruncateToInt32OrMin(number);
            break;
        }
        out.values[k] = value;
        // Counts the letters handled, including those whose argument was missing, and so never
        // exceeds kMaxEventArgs.
        out.count = k + 1;
    }
    return out;
}
} // namespace Lua
