// What the application answers a session and a lobby: seats for joining players, what a
// leaving player's seat becomes, swapped players, chat and the lobby's join and list reports,
// each checked in the live configuration and the queued events.
#include "App/GameCoreSupport/ConfigurationKeys.h"
#include "App/GameCoreSupport/GameCore_Configuration.h"
#include "App/Network/NetSessionCallbacks.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "Netlace/FNetPlayerManager.h"
#include "Netlace/FNetSession.h"
#include "Netlace/NetlaceMgr.h"
#include "Netlace/Tests/NetTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace NetSessionCallbacksTests
{
struct SeenEvents
{
    std::vector<std::string> events;
    void Add(const std::string& text) { events.push_back(text); }
    static int32_t Int(const void* payload) { return static_cast<const LocalMachineEvent::Int32Data*>(payload)->m_iValue; }
    void OnPlayerInfo(const void* p) { Add("info " + std::to_string(Int(p))); }
    void OnPostDisconnect(const void* p) { Add("left " + std::to_string(Int(p))); }
    void OnJoinComplete(const void*) { Add("joined room"); }
    void OnJoinFailed(const void* p) { Add("join failed " + std::to_string(Int(p))); }
    void OnListClear(const void*) { Add("list clear"); }
    void OnListComplete(const void*) { Add("list complete"); }
    void OnListUpdated(const void* p)
    {
        const auto* record = static_cast<const LocalMachineEvent::GameListUpdatedData*>(p);
        Add("list " + std::to_string(record->m_iAction) + " type " + std::to_string(record->m_iLobbyType) +
            " search " + std::to_string(record->m_iSearchType) + " id " + std::to_string(record->m_iLobbyID));
    }
    void OnSnapshotProcessed(const void* p)
    {
        Add("snapshot " + std::to_string(static_cast<const LocalMachineEvent::UInt32Data*>(p)->m_uValue));
    }
    void OnJoinGameComplete(const void*) { Add("joined game"); }
    void OnChat(const void* p)
    {
        const auto* record = static_cast<const LocalMachineEvent::MultiplayerChatData*>(p);
        Add("chat " + std::to_string(record->m_iSender) + " " + std::to_string(record->m_iTargetA) + " " +
            record->m_Text.c_str() + " " + std::to_string(record->m_iTargetB));
    }
};

class NetSessionCallbacksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LocalMachineEventSystem::RegisterEvents();
        Events::Subscribe<LocalMachineEvent::PlayerInfoChanged, &SeenEvents::OnPlayerInfo>(&m_seen);
        Events::Subscribe<LocalMachineEvent::MultiplayerPostPlayerDisconnected, &SeenEvents::OnPostDisconnect>(
            &m_seen);
        Events::Subscribe<LocalMachineEvent::MultiplayerJoinRoomComplete, &SeenEvents::OnJoinComplete>(&m_seen);
        Events::Subscribe<LocalMachineEvent::MultiplayerJoinRoomFailed, &SeenEvents::OnJoinFailed>(&m_seen);
        Events::Subscribe<LocalMachineEvent::MultiplayerGameListClear, &SeenEvents::OnListClear>(&m_seen);
        Events::Subscribe<LocalMachineEvent::MultiplayerGameListComplete, &SeenEvents::OnListComplete>(&m_seen);
        Events::Subscribe<LocalMachineEvent::MultiplayerGameListUpdated, &SeenEvents::OnListUpdated>(&m_seen);
        Events::Subscribe<LocalMachineEvent::MultiplayerChat, &SeenEvents::OnChat>(&m_seen);
        Events::Subscribe<LocalMachineEvent::MultiplayerSnapshotProcessed, &SeenEvents::OnSnapshotProcessed>(&m_seen);
        Events::Subscribe<LocalMachineEvent::MultiplayerJoinGameComplete, &SeenEvents::OnJoinGameComplete>(&m_seen);
        m_pLive = GameCoreConfiguration::Get();
        ASSERT_NE(m_pLive, nullptr);
        m_callbacks = new NetSessionCallbacks();
        m_pSession = m_manager.FindNetSession(m_manager.CreateSession(m_callbacks));
        ASSERT_NE(m_pSession, nullptr);
    }
    void TearDown() override { Events::DestroySystems(); }
    // A network game in which this machine hosts from slot 0; slots 1 to 5 are computers.
    void HostNetworkGame()
    {
        m_pLive->SetDefaults(ConfigKey::NETWORKMULTIPLAYER);
        m_pLive->GetPlayer(0)->SetSlotStatus(SS_TAKEN);
        m_pSession->GetPlayerManager()->AddPlayer(0, nullptr, 0);
        m_pSession->GetPlayerManager()->m_iHostPlayerID = 0;
        ASSERT_TRUE(m_pSession->IsHost());
        Published();
    }
    std::vector<std::string> Published()
    {
        EventSystem_LocalMachine::Publish();
        EventSystem_LocalMachine::Publish();
        std::vector<std::string> events;
        events.swap(m_seen.events);
        return events;
    }

    SeenEvents m_seen;
    GameCoreConfiguration* m_pLive = nullptr;
    NetlaceMgr m_manager;
    NetSessionCallbacks* m_callbacks = nullptr; // owned by the session
    FNetSession* m_pSession = nullptr;
};

TEST_F(NetSessionCallbacksTest, JoiningPlayersAreSeatedByScore)
{
    HostNetworkGame();
    const struct
    {
        const char* name;
        void (*arrange)(GameCoreConfiguration&);
        const char* player;
        int32_t slot;
    } cases[] = {
        {"the lowest computer seat; the host's own is held", [](GameCoreConfiguration&) {}, "Bo", 1},
        {"an open seat before computers",
         [](GameCoreConfiguration& c) { c.GetPlayer(4)->SetSlotStatus(SS_OPEN); }, "Bo", 4},
        {"of two open seats the lower",
         [](GameCoreConfiguration& c)
         {
             c.GetPlayer(5)->SetSlotStatus(SS_OPEN);
             c.GetPlayer(3)->SetSlotStatus(SS_OPEN);
         },
         "Bo", 3},
        {"the seat with the player's name before an open one",
         [](GameCoreConfiguration& c)
         {
             c.GetPlayer(2)->SetSlotStatus(SS_OPEN);
             c.GetPlayer(5)->SetNetworkName("Cy");
         },
         "Cy", 5},
        {"a free observer seat before computers",
         [](GameCoreConfiguration& c) { c.GetPlayer(7)->SetSlotStatus(SS_OBSERVER); }, "Bo", 7},
        {"a locked seat is skipped", [](GameCoreConfiguration& c) { c.GetPlayer(1)->SetLocked(true); }, "Bo", 2},
        {"no seat at all",
         [](GameCoreConfiguration& c)
         {
             for (int32_t slot = 1; slot < 64; ++slot)
                 c.GetPlayer(slot)->SetSlotStatus(SS_CLOSED);
         },
         "Bo", -1},
        {"seats past the 22nd are never offered",
         [](GameCoreConfiguration& c)
         {
             for (int32_t slot = 1; slot < 64; ++slot)
                 c.GetPlayer(slot)->SetSlotStatus(slot < 22 ? SS_CLOSED : SS_OPEN);
         },
         "Bo", -1},
    };
    for (const auto& entry : cases)
    {
        HostNetworkGame();
        entry.arrange(*m_pLive);
        EXPECT_EQ(m_callbacks->ChoosePlayerSlot(entry.player, false), entry.slot) << entry.name;
    }

    // Outside a network game only a taken seat is offered.
    m_pLive->SetDefaults(ConfigKey::HOTSEAT);
    m_pLive->GetPlayer(3)->SetSlotStatus(SS_TAKEN);
    EXPECT_EQ(m_callbacks->ChoosePlayerSlot("Bo", false), 3);
}

TEST_F(NetSessionCallbacksTest, ALeaversSeatByGameStateAndMajorPlayers)
{
    const struct
    {
        const char* name;
        uint32_t gameState;
        int32_t status;
        uint32_t minMajors;
        int32_t after;
    } cases[] = {
        // Six computers and the leaver make seven major players.
        {"before launch, enough majors: a computer takes over", ConfigKey::GAMESTATE_PREGAME, SS_TAKEN, 7, SS_COMPUTER},
        {"before launch, too few majors: the seat opens", ConfigKey::GAMESTATE_PREGAME, SS_TAKEN, 8, SS_OPEN},
        {"before launch a computer's seat follows the same rule", ConfigKey::GAMESTATE_PREGAME, SS_COMPUTER, 8,
         SS_OPEN},
        {"after launch a human's seat goes to the computer", GameCore::MakeHashConstexpr("GAMESTATE_LAUNCHED"),
         SS_TAKEN, 8, SS_COMPUTER},
        {"after launch an observer's seat stays", GameCore::MakeHashConstexpr("GAMESTATE_LAUNCHED"), SS_OBSERVER,
         8, SS_OBSERVER},
    };
    for (const auto& entry : cases)
    {
        m_pLive->SetDefaults(ConfigKey::NETWORKMULTIPLAYER);
        PlayerConfiguration* leaver = m_pLive->GetPlayer(6);
        leaver->SetDefaults();
        leaver->SetSlotStatus(entry.status);
        m_pLive->GetMapConfiguration().SetMinMajorPlayers(entry.minMajors);
        m_pLive->SetGameState(entry.gameState);
        Published();
        m_callbacks->OnPlayerRemoved(6);
        EXPECT_EQ(leaver->GetSlotStatus(), entry.after) << entry.name;
        const std::vector<std::string> changed = {"info 6", "left 6"};
        EXPECT_EQ(Published(), entry.after == entry.status ? std::vector<std::string>{} : changed) << entry.name;
    }
}

TEST_F(NetSessionCallbacksTest, SwappedPlayersExchangeTheirNetworkValues)
{
    m_pLive->SetDefaults(ConfigKey::NETWORKMULTIPLAYER);
    PlayerConfiguration* a = m_pLive->GetPlayer(1);
    PlayerConfiguration* b = m_pLive->GetPlayer(2);
    a->SetNetworkName("Ann@1");
    a->SetReady(true);
    a->SetSlotStatus(SS_TAKEN);
    b->SetSlotStatus(SS_OBSERVER);
    Published();
    m_callbacks->OnPlayersSwapped(1, 2);
    EXPECT_STREQ(a->GetNetworkName() ? a->GetNetworkName() : "", "");
    EXPECT_STREQ(b->GetNetworkName(), "Ann@1");
    EXPECT_FALSE(a->GetReady());
    EXPECT_TRUE(b->GetReady());
    EXPECT_EQ(a->GetSlotStatus(), SS_OBSERVER);
    EXPECT_EQ(b->GetSlotStatus(), SS_TAKEN);
    EXPECT_EQ(Published(), (std::vector<std::string>{"info 1", "info 2"}));

    // Reports about players as the UI's events.
    const struct
    {
        const char* name;
        void (*report)(NetSessionCallbacks&);
        std::vector<std::string> events;
    } reports[] = {
        {"a remote player registered", [](NetSessionCallbacks& c) { c.OnPlayerAppRegistered(3, false); }, {"info 3"}},
        {"this machine's player registered", [](NetSessionCallbacks& c) { c.OnPlayerAppRegistered(0, false); },
         {"info 0", "joined game"}},
        {"a snapshot processed", [](NetSessionCallbacks& c) { c.OnPlayerSnapshotProcessed(4, true); },
         {"snapshot 4"}},
        {"a wish to move seats", [](NetSessionCallbacks& c) { c.OnPlayerDesiredSlotChanged(3, 5, -1); },
         {"info 3", "info 5"}},
    };
    m_pSession->GetPlayerManager()->AddPlayer(0, nullptr, 0);
    Published();
    for (const auto& entry : reports)
    {
        entry.report(*m_callbacks);
        EXPECT_EQ(Published(), entry.events) << entry.name;
    }

    m_callbacks->OnChatReceived(3, -4, 0, "hello");
    EXPECT_EQ(Published(), std::vector<std::string>{"chat 3 0 hello -4"});
    EXPECT_EQ(m_callbacks->GetPlayerTeam(64), -1);
}

TEST_F(NetSessionCallbacksTest, LobbyReportsBecomeEvents)
{
    NetLobbyCallbacks lobby;
    const FNetGameListEntry internet{77, 2, 3};
    const FNetGameListEntry lan{78, 1, 3};
    const struct
    {
        const char* name;
        void (*report)(NetLobbyCallbacks&, const FNetGameListEntry*, const FNetGameListEntry*);
        std::vector<std::string> events;
    } cases[] = {
        {"joined", [](NetLobbyCallbacks& l, auto, auto) { l.OnJoinRoomResult(4, 2, 1); }, {"joined room"}},
        {"refused as full", [](NetLobbyCallbacks& l, auto, auto) { l.OnJoinRoomResult(4, 2, 2); },
         {"join failed 1"}},
        {"failed otherwise", [](NetLobbyCallbacks& l, auto, auto) { l.OnJoinRoomResult(4, 2, 5); },
         {"join failed 0"}},
        {"not the end of a join", [](NetLobbyCallbacks& l, auto, auto) { l.OnJoinRoomResult(4, 1, 1); }, {}},
        {"list cleared", [](NetLobbyCallbacks& l, auto, auto) { l.GameListUpdate(4, 1, 0, nullptr); },
         {"list clear"}},
        {"list complete", [](NetLobbyCallbacks& l, auto, auto) { l.GameListUpdate(4, 2, 0, nullptr); },
         {"list complete"}},
        {"an internet entry keeps its search type",
         [](NetLobbyCallbacks& l, auto i, auto) { l.GameListUpdate(4, 3, 0, i); }, {"list 3 type 2 search 3 id 77"}},
        {"a LAN entry has none", [](NetLobbyCallbacks& l, auto, auto n) { l.GameListUpdate(4, 4, 0, n); },
         {"list 4 type 1 search 0 id 78"}},
        {"without an entry: the value, of an unknown lobby",
         [](NetLobbyCallbacks& l, auto, auto) { l.GameListUpdate(4, 5, 99, nullptr); },
         {"list 5 type 0 search 0 id 99"}},
        {"other actions", [](NetLobbyCallbacks& l, auto, auto) { l.GameListUpdate(4, 6, 0, nullptr); }, {}},
    };
    for (const auto& entry : cases)
    {
        entry.report(lobby, &internet, &lan);
        EXPECT_EQ(Published(), entry.events) << entry.name;
    }
}

TEST(NetReceiveGate, EachChangeIsLoggedOnce)
{
    NetTest::LogCapture logs;
    NetReceiveGate gate;
    const struct
    {
        NetReceiveGate::State state;
        bool open;
        const char* line; // null: nothing logged
    } steps[] = {
        {NetReceiveGate::kCanReceive, true, nullptr},
        {NetReceiveGate::kAIProcessing, false,
         " CanRecieveMessage: Queuing Messages Start, State = kRecieveMessage_AIProcessing\r\n"},
        {NetReceiveGate::kAIProcessing, false, nullptr},
        {NetReceiveGate::kLoadInProgress, false,
         " CanRecieveMessage: State Change New = kRecieveMessage_LoadInProgress, Old = "
         "kRecieveMessage_AIProcessing\r\n"},
        {NetReceiveGate::kCanReceive, true,
         " CanRecieveMessage: Queuing Messages End, Previous State = kRecieveMessage_LoadInProgress\r\n"},
        {NetReceiveGate::kCanReceive, true, nullptr},
    };
    for (const auto& step : steps)
    {
        NetTest::LogCapture::Lines().clear();
        EXPECT_EQ(gate.Ask(step.state), step.open) << NetReceiveGate::Name(step.state);
        const std::vector<std::string> expected =
            step.line ? std::vector<std::string>{step.line} : std::vector<std::string>{};
        // Each line after its time stamp.
        std::vector<std::string> lines;
        for (const std::string& line : NetTest::LogCapture::Lines())
            lines.push_back(line.substr(line.find('\t') + 1));
        EXPECT_EQ(lines, expected) << NetReceiveGate::Name(step.state);
    }
    // Nothing loads and no Game Core runs here.
    EXPECT_EQ(NetReceiveGate::Current(), NetReceiveGate::kCanReceive);
}
} // namespace NetSessionCallbacksTests
