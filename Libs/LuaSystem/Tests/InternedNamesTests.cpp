// Interned names: the lookups give what lua_getfield gives, in a VM with the names installed
// and in one without them.
#include "LuaSystem/InternedNames.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/Tests/LuaTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using LuaSystem::InternedName;

// Looks up `name` in the global table T through GetInternedField, from a relative index and
// from an absolute one, and checks that both agree with lua_getfield; returns the value as text.
std::string LookUp(lua_State* state, InternedName name, const char* text)
{
    lua_getglobal(state, "T");
    const int table = lua_gettop(state);
    lua_pushnil(state); // a relative index below a pushed value
    LuaSystem::GetInternedField(state, -2, name);
    LuaSystem::GetInternedField(state, table, name);
    lua_getfield(state, table, text);
    EXPECT_TRUE(lua_rawequal(state, -1, -2) && lua_rawequal(state, -1, -3)) << text;
    const std::string found = lua_isstring(state, -1) ? lua_tostring(state, -1) : luaL_typename(state, -1);
    lua_settop(state, table - 1);
    return found;
}

void CheckLookUps(lua_State* state, bool installed)
{
    const struct
    {
        InternedName name;
        const char* text;
        const char* found;
    } cases[] = {
        {InternedName::Event, "_Event", "raw _Event"},
        {InternedName::Dispatch, "Dispatch", "via __index Dispatch"},
        {InternedName::StateName, "StateName", "nil"},
        {InternedName::EventHandle, "event_handle", "raw event_handle"},
    };
    ASSERT_EQ(luaL_dostring(state, "T = setmetatable({_Event = 'raw _Event', event_handle = 'raw "
                                   "event_handle'}, {__index = function(t, k) "
                                   "if k == 'Dispatch' then return 'via __index ' .. k end end})"),
              0);
    for (const auto& c : cases)
    {
        EXPECT_EQ(LookUp(state, c.name, c.text), c.found) << c.text;
        const int top = lua_gettop(state);
        EXPECT_EQ(LuaSystem::PushInstalledName(state, c.name), installed) << c.text;
        EXPECT_EQ(lua_gettop(state), top + (installed ? 1 : 0)) << c.text;
        if (installed)
        {
            EXPECT_STREQ(lua_tostring(state, -1), c.text);
        }
        lua_settop(state, top);
        LuaSystem::PushInternedName(state, c.name);
        EXPECT_STREQ(lua_tostring(state, -1), c.text);
        lua_settop(state, top);
    }
    // The globals pseudo-index stays as it is.
    ASSERT_EQ(luaL_dostring(state, "StateName = 'Main'"), 0);
    LuaSystem::GetInternedField(state, LUA_GLOBALSINDEX, InternedName::StateName);
    EXPECT_STREQ(lua_tostring(state, -1), "Main");
    lua_pop(state, 1);
}

class InternedNames : public LuaTest::ScriptSystemTest
{
};

TEST_F(InternedNames, LookUpsMatchGetFieldWithTheNamesInstalled)
{
    LuaSystem::ScopedLock lock;
    CheckLookUps(Main(), true);
}

TEST(InternedNamesBareVM, LookUpsMatchGetFieldWithoutThem)
{
    lua_State* state = luaL_newstate();
    ASSERT_NE(state, nullptr);
    luaL_openlibs(state);
    CheckLookUps(state, false);
    lua_close(state);
}
} // namespace
