// Native code raising Lua-only events by name in the application's script system.
#include "App/GameCoreSupport/Host/GameCore_ScriptSystem.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Tests/GameCoreSupport/GameCoreTestSupport.h"
#include "Events/Events_Base.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "Platform/Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>

namespace LuaEventCallsTests
{
// Lua: records whether this thread holds the UI lock while the handler runs.
int ProbeUILock(lua_State* state)
{
    // The owner is compared with the thread that runs the handler, so a lock held by some other
    // thread records false.
    lua_pushboolean(state, KilnUI::GetUILockOwner() == static_cast<int32_t>(Platform::GetCurrentThreadId()));
    lua_setglobal(state, "HeldUILock");
    // No results go back to Lua; the test reads the global after the event is over.
    return 0;
}

class LuaEventCallsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pSystem = App::AppLuaScriptSystem::Create();
        ASSERT_NE(m_pSystem, nullptr);
        m_pContext.reset(m_pSystem->CreateContext(0));
        m_pSystem->InitializeContext(m_pContext.get());
        // The list has room for the four values pushed below, one of each kind the handler is
        // expected to receive.
        m_pList = TypedDataVariantParameters::Create(4);
        ASSERT_NE(m_pList, nullptr);
        m_pList->PushInt(1);
        m_pList->PushString("a", 1);
        m_pList->PushBool(true);
        m_pList->PushFloat(2.5f);
    }
    void TearDown() override
    {
        TypedDataVariantParameters::Delete(m_pList);
        // The manager exists only in the test with the second thread. It is taken out of the
        // global before it is deleted, so the global does not point to freed memory.
        if (m_pManager)
        {
            KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
            delete m_pManager;
        }
        m_pContext.reset();
        App::AppLuaScriptSystem::Delete();
        Events::DestroySystems();
    }

    bool Run(const char* code) { return LuaSystem::RunString(m_pContext->GetThread(), code); }
    // Gives every kind of value a text: "(nil)" for a missing global, "true" or "false", the text
    // of a string or number, and "?" for anything else, such as a table.
    std::string Global(const char* name)
    {
        LuaSystem::ScopedLock lock;
        lua_State* thread = m_pContext->GetThread();
        lua_getglobal(thread, name);
        // Booleans are tested before lua_tostring because that returns null for them. The text is
        // copied before the pop below releases the stack slot.
        std::string value = lua_isnil(thread, -1)       ? "(nil)"
                            : lua_isboolean(thread, -1) ? (lua_toboolean(thread, -1) ? "true" : "false")
                            : lua_tostring(thread, -1)  ? lua_tostring(thread, -1)
                                                        : "?";
        lua_pop(thread, 1);
        return value;
    }

    App::AppLuaScriptSystem* m_pSystem = nullptr;
    std::unique_ptr<LuaSystem::LuaThread> m_pContext;
    TypedDataVariantParameters* m_pList = nullptr;
    KilnUI::KilnUI_UIManager* m_pManager = nullptr;
};

TEST_F(LuaEventCallsTest, HandlersOfTheNamedEventGetTheListValues)
{
    // The count from select includes nil arguments, so a lost or added value changes the result.
    // Each value goes through tostring because table.concat refuses booleans.
    ASSERT_TRUE(Run("LuaEvents.Ping.Add(function(...)\n"
                    "  local parts = {}\n"
                    "  for i = 1, select('#', ...) do parts[i] = tostring(select(i, ...)) end\n"
                    "  Got = table.concat(parts, ' ')\n"
                    "end)"));
    m_pSystem->CallLuaEvent("Ping", m_pList);
    EXPECT_EQ(Global("Got"), "1 a true 2.5");
    m_pSystem->CallLuaEvent("Ping", nullptr);
    // Without a list the handler still runs, with no arguments, and joins nothing. Had it not run,
    // the text of the first call would still be here.
    EXPECT_EQ(Global("Got"), "");

    // Unknown and null names do nothing; neither does a name whose entry is no event table.
    ASSERT_TRUE(Run("Got = 'untouched'"));
    m_pSystem->CallLuaEvent("NobodyListens", m_pList);
    m_pSystem->CallLuaEvent(nullptr, m_pList);
    EXPECT_EQ(Global("Got"), "untouched");
    EXPECT_FALSE(LuaSystem::IsHeldByThisThread());
}

TEST_F(LuaEventCallsTest, RaisingHandlerIsReportedAndTheCallerGoesOn)
{
    ASSERT_TRUE(Run("LuaEvents.Fail.Add(function() error('handler refused') end)"));
    // The capture starts before the event is raised, so that the report falls within it.
    GameCoreTest::SinkCapture log(u"Lua.log");
    m_pSystem->CallLuaEvent("Fail", m_pList);
    const std::vector<std::string> lines = log.Lines();
    // The message is searched for inside the line because error puts the chunk name and line
    // number in front of it.
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.find("handler refused") != std::string::npos; }),
              lines.end());
    // The error path has to release the Lua lock as well, or other threads could not enter the
    // script state.
    EXPECT_FALSE(LuaSystem::IsHeldByThisThread());
    // The state still answers.
    ASSERT_TRUE(Run("Answer = 'still here'"));
    EXPECT_EQ(Global("Answer"), "still here");
}

TEST_F(LuaEventCallsTest, CallsFromAnotherThreadTakeTheUILockFirst)
{
    m_pManager = new KilnUI::KilnUI_UIManager();
    KilnUI::KilnUI_UIManager::SetGlobal(m_pManager);
    {
        // The block ends the lock before the worker starts. If it were still held at the join, a
        // worker waiting for it and this thread would wait for each other.
        LuaSystem::ScopedLock lock;
        lua_pushcfunction(m_pContext->GetThread(), &ProbeUILock);
        lua_setglobal(m_pContext->GetThread(), "ProbeUILock");
    }
    ASSERT_TRUE(Run("LuaEvents.Probe.Add(function(n) ProbeUILock() Count = n end)"));
    std::thread worker([this] { m_pSystem->CallLuaEvent("Probe", m_pList); });
    // Joining first makes sure the handler has finished before its globals are read.
    worker.join();
    EXPECT_EQ(Global("HeldUILock"), "true");
    // The count is set after the probe and takes the first list value, so it also shows that the
    // handler ran to its end.
    EXPECT_EQ(Global("Count"), "1");
    // An owner of 0 means nobody holds the UI lock: the worker gave it back.
    EXPECT_EQ(KilnUI::GetUILockOwner(), 0);
}
} // namespace LuaEventCallsTests
