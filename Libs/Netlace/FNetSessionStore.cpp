// The session over the store's peer-to-peer transport: UDP links found by store id through
// the store, and joins that start from a store lobby.
#include "Netlace/FNetSession.h"

#include "Netlace/FNetLobbyIFace.h"
#include "Netlace/FNetMessage.h"
#include "Netlace/NetLog.h"
#include "Netlace/NetlaceMgr.h"

#include "Store/Matchmaking.h"
#include "Store/Steam.h"

namespace
{
constexpr uint32_t kStoreChunkSize = 1200;

// Gives 0 when the store's user interface is not available, the same value that marks a link
// without an id.
uint64_t LocalStoreUser()
{
    ISteamUser* user = SteamUser();
    return user ? user->GetSteamID().ConvertToUint64() : 0;
}
} // namespace

int32_t FNetSession::HostStore(uint16_t port)
{
    // A session that already has a transport is left untouched, settings included.
    if (m_pTransport)
        return 0;
    m_bStoreTransport = true;
    SetLocalSteamID(LocalStoreUser());
    // The chunk size is set by a static call, not on this session, so the failure path below has
    // to reset it as well as the session's own flag.
    FNetMessage::SetChunkSize(kStoreChunkSize);
    const int32_t result = Host(port);
    // The order matters: the address is registered only once Host has returned 1. A session that
    // hosts but cannot be registered is taken down too, since joiners find it by asking the store
    // for its address.
    if (result != 1 || !Store::RegisterTransportAddress(GetPrivateAddress()))
    {
        NetLog::Connection(" Hosting over the store transport failed: the store has no address for us\r\n");
        m_pTransport.reset();
        m_bStoreTransport = false;
        FNetMessage::ResetChunkSize();
        return 0;
    }
    return 1;
}

int32_t FNetSession::JoinStore(uint64_t hostSteamID)
{
    if (m_pTransport)
        return 0;
    // Resolved before any state changes, so an unknown host needs nothing undone.
    const std::string address = Store::ResolveTransportAddress(hostSteamID);
    const CSteamID host(hostSteamID);
    if (address.empty())
    {
        NetLog::Connection(" Joining over the store transport failed: no address for SteamID = %u:%u:%u\r\n",
                           host.GetAccountID(), host.GetUnAccountInstance(), unsigned(host.GetEAccountType()));
        return 0;
    }
    m_bStoreTransport = true;
    SetLocalSteamID(LocalStoreUser());
    FNetMessage::SetChunkSize(kStoreChunkSize);
    const int32_t result = Join(address);
    // 2 means the join is under way. Any other result puts the store settings back and goes to the
    // caller unchanged.
    if (result != 2)
    {
        m_bStoreTransport = false;
        FNetMessage::ResetChunkSize();
        return result;
    }
    // Registered so that the host and the other peers can check and reach this machine.
    Store::RegisterTransportAddress(GetPrivateAddress());
    // The id was used to find this address, so it is recorded directly. RecordClaimedSteamID then
    // leaves this link alone, because its id is no longer 0.
    m_connections[m_iJoinConnectionID].m_steamID = hostSteamID;
    return result;
}

// Accepts a claimed id only when the store's address for it equals the link's public address. If
// the store has the id at address A and the claim comes over a link from B, the claim is logged
// and the id stays 0, so a later claim on that link is still checked.
void FNetSession::RecordClaimedSteamID(int32_t connectionID, uint64_t steamID)
{
    FNetConnectionInfo& info = m_connections[connectionID];
    if (info.m_steamID != 0)
        return; // a link keeps the first id it was given
    // Any peer can claim any id: it counts only where the store has it at this link's address.
    const std::string registered = Store::ResolveTransportAddress(steamID);
    // The empty test is needed on its own: without it, an id unknown to the store would match a
    // link whose public address is empty.
    if (registered.empty() || registered != info.m_szPublicAddress)
    {
        const CSteamID claimed(steamID);
        NetLog::Connection(" Connection %d claims SteamID = %u:%u:%u, which the store does not know at %s\r\n",
                           connectionID, claimed.GetAccountID(), claimed.GetUnAccountInstance(),
                           unsigned(claimed.GetEAccountType()), info.m_szPublicAddress.c_str());
        return;
    }
    info.m_steamID = steamID;
}

// Only starts entering the lobby and opens no link to the host. ConnectToSession does that once it
// is given the lobby's event.
int32_t FNetSession::JoinViaLobby(uint64_t steamLobbyID)
{
    NetlaceMgr* manager = NetlaceMgr::GetInstance();
    FNetLobbyIFace* lobby = manager ? manager->FindLobby(m_iLobbyID) : nullptr;
    if (!lobby || (lobby->m_iLobbyType != 2 && lobby->m_iLobbyType != 3))
    {
        NetLog::Connection(" Network session join failed.  Incorrect lobby type (%i) for joining games by SteamID.\r\n",
                           lobby ? lobby->m_iLobbyType : -1);
        return kNetResultFailed;
    }
    const int32_t handle = lobby->AddKnownID(steamLobbyID);
    const int32_t result = lobby->JoinGame(handle);
    // Every result other than under way is reduced to failed, so callers have two outcomes to
    // handle.
    return result == kNetResultUnderWay ? kNetResultUnderWay : kNetResultFailed;
}

void FNetSession::ConnectToSession(int32_t lobbyID, int32_t event, int32_t result)
{
    if (event != 2 || IsHost() || m_pTransport)
        return; // the host's own lobby, or a session already under way
    NetlaceMgr* manager = NetlaceMgr::GetInstance();
    FNetLobbyIFace* lobby = manager ? manager->FindLobby(lobbyID) : nullptr;
    if (!lobby || result != 1)
    {
        NetLog::Connection(" Could not enter the lobby of the game (%i)\r\n", result);
        OnJoinFailed();
        return;
    }
    uint64_t entered = 0;
    // The id starts at 0, so if the lobby fills nothing in, the host below is also 0 and the join
    // fails without a connection attempt.
    lobby->GetSteamLobbyID(entered);
    // A lobby is reached through its owner; a game server is reached directly.
    uint64_t host = entered;
    if (CSteamID(entered).IsLobby())
    {
        ISteamMatchmaking* matchmaking = SteamMatchmaking();
        host = matchmaking ? matchmaking->GetLobbyOwner(CSteamID(entered)).ConvertToUint64() : 0;
    }
    // JoinStore returns 2 when the join has started. Its other results, including 0 for an address
    // that cannot be resolved, end in OnJoinFailed.
    if (host == 0 || JoinStore(host) != 2)
        OnJoinFailed();
}

void FNetSession::UpdateStoreAuthentication()
{
    // Waits until there is a join link and the local player has an id, so it can be called
    // repeatedly before that.
    if (m_bAuthenticationSent || m_iJoinConnectionID <= 0 || GetLocalPlayerID() < 0)
        return;
    // Set before the lobby is looked up, so the request is tried once: if no lobby is found, later
    // calls do not try again.
    m_bAuthenticationSent = true;
    NetlaceMgr* manager = NetlaceMgr::GetInstance();
    if (FNetLobbyIFace* lobby = manager ? manager->FindLobby(m_iLobbyID) : nullptr)
        lobby->SendAuthenticationRequest(m_iJoinConnectionID);
}

void FNetSession::ReleaseStoreAuthentication(int32_t connectionID)
{
    NetlaceMgr* manager = NetlaceMgr::GetInstance();
    if (FNetLobbyIFace* lobby = manager ? manager->FindLobby(m_iLobbyID) : nullptr)
        lobby->ReleaseServerAuthentication(connectionID);
}
