// The icon manager's Lua type: two raw functions that read their own arguments and return
// x, y, the atlas file name and the cell size.
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Managers/IconManager.h"
#include "LuaSystem/NativeGuard.h"
#include "Platform/Utf.h"

#include <cstdint>
#include <string>

namespace KilnUI
{
namespace
{
int PushPlacement(lua_State* state, const IconPlacement& placement)
{
    lua_pushinteger(state, placement.x);
    lua_pushinteger(state, placement.y);
    // A growable string: a fixed byte buffer could cut a character in two.
    size_t length = 0;
    // The limit is tested before the character is read, so a name that fills all 260 units without
    // a terminator ends the scan there.
    while (length < 260 && placement.fileName[length])
        ++length;
    const std::string file = Platform::Utf16ToUtf8(std::u16string_view(placement.fileName, length));
    // Lua copies the bytes during this call, so the local string may go away when the function
    // returns.
    lua_pushlstring(state, file.data(), file.size());
    lua_pushinteger(state, placement.size);
    return 4;
}

// Clamps instead of casting directly: 4294967312 would wrap to 16, but here becomes 2147483647. A
// value that is not a number reads as 0.
int32_t SizeArgument(lua_State* state, int index)
{
    const lua_Integer value = lua_tointeger(state, index);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

// The lenient lookup: too few arguments, a null manager, a missing name or an icon that is not
// found all give no results and raise no error. The size may be left out and is then 0.
int LuaFindIconAtlas(lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    IconManager* icons = TypeExposures::ToObject<IconManager>(state, 1);
    const char* name = lua_tostring(state, 2);
    if (!icons || !name)
        return 0;
    const int32_t size = lua_gettop(state) >= 3 ? SizeArgument(state, 3) : 0;
    IconPlacement placement;
    if (!icons->FindIconAtlas(name, size, &placement))
        return 0;
    return PushPlacement(state, placement);
}

// The strict lookup: a bad instance, name or size raises a Lua error, and only a failed search
// returns nothing.
int LuaFindIconAtlasNearestSize(lua_State* state)
{
    IconManager* icons = lua_gettop(state) >= 1 ? TypeExposures::ToObject<IconManager>(state, 1) : nullptr;
    if (!icons)
        return luaL_error(state, "Invalid instance, did you use '.' instead of ':'?");
    const char* name = luaL_checkstring(state, 2);
    // Called just for its error. SizeArgument alone would quietly turn a missing or wrong size
    // into 0.
    luaL_checkinteger(state, 3);
    const int32_t size = SizeArgument(state, 3);
    // Lua truth rules apply, so the number 0 counts as true; only nil, false or a missing argument
    // give false.
    const bool flag = lua_gettop(state) >= 4 && lua_toboolean(state, 4);
    IconPlacement placement;
    if (!icons->FindIconAtlasNearestSize(name, size, &placement, flag))
        return 0;
    return PushPlacement(state, placement);
}

KILN_RAW_ROW(FindIconAtlas, &LuaFindIconAtlas, Plain)
KILN_RAW_ROW(FindIconAtlasNearestSize, &LuaFindIconAtlasNearestSize, Plain)
} // namespace

void RegisterIconManagerLuaType()
{
    using Exposed = TypeExposures::ExposedClass<IconManager>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // Keeps a repeated call from appending the two entries again.
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("IconManager");
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeRawEntry<Row_FindIconAtlas>());
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeRawEntry<Row_FindIconAtlasNearestSize>());
}
} // namespace KilnUI
