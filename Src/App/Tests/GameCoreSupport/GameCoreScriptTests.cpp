// The GameCore module of scripts: built once from the gameplay library's registrations and
// copied into each thread that asks for it.
#include "App/GameCoreSupport/GameCoreLua.h"
#include "App/GameCoreSupport/GameCore_Library.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "GameCoreTestSupport.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"

#include <memory>
#include <string>
#include <vector>

namespace GameCoreScriptTests
{
class GameCoreScripts : public GameCoreTest::GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        m_pSystem = App::AppLuaScriptSystem::Create();
        ASSERT_NE(m_pSystem, nullptr);
        m_Previous =
            LuaSystem::SetErrorSink({this, [](void* self, const char* text)
                                     { static_cast<GameCoreScripts*>(self)->m_Reports.emplace_back(text); }});
    }
    void TearDown() override
    {
        LuaSystem::RestoreErrorSink(m_Previous);
        App::AppLuaScriptSystem::Delete();
        GameCoreFixture::TearDown();
    }
    std::unique_ptr<LuaSystem::LuaThread> NewContext()
    {
        std::unique_ptr<LuaSystem::LuaThread> context(m_pSystem->CreateContext(0));
        m_pSystem->InitializeContext(context.get());
        context->InstallGameCore();
        return context;
    }
    static std::string Eval(lua_State* thread, const std::string& code)
    {
        if (!LuaSystem::RunString(thread, ("__r = tostring(" + code + ")").c_str()))
            return "<error>";
        LuaSystem::ScopedLock lock;
        lua_getglobal(thread, "__r");
        std::string text = lua_isstring(thread, -1) ? lua_tostring(thread, -1) : "<none>";
        lua_pop(thread, 1);
        return text;
    }

    App::AppLuaScriptSystem* m_pSystem = nullptr;
    LuaSystem::ErrorSink m_Previous;
    std::vector<std::string> m_Reports;
};

TEST_F(GameCoreScripts, WithoutGameContextTheModuleHoldsItsOwnTablesOnly)
{
    auto first = NewContext();
    auto second = NewContext();
    ASSERT_EQ(m_Reports.size(), 1u); // built once, so reported once
    EXPECT_NE(m_Reports[0].find("Failed to register game data."), std::string::npos) << m_Reports[0];
    for (lua_State* thread : {first->GetThread(), second->GetThread()})
        EXPECT_EQ(Eval(thread, "type(MapModData) .. type(Automation) .. type(SampleRulesVersion)"),
                  "tabletablenil");
    // Each context has its own copy of the fields, but they name the same tables.
    lua_State* main = m_pSystem->GetMainState();
    LuaSystem::ScopedLock lock;
    lua_getglobal(first->GetThread(), "MapModData");
    lua_xmove(first->GetThread(), main, 1);
    lua_getglobal(second->GetThread(), "MapModData");
    lua_xmove(second->GetThread(), main, 1);
    EXPECT_TRUE(lua_rawequal(main, -1, -2));
    lua_pop(main, 2);
}

TEST_F(GameCoreScripts, ContextsReceiveTheLibrarysFunctionsAsTheirOwnCopies)
{
    ASSERT_NE(LoadSample(), nullptr);
    auto first = NewContext();
    auto second = NewContext();
    EXPECT_TRUE(m_Reports.empty()) << m_Reports.front();
    lua_State* a = first->GetThread();
    lua_State* b = second->GetThread();
    EXPECT_EQ(Eval(a, "SampleRulesVersion()"), "1");
    {
        lua_State* main = m_pSystem->GetMainState();
        LuaSystem::ScopedLock lock;
        lua_getglobal(a, "SampleRulesVersion");
        lua_xmove(a, main, 1);
        lua_getglobal(b, "SampleRulesVersion");
        lua_xmove(b, main, 1);
        EXPECT_TRUE(lua_rawequal(main, -1, -2));
        lua_pop(main, 2);
    }
    ASSERT_TRUE(LuaSystem::RunString(a, "SampleRulesVersion = 7"));
    EXPECT_EQ(Eval(a, "SampleRulesVersion"), "7");
    EXPECT_EQ(Eval(b, "SampleRulesVersion()"), "1");
    // NetGameCore: empty and read-only.
    EXPECT_EQ(Eval(b, "next(NetGameCore)"), "nil");
    EXPECT_EQ(
        Eval(
            b,
            "select(2, pcall(function() NetGameCore.X = 1 end)):find('Attempt to modify read-only table', 1, "
            "true) ~= nil"),
        "true");

    // Unloading the library drops the module; the next request builds it again.
    GameCore::UnloadGameplayDll();
    auto third = NewContext();
    EXPECT_EQ(Eval(third->GetThread(), "SampleRulesVersion"), "nil");
}
} // namespace GameCoreScriptTests
