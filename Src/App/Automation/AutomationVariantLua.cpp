/*
 * Converts between Lua tables and typed variant maps, both ways and through nested tables. Reading
 * adds to the map it is given without clearing it, and turns string keys into hashes through the
 * map's manager. Pushing writes those hashes as integer keys, so the original names do not come
 * back. Both directions recurse once per nesting level and leave the Lua stack balanced.
 */
#include "App/Automation/AutomationVariantLua.h"

#include "App/Automation/Automation.h"
#include "DataVariant/Data_TypedVariant.h"
#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"

#include <cmath>

namespace Automation
{
namespace
{
// Tables nested deeper than this are not read (a table holding itself would never end).
constexpr int kMaxDepth = 16;

void ReadTable(lua_State* state, int index, Data::TypedVariantMap& map, int depth)
{
    // The outermost table has depth 0, so 17 levels are read; a table below them is stored as an
    // empty map.
    if (depth > kMaxDepth)
        return;
    // A relative index would shift with the pushes below, so it is made absolute: -1 with five
    // values on the stack becomes 5. Pseudo-indices stay as they are.
    index = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(state) + index + 1 : index;
    lua_checkstack(state, 4);
    lua_pushnil(state);
    while (lua_next(state, index))
    {
        uint32_t key = 0;
        bool keyed = false;
        // lua_tostring is called on real string keys only; on a number it would change the key in
        // place and confuse lua_next.
        if (lua_type(state, -2) == LUA_TSTRING)
        {
            key = map.GetManager() ? map.GetManager()->HashKeyName(lua_tostring(state, -2)) : 0;
            // Without a manager there is no hash for a name, so entries with string keys are
            // skipped.
            keyed = map.GetManager() != nullptr;
        }
        else if (lua_type(state, -2) == LUA_TNUMBER)
        {
            key = Platform::WrapToUInt32(lua_tonumber(state, -2));
            keyed = true;
        }
        if (keyed)
        {
            switch (lua_type(state, -1))
            {
            case LUA_TBOOLEAN:
                map.SetBool(key, lua_toboolean(state, -1) != 0);
                break;
            case LUA_TNUMBER:
            {
                const double number = lua_tonumber(state, -1);
                // Whole numbers within 32 bits become integers; 2.5, 3000000000 and infinity go to
                // the float branch.
                if (std::isfinite(number) && std::floor(number) == number && number >= -2147483648.0 &&
                    number <= 2147483647.0)
                    map.SetInt(key, int32_t(number));
                else
                    map.SetFloat(key, Platform::NarrowToFloat(number));
                break;
            }
            case LUA_TSTRING:
                map.SetString(key, lua_tostring(state, -1));
                break;
            case LUA_TTABLE:
            {
                // The child shares the manager so that nested names are hashed the same way. It is
                // passed to SetMap and not freed here.
                auto* child = new Data::TypedVariantMap(map.GetManager());
                ReadTable(state, -1, *child, depth + 1);
                map.SetMap(key, child);
                break;
            }
            default:
                break;
            }
        }
        // Drops the value but keeps the key, which lua_next needs to find the next entry; skipped
        // entries come through here too.
        lua_pop(state, 1);
    }
}
} // namespace

// True means exactly one value was pushed, false that the stack is unchanged; the loop over map
// entries relies on this.
bool PushTypedVariant(lua_State* state, const Data::TypedVariant& value)
{
    lua_checkstack(state, 4);
    switch (value.GetType())
    {
    case Data::dvt_Bool:
        lua_pushboolean(state, value.m_Value.m_Payload.m_bValue);
        return true;
    case Data::dvt_Int32:
        lua_pushinteger(state, value.m_Value.m_Payload.m_iValue);
        return true;
    case Data::dvt_UInt32:
        // Pushed as a number because values above 2147483647 might not fit a lua_Integer.
        lua_pushnumber(state, value.m_Value.m_Payload.m_uiValue);
        return true;
    case Data::dvt_Float:
        lua_pushnumber(state, value.m_Value.m_Payload.m_fValue);
        return true;
    case Data::dvt_char8:
    {
        const char* text = static_cast<const char*>(value.m_Value.m_Payload.m_pData);
        lua_pushstring(state, text ? text : "");
        return true;
    }
    case Data::dvt_TypedVariantMap:
    {
        const Data::TypedVariantMap* map = value.AsTypedVariantMap();
        lua_newtable(state);
        // A missing map still gives the script an empty table.
        if (!map)
            return true;
        for (const auto& [key, entry] : map->GetEntries())
        {
            if (!PushTypedVariant(state, entry))
                continue;
            // Hashes above 2147483647 turn into negative keys: 4294967295 is stored under -1.
            lua_rawseti(state, -2, int(key)); // keys are hashes
        }
        return true;
    }
    default:
        return false;
    }
}

void ReadTableIntoMap(lua_State* state, int index, Data::TypedVariantMap& map)
{
    ReadTable(state, index, map, 0);
}
} // namespace Automation
