// The manager's answers to events on a hosted hot-seat game (a session without a transport,
// whose sends this test observes): mod readiness and failure, and the pause that follows the
// players' requests.
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/Network/NetAppMessages.h"
#include "App/Network/NetworkManager.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "Events/Systems/SerialPayloads.h"
#include "Netlace/FNetSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace NetworkManagerEventTests
{
// Each test drives the real manager on a hosted game, then compares what came out of it with exact
// lists. A test changes the live configuration or queues an event, and Publish() runs the handlers
// that react. Messages sent over the session become text in SentMessages, and pause events become
// numbers in Seen. The table tests clear these records before each row, so an empty expected list
// means that the step caused nothing. The configuration and the session are kept from row to row,
// so the order of the rows matters.
class SentMessages final : public FNetSendObserver
{
public:
    void OnBroadcast(const FNetMessage& message, bool) override
    {
        std::string text = std::to_string(message.m_uiMessageID);
        // The cast gives null for other message types, so only a configuration message gets the
        // suffix: ID 0 with one section reads "0 sections 1", while a plain message reads "1".
        if (const auto* configuration = dynamic_cast<const NetGameConfig*>(&message))
            text += " sections " + std::to_string(configuration->GetSections().GetCount());
        sent.push_back(text);
    }
    std::vector<std::string> sent;
};

struct Seen
{
    std::vector<int32_t> pauses;
    // Each event is kept as 1 or 0, so a repeated or missing pause event shows, not just the final
    // state.
    void OnPause(const void* p) { pauses.push_back(static_cast<const LocalMachineEvent::FlagData*>(p)->m_bValue); }
};

class NetworkManagerEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SerialEventSystem::RegisterEvents();
        LocalMachineEventSystem::RegisterEvents();
        // The subscription holds the address of a fixture member, which outlives TearDown(), where
        // the event systems are destroyed.
        Events::Subscribe<LocalMachineEvent::GamePauseStateChanged, &Seen::OnPause>(&m_seen);
        m_pLive = GameCoreConfiguration::Get();
        m_pLive->SetDefaults(ConfigKey::HOTSEAT);
        // Hosting a hot-seat game seats the local player in the first taken slot, so this makes
        // player 0 the local one.
        m_pLive->GetPlayer(0)->SetSlotStatus(SS_TAKEN);
        m_manager = NetworkManager::Create();
        m_manager->Initialize();
        m_manager->RegisterCallbacks();
        ASSERT_EQ(m_manager->HostGame(5, false), NETRESULT_OK);
        // The observer can be set only once hosting has made the session, so sends made inside
        // HostGame() are not recorded; those caused by the Publish() below are.
        m_manager->GetNetSession()->SetSendObserver(&m_sent);
        Publish();
    }
    void TearDown() override
    {
        NetworkManager::Destroy();
        Events::DestroySystems();
    }
    static void Publish()
    {
        EventSystem_Serial::Publish();
        EventSystem_LocalMachine::Publish();
        // The second pass delivers local-machine events that handlers queued during the first,
        // such as a pause change that answers a player change.
        EventSystem_LocalMachine::Publish();
    }
    static void ContentConfigured(uint8_t flags)
    {
        if (auto record = Events::Queue<SerialEvent::FinishedGameplayContentConfigure>())
            record->m_uResultFlags = flags;
        Publish();
    }

    GameCoreConfiguration* m_pLive = nullptr;
    NetworkManager* m_manager = nullptr;
    SentMessages m_sent;
    Seen m_seen;
};

TEST_F(NetworkManagerEvents, ModReadinessIsSentOnceAndAFailureLeavesTheGame)
{
    PlayerConfiguration* local = m_pLive->GetPlayer(0);
    EXPECT_TRUE(local->GetModReady()) << "the host is ready once it hosts";
    // Hosting has already set the flag; clearing it gives the first row a change to report. That
    // row sends "1" and leaves the player ready, so the later rows send nothing.
    local->SetModReady(false);
    const struct
    {
        const char* name;
        uint8_t flags;
        std::vector<std::string> sent;
    } cases[] = {
        {"configured: the local player's section goes out", 1, {"1"}},
        {"configured again: already ready", 1, {}},
        {"configured without a ready report", 1 | 4, {}},
    };
    for (const auto& entry : cases)
    {
        m_sent.sent.clear();
        ContentConfigured(entry.flags);
        EXPECT_EQ(m_sent.sent, entry.sent) << entry.name;
        EXPECT_TRUE(local->GetModReady()) << entry.name;
    }
    EXPECT_FALSE(m_manager->GetNetSession()->HasAbandoned());
    // This step comes last because it abandons the session that the rows need; the check before it
    // shows that no row had done so.
    ContentConfigured(0);
    EXPECT_TRUE(m_manager->GetNetSession()->HasAbandoned());
    EXPECT_EQ(m_manager->GetNetSession()->GetAbandonReason(), 8);
}

TEST_F(NetworkManagerEvents, PauseFollowsThePlayersRequestsOnTheHost)
{
    const struct
    {
        const char* name;
        bool wants;
        std::vector<int32_t> pauses;
        std::vector<std::string> sent;
    } cases[] = {
        {"a player asks for a pause", true, {1}, {"0 sections 1"}},
        {"asked again: no change", true, {}, {}},
        {"the request ends", false, {0}, {"0 sections 1"}},
    };
    for (const auto& entry : cases)
    {
        m_sent.sent.clear();
        m_seen.pauses.clear();
        // Setting the wish raises nothing that this test relies on: the event queued below, with
        // the same index 0, is what makes the manager look at it.
        m_pLive->GetPlayer(0)->SetWantsPause(entry.wants);
        if (auto record = Events::Queue<LocalMachineEvent::PlayerInfoChanged>())
            record->m_iValue = 0;
        Publish();
        EXPECT_EQ(m_pLive->IsPaused(), entry.wants) << entry.name;
        EXPECT_EQ(m_seen.pauses, entry.pauses) << entry.name;
        EXPECT_EQ(m_sent.sent, entry.sent) << entry.name;
    }
}
// What the scripts ask of the session goes out over it.
TEST_F(NetworkManagerEvents, ScriptRequestsAreSentOverTheSession)
{
    m_sent.sent.clear(); // the host's own registration
    // The request is sent within the call, so no Publish() is needed before the check.
    m_manager->RequestPlayerIDChange(3);
    EXPECT_EQ(m_sent.sent, (std::vector<std::string>{"1261"}));
}
} // namespace NetworkManagerEventTests
