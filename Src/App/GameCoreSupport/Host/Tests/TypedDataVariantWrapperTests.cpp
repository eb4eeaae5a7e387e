// The TypedDataVariant and TypedDataVariantParameters wrappers: reading and changing maps,
// vectors and parameter sets in place, and wrappers that cannot be forged or outlive what
// they name.
#include "App/GameCoreSupport/Host/Lua/LuaTypedDataVariant.h"
#include "DataVariant/Data_TypedVariant.h"
#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_VariantParameters.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaVM/LuaVM.h"

#include <gtest/gtest.h>

#include <string>

namespace TypedDataVariantWrapperTests
{
// Gives each test a Lua state with two globals: V wraps a variant holding an empty map, and P
// wraps a parameter set. Both objects are members registered by address, so they have to outlive
// the state that refers to them.
class WrapperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        luaL_openlibs(m_pState);
        // The root has to be a map before the tests run, as Map() dereferences the result of
        // AsTypedVariantMap without a check.
        Data::TypedVariantManager::GetDefault()->CreateTypedVariantMap(m_Root);
        // Registration comes before the push, because a root that is not registered is pushed as
        // nil and V would then be empty.
        LuaSystem::LiveObjects::Register(&m_Root, LuaSupport::kTypedDataVariantType);
        LuaSystem::LiveObjects::Register(&m_Parameters, LuaSupport::kTypedDataVariantParametersType);
        LuaSupport::PushTypedDataVariant(m_pState, &m_Root);
        lua_setglobal(m_pState, "V");
        LuaSupport::PushTypedDataVariantParameters(m_pState, &m_Parameters);
        lua_setglobal(m_pState, "P");
    }
    void TearDown() override
    {
        // The state closes first, so whatever runs while its wrappers are collected still finds
        // both roots registered and alive. The variant is released last, once nothing names it.
        lua_close(m_pState);
        LuaSystem::LiveObjects::UnregisterAll(&m_Root);
        LuaSystem::LiveObjects::UnregisterAll(&m_Parameters);
        m_Root.Release(Data::TypedVariantManager::GetDefault());
    }
    // Runs the chunk and gives what it returns as text (the error text when it fails).
    std::string Run(const std::string& chunk)
    {
        // Only the stack is reset between chunks. Globals stay, so a later chunk can use a wrapper
        // that an earlier one stored.
        lua_settop(m_pState, 0);
        // Exactly one result is asked for, so a chunk that returns nothing yields nil and reads as
        // "nil".
        if (luaL_loadstring(m_pState, chunk.c_str()) != 0 || lua_pcall(m_pState, 0, 1, 0) != 0)
        {
            std::string error = lua_tostring(m_pState, -1);
            lua_settop(m_pState, 0);
            // Drops the chunk position in front of the message: "[string "x"]:1: bad" becomes
            // "error: bad".
            return "error: " + error.substr(error.find(": ") == std::string::npos ? 0 : error.find(": ") + 2);
        }
        // lua_isstring accepts numbers too, so these come back as text. Booleans and tables give
        // just their type name, which is why chunks wrap such results in tostring.
        std::string text = lua_isstring(m_pState, -1) ? lua_tostring(m_pState, -1) : luaL_typename(m_pState, -1);
        lua_settop(m_pState, 0);
        return text;
    }
    Data::TypedVariantMap& Map() const { return *m_Root.AsTypedVariantMap(); }

    lua_State* m_pState = luaL_newstate();
    Data::TypedVariant m_Root;
    Data::VariantParameters m_Parameters;
};

constexpr const char* kFirst = "Not a valid instance.  Either the instance is NULL or you used '.' instead of ':'.";

// The rows run in order against one fixture, and later ones build on the entries list, m and Set
// left by earlier ones. Moving or removing a row can therefore change what the following rows
// give.
TEST_F(WrapperTest, MethodsOnMapsVectorsAndParameterSets)
{
    struct Case
    {
        // Inserting clamps the index: list holds 5 and x, -3 puts first at the front and 99 puts
        // last at the end, giving first, 5, x, last. Indexes count from 0, so positions 0, 1 and 3
        // with the count read first5last4.
        const char* chunk;
        // select('#', ...) counts results, so 0 means that a call returned nothing at all, which a
        // plain nil would hide. In 0004 the three zeros are a missing key and two indexes out of
        // range, and the 4 shows that m still has its four entries.
        std::string expected;
    };
    // SetValue and Add treat an existing entry differently. Setting nil leaves the word in d, and
    // setting 5 leaves the container m, but Add('a') replaces the number 1.5 with an empty
    // container.
    const Case cases[] = {
        {"V:SetValue('a', 1.5) return V:GetValue('a')", "1.5"},
        {"V:SetValue('b', 2) return V:GetValue('b')", "2"},
        {"V:SetValue('c', '7') return V:GetValue('c') + 1", "8"},
        {"V:SetValue('d', 'word') V:SetValue('d', nil) return V:GetValue('d')", "word"},
        {"return select('#', V:GetValue('absent'))", "0"},
        {"local L = V:Add('list') L:AppendValue(5) L:AppendValue('x') "
         "return L:GetCount() .. L:GetKeyAt(1) .. L:GetValueAt(1)",
         "21x"},
        {"local L = V:Get('list') L:InsertValueAt(-3, 'first') L:InsertValueAt(99, 'last') "
         "return L:GetValueAt(0) .. L:GetValueAt(1) .. L:GetValueAt(3) .. L:GetCount()",
         "first5last4"},
        {"local M = V:Add('m') M:SetValue(1, 10) M:SetValue(2, 20) M:SetValue('NamedKey', 30) "
         "M:AppendValue(99) "
         "return M:GetValue(3)",
         "99"},
        {"local M = V:Get('m') return M:GetKeyAt(0) .. ' ' .. M:GetKeyAt(M:GetCount() - 1)", "1 NamedKey"},
        {"local M = V:Get('m') M:SetValueAt(0, 11) return M:GetValue(1) .. M:GetAt(1):GetValue()", "1120"},
        {"local M = V:Get('m') return select('#', M:Remove('absent')) .. select('#', M:GetAt(100)) .. "
         "select('#', M:RemoveAt(-1)) .. M:GetCount()",
         "0004"},
        {"local M = V:Get('m') M:RemoveAt(0) return M:GetCount() .. select('#', M:GetValue(1))", "30"},
        {"V:SetValue('m', 5) return type(V:GetValue('m'))", "table"}, // a container is never overwritten
        {"local A = V:Add('a') return type(A) .. A:GetCount() .. tostring(V:Get('a') == A)", "table0true"},
        {"return tostring(V:Get('m') == V:Get('m')) .. tostring(V == V:Get('m'))", "truefalse"},
        {"return select(2, pcall(V.GetValue))", kFirst},
        {"return select(2, pcall(V.GetValue, {}))", kFirst},
        {"return select(2, pcall(P.Get, V, 'x'))", kFirst},
        {"return select(2, pcall(V.GetCount, P))", kFirst},
        {"return select(2, pcall(V.GetCount, setmetatable({__instance = 1}, {__index = TypedDataVariant})))", kFirst},
        {"local S = P:Add('Set') P:SetValue('Set', 'k', 5) "
         "return P:GetValue('Set', 'k') .. P:Get('Set', 'k'):GetValue() .. S:GetValue('k')",
         "555"},
        {"local C = P:Add('Set', 'child') C:SetValue('x', 1) return P:Get('Set'):Get('child'):GetValue('x')", "1"},
        {"P:Remove('Set', 'k') return select('#', P:GetValue('Set', 'k'))", "0"},
        {"return select('#', P:Get(string.rep('n', 300))) .. select('#', P:Add(string.rep('n', 300)))", "00"},
        {"local S = P:Get('Set') P:Remove('Set') return select('#', P:Get('Set')) .. select('#', "
         "S:GetValue())",
         "00"},
        {"return select('#', P:GetValue('Set')) .. select('#', P:SetValue('Set', 'k'))", "00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.chunk), c.expected) << c.chunk;

    const Data::TypedVariantManager& names = *Map().GetManager();
    // The types are checked in C++ because Lua turns numeric text into numbers by itself: the row
    // for c would give 8 even if '7' had been stored as text.
    const Data::TypedVariant* b = Map().Find(Data::HashVariantKeyName("b"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_eType, Data::dvt_Int32);
    EXPECT_EQ(Map().Find(Data::HashVariantKeyName("c"))->m_eType, Data::dvt_Int32);
    EXPECT_EQ(Map().Find(Data::HashVariantKeyName("d"))->m_eType, Data::dvt_char8);
    EXPECT_EQ(Map().Find(Data::HashVariantKeyName("list"))->m_eType, Data::dvt_TypedVariantVector);
    // The name was used only inside the nested map m, yet the manager of the root map has to know
    // it.
    EXPECT_STREQ(names.GetKeyName(Data::HashVariantKeyName("NamedKey")), "NamedKey");
}

// A wrapper finds its value anew on each call, by key in a map and by index in a vector. So it
// goes quiet when the entry is gone and works again once the key is back. M and W are globals on
// purpose, as later chunks use them.
TEST_F(WrapperTest, StaleForgedAndCollectedWrappersTouchNothing)
{
    // Wrappers of a removed entry and of an element past a shrunken vector find nothing.
    EXPECT_EQ(Run("M = V:Add('m') M:SetValue(1, 10) W = M:Get(1) M:Remove(1) return select('#', W:GetValue())"), "0");
    // X names index 1, and after RemoveAt(1) the vector holds only index 0. The read and the write
    // both return nothing and the count stays 1, which gives 001.
    EXPECT_EQ(Run("L = V:Add('l') L:AppendValue(1) L:AppendValue(2) X = L:GetAt(1) L:RemoveAt(1) "
                  "return select('#', X:GetValue()) .. select('#', X:SetValue(3)) .. L:GetCount()"),
              "001");
    // A removed map entry replaced by a new value is found again by its key.
    EXPECT_EQ(Run("M:SetValue(1, 12) return W:GetValue()"), "12");

    // A table with the type's name holding a light userdata is not a wrapper.
    lua_settop(m_pState, 0);
    lua_newtable(m_pState);
    lua_pushlightuserdata(m_pState, &m_Root);
    lua_setfield(m_pState, -2, "__instance");
    lua_getglobal(m_pState, "V");
    // The table gets the genuine metatable of V, so only the kind of value in __instance is left
    // to give it away.
    lua_getmetatable(m_pState, -1);
    // The stack holds the new table, V and the metatable, so -3 is the new table. The call pops
    // the metatable and the next line drops V, which leaves the table on top for lua_setglobal.
    lua_setmetatable(m_pState, -3);
    lua_pop(m_pState, 1);
    lua_setglobal(m_pState, "Forged");
    EXPECT_EQ(Run("return select(2, pcall(V.GetValue, Forged))"), kFirst);
    // A wrapper expected as a later argument names the other error.
    lua_pushcfunction(m_pState, [](lua_State* state) {
        // With true a bad argument raises a Lua error instead of giving null. The position decides
        // the text: argument 1 gives the kFirst message, argument 2 the one expected below.
        LuaSupport::GetTypedDataVariant(state, 2, true);
        return 0;
    });
    lua_setglobal(m_pState, "ReadSecond");
    EXPECT_EQ(Run("return select(2, pcall(ReadSecond, V, Forged))"), "Instance does not exist.");
    EXPECT_EQ(Run("return tostring(pcall(ReadSecond, V, V))"), "true");

    // Two pushes give one table.
    LuaSupport::PushTypedDataVariant(m_pState, &m_Root);
    LuaSupport::PushTypedDataVariant(m_pState, &m_Root);
    // Raw equality ignores any __eq metamethod, so this shows one and the same table and not just
    // two equal ones.
    EXPECT_TRUE(lua_rawequal(m_pState, -1, -2));
    lua_settop(m_pState, 0);

    // Many wrappers made and collected leave the record table at its size.
    lua_gc(m_pState, LUA_GCCOLLECT, 0);
    const size_t records = LuaSupport::GetWrapperRecordCount();
    // Reads indexes 0 to 9999 holding 1 to 10000, so the sum is 10000 * 10001 / 2 = 50005000. L is
    // local, so after the chunk nothing keeps it or the element wrappers alive.
    EXPECT_EQ(Run("local L = V:Add('many') for i = 1, 10000 do L:AppendValue(i) end "
                  "local sum = 0 for i = 0, 9999 do sum = sum + L:GetAt(i):GetValue() end return sum"),
              "50005000");
    lua_gc(m_pState, LUA_GCCOLLECT, 0);
    EXPECT_EQ(LuaSupport::GetWrapperRecordCount(), records);

    // An unregistered root: its wrappers find nothing, and it is pushed as nil.
    LuaSystem::LiveObjects::Unregister(&m_Root, LuaSupport::kTypedDataVariantType);
    // M wraps an entry below the root, so it has to fall silent together with V, although the map
    // itself still exists.
    EXPECT_EQ(Run("return select('#', V:GetValue('m')) .. select('#', M:GetCount())"), "00");
    LuaSupport::PushTypedDataVariant(m_pState, &m_Root);
    EXPECT_TRUE(lua_isnil(m_pState, -1));
    LuaSupport::PushTypedDataVariant(m_pState, nullptr);
    EXPECT_TRUE(lua_isnil(m_pState, -1));
    lua_settop(m_pState, 0);
    // The stack is empty, so index 1 holds no value. False is needed here because a Lua error
    // raised outside a protected call would end the process.
    EXPECT_EQ(LuaSupport::GetTypedDataVariant(m_pState, 1, false), nullptr);
}
} // namespace TypedDataVariantWrapperTests
