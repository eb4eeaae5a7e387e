#pragma once
// The application's store callbacks: overlay, lobby and rich-presence join requests, server
// connection and friends' changes become events. Registered while the object lives; the
// store delivers them only inside SteamAPI_RunCallbacks, on the main thread.
#include "Store/Steam.h"

namespace App
{
class SteamCallbacks
{
public:
    SteamCallbacks();

    void OnOverlayActivated(GameOverlayActivated_t* callback);
    void OnLobbyJoinRequested(GameLobbyJoinRequested_t* callback);
    void OnServersConnected(SteamServersConnected_t* callback);
    void OnServersDisconnected(SteamServersDisconnected_t* callback);
    void OnPersonaStateChange(PersonaStateChange_t* callback);
    void OnFriendRichPresenceUpdate(FriendRichPresenceUpdate_t* callback);
    void OnRichPresenceJoinRequested(GameRichPresenceJoinRequested_t* callback);

private:
    CCallback<SteamCallbacks, GameOverlayActivated_t> m_Overlay;
    CCallback<SteamCallbacks, GameLobbyJoinRequested_t> m_LobbyJoin;
    CCallback<SteamCallbacks, SteamServersConnected_t> m_Connected;
    CCallback<SteamCallbacks, SteamServersDisconnected_t> m_Disconnected;
    CCallback<SteamCallbacks, PersonaStateChange_t> m_Persona;
    CCallback<SteamCallbacks, FriendRichPresenceUpdate_t> m_Presence;
    CCallback<SteamCallbacks, GameRichPresenceJoinRequested_t> m_PresenceJoin;
};
} // namespace App

namespace App
{
class Vlq6App;
// The application-ticket request's call result (callback 154).
struct TicketCallResult
{
    CCallResult<Vlq6App, EncryptedAppTicketResponse_t> result;
};
} // namespace App
