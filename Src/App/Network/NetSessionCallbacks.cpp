#include "App/Network/NetSessionCallbacks.h"

#include "Events/Events_Base.h"
#include "Netlace/FNetPlayerManager.h"
#include "Netlace/FNetSession.h"
#include "Store/Steam.h"

namespace
{
int32_t AppID()
{
    ISteamUtils* utils = SteamUtils();
    return utils ? static_cast<int32_t>(utils->GetAppID()) : -1;
}
} // namespace

int32_t NetSessionCallbacks::ChoosePlayerSlot(const std::string&, bool)
{
    for (int32_t id = 0; id < kNetMaxPlayers; ++id)
        if (!m_pSession || !m_pSession->FindPlayer(id))
            return id;
    return -1;
}

void NetSessionCallbacks::PlayerConnected(int32_t playerID)
{
    if (auto record = Events::Queue<LocalMachineEvent::MultiplayerPlayerConnected>())
        record->m_iValue = playerID;
}

void NetSessionCallbacks::OnPlayerRemoved(int32_t playerID)
{
    Events::Raise<LocalMachineEvent::MultiplayerPrePlayerDisconnected>();
    if (auto record = Events::Queue<LocalMachineEvent::MultiplayerPostPlayerDisconnected>())
        record->m_iValue = playerID;
}

void NetSessionCallbacks::OnGameAbandoned(int32_t reason)
{
    if (auto record = Events::Queue<LocalMachineEvent::MultiplayerGameAbandoned>())
        record->m_uValue = static_cast<uint32_t>(reason);
}

void NetSessionCallbacks::OnLastPlayer()
{
    Events::Queue<LocalMachineEvent::MultiplayerGameLastPlayer>();
}

void NetSessionCallbacks::OnHostMigrated(int32_t newHostID, int32_t)
{
    if (auto record = Events::Queue<LocalMachineEvent::MultiplayerHostMigrated>())
        record->m_uValue = static_cast<uint32_t>(newHostID);
}

void NetSessionCallbacks::OnGameSyncComplete()
{
    Events::Queue<LocalMachineEvent::GameSyncComplete>();
}

bool NetSessionCallbacks::IsGameLaunched()
{
    return m_pSession && m_pSession->IsLaunched();
}

int32_t NetSessionCallbacks::GetSteamAppID()
{
    return AppID();
}

int32_t NetLobbyCallbacks::GetSteamAppID()
{
    return AppID();
}
