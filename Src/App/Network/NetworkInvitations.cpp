// Store invitations: from the command line or while the program runs, joined at the main menu.
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/Network/NetworkManager.h"

#include "Events/Events_Base.h"
#include "Events/Systems/SerialPayloads.h"
#include "Netlace/FNetLobbyIFace.h"
#include "Netlace/FNetSession.h"
#include "Netlace/NetLog.h"
#include "Store/Steam.h"

namespace
{
bool IsInMainMenu()
{
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    return app && app->IsInMainMenu();
}
} // namespace

// Zero stands for "no store lobby": it comes back without a lobby, with a lobby whose type is not
// 2, and when the lobby can't name its ID. The local id is handed out only after the lobby's own
// call reports success.
uint64_t NetworkManager::GetSteamLobbyID() const
{
    uint64_t id = 0;
    if (m_pNetLobby && m_pNetLobby->m_iLobbyType == 2 && m_pNetLobby->GetSteamLobbyID(id))
        return id;
    return 0;
}

void NetworkManager::OnGameInvite(const void* payload)
{
    const auto* invite = static_cast<const SerialEvent::GameInviteData*>(payload);
    if (!invite)
        return;
    const auto lobby = static_cast<unsigned long long>(invite->m_uLobbyID);
    const auto inviter = static_cast<unsigned long long>(invite->m_uFriendID);
    NetLog::Connection(" Steam ingame invite received (Inviter: %llu, Lobby: %llu)\r\n", inviter, lobby);
    const auto current = static_cast<unsigned long long>(GetSteamLobbyID());
    // An invitation to the current lobby is dropped before anything is stored, so the player isn't
    // thrown out of a lobby just to enter it again. In lobby 500, an invitation to 500 ends here
    // and one to 600 goes on.
    if (current == lobby)
    {
        NetLog::Connection(" Tried to connect to a lobby we are already in (Inviter: %llu, InviteLobby: %llu,  "
                           "CurrentLobby: %llu)\r\n",
                           inviter, lobby, current);
        return;
    }
    // The IDs are kept in members because the join may have to wait for the main menu. A second
    // invitation that arrives before then overwrites the first.
    m_uInviteLobbyID = invite->m_uLobbyID;
    m_uInviterID = invite->m_uFriendID;
    if (IsInMainMenu())
        JoinPendingInvite();
    else
    {
        // Nothing is joined from inside a game. The stored IDs stay put until the main menu begins
        // and OnBeginMainMenu picks them up.
        NetLog::Connection(" Transitioning to the main menu for a steam invite.\r\n");
        Events::Queue<LocalMachineEvent::ExitToMainMenu>();
    }
}

void NetworkManager::OnBeginMainMenu(const void*)
{
    // First the invitation, then a saved game waiting to be hosted.
    JoinPendingInvite();
    ProcessPendingLoad();
}

void NetworkManager::JoinPendingInvite()
{
    // The pair is copied and cleared before the join starts, so an invitation is tried once. A
    // join that fails is not repeated at each later visit to the main menu.
    const uint64_t lobby = m_uInviteLobbyID;
    const uint64_t inviter = m_uInviterID;
    m_uInviteLobbyID = 0;
    m_uInviterID = 0;
    // This is also the usual way out: with no invitation pending the ID is 0, which is no lobby
    // ID.
    if (!CSteamID(lobby).IsLobby())
        return;
    NetLog::Connection(" Joining steam invite game (Inviter: %llu, Lobby: %llu)\r\n",
                       static_cast<unsigned long long>(inviter), static_cast<unsigned long long>(lobby));
    Events::Raise<SerialEvent::BeforeMultiplayerInviteProcessing>();
    JoinSteamLobby(lobby);
}

// Works in a fixed order: leave the old session, get a lobby of type 2, create a session, apply
// the join setup, then enter the lobby. A failure on the way returns NETRESULT_FAILED, and the old
// session is not restored.
int32_t NetworkManager::JoinSteamLobby(uint64_t lobbyId)
{
    NetLog::Connection(" Attempting to Join-by-SteamID multiplayer game. Steam LobbyID: %llu.\r\n",
                       static_cast<unsigned long long>(lobbyId));
    if (!UsesNetlace())
        return NETRESULT_FAILED;
    if (m_pNetSession)
    {
        NetLog::Connection(" Already in a session (Session Key: %u). Leaving Game...\r\n",
                           m_pNetSession->GetSessionKey());
        LeaveGame();
    }
    // A lobby that already has type 2 is reused. One of another type has to go first, because the
    // step below creates a lobby only when there is none.
    if (m_pNetLobby && m_pNetLobby->m_iLobbyType != 2)
    {
        NetLog::Connection(" Wrong network lobby type (%i) for Join-by-SteamID. Shutting down network lobby..\r\n",
                           m_pNetLobby->m_iLobbyType);
        ShutdownLobby();
    }
    if (!m_pNetLobby)
    {
        NetLog::Connection(" Creating lobby for Join-by-SteamID.\r\n");
        if (!InitNetLobby(2))
        {
            NetLog::Connection(" Multiplayer Join-by-SteamID Failed. Lobby init failed.\r\n");
            return NETRESULT_FAILED;
        }
    }
    CreateSession();
    // CreateSession's outcome is read from the member it fills, not from a return value.
    if (!m_pNetSession)
    {
        NetLog::Connection(" Multiplayer Join-by-SteamID Failed. Failed to initialize network session.\r\n");
        return NETRESULT_FAILED;
    }
    ApplyJoinSetup();
    // Entering the store lobby connects the session to its owner over the store transport.
    const int32_t result = m_pNetSession->JoinViaLobby(lobbyId);
    // Accepted means that the join has started, not that the player is in the game. Any result
    // other than kNetResultUnderWay counts as a failure, and the attempt event is not queued for
    // it.
    if (result == kNetResultUnderWay)
    {
        Events::Queue<LocalMachineEvent::MultiplayerJoinRoomAttempt>();
        return NETRESULT_JOIN_ACCEPTED;
    }
    NetLog::Connection(" Multiplayer Join-by-SteamID Failed. Network session failed to join game.  NetResult: %i\r\n",
                       result);
    return NETRESULT_FAILED;
}
