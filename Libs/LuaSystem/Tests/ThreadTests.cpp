// Script threads: their own globals, StateName, destruction and its listeners.
#include "LuaTestSupport.h"

#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/NativeGuard.h"
#include "LuaSystem/ThreadEnvironment.h"

namespace
{
using LuaTest::ScriptSystemTest;
using ScriptThreads = ScriptSystemTest;

// lua_getglobal reads the globals of the state that is running, so one shared C function gives
// each calling thread its own StateName.
int WhoAmI(lua_State* state)
{
    lua_getglobal(state, "StateName");
    return 1;
}

// Counts without collecting first, so a dead thread counts until the collector has cleared its
// weak entry. Each round pops the value and keeps the key for lua_next, and the stack ends at its
// old height.
int CountWeakThreads(lua_State* main)
{
    LuaSystem::ScopedLock lock;
    lua_getglobal(main, "WeakThreads");
    int count = 0;
    lua_pushnil(main);
    while (lua_next(main, -2))
    {
        lua_pop(main, 1);
        ++count;
    }
    lua_pop(main, 1);
    return count;
}

TEST_F(ScriptThreads, OwnGlobalsAndStateName)
{
    {
        LuaSystem::ScopedLock lock;
        // Registered before the threads are filled, since they call whoami without defining it
        // themselves.
        lua_pushcfunction(Main(), &LuaSystem::Guarded<WhoAmI>);
        lua_setglobal(Main(), "whoami");
    }
    std::unique_ptr<LuaSystem::LuaThread> one(m_pSystem->CreateContext(1));
    std::unique_ptr<LuaSystem::LuaThread> two(m_pSystem->CreateContext(2));
    ASSERT_TRUE(one->GetThread() && two->GetThread());
    EXPECT_EQ(one->GetKind(), 1);
    FillThread(one->GetThread());
    FillThread(two->GetThread());
    one->SetStateName("One");
    two->SetStateName("Two");

    ASSERT_TRUE(Run("secret = 'mine' r = whoami()", one->GetThread())) << AllReports();
    ASSERT_TRUE(Run("r = whoami()", two->GetThread()));
    EXPECT_EQ(Global("secret", one->GetThread()), "mine");
    // Global gives an empty string for an unset name, so `secret` exists neither in the second
    // thread nor in the main state.
    EXPECT_EQ(Global("secret", two->GetThread()), "");
    EXPECT_EQ(Global("secret"), "");
    EXPECT_EQ(Global("r", one->GetThread()), "One");
    EXPECT_EQ(Global("r", two->GetThread()), "Two");
    // A function defined in one thread and called from the other still sees the caller's
    // globals through C functions.
    ASSERT_TRUE(Run("function shared() return whoami() end", one->GetThread()));
    {
        LuaSystem::ScopedLock lock;
        lua_getglobal(one->GetThread(), "shared");
        // Moves the same closure, not a copy. Its own environment is still the first thread's, so
        // that is where `whoami` is looked up, while the C function reads StateName from the
        // running second thread.
        lua_xmove(one->GetThread(), two->GetThread(), 1);
        lua_setglobal(two->GetThread(), "shared");
    }
    ASSERT_TRUE(Run("r = shared()", two->GetThread()));
    EXPECT_EQ(Global("r", two->GetThread()), "Two");
}

// Fixes the order of destruction: first listener with the environment intact, then clearing and
// collection, then second listener.
TEST_F(ScriptThreads, DestroyEmptiesTheEnvironmentBetweenTheListeners)
{
    lua_State* thread = CreateFilledThread();
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(Run("x = 1 StateName = 'Doomed'", thread));
    {
        // A script of the main state keeps the environment.
        LuaSystem::ScopedLock lock;
        // Pushes two values, the thread and its environment. setglobal takes the environment and
        // the pop below removes the thread. `kept` holds the table alive so it can be inspected
        // after the thread is gone.
        LuaSystem::PushThreadEnvironment(Main(), thread);
        lua_setglobal(Main(), "kept");
        lua_pop(Main(), 1);
    }
    // The listeners capture nothing and get this object back through their pointer argument.
    // weakBefore is counted here, before the thread is destroyed.
    struct Observed
    {
        lua_State* main;
        std::vector<std::string> events;
        int weakBefore = 0;
    } observed{Main(), {}, CountWeakThreads(Main())};
    m_pSystem->SetThreadDestroyingListener({&observed, [](void* object, lua_State* thread) {
                                                auto* o = static_cast<Observed*>(object);
                                                // Reads x from the thread's own globals; still
                                                // finding the 1 set above means nothing has been
                                                // cleared yet.
                                                lua_getglobal(thread, "x");
                                                o->events.push_back(lua_isnil(thread, -1) ? "destroying: empty"
                                                                                          : "destroying: full");
                                                lua_pop(thread, 1);
                                            }});
    m_pSystem->SetThreadDestroyedListener(
        {&observed, [](void* object) {
             auto* o = static_cast<Observed*>(object);
             // The collection has run: the thread left WeakThreads.
             o->events.push_back("destroyed: " + std::to_string(o->weakBefore - CountWeakThreads(o->main)));
         }});
    m_pSystem->DestroyThread(thread);
    EXPECT_EQ(observed.events, (std::vector<std::string>{"destroying: full", "destroyed: 1"}));
    // next(kept) is nil only for an empty table, so the environment was emptied and not merely
    // dropped. `Threads` still being there shows that the main state's globals were left alone.
    ASSERT_TRUE(Run("r = next(kept) == nil and Threads ~= nil"));
    EXPECT_EQ(Global("r"), "true");
    EXPECT_TRUE(Reports().empty()) << AllReports();
}

// A thread made directly with lua_newthread has no entry in `Threads`, so there is no environment
// to clear, yet both listeners are still called.
TEST_F(ScriptThreads, UnknownThreadLeavesEveryStackAsItWas)
{
    LuaSystem::ScopedLock lock;
    lua_State* stranger = lua_newthread(Main()); // stays on the main stack, not in Threads
    // Gives the stranger a stack height of 1, so a value pushed or popped by mistake would show
    // below.
    lua_pushinteger(stranger, 5);
    int listenerCalls = 0;
    m_pSystem->SetThreadDestroyingListener(
        {&listenerCalls, [](void* object, lua_State*) { ++*static_cast<int*>(object); }});
    m_pSystem->SetThreadDestroyedListener({&listenerCalls, [](void* object) { ++*static_cast<int*>(object); }});
    m_pSystem->DestroyThread(stranger);
    EXPECT_EQ(lua_gettop(Main()), 1);
    EXPECT_EQ(lua_gettop(stranger), 1);
    // Both listeners add to one counter, so 2 means one call each.
    EXPECT_EQ(listenerCalls, 2);
    EXPECT_TRUE(Reports().empty()) << AllReports();
    lua_pop(Main(), 1);
}

TEST_F(ScriptThreads, ReadyListenerAndContextLifetime)
{
    std::vector<lua_State*> ready;
    m_pSystem->SetThreadReadyListener({&ready, [](void* object, lua_State* thread) {
                                           static_cast<std::vector<lua_State*>*>(object)->push_back(thread);
                                       }});
    const int before = CountWeakThreads(Main());
    {
        std::unique_ptr<LuaSystem::LuaThread> context(m_pSystem->CreateContext(1));
        m_pSystem->InitializeContext(context.get());
        m_pSystem->NotifyThreadReady(context->GetThread());
        // A null thread is ignored, so `ready` still holds one entry.
        m_pSystem->NotifyThreadReady(nullptr);
        ASSERT_EQ(ready.size(), 1u);
        EXPECT_EQ(ready[0], context->GetThread());
        // The new thread adds one weak entry. The count after the block is back at `before`, so
        // destruction also collected the thread.
        EXPECT_EQ(CountWeakThreads(Main()), before + 1);
    }
    // The context's destructor destroyed its thread.
    EXPECT_EQ(CountWeakThreads(Main()), before);
    EXPECT_TRUE(LuaSystem::LuaScriptSystem::Get() == m_pSystem.get());
}
} // namespace
