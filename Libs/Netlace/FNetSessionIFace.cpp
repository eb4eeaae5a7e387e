/*
 * Creates sessions and links them to their callbacks, finds a session's lobby by id, and holds the
 * default callback answers that need the full session and message types. Create stores the new
 * session in the callbacks' m_pSession, and the defaults below reach the session through that
 * pointer.
 */
#include "Netlace/FNetSessionIFace.h"

#include "Netlace/FNetMessage.h"
#include "Netlace/FNetSession.h"
#include "Netlace/FNetSessionCallbacks.h"
#include "Netlace/NetConnectionMessages.h"
#include "Netlace/NetLaunchMessages.h"
#include "Netlace/NetlaceMgr.h"

FNetSessionIFace::FNetSessionIFace(int32_t sessionID, FNetSessionCallbacks* callbacks)
    : m_iSessionID(sessionID), m_pCallbacks(callbacks)
{
}

FNetSessionIFace::~FNetSessionIFace() = default;

FNetSessionIFace* FNetSessionIFace::Create(int32_t sessionID, FNetSessionCallbacks* callbacks)
{
    auto* session = new FNetSession(sessionID, callbacks);
    if (callbacks)
        callbacks->m_pSession = session;
    return session;
}

FNetLobbyIFace* FNetSessionIFace::GetLobby() const
{
    NetlaceMgr* manager = NetlaceMgr::GetInstance();
    return manager ? manager->FindLobby(m_iLobbyID) : nullptr;
}

void FNetSessionCallbacks::OnApplicationMessage(FNetMessage& message)
{
    message.HandleOnce(m_pSession);
}

void FNetSessionCallbacks::OnPlayerVersionRegistered(int32_t playerID)
{
    // Only the host goes on, so one registration is announced to everyone, not one from each
    // machine.
    if (!m_pSession || !m_pSession->IsHost())
        return;
    NetAppRegister registered(playerID, false);
    m_pSession->BroadcastMessage(registered, true);
}

void FNetSessionCallbacks::OnSnapshotReceived(const uint8_t* /*data*/, uint32_t /*length*/, uint32_t /*loadFlags*/)
{
    if (!m_pSession)
        return;
    // Neither the data nor the length is looked at: the message names only the local player.
    NetSnapshotProcessed processed(m_pSession->GetLocalPlayerID(), false);
    m_pSession->BroadcastMessage(processed, true);
}
