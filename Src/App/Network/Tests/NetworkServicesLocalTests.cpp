// Network's filler of NetworkServices: each member answers, records and raises what the
// network call it replaces does, with no manager and with a manager whose stand-in hosts.
#include "App/GameCoreSupport/NetworkServices.h"
#include "App/Network/NetAppMessages.h"
#include "App/Network/NetworkManager.h"
#include "App/Network/NetworkServicesLocal.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Netlace/FGameSyncManager.h"
#include "Platform/StandInTrace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
using App::NetworkServices;

const uint8_t kNetworkServicesPayload[] = {0x01, 0xAB, 0x00, 0x7F};

// One face member and the call it replaces, each giving its answer as text.
struct NetworkMemberRow
{
    const char* name;
    std::string (*viaFace)(NetworkServices& services);
    std::string (*viaCall)();
};

std::string Address(const void* pointer)
{
    return std::to_string(reinterpret_cast<uintptr_t>(pointer));
}

const NetworkMemberRow kNetworkMemberRows[] = {
    {"BroadcastPlayerInfo",
     [](NetworkServices& s)
     {
         s.BroadcastPlayerInfo(2);
         return std::string();
     },
     []
     {
         NetPlayerInfo message(2);
         NetworkManager::BroadcastMessage(message);
         return std::string();
     }},
    {"BroadcastGameCoreMessage",
     [](NetworkServices& s)
     {
         s.BroadcastGameCoreMessage(kNetworkServicesPayload, 4);
         return std::string();
     },
     []
     {
         NetGameCoreMessage message(kNetworkServicesPayload, 4);
         NetworkManager::BroadcastMessage(message);
         return std::string();
     }},
    {"BroadcastGameCoreMessage of no payload",
     [](NetworkServices& s)
     {
         s.BroadcastGameCoreMessage(nullptr, 0);
         return std::string();
     },
     []
     {
         NetGameCoreMessage message(nullptr, 0);
         NetworkManager::BroadcastMessage(message);
         return std::string();
     }},
    {"SendGameCoreMessage",
     [](NetworkServices& s)
     {
         s.SendGameCoreMessage(kNetworkServicesPayload, 4, 4, 1);
         return std::string();
     },
     []
     {
         NetGameCoreMessage message(kNetworkServicesPayload, 4);
         NetSessionStandIn::SendToPlayer(message, 4, 1);
         return std::string();
     }},
    {"IsHost", [](NetworkServices& s) { return std::to_string(s.IsHost()); },
     [] { return std::to_string(NetworkManager::IsHost()); }},
    {"GetLocalPlayerID", [](NetworkServices& s) { return std::to_string(s.GetLocalPlayerID()); },
     [] { return std::to_string(NetworkManager::GetLocalPlayerID()); }},
    {"GetHostPlayerID", [](NetworkServices& s) { return std::to_string(s.GetHostPlayerID()); },
     [] { return std::to_string(NetworkManager::GetHostPlayerID()); }},
    {"GetPlayerName",
     [](NetworkServices& s)
     {
         std::string name = "stale";
         s.GetPlayerName(name, false);
         return name;
     },
     []
     {
         std::string name = "stale";
         NetworkManager::GetPlayerName(name, false);
         return name;
     }},
    {"GetPlayerName in the LAN form",
     [](NetworkServices& s)
     {
         std::string name = "stale";
         s.GetPlayerName(name, true);
         return name;
     },
     []
     {
         std::string name = "stale";
         NetworkManager::GetPlayerName(name, true);
         return name;
     }},
    {"HostGame",
     [](NetworkServices& s)
     {
         s.HostGame(0);
         return std::string();
     },
     []
     {
         NetworkManager::HostGame(0);
         return std::string();
     }},
    {"HostGame of another server type",
     [](NetworkServices& s)
     {
         s.HostGame(2);
         return std::string();
     },
     []
     {
         NetworkManager::HostGame(2);
         return std::string();
     }},
    {"LeaveGame", [](NetworkServices& s) { return std::to_string(s.LeaveGame()); },
     [] { return std::to_string(NetworkManager::LeaveGame()); }},
    {"StartGameSyncCheck",
     [](NetworkServices& s)
     {
         s.StartGameSyncCheck();
         return std::string();
     },
     []
     {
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
        Events::Subscribe<LocalMachineEvent::LeaveGameComplete, &NetworkEventCounts::OnLeaveComplete>(
            &m_events);
        Events::Subscribe<LocalMachineEvent::GameSyncComplete, &NetworkEventCounts::OnSyncComplete>(
            &m_events);
        Platform::StandInTrace::Enable();
        NetworkManager::ClearMessagesForTests();
        App::NetworkServicesLocal::Install();
    }
    void TearDown() override
    {
        App::NetworkServicesLocal::Remove();
        NetworkManager::Destroy();
        NetworkManager::SetHostForTests(true);
        NetworkManager::SetLocalPlayerIDForTests(-1);
        NetworkManager::SetHostPlayerIDForTests(-1);
        NetworkManager::SetPlayerNameForTests(nullptr);
        NetworkManager::ClearMessagesForTests();
        Platform::StandInTrace::Disable();
        Events::DestroySystems();
    }

    // The answer, the trace lines, the messages sent and the events raised, as one text.
    std::string Outcome(const std::string& answer)
    {
        EventSystem_LocalMachine::Publish();
        std::string text = answer + "\n";
        for (const std::string& line : Platform::StandInTrace::Take())
            text += "trace " + line + "\n";
        for (const NetMessageRecord& record : NetworkManager::GetMessagesForTests())
            text += "sent " + record.kind + " " + std::to_string(record.player) + "\n";
        NetworkManager::ClearMessagesForTests();
        text += "left " + std::to_string(m_events.leaveCompletes) + " synced " +
                std::to_string(m_events.syncCompletes);
        m_events = {};
        return text;
    }

    void ExpectMembersAnswerAsTheCalls()
    {
        NetworkServices* services = NetworkServices::Get();
        ASSERT_NE(services, nullptr);
        for (const NetworkMemberRow& row : kNetworkMemberRows)
        {
            const std::string viaFace = Outcome(row.viaFace(*services));
            const std::string viaCall = Outcome(row.viaCall());
            EXPECT_EQ(viaFace, viaCall) << row.name;
        }
    }

    NetworkEventCounts m_events;
};

TEST_F(NetworkServicesLocalTest, InstalledUntilRemoved)
{
    EXPECT_NE(NetworkServices::Get(), nullptr);
    App::NetworkServicesLocal::Remove();
    EXPECT_EQ(NetworkServices::Get(), nullptr);
}

TEST_F(NetworkServicesLocalTest, MembersAnswerAsTheCallsWithoutAManager)
{
    ASSERT_EQ(NetworkManager::Get(), nullptr);
    ExpectMembersAnswerAsTheCalls();
}

TEST_F(NetworkServicesLocalTest, MembersAnswerAsTheCallsOfAHostingStandIn)
{
    NetworkManager* manager = NetworkManager::Create();
    ASSERT_NE(manager, nullptr);
    manager->SetResultForTests(NetworkManager::Call::LeaveGame, NETRESULT_OK);
    NetworkManager::SetHostForTests(true);
    NetworkManager::SetLocalPlayerIDForTests(3);
    NetworkManager::SetHostPlayerIDForTests(2);
    NetworkManager::SetPlayerNameForTests("Ilse");
    ExpectMembersAnswerAsTheCalls();

    NetworkManager::SetHostForTests(false);
    EXPECT_FALSE(NetworkServices::Get()->IsHost());
}
} // namespace
