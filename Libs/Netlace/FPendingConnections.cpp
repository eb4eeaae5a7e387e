/*
 * Works through a queue of peer links one at a time: only the front attempt is being connected,
 * and those behind it wait. StartFront opens the link, Update times it, and OnAttemptFailed moves
 * on to the private address or reports the peer to the host. A reported attempt stays at the front
 * and holds up the queue until FinishCurrentAttempt removes it and starts the next one.
 */
#include "Netlace/FPendingConnections.h"

#include "Store/Matchmaking.h"

#include "Netlace/FNetPlayerManager.h"
#include "Netlace/FNetSession.h"
#include "Netlace/FNetSessionCallbacks.h"
#include "Netlace/NetConnectionMessages.h"
#include "Netlace/NetLog.h"
#include "Netlace/NetPlayerMessages.h"
#include "Netlace/Transport/FNetTransport.h"
#include "Netlace/Transport/TransportSettings.h"
#include "Platform/Time.h"

namespace
{
// Each address of a peer gets this long to answer.
constexpr double kAttemptSeconds = 3.0;
} // namespace

void FPendingConnections::ConnectToPeer(int32_t playerID, const std::string& publicAddress,
                                        const std::string& privateAddress)
{
    FPendingAttempt attempt;
    attempt.m_iPlayerID = playerID;
    attempt.m_szPublicAddress = publicAddress;
    attempt.m_szPrivateAddress = privateAddress;
    m_attempts.push_back(attempt);
    NetLog::Connection(" Connecting to player %d at %s (private %s)\r\n", playerID, publicAddress.c_str(),
                       privateAddress.c_str());
    // A size of 1 means the queue was empty, so nothing else will start this attempt. Later ones
    // are started by FinishCurrentAttempt.
    if (m_attempts.size() == 1)
        StartFront(Platform::GetSeconds());
}

// Both address strings stay empty, since StartFront asks the store for the address. With the
// private way marked as tried, a failure goes straight to the host.
void FPendingConnections::ConnectToSteamPeer(int32_t playerID, uint64_t steamID)
{
    FPendingAttempt attempt;
    attempt.m_iPlayerID = playerID;
    attempt.m_steamID = steamID;
    attempt.m_bTriedPrivate = true; // one way only
    m_attempts.push_back(attempt);
    const CSteamID peer(steamID);
    NetLog::Connection(" Connecting to player %d by SteamID = %u:%u:%u\r\n", playerID, peer.GetAccountID(),
                       peer.GetUnAccountInstance(), unsigned(peer.GetEAccountType()));
    if (m_attempts.size() == 1)
        StartFront(Platform::GetSeconds());
}

FPendingAttempt* FPendingConnections::FindAttemptByConnection(int32_t connectionID)
{
    // Waiting attempts all hold -1, so the check for a positive id keeps a lookup of -1 from
    // matching one of them.
    for (FPendingAttempt& attempt : m_attempts)
        if (attempt.m_iConnectionID == connectionID && connectionID > 0)
            return &attempt;
    return nullptr;
}

void FPendingConnections::FinishCurrentAttempt(bool success)
{
    if (m_attempts.empty())
        return;
    // A copy, because pop_front destroys the element and its player and link ids are still needed
    // below.
    const FPendingAttempt attempt = m_attempts.front();
    m_attempts.pop_front();
    if (!success)
    {
        // Given up: the join no longer counts on that peer.
        NetLog::Connection(" Giving up on player %d\r\n", attempt.m_iPlayerID);
        if (attempt.m_iConnectionID > 0 && m_session.GetTransport())
            m_session.GetTransport()->Disconnect(attempt.m_iConnectionID);
        FNetPlayerManager* players = m_session.GetPlayerManager();
        // The peer given up may have been the last one awaited. With 3 expected and 2 registered,
        // the count drops to 2, which matches, so this machine announces itself and the callbacks
        // are told. Setting the count to 0 then keeps a later failure from doing this again.
        if (players->m_iExpectedPlayers >= 1)
        {
            --players->m_iExpectedPlayers;
            if (players->m_iExpectedPlayers == static_cast<int32_t>(players->GetPlayerCount()))
            {
                NetRegister announce(NetRegister::GetVersion());
                m_session.BroadcastMessage(announce, true);
                players->m_iExpectedPlayers = 0;
                if (FNetSessionCallbacks* callbacks = m_session.GetCallbacks())
                    callbacks->OnAllPlayersRegistered();
            }
        }
    }
    if (!m_attempts.empty())
        StartFront(Platform::GetSeconds());
}

void FPendingConnections::OnAttemptFailed()
{
    if (m_attempts.empty())
        return;
    FPendingAttempt& attempt = m_attempts.front();
    // The private address is worth a try only if there is one and it differs from the public
    // address that has just failed.
    if (!attempt.m_bTriedPrivate && !attempt.m_szPrivateAddress.empty() &&
        attempt.m_szPrivateAddress != attempt.m_szPublicAddress)
    {
        // Must be set before StartFront, which chooses the address by it and may call back into
        // this method at once. The flag then leads to the host report, so the two cannot call each
        // other endlessly.
        attempt.m_bTriedPrivate = true;
        if (attempt.m_iConnectionID > 0 && m_session.GetTransport())
            m_session.GetTransport()->Disconnect(attempt.m_iConnectionID);
        attempt.m_iConnectionID = -1;
        StartFront(Platform::GetSeconds());
        return;
    }
    // Both ways failed: the host relays, or tells us the peer is gone.
    NetLog::Connection(" Connection to player %d failed\r\n", attempt.m_iPlayerID);
    if (attempt.m_iConnectionID > 0 && m_session.GetTransport())
        m_session.GetTransport()->Disconnect(attempt.m_iConnectionID);
    attempt.m_iConnectionID = -1;
    // The negative start also stops Update, which would otherwise see the link id of -1 and start
    // the attempt again on each call.
    attempt.m_fStarted = -1.0; // waiting for the host's answer
    NetPeerFailure failure(attempt.m_iPlayerID);
    m_session.SendToPlayer(failure, m_session.GetHostPlayerID(), true);
}

void FPendingConnections::Update(double now)
{
    if (m_attempts.empty())
        return;
    FPendingAttempt& attempt = m_attempts.front();
    if (attempt.m_fStarted < 0.0)
        return;
    if (attempt.m_iConnectionID == -1)
        StartFront(now);
    else if (now - attempt.m_fStarted > kAttemptSeconds)
        OnAttemptFailed();
}

// The queue must not be empty; the callers check this or have just added an attempt.
void FPendingConnections::StartFront(double now)
{
    FPendingAttempt& attempt = m_attempts.front();
    attempt.m_fStarted = now;
    FNetTransport* transport = m_session.GetTransport();
    const std::string& address = attempt.m_bTriedPrivate ? attempt.m_szPrivateAddress : attempt.m_szPublicAddress;
    // The test deny list stands for two machines that cannot reach each other.
    if (Netlace::GetTransportSettings().IsDenied(m_session.GetLocalPlayerID(), attempt.m_iPlayerID))
    {
        NetLog::Connection(" Connection attempt to player %d denied\r\n", attempt.m_iPlayerID);
        // A denial applies to the pair of players, not to one address, so the private address is
        // skipped and the host is told at once.
        attempt.m_bTriedPrivate = true;
        attempt.m_iConnectionID = -1;
        OnAttemptFailed();
        return;
    }
    // A store peer is reached at the address the store has registered for it.
    const std::string target = attempt.m_steamID != 0 ? Store::ResolveTransportAddress(attempt.m_steamID) : address;
    attempt.m_iConnectionID = transport ? transport->Connect(target, m_session.GetJoinRecord()) : -1;
    if (attempt.m_iConnectionID >= 0 && attempt.m_steamID != 0)
        m_session.GetConnectionInfo(attempt.m_iConnectionID).m_steamID = attempt.m_steamID;
    // No link was opened, so the next step is taken now instead of after the time limit.
    if (attempt.m_iConnectionID == -1)
    {
        NetLog::Connection(" Connection attempt to player %d at \"%s\" failed: not a usable address\r\n",
                           attempt.m_iPlayerID, target.c_str());
        OnAttemptFailed();
    }
}
