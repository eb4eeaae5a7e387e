#include "Netlace/FNetSessionIFace.h"

#include "Netlace/FNetMessage.h"
#include "Netlace/FNetSession.h"
#include "Netlace/FNetSessionCallbacks.h"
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
