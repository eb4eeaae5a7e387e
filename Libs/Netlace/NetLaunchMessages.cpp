/*
 * Builds, serialises and dispatches the messages that validate and start a launch, end a game,
 * move snapshots to players and record slot wishes. Constructors copy the caller's bytes, Write
 * and Read mirror each other field by field, and Handle does nothing without a session.
 * Validation, launch, game over and snapshot requests go to methods of FNetSession, while the rest
 * reach the game through the session's callbacks, which may be absent. For snapshots the player's
 * flags carry the state: a request sets them, and the processed report settles them and tells the
 * sync manager.
 */
#include "Netlace/NetLaunchMessages.h"

#include "Netlace/FGameSyncManager.h"
#include "Netlace/FNetPlayerManager.h"
#include "Netlace/FNetSession.h"
#include "Netlace/FNetSessionCallbacks.h"
#include "Netlace/NetWire.h"

using namespace NetWire;

namespace
{
// Valid ids run from 0 to kNetMaxPlayers - 1, so the -1 that stands for no player fails here.
bool IsPlayerID(int32_t id)
{
    return id >= 0 && id < kNetMaxPlayers;
}

// A uint32 length and that many bytes, checked against the bytes left.
bool ReadSizedBytes(Serialization::InputStream& stream, std::vector<uint8_t>& bytes)
{
    uint32_t length = 0;
    ReadU32(stream, length);
    // Refuses an oversized length before ReadBytes is asked for it; a length equal to the limit
    // still passes.
    if (length > kMaxNetMessageBytes)
        return false;
    return ReadBytes(stream, length, bytes);
}

// Writes the layout ReadSizedBytes expects; an empty vector becomes just a length of 0.
bool WriteSizedBytes(Serialization::OutputStream& stream, const std::vector<uint8_t>& bytes)
{
    return WriteU32(stream, static_cast<uint32_t>(bytes.size())) &&
           NetWire::WriteBytes(stream, bytes.data(), bytes.size());
}

void CopyBytes(std::vector<uint8_t>& into, const void* data, uint32_t length)
{
    // A null pointer or a zero length leaves the target as it was, which in the constructor means
    // empty. So a null pointer with a nonzero length is not dereferenced.
    if (data && length)
        into.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
}
} // namespace

// --- NetLaunchValidate ---
NetLaunchValidate::NetLaunchValidate(uint32_t id, const void* data, uint32_t length) : FNetMessage(id, 0)
{
    m_bSystem = true;
    m_bNoRecord = true;
    CopyBytes(m_data, data, length);
}
// Delegates to the constructor that takes an id. The response class uses that one too, with 1251,
// so both share the same setup and differ in their id.
NetLaunchValidate::NetLaunchValidate(const void* data, uint32_t length) : NetLaunchValidate(1250, data, length)
{
}
int32_t NetLaunchValidate::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetLaunchValidate : m_uiDataLen=%d", static_cast<int32_t>(GetDataLen()));
}
bool NetLaunchValidate::Write(Serialization::OutputStream& stream) const
{
    return FNetMessage::Write(stream) && WriteSizedBytes(stream, m_data);
}
bool NetLaunchValidate::Read(Serialization::InputStream& stream)
{
    FNetMessage::Read(stream);
    return ReadSizedBytes(stream, m_data);
}
void NetLaunchValidate::Handle(FNetSession* session)
{
    // GetData points into m_data, so the pointer is good only while this message lives and its
    // data is unchanged.
    if (session)
        session->OnLaunchValidate(GetDataLen(), GetData());
}

// --- NetLaunchValidationResponse ---
NetLaunchValidationResponse::NetLaunchValidationResponse(const void* data, uint32_t length)
    : NetLaunchValidate(1251, data, length)
{
}
int32_t NetLaunchValidationResponse::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetLaunchValidationResponse : m_uiDataLen=%d", static_cast<int32_t>(GetDataLen()));
}
// Only logging and handling differ from the request; Write and Read are inherited, so a change to
// them alters both messages.
void NetLaunchValidationResponse::Handle(FNetSession* session)
{
    // Passes the sender's id along, which the request's handler does not, so the session can tell
    // whose answer this is.
    if (session)
        session->OnLaunchValidationResponse(m_iSenderID, GetDataLen(), GetData());
}

// --- NetInvalidLaunch ---
NetInvalidLaunch::NetInvalidLaunch(int32_t invalidPeer) : FNetMessage(1252, 0), m_iInvalidPeer(invalidPeer)
{
    m_bSystem = true;
    m_bNoRecord = true;
}
int32_t NetInvalidLaunch::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetInvalidLaunch : m_iInvalidPeer=%d", m_iInvalidPeer);
}
bool NetInvalidLaunch::Write(Serialization::OutputStream& stream) const
{
    return WriteIntPayload(stream, m_iInvalidPeer);
}
bool NetInvalidLaunch::Read(Serialization::InputStream& stream)
{
    return ReadIntPayload(stream, m_iInvalidPeer);
}
void NetInvalidLaunch::Handle(FNetSession* session)
{
    // The id is checked before the callback sees it, so a message left at its default of -1 is
    // ignored.
    if (!session || !IsPlayerID(m_iInvalidPeer))
        return;
    if (FNetSessionCallbacks* callbacks = session->GetCallbacks())
        callbacks->OnInvalidLaunch(m_iInvalidPeer);
}

// --- NetLaunchGame, NetGameOver, NetSnapshotRequest ---
NetLaunchGame::NetLaunchGame() : FNetMessage(1253, 0)
{
    m_bSystem = true;
}
int32_t NetLaunchGame::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetLaunchGame");
}
// Having no payload, this class overrides neither Write nor Read and uses those of FNetMessage.
// The same holds for NetGameOver and NetSnapshotRequest.
void NetLaunchGame::Handle(FNetSession* session)
{
    if (session)
        session->OnLaunchGame();
}

NetGameOver::NetGameOver() : FNetMessage(1254, 0)
{
    m_bSystem = true;
}
int32_t NetGameOver::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetGameOver :");
}
void NetGameOver::Handle(FNetSession* session)
{
    if (session)
        session->OnGameOver();
}

NetSnapshotRequest::NetSnapshotRequest() : FNetMessage(1255, 0)
{
    m_bSystem = true;
}
int32_t NetSnapshotRequest::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetSnapshotRequest");
}
void NetSnapshotRequest::Handle(FNetSession* session)
{
    // The request has no payload: the player who wants the snapshot is the sender of the message.
    // An unknown sender is ignored.
    FNetPlayer* sender = session ? session->FindPlayer(m_iSenderID) : nullptr;
    if (!sender)
        return;
    // The done flag stays: it tells a first load from a later one.
    sender->m_bSnapshotPending = true;
    // Both flags are set before the session is told, so whatever OnSnapshotRequested does already
    // sees the player as waiting.
    sender->m_bSnapshotReceived = false;
    session->OnSnapshotRequested(m_iSenderID);
}

// --- NetSnapshot ---
NetSnapshot::NetSnapshot(uint32_t loadFlags, const void* data, uint32_t length)
    : FNetMessage(1256, 0), m_uiLoadFlags(loadFlags)
{
    m_bSystem = true;
    // Null or empty input leaves the snapshot empty, and Handle then skips the callback for it.
    if (data && length)
        m_snapShotData.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
}
int32_t NetSnapshot::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetSnapshot : m_snapShotDataSize=%d", static_cast<int32_t>(m_snapShotData.size()));
}
bool NetSnapshot::Write(Serialization::OutputStream& stream) const
{
    // Order on the wire: load flags, data length, data. Read takes them in the same order.
    return FNetMessage::Write(stream) && WriteU32(stream, m_uiLoadFlags) &&
           WriteU32(stream, static_cast<uint32_t>(m_snapShotData.size())) &&
           NetWire::WriteBytes(stream, m_snapShotData.data(), m_snapShotData.size());
}
bool NetSnapshot::Read(Serialization::InputStream& stream)
{
    FNetMessage::Read(stream);
    ReadU32(stream, m_uiLoadFlags);
    uint32_t length = 0;
    ReadU32(stream, length);
    // The limit is tested first, and && stops there, so ReadBytes is not called with a length
    // above it.
    return length <= kMaxNetMessageBytes && ReadBytes(stream, length, m_snapShotData);
}
void NetSnapshot::Handle(FNetSession* session)
{
    if (!session)
        return;
    // The receiver marks its own player record, and does so before the callback runs. An empty
    // snapshot also counts as received.
    if (FNetPlayer* local = session->FindPlayer(session->GetLocalPlayerID()))
        local->m_bSnapshotReceived = true;
    FNetSessionCallbacks* callbacks = session->GetCallbacks();
    // The callback gets a pointer into this message's own buffer, so code that needs the data
    // after the message is gone must copy it.
    if (callbacks && !m_snapShotData.empty())
        callbacks->OnSnapshotReceived(m_snapShotData.data(), static_cast<uint32_t>(m_snapShotData.size()),
                                      m_uiLoadFlags);
    // A client that asked for the snapshot during a sync check reports the check done.
    if (FGameSyncManager* sync = FGameSyncManager::FindForSession(session->m_iSessionID))
        sync->OnFullSnapshotApplied();
}

// --- NetSnapshotProcessed ---
NetSnapshotProcessed::NetSnapshotProcessed(int32_t playerID, bool infoOnly)
    : FNetMessage(1257, 0), m_iPlayerID(playerID), m_bInfoOnly(infoOnly ? 1 : 0)
{
    m_bSystem = true;
}
int32_t NetSnapshotProcessed::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetSnapshotProcessed : m_iPlayerID=%d, m_bInfoOnly=%i", m_iPlayerID, m_bInfoOnly);
}
bool NetSnapshotProcessed::Write(Serialization::OutputStream& stream) const
{
    // The flag goes out as one byte after the id, five bytes of payload in all.
    return FNetMessage::Write(stream) && WriteI32(stream, m_iPlayerID) && WriteU8(stream, m_bInfoOnly);
}
bool NetSnapshotProcessed::Read(Serialization::InputStream& stream)
{
    FNetMessage::Read(stream);
    ReadI32(stream, m_iPlayerID);
    ReadU8(stream, m_bInfoOnly);
    return true;
}
void NetSnapshotProcessed::Handle(FNetSession* session)
{
    // The player is named by the payload, not by the sender id. The range is tested before the
    // lookup.
    FNetPlayer* player = session && IsPlayerID(m_iPlayerID) ? session->FindPlayer(m_iPlayerID) : nullptr;
    if (!player)
        return;
    // Must be read before SetSnapshotPending below, so that it shows the state from before this
    // report: true for a player whose done flag was not yet set.
    const bool firstTime = !player->m_bSnapshotDone;
    player->SetSnapshotPending(false);
    // An info-only report updates the player's state and stops here, so neither the game nor the
    // sync manager hears of it.
    if (m_bInfoOnly)
        return;
    if (FNetSessionCallbacks* callbacks = session->GetCallbacks())
        callbacks->OnPlayerSnapshotProcessed(m_iPlayerID, firstTime);
    // Runs after the callback, so the game has dealt with the player before the sync check goes
    // on.
    if (FGameSyncManager* sync = FGameSyncManager::FindForSession(session->m_iSessionID))
        sync->OnPlayerSnapshotProcessed(m_iPlayerID);
}

// --- NetSetPlayerDesiredSlot ---
NetSetPlayerDesiredSlot::NetSetPlayerDesiredSlot(int32_t desiredID, int32_t currentID)
    : FNetMessage(1261, 0), m_iDesiredID(desiredID), m_iCurrentID(currentID)
{
    m_bSystem = true;
}
int32_t NetSetPlayerDesiredSlot::ToString(char* buffer, uint32_t capacity) const
{
    return Format(buffer, capacity, "NetSetPlayerDesiredSlot(curID=%d, desiredID=%d)", m_iCurrentID, m_iDesiredID);
}
bool NetSetPlayerDesiredSlot::Write(Serialization::OutputStream& stream) const
{
    // The desired id goes first, then the current one. ToString prints them the other way round,
    // so its text is no guide to the wire order.
    return FNetMessage::Write(stream) && WriteI32(stream, m_iDesiredID) && WriteI32(stream, m_iCurrentID);
}
bool NetSetPlayerDesiredSlot::Read(Serialization::InputStream& stream)
{
    FNetMessage::Read(stream);
    ReadI32(stream, m_iDesiredID);
    ReadI32(stream, m_iCurrentID);
    return true;
}
void NetSetPlayerDesiredSlot::Handle(FNetSession* session)
{
    // The current id picks the player whose wish this is; the desired id is only stored as a
    // value.
    FNetPlayer* player = session && IsPlayerID(m_iCurrentID) ? session->FindPlayer(m_iCurrentID) : nullptr;
    // A wish for a slot outside the table is no wish.
    if (!player || (m_iDesiredID != -1 && !IsPlayerID(m_iDesiredID)))
        return;
    // Saved before the overwrite, because the callback reports both the old and the new wish. If
    // the slot was 2 and 5 is asked for, it gets 5 and then 2.
    const int32_t previous = player->m_iDesiredSlot;
    // Only the wish is recorded here, and the player keeps the current id. A desired id of -1
    // passes the check above and so replaces an earlier wish.
    player->m_iDesiredSlot = m_iDesiredID;
    if (FNetSessionCallbacks* callbacks = session->GetCallbacks())
        callbacks->OnPlayerDesiredSlotChanged(m_iCurrentID, m_iDesiredID, previous);
}
