/*
 * Copies a Lua table into a typed variant map by walking it with lua_next and recursing into
 * nested tables. ConvertTable tries a scalar first, then, where arrays are allowed, a typed array,
 * and otherwise builds a child map. The path of open tables is shared by the whole recursion and
 * stops cycles and excessive depth. Stack indices passed down must be absolute, because keys and
 * values are pushed while the tables are being read.
 */
#include "App/GameCoreSupport/Host/Lua/LuaTableConversion.h"

#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_TypedVariantVector.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"

#include <cmath>
#include <string>
#include <vector>

namespace Lua
{
namespace
{
// Tables being converted, outermost first: a table met again is a cycle.
using TablePath = std::vector<const void*>;

bool IsIntegral(double value)
{
    // Infinities and NaN count as not integral, so they are stored as floats.
    return std::isfinite(value) && value == std::trunc(value);
}

uint32_t KeyAt(lua_State* state, int index, Data::TypedVariantMap& map)
{
    // The type test comes before lua_tostring on purpose: converting a numeric key in place would
    // make the following lua_next fail or lose its position.
    if (lua_type(state, index) == LUA_TSTRING)
    {
        const char* name = lua_tostring(state, index);
        Data::TypedVariantManager* manager = map.GetManager();
        return manager ? manager->RegisterKey(name) : Data::HashVariantKeyName(name);
    }
    // Negative keys keep their bit pattern, so -1 becomes 4294967295.
    return uint32_t(Platform::WrapToInt32(lua_tonumber(state, index)));
}

void StoreNumber(Data::TypedVariantMap& map, uint32_t key, double value)
{
    // The variant kinds have no double: a fraction is kept as a 32-bit float.
    if (IsIntegral(value))
        map.SetInt(key, Platform::WrapToInt32(value));
    else
        map.SetFloat(key, Platform::NarrowToFloat(value));
}

// A nested table may be converted unless it is on the path already or too deep.
bool MayEnter(lua_State* state, int index, const TablePath& path)
{
    // Identity is by address, against enclosing tables alone. A table reached twice through
    // siblings is no cycle and is converted both times.
    const void* table = lua_topointer(state, index);
    for (const void* outer : path)
    {
        if (outer == table)
        {
            LuaSystem::ReportError("Table conversion: skipped a table that contains itself.");
            return false;
        }
    }
    // The path already includes the outermost table, so kMaxTableDepth levels are accepted below
    // it.
    if (int(path.size()) > kMaxTableDepth)
    {
        LuaSystem::ReportError("Table conversion: skipped a table nested deeper than %d levels.", kMaxTableDepth);
        return false;
    }
    return true;
}

void ConvertTable(lua_State* state, int index, Data::TypedVariantMap& map, TablePath& path, bool arrays);

// Stores the scalar at the index; false for a table or an unsupported kind.
bool StoreScalar(lua_State* state, int index, Data::TypedVariantMap& map, uint32_t key)
{
    switch (lua_type(state, index))
    {
    case LUA_TNIL:
        map.SetData(key, Data::dvt_None, nullptr, 0, 0, 0);
        return true;
    case LUA_TBOOLEAN:
        map.SetBool(key, lua_toboolean(state, index) != 0);
        return true;
    case LUA_TNUMBER:
        StoreNumber(map, key, lua_tonumber(state, index));
        return true;
    case LUA_TSTRING:
        map.SetString(key, lua_tostring(state, index));
        return true;
    default:
        return false;
    }
}

enum class ArrayKind
{
    Boolean,
    Number,
    String,
};

// Stores the table at the index as a typed array when it is a list 1..n of booleans,
// numbers and strings; false when it is no such list.
bool StoreArray(lua_State* state, int index, Data::TypedVariantMap& map, uint32_t key)
{
    ArrayKind kind = ArrayKind::Boolean;
    int count = 0;
    bool integral = true;
    bool complete = true;
    lua_pushnil(state);
    while (lua_next(state, index))
    {
        const int valueType = lua_type(state, -1);
        const bool scalar = valueType == LUA_TBOOLEAN || valueType == LUA_TNUMBER || valueType == LUA_TSTRING;
        // The walk itself must meet the keys 1, 2, 3 and so on in that order; a gap, a string key
        // or a nested table ends the attempt.
        if (lua_type(state, -2) != LUA_TNUMBER || lua_tonumber(state, -2) != double(count + 1) || !scalar)
        {
            // On an early exit both key and value are removed. The normal path pops just the
            // value, as lua_next needs the key.
            lua_pop(state, 2);
            complete = false;
            break;
        }
        // The kind only widens, from Boolean to Number to String, so that one type fits all
        // elements: {true, 2} becomes the Ints 1 and 2, and {true, 2, "x"} becomes the strings
        // "true", "2" and "x".
        if (count == 0)
            kind = valueType == LUA_TBOOLEAN  ? ArrayKind::Boolean
                   : valueType == LUA_TNUMBER ? ArrayKind::Number
                                              : ArrayKind::String;
        else if (valueType == LUA_TSTRING)
            kind = ArrayKind::String;
        else if (valueType == LUA_TNUMBER && kind == ArrayKind::Boolean)
            kind = ArrayKind::Number;
        // A single fraction turns the whole number list into floats: {1, 2.5} is stored as 1.0 and
        // 2.5.
        if (valueType == LUA_TNUMBER && !IsIntegral(lua_tonumber(state, -1)))
            integral = false;
        ++count;
        lua_pop(state, 1);
    }
    // An empty table has no element type to go by, so the caller stores it as an empty map.
    if (!complete || count == 0)
        return false;

    // The list is 1..count with no gaps, so the elements can be read by position.
    auto elementNumber = [&](int i) {
        lua_rawgeti(state, index, i);
        const double value =
            lua_type(state, -1) == LUA_TBOOLEAN ? (lua_toboolean(state, -1) ? 1.0 : 0.0) : lua_tonumber(state, -1);
        lua_pop(state, 1);
        return value;
    };
    const uint32_t size = uint32_t(count);
    switch (kind)
    {
    case ArrayKind::Boolean:
    {
        std::vector<uint8_t> values(size);
        for (int i = 1; i <= count; ++i)
            values[size_t(i - 1)] = elementNumber(i) != 0 ? 1 : 0;
        map.SetData(key, Data::dvt_Bool, values.data(), 1, size, Data::VF_Owned);
        return true;
    }
    case ArrayKind::Number:
        if (integral)
        {
            std::vector<int32_t> values(size);
            for (int i = 1; i <= count; ++i)
                values[size_t(i - 1)] = Platform::WrapToInt32(elementNumber(i));
            map.SetData(key, Data::dvt_Int32, values.data(), 4, size, Data::VF_Owned);
        }
        else
        {
            std::vector<float> values(size);
            for (int i = 1; i <= count; ++i)
                values[size_t(i - 1)] = Platform::NarrowToFloat(elementNumber(i));
            map.SetData(key, Data::dvt_Float, values.data(), 4, size, Data::VF_Owned);
        }
        return true;
    case ArrayKind::String:
    {
        auto* list = new Data::TypedVariantVector(map.GetManager());
        // The list is attached while still empty and then filled through the same pointer, so this
        // relies on the map keeping that very object.
        map.SetVector(key, list);
        for (int i = 1; i <= count; ++i)
        {
            lua_rawgeti(state, index, i);
            if (lua_type(state, -1) == LUA_TBOOLEAN)
                list->AppendString(lua_toboolean(state, -1) ? "true" : "false");
            else
                list->AppendString(lua_tostring(state, -1)); // a copy on the stack: keys untouched
            lua_pop(state, 1);
        }
        return true;
    }
    }
    return false;
}

void ConvertTable(lua_State* state, int index, Data::TypedVariantMap& map, TablePath& path, bool arrays)
{
    // Four slots cover this loop's key and value plus the pair StoreArray holds while scanning.
    // Nested calls reserve their own.
    luaL_checkstack(state, 4, "table conversion");
    path.push_back(lua_topointer(state, index));
    lua_pushnil(state);
    while (lua_next(state, index))
    {
        const uint32_t key = KeyAt(state, -2, map);
        const int value = lua_gettop(state);
        // Functions, userdata and other unsupported values fail both tests and are left out of the
        // map.
        if (!StoreScalar(state, value, map, key) && lua_type(state, value) == LUA_TTABLE &&
            MayEnter(state, value, path))
        {
            if (!arrays || !StoreArray(state, value, map, key))
            {
                Data::TypedVariant* stored = map.SetMap(key, new Data::TypedVariantMap(map.GetManager()));
                // The recursion fills the object read back from the stored variant. Passing false
                // means lists further down become maps keyed 1..n.
                if (Data::TypedVariantMap* child = stored ? stored->AsTypedVariantMap() : nullptr)
                    ConvertTable(state, value, *child, path, false);
            }
        }
        // Drops the value and anything above it but leaves the key on top for the next lua_next.
        lua_settop(state, value - 1);
    }
    // Leaving the path lets a later sibling refer to this table without being taken for a cycle.
    path.pop_back();
}

void Convert(lua_State* state, int index, Data::TypedVariantMap& map, bool arrays)
{
    if (!state || lua_type(state, index) != LUA_TTABLE)
        return;
    // A relative index would drift as values are pushed: with top 3, -1 becomes 3. Pseudo-indices
    // do not move and stay as they are.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(state) + index + 1;
    TablePath path;
    ConvertTable(state, index, map, path, arrays);
}
} // namespace

void TableToVariantMap(lua_State* state, int index, Data::TypedVariantMap& map)
{
    // The map is not cleared first, so entries under other keys survive the conversion.
    Convert(state, index, map, false);
}

void TableToVariantMapWithArrays(lua_State* state, int index, Data::TypedVariantMap& map)
{
    // For {a = {1, 2}}, a becomes an Int32 array here, while TableToVariantMap makes it a child
    // map with keys 1 and 2.
    Convert(state, index, map, true);
}
} // namespace Lua
