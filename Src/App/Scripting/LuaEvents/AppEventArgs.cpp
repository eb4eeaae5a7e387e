/*
 * Turns the raw bytes of an event payload into Lua values by following a small text description of
 * its fields. PushAppEventArgs looks up the signature's row, skips to the row's block and walks
 * the argument words; PushOne checks that each field fits and pushes one value for it. The tables
 * come from .def rows expanded several times, so enumerators, word strings and signature rows must
 * keep matching positions. Nothing is stored between calls.
 */
#include "App/Scripting/LuaEvents/AppEventArgs.h"

#include "Events/Systems/LocalMachinePayloads.h"
#include "Events/Systems/PayloadLayout.h"
#include "Events/Systems/SerialPayloads.h"
#include "KilnUI/Events/UIEventPayloads.h"
#include "LuaVM/LuaVM.h"
#include "Platform/Utf.h"

#include <cstring>
#include <iterator>

namespace LuaSystem
{
namespace LuaEvent
{
namespace
{
#define APP_EVENT_ARG_AT(type, member, offset) EVENTS_PAYLOAD_AT(type, member, offset)
#include "App/Scripting/LuaEvents/AppEventArgs.def"

// Built from the same rows as kListArgs, in the same order, so an enumerator's value is the index
// of its word string.
enum class AppArgList : uint8_t
{
#define APP_EVENT_ARGS(list, args) list,
#include "App/Scripting/LuaEvents/AppEventArgs.def"
};

constexpr const char* kListArgs[] = {
#define APP_EVENT_ARGS(list, args) args,
#include "App/Scripting/LuaEvents/AppEventArgs.def"
};

// Ties a signature to its argument list. `block` is how many bytes into the payload the fields
// begin; the offsets in the list count from there. Several signatures can thus share one list.
struct Signature
{
    AppArgList list;
    uint32_t block;
};

constexpr Signature kSignatures[] = {
#define EVENT_SIGNATURE(signature, list, block) {AppArgList::list, block},
#include "App/Scripting/LuaEvents/EventSignatures.def"
};

// A signature number is used directly as an index into kSignatures, so the rows must run without
// gaps. Rows 0, 1, 3 would fail at the third, where 2 is expected, and the final count catches
// rows missing at the end.
constexpr bool SignaturesInOrder()
{
    uint32_t expected = 0;
#define EVENT_SIGNATURE(signature, list, block)                                                                        \
    if (signature != expected++)                                                                                       \
        return false;
#include "App/Scripting/LuaEvents/EventSignatures.def"
    return expected == 31;
}
static_assert(SignaturesInOrder(), "one row per signature 0..30, in order");

// The payload one pusher reads; every read checks its field lies within it.
struct Payload
{
    const uint8_t* bytes;
    size_t size;

    // Compares by subtraction so that a large offset cannot wrap. With size 8, offset 6 and width
    // 4, the 2 bytes left are too few; with offset 12 the first test already fails before 8 - 12
    // is computed.
    bool Has(size_t offset, size_t width) const { return offset <= size && size - offset >= width; }
    template <typename T> T At(size_t offset) const
    {
        // Copied rather than read through a cast pointer, since the field may not be aligned for
        // T. The caller must have checked the range with Has.
        T value;
        std::memcpy(&value, bytes + offset, sizeof value);
        return value;
    }
};

const char* OptionKindName(int32_t kind)
{
    static constexpr const char* kNames[] = {"Application", "Audio", "Graphics", "KeyMap", "User"};
    // Kinds count from 1: 1 gives "Application", 5 gives "User", and 0, 6 or a negative number
    // gives "None".
    return kind >= 1 && kind <= 5 ? kNames[kind - 1] : "None";
}

// The table must be on top of the stack. Once the key and value are pushed it sits at -3, and
// lua_rawset pops both again, so calls can follow one another.
void SetNumber(lua_State* state, const char* key, double value)
{
    lua_pushstring(state, key);
    lua_pushnumber(state, value);
    lua_rawset(state, -3);
}

void SetBool(lua_State* state, const char* key, bool value)
{
    lua_pushstring(state, key);
    lua_pushboolean(state, value);
    lua_rawset(state, -3);
}

// Reads bytes 0 to 56 of its block, which is why Width gives 57 for 'C'. The first 32 bytes are
// four records of 8 bytes each.
void PushCombat(lua_State* state, const Payload& p)
{
    lua_createtable(state, 4, 10);
    for (int i = 0; i < 4; ++i)
    {
        const size_t at = size_t(i) * 8;
        // The records get the keys 0 to 3, so ipairs, which starts at 1, misses the first. For i =
        // 2 the record begins at byte 16: playerID at 16, componentType at 18, componentID at 20.
        lua_pushinteger(state, i);
        lua_createtable(state, 0, 3);
        SetNumber(state, "componentType", p.At<int16_t>(at + 2));
        SetNumber(state, "playerID", p.At<int16_t>(at));
        SetNumber(state, "componentID", p.At<int32_t>(at + 4));
        lua_rawset(state, -3);
    }
    SetNumber(state, "x", p.At<int32_t>(44));
    SetNumber(state, "y", p.At<int32_t>(48));
    SetNumber(state, "combatType", p.At<int32_t>(32));
    SetNumber(state, "defenseType", p.At<int32_t>(36));
    SetNumber(state, "wmdType", p.At<int32_t>(40));
    SetBool(state, "attackerAdvances", p.bytes[52] != 0);
    SetBool(state, "defenderRetaliates", p.bytes[53] != 0);
    SetBool(state, "defenderCaptured", p.bytes[54] != 0);
    SetBool(state, "locationPillaged", p.bytes[55] != 0);
    SetBool(state, "quickCombat", p.bytes[56] != 0);
}

void PushConfigureResult(lua_State* state, const Payload& p)
{
    // One byte holds four flags: a value of 9 (8 + 1) sets Success and ResortedToBaseConfiguration
    // and leaves the other two false.
    const uint8_t flags = p.bytes[0];
    lua_createtable(state, 0, 5);
    SetBool(state, "Success", flags & 1);
    SetBool(state, "ResortedToBaseConfiguration", flags & 8);
    SetBool(state, "DownloadingAdditionalContent", flags & 4);
    SetBool(state, "ConfigurationChanged", flags & 2);
    SetNumber(state, "ErrorCode", p.At<int32_t>(4));
}

void PushContentChangeResult(lua_State* state, const Payload& p)
{
    // The bits differ from those in PushConfigureResult: here falling back to base content is 4,
    // not 8.
    const uint8_t flags = p.bytes[0];
    lua_createtable(state, 0, 4);
    SetBool(state, "Success", flags & 1);
    SetBool(state, "ResortedToBaseContent", flags & 4);
    SetBool(state, "ContentChanged", flags & 2);
    SetNumber(state, "ErrorCode", p.At<int32_t>(4));
}

void PushDownloadStatus(lua_State* state, const Payload& p)
{
    lua_createtable(state, 0, 4);
    // The 64-bit counts become doubles, which are exact up to 2^53.
    SetNumber(state, "BytesDownloaded", double(p.At<uint64_t>(8)));
    SetNumber(state, "BytesTotal", double(p.At<uint64_t>(16)));
    SetNumber(state, "RemainingDownloads", p.At<uint16_t>(0));
    SetNumber(state, "TotalDownloads", p.At<uint16_t>(2));
}

// A fixed string: its character pointer comes first. It points at its own characters, so
// when those lie in the payload the text is read no further than the payload's end.
void PushFixedString(lua_State* state, const Payload& p, size_t offset)
{
    const char* text = p.At<const char*>(offset);
    if (!text)
    {
        lua_pushnil(state);
        return;
    }
    // Text lying outside the payload must end in a zero, because strlen finds its length.
    const auto* at = reinterpret_cast<const uint8_t*>(text);
    const bool inside = at >= p.bytes && at < p.bytes + p.size;
    lua_pushlstring(state, text, inside ? strnlen(text, size_t(p.bytes + p.size - at)) : std::strlen(text));
}

// Converts a field of 260 UTF-16 units, the 520 bytes Width gives for 'w'. The scan stops at 260,
// so a field without a terminator is still bounded.
void PushPath(lua_State* state, const Payload& p, size_t offset)
{
    constexpr size_t kUnits = 260;
    char16_t units[kUnits];
    std::memcpy(units, p.bytes + offset, sizeof units);
    size_t length = 0;
    while (length < kUnits && units[length] != 0)
        ++length;
    char text[kUnits] = {};
    size_t written = 0;
    // Rejected arguments give an empty string, so the handler still receives a string.
    if (Platform::ConvertString(text, sizeof text, units, length, &written) == Platform::kConvertBadArguments)
        written = 0;
    lua_pushlstring(state, text, strnlen(text, written));
}

// The bytes a kind reads from its offset. It has to change together with the reads in PushOne and
// the table pushers, since this is the sole range check made for them. Kinds 'i', 'u', 'f' and 'k'
// use the default of 4.
size_t Width(char kind)
{
    switch (kind)
    {
    case 'y':
    case 'b':
        return 1;
    case 's':
    case 'h':
        return 2;
    case 'q':
    case 'd':
    case 'p':
        return 8;
    case 'w':
        return 520;
    case 'C':
        return 57;
    case 'G':
    case 'H':
        return 8;
    case 'D':
        return 24;
    default:
        return 4;
    }
}

// Pushes exactly one value whatever happens, nil for a field that does not fit or an unknown kind,
// so the arguments after it keep their positions.
void PushOne(lua_State* state, const Payload& p, char kind, size_t offset, size_t bound)
{
    // Text stored in the payload itself has no fixed width. In a 20-byte payload "t4" has 16 bytes
    // of room; "t4:8" reads at most 8 of them and "t4:64" still at most 16.
    if (kind == 't')
    {
        if (offset >= p.size)
        {
            lua_pushnil(state);
            return;
        }
        const size_t room = p.size - offset;
        const char* text = reinterpret_cast<const char*>(p.bytes + offset);
        lua_pushlstring(state, text, strnlen(text, bound && bound < room ? bound : room));
        return;
    }
    if (!p.Has(offset, Width(kind)))
    {
        lua_pushnil(state);
        return;
    }
    switch (kind)
    {
    case 'i':
        lua_pushnumber(state, p.At<int32_t>(offset));
        return;
    case 's':
        lua_pushnumber(state, p.At<int16_t>(offset));
        return;
    case 'y':
        lua_pushnumber(state, p.bytes[offset]);
        return;
    case 'h':
        lua_pushnumber(state, p.At<uint16_t>(offset));
        return;
    case 'u':
        lua_pushnumber(state, p.At<uint32_t>(offset));
        return;
    case 'q':
        lua_pushnumber(state, double(p.At<uint64_t>(offset)));
        return;
    case 'f':
        lua_pushnumber(state, p.At<float>(offset));
        return;
    case 'd':
        lua_pushnumber(state, p.At<double>(offset));
        return;
    case 'b':
        lua_pushboolean(state, p.bytes[offset] != 0);
        return;
    case 'p':
        PushFixedString(state, p, offset);
        return;
    case 'w':
        PushPath(state, p, offset);
        return;
    case 'k':
        lua_pushstring(state, OptionKindName(p.At<int32_t>(offset)));
        return;
    case 'C':
        // The table pushers read from offset 0, so they get a payload that starts at the field and
        // is shortened to match.
        PushCombat(state, Payload{p.bytes + offset, p.size - offset});
        return;
    case 'G':
        PushConfigureResult(state, Payload{p.bytes + offset, p.size - offset});
        return;
    case 'H':
        PushContentChangeResult(state, Payload{p.bytes + offset, p.size - offset});
        return;
    case 'D':
        PushDownloadStatus(state, Payload{p.bytes + offset, p.size - offset});
        return;
    default:
        lua_pushnil(state);
        return;
    }
}

// Moves the caller's pointer past the digits, leaving it at ':', a space or the end. Without
// digits the result is 0 and the pointer stays put.
size_t ReadNumber(const char*& text)
{
    size_t value = 0;
    while (*text >= '0' && *text <= '9')
        value = value * 10 + size_t(*text++ - '0');
    return value;
}
} // namespace

bool IsAppSignature(uint32_t signature)
{
    return signature < std::size(kSignatures);
}

const char* AppSignatureArgs(uint32_t signature)
{
    return IsAppSignature(signature) ? kListArgs[size_t(kSignatures[signature].list)] : "";
}

int PushAppEventArgs(lua_State* state, uint32_t signature, const void* payload, size_t payloadSize)
{
    if (!payload || !IsAppSignature(signature))
        return 0;
    const Signature& row = kSignatures[signature];
    // Clamped so that the start never passes the end: a 4-byte payload with block 8 leaves a size
    // of 0, and every argument is then pushed as nil.
    const size_t block = row.block < payloadSize ? row.block : payloadSize;
    const Payload p{static_cast<const uint8_t*>(payload) + block, payloadSize - block};
    // Seven values at most, and a table being filled needs three more slots.
    luaL_checkstack(state, 10, "event arguments");
    const char* args = kListArgs[size_t(row.list)];
    int pushed = 0;
    // Parses kind, offset and optional bound: "i0 t4:8" pushes the 32-bit integer at 0, then text
    // of at most 8 characters at 4. The count returned includes nils.
    while (*args != '\0')
    {
        const char kind = *args++;
        const size_t offset = ReadNumber(args);
        size_t bound = 0;
        if (*args == ':')
        {
            ++args;
            bound = ReadNumber(args);
        }
        while (*args == ' ')
            ++args;
        PushOne(state, p, kind, offset, bound);
        ++pushed;
    }
    return pushed;
}
} // namespace LuaEvent
} // namespace LuaSystem
