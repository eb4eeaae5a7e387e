// Network's filler of NetworkServices: each member answers, sends and raises what the network
// call it replaces does, with no manager and in a hosted game.
#include "App/GameCoreSupport/Context/NetworkServices.h"
#include "App/Network/NetAppMessages.h"
#include "App/Network/NetworkManager.h"
#include "App/Network/NetworkServicesLocal.h"
#include "App/Network/Tests/NetTestSession.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Netlace/FGameSyncManager.h"
#include "Netlace/FNetPlayerManager.h"
#include "Netlace/FNetSession.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
using App::NetworkServices;

// Each row of a table is run twice, once through the NetworkServices face and once through the
// direct network call, and the two outcomes must be equal. An outcome is one text made of the
// returned answer, the messages sent and the counts of two local-machine events. Outcome()
// publishes the queue and then empties the records, so the second run does not inherit the first
// one's results. The table is used once with no manager and once in a hosted game, where
// HostAgain() puts a session back if the run before ended it.
const uint8_t kNetworkServicesPayload[] = {0x01, 0xAB, 0x00, 0x7F};

// One face member and the call it replaces, each giving its answer as text.
struct NetworkMemberRow
{
    const char* name;
    // Plain function pointers take only lambdas without captures, so a row cannot keep state
    // between its two runs.
    std::string (*viaFace)(NetworkServices& services);
    std::string (*viaCall)();
};

// Comparing addresses as text demands the very same object from both sides, not merely an equal
// one.
std::string Address(const void* pointer)
{
    return std::to_string(reinterpret_cast<uintptr_t>(pointer));
}

// Rows whose call returns nothing answer with an empty string, so their comparison rests on the
// sends and events alone.
const NetworkMemberRow kNetworkMemberRows[] = {
    {"BroadcastPlayerInfo",
     [](NetworkServices& s) {
         s.BroadcastPlayerInfo(2);
         return std::string();
     },
     [] {
         NetPlayerInfo message(2);
         NetworkManager::BroadcastMessage(message);
         return std::string();
     }},
    {"BroadcastGameCoreMessage",
     [](NetworkServices& s) {
         s.BroadcastGameCoreMessage(kNetworkServicesPayload, 4);
         return std::string();
     },
     [] {
         NetGameCoreMessage message(kNetworkServicesPayload, 4);
         NetworkManager::BroadcastMessage(message);
         return std::string();
     }},
    {"BroadcastGameCoreMessage of no payload",
     [](NetworkServices& s) {
         s.BroadcastGameCoreMessage(nullptr, 0);
         return std::string();
     },
     [] {
         NetGameCoreMessage message(nullptr, 0);
         NetworkManager::BroadcastMessage(message);
         return std::string();
     }},
    {"SendGameCoreMessage",
     [](NetworkServices& s) {
         // The first 4 is the payload length and the second is the receiving player. The final 1
         // has no counterpart in the direct call, so it must make no difference to the outcome.
         s.SendGameCoreMessage(kNetworkServicesPayload, 4, 4, 1);
         return std::string();
     },
     [] {
         NetGameCoreMessage message(kNetworkServicesPayload, 4);
         NetworkManager::SendToPlayer(message, 4);
         return std::string();
     }},
    {"IsHost", [](NetworkServices& s) { return std::to_string(s.IsHost()); },
     [] { return std::to_string(NetworkManager::IsHost()); }},
    {"GetLocalPlayerID", [](NetworkServices& s) { return std::to_string(s.GetLocalPlayerID()); },
     [] { return std::to_string(NetworkManager::GetLocalPlayerID()); }},
    {"GetHostPlayerID", [](NetworkServices& s) { return std::to_string(s.GetHostPlayerID()); },
     [] { return std::to_string(NetworkManager::GetHostPlayerID()); }},
    {"GetPlayerName",
     [](NetworkServices& s) {
         // The starting text shows whether the name was written: if only one side left it alone,
         // "stale" would differ from the other side's name.
         std::string name = "stale";
         s.GetPlayerName(name, false);
         return name;
     },
     [] {
         std::string name = "stale";
         NetworkManager::GetPlayerName(name, false);
         return name;
     }},
    {"GetPlayerName in the LAN form",
     [](NetworkServices& s) {
         std::string name = "stale";
         s.GetPlayerName(name, true);
         return name;
     },
     [] {
         std::string name = "stale";
         NetworkManager::GetPlayerName(name, true);
         return name;
     }},
    {"HostGame",
     [](NetworkServices& s) {
         // This form only asks for a game to be hosted when a load ends. No load-end event is
         // published here, so neither side is expected to host at once.
         s.HostGame(0);
         return std::string();
     },
     [] {
         NetworkManager::HostGame(0);
         return std::string();
     }},
    {"HostGame of another server type",
     [](NetworkServices& s) {
         s.HostGame(2);
         return std::string();
     },
     [] {
         NetworkManager::HostGame(2);
         return std::string();
     }},
    {"LeaveGame", [](NetworkServices& s) { return std::to_string(s.LeaveGame()); },
     [] { return std::to_string(NetworkManager::LeaveGame()); }},
    {"StartGameSyncCheck",
     [](NetworkServices& s) {
         s.StartGameSyncCheck();
         return std::string();
     },
     [] {
         // Without a session the check is over at once: one GameSyncComplete at the publish.
         Events::Queue<LocalMachineEvent::GameSyncComplete>();
         return std::string();
     }},
    {"GetGameSyncManager", [](NetworkServices& s) { return Address(s.GetGameSyncManager()); },
     [] { return Address(FGameSyncManager::CreateInstance()); }},
    {"GetAutoArchiveFactory", [](NetworkServices& s) { return Address(s.GetAutoArchiveFactory()); },
     [] { return Address(NetworkManager::GetAutoArchiveFactory()); }},
};

struct NetworkEventCounts
{
    int32_t leaveCompletes = 0;
    int32_t syncCompletes = 0;
    void OnLeaveComplete(const void*) { ++leaveCompletes; }
    void OnSyncComplete(const void*) { ++syncCompletes; }
};

class NetworkServicesLocalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LocalMachineEventSystem::RegisterEvents();
        Events::Subscribe<LocalMachineEvent::LeaveGameComplete, &NetworkEventCounts::OnLeaveComplete>(&m_events);
        Events::Subscribe<LocalMachineEvent::GameSyncComplete, &NetworkEventCounts::OnSyncComplete>(&m_events);
        App::NetworkServicesLocal::Install();
    }
    void TearDown() override
    {
        // Remove() must bear a second call, because one test has already removed the services by
        // the time this runs.
        App::NetworkServicesLocal::Remove();
        // Destroy() also runs after tests that never made a manager.
        NetworkManager::Destroy();
        Events::DestroySystems();
    }

    // The answer, the messages sent and the events raised, as one text.
    std::string Outcome(const std::string& answer)
    {
        // Queued events reach the counters only here, so this must come before the text is built.
        // A sync check without a session gives an empty answer, then "left 0 synced 1".
        EventSystem_LocalMachine::Publish();
        std::string text = answer + "\n";
        for (const std::string& line : m_sent.Take())
            text += "sent " + line + "\n";
        text += "left " + std::to_string(m_events.leaveCompletes) + " synced " + std::to_string(m_events.syncCompletes);
        // The counters are reset in place; the subscriptions point at this object, so it must stay
        // at the same address.
        m_events = {};
        return text;
    }

    // In a hosted game each call starts from the same session: a client (player 0) of host 2,
    // with a player 4 on another machine.
    void HostAgain()
    {
        NetworkManager* manager = NetworkManager::Get();
        // A session still in place is kept as it is; a new one is made only at first use or after
        // a row such as LeaveGame has ended it.
        if (manager && manager->IsInSession())
            return;
        FNetSession* session = NetTestSession::HostHotSeat(m_sent);
        ASSERT_NE(session, nullptr);
        // This comes after hosting, which makes the local player the host. Different IDs, 0 and 2,
        // make IsHost() false and expose a mix-up of local and host.
        NetTestSession::SetPlayerIDs(*session, 0, 2);
        // Player 4 gives the direct send a receiver; without one there would be no "3@4" to
        // compare.
        ASSERT_GE(session->GetPlayerManager()->AddPlayer(9, nullptr, 4), 0);
        // Drops the sends made while setting up, so that the next outcome holds only the row's
        // own.
        m_sent.Take();
        m_events = {};
    }

    void ExpectMembersAnswerAsTheCalls(bool hosted)
    {
        NetworkServices* services = NetworkServices::Get();
        ASSERT_NE(services, nullptr);
        for (const NetworkMemberRow& row : kNetworkMemberRows)
        {
            // A game with a session runs its own check (the manager's flow tests cover it).
            if (hosted && std::string(row.name) == "StartGameSyncCheck")
                continue;
            if (hosted)
                HostAgain();
            const std::string viaFace = Outcome(row.viaFace(*services));
            // The face's run may have ended the session, as LeaveGame does, and the direct call
            // needs the same starting point.
            if (hosted)
                HostAgain();
            const std::string viaCall = Outcome(row.viaCall());
            EXPECT_EQ(viaFace, viaCall) << row.name;
        }
    }

    NetworkEventCounts m_events;
    NetTestSession::SentMessages m_sent;
};

TEST_F(NetworkServicesLocalTest, InstalledUntilRemoved)
{
    EXPECT_NE(NetworkServices::Get(), nullptr);
    App::NetworkServicesLocal::Remove();
    EXPECT_EQ(NetworkServices::Get(), nullptr);
}

TEST_F(NetworkServicesLocalTest, MembersAnswerAsTheCallsWithoutAManager)
{
    // The manager is a global instance, so this guards against one left over from an earlier test.
    ASSERT_EQ(NetworkManager::Get(), nullptr);
    ExpectMembersAnswerAsTheCalls(false);
}

TEST_F(NetworkServicesLocalTest, MembersAnswerAsTheCallsOfAHostedGame)
{
    HostAgain();
    // The ids and the sends are the session's, so a member that mixed them up would show.
    NetworkServices* services = NetworkServices::Get();
    EXPECT_FALSE(services->IsHost());
    EXPECT_EQ(services->GetLocalPlayerID(), 0);
    EXPECT_EQ(services->GetHostPlayerID(), 2);
    services->SendGameCoreMessage(kNetworkServicesPayload, 4, 4, 1);
    services->BroadcastPlayerInfo(2);
    // The send to player 4 is recorded as "3@4". The broadcast leaves two entries: "1" for the
    // broadcast itself and "1@4" for its delivery to player 4.
    EXPECT_EQ(m_sent.Take(), (std::vector<std::string>{"3@4", "1", "1@4"}));
    ExpectMembersAnswerAsTheCalls(true);
}
} // namespace
