// What the application answers a session and a lobby: seats for joining players, what a
// leaving player's seat becomes, swapped players, chat and the lobby's join and list reports,
// each checked in the live configuration and the queued events.
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Context/Tests/FaceFakes.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"
#include "App/Network/NetAppMessages.h"
#include "App/Network/NetSessionCallbacks.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "Events/Systems/SerialPayloads.h"
#include "Netlace/FGameSyncManager.h"
#include "Netlace/FNetLobbyIFace.h"
#include "Netlace/FNetPlayerManager.h"
#include "Netlace/FNetSession.h"
#include "Netlace/NetlaceMgr.h"
#include "Netlace/Tests/NetTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace NetSessionCallbacksTests
{
// Calls the session and lobby callbacks directly and compares what they leave in the live
// configuration, the event queues, the log and the gameplay link. The fixture turns delivered
// events into short texts, which Published hands over and clears, so a case sees just what
// happened since the previous call. The callbacks belong to a session inside a NetlaceMgr, and
// that session must go before the event systems do. Configuration and event systems outlive a
// single case, so table-driven tests set up their seats again and drain leftover events before
// acting. Two recorders further down stand in for the gameplay library and for a lobby.
struct SeenEvents
{
    std::vector<std::string> events;
    void Add(const std::string& text) { events.push_back(text); }
    // Fits events whose record is Int32Data; handlers for other records make their own cast.
    static int32_t Int(const void* payload)
    {
        return static_cast<const LocalMachineEvent::Int32Data*>(payload)->m_iValue;
    }
    void OnPlayerInfo(const void* p) { Add("info " + std::to_string(Int(p))); }
    void OnPostDisconnect(const void* p) { Add("left " + std::to_string(Int(p))); }
    void OnJoinComplete(const void*) { Add("joined room"); }
    void OnJoinFailed(const void* p) { Add("join failed " + std::to_string(Int(p))); }
    void OnListClear(const void*) { Add("list clear"); }
    void OnListComplete(const void*) { Add("list complete"); }
    // Puts the four fields in one text, so an expected string pins the action, lobby type, search
    // type and id together.
    void OnListUpdated(const void* p)
    {
        const auto* record = static_cast<const LocalMachineEvent::GameListUpdatedData*>(p);
        Add("list " + std::to_string(record->m_iAction) + " type " + std::to_string(record->m_iLobbyType) + " search " +
            std::to_string(record->m_iSearchType) + " id " + std::to_string(record->m_iLobbyID));
    }
    void OnSnapshotProcessed(const void* p)
    {
        Add("snapshot " + std::to_string(static_cast<const LocalMachineEvent::UInt32Data*>(p)->m_uValue));
    }
    void OnJoinGameComplete(const void*) { Add("joined game"); }
    // Kept apart from the texts, so connection events do not disturb the lists other tests
    // compare. Published does not clear it; a test that reads it must do so.
    std::vector<int32_t> connected;
    void OnConnected(const void* p) { connected.push_back(Int(p)); }
    // Field order in the text: sender, first target, message, second target.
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
    // Both event systems are registered before the callbacks object is created, because that
    // object attaches itself to them.
    void SetUp() override
    {
        SerialEventSystem::RegisterEvents();
        LocalMachineEventSystem::RegisterEvents();
        Events::Subscribe<LocalMachineEvent::PlayerInfoChanged, &SeenEvents::OnPlayerInfo>(&m_seen);
        Events::Subscribe<LocalMachineEvent::MultiplayerPostPlayerDisconnected, &SeenEvents::OnPostDisconnect>(&m_seen);
        Events::Subscribe<LocalMachineEvent::MultiplayerJoinRoomComplete, &SeenEvents::OnJoinComplete>(&m_seen);
        Events::Subscribe<LocalMachineEvent::MultiplayerJoinRoomFailed, &SeenEvents::OnJoinFailed>(&m_seen);
        Events::Subscribe<LocalMachineEvent::MultiplayerGameListClear, &SeenEvents::OnListClear>(&m_seen);
        Events::Subscribe<LocalMachineEvent::MultiplayerGameListComplete, &SeenEvents::OnListComplete>(&m_seen);
        Events::Subscribe<LocalMachineEvent::MultiplayerGameListUpdated, &SeenEvents::OnListUpdated>(&m_seen);
        Events::Subscribe<LocalMachineEvent::MultiplayerChat, &SeenEvents::OnChat>(&m_seen);
        Events::Subscribe<LocalMachineEvent::MultiplayerSnapshotProcessed, &SeenEvents::OnSnapshotProcessed>(&m_seen);
        Events::Subscribe<LocalMachineEvent::MultiplayerJoinGameComplete, &SeenEvents::OnJoinGameComplete>(&m_seen);
        Events::Subscribe<LocalMachineEvent::MultiplayerPlayerConnected, &SeenEvents::OnConnected>(&m_seen);
        m_pLive = GameCoreConfiguration::Get();
        ASSERT_NE(m_pLive, nullptr);
        // Created with new and handed to the session, which deletes it; the raw pointer stays
        // valid as long as the session does.
        m_callbacks = new NetSessionCallbacks();
        m_pSession = m_manager.FindNetSession(m_manager.CreateSession(m_callbacks));
        ASSERT_NE(m_pSession, nullptr);
    }
    void TearDown() override
    {
        // The callbacks leave the event systems with their session.
        if (m_pSession)
            m_manager.DestroySession(m_pSession->m_iSessionID);
        Events::DestroySystems();
        // A snapshot save that no Game Core carried out stays filed with the saving layer.
        GameCoreSerializer::Reset();
        // Removes the view query the snapshot test installs, so later tests do not find themselves
        // in the game view.
        GameCoreSerializer::SetViewQueriesForTests(nullptr, nullptr);
    }
    // A network game in which this machine hosts from slot 0; slots 1 to 5 are computers.
    void HostNetworkGame()
    {
        // Defaults are loaded afresh, so calling this again undoes the seat changes of an earlier
        // case.
        m_pLive->SetDefaults(ConfigKey::NETWORKMULTIPLAYER);
        m_pLive->GetPlayer(0)->SetSlotStatus(SS_TAKEN);
        m_pSession->GetPlayerManager()->AddPlayer(0, nullptr, 0);
        m_pSession->GetPlayerManager()->m_iHostPlayerID = 0;
        ASSERT_TRUE(m_pSession->IsHost());
        // Throws away the events this set-up caused, so the caller's next Published starts empty.
        Published();
    }
    // Publishes what is queued, then swaps the collected texts out. The record is left empty,
    // which means that two calls in a row return the second time just what was newly queued.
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

// Each row changes a fresh network game and asks for a seat. Together the rows fix the order of
// preference: the seat bearing the player's name beats an open one, and open seats and free
// observer seats both beat computers.
TEST_F(NetSessionCallbacksTest, JoiningPlayersAreSeatedByScore)
{
    HostNetworkGame();
    const struct
    {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, which keeps the table a
        // simple array; what they need must come in as the argument.
        void (*arrange)(GameCoreConfiguration&);
        const char* player;
        int32_t slot;
    } cases[] = {
        {"the lowest computer seat; the host's own is held", [](GameCoreConfiguration&) {}, "Bo", 1},
        {"an open seat before computers", [](GameCoreConfiguration& c) { c.GetPlayer(4)->SetSlotStatus(SS_OPEN); },
         "Bo", 4},
        {"of two open seats the lower",
         [](GameCoreConfiguration& c) {
             // Seat 5 is opened before seat 3, so the answer 3 comes from the seat number and not
             // from the order of opening.
             c.GetPlayer(5)->SetSlotStatus(SS_OPEN);
             c.GetPlayer(3)->SetSlotStatus(SS_OPEN);
         },
         "Bo", 3},
        {"the seat with the player's name before an open one",
         [](GameCoreConfiguration& c) {
             c.GetPlayer(2)->SetSlotStatus(SS_OPEN);
             c.GetPlayer(5)->SetNetworkName("Cy");
         },
         "Cy", 5},
        {"a free observer seat before computers",
         [](GameCoreConfiguration& c) { c.GetPlayer(7)->SetSlotStatus(SS_OBSERVER); }, "Bo", 7},
        {"a locked seat is skipped", [](GameCoreConfiguration& c) { c.GetPlayer(1)->SetLocked(true); }, "Bo", 2},
        {"no seat at all",
         [](GameCoreConfiguration& c) {
             // Starts at 1 because seat 0 belongs to the host; with 1 to 63 closed nothing is left
             // and the answer is -1.
             for (int32_t slot = 1; slot < 64; ++slot)
                 c.GetPlayer(slot)->SetSlotStatus(SS_CLOSED);
         },
         "Bo", -1},
        {"seats past the 22nd are never offered",
         [](GameCoreConfiguration& c) {
             // Seats 1 to 21 are closed and 22 to 63 open. The 22 seats that may be offered are 0
             // to 21, so the open ones lie beyond reach and the answer is -1.
             for (int32_t slot = 1; slot < 64; ++slot)
                 c.GetPlayer(slot)->SetSlotStatus(slot < 22 ? SS_CLOSED : SS_OPEN);
         },
         "Bo", -1},
    };
    for (const auto& entry : cases)
    {
        // Run for every row, since the previous one changed seats that would otherwise still
        // count.
        HostNetworkGame();
        entry.arrange(*m_pLive);
        EXPECT_EQ(m_callbacks->ChoosePlayerSlot(entry.player, false), entry.slot) << entry.name;
    }

    // Outside a network game only a taken seat is offered; in a set-up of computer seats only,
    // this machine's own player takes the first free one (seat 0 is held by the host here).
    m_pLive->SetDefaults(ConfigKey::SINGLEPLAYER);
    // The single-player defaults hold no taken seat for a stranger, hence -1, while the local
    // player gets 1 because 0 is already in use by the host.
    EXPECT_EQ(m_callbacks->ChoosePlayerSlot("Bo", false), -1);
    EXPECT_EQ(m_callbacks->ChoosePlayerSlot("Bo", true), 1);
    m_pLive->SetDefaults(ConfigKey::HOTSEAT);
    // With a taken seat present, both the remote and the local question lead to it.
    m_pLive->GetPlayer(3)->SetSlotStatus(SS_TAKEN);
    EXPECT_EQ(m_callbacks->ChoosePlayerSlot("Bo", false), 3);
    EXPECT_EQ(m_callbacks->ChoosePlayerSlot("Bo", true), 3);
}

TEST_F(NetSessionCallbacksTest, ALeaversSeatByGameStateAndMajorPlayers)
{
    const struct
    {
        const char* name;
        uint32_t gameState;
        int32_t status;
        // The number of major players the map needs. Seven are present while the leaver still
        // counts, so 7 is met and a computer takes the seat, while 8 is not and the seat opens.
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
        {"after launch an observer's seat stays", GameCore::MakeHashConstexpr("GAMESTATE_LAUNCHED"), SS_OBSERVER, 8,
         SS_OBSERVER},
    };
    for (const auto& entry : cases)
    {
        m_pLive->SetDefaults(ConfigKey::NETWORKMULTIPLAYER);
        PlayerConfiguration* leaver = m_pLive->GetPlayer(6);
        // Slot 6 lies outside the six computer seats of the network defaults, so it is prepared
        // separately before its status is set.
        leaver->SetDefaults();
        leaver->SetSlotStatus(entry.status);
        m_pLive->GetMapConfiguration().SetMinMajorPlayers(entry.minMajors);
        m_pLive->SetGameState(entry.gameState);
        Published();
        m_callbacks->OnPlayerRemoved(6);
        EXPECT_EQ(leaver->GetSlotStatus(), entry.after) << entry.name;
        // A changed seat produces two events in this order. A seat whose status stays the same,
        // such as the observer's after launch, produces none.
        const std::vector<std::string> changed = {"info 6", "left 6"};
        EXPECT_EQ(Published(), entry.after == entry.status ? std::vector<std::string>{} : changed) << entry.name;
    }
}

// The two seats start with different names, ready flags and statuses, so a value that was copied
// rather than exchanged would show on one side.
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
    // The name may come back as null or as empty text after the swap. Both are accepted here,
    // because EXPECT_STREQ treats null and "" as different.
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
        {"this machine's player registered",
         [](NetSessionCallbacks& c) { c.OnPlayerAppRegistered(0, false); },
         {"info 0", "joined game"}},
        {"a snapshot processed", [](NetSessionCallbacks& c) { c.OnPlayerSnapshotProcessed(4, true); }, {"snapshot 4"}},
        {"a wish to move seats",
         [](NetSessionCallbacks& c) { c.OnPlayerDesiredSlotChanged(3, 5, -1); },
         {"info 3", "info 5"}},
    };
    // Makes player 0 this machine's own player. That is why registering 0 adds "joined game" to
    // the events, while registering 3 does not.
    m_pSession->GetPlayerManager()->AddPlayer(0, nullptr, 0);
    Published();
    for (const auto& entry : reports)
    {
        entry.report(*m_callbacks);
        EXPECT_EQ(Published(), entry.events) << entry.name;
    }

    m_callbacks->OnChatReceived(3, -4, 0, "hello");
    // The callback's second argument, -4, ends up in the last target field and its third, 0, in
    // the first one, so the text reads "3 0 hello -4".
    EXPECT_EQ(Published(), std::vector<std::string>{"chat 3 0 hello -4"});
    // Slots run from 0 to 63, so 64 is the first one out of range and gets -1 instead of a lookup.
    EXPECT_EQ(m_callbacks->GetPlayerTeam(64), -1);
}

TEST_F(NetSessionCallbacksTest, LobbyReportsBecomeEvents)
{
    NetLobbyCallbacks lobby;
    // The expected texts show the order of the fields: id 77, lobby type 2, search type 3. The LAN
    // entry carries search type 3 as well, so a reported 0 proves that it is dropped for LAN and
    // was not simply missing.
    const FNetGameListEntry internet{77, 2, 3};
    const FNetGameListEntry lan{78, 1, 3};
    const struct
    {
        const char* name;
        // Both entries are offered to each row; a row names the one it uses and leaves the other
        // unnamed.
        void (*report)(NetLobbyCallbacks&, const FNetGameListEntry*, const FNetGameListEntry*);
        std::vector<std::string> events;
    } cases[] = {
        {"joined", [](NetLobbyCallbacks& l, auto, auto) { l.OnJoinRoomResult(4, 2, 1); }, {"joined room"}},
        {"refused as full", [](NetLobbyCallbacks& l, auto, auto) { l.OnJoinRoomResult(4, 2, 2); }, {"join failed 1"}},
        {"failed otherwise", [](NetLobbyCallbacks& l, auto, auto) { l.OnJoinRoomResult(4, 2, 5); }, {"join failed 0"}},
        {"not the end of a join", [](NetLobbyCallbacks& l, auto, auto) { l.OnJoinRoomResult(4, 1, 1); }, {}},
        {"list cleared", [](NetLobbyCallbacks& l, auto, auto) { l.GameListUpdate(4, 1, 0, nullptr); }, {"list clear"}},
        {"list complete",
         [](NetLobbyCallbacks& l, auto, auto) { l.GameListUpdate(4, 2, 0, nullptr); },
         {"list complete"}},
        {"an internet entry keeps its search type",
         [](NetLobbyCallbacks& l, auto i, auto) { l.GameListUpdate(4, 3, 0, i); },
         {"list 3 type 2 search 3 id 77"}},
        {"a LAN entry has none",
         [](NetLobbyCallbacks& l, auto, auto n) { l.GameListUpdate(4, 4, 0, n); },
         {"list 4 type 1 search 0 id 78"}},
        {"without an entry: the value, of an unknown lobby",
         [](NetLobbyCallbacks& l, auto, auto) { l.GameListUpdate(4, 5, 99, nullptr); },
         {"list 5 type 0 search 0 id 99"}},
        {"other actions", [](NetLobbyCallbacks& l, auto, auto) { l.GameListUpdate(4, 6, 0, nullptr); }, {}},
    };
    for (const auto& entry : cases)
    {
        // One callbacks object serves all rows. An empty list of events means that the report must
        // be swallowed, not turned into some other event.
        entry.report(lobby, &internet, &lan);
        EXPECT_EQ(Published(), entry.events) << entry.name;
    }
}

// Joiners of one sync check share one save; the cache empties when the check completes, and a
// completion that is not the snapshot's changes nothing.
TEST_F(NetSessionCallbacksTest, SnapshotCacheSharesOneSaveWithinASyncCheck)
{
    HostNetworkGame();
    // A second player is needed so that the host has someone to wait for and the check stays open.
    m_pSession->GetPlayerManager()->AddPlayer(1, nullptr, 1);
    FGameSyncManager* sync = FGameSyncManager::CreateInstance();
    sync->SetSessionID(m_pSession->m_iSessionID);
    sync->StartGameSyncCheck(); // the host waits for player 1's check
    // The cache is kept past its first sending only while a check runs, so the later steps would
    // mean nothing without this.
    ASSERT_TRUE(sync->IsSyncInProgress());
    // In the game view the saving layer carries a save out at its next update, which no one
    // calls here: the save stays filed and the test says when it completes.
    GameCoreSerializer::SetViewQueriesForTests([] { return true; }, nullptr);
    NetTest::LogCapture logs;
    // Stands in for the end of a save: queues the completion event with the given result and
    // publishes it at once. Here 0 counts as success.
    const auto saveCompletes = [](int32_t result) {
        if (auto record = Events::Queue<SerialEvent::SaveComplete>())
            record->m_iResult = result;
        EventSystem_Serial::Publish();
    };
    using State = NetSessionCallbacks::SnapshotState;
    const struct
    {
        const char* name;
        // The completion helper comes in as a parameter, because a function pointer cannot carry a
        // capture.
        void (*step)(NetSessionCallbacks&, decltype(saveCompletes)&);
        State after;
        // These three counts are running totals since the log capture began, not counts for one
        // step.
        size_t saves;   // " Creating new save request" lines so far
        size_t sends;   // " Sending cached snapshot" lines so far
        size_t empties; // " Emptying cached snapshot." lines so far
    } steps[] = {
        {"an ordinary save while empty", [](NetSessionCallbacks&, auto& done) { done(0); }, State::kSnapshotEmpty, 0, 0,
         0},
        {"the first joiner asks", [](NetSessionCallbacks& c, auto&) { EXPECT_TRUE(c.RequestSnapshotData()); },
         State::kSnapshotSaveRequested, 1, 0, 0},
        {"asked again while saving", [](NetSessionCallbacks& c, auto&) { EXPECT_TRUE(c.RequestSnapshotData()); },
         State::kSnapshotSaveRequested, 1, 0, 0},
        {"the save completes and is sent, kept during the check", [](NetSessionCallbacks&, auto& done) { done(0); },
         State::kSnapshotReady, 1, 1, 0},
        {"the second joiner gets the cached one",
         [](NetSessionCallbacks& c, auto&) { EXPECT_TRUE(c.RequestSnapshotData()); }, State::kSnapshotReady, 1, 2, 0},
        {"the check completes", [](NetSessionCallbacks& c, auto&) { c.OnGameSyncComplete(); }, State::kSnapshotEmpty, 1,
         2, 1},
        {"the check's end again", [](NetSessionCallbacks& c, auto&) { c.OnGameSyncComplete(); }, State::kSnapshotEmpty,
         1, 2, 1},
        // The first save was never carried out here, so the saving layer is still busy: the
        // session is told to ask again rather than waiting on another request's end.
        {"a save the saving layer refuses",
         [](NetSessionCallbacks& c, auto&) { EXPECT_FALSE(c.RequestSnapshotData()); }, State::kSnapshotEmpty, 2, 2, 1},
    };
    // The steps run in order on the same callbacks, and each relies on the state left by the one
    // before. A completion that arrives while nothing was requested, as in the first step, must be
    // ignored; the same event after a request sends the snapshot.
    for (const auto& step : steps)
    {
        step.step(*m_callbacks, saveCompletes);
        EXPECT_EQ(m_callbacks->GetSnapshotState(), step.after) << step.name;
        // The refused request at the end still logs this line, so the total reaches 2 although one
        // save was accepted.
        EXPECT_EQ(logs.CountContaining(" Creating new save request for snapshot data.\r\n"), step.saves) << step.name;
        EXPECT_EQ(logs.CountContaining(" Sending cached snapshot data to network session.\r\n"), step.sends)
            << step.name;
        EXPECT_EQ(logs.CountContaining(" Emptying cached snapshot.\r\n"), step.empties) << step.name;
    }
    EXPECT_EQ(logs.CountContaining(" Snapshot save request refused"), 1u);
}

// Asking succeeds even though the save fails, because the failure is reported afterwards through
// the serial events. The state must then return to empty, so that the next request starts a new
// save.
TEST_F(NetSessionCallbacksTest, FailedSnapshotSaveIsNotSent)
{
    HostNetworkGame();
    NetTest::LogCapture logs;
    // Without a game there is nothing to save: the saving layer reports the save failed.
    EXPECT_TRUE(m_callbacks->RequestSnapshotData());
    // Until this call the failure is just a queued event and the callbacks have not heard of it.
    EventSystem_Serial::Publish();
    EXPECT_EQ(m_callbacks->GetSnapshotState(), NetSessionCallbacks::kSnapshotEmpty);
    EXPECT_EQ(logs.CountContaining(" Snapshot save failed. Result: 4\r\n"), 1u);
    EXPECT_EQ(logs.CountContaining(" Sending cached snapshot"), 0u);
}

// The gameplay library's side of the reports, as this test records them.
class RecordingGameLink final : public NetAppGameLink
{
public:
    bool IsGameRunning() override { return running; }
    void SetGameConfiguration(const Data::TypedVariantMap*) override {}
    void Notify(uint32_t key, int32_t playerId) override { calls.push_back(Hex(key) + " " + std::to_string(playerId)); }
    // Writes the key and player, then one "key=value" pair per entry in the map's own order. For
    // example, "dd63e281 1 aad94993=2" is a call for player 1 with a single entry of value 2.
    void NotifyWithData(uint32_t key, int32_t playerId, Data::TypedVariantMap& data) override
    {
        std::string call = Hex(key) + " " + std::to_string(playerId);
        for (const auto& [entry, value] : data.GetEntries())
            call += " " + Hex(entry) + "=" +
                    std::to_string(value.m_eType == Data::dvt_Bool ? int32_t(value.m_Value.m_Payload.m_bValue)
                                                                   : value.m_Value.m_Payload.m_iValue);
        calls.push_back(call);
    }
    // Eight digits with leading zeros, so keys can be compared as text in the tables; the buffer
    // has room for those and the terminator.
    static std::string Hex(uint32_t value)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%08x", value);
        return text;
    }
    bool running = true;
    std::vector<std::string> calls;
};

// A lobby that counts its owner checks and what it is told of the host.
class OwnerCheckingLobby final : public FNetLobbyIFace
{
public:
    OwnerCheckingLobby(int32_t id, FNetLobbyCallbacks* callbacks, int32_t type) : FNetLobbyIFace(id, callbacks, type) {}
    // Notes the call in the same list as the owner check, so a test can also verify which of the
    // two came first.
    int32_t SetHost(bool localIsHost) override
    {
        m_calls.push_back(localIsHost ? "host: me" : "host: another");
        return kNetResultDone;
    }
    int32_t CheckLobbyMigration() override
    {
        m_calls.push_back("owner check");
        return kNetResultDone;
    }
    std::vector<std::string> m_calls;
};

// Installed in the manager, it makes CreateLobby build the recording lobby; the downcast in the
// test relies on that.
class OwnerCheckingLobbyFactory final : public FNetLobbyFactory
{
public:
    FNetLobbyIFace* CreateLobby(int32_t id, FNetLobbyCallbacks* callbacks, int32_t type) override
    {
        return new OwnerCheckingLobby(id, callbacks, type);
    }
};

// Checks both outcomes of a migration: whoever becomes host, the lobby is first told whether it is
// this machine and then asked to check its owner.
TEST_F(NetSessionCallbacksTest, ANewHostRunsTheLobbyOwnerCheckAgain)
{
    // Has to precede the first CreateLobby, which asks the factory for the object.
    m_manager.SetLobbyFactory(std::make_unique<OwnerCheckingLobbyFactory>());
    const struct
    {
        const char* name;
        int32_t localID;
        std::vector<std::string> expected;
    } cases[] = {
        {"this machine takes the host", 1, {"host: me", "owner check"}},
        {"another machine takes it", 2, {"host: another", "owner check"}},
    };
    for (const auto& c : cases)
    {
        const int32_t lobbyID = m_manager.CreateLobby(nullptr, 2);
        auto* lobby = static_cast<OwnerCheckingLobby*>(m_manager.FindLobby(lobbyID));
        ASSERT_NE(lobby, nullptr);
        // Session and lobby refer to each other by id, and both sides have to be set for the
        // migration to reach this lobby.
        m_pSession->m_iLobbyID = lobbyID;
        lobby->m_iSessionID = m_pSession->m_iSessionID;
        // Players 1 and 2 remain after host 0 left; every machine picks player 1.
        FNetPlayerManager& players = *m_pSession->GetPlayerManager();
        // The local player is added with connection id 0 and a remote one with 100 plus its player
        // id. When this machine is player 1, the table holds 0 for player 1 and 102 for player 2.
        players.AddPlayer(c.localID == 1 ? 0 : 101, nullptr, 1);
        players.AddPlayer(c.localID == 2 ? 0 : 102, nullptr, 2);
        players.m_iLocalPlayerID = c.localID;
        // Still names player 0, who is not in the table; this is the state just after the old host
        // left.
        players.m_iHostPlayerID = 0;
        m_pSession->StartOrUpdateHostMigration(-1, 2);
        EXPECT_EQ(players.m_iHostPlayerID, 1) << c.name;
        EXPECT_EQ(lobby->m_calls, c.expected) << c.name;
        // Both players are removed so that the next row can add them again with other connection
        // ids.
        players.RemovePlayer(1);
        players.RemovePlayer(2);
        m_manager.DestroyLobby(lobbyID);
    }
    // Without a lobby the new host is taken all the same.
    m_pSession->m_iLobbyID = -1;
    // With no lobby id the migration has nobody to notify, and it must still finish.
    m_pSession->GetPlayerManager()->AddPlayer(0, nullptr, 1);
    m_pSession->GetPlayerManager()->m_iLocalPlayerID = 1;
    m_pSession->StartOrUpdateHostMigration(-1, 1);
    EXPECT_EQ(m_pSession->GetPlayerManager()->m_iHostPlayerID, 1);
}

// Runs the same reports three times: as host, as client and with no game running. A client passes
// on the two migration reports and keeps the others to itself, since they are the host's to
// announce.
TEST_F(NetSessionCallbacksTest, RunningGameHearsTheSessionUnderItsKeys)
{
    RecordingGameLink link;
    NetAppGameLink::Install(&link);
    const struct
    {
        const char* name;
        void (*report)(NetSessionCallbacks&);
        // Exact calls in order, including attached data; an empty list means the library must hear
        // nothing.
        std::vector<std::string> onHost;   // with this machine host
        std::vector<std::string> onClient; // with another machine host
    } cases[] = {
        {"a player registered", [](NetSessionCallbacks& c) { c.OnPlayerVersionRegistered(1); }, {"23cabda3 1"}, {}},
        {"a player asks for a snapshot", [](NetSessionCallbacks& c) { c.NotifyPlayerStatus(2); }, {"79aba4fe 2"}, {}},
        {"the host's own snapshot processed",
         [](NetSessionCallbacks& c) { c.OnPlayerSnapshotProcessed(0, true); },
         {"c602a4da 0 00dc7d89=1 4726fb97=1"},
         {}},
        {"another's processed again",
         [](NetSessionCallbacks& c) { c.OnPlayerSnapshotProcessed(1, false); },
         {"c602a4da 1 00dc7d89=0 4726fb97=0"},
         {}},
        {"two players swapped",
         [](NetSessionCallbacks& c) { c.OnPlayersSwapped(1, 2); },
         {"dd63e281 1 aad94993=2"},
         {}},
        {"a player left", [](NetSessionCallbacks& c) { c.OnPlayerRemoved(3); }, {"41e7a9a4 3 f1995fd1=0"}, {}},
        {"a host migration begins",
         [](NetSessionCallbacks& c) { c.OnHostMigrationStarted(1); },
         {"54a274f6 1"},
         {"54a274f6 1"}},
        {"a host migrated", [](NetSessionCallbacks& c) { c.OnHostMigrated(1, 0); }, {"7d1b3c78 1"}, {"7d1b3c78 1"}},
    };
    HostNetworkGame();
    for (const auto& entry : cases)
    {
        // Clears the calls of the previous report, and for the first row anything the set-up
        // passed on.
        link.calls.clear();
        entry.report(*m_callbacks);
        EXPECT_EQ(link.calls, entry.onHost) << entry.name;
    }
    // Player 5 need not exist; an id other than the local one is enough for IsHost to turn false.
    m_pSession->GetPlayerManager()->m_iHostPlayerID = 5;
    ASSERT_FALSE(m_pSession->IsHost());
    for (const auto& entry : cases)
    {
        link.calls.clear();
        entry.report(*m_callbacks);
        EXPECT_EQ(link.calls, entry.onClient) << entry.name;
    }
    // No game runs: nothing reaches the library.
    link.running = false;
    // This machine is host again, so the silence that follows is due to the missing game and not
    // to being a client.
    m_pSession->GetPlayerManager()->m_iHostPlayerID = 0;
    for (const auto& entry : cases)
    {
        link.calls.clear();
        entry.report(*m_callbacks);
        EXPECT_TRUE(link.calls.empty()) << entry.name;
    }
    // The link lives on this function's stack, so it must be uninstalled before the function
    // returns.
    NetAppGameLink::Install(nullptr);
}

// A joining player takes the slot when its version is registered, unless the slot is an
// observer's or the automation harness seats players itself. A new seat gets the full player
// level; a saved game's seat keeps the level it was saved with.
TEST_F(NetSessionCallbacksTest, RegisteredPlayerIsSeatedUnlessObserverOrAutomation)
{
    FaceFakes::FakeApplicationServices app;
    constexpr uint32_t kFullLevel = GameCore::MakeHashConstexpr("AUREVANT_LEVEL_FULL_VLQ");
    // A recognisable value that differs from the full level. It is written to the seat beforehand,
    // so finding it afterwards proves that the level was left alone.
    constexpr uint32_t kSavedLevel = 0x1234;
    // Seat status and level are decided separately: a saved game's computer seat becomes taken but
    // keeps its level, while with automation active neither changes.
    const struct
    {
        int32_t status;
        bool automation;
        bool savedGame;
        int32_t after;
        uint32_t level;
    } cases[] = {
        {SS_COMPUTER, false, false, SS_TAKEN, kFullLevel},     {SS_OPEN, false, false, SS_TAKEN, kFullLevel},
        {SS_OBSERVER, false, false, SS_OBSERVER, kSavedLevel}, {SS_COMPUTER, true, false, SS_COMPUTER, kSavedLevel},
        {SS_COMPUTER, false, true, SS_TAKEN, kSavedLevel},
    };
    for (const auto& entry : cases)
    {
        // Resets the seats for each row, because an earlier row may have left seat 2 taken.
        HostNetworkGame();
        app.automationActive = entry.automation;
        m_pLive->SetSavedGame(entry.savedGame);
        m_pLive->GetPlayer(2)->SetSlotStatus(entry.status);
        m_pLive->GetPlayer(2)->GetMap()->SetUInt(ConfigKey::AUREVANT_LEVEL_TYPE_ID, kSavedLevel);
        Published();
        // Published empties the texts but not this list, so it is cleared by hand.
        m_seen.connected.clear();
        m_callbacks->OnPlayerVersionRegistered(2);
        SCOPED_TRACE(std::to_string(entry.status) + (entry.automation ? " automation" : "") +
                     (entry.savedGame ? " saved" : ""));
        EXPECT_EQ(m_pLive->GetPlayer(2)->GetSlotStatus(), entry.after);
        EXPECT_EQ(m_pLive->GetPlayer(2)->GetAurevantLevelTypeID(), entry.level);
        EventSystem_LocalMachine::Publish();
        EXPECT_EQ(m_seen.connected, std::vector<int32_t>{2}) << "the manager greets the newcomer either way";
    }
}

// Needs no session or fixture: a gate remembers the last state it was asked with and logs when the
// new one differs.
TEST(NetReceiveGate, EachChangeIsLoggedOnce)
{
    NetTest::LogCapture logs;
    NetReceiveGate gate;
    const struct
    {
        // The steps share one gate, so the expected line depends on the row before. A fresh gate
        // counts as able to receive, which is why the first row logs nothing.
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
        // Drops the lines of earlier steps, so that an unexpected extra line is caught in the step
        // that wrote it.
        NetTest::LogCapture::Lines().clear();
        EXPECT_EQ(gate.Ask(step.state), step.open) << NetReceiveGate::Name(step.state);
        const std::vector<std::string> expected =
            step.line ? std::vector<std::string>{step.line} : std::vector<std::string>{};
        // Each line after its time stamp.
        std::vector<std::string> lines;
        // Cuts everything up to the first tab. If a line had no tab, find would return npos, and
        // adding one wraps to 0, which keeps the whole line.
        for (const std::string& line : NetTest::LogCapture::Lines())
            lines.push_back(line.substr(line.find('\t') + 1));
        EXPECT_EQ(lines, expected) << NetReceiveGate::Name(step.state);
    }
    // Nothing loads and no Game Core runs here.
    EXPECT_EQ(NetReceiveGate::Current(), NetReceiveGate::kCanReceive);
}
} // namespace NetSessionCallbacksTests
