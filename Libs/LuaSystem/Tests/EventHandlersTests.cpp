// Add and Dispatch of event objects, over a handle kind of the test's own.
#include "LuaSystem/Events/EventHandlers.h"
#include "LuaSystem/Events/EventObject.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/NativeGuard.h"
#include "LuaSystem/Tests/LuaTestSupport.h"

#include "Platform/Log.h"

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace
{
struct HandlerTestBlock
{
    uint8_t subscribed;
};
int g_HandlerSubscribes = 0;
int g_HandlerCompactions = 0;
std::atomic<uint64_t> g_HandlerSlowCalls{0};

void HandlerTestSubscribe(lua_State*, void* block)
{
    auto* handle = static_cast<HandlerTestBlock*>(block);
    if (!handle->subscribed)
    {
        handle->subscribed = 1;
        ++g_HandlerSubscribes;
    }
}
void HandlerTestCompact(lua_State*, int)
{
    ++g_HandlerCompactions;
}
int HandlerTestAdd(lua_State* state)
{
    return LuaSystem::LuaEvent::Add(state, &HandlerTestSubscribe);
}
int HandlerTestDispatch(lua_State* state)
{
    return LuaSystem::LuaEvent::Dispatch(state, &g_HandlerSlowCalls, &HandlerTestCompact);
}
void HandlerTestInitialise(void*, lua_State*, uint32_t)
{
}
int HandlerTestDestroy(lua_State*)
{
    return 0;
}
int HandlerTestMake(lua_State* state)
{
    static constexpr LuaSystem::EventHandleKind kKind = {sizeof(HandlerTestBlock), &HandlerTestInitialise,
                                                         &LuaSystem::Guarded<HandlerTestDestroy>};
    LuaSystem::EventMethods methods = LuaSystem::LuaEvent::PendingEventMethods();
    methods.add = &LuaSystem::Guarded<HandlerTestAdd>;
    methods.dispatch = &LuaSystem::Guarded<HandlerTestDispatch>;
    return LuaSystem::LuaEvent::Create(state, kKind, 0, methods);
}
// HandlerTable(E): the handler table behind E's methods.
int HandlerTestTable(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TTABLE);
    lua_getfield(state, 1, "Count");
    lua_getupvalue(state, -1, 1);
    return 1;
}
// Subscribed(E): the handle's flag.
int HandlerTestSubscribed(lua_State* state)
{
    HandlerTestTable(state);
    lua_getfield(state, -1, "event_handle");
    lua_pushnumber(state, static_cast<HandlerTestBlock*>(lua_touserdata(state, -1))->subscribed);
    return 1;
}
// ClaimedDispatch(E, ...): what a native delivery does with E's handler table. It claims the
// table's flag, dispatches the values inside one protected call and, when that call fails after
// an outermost claim, releases the claim. Returns the claim, the flag as the failed call left
// it (nil after a success) and the error (nil after a success).
bool g_ClaimOutermost = false;
int HandlerTestClaimedBody(lua_State* state)
{
    return LuaSystem::LuaEvent::DispatchClaimed(state, 1, 2, g_ClaimOutermost, &g_HandlerSlowCalls,
                                                &HandlerTestCompact);
}
int HandlerTestClaimedDispatch(lua_State* state)
{
    using LuaSystem::LuaEvent::DispatchClaim;
    const int values = lua_gettop(state) - 1;
    luaL_checkstack(state, values + 6, "test");
    HandlerTestTable(state);
    const int handlers = lua_gettop(state);
    const DispatchClaim claim = LuaSystem::LuaEvent::ClaimDispatch(state, handlers);
    if (claim == DispatchClaim::Unavailable)
    {
        lua_pushliteral(state, "unavailable");
        return 1;
    }
    g_ClaimOutermost = claim == DispatchClaim::Outermost;
    const bool outermost = g_ClaimOutermost;
    lua_pushstring(state, outermost ? "outermost" : "nested");
    lua_pushcfunction(state, &HandlerTestClaimedBody);
    lua_pushvalue(state, handlers);
    for (int i = 2; i <= values + 1; ++i)
        lua_pushvalue(state, i);
    if (lua_pcall(state, values + 1, 0, 0) == 0)
        return 1;
    lua_rawgeti(state, handlers, -1);
    lua_insert(state, -2);
    if (outermost)
        LuaSystem::LuaEvent::ReleaseFailedClaim(state, handlers);
    return 3;
}

int HandlerTestSleep(lua_State* state)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(luaL_checknumber(state, 1))));
    return 0;
}

std::mutex g_ProfileMutex;
std::vector<std::string> g_ProfileLines;
void HandlerTestProfileCapture(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    if (std::u16string_view(name) != u"Profile.csv")
        return;
    std::lock_guard<std::mutex> lock(g_ProfileMutex);
    g_ProfileLines.emplace_back(static_cast<const char*>(text), length);
}

// Renders a handler table: f for the handler f itself, {f,n} for a counted entry, other
// values by tostring; then the two flags.
constexpr const char* kDescribe = R"(
function Describe(e)
  local t = HandlerTable(e)
  local out = {}
  for i = 1, #t do
    local v = t[i]
    if type(v) == 'function' then out[#out + 1] = (v == f and 'f') or (v == g and 'g') or 'fn'
    elseif type(v) == 'table' then out[#out + 1] = '{' .. ((v[1] == f and 'f') or (v[1] == g and 'g') or '?') .. ',' .. tostring(v[2]) .. '}'
    else out[#out + 1] = tostring(v) end
  end
  return table.concat(out, ',') .. '|' .. tostring(t[-1]) .. '|' .. tostring(t[-2])
end
)";

class EventHandlers : public LuaTest::ScriptSystemTest
{
protected:
    void SetUp() override
    {
        ScriptSystemTest::SetUp();
        {
            LuaSystem::ScopedLock lock;
            lua_register(Main(), "MakeEvent", &LuaSystem::Guarded<HandlerTestMake>);
            lua_register(Main(), "HandlerTable", &LuaSystem::Guarded<HandlerTestTable>);
            lua_register(Main(), "Subscribed", &LuaSystem::Guarded<HandlerTestSubscribed>);
            lua_register(Main(), "Sleep", &LuaSystem::Guarded<HandlerTestSleep>);
            lua_register(Main(), "ClaimedDispatch", &LuaSystem::Guarded<HandlerTestClaimedDispatch>);
        }
        ASSERT_TRUE(Run(kDescribe));
        Fresh();
    }
    void Fresh()
    {
        g_HandlerSubscribes = 0;
        g_HandlerCompactions = 0;
        ClearReports();
        ASSERT_TRUE(Run("E = MakeEvent() log = '' "
                        "local function join(...) local t = {...} for i = 1, select('#', ...) do t[i] = "
                        "tostring(t[i]) end "
                        "return table.concat(t, ' ') end "
                        "f = function(...) log = log .. 'f' .. join(...) .. ';' end "
                        "g = function(...) log = log .. 'g' .. join(...) .. ';' end"));
    }
    std::string Eval(const std::string& expression)
    {
        if (!Run(("Result = tostring(" + expression + ")").c_str()))
            return "error";
        return Global("Result");
    }
};

TEST_F(EventHandlers, AddStoresSubscribesOnceAndChecksItsArguments)
{
    struct Case
    {
        const char* code;
        const char* error;  // expected in the report, or null
        const char* stored; // Describe(E) afterwards
        int subscribes;
    };
    const Case cases[] = {
        {"R = E.Add(f)", nullptr, "f|nil|nil", 1},
        {"E.Add(f) R = E.Add(f)", nullptr, "f,f|nil|nil", 1},
        {"R = E.Add(f, 3)", nullptr, "{f,3}|nil|nil", 1},
        {"R = E.Add(f, 2.7)", nullptr, "{f,2}|nil|nil", 1},
        {"R = E.Add(f, 2147483647)", nullptr, "{f,2147483647}|nil|nil", 1},
        {"R = E.Add(f, -2.7)", nullptr, "f|nil|nil", 1},
        {"R = E.Add(f, -1)", nullptr, "f|nil|nil", 1},
        {"R = E.Add(f, 2147483648)", nullptr, "f|nil|nil", 1},
        {"R = E.Add(f, 1e300)", nullptr, "f|nil|nil", 1},
        {"R = E.Add(f, -1e300)", nullptr, "f|nil|nil", 1},
        {"R = E.Add(f, 1/0)", nullptr, "f|nil|nil", 1},
        {"R = E.Add(f, 0/0)", nullptr, "f|nil|nil", 1},
        {"R = E.Add(f, 0)", "Argument 2 must not be 0.", "|nil|nil", 0},
        {"R = E.Add(f, 0.5)", "Argument 2 must not be 0.", "|nil|nil", 0},
        {"R = E.Add(f, -0.5)", "Argument 2 must not be 0.", "|nil|nil", 0},
        {"R = E.Add()", "Invalid number of arguments. Add(function, [dispatch_count])", "|nil|nil", 0},
        {"R = E.Add(f, 1, 2)", "Invalid number of arguments. Add(function, [dispatch_count])", "|nil|nil", 0},
        {"R = E.Add(f, nil)", "bad argument #2", "|nil|nil", 0},
        {"R = E.Add(f, '3')", "bad argument #2", "|nil|nil", 0},
        {"R = E.Add(nil, 0)", "bad argument #1", "|nil|nil", 0},
        {"R = E.Add({}, 1)", "bad argument #1", "|nil|nil", 0},
        {"R = E:Add(f)", "bad self", "|nil|nil", 0},
    };
    for (const Case& c : cases)
    {
        Fresh();
        ASSERT_TRUE(Run("R = nil"));
        const bool ran = Run(c.code);
        EXPECT_EQ(ran, c.error == nullptr) << c.code;
        if (c.error)
            EXPECT_NE(AllReports().find(c.error), std::string::npos) << c.code << ": " << AllReports();
        else
            EXPECT_EQ(Eval("R == f"), "true") << c.code;
        EXPECT_EQ(Eval("Describe(E)"), c.stored) << c.code;
        EXPECT_EQ(g_HandlerSubscribes, c.subscribes) << c.code;
        EXPECT_EQ(Eval("Subscribed(E)"), c.subscribes ? "1" : "0") << c.code;
    }
}

TEST_F(EventHandlers, DispatchCallsCountsAndMarksTheTable)
{
    struct Case
    {
        const char* name;
        const char* code;
        const char* log;
        const char* after; // Describe(E)
    };
    const Case cases[] = {
        {"empty table", "E.Dispatch(1)", "", "|0|nil"},
        {"order and values", "E.Add(f) E.Add(g) E.Add(f) E.Dispatch(1, 'x', true)",
         "f1 x true;g1 x true;f1 x true;", "f,g,f|0|nil"},
        {"no values", "E.Add(f) E.Add(g) E.Dispatch()", "f;g;", "f,g|0|nil"},
        {"method syntax passes the object first",
         "E.Add(function(o) log = tostring(o == E) end) E:Dispatch()", "true", "fn|0|nil"},
        {"the flag reads 1 during the call",
         "E.Add(function() log = log .. tostring(HandlerTable(E)[-1]) end) E.Dispatch()", "1", "fn|0|nil"},
        {"added during a dispatch runs in the next",
         "E.Add(function() if log == '' then E.Add(g) end log = log .. '.' end) E.Dispatch() log = log .. "
         "'/' "
         "E.Dispatch()",
         "./.g;", "fn,g|0|nil"},
        {"a count of 3 counts down to false",
         "E.Add(f, 3) E.Dispatch() log = log .. Describe(E) .. ' '"
         " E.Dispatch() log = log .. Describe(E) .. ' ' E.Dispatch()",
         "f;{f,2}|0|nil f;{f,1}|0|nil f;", "false|0|1"},
        {"a count of 1 gives one call", "E.Add(f, 1) E.Dispatch() E.Dispatch()", "f;", "false|0|1"},
        {"non-functions are skipped and mark the table",
         "E.Add(f) E.Add(g) local t = HandlerTable(E) t[1] = false t[3] = 7 t[4] = {5} E.Dispatch(2)", "g2;",
         "false,g,7,{?,nil}|0|1"},
        {"a nested dispatch leaves the flags alone",
         "E.Add(function(n) if n == 1 then E.Dispatch(2) log = log .. Describe(E) .. ' ' end end, 2) "
         "E.Dispatch(1)",
         "{?,1}|1|nil ", "{?,1}|0|nil"},
        {"the outer dispatch overwrites a nested decrement",
         "E.Add(function(n) if n == 1 then E.Dispatch(2) end end, 5) E.Dispatch(1)", "", "{?,4}|0|nil"},
    };
    for (const Case& c : cases)
    {
        Fresh();
        EXPECT_TRUE(Run(c.code)) << c.name << ": " << AllReports();
        EXPECT_EQ(Global("log"), c.log) << c.name;
        EXPECT_EQ(Eval("Describe(E)"), c.after) << c.name;
        EXPECT_GE(g_HandlerCompactions, 1) << c.name;
    }
}

TEST_F(EventHandlers, ScopeNamesFollowStateNameAndSlowCallsAreCounted)
{
    const struct
    {
        const char* stateName;
        std::string scope;
    } cases[] = {
        {"'Shell'", "LuaContext::Shell"},
        {"12", "LuaContext::12"},
        {"nil", "LuaContext::Unknown_Context"},
        {"true", "LuaContext::Unknown_Context"},
        {"{}", "LuaContext::Unknown_Context"},
        {"string.rep('n', 300)", "LuaContext::" + std::string(254 - 12, 'n')},
    };
    EXP_SetLogEventCallback(&HandlerTestProfileCapture);
    for (const auto& c : cases)
    {
        Fresh();
        {
            std::lock_guard<std::mutex> lock(g_ProfileMutex);
            g_ProfileLines.clear();
        }
        const uint64_t before = g_HandlerSlowCalls.load();
        ASSERT_TRUE(
            Run((std::string("StateName = ") + c.stateName + " E.Add(function() Sleep(6) end) E.Dispatch()")
                    .c_str()));
        EXPECT_EQ(g_HandlerSlowCalls.load(), before + 1) << c.stateName;
        std::lock_guard<std::mutex> lock(g_ProfileMutex);
        ASSERT_EQ(g_ProfileLines.size(), 1u) << c.stateName;
        EXPECT_NE(g_ProfileLines[0].find("\t , " + c.scope + ", "), std::string::npos) << g_ProfileLines[0];
    }
    EXP_SetLogEventCallback(nullptr);
    ASSERT_TRUE(Run("StateName = nil"));
}

TEST_F(EventHandlers, AnErrorResetsTheDispatchingFlagAndTooManyValuesRaise)
{
    ASSERT_TRUE(Run("E.Add(f) E.Add(function() error('boom') end, 2) E.Add(g) HandlerTable(E)[-2] = 5"));
    EXPECT_FALSE(Run("E.Dispatch(1)"));
    EXPECT_NE(AllReports().find("boom"), std::string::npos);
    EXPECT_EQ(Global("log"), "f1;");
    // The failed handler keeps its count; the dirty flag is as it was.
    EXPECT_EQ(Eval("Describe(E)"), "f,{?,2},g|0|5");
    // The next dispatch is an outermost one again.
    ASSERT_TRUE(Run("HandlerTable(E)[2] = false HandlerTable(E)[-2] = 0 log = '' E.Dispatch(2)"));
    EXPECT_EQ(Global("log"), "f2;g2;");
    EXPECT_EQ(Eval("Describe(E)"), "f,false,g|0|1");

    // A handler that keeps failing costs no memory per failure.
    Fresh();
    ASSERT_TRUE(Run("E.Add(function() error('again') end) E.Add(g) "
                    "for i = 1, 100 do pcall(E.Dispatch) end collectgarbage() collectgarbage() "
                    "before = collectgarbage('count') "
                    "for i = 1, 1000 do pcall(E.Dispatch) end collectgarbage() collectgarbage() "
                    "growth = collectgarbage('count') - before"));
    EXPECT_LT(std::stod(Global("growth")), 4.0);
    EXPECT_EQ(Global("log"), "");
    EXPECT_EQ(Eval("HandlerTable(E)[-1]"), "0");

    // Many values: either delivered or "stack overflow", never a write past the stack.
    Fresh();
    ASSERT_TRUE(
        Run("n = 0 E.Add(function(...) n = select('#', ...) end) t = {} for i = 1, 7000 do t[i] = i end"));
    if (Run("E.Dispatch(unpack(t))"))
        EXPECT_EQ(Global("n"), "7000");
    else
        EXPECT_NE(AllReports().find("stack overflow"), std::string::npos) << AllReports();
    EXPECT_NE(Eval("HandlerTable(E)[-1]"), "1");

    // A StateName lookup that raises leaves the flags as they were.
    Fresh();
    ASSERT_TRUE(Run("E.Add(f) saved = getmetatable(_G) setmetatable(_G, {__index = function(t, k) "
                    "if k == 'StateName' then error('no name') end end})"));
    EXPECT_FALSE(Run("E.Dispatch(1)"));
    ASSERT_TRUE(Run("setmetatable(_G, saved)"));
    EXPECT_NE(AllReports().find("no name"), std::string::npos) << AllReports();
    EXPECT_EQ(Eval("Describe(E)"), "f|nil|nil");
    EXPECT_EQ(Global("log"), "");
}
TEST_F(EventHandlers, AClaimedDispatchRunsItsHandlersInsideTheCallersProtectedCall)
{
    struct Case
    {
        const char* name;
        const char* code;
        const char* log;
        const char* after; // Describe(E)
    };
    const Case cases[] = {
        {"a table never dispatched holds no flag to claim", "R = ClaimedDispatch(E, 1) log = R", "unavailable",
         "f|nil|nil"},
        {"outermost: flag 1 during the calls, 0 after, values in order",
         "E.Dispatch() log = '' E.Add(function(...) log = log .. tostring(HandlerTable(E)[-1]) end) "
         "R = ClaimedDispatch(E, 1, 'x') log = log .. R",
         "f1 x;1outermost", "f,fn|0|nil"},
        {"a spent counted handler marks the table at the end",
         "E.Dispatch() log = '' E.Add(g, 1) R = ClaimedDispatch(E, 2) log = log .. R", "f2;g2;outermost",
         "f,false|0|1"},
        {"nested: the flags are left alone",
         "E.Dispatch() log = '' HandlerTable(E)[-1] = 1 E.Add(g, 1) R = ClaimedDispatch(E) log = log .. R",
         "f;g;nested", "f,false|1|nil"},
        {"an error: later handlers skipped, counts kept, flag 1 until the claim is released",
         "E.Dispatch() log = '' E.Add(function() error('boom') end, 2) E.Add(g) "
         "R, F, M = ClaimedDispatch(E, 3) "
         "log = log .. R .. ' ' .. tostring(F) .. ' ' .. tostring(M:find('boom', 1, true) ~= nil)",
         "f3;outermost 1 true", "f,{?,2},g|0|nil"},
        {"a nested error leaves the flag to the outer claim",
         "E.Dispatch() log = '' HandlerTable(E)[-1] = 1 E.Add(function() error('inner') end) "
         "R, F = ClaimedDispatch(E) log = log .. R .. ' ' .. tostring(F)",
         "f;nested 1", "f,fn|1|nil"},
    };
    for (const Case& c : cases)
    {
        Fresh();
        ASSERT_TRUE(Run("E.Add(f)"));
        EXPECT_TRUE(Run(c.code)) << c.name << ": " << AllReports();
        EXPECT_EQ(Global("log"), c.log) << c.name;
        EXPECT_EQ(Eval("Describe(E)"), c.after) << c.name;
    }

    // The next dispatch after a released claim is an outermost one again.
    Fresh();
    ASSERT_TRUE(Run("E.Add(f) E.Dispatch() E.Add(function() error('once') end, 1) ClaimedDispatch(E) "
                    "HandlerTable(E)[2] = false HandlerTable(E)[-2] = 1 log = '' R = ClaimedDispatch(E, 4)"));
    EXPECT_EQ(Global("R"), "outermost");
    EXPECT_EQ(Global("log"), "f4;");
    EXPECT_EQ(Eval("Describe(E)"), "f,false|0|1");

    // A slow handler is still timed and counted under a claim.
    Fresh();
    const uint64_t before = g_HandlerSlowCalls.load();
    ASSERT_TRUE(Run("StateName = 'Claimed' E.Add(function() Sleep(6) end) E.Dispatch() ClaimedDispatch(E)"));
    EXPECT_EQ(g_HandlerSlowCalls.load(), before + 2);
    ASSERT_TRUE(Run("StateName = nil"));
}
} // namespace
