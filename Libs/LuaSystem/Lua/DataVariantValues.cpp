/*
 * Converts typed variants to Lua values and back. PushValue chooses the form by type tag and hands
 * arrays to PushArray and nested maps to PushMap, which calls PushValue again for each entry. Each
 * path through PushValue leaves exactly one value, nil for malformed data, because PushMap's
 * lua_rawset depends on finding a key and a value. ReadDataVariantValue goes the other way for
 * booleans, numbers and strings.
 */
#include "LuaSystem/Lua/DataVariantValues.h"

#include <algorithm>
#include <string>

#include "DataVariant/Data_TypedVariant.h"
#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"
#include "Platform/Utf.h"

namespace LuaSupport
{
namespace
{
constexpr int kMaxDepth = 16;

using Data::TypedVariant;
using Data::Variant;

// The terminated text of an out-of-line array of CharT, else null.
template <typename CharT> const CharT* TerminatedText(const TypedVariant& value)
{
    // Static, so the pointer returned for an empty array stays valid after the call.
    static const CharT kEmpty[1] = {0};
    if (!value.m_Value.IsArray())
        return nullptr;
    const uint32_t count = value.m_Value.GetCount();
    if (count == 0)
        return kEmpty;
    const auto* data = static_cast<const CharT*>(value.m_Value.m_Payload.m_pData);
    // The count includes the terminator: "abc" needs count 4 with data[3] zero. The size test
    // keeps a char16 array from being read as char text.
    if (!data || value.m_Value.m_uiElementSize != sizeof(CharT) || data[count - 1] != 0)
        return nullptr;
    return data;
}

// One element of a scalar array as a Lua value.
void PushElement(lua_State* state, uint16_t kind, const uint8_t* element)
{
    switch (kind)
    {
    case Data::dvt_Bool:
        lua_pushboolean(state, element[0] != 0);
        break;
    case Data::dvt_Int32:
    case Data::dvt_UInt32:
    {
        int32_t number;
        // Copied bytewise because the element pointer carries no alignment promise. UInt32 shares
        // this path, so 4294967295 arrives as -1.
        std::copy(element, element + sizeof number, reinterpret_cast<uint8_t*>(&number));
        lua_pushnumber(state, number);
        break;
    }
    default: // Float
    {
        float number;
        std::copy(element, element + sizeof number, reinterpret_cast<uint8_t*>(&number));
        lua_pushnumber(state, double(number));
        break;
    }
    }
}

void PushArray(lua_State* state, const TypedVariant& value)
{
    // Indexed by m_eType, so the order must match the tags of the four scalar kinds PushValue
    // sends here. A new scalar kind needs its own entry.
    static constexpr uint32_t kElementSizes[] = {0, 1, 4, 4, 4};
    const uint16_t kind = value.m_eType;
    const uint32_t count = value.m_Value.GetCount();
    const auto* data = static_cast<const uint8_t*>(value.m_Value.m_Payload.m_pData);
    // An empty array may have a null data pointer and still gives an empty table; its element size
    // must match all the same.
    if ((count && !data) || value.m_Value.m_uiElementSize != kElementSizes[kind])
    {
        lua_pushnil(state);
        return;
    }
    // The count is just a size hint, capped at 65,536 so that a huge count cannot reserve a huge
    // table up front. An array of 100,000 elements still gets all of them, as the table grows.
    lua_createtable(state, int(std::min<uint32_t>(count, 1u << 16)), 0);
    for (uint32_t i = 0; i < count; ++i)
    {
        PushElement(state, kind, data + size_t(i) * kElementSizes[kind]);
        lua_rawseti(state, -2, int(i + 1));
    }
}

// Declared ahead because PushValue and PushMap call each other.
void PushMap(lua_State* state, const Data::TypedVariantMap* map, int depth);

void PushValue(lua_State* state, const TypedVariant& value, int depth)
{
    using namespace Data;
    const Variant::Payload& payload = value.m_Value.m_Payload;
    const bool array = value.m_Value.IsArray();
    switch (value.m_eType)
    {
    case dvt_None:
        lua_pushnil(state);
        return;
    case dvt_Bool:
    case dvt_Int32:
    case dvt_UInt32:
    case dvt_Float:
        if (array)
            PushArray(state, value);
        else if (value.m_eType == dvt_Bool)
            lua_pushboolean(state, payload.m_aBytes[0] != 0);
        else if (value.m_eType == dvt_Float)
            lua_pushnumber(state, double(payload.m_fValue));
        else
            lua_pushnumber(state, payload.m_iValue);
        return;
    case dvt_char8:
        if (const char* text = TerminatedText<char>(value))
            lua_pushstring(state, text);
        else
            lua_pushnil(state);
        return;
    case dvt_char16:
        if (const char16_t* wide = TerminatedText<char16_t>(value))
        {
            const std::string text = Platform::Utf16ToUtf8(std::u16string_view(wide));
            lua_pushlstring(state, text.data(), text.size());
        }
        else
            lua_pushnil(state);
        return;
    case dvt_TypedVariantMap:
        // Depth grows by one per nested map. A map pushed by PushDataVariantValue starts at 0, so
        // 16 levels become tables and the 17th is nil. PushDataVariantObject's own map is not
        // counted, so 16 levels may nest below it.
        if (const TypedVariantMap* map = value.AsTypedVariantMap(); map && depth < kMaxDepth)
            PushMap(state, map, depth + 1);
        else
            lua_pushnil(state);
        return;
    default:
        lua_pushnumber(state, 0);
        return;
    }
}

void PushMap(lua_State* state, const Data::TypedVariantMap* map, int depth)
{
    lua_createtable(state, 0, map ? int(std::min<uint32_t>(map->GetCount(), 64)) : 0);
    if (!map)
        return;
    for (const auto& entry : map->GetEntries())
    {
        lua_pushnumber(state, int32_t(entry.first));
        PushValue(state, entry.second, depth);
        // Assigning nil stores nothing, so an entry of type None, or one whose data is malformed,
        // is simply absent from the table.
        lua_rawset(state, -3);
    }
}

// With 3 values on the stack, 1 to 3 and -1 to -3 pass; 0, 4 and -4 do not. Pseudo-indices fail
// too.
bool InsideStack(lua_State* state, int index)
{
    const int top = lua_gettop(state);
    return index > 0 ? index <= top : (index < 0 && -index <= top);
}
} // namespace

void PushDataVariantValue(lua_State* state, const Data::TypedVariant& value)
{
    PushValue(state, value, 0);
}

void PushDataVariantObject(lua_State* state, const Data::TypedVariantMap* map, bool names)
{
    (void)names;
    PushMap(state, map, 0);
}

bool ReadDataVariantValue(lua_State* state, Data::TypedVariant& value, Data::TypedVariantManager* owner,
                          int index)
{
    if (!state || !InsideStack(state, index))
        return false;
    Data::TypedVariantManager* manager = owner ? owner : Data::TypedVariantManager::GetDefault();
    switch (lua_type(state, index))
    {
    case LUA_TBOOLEAN:
    {
        const bool flag = lua_toboolean(state, index) != 0;
        // The old contents are released before the tag and payload are overwritten, while the
        // variant still describes them.
        value.Release(manager);
        value.m_eType = Data::dvt_Bool;
        value.m_Value.m_Payload.m_bValue = flag;
        return true;
    }
    case LUA_TNUMBER:
    {
        // The range test has to come before the int32_t cast, which is undefined for values that
        // do not fit. 7.0 becomes Int32 7, while 7.5 and 3000000000 become Float.
        const double number = lua_tonumber(state, index);
        value.Release(manager);
        // Whole numbers inside the int32 range are Int; everything else (NaN too) Float.
        if (number >= -2147483648.0 && number <= 2147483647.0 && number == double(int32_t(number)))
        {
            value.m_eType = Data::dvt_Int32;
            value.m_Value.m_Payload.m_iValue = int32_t(number);
        }
        else
        {
            // Precision can be lost here: a float cannot hold 3000000001 exactly.
            value.m_eType = Data::dvt_Float;
            value.m_Value.m_Payload.m_fValue = Platform::NarrowToFloat(number);
        }
        return true;
    }
    case LUA_TSTRING:
        // The type is already known to be a string, so lua_tostring does not convert the stack
        // value in place. A failed copy is passed on as false.
        return manager->MakeString(value, lua_tostring(state, index));
    default:
        return false;
    }
}
} // namespace LuaSupport
