// Typed variants to and from Lua: every value kind pushed, maps with names and their array
// part, vectors, values read back from Lua and keys from Lua values.
#include "App/GameCoreSupport/Host/Lua/LuaSupport.h"
#include "DataVariant/Data_TypedVariant.h"
#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_TypedVariantVector.h"
#include "LuaVM/LuaVM.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace LuaSupportTests
{
// A canonical text of any Lua value: tables with their keys sorted.
constexpr const char* kDump = R"(
local function dump(v)
  if type(v) ~= 'table' then
    return type(v) == 'string' and ('"' .. v .. '"') or tostring(v)
  end
  local keys = {}
  for k in pairs(v) do keys[#keys + 1] = k end
  table.sort(keys, function(a, b)
    if type(a) == type(b) then return a < b end
    return type(a) == 'number'
  end)
  local parts = {}
  for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. '=' .. dump(v[k]) end
  return '{' .. table.concat(parts, ',') .. '}'
end
return dump)";

// Owns a Lua state with the dump function installed as a global, so tests can compare any pushed
// value as one line of text.
struct SupportState
{
    lua_State* state = luaL_newstate();
    SupportState()
    {
        luaL_openlibs(state);
        EXPECT_EQ(luaL_dostring(state, kDump), 0);
        // Also pops the function, so each test starts with an empty stack and can pass 0 as the
        // earlier height.
        lua_setglobal(state, "dump");
    }
    ~SupportState() { lua_close(state); }

    // The dump of the value on top, which is popped; "<none>" when nothing was pushed.
    std::string Dump(int before)
    {
        // An unchanged height means nothing was pushed, which differs from a pushed nil: that one
        // dumps as "nil".
        if (lua_gettop(state) == before)
            return "<none>";
        EXPECT_EQ(lua_gettop(state), before + 1);
        lua_getglobal(state, "dump");
        // lua_pcall expects the function below its argument, so the two top entries are swapped.
        lua_insert(state, -2);
        EXPECT_EQ(lua_pcall(state, 1, 1, 0), 0);
        // The text is copied before the stack is reset, because Lua may free the string once it is
        // no longer referenced.
        std::string text = lua_tostring(state, -1);
        lua_settop(state, before);
        return text;
    }
};

// Eight bytes laid out as two 16-bit fields and a 32-bit id, passed below as raw element data. The
// id 70000 does not fit 16 bits, so a reader taking too few bytes would show up.
struct Record
{
    int16_t player, type;
    int32_t id;
};

TEST(LuaSupport, EveryKindMapsAndVectorsPushed)
{
    SupportState lua;
    Data::TypedVariantManager& manager = *Data::TypedVariantManager::GetDefault();
    // Builds an array value through the manager; size is the width of one element, not of the
    // whole block. The data is owned by the variant, so each result has to be released with the
    // same manager.
    auto make = [&](uint16_t type, const void* data, uint32_t size, uint32_t count) {
        auto value = std::make_unique<Data::TypedVariant>();
        EXPECT_TRUE(manager.MakeData(*value, type, data, size, count, Data::VF_Owned));
        return value;
    };
    const int32_t coords[] = {3, -4, 5, 6};
    const Record records[] = {{1, 2, 70000}, {-1, 0, -1}};
    const bool flags[] = {true, false};
    const float floats[] = {1.5f, -0.25f};
    const int32_t ints[] = {-7, 8};
    std::u16string longWide(600, u'\u00e9'); // 2 UTF-8 bytes each: 1,200 bytes
    // The string's own terminator is not part of size(), so one is added to be counted among the
    // elements.
    longWide += u'\0';
    struct Case
    {
        const char* what;
        std::unique_ptr<Data::TypedVariant> value;
        std::string expected;
    };
    std::vector<Case> cases;
    // Sets only the kind and 32 payload bits, leaving the flags at their defaults, so the value is
    // held in the cell and owns no memory.
    auto inlineValue = [](uint16_t type, int32_t bits) {
        auto value = std::make_unique<Data::TypedVariant>();
        value->m_eType = type;
        value->m_Value.m_Payload.m_iValue = bits;
        return value;
    };
    cases.push_back({"none", std::make_unique<Data::TypedVariant>(), "nil"});
    cases.push_back({"bool", inlineValue(Data::dvt_Bool, 1), "true"});
    cases.push_back({"int", inlineValue(Data::dvt_Int32, -5), "-5"});
    cases.push_back({"uint reads signed", inlineValue(Data::dvt_UInt32, -1), "-1"});
    // Built by hand because inlineValue stores integer bits, while this case needs the payload's
    // float member.
    auto floatValue = std::make_unique<Data::TypedVariant>();
    floatValue->m_eType = Data::dvt_Float;
    floatValue->m_Value.m_Payload.m_fValue = 0.5f;
    cases.push_back({"float", std::move(floatValue), "0.5"});
    // A GUID comes out as the number 0 whether it is inline or out of line, whereas a map kind
    // that has no map gives nil.
    cases.push_back({"an inline GUID", inlineValue(Data::dvt_GUID, 9), "0"});
    cases.push_back({"a map kind without its map", inlineValue(Data::dvt_TypedVariantMap, 0), "nil"});
    cases.push_back({"bool array", make(Data::dvt_Bool, flags, 1, 2), "{1=true,2=false}"});
    cases.push_back({"int array", make(Data::dvt_Int32, ints, 4, 2), "{1=-7,2=8}"});
    cases.push_back({"float array", make(Data::dvt_Float, floats, 4, 2), "{1=1.5,2=-0.25}"});
    cases.push_back({"text", make(Data::dvt_char8, "word", 1, 5), "\"word\""});
    // Four elements leave the terminator out, so the text must be refused instead of being read
    // past its end.
    cases.push_back({"unterminated text", make(Data::dvt_char8, "word", 1, 4), "nil"});
    // The shape depends on the count: a single coordinate is a flat pair, two or more become a
    // list of pairs.
    cases.push_back({"one coordinate", make(Data::dvt_Coord2DInt32, coords, 8, 1), "{1=3,2=-4}"});
    cases.push_back({"two coordinates", make(Data::dvt_Coord2DInt32, coords, 8, 2), "{1={1=3,2=-4},2={1=5,2=6}}"});
    cases.push_back(
        {"one record", make(LuaSupport::kComponentRecordKind, records, 8, 1), "{id=70000,player=1,type=2}"});
    // The list kind keeps its outer list even for a single record, where the plain record kind
    // above gives the bare table.
    cases.push_back({"a record list of one", make(LuaSupport::kComponentRecordListKind, records, 8, 1),
                     "{1={id=70000,player=1,type=2}}"});
    cases.push_back({"two records", make(LuaSupport::kComponentRecordKind, records, 8, 2),
                     "{1={id=70000,player=1,type=2},2={id=-1,player=-1,type=0}}"});
    // Two elements of 4 bytes add up to one whole record, so a check of the total size alone would
    // let this through.
    cases.push_back({"records of the wrong size", make(LuaSupport::kComponentRecordKind, records, 4, 2), "nil"});
    cases.push_back({"an out-of-line GUID", make(Data::dvt_GUID, ints, 4, 2), "0"});
    for (Case& c : cases)
    {
        LuaSupport::PushDataVariantValue(lua.state, *c.value);
        EXPECT_EQ(lua.Dump(0), c.expected) << c.what;
        // Released only after the push was dumped, since the pushed value is built from the
        // variant's data.
        c.value->Release(&manager);
    }

    // Long wide text: cut at 1,023 bytes between two-byte characters.
    auto wide = make(Data::dvt_char16, longWide.data(), 2, uint32_t(longWide.size()));
    LuaSupport::PushDataVariantValue(lua.state, *wide);
    size_t length = 0;
    const char* text = lua_tolstring(lua.state, -1, &length);
    // 511 characters take 1,022 bytes; a 512th would need 1,024, over the limit of 1,023, and half
    // of it must not be kept.
    EXPECT_EQ(length, 1022u);
    EXPECT_EQ(std::string(text, 2), "\xc3\xa9");
    lua_settop(lua.state, 0);
    wide->Release(&manager);

    // A map: named keys with names on, numbers otherwise; the array part as 1..n only.
    Data::TypedVariantMap map;
    // The name is registered with the map's own manager, which is the one that resolves names
    // during the push.
    const uint32_t named = map.GetManager()->RegisterKey("SPEED");
    map.SetInt(named, 3);
    map.SetInt(uint32_t(-2), 4);
    // Nothing here deletes the vector or the inner map: the outer map owns them once set. The raw
    // pointer is used again further down, while the map is still alive.
    auto* array = new Data::TypedVariantVector;
    array->AppendInt(10);
    array->AppendString("ten");
    map.SetVector(LuaSupport::UnnamedArrayKey(), array);
    auto* inner = new Data::TypedVariantMap;
    inner->SetBool(named, false);
    map.SetMap(7, inner);
    EXPECT_EQ(LuaSupport::PushDataVariantObject(lua.state, &map, true), map.GetManager());
    // The unnamed array key does not appear itself; its elements are merged into the table as 1
    // and 2. Keys are pushed as signed numbers, hence -2, and the use of names carries over to the
    // nested map.
    EXPECT_EQ(lua.Dump(0), "{-2=4,1=10,2=\"ten\",7={SPEED=false},SPEED=3}");
    LuaSupport::PushDataVariantObject(lua.state, &map, false);
    // The numeric value of the named key is not spelled out, so its place in the dump is unknown
    // here. A std::map of signed keys sorts the expected fields just as the dump sorts numbers.
    std::map<int32_t, std::string> fields = {{1, "10"}, {2, "\"ten\""}, {-2, "4"}, {int32_t(named), "3"}};
    fields[7] = "{" + std::to_string(int32_t(named)) + "=false}";
    std::string numbered = "{";
    for (const auto& [key, text] : fields)
        numbered += (numbered.size() > 1 ? "," : "") + std::to_string(key) + "=" + text;
    EXPECT_EQ(lua.Dump(0), numbered + "}");
    // A null map returns no manager but still pushes an empty table; a null vector, tested below,
    // pushes nothing at all.
    EXPECT_EQ(LuaSupport::PushDataVariantObject(lua.state, nullptr, true), nullptr);
    EXPECT_EQ(lua.Dump(0), "{}");
    LuaSupport::PushDataVariantVector(lua.state, array);
    EXPECT_EQ(lua.Dump(0), "{1=10,2=\"ten\"}");
    LuaSupport::PushDataVariantVector(lua.state, nullptr);
    EXPECT_EQ(lua.Dump(0), "<none>");

    // Nesting beyond the limit pushes nil instead of running the stack out.
    Data::TypedVariantMap deep;
    Data::TypedVariantMap* at = &deep;
    // Each round hangs a new map under key 1 of the previous one, giving 41 maps in all. The chain
    // has to stay longer than kMaxPushDepth for the limit to be exercised.
    for (int level = 0; level < 40; ++level)
    {
        auto* next = new Data::TypedVariantMap;
        at->SetMap(1, next);
        at = next;
    }
    LuaSupport::PushDataVariantObject(lua.state, &deep, false);
    std::string nested;
    // The innermost map that is pushed appears empty, because its only entry became nil and Lua
    // tables hold no nil values. With a limit of 3 the text would be {1={1={}}}.
    for (int level = 1; level < LuaSupport::kMaxPushDepth; ++level)
        nested += "{1=";
    nested += "{}" + std::string(LuaSupport::kMaxPushDepth - 1, '}');
    EXPECT_EQ(lua.Dump(0), nested);
}

TEST(LuaSupport, ValuesAndKeysReadFromLua)
{
    SupportState lua;
    Data::TypedVariantManager* manager = Data::TypedVariantManager::GetDefault();
    struct Case
    {
        const char* chunk;
        bool read;
        std::string expected; // the value pushed back
        uint16_t type;
    };
    // Text that reads as a whole number becomes an integer, with spaces and hex accepted: ' 0x10 '
    // gives 16. 'inf' stays text. 2^31 is one past the largest 32-bit integer, so it is kept as a
    // float. Nil, tables and functions are refused.
    const Case cases[] = {
        {"return 1.5", true, "1.5", Data::dvt_Float},
        {"return 2", true, "2", Data::dvt_Int32},
        {"return '7'", true, "7", Data::dvt_Int32},
        {"return ' 0x10 '", true, "16", Data::dvt_Int32},
        {"return 'inf'", true, "\"inf\"", Data::dvt_char8},
        {"return 'word'", true, "\"word\"", Data::dvt_char8},
        {"return ''", true, "\"\"", Data::dvt_char8},
        {"return true", true, "true", Data::dvt_Bool},
        {"return 2^31", true, "2147483648", Data::dvt_Float},
        {"return 0/0", true, "nan", Data::dvt_Float},
        {"return nil", false, "\"before\"", Data::dvt_char8},
        {"return {}", false, "\"before\"", Data::dvt_char8},
        {"return print", false, "\"before\"", Data::dvt_char8},
    };
    for (const Case& c : cases)
    {
        Data::TypedVariant value;
        // The value starts as a string so that a refused read can be seen to leave both content
        // and kind alone, and an accepted one to replace existing data.
        ASSERT_TRUE(manager->MakeString(value, "before"));
        lua_settop(lua.state, 0);
        ASSERT_EQ(luaL_dostring(lua.state, c.chunk), 0) << c.chunk;
        // Guarantees exactly one value at index 1, the index read next.
        lua_settop(lua.state, 1);
        EXPECT_EQ(LuaSupport::ReadDataVariantValue(lua.state, value, nullptr, 1), c.read) << c.chunk;
        EXPECT_EQ(value.m_eType, c.type) << c.chunk;
        lua_settop(lua.state, 0);
        LuaSupport::PushDataVariantValue(lua.state, value);
        std::string pushed = lua.Dump(0);
        // The sign printed for a NaN varies by platform and carries no meaning here, so both
        // spellings count as equal.
        if (pushed == "-nan")
            pushed = "nan";
        EXPECT_EQ(pushed, c.expected) << c.chunk;
        value.Release(manager);
    }
    // The loop left the stack empty, so index 3 holds no value; the read must fail and the variant
    // must stay without a kind.
    Data::TypedVariant untouched;
    EXPECT_FALSE(LuaSupport::ReadDataVariantValue(lua.state, untouched, nullptr, 3)); // past the top
    EXPECT_TRUE(untouched.IsNone());

    struct KeyCase
    {
        const char* chunk;
        bool read;
        uint32_t key;
    };
    // Numbers are cut toward zero and stored as unsigned: -1.9 becomes -1, that is 0xFFFFFFFF.
    // Zero is refused as a key. Text is hashed the same way as the variant library hashes key
    // names.
    const KeyCase keys[] = {
        {"return 5", true, 5},   {"return -1.9", true, 0xFFFFFFFFu},
        {"return 0", false, 0},  {"return ''", false, 0},
        {"return {}", false, 0}, {"return 'KeyNameForLua'", true, Data::HashVariantKeyName("KeyNameForLua")},
    };
    for (const KeyCase& c : keys)
    {
        lua_settop(lua.state, 0);
        ASSERT_EQ(luaL_dostring(lua.state, c.chunk), 0);
        lua_settop(lua.state, 1);
        uint32_t key = 0;
        EXPECT_EQ(LuaSupport::ReadKey(lua.state, 1, key), c.read) << c.chunk;
        // The key is compared only after a successful read; what a failed read leaves in it is not
        // checked.
        if (c.read)
        {
            EXPECT_EQ(key, c.key) << c.chunk;
        }
    }
    // Only the registering reader makes the name known.
    Data::TypedVariantManager own;
    lua_settop(lua.state, 0);
    lua_pushstring(lua.state, "OnlyRegisteredHere");
    uint32_t key = 0;
    ASSERT_TRUE(LuaSupport::ReadKey(lua.state, 1, key));
    // ReadKey yields the hash alone, so the manager cannot turn it back into a name yet.
    EXPECT_EQ(own.GetKeyName(key), nullptr);
    ASSERT_TRUE(LuaSupport::ReadKeyAndRegisterName(lua.state, 1, key, &own));
    EXPECT_STREQ(own.GetKeyName(key), "OnlyRegisteredHere");
    uint32_t none = 0;
    // Only one value is on the stack, so index 2 is past the top and gives no key.
    EXPECT_FALSE(LuaSupport::ReadKey(lua.state, 2, none));
}
} // namespace LuaSupportTests
