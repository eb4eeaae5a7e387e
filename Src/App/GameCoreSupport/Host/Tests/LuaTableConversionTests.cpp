// Script tables into typed variant maps: keys, value kinds, typed arrays, and tables that
// contain themselves or nest without end.
#include "App/GameCoreSupport/Host/Lua/LuaTableConversion.h"
#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaVM/LuaVM.h"
#include "Types/String/BasicT.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace LuaTableConversionTests
{
// Pairs one Lua state with a capture of error reports, so a test can count what a conversion
// logged. State and reports are shared by all conversions made through one object, so reports pile
// up until the test clears them.
struct ConversionState
{
    lua_State* state = luaL_newstate();
    std::vector<std::string> reports;
    LuaSystem::ErrorSink previous;

    ConversionState()
    {
        // The sink keeps this object's raw address and the lambda appends through it, so the
        // object must not move or go away before the destructor puts the previous sink back.
        previous = LuaSystem::SetErrorSink(
            {this, [](void* self, const char* text) { static_cast<ConversionState*>(self)->reports.push_back(text); }});
    }
    ~ConversionState()
    {
        LuaSystem::RestoreErrorSink(previous);
        lua_close(state);
    }
    // Runs a chunk returning one table and converts it.
    std::string Convert(const char* chunk, bool arrays)
    {
        // EXPECT rather than ASSERT, because a failing gtest ASSERT returns without a value and so
        // cannot be used in a function that returns a string.
        EXPECT_EQ(luaL_dostring(state, chunk), 0) << chunk;
        Data::TypedVariantMap map;
        if (arrays)
            Lua::TableToVariantMapWithArrays(state, -1, map);
        else
            Lua::TableToVariantMap(state, -1, map);
        lua_settop(state, 0);
        return map.ToString().c_str();
    }
};

TEST(LuaTableConversion, KeysValuesAndArrays)
{
    ConversionState s;
    struct Case
    {
        const char* chunk;
        // True picks the converter that turns lists into typed vectors. One kind has to hold the
        // whole list: {1, 2.5} becomes Float, {true, 1} becomes Int with true as 1, and a text
        // among the values makes them all Char. Elements print without a separator, so Int{123} is
        // the list 1, 2, 3.
        bool arrays;
        // Compared as a whole, so entry order counts too. In the first row -1 becomes 4294967295,
        // and 5000000000 becomes 5000000000 - 4294967296 = 705032704.
        const char* expected;
    } const cases[] = {
        // Names are registered; other keys are integers (wrapping); functions are skipped;
        // a whole number is an Int (5e9 wraps), a fraction a float.
        {"return {A = true, B = 3, C = 2.5, D = 'text', [7] = 1, [-1] = 5000000000, E = function() end, F = {G = 1}}",
         false,
         "Unknown Variant Key(7)=Int(1), A=Bool(true), D=Char{text}, F=TypedVariantMap(G=Int(1)), B=Int(3), "
         "C=Float(2.500000), Unknown Variant Key(4294967295)=Int(705032704)"},
        {"return {L = {1, 2, 3}}", false,
         "L=TypedVariantMap(Unknown Variant Key(1)=Int(1), Unknown Variant Key(2)=Int(2), Unknown Variant Key(3)=Int(3))"},
        {"return {L = {1, 2, 3}}", true, "L=Int{123}"},
        {"return {M = {1, 2.5}}", true, "M=Float{1.0000002.500000}"},
        {"return {N = {true, 1}}", true, "N=Int{11}"},
        {"return {Q = {true, false}}", true, "Q=Bool{truefalse}"},
        {"return {O = {1, 'x', true}}", true, "O=TypedVariantVector(Char{1}, Char{x}, Char{true})"},
        // Not lists: a gap, an empty table, a nested table among the values.
        {"return {P = {[1] = 1, [3] = 3}}", true,
         "P=TypedVariantMap(Unknown Variant Key(1)=Int(1), Unknown Variant Key(3)=Int(3))"},
        {"return {R = {}}", true, "R=TypedVariantMap()"},
        {"return {S = {1, {2}}}", true,
         "S=TypedVariantMap(Unknown Variant Key(1)=Int(1), Unknown Variant Key(2)=TypedVariantMap(Unknown Variant Key(1)=Int(2)))"},
        // Lists are typed only at the first level.
        {"return {T = {U = {1, 2}}}", true,
         "T=TypedVariantMap(U=TypedVariantMap(Unknown Variant Key(1)=Int(1), Unknown Variant Key(2)=Int(2)))"},
        {"return 5", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.Convert(c.chunk, c.arrays), c.expected) << c.chunk << (c.arrays ? " (arrays)" : "");
    // Skipped functions, wrapped numbers and the non-table 5 must all stay silent. One check
    // covers every row, since nothing clears the reports in between.
    EXPECT_TRUE(s.reports.empty());
    const char* key = nullptr;
    // Converting the first row must have registered the name D with the default manager, otherwise
    // its hash could not be looked up here.
    EXPECT_TRUE(Data::TypedVariantManager::GetDefault()->LookupKey(Data::HashVariantKeyName("D"), nullptr, &key));
}

// A cycle is cut where a table comes up again inside itself: in the second row b is kept under
// next, and only its back entry, which leads to a again, is dropped.
TEST(LuaTableConversion, CyclesAndDeepChainsAreCutWithOneLogLine)
{
    ConversionState s;
    struct Case
    {
        const char* chunk;
        // An empty text marks the chain of 10000 tables, where only the start of the result is
        // checked.
        const char* expected;
    } const cases[] = {
        {"local t = {A = 1}; t.self = t; return t", "A=Int(1)"},
        {"local a, b = {A = 1}, {B = 2}; a.next = b; b.back = a; return a", "A=Int(1), next=TypedVariantMap(B=Int(2))"},
        {"local root = {A = 1}; local t = root; for i = 1, 10000 do t.next = {}; t = t.next end; return root", ""},
    };
    for (const Case& c : cases)
    {
        for (bool arrays : {false, true})
        {
            s.reports.clear();
            const std::string text = s.Convert(c.chunk, arrays);
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a prefix test.
            if (*c.expected)
                EXPECT_EQ(text, c.expected) << c.chunk;
            else
                EXPECT_EQ(text.rfind("A=Int(1)", 0), 0u) << c.chunk;
            EXPECT_EQ(s.reports.size(), 1u) << c.chunk;
        }
    }
    // 64 levels below the root are kept, the 65th is not.
    s.reports.clear();
    // Each pass goes one level down and leaf is put into the last table, so it sits at level 65
    // here and is lost together with that table.
    const std::string deep = s.Convert(
        "local root = {}; local t = root; for i = 1, 65 do t.n = {}; t = t.n end; t.leaf = 1; return root", false);
    // Read before the next conversion, which would append to the same reports.
    EXPECT_EQ(s.reports.size(), 1u);
    const std::string exact = s.Convert(
        "local root = {}; local t = root; for i = 1, 64 do t.n = {}; t = t.n end; t.leaf = 1; return root", false);
    EXPECT_NE(exact.find("leaf=Int(1)"), std::string::npos);
    EXPECT_EQ(deep.find("leaf"), std::string::npos);
    EXPECT_EQ(lua_gettop(s.state), 0);
}
} // namespace LuaTableConversionTests
