/*
 * Converts typed variants into Lua values, and Lua values back into variants and map keys. Pushing
 * runs through PushValue, which switches on the variant's kind and hands containers to PushMap or
 * PushVector; these call PushValue again for their elements, with a depth count that ends the
 * recursion. Arrays held out of line go through PushArray, which checks the buffer's shape before
 * reading it. Reading takes one stack value at a time: ReadDataVariantValue stores it in a variant
 * through a manager, while the two key readers share ReadKeyWith and differ in whether a string
 * name gets registered.
 */
#include "App/GameCoreSupport/Host/Lua/LuaSupport.h"

#include "DataVariant/Data_TypedVariant.h"
#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_TypedVariantVector.h"
#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace LuaSupport
{
namespace
{
using Data::TypedVariant;

constexpr size_t kMaxUtf8Bytes = 1023; // a 1,024-byte buffer with its terminator
// Caps how much a table preallocates from a stored count. It limits the hint and not the contents,
// since Lua tables grow as elements are added.
constexpr int kMaxSizeHint = 1 << 16;

int SizeHint(uint32_t count)
{
    return static_cast<int>(std::min<uint32_t>(count, kMaxSizeHint));
}

template <typename T> T ReadAt(const uint8_t* bytes, size_t offset)
{
    T value;
    // Copying the bytes avoids a misaligned or wrongly typed read, because the source is a plain
    // byte buffer.
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// The terminated text of an out-of-line array of CharT, else null.
template <typename CharT> const CharT* TerminatedText(const TypedVariant& value)
{
    static const CharT kEmpty[1] = {0};
    if (!value.m_Value.IsArray())
        return nullptr;
    const uint32_t count = value.m_Value.GetCount();
    if (count == 0)
        return kEmpty;
    const auto* data = static_cast<const CharT*>(value.m_Value.m_Payload.m_pData);
    // The last element must be zero, so a reader that stops at a terminator stays inside the
    // buffer. An earlier zero simply ends the text sooner.
    if (!data || value.m_Value.m_uiElementSize != sizeof(CharT) || data[count - 1] != 0)
        return nullptr;
    return data;
}

void PushComponentRecord(lua_State* state, const uint8_t* record)
{
    lua_createtable(state, 0, 3);
    lua_pushnumber(state, ReadAt<int16_t>(record, 0));
    lua_setfield(state, -2, "player");
    lua_pushnumber(state, ReadAt<int16_t>(record, 2));
    lua_setfield(state, -2, "type");
    lua_pushnumber(state, ReadAt<int32_t>(record, 4));
    lua_setfield(state, -2, "id");
}

void PushCoordinate(lua_State* state, const uint8_t* pair)
{
    lua_createtable(state, 2, 0);
    lua_pushnumber(state, ReadAt<int32_t>(pair, 0));
    lua_rawseti(state, -2, 1);
    lua_pushnumber(state, ReadAt<int32_t>(pair, 4));
    lua_rawseti(state, -2, 2);
}

void PushElement(lua_State* state, uint16_t kind, const uint8_t* element)
{
    switch (kind)
    {
    case Data::dvt_Bool:
        lua_pushboolean(state, element[0] != 0);
        break;
    case Data::dvt_Float:
        lua_pushnumber(state, double(ReadAt<float>(element, 0)));
        break;
    case Data::dvt_Coord2DInt32:
        PushCoordinate(state, element);
        break;
    case kComponentRecordKind:
    case kComponentRecordListKind:
        PushComponentRecord(state, element);
        break;
    default: // Int, UInt
        // UInt is read as signed too, so a stored 4294967295 reaches Lua as -1, matching the
        // inline case in PushValue.
        lua_pushnumber(state, ReadAt<int32_t>(element, 0));
        break;
    }
}

uint32_t ElementSize(uint16_t kind)
{
    switch (kind)
    {
    case Data::dvt_Bool:
        return 1;
    case Data::dvt_Int32:
    case Data::dvt_UInt32:
    case Data::dvt_Float:
        return 4;
    case Data::dvt_Coord2DInt32:
    case kComponentRecordKind:
    case kComponentRecordListKind:
        return 8;
    default:
        // Zero marks a kind without a fixed element layout here. PushArray compares this size with
        // the variant's own element size before it touches the data.
        return 0;
    }
}

// An out-of-line array of a known element kind; a single coordinate or record (not in a
// 1025 list) is pushed as itself.
void PushArray(lua_State* state, const TypedVariant& value)
{
    const uint16_t kind = value.m_eType;
    const uint32_t size = ElementSize(kind);
    const uint32_t count = value.m_Value.GetCount();
    const auto* data = static_cast<const uint8_t*>(value.m_Value.m_Payload.m_pData);
    // A null buffer is accepted when the count is 0 and gives an empty table. A differing element
    // size gives nil, as stepping by the wrong stride would read across element borders.
    if ((count && !data) || value.m_Value.m_uiElementSize != size)
    {
        lua_pushnil(state);
        return;
    }
    const bool single = count == 1 && (kind == Data::dvt_Coord2DInt32 || kind == kComponentRecordKind);
    if (single)
    {
        PushElement(state, kind, data);
        return;
    }
    lua_createtable(state, SizeHint(count), 0);
    for (uint32_t i = 0; i < count; ++i)
    {
        // Widening the index to size_t first keeps the byte offset from wrapping in 32 bits on
        // large arrays.
        PushElement(state, kind, data + size_t(i) * size);
        lua_rawseti(state, -2, int(i + 1));
    }
}

void PushWide(lua_State* state, const char16_t* wide)
{
    std::string text = Platform::Utf16ToUtf8(std::u16string_view(wide));
    if (text.size() > kMaxUtf8Bytes)
    {
        // The byte at the cut is the first one dropped. If a three-byte character starts at 1022,
        // bytes 1023 and 1024 are continuations, so the cut moves back to 1022 and the whole
        // character goes.
        size_t cut = kMaxUtf8Bytes;
        // Back off continuation bytes so no sequence is split.
        while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
    }
    lua_pushlstring(state, text.data(), text.size());
}

void PushValue(lua_State* state, const TypedVariant& value, bool names, int depth);

void PushMap(lua_State* state, const Data::TypedVariantMap* map, bool names, int depth)
{
    if (!map)
    {
        lua_newtable(state);
        return;
    }
    // The array part is looked up first so its elements fill slots 1..n and the table can be sized
    // for both parts. An entry under this key that is not a vector is still skipped by the loop
    // below.
    const uint32_t arrayKey = UnnamedArrayKey();
    const TypedVariant* array = map->Find(arrayKey);
    const Data::TypedVariantVector* vector =
        array && array->m_eType == Data::dvt_TypedVariantVector ? array->AsTypedVariantVector() : nullptr;
    const uint32_t entries = map->GetCount();
    lua_createtable(state, vector ? SizeHint(vector->GetCount()) : 0, SizeHint(vector ? entries - 1 : entries));
    // An absolute index keeps naming this table while keys and nested values are pushed above it.
    const int table = lua_gettop(state);
    if (vector)
    {
        int slot = 1;
        for (const TypedVariant& element : vector->GetElements())
        {
            PushValue(state, element, names, depth);
            // The slot advances even when the element pushed nil, so later elements keep their
            // positions and a hole stays in the sequence.
            lua_rawseti(state, table, slot++);
        }
    }
    const Data::TypedVariantManager* manager = map->GetManager();
    for (const auto& [key, entry] : map->GetEntries())
    {
        if (key == arrayKey)
            continue;
        // Without a known name the key goes out as a signed number: 0xFFFFFFFF becomes -1, which
        // ReadKey is meant to turn back into the same 32 bits.
        const char* name = names && manager ? manager->GetKeyName(key) : nullptr;
        if (name)
            lua_pushstring(state, name);
        else
            lua_pushnumber(state, static_cast<int32_t>(key));
        PushValue(state, entry, names, depth);
        lua_rawset(state, table);
    }
}

void PushVector(lua_State* state, const Data::TypedVariantVector& vector, bool names, int depth)
{
    lua_createtable(state, SizeHint(vector.GetCount()), 0);
    int slot = 1;
    for (const TypedVariant& element : vector.GetElements())
    {
        PushValue(state, element, names, depth);
        lua_rawseti(state, -2, slot++);
    }
}

void PushValue(lua_State* state, const TypedVariant& value, bool names, int depth)
{
    // Every nesting level reserves its own slots for a table, a key and a value under
    // construction. luaL_checkstack raises a Lua error if the stack cannot grow, so callers need
    // to be in a context where that is handled.
    luaL_checkstack(state, 4, "typed variant");
    const Data::Variant::Payload& payload = value.m_Value.m_Payload;
    const bool array = value.m_Value.IsArray();
    switch (value.m_eType)
    {
    case Data::dvt_None:
        lua_pushnil(state);
        return;
    case Data::dvt_Bool:
    case Data::dvt_Int32:
    case Data::dvt_UInt32:
    case Data::dvt_Float:
        if (array)
            PushArray(state, value);
        else if (value.m_eType == Data::dvt_Bool)
            lua_pushboolean(state, payload.m_aBytes[0] != 0);
        else if (value.m_eType == Data::dvt_Float)
            lua_pushnumber(state, double(payload.m_fValue));
        else
            lua_pushnumber(state, payload.m_iValue);
        return;
    case Data::dvt_char8:
        if (const char* text = TerminatedText<char>(value))
            lua_pushstring(state, text);
        else
            lua_pushnil(state);
        return;
    case Data::dvt_char16:
        if (const char16_t* wide = TerminatedText<char16_t>(value))
            PushWide(state, wide);
        else
            lua_pushnil(state);
        return;
    case Data::dvt_TypedVariantMap:
        // Called from depth 0, containers at depths 0 to 15 are expanded and one at depth 16
        // becomes nil, which gives kMaxPushDepth levels in all.
        if (const Data::TypedVariantMap* map = value.AsTypedVariantMap(); map && depth < kMaxPushDepth)
            PushMap(state, map, names, depth + 1);
        else
            lua_pushnil(state);
        return;
    case Data::dvt_TypedVariantVector:
        if (const Data::TypedVariantVector* vector = value.AsTypedVariantVector(); vector && depth < kMaxPushDepth)
            PushVector(state, *vector, names, depth + 1);
        else
            lua_pushnil(state);
        return;
    case Data::dvt_Coord2DInt32:
    case kComponentRecordKind:
    case kComponentRecordListKind:
        if (array)
            PushArray(state, value);
        else
            lua_pushnumber(state, 0);
        return;
    default:
        lua_pushnumber(state, 0);
        return;
    }
}

bool InsideStack(lua_State* state, int index)
{
    const int top = lua_gettop(state);
    // Index 0 is refused, and so are pseudo-indices such as the registry, whose negated value
    // exceeds the top. With top 3, the valid indices are 1 to 3 and -3 to -1.
    return index > 0 ? index <= top : (index < 0 && -index <= top);
}

// A number, or a string that reads as a finite number ("inf" and "nan" stay texts).
bool NumberAt(lua_State* state, int index, double& number)
{
    const int type = lua_type(state, index);
    if (type != LUA_TNUMBER && !(type == LUA_TSTRING && lua_isnumber(state, index)))
        return false;
    number = lua_tonumber(state, index);
    // The finite test applies to strings alone: a real Lua number passes even when it is infinite
    // or NaN.
    return type == LUA_TNUMBER || std::isfinite(number);
}

bool ReadKeyWith(lua_State* state, int index, uint32_t& key, Data::TypedVariantManager* registerWith)
{
    if (!state || !InsideStack(state, index))
        return false;
    // Numbers are handled before lua_tostring can see them, since that call would turn a number on
    // the stack into a string in place and upset a caller's lua_next loop.
    if (lua_type(state, index) == LUA_TNUMBER)
        key = Platform::WrapToUInt32(lua_tonumber(state, index));
    else
    {
        if (lua_type(state, index) != LUA_TSTRING)
            return false;
        const char* name = lua_tostring(state, index);
        if (!name || !*name)
            return false;
        // Registering lets the manager report the name later; plain hashing leaves no trace and
        // suits lookups.
        key = registerWith ? registerWith->RegisterKey(name) : Data::HashVariantKeyName(name);
    }
    return key != 0;
}
} // namespace

uint32_t UnnamedArrayKey()
{
    // The hash is computed on the first call and reused, as PushMap asks for it at every map.
    static const uint32_t kKey = Data::HashVariantKeyName("[unnamed_array]");
    return kKey;
}

void PushDataVariantValue(lua_State* state, const Data::TypedVariant& value)
{
    PushValue(state, value, true, 0);
}

Data::TypedVariantManager* PushDataVariantObject(lua_State* state, const Data::TypedVariantMap* map, bool names)
{
    luaL_checkstack(state, 4, "typed variant map");
    // Depth starts at 1 because this map is itself the first level, the same count PushValue would
    // have passed for it.
    PushMap(state, map, names, 1);
    return map ? const_cast<Data::TypedVariantMap*>(map)->GetManager() : nullptr;
}

void PushDataVariantVector(lua_State* state, const Data::TypedVariantVector* vector)
{
    // The stack height stays unchanged here, so a caller that expects a table must check for null
    // beforehand.
    if (!vector)
        return;
    luaL_checkstack(state, 4, "typed variant vector");
    PushVector(state, *vector, true, 1);
}

bool ReadDataVariantValue(lua_State* state, Data::TypedVariant& value, Data::TypedVariantManager* owner, int index)
{
    if (!state || !InsideStack(state, index))
        return false;
    // The old contents are released through this manager, so it has to be the one that holds them.
    Data::TypedVariantManager* manager = owner ? owner : Data::TypedVariantManager::GetDefault();
    double number = 0.0;
    if (lua_type(state, index) == LUA_TBOOLEAN)
    {
        const bool flag = lua_toboolean(state, index) != 0;
        value.Release(manager);
        value.m_eType = Data::dvt_Bool;
        value.m_Value.m_Payload.m_bValue = flag;
        return true;
    }
    // Numeric strings are caught here, before the string case: "42" becomes Int 42, whereas the
    // table conversion keeps it as text.
    if (NumberAt(state, index, number))
    {
        value.Release(manager);
        // Whole numbers inside the int32 range are Int; everything else (NaN too) Float.
        const int32_t whole = Platform::ClampToInt32(number);
        // Comparing back shows whether the clamp lost anything. 3.0 gives 3 and is Int; 3.5
        // differs and is Float; 3e9 clamps to 2147483647, differs and is Float. NaN equals
        // nothing, so it lands in Float.
        if (double(whole) == number)
        {
            value.m_eType = Data::dvt_Int32;
            value.m_Value.m_Payload.m_iValue = whole;
        }
        else
        {
            value.m_eType = Data::dvt_Float;
            value.m_Value.m_Payload.m_fValue = Platform::NarrowToFloat(number);
        }
        return true;
    }
    if (lua_type(state, index) == LUA_TSTRING)
        return manager->MakeString(value, lua_tostring(state, index));
    return false;
}

bool ReadKey(lua_State* state, int index, uint32_t& key)
{
    return ReadKeyWith(state, index, key, nullptr);
}

bool ReadKeyAndRegisterName(lua_State* state, int index, uint32_t& key, Data::TypedVariantManager* manager)
{
    return ReadKeyWith(state, index, key, manager ? manager : Data::TypedVariantManager::GetDefault());
}
} // namespace LuaSupport
