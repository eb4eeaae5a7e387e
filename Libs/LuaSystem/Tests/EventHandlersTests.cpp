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
void HandlerTestCompact(lua_State*, int, void*)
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
// Flags(E): the dispatching and dirty flags as E's handle block holds them, "1|0".
int HandlerTestFlags(lua_State* state)
{
    HandlerTestTable(state);
    const LuaSystem::DispatchFlags* flags = LuaSystem::FlagsOf(LuaSystem::LuaEvent::FindHandleBlock(state, -1));
    lua_pushfstring(state, "%d|%d", int(flags->dispatching), int(flags->dirty));
    return 1;
}
// SetFlags(E, dispatching, dirty): what a dispatch or a removal would have left.
int HandlerTestSetFlags(lua_State* state)
{
    const auto dispatching = static_cast<uint8_t>(luaL_checknumber(state, 2));
    const auto dirty = static_cast<uint8_t>(luaL_checknumber(state, 3));
    HandlerTestTable(state);
    LuaSystem::DispatchFlags* flags = LuaSystem::FlagsOf(LuaSystem::LuaEvent::FindHandleBlock(state, -1));
    flags->dispatching = dispatching;
    flags->dirty = dirty;
    return 0;
}
// NativeDispatch(E, ...): what a native delivery does with E's handler table: one protected
// call over the table and its block, the values after E as the event's. Returns the error,
// or nothing after a success.
int HandlerTestNativeBody(lua_State* state)
{
    return LuaSystem::LuaEvent::DispatchOver(state, 1, 2, LuaSystem::LuaEvent::FindHandleBlock(state, 1),
                                             &g_HandlerSlowCalls, &HandlerTestCompact);
}
int HandlerTestNativeDispatch(lua_State* state)
{
    const int values = lua_gettop(state) - 1;
    luaL_checkstack(state, values + 6, "test");
    HandlerTestTable(state);
    const int handlers = lua_gettop(state);
    lua_pushcfunction(state, &HandlerTestNativeBody);
    lua_pushvalue(state, handlers);
    for (int i = 2; i <= values + 1; ++i)
        lua_pushvalue(state, i);
    return lua_pcall(state, values + 1, 0, 0) == 0 ? 0 : 1;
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
// values by tostring; then the two flags of the handle block (dispatching|dirty), and "|keys"
// should the table itself hold a value at key -1 or -2.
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
  local keys = (rawget(t, -1) ~= nil or rawget(t, -2) ~= nil) and '|keys' or ''
  return table.concat(out, ',') .. '|' .. Flags(e) .. keys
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
            lua_register(Main(), "Flags", &LuaSystem::Guarded<HandlerTestFlags>);
            lua_register(Main(), "SetFlags", &LuaSystem::Guarded<HandlerTestSetFlags>);
            lua_register(Main(), "NativeDispatch", &LuaSystem::Guarded<HandlerTestNativeDispatch>);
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
        {"R = E.Add(f)", nullptr, "f|0|0", 1},
        {"E.Add(f) R = E.Add(f)", nullptr, "f,f|0|0", 1},
        {"R = E.Add(f, 3)", nullptr, "{f,3}|0|0", 1},
        {"R = E.Add(f, 2.7)", nullptr, "{f,2}|0|0", 1},
        {"R = E.Add(f, 2147483647)", nullptr, "{f,2147483647}|0|0", 1},
        {"R = E.Add(f, -2.7)", nullptr, "f|0|0", 1},
        {"R = E.Add(f, -1)", nullptr, "f|0|0", 1},
        {"R = E.Add(f, 2147483648)", nullptr, "f|0|0", 1},
        {"R = E.Add(f, 1e300)", nullptr, "f|0|0", 1},
        {"R = E.Add(f, -1e300)", nullptr, "f|0|0", 1},
        {"R = E.Add(f, 1/0)", nullptr, "f|0|0", 1},
        {"R = E.Add(f, 0/0)", nullptr, "f|0|0", 1},
        {"R = E.Add(f, 0)", "Argument 2 must not be 0.", "|0|0", 0},
        {"R = E.Add(f, 0.5)", "Argument 2 must not be 0.", "|0|0", 0},
        {"R = E.Add(f, -0.5)", "Argument 2 must not be 0.", "|0|0", 0},
        {"R = E.Add()", "Invalid number of arguments. Add(function, [dispatch_count])", "|0|0", 0},
        {"R = E.Add(f, 1, 2)", "Invalid number of arguments. Add(function, [dispatch_count])", "|0|0", 0},
        {"R = E.Add(f, nil)", "bad argument #2", "|0|0", 0},
        {"R = E.Add(f, '3')", "bad argument #2", "|0|0", 0},
        {"R = E.Add(nil, 0)", "bad argument #1", "|0|0", 0},
        {"R = E.Add({}, 1)", "bad argument #1", "|0|0", 0},
        {"R = E:Add(f)", "bad self", "|0|0", 0},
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
        {"empty table", "E.Dispatch(1)", "", "|0|0"},
        {"order and values", "E.Add(f) E.Add(g) E.Add(f) E.Dispatch(1, 'x', true)", "f1 x true;g1 x true;f1 x true;",
         "f,g,f|0|0"},
        {"no values", "E.Add(f) E.Add(g) E.Dispatch()", "f;g;", "f,g|0|0"},
        {"method syntax passes the object first", "E.Add(function(o) log = tostring(o == E) end) E:Dispatch()", "true",
         "fn|0|0"},
        {"the flag reads 1 during the call", "E.Add(function() log = log .. Flags(E) end) E.Dispatch()", "1|0",
         "fn|0|0"},
        {"added during a dispatch runs in the next",
         "E.Add(function() if log == '' then E.Add(g) end log = log .. '.' end) E.Dispatch() log = log .. "
         "'/' "
         "E.Dispatch()",
         "./.g;", "fn,g|0|0"},
        {"a count of 3 counts down to false",
         "E.Add(f, 3) E.Dispatch() log = log .. Describe(E) .. ' '"
         " E.Dispatch() log = log .. Describe(E) .. ' ' E.Dispatch()",
         "f;{f,2}|0|0 f;{f,1}|0|0 f;", "false|0|1"},
        {"a count of 1 gives one call", "E.Add(f, 1) E.Dispatch() E.Dispatch()", "f;", "false|0|1"},
        {"non-functions are skipped and mark the table",
         "E.Add(f) E.Add(g) local t = HandlerTable(E) t[1] = false t[3] = 7 t[4] = {5} E.Dispatch(2)", "g2;",
         "false,g,7,{?,nil}|0|1"},
        {"a nested dispatch leaves the flags alone",
         "E.Add(function(n) if n == 1 then E.Dispatch(2) log = log .. Describe(E) .. ' ' end end, 2) "
         "E.Dispatch(1)",
         "{?,1}|1|0 ", "{?,1}|0|0"},
        {"the outer dispatch overwrites a nested decrement",
         "E.Add(function(n) if n == 1 then E.Dispatch(2) end end, 5) E.Dispatch(1)", "", "{?,4}|0|0"},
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
        {"'Shell'", "LuaContext::Shell"},       {"12", "LuaContext::12"},
        {"nil", "LuaContext::Unknown_Context"}, {"true", "LuaContext::Unknown_Context"},
        {"{}", "LuaContext::Unknown_Context"},  {"string.rep('n', 300)", "LuaContext::" + std::string(254 - 12, 'n')},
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
            Run((std::string("StateName = ") + c.stateName + " E.Add(function() Sleep(6) end) E.Dispatch()").c_str()));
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
    ASSERT_TRUE(Run("E.Add(f) E.Add(function() error('boom') end, 2) E.Add(g) SetFlags(E, 0, 1)"));
    EXPECT_FALSE(Run("E.Dispatch(1)"));
    EXPECT_NE(AllReports().find("boom"), std::string::npos);
    EXPECT_EQ(Global("log"), "f1;");
    // The failed handler keeps its count; the dirty flag is as it was.
    EXPECT_EQ(Eval("Describe(E)"), "f,{?,2},g|0|1");
    // The next dispatch is an outermost one again.
    ASSERT_TRUE(Run("HandlerTable(E)[2] = false SetFlags(E, 0, 0) log = '' E.Dispatch(2)"));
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
    EXPECT_EQ(Eval("Flags(E)"), "0|0");

    // Many values: either delivered or "stack overflow", never a write past the stack.
    Fresh();
    ASSERT_TRUE(Run("n = 0 E.Add(function(...) n = select('#', ...) end) t = {} for i = 1, 7000 do t[i] = i end"));
    if (Run("E.Dispatch(unpack(t))"))
        EXPECT_EQ(Global("n"), "7000");
    else
        EXPECT_NE(AllReports().find("stack overflow"), std::string::npos) << AllReports();
    EXPECT_EQ(Eval("Flags(E)"), "0|0");

    // A StateName lookup that raises leaves the flags as they were.
    Fresh();
    ASSERT_TRUE(Run("E.Add(f) saved = getmetatable(_G) setmetatable(_G, {__index = function(t, k) "
                    "if k == 'StateName' then error('no name') end end})"));
    EXPECT_FALSE(Run("E.Dispatch(1)"));
    ASSERT_TRUE(Run("setmetatable(_G, saved)"));
    EXPECT_NE(AllReports().find("no name"), std::string::npos) << AllReports();
    EXPECT_EQ(Eval("Describe(E)"), "f|0|0");
    EXPECT_EQ(Global("log"), "");
}

TEST_F(EventHandlers, ANativeDeliveryRunsItsHandlersInsideItsOneProtectedCall)
{
    struct Case
    {
        const char* name;
        const char* code;
        const char* log;
        const char* after; // Describe(E)
    };
    const Case cases[] = {
        {"outermost: flag 1 during the calls, 0 after, values in order",
         "E.Add(function(...) log = log .. Flags(E) end) R = NativeDispatch(E, 1, 'x') log = log .. "
         "tostring(R)",
         "f1 x;1|0nil", "f,fn|0|0"},
        {"a spent counted handler marks the table at the end", "E.Add(g, 1) NativeDispatch(E, 2)", "f2;g2;",
         "f,false|0|1"},
        {"nested: the flags are left alone", "SetFlags(E, 1, 0) E.Add(g, 1) NativeDispatch(E)", "f;g;", "f,false|1|0"},
        {"an error: later handlers skipped, counts kept, flag back to 0, dirty as it was",
         "E.Add(function() log = log .. Flags(E) .. ';' error('boom') end, 2) E.Add(g) "
         "M = NativeDispatch(E, 3) log = log .. tostring(M:find('boom', 1, true) ~= nil)",
         "f3;1|0;true", "f,{?,2},g|0|0"},
        {"a nested error leaves the flag to the outer dispatch",
         "SetFlags(E, 1, 0) E.Add(function() error('inner') end) M = NativeDispatch(E) "
         "log = log .. tostring(M ~= nil)",
         "f;true", "f,fn|1|0"},
        {"a handler's error inside a nested script dispatch unwinds both; the outer one resets",
         "E.Add(function(n) if n == 1 then E.Dispatch(2) end end) E.Add(function(n) if n == 2 then "
         "error('deep') end end) M = NativeDispatch(E, 1) log = log .. tostring(M:find('deep', 1, true) ~= "
         "nil)",
         "f1;f2;true", "f,fn,fn|0|0"},
    };
    for (const Case& c : cases)
    {
        Fresh();
        ASSERT_TRUE(Run("E.Add(f)"));
        EXPECT_TRUE(Run(c.code)) << c.name << ": " << AllReports();
        EXPECT_EQ(Global("log"), c.log) << c.name;
        EXPECT_EQ(Eval("Describe(E)"), c.after) << c.name;
    }

    // After a failed delivery the next one is an outermost one again, and the table compacts.
    Fresh();
    ASSERT_TRUE(Run("E.Add(f) E.Add(function() error('once') end, 1) NativeDispatch(E) "
                    "HandlerTable(E)[2] = false SetFlags(E, 0, 1) log = '' "
                    "E.Add(function() log = log .. Flags(E) .. ';' end) NativeDispatch(E, 4)"));
    EXPECT_EQ(Global("log"), "f4;1|1;");
    EXPECT_EQ(Eval("Describe(E)"), "f,false,fn|0|1");

    // A slow handler is timed and counted, from a script and from a native delivery; a slow
    // handler that fails is neither.
    Fresh();
    const uint64_t before = g_HandlerSlowCalls.load();
    ASSERT_TRUE(Run("StateName = 'Native' E.Add(function() Sleep(6) end) E.Dispatch() NativeDispatch(E)"));
    EXPECT_EQ(g_HandlerSlowCalls.load(), before + 2);
    Fresh();
    ASSERT_TRUE(Run("E.Add(function() Sleep(6) error('slow') end) pcall(E.Dispatch) NativeDispatch(E)"));
    EXPECT_EQ(g_HandlerSlowCalls.load(), before + 2);
    ASSERT_TRUE(Run("StateName = nil"));
}

TEST_F(EventHandlers, ATableWithoutAHandleBlockDispatchesAsNested)
{
    // The flags live in the block. A table without one (only native code can take it away)
    // still calls and counts its handlers, and nothing is written to the table but entries.
    ASSERT_TRUE(Run("E.Add(f) E.Add(g, 1) HandlerTable(E).event_handle = nil E.Dispatch(1) E.Dispatch(2)"));
    EXPECT_EQ(Global("log"), "f1;g1;f2;");
    EXPECT_EQ(Eval("#HandlerTable(E) .. tostring(HandlerTable(E)[2])"), "2false");
    EXPECT_EQ(Eval("rawget(HandlerTable(E), -1) == nil and rawget(HandlerTable(E), -2) == nil"), "true");
}
} // namespace
