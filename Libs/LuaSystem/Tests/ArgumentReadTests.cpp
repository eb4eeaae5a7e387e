// The shared argument readers: text at any index, type hashes, the hash rule for numbers,
// global reads, plot tables.
#include "DataVariant/Data_TypedVariantManager.h"
#include "LuaSystem/Lua/Path.h"
#include "LuaSystem/Lua/Read.h"
#include "LuaVM/LuaVM.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace ArgumentReadTests
{
// A bare VM for one test, closed when the test's scope ends, also after a failed ASSERT.
// luaL_newstate opens no libraries, so the tests use just the C API.
struct RawState
{
    lua_State* state = luaL_newstate();
    ~RawState() { lua_close(state); }
};

// Gives the expected hash of a name from the shared hash function, cast to the signed type that
// the readers return.
int32_t NameHash(const char* name)
{
    return int32_t(Data::HashVariantKeyName(name));
}

// Constructing a std::string from null is undefined, and comparing char pointers would compare
// addresses. This makes null a visible value and lets EXPECT_EQ compare text.
std::string TextOrNull(const char* text)
{
    return text ? std::string(text) : std::string("<null>");
}

// Both rules drop the fraction and clamp large values, and NaN gives 0. They part for whole
// numbers between INT32_MAX and 2^32: the hash rule wraps them to the signed value with the same
// 32 bits, so 3915931367 - 4294967296 = -379035929, while the integer rule gives INT32_MAX.
// 4294967296 is just past that range and saturates under both.
TEST(ArgumentReaders, NumbersFollowTheHashOrTheSaturatingRule)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double value;
        int32_t hash;
        int32_t integer;
    } const cases[] = {
        {2.9, 2, 2},
        {-2.9, -2, -2},
        {-0.0, 0, 0},
        {std::nan(""), 0, 0},
        {kInf, INT32_MAX, INT32_MAX},
        {-kInf, INT32_MIN, INT32_MIN},
        {1e300, INT32_MAX, INT32_MAX},
        {3915931367.0, -379035929, INT32_MAX},
        {4294967295.0, -1, INT32_MAX},
        {4294967296.0, INT32_MAX, INT32_MAX},
        {2147483648.5, INT32_MAX, INT32_MAX}, // not whole: saturates
        {9007199254740993.0, INT32_MAX, INT32_MAX},
        {-2147483649.0, INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Lua::HashFromNumber(c.value), c.hash) << c.value;
        EXPECT_EQ(Lua::IntegerFromNumber(c.value), c.integer) << c.value;
    }
}

// Upvalue indices mean something only inside a running C closure, so this part of the check cannot
// be made from the test body. lua_pushstring copies the text before the temporary string dies.
int ReadUpvalues(lua_State* state)
{
    // Runs as a C closure with one upvalue: the upvalue and one past it.
    lua_pushstring(state, TextOrNull(Lua::ToStringAt(state, lua_upvalueindex(1))).c_str());
    lua_pushstring(state, TextOrNull(Lua::ToStringAt(state, lua_upvalueindex(2))).c_str());
    return 2;
}

// The stack holds a string, a table and a number, so 1 to 3 and -1 to -3 are its real indices. 4
// and -4 are the first ones outside; the far indices, 0 and the pseudo-indices must give null too,
// and so must the table, which has no text.
TEST(ArgumentReaders, ToStringAtReadsStackAndPseudoIndicesAndNothingBeyond)
{
    RawState raw;
    lua_State* L = raw.state;
    lua_pushstring(L, "first");
    lua_newtable(L);
    lua_pushnumber(L, 12);
    struct Case
    {
        int index;
        const char* expected;
    } const cases[] = {
        {1, "first"},
        {-3, "first"},
        {-1, "12"},
        {3, "12"},
        {2, "<null>"},
        {-2, "<null>"},
        {4, "<null>"},
        {100, "<null>"},
        {-4, "<null>"},
        {-9999, "<null>"},
        {LUA_GLOBALSINDEX, "<null>"},
        {LUA_REGISTRYINDEX, "<null>"},
        {0, "<null>"},
        {lua_upvalueindex(1), "<null>"},
    };
    // Order matters a little: the case for -1 turns the number 12 into a string in its slot, and
    // the later case for 3 reads that same slot again.
    for (const Case& c : cases)
        EXPECT_EQ(TextOrNull(Lua::ToStringAt(L, c.index)), c.expected) << c.index;
    // The number was converted in place.
    EXPECT_EQ(lua_type(L, 3), LUA_TSTRING);
    // Reading must neither push nor pop, even for the indices that do not exist.
    EXPECT_EQ(lua_gettop(L), 3);

    lua_settop(L, 0);
    lua_pushstring(L, "up");
    lua_pushcclosure(L, &ReadUpvalues, 1);
    // ASSERT, because the two reads below need both results on the stack; after a failure there
    // would be one error message instead.
    ASSERT_EQ(lua_pcall(L, 0, 2, 0), 0);
    EXPECT_STREQ(lua_tostring(L, -2), "up");
    EXPECT_STREQ(lua_tostring(L, -1), "<null>");
    // A null state is answered with null and not dereferenced.
    EXPECT_EQ(TextOrNull(Lua::ToStringAt(nullptr, 1)), "<null>");
}

// Numbers and strings give the same result from both readers. They differ for tables, functions,
// nil and booleans, where the type hash is -1 and the plain hash 0. The empty string gives -1 from
// both.
TEST(ArgumentReaders, TypeAndPlainHashesOfEveryValueKind)
{
    RawState raw;
    lua_State* L = raw.state;
    const std::string big(1 << 20, 'a');
    // The explicit length keeps the zero byte and the N after it; without it the string would end
    // at "LA".
    const std::string withNul("LA\0N", 4);
    struct Case
    {
        const char* what;
        // Takes both long strings, although most rows ignore them, so that the captureless lambdas
        // convert to one function pointer type.
        void (*push)(lua_State*, const std::string&, const std::string&);
        int32_t typeHash;
        int32_t hash;
    } const cases[] = {
        {"7", [](lua_State* s, auto&, auto&) { lua_pushnumber(s, 7); }, 7, 7},
        {"LAN", [](lua_State* s, auto&, auto&) { lua_pushstring(s, "LAN"); }, 20463770, 20463770},
        // Numeric strings read as numbers; names Lua's reader would also take stay names.
        {"\"7\"", [](lua_State* s, auto&, auto&) { lua_pushstring(s, "7"); }, 7, 7},
        {"\" -2.9 \"", [](lua_State* s, auto&, auto&) { lua_pushstring(s, " -2.9 "); }, -2, -2},
        {"\"0x10\"", [](lua_State* s, auto&, auto&) { lua_pushstring(s, "0x10"); }, 16, 16},
        {"\"3915931367\"", [](lua_State* s, auto&, auto&) { lua_pushstring(s, "3915931367"); }, -379035929, -379035929},
        {"\"7a\"", [](lua_State* s, auto&, auto&) { lua_pushstring(s, "7a"); }, NameHash("7a"), NameHash("7a")},
        {"\"nan\"", [](lua_State* s, auto&, auto&) { lua_pushstring(s, "nan"); }, NameHash("nan"), NameHash("nan")},
        {"\"inf\"", [](lua_State* s, auto&, auto&) { lua_pushstring(s, "inf"); }, NameHash("inf"), NameHash("inf")},
        {"empty", [](lua_State* s, auto&, auto&) { lua_pushstring(s, ""); }, -1, -1},
        {"SINGLEPLAYER", [](lua_State* s, auto&, auto&) { lua_pushstring(s, "SINGLEPLAYER"); }, -379035929, -379035929},
        {"unsigned", [](lua_State* s, auto&, auto&) { lua_pushnumber(s, 3915931367.0); }, -379035929, -379035929},
        {"nan", [](lua_State* s, auto&, auto&) { lua_pushnumber(s, std::nan("")); }, 0, 0},
        {"inf", [](lua_State* s, auto&, auto&) { lua_pushnumber(s, HUGE_VAL); }, INT32_MAX, INT32_MAX},
        {"table", [](lua_State* s, auto&, auto&) { lua_newtable(s); }, -1, 0},
        {"function", [](lua_State* s, auto&, auto&) { lua_pushcfunction(s, &ReadUpvalues); }, -1, 0},
        {"nil", [](lua_State* s, auto&, auto&) { lua_pushnil(s); }, -1, 0},
        {"bool", [](lua_State* s, auto&, auto&) { lua_pushboolean(s, 1); }, -1, 0},
        {"1 MB", [](lua_State* s, auto& b, auto&) { lua_pushlstring(s, b.data(), b.size()); }, 0, 0},
        {"NUL", [](lua_State* s, auto&, auto& n) { lua_pushlstring(s, n.data(), n.size()); }, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Clears the value of the previous row, so the new one is at index 1.
        lua_settop(L, 0);
        c.push(L, big, withNul);
        int32_t typeHash = Lua::ToTypeHashAt(L, 1);
        int32_t hash = Lua::ToHashAt(L, 1);
        // The zeros in these two rows are not compared; the check is that both readers agree.
        if (std::string(c.what) == "1 MB" || std::string(c.what) == "NUL")
        {
            // Hashed up to the first NUL, like every name; defined, and the same for both.
            EXPECT_EQ(typeHash, hash) << c.what;
            continue;
        }
        EXPECT_EQ(typeHash, c.typeHash) << c.what;
        EXPECT_EQ(hash, c.hash) << c.what;
    }
    lua_settop(L, 0);
    // With an empty stack the index holds no value, and the results match those for nil: -1 and 0.
    EXPECT_EQ(Lua::ToTypeHashAt(L, 1), -1);
    EXPECT_EQ(Lua::ToHashAt(L, 5), 0);
}

// A null name and an unknown name must each push nil instead of nothing, or callers that pop one
// value would unbalance the stack. The three calls therefore leave three values.
TEST(ArgumentReaders, GetGlobalFieldLeavesExactlyOneValue)
{
    RawState raw;
    lua_State* L = raw.state;
    lua_pushnumber(L, 5);
    // Pops the 5, so the stack is empty before the three reads.
    lua_setglobal(L, "Known");
    Lua::GetGlobalField(L, nullptr);
    Lua::GetGlobalField(L, "Unknown");
    Lua::GetGlobalField(L, "Known");
    ASSERT_EQ(lua_gettop(L), 3);
    EXPECT_TRUE(lua_isnil(L, 1));
    EXPECT_TRUE(lua_isnil(L, 2));
    EXPECT_EQ(lua_tonumber(L, 3), 5);
}

// The table lands at index 1 of an empty stack, and the two fields read from it at 2 and 3. The x
// of -9999 shows that a negative coordinate is kept as given.
TEST(ArgumentReaders, PlotTablesHoldBothCoordinates)
{
    RawState raw;
    lua_State* L = raw.state;
    Lua::PushPlotXY(L, -9999, 12);
    lua_getfield(L, 1, "x");
    lua_getfield(L, 1, "y");
    EXPECT_EQ(lua_tonumber(L, 2), -9999);
    EXPECT_EQ(lua_tonumber(L, 3), 12);
}
} // namespace ArgumentReadTests
