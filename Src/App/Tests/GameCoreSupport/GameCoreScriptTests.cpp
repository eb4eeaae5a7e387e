// The GameCore module of scripts: built once from the gameplay library's registrations and
// copied into each thread that asks for it.
#include "App/GameCoreSupport/Host/GameCoreLua.h"
#include "App/GameCoreSupport/Host/GameCore_DataQuery.h"
#include "App/GameCoreSupport/Host/GameCore_Library.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Simulation/SimUnitSystem.h"
#include "GameCore/Sample/SampleStats.h"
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
        m_Previous = LuaSystem::SetErrorSink({this, [](void* self, const char* text) {
                                                  static_cast<GameCoreScripts*>(self)->m_Reports.emplace_back(text);
                                              }});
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
        EXPECT_EQ(Eval(thread, "type(MapModData) .. type(Automation) .. type(SampleRulesVersion)"), "tabletablenil");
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
    EXPECT_EQ(Eval(b, "select(2, pcall(function() NetGameCore.X = 1 end)):find('Attempt to modify read-only table', 1, "
                      "true) ~= nil"),
              "true");

    // Unloading the library drops the module; the next request builds it again.
    GameCore::UnloadGameplayDll();
    auto third = NewContext();
    EXPECT_EQ(Eval(third->GetThread(), "SampleRulesVersion"), "nil");
}
// The library's unit and plot tables are marked as they are handed out, so the program's own
// tables resolve them; look-alike tables and values outside the sample are not units or plots.
TEST_F(GameCoreScripts, TheLibraryHandsOutMarkedUnitAndPlotTables)
{
    ASSERT_NE(LoadSample(), nullptr);
    auto context = NewContext();
    lua_State* thread = context->GetThread();
    ASSERT_TRUE(LuaSystem::RunString(thread, "u, p, fake = SampleUnit(1, 2), SamplePlot(85), {owner = 1, id = 2}"));
    const uint64_t unitId = (uint64_t{1} << 48) | (uint64_t(uint16_t(GameCore::kComponentUnit)) << 32) | 2u;

    // {global, unit id or 0 for none, plot key or 0 for none}
    const struct
    {
        const char* global;
        uint64_t unit;
        uint64_t plot;
    } values[] = {{"u", unitId, 0}, {"p", 0, 85}, {"fake", 0, 0}};
    for (const auto& v : values)
    {
        SCOPED_TRACE(v.global);
        LuaSystem::ScopedLock lock;
        lua_getglobal(thread, v.global);
        GameCore::GameDataQuery* unit = GameCore::GetGameDataQuery(thread, -1);
        GameCore::GameDataQuery* plot = GameCore::GetPlotDataQuery(thread, -1);
        lua_pop(thread, 1);
        EXPECT_EQ(unit ? unit->GetId() : 0, v.unit);
        EXPECT_EQ(plot ? plot->GetId() : 0, v.plot);
        EXPECT_EQ(unit != nullptr, v.unit != 0);
        EXPECT_EQ(plot != nullptr, v.plot != 0);
        if (unit)
            unit->Release();
        if (plot)
            plot->Release();
    }
    EXPECT_EQ(Eval(thread, "u.owner .. ',' .. u.id .. ' ' .. p.x .. ',' .. p.y"), "1,2 5,1");

    // A script reaches the unit visuals with the library's table.
    // The simulation keys the unit (owner 1, unit type, id 2) in record order.
    const uint64_t simKey = 1u | (uint64_t(uint16_t(GameCore::kComponentUnit)) << 16) | (uint64_t{2} << 32);
    AppSimulation::SimUnitSystem::AddUnit(0, simKey, 0, 0);
    AppSimulation::SimUnitSystem::FindUnit(simKey)->Heading = 1.6f; // a quarter turn and a bit: direction 1
    EXPECT_EQ(Eval(thread, "SimUnitSystem.GetVisHexHeading(u)"), "1");
    EXPECT_EQ(Eval(thread, "SimUnitSystem.GetVisHexHeading(fake)"), "0");
    AppSimulation::SimUnitSystem::Shutdown();

    for (const char* outside : {"SampleUnit(2, 0)", "SampleUnit(0, 3)", "SampleUnit(-1, 0)", "SampleUnit('a', 0)",
                                "SampleUnit()", "SamplePlot(-1)", "SamplePlot(" /* last plot + 1 */})
    {
        std::string call = outside;
        if (call == "SamplePlot(")
            call += std::to_string(GameCoreSample::kDefaultPlotCount) + ")";
        EXPECT_EQ(Eval(thread, "select('#', " + call + ")"), "0") << call;
    }
}

} // namespace GameCoreScriptTests
