// The lobby's reports as local-machine events: join results and game-list changes.
#include "App/Network/NetSessionCallbacks.h"

#include "App/Network/NetworkManager.h"
#include "Events/Events_Base.h"
#include "Netlace/FNetLobbyIFace.h"
#include "Netlace/NetLog.h"
#include "Netlace/NetlaceMgr.h"

namespace
{
// Compared with the action argument, whereas kJoinRefusedFull, also 2, is compared with the
// reason; the equal numbers belong to separate sets.
constexpr int32_t kJoinFinished = 2;
constexpr int32_t kJoinSucceeded = 1;
constexpr int32_t kJoinRefusedFull = 2;
// Actions 3 to 5 share one path in GameListUpdate and reach the UI record unchanged.
constexpr int32_t kListClear = 1, kListComplete = 2, kListFirstEntryAction = 3, kListLastEntryAction = 5;
} // namespace

void NetLobbyCallbacks::OnJoinRoomResult(int32_t lobbyID, int32_t action, int32_t reason)
{
    // Actions other than 2 end here without a log line or an event, so a join yields a result only
    // once it has finished.
    if (action != kJoinFinished)
        return;
    if (reason == kJoinSucceeded)
    {
        NetLog::Connection(" JoinRoomComplete: Success.  Lobby (%i) Reason (%i)\r\n", lobbyID, reason);
        Events::Queue<LocalMachineEvent::MultiplayerJoinRoomComplete>();
        NetworkManager* manager = NetworkManager::Get();
        // Only a host with a live session publishes lobby data; a client that joins stops at the
        // queued event.
        if (manager && manager->GetNetSession() && NetworkManager::IsHost())
            manager->UpdateLobbyMetaData();
        return;
    }
    NetLog::Connection(" JoinRoomFailed: Failed to join lobby (%i). Reason (%i)\r\n", lobbyID, reason);
    // The value is written only when Queue hands back a record. Reason 2 gives 1 and reason 3, for
    // example, gives 0.
    if (auto record = Events::Queue<LocalMachineEvent::MultiplayerJoinRoomFailed>())
        record->m_iValue = reason == kJoinRefusedFull ? 1 : 0;
}

void NetLobbyCallbacks::GameListUpdate(int32_t, int32_t action, int32_t value, const FNetGameListEntry* entry)
{
    if (action == kListClear)
    {
        NetLog::Connection(" GameListUpdate: GAMELISTUPDATE_CLEAR\r\n");
        Events::Queue<LocalMachineEvent::MultiplayerGameListClear>();
        return;
    }
    if (action == kListComplete)
    {
        NetLog::Connection(" GameListUpdate: GAMELISTUPDATE_COMPLETE\r\n");
        Events::Queue<LocalMachineEvent::MultiplayerGameListComplete>();
        return;
    }
    if (action < kListFirstEntryAction || action > kListLastEntryAction)
        return;
    // Without an entry, value itself is the lobby ID, and it is also the key for FindLobby below.
    int32_t lobbyID = value, lobbyType = 0, searchType = 0;
    if (entry)
    {
        lobbyID = static_cast<int32_t>(entry->m_uiServerID);
        lobbyType = entry->m_iLobbyType;
        // The search type is passed on for lobby types 2 and 3 only: an entry of type 1 with
        // search type 4 is reported as 0.
        searchType = lobbyType == 2 || lobbyType == 3 ? entry->m_iSearchType : 0;
    }
    else if (NetlaceMgr* manager = NetlaceMgr::GetInstance())
    {
        // A lobby that is not found leaves the type at 0, and the update is still queued.
        if (const FNetLobbyIFace* lobby = manager->FindLobby(value))
            lobbyType = lobby->m_iLobbyType;
    }
    if (auto record = Events::Queue<LocalMachineEvent::MultiplayerGameListUpdated>())
    {
        record->m_iAction = action;
        record->m_iLobbyType = lobbyType;
        record->m_iSearchType = searchType;
        record->m_iLobbyID = lobbyID;
    }
    NetLog::Connection(" GameListUpdate: Action(%i) LobbyID(%i) LobbyType(%i) SearchType(%i)\r\n", action, lobbyID,
                       lobbyType, searchType);
}
