// Store invitations while the program runs: kept until the main menu begins, then joined
// when they name a store lobby and dropped when they do not.
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/Network/NetworkManager.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "Events/Systems/SerialPayloads.h"
#include "Store/Steam.h"

#include <gtest/gtest.h>

namespace NetworkInvitationTests
{
struct Seen
{
    int32_t exitsToMainMenu = 0;
    int32_t beforeInvites = 0;
    void OnExit(const void*) { ++exitsToMainMenu; }
    void OnBeforeInvite(const void*) { ++beforeInvites; }
};

class NetworkInvitations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SerialEventSystem::RegisterEvents();
        LocalMachineEventSystem::RegisterEvents();
        Events::Subscribe<LocalMachineEvent::ExitToMainMenu, &Seen::OnExit>(&m_seen);
        Events::Subscribe<SerialEvent::BeforeMultiplayerInviteProcessing, &Seen::OnBeforeInvite>(&m_seen);
        // A new network game's seats: the host and joiners take the computer slots.
        GameCoreConfiguration::Get()->SetDefaults(ConfigKey::NETWORKMULTIPLAYER);
        m_manager = NetworkManager::Create();
        m_manager->Initialize();
        m_manager->RegisterCallbacks();
    }
    void TearDown() override
    {
        NetworkManager::Destroy();
        Events::DestroySystems();
    }
    void Invite(uint64_t lobby, uint64_t inviter)
    {
        if (auto invite = Events::Queue<SerialEvent::MultiplayerGameInvite>())
        {
            invite->m_uLobbyID = lobby;
            invite->m_uFriendID = inviter;
        }
        Publish();
    }
    void BeginMainMenu()
    {
        Events::Queue<SerialEvent::BeginMainMenu>();
        Publish();
    }
    static void Publish()
    {
        EventSystem_Serial::Publish();
        EventSystem_LocalMachine::Publish();
    }

    NetworkManager* m_manager = nullptr;
    Seen m_seen;
};

TEST_F(NetworkInvitations, KeptOutsideTheMainMenuAndHandledWhenItBegins)
{
    const uint64_t lobby = CSteamID(77, k_EChatInstanceFlagLobby, 1, k_EAccountTypeChat).ConvertToUint64();
    struct Case
    {
        uint64_t lobby;
        int32_t joinsTried; // BeforeMultiplayerInviteProcessing raised before the join
    };
    const Case cases[] = {
        {lobby, 1},
        {123, 0},                                                      // not a lobby id: dropped silently
        {CSteamID(77, 0, 1, k_EAccountTypeChat).ConvertToUint64(), 0}, // a chat without the lobby flag
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lobby);
        m_seen = {};
        Invite(c.lobby, 5);
        EXPECT_EQ(m_manager->GetInviteLobbyID(), c.lobby);
        EXPECT_EQ(m_seen.exitsToMainMenu, 1);
        BeginMainMenu();
        EXPECT_EQ(m_manager->GetInviteLobbyID(), 0u);
        EXPECT_EQ(m_seen.beforeInvites, c.joinsTried);
        // There is no store lobby to join through, so nothing is left behind.
        EXPECT_FALSE(m_manager->IsInSession());
        EXPECT_EQ(m_manager->GetNetLobby(), nullptr);
    }
}

TEST_F(NetworkInvitations, InvitationForTheCurrentLobbyIsIgnored)
{
    // Outside a store lobby the current store lobby id is 0.
    Invite(0, 5);
    EXPECT_EQ(m_seen.exitsToMainMenu, 0);
    EXPECT_EQ(m_manager->GetInviteLobbyID(), 0u);
}
} // namespace NetworkInvitationTests
