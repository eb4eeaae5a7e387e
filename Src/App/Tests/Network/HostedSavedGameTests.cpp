// A saved game hosted as a multiplayer game from a real save file: its header is read into
// the configuration and it is hosted; at launch the whole save goes to the joining player as
// its snapshot, or the launch fails when the file has gone meanwhile.
#include "../GameCoreSupport/GameCoreTestSupport.h"
#include "App/Audio/AudioMiner.h"
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Saves/GameCore_SaveStream.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer_LocalStorage.h"
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"
#include "App/Network/NetworkManager.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Netlace/FNetPlayer.h"
#include "Netlace/FNetPlayerManager.h"
#include "Netlace/FNetSession.h"
#include "Platform/Allocator.h"
#include "Serialization/Streams/MemoryOutputStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace HostedSavedGameTests
{
namespace GS = GameCoreSerializer;

// The state the configuration must show from hosting until launch; the test compares it as a plain
// number.
constexpr uint32_t kGameStateHostedSave = 0x8356B191u;
// Expected after LaunchGame in both cases, the failed launch included.
constexpr uint32_t kGameStateLaunched = GameCore::MakeHashConstexpr("GAMESTATE_LAUNCHED");

// Gives each test a reset user configuration, game configuration and UI manager, and a helper that
// writes a real save. The configurations are reached through Get() and outlive a test, so both
// SetUp and TearDown reset them; otherwise names and slots from one test would show up in the
// next.
class HostedSavedGame : public GameCoreTest::GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        UserConfiguration::Get()->ResetForTests();
        UserConfiguration::Get()->Initialize();
        GameCoreConfiguration::Get()->Reset();
        App::GameCoreUIManager::SetInstance(new App::GameCoreUIManager());
        AudioMiner::ResetGrid(0, 0);
    }
    void TearDown() override
    {
        // The network manager goes first, because it works on the configuration that is reset
        // below; the base fixture goes last, as it was set up first.
        NetworkManager::Destroy();
        GS::Reset();
        UserConfiguration::Get()->ResetForTests();
        GameCoreConfiguration::Get()->Reset();
        App::GameCoreUIManager::SetInstance(nullptr);
        GameCoreFixture::TearDown();
    }
    // One request serves for writing the save, hosting it and building the path of the file to
    // remove, so all three mean the same file.
    static SaveRequest HotseatSave()
    {
        SaveRequest request;
        request.m_iType = SAVE_TYPE_HOTSEAT;
        request.m_iLocation = SAVE_LOCATION_LOCAL_STORAGE;
        return request;
    }
    // A small hot-seat game of the sample library, saved as a local file; its size.
    uint64_t SaveSmallGame(const char16_t* name)
    {
        // The checks in here are EXPECT, because gtest's ASSERT macros cannot be used in a
        // function that returns a value. A failed step is reported and the next one still runs.
        GameCore::GameContext* context = LoadSample();
        EXPECT_NE(context, nullptr);
        GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
        configuration->SetDefaults(ConfigKey::HOTSEAT);
        // Set after the defaults, so that they cannot replace it, and before WriteGameState, so
        // that it is in the save.
        configuration->GetGameMap()->SetString(ConfigKey::GAME_NAME, "river game");
        configuration->GetPlayer(0)->SetSlotStatus(SS_TAKEN);
        Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), GS::kSaveBufferCapacity,
                                                 GS::kSaveBufferGrowth);
        EXPECT_EQ(GS::WriteGameState(stream, name, nullptr), 0);
        EXPECT_EQ(GS::WriteLocal(stream, name, HotseatSave()), 0);
        // The header read must bring these back.
        configuration->GetGameMap()->SetString(ConfigKey::GAME_NAME, "other game");
        configuration->GetPlayer(0)->SetReady(true);
        return stream.GetSize();
    }
};

TEST_F(HostedSavedGame, HostedFromItsHeaderThenSentWholeAtLaunch)
{
    struct Case
    {
        // Shown by SCOPED_TRACE with a failure, to tell which row it belongs to.
        const char* name;
        bool removeBeforeLaunch;
        int32_t launch;
        // What the joiner's m_bSnapshotReceived must be after the launch.
        bool sent;
    };
    const Case cases[] = {
        {"the save is sent to the joiner", false, NETRESULT_OK, true},
        {"the save went before the launch", true, NETRESULT_FAILED, false},
    };
    // Written once for both rows. The row that removes the file must therefore stay last: a row
    // after it would find no save to host.
    const uint64_t size = SaveSmallGame(u"Hosted River");
    ASSERT_GT(size, 0u);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row starts with a new manager, so no session or pending load is carried over from
        // the row before.
        NetworkManager::Destroy();
        NetworkManager* manager = NetworkManager::Create();
        manager->Initialize();
        // Outside the main menu the request waits for it.
        ASSERT_EQ(manager->LoadGame(u"Hosted River", HotseatSave(), 5), NETRESULT_OK);
        EXPECT_FALSE(manager->IsInSession());
        // LoadGame has only noted the request, although it returned OK; this call does the
        // hosting.
        ASSERT_EQ(manager->ProcessPendingLoad(), NETRESULT_OK);
        ASSERT_TRUE(manager->IsInSession());
        EXPECT_TRUE(manager->HasPendingLoad()) << "kept for the launch";
        GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
        EXPECT_STREQ(configuration->GetGameName(), "river game");
        EXPECT_EQ(configuration->GetGameState(), kGameStateHostedSave);
        EXPECT_FALSE(configuration->GetPlayer(0)->GetReady());

        // A joiner that is ready for the game, seated as an observer of the saved game.
        FNetSession* session = manager->GetNetSession();
        configuration->GetPlayer(1)->SetSlotStatus(SS_OBSERVER);
        ASSERT_EQ(session->GetPlayerManager()->AddPlayer(1, nullptr, 1), 1);
        configuration->GetPlayer(1)->SetReady(true);
        if (c.removeBeforeLaunch)
        {
            // The file goes after hosting, which has succeeded by now, so its absence can first be
            // noticed when the launch needs the whole save.
            const std::u16string path = GS::BuildSaveFolder(HotseatSave(), false) + u"/" +
                                        GS::BuildSaveFileName(u"Hosted River", HotseatSave());
            ASSERT_TRUE(std::filesystem::remove(std::filesystem::path(path)));
        }
        EXPECT_EQ(manager->LaunchGame(0), c.launch);
        EXPECT_FALSE(manager->HasPendingLoad());
        EXPECT_EQ(configuration->GetGameState(), kGameStateLaunched);
        const FNetPlayer* joiner = session->FindPlayer(1);
        ASSERT_NE(joiner, nullptr);
        // Set in both rows; only m_bSnapshotReceived tells a sent save from a failed launch.
        EXPECT_TRUE(joiner->m_bSnapshotPending);
        EXPECT_EQ(joiner->m_bSnapshotReceived, c.sent);
        NetworkManager::LeaveGame();
    }
}
} // namespace HostedSavedGameTests
