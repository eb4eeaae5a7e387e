// The scripting face is there exactly while the application is; without it the gameplay
// script system finds no script system, even when one exists.
#include "App/GameCoreSupport/Context/ScriptingServices.h"
#include "App/GameCoreSupport/Host/GameCore_ScriptSystem.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Vlq6App.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(ScriptingServicesLocal, InstalledExactlyWhileTheApplicationLives)
{
    EXPECT_EQ(App::ScriptingServices::Get(), nullptr);
    {
        App::Vlq6App app;
        EXPECT_NE(App::ScriptingServices::Get(), nullptr);
    }
    EXPECT_EQ(App::ScriptingServices::Get(), nullptr);
}

TEST(ScriptingServicesLocal, WithoutTheApplicationGameplayScriptsFindNoScriptSystem)
{
    ASSERT_EQ(App::ScriptingServices::Get(), nullptr);
    ASSERT_NE(App::AppLuaScriptSystem::Create(), nullptr);
    GameCoreScriptSystem* scripts = GameCoreScriptSystem::Get();
    EXPECT_EQ(scripts->CreateContext("Gameplay"), nullptr);
    EXPECT_EQ(scripts->GetContextCount(), 0u);
    GameCore::ITypedDataVariantParameters* list = scripts->CreateEmptyArgumentList();
    bool answer = true;
    EXPECT_FALSE(scripts->CallGameEvent("Ask", list, &answer));
    EXPECT_FALSE(answer); // as a Call that finds no script system
    float sum = 1.5f;
    EXPECT_FALSE(scripts->AccumulateGameEvent("Sum", list, &sum));
    EXPECT_EQ(sum, 1.5f);
    EXPECT_TRUE(scripts->CallLuaEvent(0, "Anything", list));
    scripts->DestroyArgumentList(list);
    GameCoreScriptSystem::DestroyInstance();
    App::AppLuaScriptSystem::Delete();
}
