// Native deliveries of bound events reaching Lua handlers: subscription, the listener that
// carries a record into Dispatch, errors, nesting and removal with the state.
#include "App/AppUIManager.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/LuaEvents/AppLuaEventBaseHandle.h"
#include "App/Scripting/LuaEvents/LuaEventCatalogue.h"
#include "AppHost/Config.h"
#include "App/Scripting/LuaEvents/Subscription.h"
#include "Events/Core/ListenerList.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/EventSystem_Sequence.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Core/UILock.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace LuaEventDeliveryTests
{
using Listener = std::pair<void*, Events::ListenerDelegate::Function>;

template <typename E> std::vector<Listener> ListenersOf()
{
    std::vector<Listener> listeners;
    const Events::ListenerList* list = Events::DescriptorOf<E>().m_pListeners;
    if (!list)
        return listeners;
    for (uint32_t i = list->m_uHead; i != Events::ListenerList::END; i = list->m_pSlots[i].m_uNext)
        if (!list->m_pSlots[i].IsEmptied())
            listeners.emplace_back(list->m_pSlots[i].m_pObject, list->m_pSlots[i].m_pfnFunction);
    return listeners;
}

std::string Read(lua_State* thread, const char* global)
{
    LuaSystem::ScopedLock lock;
    lua_getglobal(thread, global);
    std::string text = lua_isstring(thread, -1) ? lua_tostring(thread, -1) : "<none>";
    lua_pop(thread, 1);
    return text;
}

AppLuaEventBaseHandle* HandleOf(lua_State* thread, const char* event)
{
    LuaSystem::ScopedLock lock;
    const int top = lua_gettop(thread);
    lua_getglobal(thread, "Events");
    lua_getfield(thread, -1, event);
    lua_getfield(thread, -1, "Count");
    lua_getupvalue(thread, -1, 1);
    lua_getfield(thread, -1, "event_handle");
    auto* handle = static_cast<AppLuaEventBaseHandle*>(lua_touserdata(thread, -1));
    lua_settop(thread, top);
    return handle;
}

void RaiseTurnBegin(int32_t turn)
{
    GameCoreEvent::TurnBegin::Data payload;
    payload.m_uSequence = 0;
    payload.m_iValue = turn;
    Events::Raise<GameCoreEvent::TurnBegin>(payload);
}

// A native listener, to see where Lua's entry stands and that later listeners still run.
struct NativeListener
{
    void OnEvent(const void*) { ++calls; }
    int calls = 0;
};

std::vector<std::string> g_Reported;
void Report(void*, const char* text)
{
    g_Reported.emplace_back(text);
}

// From a handler: raises TurnBegin again at once, then notes the handle's record.
AppLuaEventBaseHandle* g_NestedHandle = nullptr;
const void* g_RecordAfterNested = nullptr;
int RaiseNested(lua_State* state)
{
    RaiseTurnBegin(static_cast<int32_t>(lua_tonumber(state, 1)));
    g_RecordAfterNested = g_NestedHandle->m_pEvent;
    return 0;
}

// SetUp registers the event systems when one of them looks unregistered, which, after other
// cases in the same process, registers the rest again over live lists: each case of the suite
// runs in a process of its own (cmake/TestMain.cpp).
AUREVANT_OWN_PROCESS_SUITE(LuaEventDelivery);

class LuaEventDelivery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Events::DescriptorOf<GameCoreEvent::TurnBegin>().m_pListeners)
            GameCoreEventSystem::RegisterEvents();
        m_pSystem = App::AppLuaScriptSystem::Create();
        ASSERT_NE(m_pSystem, nullptr);
        g_Reported.clear();
        m_previousSink = LuaSystem::SetErrorSink({nullptr, &Report});
    }
    void TearDown() override
    {
        if (m_pSystem)
            App::AppLuaScriptSystem::Delete();
        LuaSystem::RestoreErrorSink(m_previousSink);
    }
    std::unique_ptr<LuaSystem::LuaThread> MakeContext()
    {
        std::unique_ptr<LuaSystem::LuaThread> context(m_pSystem->CreateContext(0));
        m_pSystem->InitializeContext(context.get());
        LuaSystem::ScopedLock lock;
        lua_pushcfunction(context->GetThread(), &RaiseNested);
        lua_setglobal(context->GetThread(), "RaiseNested");
        return context;
    }
    App::AppLuaScriptSystem* m_pSystem = nullptr;
    LuaSystem::ErrorSink m_previousSink;
};

TEST_F(LuaEventDelivery, SubscriptionAppendsOneListenerPerObjectAndDeliversTheRecord)
{
    NativeListener before;
    Events::Subscribe<GameCoreEvent::TurnBegin, &NativeListener::OnEvent>(&before);
    auto a = MakeContext();
    auto b = MakeContext();
    auto c = MakeContext();
    lua_State* ta = a->GetThread();
    lua_State* tb = b->GetThread();

    ASSERT_TRUE(LuaSystem::RunString(ta, "log = '' f = function(t, extra) log = log .. tostring(t) .. "
                                         "tostring(extra) .. ';' end Events.TurnBegin.Add(f)"));
    AppLuaEventBaseHandle* ha = HandleOf(ta, "TurnBegin");
    ASSERT_NE(ha, nullptr);
    EXPECT_EQ(ha->m_bSubscribed, 1);
    auto listeners = ListenersOf<GameCoreEvent::TurnBegin>();
    ASSERT_EQ(listeners.size(), 2u);
    EXPECT_EQ(listeners[1], Listener(ha->m_pListener, &LuaSystem::LuaEvent::OnEvent));

    // More handlers, counted or not, add no listener; a second context adds its own.
    ASSERT_TRUE(LuaSystem::RunString(ta, "Events.TurnBegin.Add(f, 1)"));
    ASSERT_TRUE(LuaSystem::RunString(tb, "log = '' Events.TurnBegin.Add(function(t) log = log .. t end)"));
    AppLuaEventBaseHandle* hb = HandleOf(tb, "TurnBegin");
    listeners = ListenersOf<GameCoreEvent::TurnBegin>();
    ASSERT_EQ(listeners.size(), 3u);
    EXPECT_EQ(listeners[2], Listener(hb->m_pListener, &LuaSystem::LuaEvent::OnEvent));

    const int topA = lua_gettop(ha->m_pThread);
    RaiseTurnBegin(17);
    RaiseTurnBegin(-4);
    EXPECT_EQ(before.calls, 2);
    EXPECT_EQ(Read(ta, "log"), "17nil;17nil;-4nil;");
    EXPECT_EQ(Read(tb, "log"), "17-4");
    EXPECT_EQ(ha->m_pEvent, nullptr);
    EXPECT_EQ(hb->m_pEvent, nullptr);
    EXPECT_EQ(lua_gettop(ha->m_pThread), topA);
    EXPECT_TRUE(g_Reported.empty());

    // A handle of another event of the same row kind (one argument) shares the listener.
    ASSERT_TRUE(LuaSystem::RunString(ta, "Events.TurnEnd.Add(f)"));
    const auto turnEnd = ListenersOf<GameCoreEvent::TurnEnd>();
    ASSERT_EQ(turnEnd.size(), 1u);
    EXPECT_EQ(turnEnd[0].second, &LuaSystem::LuaEvent::OnEvent);

    // Closing the state takes every handle's listener off; the native one stays.
    a.reset();
    b.reset();
    App::AppLuaScriptSystem::Delete();
    m_pSystem = nullptr;
    listeners = ListenersOf<GameCoreEvent::TurnBegin>();
    ASSERT_EQ(listeners.size(), 1u);
    EXPECT_EQ(listeners[0].first, &before);
    EXPECT_EQ(Events::DescriptorOf<GameCoreEvent::TurnBegin>().m_pListeners->m_pPendingAdds, nullptr);
    RaiseTurnBegin(3);
    EXPECT_EQ(before.calls, 3);
    Events::Unsubscribe<GameCoreEvent::TurnBegin>(Events::ListenerDelegate::Bind<&NativeListener::OnEvent>(&before));
}

TEST_F(LuaEventDelivery, HandlerErrorsAreReportedOnceAndNestedDeliveriesRestoreTheRecord)
{
    auto a = MakeContext();
    lua_State* ta = a->GetThread();
    ASSERT_TRUE(LuaSystem::RunString(ta, "log = '' Events.TurnBegin.Add(function(t) log = log .. 'a' .. t end) "
                                         "Events.TurnBegin.Add(function(t) if t == 5 then error('stop') end end) "
                                         "Events.TurnBegin.Add(function(t) log = log .. 'c' .. t end)"));
    NativeListener after;
    Events::Subscribe<GameCoreEvent::TurnBegin, &NativeListener::OnEvent>(&after);
    AppLuaEventBaseHandle* handle = HandleOf(ta, "TurnBegin");
    ASSERT_NE(handle, nullptr);
    const int top = lua_gettop(handle->m_pThread);

    // The failing handler stops its object's later handlers for this delivery only, and the
    // native listener after it still runs.
    RaiseTurnBegin(5);
    EXPECT_EQ(Read(ta, "log"), "a5");
    ASSERT_EQ(g_Reported.size(), 1u);
    EXPECT_EQ(g_Reported[0].rfind("Runtime Error: ", 0), 0u) << g_Reported[0];
    EXPECT_NE(g_Reported[0].find("stop"), std::string::npos);
    EXPECT_EQ(after.calls, 1);
    EXPECT_EQ(handle->m_pEvent, nullptr);
    EXPECT_EQ(lua_gettop(handle->m_pThread), top);
    RaiseTurnBegin(6);
    EXPECT_EQ(Read(ta, "log"), "a5a6c6");

    // A handler that raises its own event at once: the inner delivery completes inside the
    // outer one, which then sees its own record again.
    ASSERT_TRUE(LuaSystem::RunString(ta, "log = '' Events.TurnBegin.Add(function(t) "
                                         "if t == 1 then RaiseNested(2) end log = log .. 'n' .. t end)"));
    g_NestedHandle = handle;
    g_RecordAfterNested = nullptr;
    GameCoreEvent::TurnBegin::Data outer;
    outer.m_uSequence = 0;
    outer.m_iValue = 1;
    Events::Raise<GameCoreEvent::TurnBegin>(outer);
    EXPECT_EQ(Read(ta, "log"), "a1c1a2c2n2n1");
    EXPECT_EQ(g_RecordAfterNested, &outer);
    EXPECT_EQ(handle->m_pEvent, nullptr);
    EXPECT_EQ(g_Reported.size(), 1u);

    // A script that breaks its object's Dispatch gets one report per delivery, no crash.
    ASSERT_TRUE(LuaSystem::RunString(ta, "Events.TurnBegin.Dispatch = 5"));
    RaiseTurnBegin(8);
    RaiseTurnBegin(9);
    EXPECT_EQ(g_Reported.size(), 3u);
    EXPECT_EQ(after.calls, 6);
    EXPECT_EQ(lua_gettop(handle->m_pThread), top);
    Events::Unsubscribe<GameCoreEvent::TurnBegin>(Events::ListenerDelegate::Bind<&NativeListener::OnEvent>(&after));
}
// Notes that a dispatch on another thread has reached it.
struct GateListener
{
    void OnEvent(const void*) { started = true; }
    std::atomic<bool> started{false};
};

TEST_F(LuaEventDelivery, AHandleCollectedDuringAnotherThreadsDispatchLeavesAfterIt)
{
    GateListener gate;
    Events::Subscribe<GameCoreEvent::TurnBegin, &GateListener::OnEvent>(&gate);
    auto a = MakeContext();
    lua_State* ta = a->GetThread();
    ASSERT_TRUE(LuaSystem::RunString(ta, "hits = 0 Events.TurnBegin.Add(function() hits = hits + 1 end)"));
    AppLuaEventBaseHandle* handle = HandleOf(ta, "TurnBegin");
    ASSERT_NE(handle, nullptr);
    void* cell = handle->m_pListener;
    ASSERT_EQ(ListenersOf<GameCoreEvent::TurnBegin>().size(), 2u);

    std::thread deliverer;
    {
        // The other thread dispatches TurnBegin and, past the gate, waits for the Lua lock in
        // the object's listener, while this thread collects the object holding that lock.
        LuaSystem::ScopedLock lock;
        deliverer = std::thread([] { RaiseTurnBegin(1); });
        while (!gate.started)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(LuaSystem::RunString(ta, "Events.TurnBegin = nil collectgarbage('collect') "
                                             "collectgarbage('collect')"));
        // Emptied at once, unlinked when the dispatch ends; the cell waits for that.
        const auto listeners = ListenersOf<GameCoreEvent::TurnBegin>();
        ASSERT_EQ(listeners.size(), 1u);
        EXPECT_EQ(listeners[0].first, &gate);
        EXPECT_EQ(LuaSystem::LuaEvent::RetiredListenerCount(), 1u);
    }
    deliverer.join();
    EXPECT_EQ(Read(ta, "hits"), "0");
    EXPECT_TRUE(g_Reported.empty());

    // The dispatch has ended: the next subscription frees the cell, and raising the event
    // reaches only the native listener.
    ASSERT_TRUE(LuaSystem::RunString(ta, "Events.TurnEnd.Add(function() end)"));
    EXPECT_EQ(LuaSystem::LuaEvent::RetiredListenerCount(), 0u);
    const Events::ListenerList* list = Events::DescriptorOf<GameCoreEvent::TurnBegin>().m_pListeners;
    EXPECT_EQ(list->m_uCount, 1u);
    EXPECT_NE(ListenersOf<GameCoreEvent::TurnBegin>()[0].first, cell);
    gate.started = false;
    RaiseTurnBegin(2);
    EXPECT_TRUE(gate.started);
    EXPECT_EQ(Read(ta, "hits"), "0");
    Events::Unsubscribe<GameCoreEvent::TurnBegin>(Events::ListenerDelegate::Bind<&GateListener::OnEvent>(&gate));
}
TEST_F(LuaEventDelivery, AnObjectLeftWithoutHandlersLeavesItsEventUntilTheNextAdd)
{
    auto a = MakeContext();
    lua_State* ta = a->GetThread();
    // The last counted handler runs out inside the delivery: the listener leaves after it.
    ASSERT_TRUE(LuaSystem::RunString(ta, "log = '' Events.TurnBegin.Add(function(t) log = log .. t end, 1)"));
    AppLuaEventBaseHandle* handle = HandleOf(ta, "TurnBegin");
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(ListenersOf<GameCoreEvent::TurnBegin>().size(), 1u);
    RaiseTurnBegin(1);
    EXPECT_EQ(Read(ta, "log"), "1");
    EXPECT_EQ(handle->m_bSubscribed, 0);
    EXPECT_EQ(handle->m_pListener, nullptr);
    EXPECT_TRUE(ListenersOf<GameCoreEvent::TurnBegin>().empty());
    EXPECT_EQ(Events::DescriptorOf<GameCoreEvent::TurnBegin>().m_pListeners->m_uCount, 0u);
    RaiseTurnBegin(2);
    EXPECT_EQ(Read(ta, "log"), "1");

    // The next Add subscribes again; closing the state then takes that listener off.
    ASSERT_TRUE(LuaSystem::RunString(ta, "Events.TurnBegin.Add(function(t) log = log .. '+' .. t end)"));
    EXPECT_EQ(handle->m_bSubscribed, 1);
    ASSERT_EQ(ListenersOf<GameCoreEvent::TurnBegin>().size(), 1u);
    RaiseTurnBegin(3);
    EXPECT_EQ(Read(ta, "log"), "1+3");
    EXPECT_TRUE(g_Reported.empty());
    a.reset();
    App::AppLuaScriptSystem::Delete();
    m_pSystem = nullptr;
    EXPECT_TRUE(ListenersOf<GameCoreEvent::TurnBegin>().empty());
    EXPECT_EQ(LuaSystem::LuaEvent::RetiredListenerCount(), 0u);
}

TEST_F(LuaEventDelivery, AFirstAddDuringAnotherThreadsDispatchJoinsAfterIt)
{
    GateListener gate;
    Events::Subscribe<GameCoreEvent::TurnBegin, &GateListener::OnEvent>(&gate);
    auto a = MakeContext();
    auto b = MakeContext();
    auto c = MakeContext();
    lua_State* ta = a->GetThread();
    lua_State* tb = b->GetThread();
    lua_State* tc = c->GetThread();
    ASSERT_TRUE(LuaSystem::RunString(ta, "log = '' Events.TurnBegin.Add(function(t) log = log .. t end)"));
    ASSERT_TRUE(LuaSystem::RunString(tb, "log = ''"));

    std::thread deliverer;
    {
        // The other thread dispatches TurnBegin and, past the gate, waits for the Lua lock in
        // a's listener, while this thread, holding that lock, makes b's first Add and then
        // drops an object whose first Add is still queued.
        LuaSystem::ScopedLock lock;
        deliverer = std::thread([] { RaiseTurnBegin(1); });
        while (!gate.started)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(LuaSystem::RunString(tb, "Events.TurnBegin.Add(function(t) log = log .. t end)"));
        ASSERT_TRUE(LuaSystem::RunString(tc, "Events.TurnBegin.Add(function() end)"));
        EXPECT_EQ(HandleOf(tb, "TurnBegin")->m_bSubscribed, 1);
        EXPECT_EQ(HandleOf(tc, "TurnBegin")->m_bSubscribed, 1);
        EXPECT_EQ(ListenersOf<GameCoreEvent::TurnBegin>().size(), 2u);
        ASSERT_TRUE(LuaSystem::RunString(tc, "Events.TurnBegin = nil collectgarbage('collect') "
                                             "collectgarbage('collect')"));
    }
    deliverer.join();
    EXPECT_EQ(Read(ta, "log"), "1");
    EXPECT_EQ(Read(tb, "log"), "");
    EXPECT_TRUE(g_Reported.empty());

    // b's listener was linked when that dispatch ended, behind a's; c's never was.
    const auto listeners = ListenersOf<GameCoreEvent::TurnBegin>();
    ASSERT_EQ(listeners.size(), 3u);
    EXPECT_EQ(listeners[2].first, HandleOf(tb, "TurnBegin")->m_pListener);
    EXPECT_EQ(Events::DescriptorOf<GameCoreEvent::TurnBegin>().m_pListeners->m_pPendingAdds, nullptr);
    RaiseTurnBegin(2);
    EXPECT_EQ(Read(ta, "log"), "12");
    EXPECT_EQ(Read(tb, "log"), "2");
    Events::Unsubscribe<GameCoreEvent::TurnBegin>(Events::ListenerDelegate::Bind<&GateListener::OnEvent>(&gate));
}

TEST_F(LuaEventDelivery, TwoThreadsSubscribingHandlesToOneSystemLoseNone)
{
    // Handles as Add makes them, each thread its own event of the game-core system; every
    // subscription runs under the Lua lock, as Add does, while the two threads interleave.
    constexpr size_t kHandles = 1000;
    const LuaSystem::LuaEventRow* rows[2] = {LuaSystem::FindLuaEventRow("TurnBegin"),
                                             LuaSystem::FindLuaEventRow("TurnEnd")};
    ASSERT_NE(rows[0], nullptr);
    ASSERT_NE(rows[1], nullptr);
    std::vector<AppLuaEventBaseHandle> handles[2];
    for (int t = 0; t < 2; ++t)
    {
        handles[t].assign(kHandles, AppLuaEventBaseHandle{});
        for (AppLuaEventBaseHandle& h : handles[t])
            h.m_uRow = static_cast<uint16_t>(rows[t] - &LuaSystem::GetLuaEventRow(0));
    }
    std::atomic<int> ready{0};
    auto subscribe = [&](int t) {
        ++ready;
        while (ready < 2)
            std::this_thread::yield();
        for (AppLuaEventBaseHandle& h : handles[t])
        {
            LuaSystem::ScopedLock lock;
            LuaSystem::LuaEvent::SubscribeHandle(nullptr, &h);
        }
    };
    std::thread first(subscribe, 0), second(subscribe, 1);
    first.join();
    second.join();

    const std::vector<Listener> lists[2] = {ListenersOf<GameCoreEvent::TurnBegin>(),
                                            ListenersOf<GameCoreEvent::TurnEnd>()};
    for (int t = 0; t < 2; ++t)
    {
        ASSERT_EQ(lists[t].size(), kHandles) << t;
        for (size_t i = 0; i < kHandles; ++i)
        {
            ASSERT_EQ(handles[t][i].m_bSubscribed, 1) << t << " " << i;
            ASSERT_EQ(lists[t][i].first, handles[t][i].m_pListener) << t << " " << i;
            ASSERT_EQ(lists[t][i].second, &LuaSystem::LuaEvent::OnEvent);
        }
    }
    for (auto& group : handles)
        for (AppLuaEventBaseHandle& h : group)
            LuaSystem::LuaEvent::UnsubscribeHandle(&h);
    EXPECT_TRUE(ListenersOf<GameCoreEvent::TurnBegin>().empty());
    EXPECT_TRUE(ListenersOf<GameCoreEvent::TurnEnd>().empty());
    EXPECT_EQ(LuaSystem::LuaEvent::RetiredListenerCount(), 0u);
    EXPECT_TRUE(g_Reported.empty());
}

// From a handler: the value it got must be the one in the record its handle holds.
AppLuaEventBaseHandle* g_CheckedHandle = nullptr;
std::atomic<int> g_RecordMismatches{0};
int CheckRecord(lua_State* state)
{
    const auto* record = static_cast<const GameCoreEvent::TurnBegin::Data*>(g_CheckedHandle->m_pEvent);
    if (!record || record->m_iValue != static_cast<int32_t>(lua_tonumber(state, 1)))
        ++g_RecordMismatches;
    return 0;
}

TEST_F(LuaEventDelivery, TwoThreadsDeliveringToOneHandleEachReachTheirOwnRecord)
{
    AppHost::Config options;
    App::AppUIManager manager(&options);
    KilnUI::KilnUI_UIManager::SetGlobal(&manager);
    auto a = MakeContext();
    lua_State* ta = a->GetThread();
    {
        LuaSystem::ScopedLock lock;
        lua_pushcfunction(ta, &CheckRecord);
        lua_setglobal(ta, "CheckRecord");
    }
    ASSERT_TRUE(LuaSystem::RunString(ta, "calls = 0 total = 0 Events.TurnBegin.Add(function(t) "
                                         "CheckRecord(t) calls = calls + 1 total = total + t end)"));
    g_CheckedHandle = HandleOf(ta, "TurnBegin");
    ASSERT_NE(g_CheckedHandle, nullptr);
    g_RecordMismatches = 0;

    constexpr int kRecords = 1000;
    auto deliver = [](int base) {
        for (int i = 1; i <= kRecords; ++i)
            RaiseTurnBegin(base + i);
    };
    std::thread first(deliver, 0), second(deliver, 100000);
    first.join();
    second.join();

    EXPECT_EQ(g_RecordMismatches.load(), 0);
    EXPECT_EQ(Read(ta, "calls"), "2000");
    // 1..1000 and 100001..101000
    EXPECT_EQ(Read(ta, "total"), std::to_string(2 * (kRecords * (kRecords + 1) / 2) + 100000 * kRecords));
    EXPECT_EQ(g_CheckedHandle->m_pEvent, nullptr);
    EXPECT_EQ(KilnUI::GetUILockOwner(), 0);
    EXPECT_TRUE(g_Reported.empty());
    g_CheckedHandle = nullptr;
    a.reset();
    KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
}

TEST_F(LuaEventDelivery, HostileHandlersGiveOneReportPerDeliveryAndLeakNothing)
{
    AppHost::Config options;
    App::AppUIManager manager(&options);
    KilnUI::KilnUI_UIManager::SetGlobal(&manager);
    NativeListener after;
    auto a = MakeContext();
    lua_State* ta = a->GetThread();
    ASSERT_TRUE(
        LuaSystem::RunString(ta, "calls = 0 Events.TurnBegin.Add(function() calls = calls + 1 _Event = nil end)"));
    Events::Subscribe<GameCoreEvent::TurnBegin, &NativeListener::OnEvent>(&after);
    AppLuaEventBaseHandle* handle = HandleOf(ta, "TurnBegin");
    ASSERT_NE(handle, nullptr);
    const int top = lua_gettop(handle->m_pThread);

    // A plain `_Event = nil` writes the script's own globals, not the object's callback
    // thread: every delivery still runs.
    RaiseTurnBegin(1);
    RaiseTurnBegin(2);
    RaiseTurnBegin(3);
    EXPECT_EQ(Read(ta, "calls"), "3");
    EXPECT_TRUE(g_Reported.empty());
    // Scripts cannot reach the callback thread's globals (no getfenv); cleared there from
    // here, every later delivery finds no object: one report each, no crash, and the native
    // listener after it still runs.
    {
        LuaSystem::ScopedLock lock;
        lua_pushnil(handle->m_pThread);
        lua_setglobal(handle->m_pThread, "_Event");
    }
    RaiseTurnBegin(4);
    RaiseTurnBegin(5);
    EXPECT_EQ(Read(ta, "calls"), "3");
    ASSERT_EQ(g_Reported.size(), 2u);
    EXPECT_EQ(g_Reported[0].rfind("Runtime Error: ", 0), 0u) << g_Reported[0];
    EXPECT_EQ(after.calls, 5);
    EXPECT_EQ(handle->m_pEvent, nullptr);

    // A handler that fails on every delivery: Lua memory stays level, the UI lock free.
    auto b = MakeContext();
    lua_State* tb = b->GetThread();
    ASSERT_TRUE(LuaSystem::RunString(tb, "Events.TurnBegin.Add(function(t) error('no turn', 0) end)"));
    auto luaKilobytes = [&] {
        LuaSystem::ScopedLock lock;
        lua_gc(tb, LUA_GCCOLLECT, 0);
        return lua_gc(tb, LUA_GCCOUNT, 0);
    };
    for (int i = 0; i < 100; ++i)
        RaiseTurnBegin(i);
    const int before = luaKilobytes();
    g_Reported.clear();
    for (int i = 0; i < 1000; ++i)
        RaiseTurnBegin(i);
    EXPECT_LE(luaKilobytes(), before + 4);
    EXPECT_EQ(g_Reported.size(), 2000u); // both objects, every delivery
    EXPECT_EQ(KilnUI::GetUILockOwner(), 0);
    EXPECT_EQ(lua_gettop(handle->m_pThread), top);
    EXPECT_EQ(after.calls, 1105);
    Events::Unsubscribe<GameCoreEvent::TurnBegin>(Events::ListenerDelegate::Bind<&NativeListener::OnEvent>(&after));
    a.reset();
    b.reset();
    KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
}

std::string FixturePath(const char* name)
{
    std::string path = __FILE__;
    return path.substr(0, path.rfind('/')) + "/Fixtures/" + name;
}

std::string FixtureText(const char* name)
{
    std::ifstream file(FixturePath(name));
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST_F(LuaEventDelivery, BoundEventsFollowThePlainLuaModelOfTheHandlerTable)
{
    // The same scripted sequence over a bound event and over the plain-Lua model (in this
    // VM and under a stock lua5.1): the traces of calls, results and counts must agree.
    const std::string model = FixtureText("event_model.lua");
    const std::string sequence = FixtureText("event_sequence.lua");
    ASSERT_FALSE(model.empty());
    ASSERT_FALSE(sequence.empty());
    auto a = MakeContext();
    lua_State* ta = a->GetThread();
    ASSERT_TRUE(LuaSystem::RunString(ta, model.c_str()));
    ASSERT_TRUE(LuaSystem::RunString(ta, sequence.c_str()));
    ASSERT_TRUE(LuaSystem::RunString(ta, "local out = {} RunEventSequence(Events.TurnBegin, out) "
                                         "bound = table.concat(out, '\\n') "
                                         "out = {} RunEventSequence(NewModelEvent(), out) "
                                         "modelled = table.concat(out, '\\n')"));
    const std::string bound = Read(ta, "bound");
    EXPECT_NE(bound.find("d8:err:boom 8"), std::string::npos) << bound;
    EXPECT_EQ(bound, Read(ta, "modelled"));
    EXPECT_TRUE(g_Reported.empty());

    const std::string command = "lua5.1 -e \"dofile('" + FixturePath("event_model.lua") + "') dofile('" +
                                FixturePath("event_sequence.lua") +
                                "') local out = {} RunEventSequence(NewModelEvent(), out) "
                                "io.write(table.concat(out, '\\n'))\" 2>/dev/null";
    std::string stock;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            stock.append(buffer, n);
        if (pclose(pipe) != 0)
            stock.clear();
    }
    if (stock.empty())
        GTEST_SKIP() << "lua5.1 is not available";
    EXPECT_EQ(bound, stock);
}

// Live Lua listeners (OnEvent) in the list of a bound event, whatever its system.
size_t LuaListenersOf(const char* luaName)
{
    const LuaSystem::LuaEventRow* row = LuaSystem::FindLuaEventRow(luaName);
    if (!row)
        return 0;
    Events::EventDescriptor* descriptor = nullptr;
    switch (row->system)
    {
    case LuaSystem::BoundEventSystem::GameCore:
        descriptor = Events::GameCoreSystem::Get().Descriptor(row->id);
        break;
    case LuaSystem::BoundEventSystem::LocalMachine:
        descriptor = Events::LocalMachineSystem::Get().Descriptor(row->id);
        break;
    case LuaSystem::BoundEventSystem::Serial:
        descriptor = Events::SerialSystem::Get().Descriptor(row->id);
        break;
    case LuaSystem::BoundEventSystem::Sequence:
        descriptor = Events::SequencerSystem::Get().Descriptor(row->id);
        break;
    case LuaSystem::BoundEventSystem::UI:
        descriptor = Events::UISystem::Get().Descriptor(row->id);
        break;
    }
    const Events::ListenerList* list = descriptor ? descriptor->m_pListeners : nullptr;
    size_t count = 0;
    for (uint32_t i = list ? list->m_uHead : Events::ListenerList::END; i != Events::ListenerList::END;
         i = list->m_pSlots[i].m_uNext)
        count += list->m_pSlots[i].m_pfnFunction == &LuaSystem::LuaEvent::OnEvent ? 1 : 0;
    return count;
}

// From a handler: the first Add of another context's object of the same event.
lua_State* g_OtherThread = nullptr;
int SubscribeOther(lua_State*)
{
    LuaSystem::RunString(g_OtherThread, "Events.TurnEnd.Add(function(t) log = log .. 'late' .. t end)");
    return 0;
}

TEST_F(LuaEventDelivery, CollectionAndClosingTakeListenersOffEverySystem)
{
    if (!Events::LocalMachineSystem::Get().Descriptors()[2].m_pListeners)
        LocalMachineEventSystem::RegisterEvents();
    if (!Events::SerialSystem::Get().Descriptors()[1].m_pListeners)
        SerialEventSystem::RegisterEvents();
    if (!Events::SequencerSystem::Get().Descriptors()[1].m_pListeners)
        SequenceEventSystem::RegisterEvents();
    KilnUI::UIEventSystem::RegisterEvents();
    const char* const names[] = {"TurnBegin", "ExitToMainMenu", "UnitSelectionChanged", "AppInitComplete",
                                 "DragCamera"};
    auto a = MakeContext();
    auto b = MakeContext();
    lua_State* ta = a->GetThread();
    lua_State* tb = b->GetThread();

    // Objects that never had a handler touch no system, made or collected.
    std::string touch = "log = '' ", add;
    for (const char* name : names)
    {
        touch += std::string("local n = Events.") + name + ".Count() ";
        add += std::string("Events.") + name + ".Add(function(t) log = log .. '" + name + "' end) ";
    }
    ASSERT_TRUE(LuaSystem::RunString(ta, touch.c_str()));
    ASSERT_TRUE(LuaSystem::RunString(ta, "Events = nil collectgarbage('collect') collectgarbage('collect')"));
    ASSERT_TRUE(LuaSystem::RunString(tb, touch.c_str()));
    for (const char* name : names)
        EXPECT_EQ(LuaListenersOf(name), 0u) << name;

    // Two contexts: dropping one's object keeps the other's, which alone still gets the event.
    auto c = MakeContext();
    lua_State* tc = c->GetThread();
    ASSERT_TRUE(LuaSystem::RunString(tb, add.c_str()));
    ASSERT_TRUE(LuaSystem::RunString(tc, ("log = '' " + add).c_str()));
    for (const char* name : names)
        EXPECT_EQ(LuaListenersOf(name), 2u) << name;
    ASSERT_TRUE(LuaSystem::RunString(tc, "Events.TurnBegin = nil collectgarbage('collect') collectgarbage('collect')"));
    EXPECT_EQ(LuaListenersOf("TurnBegin"), 1u);
    EXPECT_EQ(LuaListenersOf("DragCamera"), 2u);
    RaiseTurnBegin(3);
    EXPECT_EQ(Read(tb, "log"), "TurnBegin");
    EXPECT_EQ(Read(tc, "log"), "");

    // A first Add made inside a dispatch of its own event, on the dispatching thread, is
    // called in that dispatch.
    g_OtherThread = tc;
    {
        LuaSystem::ScopedLock lock;
        lua_pushcfunction(tb, &SubscribeOther);
        lua_setglobal(tb, "SubscribeOther");
    }
    ASSERT_TRUE(LuaSystem::RunString(tb, "Events.TurnEnd.Add(function() SubscribeOther() end, 1)"));
    GameCoreEvent::TurnEnd::Data end{};
    Events::Raise<GameCoreEvent::TurnEnd>(end);
    EXPECT_NE(Read(tc, "log").find("late"), std::string::npos) << Read(tc, "log");
    EXPECT_TRUE(g_Reported.empty());

    // Closing the state takes every delegate of its handles off all five systems.
    a.reset();
    b.reset();
    c.reset();
    App::AppLuaScriptSystem::Delete();
    m_pSystem = nullptr;
    for (const char* name : names)
        EXPECT_EQ(LuaListenersOf(name), 0u) << name;
    EXPECT_EQ(LuaListenersOf("TurnEnd"), 0u);
    EXPECT_EQ(LuaSystem::LuaEvent::RetiredListenerCount(), 0u);
    g_OtherThread = nullptr;
}

template <typename Payload> void WriteInt32At(Payload& payload, size_t offset, int32_t value)
{
    std::memcpy(reinterpret_cast<uint8_t*>(&payload) + offset, &value, sizeof value);
}

TEST_F(LuaEventDelivery, GameCoreRowsPushTheirFieldsThroughTheDataPushers)
{
    auto a = MakeContext();
    lua_State* ta = a->GetThread();
    ASSERT_TRUE(LuaSystem::RunString(ta, "function Note(...) local t = {select('#', ...)} "
                                         "for i = 1, select('#', ...) do t[#t + 1] = tostring((select(i, ...))) end "
                                         "got = table.concat(t, ',') end "
                                         "Events.TreasuryChanged.Add(Note) Events.Combat.Add(Note)"));
    // Fixed-point fields arrive as stored (384 stays 384).
    GameCoreEvent::TreasuryChanged::Data treasury;
    WriteInt32At(treasury, 4, 384);
    WriteInt32At(treasury, 8, -5);
    WriteInt32At(treasury, 12, 7);
    Events::Raise<GameCoreEvent::TreasuryChanged>(treasury);
    EXPECT_EQ(Read(ta, "got"), "3,384,-5,7");

    // A combat whose result map is not in the store: Dispatch gets no values.
    GameCoreEvent::Combat::Data combat;
    WriteInt32At(combat, 40, 0x7ABCDEF0);
    Events::Raise<GameCoreEvent::Combat>(combat);
    EXPECT_EQ(Read(ta, "got"), "0");
    EXPECT_TRUE(g_Reported.empty());
}

// Every game-core row takes its values from its signature's layout, which reads within the
// row's payload and from the signature's argument block on.
TEST_F(LuaEventDelivery, EveryGameCoreRowHasItsSignaturesLayout)
{
    using LuaSystem::LuaEvent::FindSignatureLayout;
    using LuaSystem::LuaEvent::SignatureBlockOffset;
    size_t gameCoreRows = 0;
    for (size_t index = 0; index < LuaSystem::LuaEventRowCount(); ++index)
    {
        const LuaSystem::LuaEventRow& row = LuaSystem::GetLuaEventRow(index);
        Lua::EventArgLayout bySignature{}, byName{};
        if (row.system != LuaSystem::BoundEventSystem::GameCore)
        {
            EXPECT_FALSE(FindSignatureLayout(row.signature, bySignature)) << row.luaName;
            EXPECT_EQ(SignatureBlockOffset(row.signature), 0u) << row.luaName;
            continue;
        }
        ++gameCoreRows;
        ASSERT_TRUE(FindSignatureLayout(row.signature, bySignature)) << row.luaName;
        ASSERT_TRUE(Lua::FindEventArgLayout(row.luaName, byName)) << row.luaName << " has no pusher row";
        EXPECT_EQ(bySignature, byName) << row.luaName;
        const uint32_t block = SignatureBlockOffset(row.signature);
        std::istringstream words(Lua::EventArgLayoutArgs(bySignature));
        for (std::string word; words >> word;)
        {
            const size_t offset = std::stoul(word.substr(1));
            EXPECT_GE(offset, block) << row.luaName << " " << word;
            EXPECT_LT(offset, row.payloadSize) << row.luaName << " " << word;
        }
    }
    EXPECT_EQ(gameCoreRows, 181u);
    Lua::EventArgLayout unused{};
    EXPECT_FALSE(FindSignatureLayout(30, unused));
    EXPECT_FALSE(FindSignatureLayout(80, unused));
    EXPECT_EQ(SignatureBlockOffset(80), 0u);
}

// Rows of the signature table that the data pushers do not list reach Dispatch with their
// values: block 8 plot visibility, block 4 flags and triples, none for the bare events, and
// the defeat's third value is the queued record's sequence number.
TEST_F(LuaEventDelivery, GameCoreRowsOutsideTheDataPushersDeliverTheirValues)
{
    auto a = MakeContext();
    lua_State* ta = a->GetThread();
    ASSERT_TRUE(LuaSystem::RunString(ta, "got = {} function On(name) return function(...) local t = {select('#', ...)} "
                                         "for i = 1, select('#', ...) do t[#t + 1] = tostring((select(i, ...))) end "
                                         "got[name] = table.concat(t, ',') end end "
                                         "for _, n in ipairs({'PlotVisibilityChanged', 'NaturalWonderRevealed', "
                                         "'DiplomacyRelationshipChanged', 'ResourceAddedToMap', 'EndTurnDirty', "
                                         "'PlayerDefeat'}) do Events[n].Add(On(n)) end"));
    auto got = [&](const char* name) {
        LuaSystem::ScopedLock lock;
        lua_getglobal(ta, "got");
        lua_getfield(ta, -1, name);
        std::string text = lua_isstring(ta, -1) ? lua_tostring(ta, -1) : "<none>";
        lua_pop(ta, 2);
        return text;
    };

    GameCoreEvent::PlotVisibilityChanged::Data plot;
    WriteInt32At(plot, 0, 99);
    WriteInt32At(plot, 4, -1);
    WriteInt32At(plot, 8, 12);
    WriteInt32At(plot, 12, -7);
    WriteInt32At(plot, 16, 2);
    WriteInt32At(plot, 20, 555);
    Events::Raise<GameCoreEvent::PlotVisibilityChanged>(plot);
    EXPECT_EQ(got("PlotVisibilityChanged"), "3,12,-7,2");

    GameCoreEvent::NaturalWonderRevealed::Data wonder;
    WriteInt32At(wonder, 4, 3);
    WriteInt32At(wonder, 8, 4);
    WriteInt32At(wonder, 12, -123456);
    reinterpret_cast<uint8_t*>(&wonder)[16] = 2;
    Events::Raise<GameCoreEvent::NaturalWonderRevealed>(wonder);
    EXPECT_EQ(got("NaturalWonderRevealed"), "4,3,4,-123456,true");

    GameCoreEvent::DiplomacyRelationshipChanged::Data relation;
    WriteInt32At(relation, 4, 1);
    WriteInt32At(relation, 8, 2);
    WriteInt32At(relation, 12, 3);
    reinterpret_cast<uint8_t*>(&relation)[16] = 0;
    Events::Raise<GameCoreEvent::DiplomacyRelationshipChanged>(relation);
    EXPECT_EQ(got("DiplomacyRelationshipChanged"), "4,1,2,3,false");

    GameCoreEvent::ResourceAddedToMap::Data resource;
    WriteInt32At(resource, 4, 10);
    WriteInt32At(resource, 8, 11);
    WriteInt32At(resource, 12, -12);
    Events::Raise<GameCoreEvent::ResourceAddedToMap>(resource);
    EXPECT_EQ(got("ResourceAddedToMap"), "3,10,11,-12");

    GameCoreEvent::EndTurnDirty::Data dirty;
    Events::Raise<GameCoreEvent::EndTurnDirty>(dirty);
    EXPECT_EQ(got("EndTurnDirty"), "0");

    // Posted and published: the queue writes the record's sequence number in its first word.
    GameCoreEvent::PlayerDefeat::Data defeat;
    WriteInt32At(defeat, 0, 0);
    WriteInt32At(defeat, 4, 6);
    WriteInt32At(defeat, 8, -2);
    GameCoreEvent::PlayerDefeat::Data* queued = g_EventSystemGameCore.m_Queue.Post<GameCoreEvent::PlayerDefeat>(defeat);
    ASSERT_NE(queued, nullptr);
    uint32_t sequence = 0;
    std::memcpy(&sequence, queued, sizeof sequence);
    g_EventSystemGameCore.m_Queue.Unlock();
    ASSERT_NE(sequence, 0u);
    EventSystem_GameCore::Publish();
    EXPECT_EQ(got("PlayerDefeat"), "3,6,-2," + std::to_string(sequence));
    EXPECT_TRUE(g_Reported.empty());
}

int DeliverySleep(lua_State* state)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(lua_tonumber(state, 1))));
    return 0;
}

TEST_F(LuaEventDelivery, ADeliveryRunsWhateverItsObjectsDispatchIsAtTheTime)
{
    auto a = MakeContext();
    lua_State* ta = a->GetThread();
    {
        LuaSystem::ScopedLock lock;
        lua_pushcfunction(ta, &DeliverySleep);
        lua_setglobal(ta, "DeliverySleep");
    }
    ASSERT_TRUE(LuaSystem::RunString(ta, "log = '' own = Events.TurnBegin.Dispatch "
                                         "Events.TurnBegin.Add(function(t) log = log .. 'b' .. t end) "
                                         "Events.TurnEnd.Add(function(t) log = log .. 'e' .. tostring(t) end)"));
    AppLuaEventBaseHandle* handle = HandleOf(ta, "TurnBegin");
    ASSERT_NE(handle, nullptr);
    const int top = lua_gettop(handle->m_pThread);
    size_t row = 0;
    while (row < LuaSystem::LuaEventRowCount() && std::string(LuaSystem::GetLuaEventRow(row).luaName) != "TurnBegin")
        ++row;
    ASSERT_LT(row, LuaSystem::LuaEventRowCount());

    // A script's own function, another event's Dispatch, then the object's own one again.
    struct Step
    {
        const char* script;
        int32_t turn;
        const char* log;
    };
    const Step steps[] = {
        {"", 1, "b1"},
        {"Events.TurnBegin.Dispatch = function(...) log = log .. 'L' .. select('#', ...) .. (...) end", 2, "b1L12"},
        {"Events.TurnBegin.Dispatch = Events.TurnEnd.Dispatch", 3, "b1L12e3"},
        {"Events.TurnBegin.Dispatch = own", 4, "b1L12e3b4"},
    };
    for (const Step& step : steps)
    {
        ASSERT_TRUE(LuaSystem::RunString(ta, step.script)) << step.script;
        RaiseTurnBegin(step.turn);
        EXPECT_EQ(Read(ta, "log"), step.log) << step.script;
        EXPECT_EQ(lua_gettop(handle->m_pThread), top) << step.script;
        EXPECT_EQ(handle->m_pEvent, nullptr) << step.script;
    }

    // The object's own Dispatch, reached from a delivery, still counts a slow handler in the
    // row, marks a counted handler spent and reports an error once.
    const uint64_t slowBefore = LuaSystem::LuaEventSlowCalls(row);
    ASSERT_TRUE(LuaSystem::RunString(ta,
                                     "log = '' Events.TurnBegin.RemoveAll() "
                                     "Events.TurnBegin.Add(function(t) DeliverySleep(6) log = log .. 's' .. t end, 1) "
                                     "Events.TurnBegin.Add(function(t) log = log .. 'x' .. t error('late') end)"));
    RaiseTurnBegin(5);
    RaiseTurnBegin(6);
    EXPECT_EQ(Read(ta, "log"), "s5x5x6");
    EXPECT_EQ(LuaSystem::LuaEventSlowCalls(row), slowBefore + 1);
    ASSERT_EQ(g_Reported.size(), 2u);
    EXPECT_EQ(g_Reported[0].rfind("Runtime Error: ", 0), 0u) << g_Reported[0];
    EXPECT_NE(g_Reported[1].find("late"), std::string::npos) << g_Reported[1];
    ASSERT_TRUE(LuaSystem::RunString(ta, "left = Events.TurnBegin.Count()"));
    // The error ends each dispatch before its compaction: the spent entry is still there.
    EXPECT_EQ(Read(ta, "left"), "2");
    EXPECT_EQ(lua_gettop(handle->m_pThread), top);
}
} // namespace LuaEventDeliveryTests
