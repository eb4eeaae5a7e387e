/*
 * Turns the raw bytes of an event payload into Lua values, guided by a short text per layout. The
 * layout enum, the texts and the event names are all generated from GameCoreEventArgs.def.
 * FindEventArgLayout maps an event name to a layout, and PushEventArgs then walks that layout's
 * text and lets PushOne read and push each argument.
 */
#include "App/GameCoreSupport/Host/Lua/LuaEventArgPushers.h"

#include "App/GameCoreSupport/Host/Lua/LuaSupport.h"
#include "App/GameCoreSupport/Host/Utility_TypedVariantMapReference.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "LuaVM/LuaVM.h"

#include <cstring>

namespace Lua
{
namespace
{
// Indexed by EventArgLayout: both expand the same rows in the same order, so a row's enum value is
// its place here.
constexpr const char* kLayoutArgs[] = {
#define EVENT_ARG_LAYOUT(id, args) args,
#include "App/GameCoreSupport/Host/Lua/GameCoreEventArgs.def"
};

struct PusherEvent
{
    std::string_view name;
    EventArgLayout layout;
};

constexpr PusherEvent kPusherEvents[] = {
#define EVENT_ARG_PUSHER_EVENT(name, layout) {#name, EventArgLayout::layout},
#include "App/GameCoreSupport/Host/Lua/GameCoreEventArgs.def"
};

// The fewest bytes a kind needs. Text needs only one, because it may run up to the end of the
// payload; 'f', 'c' and the 32-bit integers share the default of 4.
size_t KindWidth(char kind)
{
    switch (kind)
    {
    case 's':
        return 2;
    case 'u':
    case 'b':
    case 't':
        return 1;
    case 'm':
        return sizeof(void*);
    default:
        return 4;
    }
}

// Copies instead of casting the pointer, because an offset need not be aligned for T.
template <typename T> T ReadAt(const uint8_t* bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// Pushes one argument; false when it pushed nothing (a combat id without a stored map, a
// null map pointer).
bool PushOne(lua_State* state, char kind, const uint8_t* bytes, size_t offset, size_t size)
{
    // Offset is tested before the subtraction, which would otherwise wrap around. In a 16-byte
    // payload "s14" fits its two bytes, while "i14" needs four and gives nil. The nil holds the
    // argument's place for those after it.
    if (bytes == nullptr || offset > size || size - offset < KindWidth(kind))
    {
        lua_pushnil(state);
        return true;
    }
    switch (kind)
    {
    case 's':
        lua_pushinteger(state, ReadAt<int16_t>(bytes, offset));
        return true;
    case 'u':
        lua_pushinteger(state, bytes[offset]);
        return true;
    case 'b':
        lua_pushboolean(state, bytes[offset] != 0);
        return true;
    case 'f':
        lua_pushnumber(state, ReadAt<float>(bytes, offset));
        return true;
    case 't':
    {
        const char* text = reinterpret_cast<const char*>(bytes + offset);
        // The length is bounded by the rest of the payload, so text without a terminating zero
        // ends there.
        lua_pushlstring(state, text, strnlen(text, size - offset));
        return true;
    }
    case 'c':
    {
        // The payload holds an id, not a pointer. When no map is stored under it nothing is
        // pushed, and later arguments move up one place.
        const Data::TypedVariantMap* map = TypedVariantMapStore::Find(ReadAt<uint32_t>(bytes, offset));
        if (map == nullptr)
            return false;
        LuaSupport::PushDataVariantObject(state, map, false);
        return true;
    }
    case 'm':
    {
        const auto* map = ReadAt<const Data::TypedVariantMap*>(bytes, offset);
        if (map == nullptr)
            return false;
        // An empty map becomes nil and keeps its place, unlike a null pointer.
        if (map->GetCount() > 0)
            LuaSupport::PushDataVariantObject(state, map, false);
        else
            lua_pushnil(state);
        return true;
    }
    default:
        lua_pushinteger(state, ReadAt<int32_t>(bytes, offset));
        return true;
    }
}
} // namespace

const char* EventArgLayoutArgs(EventArgLayout layout)
{
    const auto index = static_cast<size_t>(layout);
    return index < std::size(kLayoutArgs) ? kLayoutArgs[index] : "";
}

// Leaves layout untouched when the name is not found.
bool FindEventArgLayout(std::string_view eventName, EventArgLayout& layout)
{
    for (const PusherEvent& row : kPusherEvents)
    {
        if (row.name == eventName)
        {
            layout = row.layout;
            return true;
        }
    }
    return false;
}

int PushEventArgs(lua_State* state, EventArgLayout layout, const void* payload, size_t payloadSize)
{
    const char* args = EventArgLayoutArgs(layout);
    const auto* bytes = static_cast<const uint8_t*>(payload);
    // Raises a Lua error if the stack cannot grow by 16 slots.
    luaL_checkstack(state, 16, "event arguments");
    int pushed = 0;
    // For "s8 i12" this reads kind 's' with offset 8, skips the space, then reads 'i' with 1 * 10
    // + 2 = 12. A letter without digits reads at offset 0.
    while (*args != '\0')
    {
        const char kind = *args++;
        size_t offset = 0;
        while (*args >= '0' && *args <= '9')
            offset = offset * 10 + size_t(*args++ - '0');
        while (*args == ' ')
            ++args;
        // Counts only real pushes, so the result matches what lies on the stack.
        if (PushOne(state, kind, bytes, offset, payloadSize))
            ++pushed;
    }
    return pushed;
}
} // namespace Lua
