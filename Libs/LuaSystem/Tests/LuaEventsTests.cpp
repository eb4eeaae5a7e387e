// Lua-only events between script threads: handlers added in one thread, raised from another.
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaOnlyEvents.h"
#include "LuaSystem/Tests/LuaTestSupport.h"

#include <string>

namespace
{
// Two script threads of one VM, each with its own environment but with events in common. `who` and
// `log` exist once per thread, so a test can tell whose globals a handler used by looking at which
// `log` grew.
class LuaEvents : public LuaTest::ScriptSystemTest
{
protected:
    void SetUp() override
    {
        // Must come first: it creates the script system that the two threads are made from.
        ScriptSystemTest::SetUp();
        m_pA = CreateFilledThread();
        m_pB = CreateFilledThread();
        ASSERT_TRUE(LuaSystem::InstallLuaEvents(m_pA));
        ASSERT_TRUE(LuaSystem::InstallLuaEvents(m_pB));
        ASSERT_TRUE(Run("who = 'A'; log = ''", m_pA));
        ASSERT_TRUE(Run("who = 'B'; log = ''", m_pB));
    }
    // Both belong to the VM of the current script system; SetUp replaces them whenever it builds a
    // new one.
    lua_State* m_pA = nullptr;
    lua_State* m_pB = nullptr;
};

// In the first case the handler from A runs on a call from B, yet reads A's `who`: A's log becomes
// "A12" and B's stays empty.
TEST_F(LuaEvents, HandlersOfOneThreadRunWhenAnotherRaises)
{
    // Each case: code run in A, then code run in B, then A's and B's `log`.
    const struct
    {
        const char* name;
        const char* inA;
        const char* inB;
        // For the Remove case this is "f3": the first handler writes f and removes both entries of
        // `second`, which therefore never write s. Count still gives 3, because removed entries
        // keep their place until the dispatch is over.
        const char* logA;
        const char* logB;
    } cases[] = {
        {"arguments and the adding thread's globals",
         "LuaEvents.Ping.Add(function(x, y) log = log .. who .. x .. y end)", "LuaEvents.Ping(1, 2)", "A12", ""},
        {"Call and the call form are the same", "LuaEvents.Ping.Add(function(x) log = log .. x end)",
         "LuaEvents.Ping.Call('c'); LuaEvents.Ping('d')", "cd", ""},
        {"handlers of both threads, in each thread's order",
         "LuaEvents.Ping.Add(function() log = log .. '1' end); LuaEvents.Ping.Add(function() log = log .. "
         "'2' end)",
         "LuaEvents.Ping.Add(function() log = log .. '3' end); LuaEvents.Ping()", "12", "3"},
        {"a counted handler runs that many times, then the list compacts",
         "LuaEvents.Ping.Add(function() log = log .. 'x' end, 2)", "for i = 1, 3 do LuaEvents.Ping() end", "xx", ""},
        {"a negative count is unlimited", "LuaEvents.Ping.Add(function() log = log .. 'x' end, -1)",
         "for i = 1, 3 do LuaEvents.Ping() end", "xxx", ""},
        {"Remove inside a dispatch skips later entries at once",
         "local function second() log = log .. 's' end\n"
         "LuaEvents.Ping.Add(function() log = log .. 'f'; LuaEvents.Ping.Remove(second); log = log .. "
         "LuaEvents.Ping.Count() end)\n"
         "LuaEvents.Ping.Add(second); LuaEvents.Ping.Add(second)",
         "LuaEvents.Ping()", "f3", ""},
        {"a raising handler does not stop the others",
         "LuaEvents.Ping.Add(function() error('handler failed') end); LuaEvents.Ping.Add(function() log = "
         "log .. 'ok' "
         "end)",
         "LuaEvents.Ping(); log = 'returned'", "ok", "returned"},
    };
    for (const auto& c : cases)
    {
        // The framework has already called SetUp and will call TearDown at the end, so this order
        // keeps the two paired. Without it, handlers on Ping would carry over into the next case.
        TearDown(); // a fresh VM per case
        SetUp();
        ASSERT_TRUE(Run(c.inA, m_pA)) << c.name << AllReports();
        // B runs second because the handlers from A must be in place before it raises the event.
        // It must succeed even when a handler fails, which is why that case can still set `log` to
        // "returned".
        ASSERT_TRUE(Run(c.inB, m_pB)) << c.name << AllReports();
        EXPECT_EQ(Global("log", m_pA), c.logA) << c.name;
        EXPECT_EQ(Global("log", m_pB), c.logB) << c.name;
    }
}

TEST_F(LuaEvents, CountsAndCompaction)
{
    // Three adds give 3. The first call takes the counted entry from 2 to 1, so Count stays 3; the
    // second uses it up and leaves 2. Adding with 5 makes 3 again, and Remove takes the two
    // unlimited entries, leaving 1.
    ASSERT_TRUE(Run(R"(
        local function f() end
        local e = LuaEvents.Tick
        e.Add(f, 2); e.Add(f); e.Add(f, -1)
        local r = { e.Count() }
        e()                               -- the counted entry has one call left
        r[#r + 1] = e.Count()
        e()                               -- now it is retired and the list compacted
        r[#r + 1] = e.Count()
        e.Add(f, 5); e.Remove(f)          -- counted entries are not matched
        r[#r + 1] = e.Count()
        e.RemoveAll()
        r[#r + 1] = e.Count()
        r[#r + 1] = tostring(e.Add(f) == f)
        result = table.concat(r, ",")
    )",
                    m_pA))
        << AllReports();
    EXPECT_EQ(Global("result", m_pA), "3,3,2,1,0,true");
}

TEST_F(LuaEvents, HostileCallsGiveLuaErrors)
{
    const struct
    {
        const char* code;
        const char* message;
    } cases[] = {
        {"LuaEvents.X.Add(f, 0)", "Argument 2 must not be 0."},
        {"LuaEvents.X.Add(f, 0/0)", "Argument 2 must not be NaN."},
        {"LuaEvents.X.Add(f, 'two')", "number expected"},
        {"LuaEvents.X.Add('f')", "function expected"},
        {"LuaEvents.X.Add()", "Invalid number of arguments. Add(function, [dispatch_count])"},
        {"LuaEvents.X.Add(f, 1, 2)", "Invalid number of arguments. Add(function, [dispatch_count])"},
        {"LuaEvents.X.Remove()", "Invalid number of arguments. Remove(function)"},
        {"LuaEvents.X.Remove(1)", "function expected"},
        {"LuaEvents.X.RemoveAll(f)", "Invalid number of arguments. RemoveAll()"},
        {"setmetatable(LuaEvents, nil)", "cannot change a protected metatable"},
        {"setmetatable(LuaEvents.X, nil)", "cannot change a protected metatable"},
    };
    // f has to be a real function, or the cases about argument 2 could fail on argument 1 instead.
    ASSERT_TRUE(Run("f = function() end", m_pA));
    for (const auto& c : cases)
    {
        ClearReports();
        EXPECT_FALSE(Run(c.code, m_pA)) << c.code;
        EXPECT_NE(AllReports().find(c.message), std::string::npos) << c.code << ": " << AllReports();
    }
    // Nothing was added by the failed calls.
    ASSERT_TRUE(Run("n = LuaEvents.X.Count()", m_pA));
    // All cases share the event X, so a single entry added before an argument check would show
    // here.
    EXPECT_EQ(Global("n", m_pA), "0");
}

// The handler raises the event that is calling it, so dispatches nest until the stack runs out.
// The innermost failure is reported once and the outer dispatches then return normally, so the
// chunk in B still finishes.
TEST_F(LuaEvents, HandlerRaisingItsOwnEventEndsInOneReportedError)
{
    ASSERT_TRUE(Run(R"(
        depth = 0
        function again() depth = depth + 1; LuaEvents.Loop() end
        LuaEvents.Loop.Add(again)
    )",
                    m_pA));
    ClearReports();
    ASSERT_TRUE(Run("LuaEvents.Loop(); returned = true", m_pB));
    EXPECT_EQ(Global("returned", m_pB), "true");
    ASSERT_EQ(Reports().size(), 1u) << AllReports();
    EXPECT_NE(Reports()[0].find("stack overflow"), std::string::npos) << Reports()[0];
    // `again` was defined in A, so it counts in A's globals although B raised the event.
    EXPECT_GT(std::stoi(Global("depth", m_pA)), 10);
    // The dispatch mark is clear again: a removal compacts at once.
    ASSERT_TRUE(Run("LuaEvents.Loop.Remove(again); n = LuaEvents.Loop.Count()", m_pA));
    // Were the event still marked as dispatching, the removed entry would keep its place and Count
    // would give 1.
    EXPECT_EQ(Global("n", m_pA), "0");
}

TEST_F(LuaEvents, NativeCallerKeepsItsStackHeight)
{
    ASSERT_TRUE(Run("LuaEvents.Ping.Add(function(a, b, c) log = log .. a .. b .. c; return 1, 2, 3 end)", m_pA));
    // Needed for the direct Lua calls below. Global takes the lock again at the end, which its
    // holder may do.
    LuaSystem::ScopedLock lock;
    lua_pushinteger(m_pB, 42); // something of the caller's own
    // Measured with the 42 already pushed, so an equal height later means that value is still on
    // top.
    const int height = lua_gettop(m_pB);
    lua_getglobal(m_pB, "LuaEvents");
    lua_getfield(m_pB, -1, "Ping");
    // Drops the LuaEvents table from under Ping, so that lua_pcall leaves nothing of this lookup
    // behind.
    lua_remove(m_pB, -2);
    lua_pushstring(m_pB, "x");
    lua_pushstring(m_pB, "y");
    lua_pushstring(m_pB, "z");
    // LUA_MULTRET keeps whatever the call returns, so the handler's 1, 2, 3 would raise the height
    // if they were passed on.
    ASSERT_EQ(lua_pcall(m_pB, 3, LUA_MULTRET, 0), 0);
    EXPECT_EQ(lua_gettop(m_pB), height); // no results, nothing left behind
    EXPECT_EQ(lua_tointeger(m_pB, -1), 42);
    lua_pop(m_pB, 1);
    EXPECT_EQ(Global("log", m_pA), "xyz");
}
} // namespace
