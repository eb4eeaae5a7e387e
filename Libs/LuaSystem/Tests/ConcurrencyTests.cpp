// The lock shared by the main thread running scripts, a worker stepping the collector when
// the lock is free, and a thread creating and releasing handles.
#include "LuaTestSupport.h"

#include "LuaSystem/Lua/Function.h"
#include "LuaSystem/Lua/Table.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/ProtectedCall.h"

#include <atomic>
#include <thread>

namespace
{
using LuaTest::ScriptSystemTest;
using LuaConcurrency = ScriptSystemTest;

TEST_F(LuaConcurrency, ScriptsCollectorAndHandles)
{
    ASSERT_TRUE(Run("t = {} function f(x) return x + 1 end"));
    std::atomic<bool> stop{false};
    std::atomic<int> steps{0};
    std::atomic<int> handles{0};
    lua_State* main = Main();
    std::thread collector([&] {
        while (!stop.load())
        {
            if (LuaSystem::TryLock())
            {
                int stepSize = 10;
                LuaSystem::CallNative(
                    main,
                    [](lua_State* state, void* context) {
                        lua_gc(state, LUA_GCSTEP, *static_cast<int*>(context));
                        return 0;
                    },
                    &stepSize, 0, 0);
                LuaSystem::Unlock();
                steps.fetch_add(1);
            }
            std::this_thread::yield();
        }
    });
    std::thread holder([&] {
        const Lua::Function f(Lua::Object(main, "f"));
        while (!stop.load())
        {
            Lua::Object table(main, "t");
            Lua::Object copy(table);
            Lua::Table created = Lua::Table::Create(main, 2, 0);
            if (f.Call({handles.load()}).ToNumber() > 0)
                handles.fetch_add(1);
        }
    });
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(Run("for i = 1, 50 do t[i] = {i} end t = {}"));
    // Each side had its turn before the main thread stops.
    while (steps.load() == 0 || handles.load() == 0)
    {
        ASSERT_TRUE(Run("t = {}"));
        std::this_thread::yield();
    }
    stop.store(true);
    collector.join();
    holder.join();
    EXPECT_TRUE(Reports().empty()) << AllReports();
}
} // namespace
