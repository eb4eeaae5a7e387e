// The network face is there exactly while the application is; without it the gameplay host
// hears of no network game, whatever the network manager would answer.
#include "App/GameCoreSupport/Context/NetworkServices.h"
#include "App/GameCoreSupport/Host/GameCoreHostServices.h"
#include "App/Network/NetworkManager.h"
#include "App/Network/Tests/NetTestSession.h"
#include "App/Vlq6App.h"
#include "GameCore/HostServices.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(NetworkServicesLocal, InstalledExactlyWhileTheApplicationLives)
{
    EXPECT_EQ(App::NetworkServices::Get(), nullptr);
    {
        App::Vlq6App app;
        EXPECT_NE(App::NetworkServices::Get(), nullptr);
    }
    EXPECT_EQ(App::NetworkServices::Get(), nullptr);
}

TEST(NetworkServicesLocal, WithoutTheApplicationTheHostHearsOfNoNetworkGame)
{
    ASSERT_EQ(App::NetworkServices::Get(), nullptr);
    // A hosted game exists, but nothing tells the host services of it.
    NetTestSession::SentMessages sent;
    ASSERT_NE(NetTestSession::HostHotSeat(sent), nullptr);
    GameCoreHostServices* host = GameCoreHostServices::Get();
    const uint8_t bytes[] = {0x01, 0xAB};
    const GameCore::NetPayload payload{bytes, sizeof bytes};
    EXPECT_EQ(host->BroadcastPayload(&payload, 5), 0);
    EXPECT_EQ(host->SendPayloadToLocal(&payload, 5), 0);
    EXPECT_EQ(host->GetLocalNetworkPlayerId(), -1);
    EXPECT_EQ(host->GetGameSyncManager(), nullptr);
    EXPECT_EQ(host->GetAutoArchiveFactory(), nullptr);
    EXPECT_TRUE(sent.Take().empty());
    NetworkManager::Destroy();
    GameCoreHostServices::Destroy();
}
