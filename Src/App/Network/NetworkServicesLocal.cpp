#include "App/Network/NetworkServicesLocal.h"

#include "App/Network/GameSyncManagerStandIn.h"
#include "App/Network/NetworkManager.h"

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
    NetworkManager::BroadcastMessage(NetGameCoreMessage(data, size));
}

void NetworkServicesLocal::SendGameCoreMessage(const void* data, uint32_t size, int32_t playerNetworkId,
                                               int32_t flag)
{
    NetSessionStandIn::SendToPlayer(NetGameCoreMessage(data, size), playerNetworkId, flag);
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
    FGameSyncManager::StartGameSyncCheck();
}

void* NetworkServicesLocal::GetGameSyncManager()
{
    return FGameSyncManager::Get();
}

void* NetworkServicesLocal::GetAutoArchiveFactory()
{
    return FAutoArchiveFactory::Get();
}
} // namespace App
