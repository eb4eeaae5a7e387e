#include "App/Network/NetworkServicesLocal.h"

#include "App/Network/NetAppMessages.h"
#include "App/Network/NetworkManager.h"
#include "AutoVariable/FAutoArchiveFactory.h"
#include "Events/Events_Base.h"
#include "Netlace/FGameSyncManager.h"

namespace App
{
namespace
{
NetworkServicesLocal g_local;
} // namespace

void NetworkServicesLocal::Install()
{
    NetworkServices::Install(&g_local);
}

void NetworkServicesLocal::Remove()
{
    if (NetworkServices::Get() == &g_local)
        NetworkServices::Install(nullptr);
}

void NetworkServicesLocal::BroadcastPlayerInfo(int32_t slot)
{
    NetPlayerInfo message(slot);
    NetworkManager::BroadcastMessage(message);
}

void NetworkServicesLocal::BroadcastGameCoreMessage(const void* data, uint32_t size)
{
    NetGameCoreMessage message(data, size);
    NetworkManager::BroadcastMessage(message);
}

void NetworkServicesLocal::SendGameCoreMessage(const void* data, uint32_t size, int32_t playerNetworkId, int32_t flag)
{
    (void)flag; // every game-core message goes reliably
    NetGameCoreMessage message(data, size);
    NetworkManager::SendToPlayer(message, playerNetworkId);
}

bool NetworkServicesLocal::IsHost()
{
    return NetworkManager::IsHost();
}

int32_t NetworkServicesLocal::GetLocalPlayerID()
{
    return NetworkManager::GetLocalPlayerID();
}

int32_t NetworkServicesLocal::GetHostPlayerID()
{
    return NetworkManager::GetHostPlayerID();
}

void NetworkServicesLocal::GetPlayerName(std::string& text, bool lanForm)
{
    NetworkManager::GetPlayerName(text, lanForm);
}

void NetworkServicesLocal::HostGame(int32_t serverType)
{
    NetworkManager::HostGame(serverType);
}

int32_t NetworkServicesLocal::LeaveGame()
{
    return NetworkManager::LeaveGame();
}

void NetworkServicesLocal::StartGameSyncCheck()
{
    FGameSyncManager* sync = FGameSyncManager::Get();
    if (sync && sync->HasSession())
    {
        sync->StartGameSyncCheck();
        return;
    }
    // A game without a session has no peer to compare archives with: its check ends at once,
    // at the next publish, so that the turn goes on.
    Events::Queue<LocalMachineEvent::GameSyncComplete>();
}

void* NetworkServicesLocal::GetGameSyncManager()
{
    // One per process; the gameplay library may ask before the network manager is set up.
    return FGameSyncManager::CreateInstance();
}

void* NetworkServicesLocal::GetAutoArchiveFactory()
{
    return NetworkManager::GetAutoArchiveFactory();
}
} // namespace App
