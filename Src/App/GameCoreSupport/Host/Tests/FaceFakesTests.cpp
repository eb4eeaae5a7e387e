// This library's code over the fakes of the faces: what it asks of the application, the
// network, the script host and modding, with no library above it linked.
#include "App/GameCoreSupport/Context/Tests/FaceFakes.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Host/GameCoreHostServices.h"
#include "App/GameCoreSupport/Host/GameCore_ScriptSystem.h"
#include "GameCore/HostServices.h"
#include "LuaVM/LuaVM.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace FaceFakesTests
{
using FaceFakes::FakeApplicationServices;
using FaceFakes::FakeModdingServices;
using FaceFakes::FakeNetworkServices;
using FaceFakes::FakeScriptingServices;

TEST(FaceFakes, HostServicesNetworkPositionsReachTheNetworkFace)
{
    // The fake is never handed to the host: constructing it is enough for the host's calls to
    // reach it, so it has to exist before the first call below.
    FakeNetworkServices network;
    GameCoreHostServices* host = GameCoreHostServices::Get();
    const uint8_t bytes[] = {0x01, 0xAB};
    const GameCore::NetPayload payload{bytes, sizeof bytes};
    EXPECT_EQ(host->BroadcastPayload(&payload, 5), 0);
    // A null payload is still broadcast, as zero bytes; that is why the second recorded call ends
    // in a space.
    EXPECT_EQ(host->BroadcastPayload(nullptr, 0), 0);
    EXPECT_EQ(host->SendPayloadToLocal(&payload, 5), 0); // no local player: nothing sent
    network.localPlayer = 4;
    EXPECT_EQ(host->GetLocalNetworkPlayerId(), 4);
    EXPECT_EQ(host->SendPayloadToLocal(&payload, 5), 0);
    EXPECT_EQ(host->GetGameSyncManager(), &network.syncManager);
    EXPECT_EQ(host->GetAutoArchiveFactory(), &network.archiveFactory);
    // Three entries for four send calls: the local send made before localPlayer was set left no
    // trace. In the last entry 4 is the local player, and 01ab are the payload bytes in hex.
    EXPECT_EQ(network.calls, (std::vector<std::string>{"BroadcastGameCoreMessage 01ab", "BroadcastGameCoreMessage ",
                                                       "SendGameCoreMessage 4 1 01ab"}));
    GameCoreHostServices::Destroy();
}

TEST(FaceFakes, GameplayScriptsReachTheScriptingAndModdingFaces)
{
    FakeScriptingServices scripting;
    FakeModdingServices modding;
    modding.scripts = {u"/mods/a.lua", u"/mods/b.lua"};
    GameCoreScriptSystem* scripts = GameCoreScriptSystem::Get();

    // No main state: no context is asked for.
    EXPECT_EQ(scripts->CreateContext("Gameplay"), nullptr);
    // The state is created only now, so the call above ran without one. The single
    // CreateGameplayContext in the recorded list proves that only the second attempt reached the
    // fake.
    lua_State* main = luaL_newstate();
    scripting.mainState = main;
    EXPECT_EQ(scripts->CreateContext("Gameplay"), nullptr); // the fake makes none
    EXPECT_EQ(scripts->GetContextCount(), 0u);

    GameCore::ITypedDataVariantParameters* list = scripts->CreateEmptyArgumentList();
    bool answer = false;
    EXPECT_TRUE(scripts->CallGameEvent("Ask", list, &answer));
    EXPECT_TRUE(answer);
    bool all = false, any = false;
    EXPECT_TRUE(scripts->TestAllGameEvent("All", list, &all));
    EXPECT_TRUE(scripts->TestAnyGameEvent("Any", list, &any));
    EXPECT_TRUE(all && any);
    // Both accumulators are read and written in place, and the fake adds one: 1.5 becomes 2.5 and
    // 2 becomes 3. Starting from non-zero values shows that the initial value is passed in.
    float sum = 1.5f;
    int32_t count = 2;
    EXPECT_TRUE(scripts->AccumulateGameEvent("Sum", list, &sum));
    EXPECT_TRUE(scripts->AccumulateGameEventInt("Count", list, &count));
    EXPECT_EQ(sum, 2.5f);
    EXPECT_EQ(count, 3);
    // With answers off the call reports false, yet it is still forwarded, hence the second Call
    // Ask at the end of the list.
    scripting.answers = false;
    answer = true;
    EXPECT_FALSE(scripts->CallGameEvent("Ask", list, &answer));
    scripts->DestroyArgumentList(list);
    EXPECT_EQ(scripting.calls,
              (std::vector<std::string>{"CreateGameplayContext", "Call Ask", "TestAll All", "TestAny Any",
                                        "Accumulate Sum", "AccumulateINT Count", "Call Ask"}));

    EXPECT_EQ(scripts->GetGameplayScriptCount(), 2u);
    ASSERT_NE(scripts->GetGameplayScriptPath(1), nullptr);
    EXPECT_EQ(std::u16string(scripts->GetGameplayScriptPath(1)), u"/mods/b.lua");
    // Two paths give valid indices 0 and 1; the first index past the end yields null.
    EXPECT_EQ(scripts->GetGameplayScriptPath(2), nullptr);

    // The script system goes first, so it never outlives the Lua state that the fake exposes as
    // the main state.
    GameCoreScriptSystem::DestroyInstance();
    lua_close(main);
}
TEST(FaceFakes, AnAutomationPauseHoldsTheControllerOnlyThroughTheApplicationFace)
{
    const GameCoreController* controller = GameCoreController::Get();
    ASSERT_FALSE(controller->IsUpdatePaused());
    {
        // The inner scope matters: leaving it destroys the fake, and the last check then sees no
        // application although automationPaused was still true.
        FakeApplicationServices app;
        EXPECT_FALSE(controller->IsUpdatePaused());
        app.automationPaused = true;
        EXPECT_TRUE(controller->IsUpdatePaused());
    }
    EXPECT_FALSE(controller->IsUpdatePaused()); // no application: no tool holds it
}
} // namespace FaceFakesTests
