// Add and Dispatch on the bound events of script contexts.
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/LuaEvents/AppLuaEventBaseHandle.h"
#include "App/Scripting/LuaEvents/LuaEventCatalogue.h"
#include "App/Scripting/Tests/ScriptTestSupport.h"
#include "Events/EventSystem_GameCore.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "Platform/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace LuaEventHandlersTests
{
constexpr auto& Evaluate = ScriptTestSupport::EvalToString;

int SleepMilliseconds(lua_State* state)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(lua_tonumber(state, 1))));
    return 0;
}

std::mutex g_ProfileLinesMutex;
std::vector<std::string> g_ProfileLinesSeen;
void CaptureProfileLines(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    if (std::u16string_view(name) != u"Profile.csv")
        return;
    std::lock_guard<std::mutex> lock(g_ProfileLinesMutex);
    g_ProfileLinesSeen.emplace_back(static_cast<const char*>(text), length);
}

// SetUp registers the event systems when one of them looks unregistered, which, after other
// cases in the same process, registers the rest again over live lists: each case of the suite
// runs in a process of its own (cmake/TestMain.cpp).
AUREVANT_OWN_PROCESS_SUITE(LuaEventHandlers);

class LuaEventHandlers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Add subscribes the handle to the native event, which must be registered.
        if (!Events::DescriptorOf<GameCoreEvent::TurnBegin>().m_pListeners)
            GameCoreEventSystem::RegisterEvents();
        m_pSystem = App::AppLuaScriptSystem::Create();
        ASSERT_NE(m_pSystem, nullptr);
    }
    void TearDown() override { App::AppLuaScriptSystem::Delete(); }
    std::unique_ptr<LuaSystem::LuaThread> MakeContext(const char* stateName)
    {
        std::unique_ptr<LuaSystem::LuaThread> context(m_pSystem->CreateContext(0));
        m_pSystem->InitializeContext(context.get());
        lua_State* thread = context->GetThread();
        LuaSystem::ScopedLock lock;
        lua_pushstring(thread, stateName);
        lua_setglobal(thread, "StateName");
        lua_pushcfunction(thread, &SleepMilliseconds);
        lua_setglobal(thread, "Sleep");
        return context;
    }
    App::AppLuaScriptSystem* m_pSystem = nullptr;
};

TEST_F(LuaEventHandlers, BoundEventsAddAndDispatchPerContext)
{
    auto a = MakeContext("Alpha");
    auto b = MakeContext("Beta");
    lua_State* ta = a->GetThread();
    lua_State* tb = b->GetThread();
    ASSERT_TRUE(LuaSystem::RunString(ta, "log = '' f = function(...) log = log .. table.concat({...}, ',') .. ';' end "
                                         "r = Events.TurnBegin.Add(f) Events.TurnBegin.Add(f, 2)"));
    ASSERT_TRUE(LuaSystem::RunString(tb, "log = '' Events.TurnBegin.Add(function(n) log = log .. 'b' .. n end)"));
    EXPECT_EQ(Evaluate(ta, "r == f"), "true");
    EXPECT_EQ(Evaluate(ta, "Events.TurnBegin.Count()"), "2");

    // The handle is marked subscribed by its first Add.
    {
        LuaSystem::ScopedLock lock;
        lua_getglobal(ta, "Events");
        lua_getfield(ta, -1, "TurnBegin");
        lua_getfield(ta, -1, "Count");
        lua_getupvalue(ta, -1, 1);
        lua_getfield(ta, -1, "event_handle");
        const auto* handle = static_cast<const AppLuaEventBaseHandle*>(lua_touserdata(ta, -1));
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->m_bSubscribed, 1);
        lua_settop(ta, 0);
    }

    ASSERT_TRUE(LuaSystem::RunString(ta, "for i = 1, 3 do Events.TurnBegin.Dispatch(i, 'x') end"));
    EXPECT_EQ(Evaluate(ta, "log"), "1,x;1,x;2,x;2,x;3,x;");
    EXPECT_EQ(Evaluate(tb, "log"), "");

    // A handler error reaches the caller; the next dispatch still runs every handler.
    ASSERT_TRUE(LuaSystem::RunString(tb, "Events.TurnBegin.Add(function() error('stop') end) "
                                         "Events.TurnBegin.Add(function() log = log .. '!' end)"));
    EXPECT_FALSE(LuaSystem::RunString(tb, "Events.TurnBegin.Dispatch(7)"));
    EXPECT_EQ(Evaluate(tb, "log"), "b7");
    EXPECT_EQ(Evaluate(tb, "pcall(Events.TurnBegin.Dispatch, 8)"), "false");
    EXPECT_EQ(Evaluate(tb, "log"), "b7b8");
}

TEST_F(LuaEventHandlers, SlowHandlersCountInTheirRowUnderTheContextsName)
{
    auto a = MakeContext("Alpha");
    lua_State* ta = a->GetThread();
    size_t row = 0;
    for (; row < LuaSystem::LuaEventRowCount(); ++row)
        if (std::string(LuaSystem::GetLuaEventRow(row).luaName) == "EndTurnDirty")
            break;
    ASSERT_LT(row, LuaSystem::LuaEventRowCount());
    const uint64_t before = LuaSystem::LuaEventSlowCalls(row);
    // The handler reads StateName in the event's callback thread, whose globals pass through
    // to the context's.
    ASSERT_TRUE(LuaSystem::RunString(ta, "seen = '' Events.EndTurnDirty.Add(function() seen = StateName Sleep(6) end) "
                                         "Events.EndTurnDirty.Dispatch()"));
    EXPECT_EQ(Evaluate(ta, "seen"), "Alpha");
    EXPECT_EQ(LuaSystem::LuaEventSlowCalls(row), before + 1);

    // Run in the object's callback thread, as a native delivery does: the profiler line
    // still carries the context's name.
    EXP_SetLogEventCallback(&CaptureProfileLines);
    {
        LuaSystem::ScopedLock lock;
        lua_getglobal(ta, "Events");
        lua_getfield(ta, -1, "EndTurnDirty");
        lua_getfield(ta, -1, "Count");
        lua_getupvalue(ta, -1, 1);
        lua_getfield(ta, -1, "callback_thread");
        lua_State* callback = lua_tothread(ta, -1);
        ASSERT_NE(callback, nullptr);
        lua_getfield(callback, LUA_GLOBALSINDEX, "_Event");
        lua_getfield(callback, -1, "Dispatch");
        EXPECT_EQ(lua_pcall(callback, 0, 0, 0), 0);
        lua_settop(callback, 0);
        lua_settop(ta, 0);
    }
    EXP_SetLogEventCallback(nullptr);
    EXPECT_EQ(LuaSystem::LuaEventSlowCalls(row), before + 2);
    std::lock_guard<std::mutex> lock(g_ProfileLinesMutex);
    ASSERT_EQ(g_ProfileLinesSeen.size(), 1u);
    EXPECT_NE(g_ProfileLinesSeen[0].find("\t , LuaContext::Alpha, "), std::string::npos) << g_ProfileLinesSeen[0];
}
} // namespace LuaEventHandlersTests
