// DirtyComponents sets made from Lua, filled by the messages the sample library sends from
// its update steps on the Game Core thread (its "dirty" lines register the keys through host
// services 16 and 17).
#include "SampleGameFixture.h"

#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "Events/EventSystem_GameCore.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ProtectedCall.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace DirtyComponentsLuaTests
{
class DirtyComponentsLuaTest : public GameCoreTest::SampleMessagesFixture
{
protected:
    void SetUp() override
    {
        SampleMessagesFixture::SetUp();
        PlayMessages(FixturePath("message_player_demo.txt"));
        App::AppLuaScriptSystem* system = App::AppLuaScriptSystem::Create();
        ASSERT_NE(system, nullptr);
        m_Previous =
            LuaSystem::SetErrorSink({this, [](void* self, const char* text) {
                                         static_cast<DirtyComponentsLuaTest*>(self)->m_Reports.emplace_back(text);
                                     }});
        m_pContext.reset(system->CreateContext(0));
        system->InitializeContext(m_pContext.get());
    }
    void TearDown() override
    {
        m_pContext.reset();
        LuaSystem::RestoreErrorSink(m_Previous);
        App::AppLuaScriptSystem::Delete();
        SampleMessagesFixture::TearDown();
    }
    // Runs a chunk in the context; its first result as text ("" when it failed).
    std::string Run(const char* chunk)
    {
        lua_State* state = m_pContext->GetThread();
        LuaSystem::ScopedLock lock;
        lua_settop(state, 0);
        if (luaL_loadstring(state, chunk) != 0)
            return "";
        if (!LuaSystem::ProtectedCall(state, 0, 1))
            return "";
        const char* text = lua_tostring(state, -1);
        const std::string result = text ? text : "";
        lua_settop(state, 0);
        return result;
    }
    std::unique_ptr<LuaSystem::LuaThread> m_pContext;
    LuaSystem::ErrorSink m_Previous;
    std::vector<std::string> m_Reports;
};

TEST_F(DirtyComponentsLuaTest, ASetSubscribedByNameCollectsTheLibrarysUnits)
{
    GameCore::GameContext* context = LoadSample();
    ASSERT_NE(context, nullptr);
    GameCoreController::Get()->Initialize();
    ASSERT_EQ(Run("Moved = DirtyComponents.Create()\n"
                  "Moved:AddEvent('UNIT_MOVED')\n"
                  "Moved:AddEvent('UNIT_KILLED_IN_COMBAT')\n"
                  "Idle = DirtyComponents.Create()\n"
                  "return Moved:GetCount() + Idle:GetCount()"),
              "0");
    for (int frame = 0; frame < 5; ++frame)
        PlayFrame();
    // Whole unit references under keys with flag 1, each once; the flag-0 key adds nothing.
    EXPECT_EQ(Run("local seen = {}\n"
                  "for player, id in Moved:Members() do seen[#seen + 1] = player .. ':' .. id end\n"
                  "return Moved:GetCount() .. ' ' .. Idle:GetCount() .. ' ' .. table.concat(seen, ',')"),
              "2 0 0:2,1:2");
    // A script's own additions join the set once.
    EXPECT_EQ(Run("Moved:AddComponent(3, 17, 1) Moved:AddComponent(3, 17, 1) return Moved:GetCount()"), "3");
    // A unit object of the library's Lua functions names its component; each reference the
    // lookup took is given back. Values that name no object add nothing.
    const int32_t references = Stats(context)->liveReferences.load();
    EXPECT_EQ(Run("Moved:AddComponent({owner = 1, id = 1})\n"
                  "Moved:AddComponent({owner = 0, id = 2})\n" // already there from a message
                  "Moved:AddComponent({owner = 9, id = 1})\n"
                  "Moved:AddComponent('unit')\n"
                  "Moved:AddComponent(nil)\n"
                  "local seen = {}\n"
                  "for player, id in Moved:Members() do seen[#seen + 1] = player .. ':' .. id end\n"
                  "return table.concat(seen, ',')"),
              "0:2,1:2,3:17,1:1");
    EXPECT_EQ(Stats(context)->liveReferences.load(), references);
    EXPECT_EQ(Run("Moved:Clear() return Moved:GetCount()"), "0");
    // A destroyed set is no longer an instance.
    EXPECT_EQ(Run("DirtyComponents.Destroy(Moved) return 'done'"), "done");
    m_Reports.clear();
    EXPECT_EQ(Run("return Moved:GetCount()"), "");
    ASSERT_FALSE(m_Reports.empty());
    EXPECT_NE(m_Reports.front().find("Not a valid instance"), std::string::npos) << m_Reports.front();
}
} // namespace DirtyComponentsLuaTests
