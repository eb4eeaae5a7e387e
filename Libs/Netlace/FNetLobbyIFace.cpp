/*
 * Finds the lobby's session through the manager, by id and at the moment of use, and passes room
 * events to that session first, then to the application's callbacks.
 */
#include "Netlace/FNetLobbyIFace.h"

#include "Netlace/FNetSession.h"
#include "Netlace/NetlaceMgr.h"
#include "Netlace/Steam/SteamServerEntry.h"

FNetLobbyIFace::FNetLobbyIFace(int32_t lobbyID, FNetLobbyCallbacks* callbacks, int32_t lobbyType)
    : m_iLobbyID(lobbyID), m_iLobbyType(lobbyType), m_pCallbacks(callbacks)
{
}

FNetLobbyIFace::~FNetLobbyIFace() = default;

FNetSession* FNetLobbyIFace::GetSession() const
{
    NetlaceMgr* manager = NetlaceMgr::GetInstance();
    return manager ? manager->FindNetSession(m_iSessionID) : nullptr;
}

void FNetLobbyIFace::NotifyRoomEvent(int32_t lobbyID, int32_t event, int32_t result)
{
    if (FNetSession* session = GetSession())
        session->ConnectToSession(lobbyID, event, result);
    if (m_pCallbacks)
        m_pCallbacks->OnJoinRoomResult(lobbyID, event, result);
}

bool FNetLobbyIFace::AddServerEntry(int32_t /*searchType*/, FSteamServerEntry* entry)
{
    // Ownership came with the call, so the base, which keeps no list, must free the entry itself.
    delete entry;
    return false;
}
