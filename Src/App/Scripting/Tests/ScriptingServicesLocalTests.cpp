// Scripting's filler of ScriptingServices: each member answers what the scripting call it
// replaces answers, with no script system and with one whose gameplay context holds
// GameEvents handlers.
#include "App/GameCoreSupport/Context/ScriptingServices.h"
#include "App/GameCoreSupport/Host/GameCore_ScriptSystem.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/ContextInstallation.h"
#include "App/Scripting/GameEvents.h"
#include "App/Scripting/ScriptingServicesLocal.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaVM/LuaVM.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
using App::ScriptingServices;

// One native raise through the face and through the GameEvents call it replaces; the answer
// and the result (which starts from a value the raise may keep, set or add to) as text.
struct ScriptingRaiseRow
{
    // Used only to label a failed comparison, together with the event's name.
    const char* name;
    std::string (*viaFace)(ScriptingServices& services, const char* event, TypedDataVariantParameters* list);
    std::string (*viaCall)(const char* event, TypedDataVariantParameters* list);
};

// Takes the result as a double so that the bool, float and int32_t rows share one text form: true
// with 1.5 gives "1 1.500000".
std::string RaiseText(bool ran, double result)
{
    return std::to_string(ran) + " " + std::to_string(result);
}

// Both functions of a row start from the same value; with different starts the texts could differ
// for a reason that has nothing to do with the face.
const ScriptingRaiseRow kScriptingRaiseRows[] = {
    {"Call",
     [](ScriptingServices& s, const char* e, TypedDataVariantParameters* l) {
         bool result = true;
         return RaiseText(s.CallGameEvent(e, l, &result), result);
     },
     [](const char* e, TypedDataVariantParameters* l) {
         bool result = true;
         return RaiseText(GameEvents::Call(e, l, &result), result);
     }},
    {"Accumulate",
     [](ScriptingServices& s, const char* e, TypedDataVariantParameters* l) {
         float result = 1.5f;
         return RaiseText(s.AccumulateGameEvent(e, l, &result), result);
     },
     [](const char* e, TypedDataVariantParameters* l) {
         float result = 1.5f;
         return RaiseText(GameEvents::CallAccumulate(e, l, &result), result);
     }},
    {"AccumulateINT",
     [](ScriptingServices& s, const char* e, TypedDataVariantParameters* l) {
         int32_t result = 2;
         return RaiseText(s.AccumulateGameEventInt(e, l, &result), result);
     },
     [](const char* e, TypedDataVariantParameters* l) {
         int32_t result = 2;
         return RaiseText(GameEvents::CallAccumulateINT(e, l, &result), result);
     }},
    {"TestAll",
     [](ScriptingServices& s, const char* e, TypedDataVariantParameters* l) {
         bool result = true;
         return RaiseText(s.TestAllGameEvent(e, l, &result), result);
     },
     [](const char* e, TypedDataVariantParameters* l) {
         bool result = true;
         return RaiseText(GameEvents::CallTestAll(e, l, &result), result);
     }},
    {"TestAny",
     [](ScriptingServices& s, const char* e, TypedDataVariantParameters* l) {
         bool result = false;
         return RaiseText(s.TestAnyGameEvent(e, l, &result), result);
     },
     [](const char* e, TypedDataVariantParameters* l) {
         bool result = false;
         return RaiseText(GameEvents::CallTestAny(e, l, &result), result);
     }},
};

// Handlers the raises reach: "Ask" answers booleans, "Sum" numbers, "Nobody" has none.
constexpr const char* kScriptingHandlers = "GameEvents.Ask.Add(function(n) return n > 1 end)\n"
                                           "GameEvents.Ask.Add(function(n) return n > 5 end)\n"
                                           "GameEvents.Sum.Add(function(n) return n * 2 end)\n"
                                           "GameEvents.Sum.Add(function(n) return 0.25 end)\n";

// Compares five kinds of raise on three events, 15 pairs in all. The argument is 3, so the "Ask"
// handlers disagree (3 > 1 holds, 3 > 5 does not) and the "Sum" handlers give 6 and 0.25. A test
// calls this with or without a script system, since it compares the two ways with each other and
// not with fixed answers.
void ExpectRaisesAnswerAsTheCalls(ScriptingServices& services)
{
    for (const char* event : {"Ask", "Sum", "Nobody"})
        for (const ScriptingRaiseRow& row : kScriptingRaiseRows)
        {
            TypedDataVariantParameters* list = TypedDataVariantParameters::Create(0);
            // A failed ASSERT leaves only this helper; the calling test goes on after it.
            ASSERT_NE(list, nullptr);
            list->PushInt(3);
            // One list serves both raises, so it is deleted only after the second. The comparison
            // between them is an EXPECT, which lets a mismatch still reach the Delete.
            const std::string viaFace = row.viaFace(services, event, list);
            const std::string viaCall = row.viaCall(event, list);
            EXPECT_EQ(viaFace, viaCall) << row.name << " " << event;
            TypedDataVariantParameters::Delete(list);
        }
}

// luaL_loadstring returns 0 when the text compiles, and only then is the chunk called, with no
// arguments and no results. Text that does not compile and a chunk that raises both answer false.
bool RunScript(lua_State* state, const char* text)
{
    LuaSystem::ScopedLock lock;
    return luaL_loadstring(state, text) == 0 && LuaSystem::ProtectedCall(state, 0, 0);
}

// A global that was never set reads as "nil". The pushed value is popped again, so the state's
// stack is left as it was.
std::string GlobalType(lua_State* state, const char* name)
{
    LuaSystem::ScopedLock lock;
    lua_getglobal(state, name);
    const std::string type = lua_typename(state, lua_type(state, -1));
    lua_pop(state, 1);
    return type;
}

class ScriptingServicesLocalTest : public ::testing::Test
{
protected:
    void SetUp() override { App::ScriptingServicesLocal::Install(); }
    void TearDown() override
    {
        // The listener's user pointer may be a test's local vector, so it is cleared in case the
        // test did not get to do it.
        App::SetInstallationListener(nullptr, nullptr);
        // The context goes before the system that made it, and the services are removed last.
        m_Context.reset();
        App::AppLuaScriptSystem::Delete();
        App::ScriptingServicesLocal::Remove();
    }

    // Stays empty in tests that create no context, where the reset in TearDown does nothing.
    std::shared_ptr<LuaSystem::LuaThread> m_Context;
};

TEST_F(ScriptingServicesLocalTest, InstalledUntilRemoved)
{
    EXPECT_NE(ScriptingServices::Get(), nullptr);
    // TearDown calls Remove again after this, so removing twice has to work.
    App::ScriptingServicesLocal::Remove();
    EXPECT_EQ(ScriptingServices::Get(), nullptr);
}

TEST_F(ScriptingServicesLocalTest, MembersAnswerAsTheCallsWithoutAScriptSystem)
{
    // The script system is global, so this makes sure that none is left from an earlier test
    // before the null answers are checked.
    ASSERT_EQ(App::AppLuaScriptSystem::Get(), nullptr);
    ScriptingServices& services = *ScriptingServices::Get();
    EXPECT_EQ(services.GetMainState(), nullptr);
    EXPECT_EQ(services.CreateGameplayContext(), nullptr);
    ExpectRaisesAnswerAsTheCalls(services);
    // With no script system these two have no answer to compare; they only have to return.
    services.RebuildGameInfo();
    services.ReleaseGameData();
}

TEST_F(ScriptingServicesLocalTest, MembersAnswerAsTheCallsOfAScriptSystem)
{
    App::AppLuaScriptSystem* system = App::AppLuaScriptSystem::Create();
    ASSERT_NE(system, nullptr);
    ScriptingServices& services = *ScriptingServices::Get();
    EXPECT_EQ(services.GetMainState(), system->GetMainState());

    m_Context.reset(services.CreateGameplayContext());
    ASSERT_NE(m_Context, nullptr);
    ASSERT_NE(m_Context->GetThread(), nullptr);
    EXPECT_EQ(m_Context->GetKind(), 1);

    // The gameplay rows run, in their order, for the context.
    std::vector<std::string> steps;
    // The callback captures nothing, so the vector reaches it through the user pointer.
    App::SetInstallationListener(
        [](void* user, const App::InstallStep& step) {
            static_cast<std::vector<std::string>*>(user)->push_back(step.name);
        },
        &steps);
    services.InstallGameplayContext(m_Context.get());
    // Ends the recording before the steps are compared, and before the vector goes out of scope.
    App::SetInstallationListener(nullptr, nullptr);
    size_t count = 0;
    const App::InstallStep* rows = App::GameplayContextInstallationSteps(count);
    // An ASSERT, because the loop below indexes steps up to count and would read past the end of a
    // shorter vector.
    ASSERT_EQ(steps.size(), count);
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(steps[i], rows[i].name) << i;
    EXPECT_EQ(GlobalType(m_Context->GetThread(), "GameEvents"), "table");

    // Handlers can be added only after the installation, which provides the GameEvents table that
    // the script text indexes.
    ASSERT_TRUE(RunScript(m_Context->GetThread(), kScriptingHandlers));
    ExpectRaisesAnswerAsTheCalls(services);

    // The release drops the main state's GameCore global, as GameInfo's does.
    lua_State* main = system->GetMainState();
    // The planted table has to survive the rebuild and disappear with the release, so the type is
    // read after each of the two calls.
    ASSERT_TRUE(RunScript(main, "GameCore = {}"));
    services.RebuildGameInfo();
    EXPECT_EQ(GlobalType(main, "GameCore"), "table");
    services.ReleaseGameData();
    EXPECT_EQ(GlobalType(main, "GameCore"), "nil");
}
} // namespace
