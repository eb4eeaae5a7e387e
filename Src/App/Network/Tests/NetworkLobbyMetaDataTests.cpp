// The lobby's metadata from the configuration, as a lobby of this test records the writes.
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/Network/NetSessionCallbacks.h"
#include "App/Network/NetworkManager.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Netlace/FNetLobbyIFace.h"
#include "Netlace/FNetSession.h"
#include "Netlace/NetlaceMgr.h"
#include "Netlace/Tests/NetTestSupport.h"
#include "Netlace/Transport/TransportSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace NetworkLobbyMetaDataTests
{
// The list is a function-local static because the manager, not the test, makes the lobbies through
// the factory, so both sides need one shared place for the lines. It outlives each test, hence the
// clearing in SetUp and before each new count.
std::vector<std::string>& Writes()
{
    static std::vector<std::string> writes;
    return writes;
}

// Turns each metadata call into one line of text, in call order, so that a test can compare the
// whole sequence. String values are quoted, which makes an empty one visible as ''.
class RecordingLobby final : public FNetLobbyIFace
{
public:
    RecordingLobby(int32_t id, FNetLobbyCallbacks* callbacks, int32_t type) : FNetLobbyIFace(id, callbacks, type) {}
    bool Start() override { return true; }
    int32_t RefreshGameList(const FSessionSetup&, int32_t) override { return kNetResultUnderWay; }
    void SetMetaDataInt(const char* key, int32_t value) override
    {
        Writes().push_back(std::string(key) + "=" + std::to_string(value));
    }
    void SetMetaDataString(const char* key, const char* value) override
    {
        // The value is appended as a C string, so it must not be null; an absent name has to
        // arrive as empty text.
        Writes().push_back(std::string(key) + "='" + value + "'");
    }
    void SetGameName(const char* name) override { Writes().push_back(std::string("name '") + name + "'"); }
    void SetPrivate(bool isPrivate) override { Writes().push_back(isPrivate ? "private" : "public"); }
    void SetMaxMembers(uint32_t count) override { Writes().push_back("members " + std::to_string(count)); }
};

class RecordingFactory final : public FNetLobbyFactory
{
public:
    FNetLobbyIFace* CreateLobby(int32_t id, FNetLobbyCallbacks* callbacks, int32_t type) override
    {
        return new RecordingLobby(id, callbacks, type);
    }
};

class LobbyMetaData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LocalMachineEventSystem::RegisterEvents();
        m_pLive = GameCoreConfiguration::Get();
        m_pLive->SetDefaults(ConfigKey::NETWORKMULTIPLAYER);
        m_manager = NetworkManager::Create();
        m_manager->Initialize();
        // Set before a test asks for a lobby, so that the lobbies the manager gets are recorders.
        NetlaceMgr::GetInstance()->SetLobbyFactory(std::make_unique<RecordingFactory>());
        Writes().clear();
    }
    void TearDown() override
    {
        NetworkManager::Destroy();
        Events::DestroySystems();
    }

    GameCoreConfiguration* m_pLive = nullptr;
    NetworkManager* m_manager = nullptr;
};

TEST_F(LobbyMetaData, ThreeOperationsWriteInOrderWithAbsentNamesEmpty)
{
    // Without a lobby each operation logs its line and writes nothing.
    {
        // The capture lives only in this block, so the counts cover this one call: each of the
        // three operations must log its own line exactly once.
        NetTest::LogCapture logs;
        m_manager->UpdateLobbyMetaData();
        EXPECT_TRUE(Writes().empty());
        for (const char* what : {"game settings", "map", "mod"})
            EXPECT_EQ(logs.CountContaining(std::string(" Tried to update ") + what +
                                           " information in the game lobby's meta data without a lobby!\r\n"),
                      1u)
                << what;
    }
    // Refreshing the game list is enough to give the manager a lobby; no game has to be hosted.
    ASSERT_EQ(m_manager->RefreshLANGameList(), kNetResultUnderWay);
    ASSERT_NE(m_manager->GetNetLobby(), nullptr);

    Data::TypedVariantMap& game = *m_pLive->GetGameMap();
    game.SetString(ConfigKey::GAME_NAME, "river game");
    // Numbers are written in decimal: 0x1234 appears as 4660, and the map size 0x55 below as 85.
    m_pLive->SetGameSpeedType(0x1234u);
    game.Remove(ConfigKey::GAME_SPEED_NAME);
    game.SetBool(ConfigKey::PRIVATE_GAME, true);
    game.SetString(ConfigKey::RULESET, "RULESET_STANDARD");
    game.Remove(ConfigKey::RULESET_NAME);
    MapConfiguration& map = m_pLive->GetMapConfiguration();
    map.SetScript(u"Maps/Continents.lua");
    map.GetMap()->Remove(ConfigKey::MAP_NAME);
    map.SetMapSize(0x55u);
    // The mod list and player count are read from the same configuration, so the expected lines do
    // not depend on what its defaults hold.
    std::string mods;
    m_pLive->GetEnabledModsJson(mods);
    const int32_t members = m_pLive->GetParticipatingPlayerCount(false, false, false);

    m_manager->UpdateLobbyMetaData();
    // Five lines of game settings come first, then four for the map, ending with the member count,
    // then three for the rules and mods: twelve in all. Comparing whole vectors also catches a
    // missing, extra or misplaced line.
    const std::vector<std::string> expected = {
        "Initialized=1",
        "GameSpeed=4660",
        "GameSpeedName=''",
        "name 'river game'",
        "private",
        "MapName='Maps/Continents.lua'",
        "MapDisplayName='Maps/Continents.lua'", // no display name: the script's
        "MapSize=85",
        "members " + std::to_string(members),
        "RuleSet='RULESET_STANDARD'",
        "RuleSetName=''",
        "EnabledMods='" + mods + "'",
    };
    EXPECT_EQ(Writes(), expected);

    // A named map shows its name.
    Writes().clear();
    map.GetMap()->SetString(ConfigKey::MAP_NAME, "Continents");
    m_manager->UpdateMapMetaData();
    // Stops the test before index 1 is read from a list that is too short.
    ASSERT_GE(Writes().size(), 2u);
    EXPECT_EQ(Writes()[1], "MapDisplayName='Continents'");
}
// A lobby of another type goes before the one asked for is made; the same type is kept.
TEST_F(LobbyMetaData, LobbyOfAnotherTypeIsReplaced)
{
    ASSERT_EQ(m_manager->RefreshInternetGameList(), kNetResultUnderWay);
    const FNetLobbyIFace* internet = m_manager->GetNetLobby();
    ASSERT_NE(internet, nullptr);
    EXPECT_EQ(internet->m_iLobbyType, 2);
    // The id is copied because the next refresh destroys this lobby, after which the pointer must
    // not be used.
    const int32_t internetID = internet->m_iLobbyID;
    ASSERT_EQ(m_manager->RefreshLANGameList(), kNetResultUnderWay);
    ASSERT_NE(m_manager->GetNetLobby(), nullptr);
    EXPECT_EQ(m_manager->GetNetLobby()->m_iLobbyType, 1);
    EXPECT_EQ(NetlaceMgr::GetInstance()->FindLobby(internetID), nullptr);
    // Ids are compared rather than pointers, since a newly made lobby could land at the address of
    // a freed one.
    const int32_t lanID = m_manager->GetNetLobby()->m_iLobbyID;
    EXPECT_TRUE(m_manager->InitLobby(1));
    EXPECT_EQ(m_manager->GetNetLobby()->m_iLobbyID, lanID);
    // Type 0 removes the lobby and still returns true: success means that the wanted state was
    // reached, not that a lobby exists.
    EXPECT_TRUE(m_manager->InitLobby(0)) << "no lobby wanted";
    EXPECT_EQ(m_manager->GetNetLobby(), nullptr);
}
// On the host the metadata follows a finished join of its lobby and the launch.
TEST_F(LobbyMetaData, HostWritesItAfterJoiningItsLobbyAndAtLaunch)
{
    setenv("AUREVANT_NET_BIND", "127.0.0.1", 1);
    setenv("AUREVANT_NET_GAME_PORT", "0", 1);
    // The variables take effect through this reload, so it has to come before the game is hosted.
    Netlace::ReloadTransportSettings();
    ASSERT_EQ(m_manager->HostGame(1, false), NETRESULT_OK);
    FNetLobbyIFace* lobby = m_manager->GetNetLobby();
    ASSERT_NE(lobby, nullptr);
    // Drops whatever hosting wrote, so that the count below belongs to the join result alone.
    Writes().clear();
    NetLobbyCallbacks callbacks;
    // The callback is called directly, with no real join behind it. Only the last argument differs
    // between the two calls: 1 counts as joined, 5 as failed.
    callbacks.OnJoinRoomResult(lobby->m_iLobbyID, 2, 1);
    EXPECT_EQ(Writes().size(), 12u) << "the three operations";
    Writes().clear();
    callbacks.OnJoinRoomResult(lobby->m_iLobbyID, 2, 5);
    EXPECT_TRUE(Writes().empty()) << "a failed join writes nothing";
    NetSessionCallbacks* session = static_cast<NetSessionCallbacks*>(m_manager->GetNetSession()->GetCallbacks());
    session->OnGameLaunched();
    // Guards the call to front() below, which is undefined on an empty vector.
    ASSERT_FALSE(Writes().empty());
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the line begins with this text.
    EXPECT_EQ(Writes().front().rfind("MapName=", 0), 0u) << "the map's part alone";
    EXPECT_EQ(Writes().size(), 4u);
    NetworkManager::LeaveGame();
    // The environment belongs to the whole process, so the variables are removed and the settings
    // reloaded for the tests that run later.
    unsetenv("AUREVANT_NET_BIND");
    unsetenv("AUREVANT_NET_GAME_PORT");
    Netlace::ReloadTransportSettings();
}
} // namespace NetworkLobbyMetaDataTests
