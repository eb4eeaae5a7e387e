/*
 * Owns the player records by id and keeps a second index by connection that points into them
 * without owning them. AddPlayer fills both and RemovePlayer clears both, while moves and swaps
 * change only the id side because the records stay at their addresses. Wishes for another slot are
 * granted by the host in UpdatePlayers and announced to every player as a message. The owning
 * session is told of each arrival and departure, and much of that runs back into this table.
 */
#include "Netlace/FNetPlayerManager.h"

#include "Netlace/FNetLobbyIFace.h"
#include "Netlace/FNetRelayMgr.h"
#include "Netlace/FNetSession.h"
#include "Netlace/FNetSessionCallbacks.h"
#include "Netlace/NetPlayerMessages.h"
#include "Netlace/NetTurnMessages.h"
#include "Netlace/NetlaceMgr.h"

#include <cstring>
#include <vector>

FNetSession* FNetPlayerManager::GetSession() const
{
    NetlaceMgr* manager = NetlaceMgr::GetInstance();
    return manager ? manager->FindNetSession(m_iSessionID) : nullptr;
}

// True for an empty table; entries without a record are skipped.
template <typename Test> bool FNetPlayerManager::AllRecords(Test test) const
{
    for (const auto& [id, record] : m_players)
        if (record && !test(*record))
            return false;
    return true;
}

// Checks come first and change nothing, so a refusal before the record is built leaves the table
// as it was. A negative requestedID lets the application choose the slot; without callbacks no
// slot can be chosen and the player is refused.
int32_t FNetPlayerManager::AddPlayer(int32_t connectionID, const FNetIdentity* identity, int32_t requestedID)
{
    FNetSession* session = GetSession();
    if (!session || !session->AcceptIdentity(identity))
        return -1;
    FNetSessionCallbacks* callbacks = session->GetCallbacks();
    std::string name;
    if (identity)
        name = std::string(identity->m_szName, strnlen(identity->m_szName, sizeof identity->m_szName));

    int32_t id = requestedID;
    const bool chosen = requestedID < 0;
    if (chosen)
    {
        id = callbacks ? callbacks->ChoosePlayerSlot(name, connectionID == 0) : -1;
        if (id < 0)
            return -1;
    }
    if (id >= kNetMaxPlayers || (callbacks && !callbacks->CanPlayerTakeSlot(id, name)))
        return -1;
    if (m_players.count(id))
        return -1; // a slot holds one record

    // Connection 0 marks the local player. Only a slot chosen here also makes it the host; a
    // requested id, such as one given to a joiner, does not.
    if (connectionID == 0)
    {
        m_iLocalPlayerID = id;
        if (chosen)
            m_iHostPlayerID = id;
    }
    // A relayed player is stored with connection 0 and left out of the connection index, because
    // its packets arrive on the host's link and that link must keep resolving to the host.
    FNetRelayMgr* relay = session->GetRelayManager();
    const bool relayed = relay && relay->IsRelayed(id);
    auto record = std::make_unique<FNetPlayer>(relayed ? 0 : connectionID, id);
    if (identity)
        record->SetIdentity(*identity);
    if (!relayed && connectionID != 0)
        m_playersByConnection[connectionID] = record.get();
    m_players[id] = std::move(record);

    session->OnPlayerAdded(id, identity);
    if (callbacks)
        callbacks->PlayerConnected(id);
    // Runs once, when the count first equals the expected number: setting it to 0 afterwards keeps
    // later joins from announcing again, since the table is never empty here.
    if (static_cast<int32_t>(m_players.size()) == m_iExpectedPlayers)
    {
        NetRegister announce(NetRegister::GetVersion());
        session->BroadcastMessage(announce, true);
        m_iExpectedPlayers = 0;
        if (callbacks)
            callbacks->OnAllPlayersRegistered();
    }
    m_kicked[id] = 0;
    return id;
}

// Without a session the current id stays; otherwise the result of AddPlayer is stored, which is -1
// on a refusal.
int32_t FNetPlayerManager::SetLocalPlayerID(int32_t id)
{
    if (FNetSession* session = GetSession())
        m_iLocalPlayerID = AddPlayer(0, session->GetLocalIdentity(), id);
    return m_iLocalPlayerID;
}

// The application and the session hear of the removal while the record can still be found. The
// session's closing call comes after the erase, because it counts the players that remain.
void FNetPlayerManager::RemovePlayer(int32_t id)
{
    FNetSession* session = GetSession();
    const auto found = m_players.find(id);
    if (!session || found == m_players.end() || !found->second)
        return;
    const int32_t connectionID = found->second->m_iConnectionID;
    if (FNetSessionCallbacks* callbacks = session->GetCallbacks())
        callbacks->OnPlayerRemoved(id);
    session->DropConnection(connectionID);
    session->OnPlayerRemoving(id, connectionID);
    // Transport links and their addresses come with the transport.
    const auto byConnection = m_playersByConnection.find(connectionID);
    // Compares the record too, so an entry that now belongs to another player on the same
    // connection is kept.
    if (byConnection != m_playersByConnection.end() && byConnection->second == found->second.get())
        m_playersByConnection.erase(byConnection);
    if (FNetRelayMgr* relay = session->GetRelayManager())
        relay->DropPlayer(id);
    m_players.erase(found);
    // Must follow the erase: the broadcast also reaches this machine, and
    // StartOrUpdateHostMigration does nothing while the old host's record is still found.
    if (id == m_iHostPlayerID && !session->IsClosing())
    {
        NetRequestHostMigration request(m_iLocalPlayerID);
        session->BroadcastMessage(request, true);
    }
    session->OnPlayerRemoved(id);
}

FNetPlayer* FNetPlayerManager::FindPlayer(int32_t id) const
{
    const auto found = m_players.find(id);
    return found == m_players.end() ? nullptr : found->second.get();
}

FNetPlayer* FNetPlayerManager::FindPlayerByConnection(int32_t connectionID) const
{
    const auto found = m_playersByConnection.find(connectionID);
    return found == m_playersByConnection.end() ? nullptr : found->second;
}

// A game server counts as host whatever the ids say. The test against -1 keeps two unset ids from
// matching.
bool FNetPlayerManager::IsLocalPlayerHost() const
{
    FNetSession* session = GetSession();
    if (session && session->IsGameServer())
        return true;
    return m_iHostPlayerID != -1 && m_iHostPlayerID == m_iLocalPlayerID;
}

// The id is set before the lobby is told, because IsLocalPlayerHost reads it. An unknown player or
// a failed lobby call abandons the game.
bool FNetPlayerManager::SetHost(int32_t id)
{
    FNetSession* session = GetSession();
    if (!session)
        return false;
    if (id >= 0 && session->IsPlayerKnown(id))
    {
        const int32_t previous = m_iHostPlayerID;
        m_iHostPlayerID = id;
        FNetLobbyIFace* lobby = session->GetLobby();
        if (!lobby || lobby->SetHost(IsLocalPlayerHost()) != kNetResultFailed)
        {
            if (FNetSessionCallbacks* callbacks = session->GetCallbacks())
                callbacks->OnHostMigrated(id, previous);
            return true;
        }
    }
    session->AbandonGame(kNetKickNoHost);
    return false;
}

// Either id may be free, which turns the swap into a move: with only 3 taken, swapping 1 and 3
// puts that record at 1. Both entries are taken out before either goes back in, so neither
// overwrites the other.
void FNetPlayerManager::SwapPlayers(int32_t a, int32_t b)
{
    auto recordA = m_players.find(a) != m_players.end() ? std::move(m_players[a]) : nullptr;
    auto recordB = m_players.find(b) != m_players.end() ? std::move(m_players[b]) : nullptr;
    m_players.erase(a);
    m_players.erase(b);
    if (recordA)
    {
        recordA->m_iPlayerID = b;
        m_players[b] = std::move(recordA);
    }
    if (recordB)
    {
        recordB->m_iPlayerID = a;
        m_players[a] = std::move(recordB);
    }
    // The local and host ids follow their records; an id that is neither a nor b stays.
    for (int32_t* id : {&m_iLocalPlayerID, &m_iHostPlayerID})
        *id = *id == a ? b : *id == b ? a : *id;
    if (FNetSession* session = GetSession())
        if (FNetSessionCallbacks* callbacks = session->GetCallbacks())
            callbacks->OnPlayersSwapped(a, b);
}

// A taken target becomes a swap, so no record is lost, and the application then hears
// OnPlayersSwapped instead of OnPlayerIDChanged.
void FNetPlayerManager::ChangePlayerID(int32_t oldID, int32_t newID)
{
    if (FindPlayer(newID))
    {
        SwapPlayers(oldID, newID);
        return;
    }
    const auto found = m_players.find(oldID);
    if (found != m_players.end())
    {
        auto record = std::move(found->second);
        m_players.erase(found);
        if (record)
        {
            record->m_iPlayerID = newID;
            m_players[newID] = std::move(record);
        }
    }
    if (m_iLocalPlayerID == oldID)
        m_iLocalPlayerID = newID;
    if (m_iHostPlayerID == oldID)
        m_iHostPlayerID = newID;
    if (FNetSession* session = GetSession())
        if (FNetSessionCallbacks* callbacks = session->GetCallbacks())
            callbacks->OnPlayerIDChanged(oldID, newID);
}

// Closes gaps from the bottom: ids 0, 2, 5 become 0, 1, 5 and then 0, 1, 2. Swapping with a free
// id keeps the table's size, so the loop bound holds.
void FNetPlayerManager::CompactPlayerIDs()
{
    for (int32_t i = 0; i < static_cast<int32_t>(m_players.size()); ++i)
    {
        if (FindPlayer(i))
            continue;
        int32_t j = i + 1;
        while (j < kNetMaxPlayers && !FindPlayer(j))
            ++j;
        if (j >= kNetMaxPlayers)
            return;
        SwapPlayers(i, j);
    }
}

// Only the host grants wishes. Two players who want each other's ids are served by one message, as
// the receiver's move onto a taken id is a swap.
void FNetPlayerManager::RequestIDChange(FNetPlayer& record)
{
    FNetSession* session = GetSession();
    if (!session || !IsLocalPlayerHost() || record.m_iDesiredSlot == -1)
        return;
    const int32_t slot = record.m_iDesiredSlot;
    FNetPlayer* holder = FindPlayer(slot);
    if (holder && holder != &record && holder->m_iDesiredSlot != record.m_iPlayerID)
        return; // waits until the holder leaves or wants this record's id
    FNetSessionCallbacks* callbacks = session->GetCallbacks();
    if (callbacks && !callbacks->CanPlayerTakeSlot(slot, record.GetName()))
        return;
    // Both wishes are cleared before the broadcast, or the next update would ask for the same move
    // again.
    record.m_iDesiredSlot = -1;
    if (holder)
        holder->m_iDesiredSlot = -1;
    NetChangePlayerId change(slot, record.m_iPlayerID);
    session->BroadcastMessage(change, true);
}

void FNetPlayerManager::UpdatePlayers()
{
    if (!GetSession())
        return;
    // A handled move changes the table, so walk a snapshot of the ids.
    std::vector<int32_t> ids;
    ids.reserve(m_players.size());
    for (const auto& [id, record] : m_players)
        ids.push_back(id);
    for (const int32_t id : ids)
        if (FNetPlayer* record = FindPlayer(id))
            RequestIDChange(*record);
}

void FNetPlayerManager::ClearSyncProcessed()
{
    for (auto& [id, record] : m_players)
        if (record)
            record->m_bSyncProcessed = false;
}

bool FNetPlayerManager::AllPlayersVersionRegistered() const
{
    return AllRecords([](const FNetPlayer& p) { return p.m_bVersionRegistered; });
}
bool FNetPlayerManager::AllPlayersAppRegistered() const
{
    return AllRecords([](const FNetPlayer& p) { return p.m_bAppRegistered; });
}
// Players who take no part in turns hold nobody up.
bool FNetPlayerManager::AllPlayersEndedTurn(uint32_t turn) const
{
    return AllRecords([turn](const FNetPlayer& p) { return !p.m_bTurnParticipant || p.HasEndedTurn(turn); });
}
bool FNetPlayerManager::AllPlayersSyncProcessed() const
{
    return AllRecords([](const FNetPlayer& p) { return p.m_bSyncProcessed; });
}
bool FNetPlayerManager::NoSnapshotPending() const
{
    return AllRecords([](const FNetPlayer& p) { return !p.m_bSnapshotPending; });
}
// True also when nobody is pending; a remote record in state 2, the initial one, makes it false.
bool FNetPlayerManager::OnlyLocalPlayerPending() const
{
    const int32_t local = m_iLocalPlayerID;
    return AllRecords([local](const FNetPlayer& p) { return p.m_iState != 2 || p.m_iPlayerID == local; });
}
