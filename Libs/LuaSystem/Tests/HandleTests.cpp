// Value handles: references, tables, functions, paths, pushes across threads, and handles
// that outlive their thread or the VM.
#include "LuaTestSupport.h"

#include "LuaSystem/Lua/FieldRef.h"
#include "LuaSystem/Lua/Function.h"
#include "LuaSystem/Lua/Path.h"
#include "LuaSystem/Lua/Push.h"
#include "LuaSystem/Lua/StackRef.h"
#include "LuaSystem/Lua/Table.h"
#include "LuaSystem/Lua/Vectors.h"
#include "LuaSystem/LuaLock.h"

#include <functional>

namespace
{
using LuaTest::ScriptSystemTest;
using Handles = ScriptSystemTest;

// Registry slots holding a live reference (freed slots hold the next free index, a number).
int CountReferences(lua_State* state)
{
    LuaSystem::ScopedLock lock;
    int count = 0;
    lua_pushnil(state);
    while (lua_next(state, LUA_REGISTRYINDEX))
    {
        if (lua_type(state, -2) == LUA_TNUMBER && lua_tonumber(state, -2) >= 1 && lua_type(state, -1) != LUA_TNUMBER)
            ++count;
        lua_pop(state, 1);
    }
    return count;
}

Lua::Object GlobalHandle(lua_State* state, const char* name)
{
    return Lua::Object(state, name);
}

TEST_F(Handles, EdgeCases)
{
    lua_State* thread = CreateFilledThread();
    ASSERT_TRUE(Run("a = {{b = 'one'}, {b = 'two'}} v = {x = 1, y = 2, z = 3} n = 7 s = 'text' "
                    "eq = setmetatable({}, {__eq = function() error('eq boom') end}) "
                    "eq2 = setmetatable({}, getmetatable(eq)) "
                    "bad = setmetatable({}, {__tostring = function() error('ts boom') end})"));
    const std::string boom(3000, ' ');
    const struct
    {
        const char* name;
        std::function<std::string()> run; // the observed result
        const char* expected;
        const char* report; // a report that must appear, or null for none at all
    } cases[] = {
        {"empty copy and release",
         [&] {
             Lua::Object empty;
             Lua::Object copy(empty);
             copy.Release();
             empty.Release();
             return std::string(copy.TypeName()) + "," + std::to_string(copy.GetType()) + "," +
                    std::to_string(copy.Push());
         },
         "Invalid,-1,0", nullptr},
        {"no reference is 'no value'",
         [&] { return std::string(Lua::Object::FromRef(Main(), -2, LuaSystem::Vm::LiveGeneration()).TypeName()); },
         "no value", nullptr},
        {"cross-state key",
         [&] {
             Lua::Table table(GlobalHandle(Main(), "a"));
             Lua::Object key = GlobalHandle(thread, "s");
             return std::string(table.GetField(key).TypeName());
         },
         "Invalid", "Key sent to Lua::Table::GetField belongs to a different lua state"},
        {"nil key",
         [&] {
             Lua::Table table(GlobalHandle(Main(), "a"));
             return std::string(table.GetField(GlobalHandle(Main(), "missing")).TypeName());
         },
         "Invalid", "nil key sent to Lua::Table::GetField"},
        {"invalid key",
         [&] {
             Lua::Table table(GlobalHandle(Main(), "a"));
             table.SetField(Lua::Object::FromRef(Main(), -2, LuaSystem::Vm::LiveGeneration()), 1.5f);
             return std::string("done");
         },
         "done", "Invalid key sent to Lua::Table::SetField"},
        {"path a[2].b", [&] { return GlobalHandle(Main(), "a[2].b").ToString(); }, "two", nullptr},
        {"path a[1e300] reads the leading digits", [&] { return GlobalHandle(Main(), "a[1e300].b").ToString(); }, "one",
         nullptr},
        {"path past int64", [&] { return std::string(GlobalHandle(Main(), "a[99999999999999999999]").TypeName()); },
         "nil", nullptr},
        {"missing intermediate", [&] { return std::string(GlobalHandle(Main(), "a[5].b.c").TypeName()); }, "nil",
         nullptr},
        {"field of a string", [&] { return std::string(GlobalHandle(Main(), "s.len").TypeName()); }, "function",
         nullptr},
        {"FromCode function(x)",
         [&] { return Lua::Function::FromCode(Main(), "function(x) return x end").Call({7}).ToString(); }, "7",
         nullptr},
        {"FromCode return 5", [&] { return Lua::Function::FromCode(Main(), "return 5").Call().ToString(); }, "5",
         nullptr},
        {"FromCode syntax error", [&] { return std::string(Lua::Function::FromCode(Main(), "return +").TypeName()); },
         "Invalid", "Syntax Error: "},
        {"FromCode too long",
         [&] { return std::string(Lua::Function::FromCode(Main(), ("return 1 --" + boom).c_str()).TypeName()); },
         "Invalid", "Error: code too long"},
        {"FromCode bytecode", [&] { return std::string(Lua::Function::FromCode(Main(), "\x1b").TypeName()); },
         "Invalid", "Syntax Error: "},
        {"Call of a non-function",
         [&] { return std::string(Lua::Function(GlobalHandle(Main(), "n")).Call().TypeName()); }, "Invalid",
         "Attempt to call a Lua::Function with an invalid function"},
        {"Call that raises",
         [&] {
             return std::string(Lua::Function::FromCode(Main(), "error('called boom')").Call({true, "x"}).TypeName());
         },
         "Invalid", "Runtime Error: "},
        {"ReadVector3 of a number",
         [&] {
             LuaSystem::ScopedLock lock;
             lua_pushnumber(Main(), 4);
             const Lua::Vector3 v = Lua::ReadVector3(Main(), -1);
             lua_getglobal(Main(), "v");
             const Lua::Vector3 w = Lua::ReadVector3(Main(), -1);
             lua_pop(Main(), 2);
             return std::to_string(int(v.x + v.y + v.z)) + "," + std::to_string(int(w.x * 100 + w.y * 10 + w.z));
         },
         "0,123", nullptr},
        {"table made in one thread pushed onto another",
         [&] {
             Run("mine = {tag = 'shared'}", thread);
             Lua::Table table(GlobalHandle(thread, "mine"));
             LuaSystem::ScopedLock lock;
             Lua::PushTable(Main(), table);
             lua_getfield(Main(), -1, "tag");
             std::string tag = lua_tostring(Main(), -1);
             lua_pop(Main(), 2);
             return tag;
         },
         "shared", nullptr},
        {"equality with a raising __eq",
         [&] { return std::to_string(GlobalHandle(Main(), "eq").Equals(GlobalHandle(Main(), "eq2"))); }, "0",
         "eq boom"},
        {"tostring that raises",
         [&] { return std::string(GlobalHandle(Main(), "bad").ToStringConverted().TypeName()); }, "Invalid", "ts boom"},
        {"tostring of a number", [&] { return GlobalHandle(Main(), "n").ToStringConverted().ToString(); }, "7",
         nullptr},
        {"StackRef of a non-function",
         [&] {
             LuaSystem::ScopedLock lock;
             lua_pushnumber(Main(), 1);
             bool ok = true;
             Lua::StackRef(Main(), -1).CheckFunction(ok, Main());
             lua_pop(Main(), 1);
             return std::to_string(ok);
         },
         "0", "Bad argument: Expected function but got number"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearReports();
        EXPECT_EQ(c.run(), c.expected);
        if (c.report)
            EXPECT_NE(AllReports().find(c.report), std::string::npos) << AllReports();
        else
            EXPECT_TRUE(Reports().empty()) << AllReports();
        EXPECT_EQ(lua_gettop(Main()), 0);
    }
}

TEST_F(Handles, TableOperationsAndIterators)
{
    Lua::Table table = Lua::Table::Create(Main(), 4, 4);
    ASSERT_TRUE(table.IsValid());
    Lua::Table other = Lua::Table::Create(Main(), 0, 0);
    ASSERT_TRUE(Run("k1, k2, k3 = 'name', 'size', 'flag'"));
    table.SetField(GlobalHandle(Main(), "k1"), "value");
    table.SetField(GlobalHandle(Main(), "k2"), 2.5f);
    table.SetField(GlobalHandle(Main(), "k3"), int32_t(-3));
    table.SetField(GlobalHandle(Main(), "k1"), static_cast<const char*>(nullptr));
    EXPECT_TRUE(table.GetField(GlobalHandle(Main(), "k1")).IsNil());
    EXPECT_EQ(table.GetField("size").ToNumber(), 2.5f);
    EXPECT_EQ(table.GetField(GlobalHandle(Main(), "k3")).ToString(), "-3");
    EXPECT_TRUE(table.GetIndex(1).IsNil());

    int visited = 0;
    for (auto it = table.begin(); it != table.end(); ++it)
    {
        EXPECT_TRUE(it.Key().IsString());
        ++visited;
    }
    EXPECT_EQ(visited, 2);
    EXPECT_TRUE(table.begin() == table.begin());
    EXPECT_TRUE(table.begin() != table.end());
    EXPECT_TRUE(other.begin() == other.end());
    EXPECT_FALSE(table.end() == other.end());
    EXPECT_TRUE(Lua::Table::Iterator() == Lua::Table::Iterator());

    // Weak values let the collector take an entry nothing else holds.
    table.SetMode("v");
    {
        LuaSystem::ScopedLock lock;
        table.Push();
        lua_newtable(Main());
        lua_rawseti(Main(), -2, 1);
        lua_pop(Main(), 1);
        lua_gc(Main(), LUA_GCCOLLECT, 0);
    }
    EXPECT_TRUE(table.GetIndex(1).IsNil());
    EXPECT_EQ(Lua::Table(table.GetMetatable()).GetField("__mode").ToString(), "v");
    table.SetMode(nullptr);
    EXPECT_TRUE(Lua::Table(table.GetMetatable()).GetField("__mode").IsNil());
    EXPECT_TRUE(Reports().empty()) << AllReports();
    EXPECT_EQ(lua_gettop(Main()), 0);
}

TEST_F(Handles, CyclesLeaveNoReferences)
{
    ASSERT_TRUE(Run("t = {} f = function() end"));
    const int before = CountReferences(Main());
    for (int i = 0; i < 10000; ++i)
    {
        Lua::Object table = GlobalHandle(Main(), "t");
        Lua::Object copy(table);
        Lua::Object assigned;
        assigned = copy;
        Lua::Object moved(std::move(assigned));
        Lua::Function function(GlobalHandle(Main(), "f"));
        moved.Reset(Main(), LUA_GLOBALSINDEX);
        copy.Release();
    }
    EXPECT_EQ(CountReferences(Main()), before);
}

// A handle whose thread was destroyed and collected still reads its value.
TEST_F(Handles, OutliveTheirThread)
{
    lua_State* thread = CreateFilledThread();
    ASSERT_TRUE(Run("held = {name = 'kept'}", thread));
    Lua::Table table(GlobalHandle(thread, "held"));
    m_pSystem->DestroyThread(thread);
    {
        LuaSystem::ScopedLock lock;
        lua_gc(Main(), LUA_GCCOLLECT, 0);
    }
    EXPECT_EQ(table.GetField("name").ToString(), "kept");
    EXPECT_EQ(table.GetState(), Main());
    Lua::Object copy(table);
    EXPECT_TRUE(copy.Equals(table));
}

// Handles released after the VM closed forget their reference (ASan sees any touch).
TEST_F(Handles, ReleasedAfterTheVmClosed)
{
    ASSERT_TRUE(Run("t = {1}"));
    Lua::Object kept = GlobalHandle(Main(), "t");
    Lua::Object empty;
    m_pSystem.reset();
    EXPECT_STREQ(kept.TypeName(), "Invalid");
    EXPECT_FALSE(kept.Push());
    EXPECT_EQ(kept.GetState(), nullptr);
    Lua::Object copy(kept);
    EXPECT_EQ(copy.GetState(), nullptr);
    kept.Release();
    // A new VM does not revive them.
    m_pSystem = std::make_unique<LuaSystem::LuaScriptSystem>(&LuaSystem::LuaAllocator, 110, 5);
    EXPECT_STREQ(copy.TypeName(), "Invalid");
}
TEST_F(Handles, FieldRefTextOfEveryFieldKind)
{
    ASSERT_TRUE(Run("Request = { name = 'Save 1', count = 12, flag = true, sub = {} }"));
    const Lua::Table request(Lua::Object(Main(), "Request"));
    struct Case
    {
        const char* key;
        const char* text; // null: no text form
    } const cases[] = {{"name", "Save 1"}, {"count", "12"}, {"flag", nullptr}, {"sub", nullptr}, {"absent", nullptr}};
    for (const Case& c : cases)
    {
        LuaSystem::ScopedLock lock;
        lua_pushstring(Main(), c.key);
        Lua::Object key(Main(), -1);
        lua_pop(Main(), 1);
        const Lua::FieldRef field(request, key);
        const char* text = field.GetString();
        // A number's converted text is held by the handle, so it survives a full collection.
        lua_gc(Main(), LUA_GCCOLLECT, 0);
        EXPECT_STREQ(text, c.text) << c.key; // null for null
        EXPECT_EQ(lua_gettop(Main()), 0) << c.key;
    }
    EXPECT_EQ(Lua::FieldRef().GetString(), nullptr);
}
} // namespace
