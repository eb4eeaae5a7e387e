#include "Netlace/FGameSyncManager.h"

#include "AutoVariable/FAutoArchive.h"
#include "AutoVariable/FAutoArchiveFactory.h"
#include "Netlace/FNetSession.h"
#include "Netlace/FNetSessionCallbacks.h"
#include "Netlace/NetLaunchMessages.h"
#include "Netlace/NetLog.h"
#include "Netlace/NetlaceMgr.h"
#include "Platform/Allocator.h"
#include "Serialization/Streams/PackageMemoryStream.h"

#include <algorithm>
#include <memory>

namespace
{
constexpr uint64_t kStreamGrowth = 4096;

// Live managers in the order they were made; main thread only.
std::vector<FGameSyncManager*>& LiveManagers()
{
    // Never destroyed: the process's manager unlists itself at exit after other statics go.
    static auto* managers = new std::vector<FGameSyncManager*>();
    return *managers;
}

std::unique_ptr<FGameSyncManager>& ProcessManager()
{
    static std::unique_ptr<FGameSyncManager> manager;
    return manager;
}

unsigned long long Hash(uint64_t id)
{
    return static_cast<unsigned long long>(id);
}
} // namespace

FGameSyncManager::FGameSyncManager()
    : m_checkStream(Platform::GetDefaultAllocator(), 0, kStreamGrowth),
      m_spareStream(Platform::GetDefaultAllocator(), 0, kStreamGrowth)
{
    LiveManagers().push_back(this);
}

FGameSyncManager::~FGameSyncManager()
{
    auto& live = LiveManagers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

FGameSyncManager* FGameSyncManager::Get()
{
    return ProcessManager().get();
}

FGameSyncManager* FGameSyncManager::CreateInstance()
{
    if (!ProcessManager())
        ProcessManager() = std::make_unique<FGameSyncManager>();
    return ProcessManager().get();
}

FGameSyncManager* FGameSyncManager::FindForSession(int32_t sessionID)
{
    const auto& live = LiveManagers();
    for (auto it = live.rbegin(); it != live.rend(); ++it)
        if ((*it)->m_iSessionID == sessionID)
            return *it;
    return nullptr;
}

FNetSession* FGameSyncManager::GetSession() const
{
    NetlaceMgr* netlace = NetlaceMgr::GetInstance();
    return netlace && m_iSessionID >= 0 ? netlace->FindNetSession(m_iSessionID) : nullptr;
}

FAutoArchive* FGameSyncManager::FindArchive(uint64_t id) const
{
    const auto found = m_syncArchives.find(id);
    return found == m_syncArchives.end() ? nullptr : found->second;
}

// --- Registration ---

bool FGameSyncManager::RegisterAutoArchive(FAutoArchive* archive)
{
    if (!archive)
        return false;
    if (archive->GetID() == 0)
    {
        NetLog::Message(" Attempted to register an autoarchive without an ID.  Make sure you call SetID() with a "
                        "unique ID before registering.\r\n");
        return false;
    }
    FAutoArchive* registered = FindArchive(archive->GetID());
    if (registered && registered != archive)
    {
        NetLog::Message(" AutoArchive ID Collision! New instance will not be synced! new: %s old: %s @summary "
                        "AutoArchive ID Collision! AutoArchiveType=%s\r\n",
                        archive->GetDisplayName().c_str(), registered->GetDisplayName().c_str(),
                        archive->GetTypeName().c_str());
        return false;
    }
    m_syncArchives[archive->GetID()] = archive;
    return true;
}

void FGameSyncManager::UnregisterAutoArchive(FAutoArchive* archive)
{
    if (!archive || !archive->IsSynced())
        return;
    if (archive->GetID() == 0)
    {
        NetLog::Message(" Attempted to unregister an autoarchive without an ID.");
        return;
    }
    const auto found = m_syncArchives.find(archive->GetID());
    if (found == m_syncArchives.end())
    {
        NetLog::Message(" Attempted to unregister an autoarchive not in m_syncArchives. AutoArchive=%s. @summary "
                        "Attempted to unregister an autoarchive not in m_syncArchives. AutoArchiveType=%s.",
                        archive->GetDisplayName().c_str(), archive->GetTypeName().c_str());
        return;
    }
    m_syncArchives.erase(found);
}

// --- Opening a check ---

void FGameSyncManager::BuildCheck(NetGameSyncCheck& check) const
{
    // Both tables are ordered by id: walked side by side, the entries of the last check are
    // updated in place, so that a check of thousands of archives allocates nothing new.
    auto out = check.m_archives.begin();
    for (const auto& [id, archive] : m_syncArchives)
    {
        while (out != check.m_archives.end() && out->first < id)
            out = check.m_archives.erase(out);
        if (out == check.m_archives.end() || out->first != id)
            out = check.m_archives.emplace_hint(out, id, FGameSyncCheckEntry{});
        out->second.m_uiDataHash = archive->ComputeDataHash();
        archive->GetChangedVariableIndices(out->second.m_changedIndices);
        ++out;
    }
    check.m_archives.erase(out, check.m_archives.end());
}

void FGameSyncManager::StartGameSyncCheck()
{
    FNetSession* session = GetSession();
    if (!session)
        return;
    NetLog::Message(" StartGameSyncCheck()\r\n");
    m_bSyncInProgress = true;
    if (m_bRunSelfTest)
    {
        RunSnapshotSelfTest();
        m_bRunSelfTest = false;
    }
    if (session->IsHost())
    {
        // Handling its own report marks the host as done.
        NetGameSyncProcessed processed(session->GetHostPlayerID());
        session->SendToPlayer(processed, session->GetHostPlayerID(), true);
        return;
    }
    m_checkStream.GetBuffer().Reset(Platform::GetDefaultAllocator(), m_uiCheckStreamReserve);
    BuildCheck(m_check);
    m_bAwaitingSyncSnapshot = true;
    session->SendToPlayer(m_check, session->GetHostPlayerID(), true);
}

// --- The host ---

void FGameSyncManager::HandleNetGameSyncCheck(const NetGameSyncCheck& check)
{
    FNetSession* session = GetSession();
    if (!session)
        return;
    const bool host = session->IsHost();
    // During a host migration a player that already chose this machine may send its check
    // before this machine has seen the old host go: it is kept, and answered once this
    // machine hosts and restarts its own check, instead of leaving that player waiting.
    if (!host)
        NetLog::Message(" Remote client tried to handle a NetGameSyncCheck message.\r\n");
    // One waiting check per player: a peer cannot grow the queue without bound, and its
    // newest summary is the one worth answering.
    bool replaced = false;
    for (QueuedCheck& queued : m_syncCheckQueue)
    {
        if (queued.m_iSenderID != check.m_iSenderID)
            continue;
        NetLog::Message(" Replacing the queued NetGameSyncCheck of Player=%i with a newer one.\r\n",
                        check.m_iSenderID);
        queued.m_archives = check.m_archives;
        replaced = true;
        break;
    }
    if (!replaced)
        m_syncCheckQueue.push_back(QueuedCheck{check.m_iSenderID, check.m_archives});
    if (host)
        UpdateGameSyncCheckQueue();
}

void FGameSyncManager::UpdateGameSyncCheckQueue()
{
    FNetSession* session = GetSession();
    if (!session)
        return;
    if (!session->IsHost())
    {
        NetLog::Message(" Remote client tried to UpdateGameSyncCheckQueue.\r\n");
        return;
    }
    const FNetPlayer* local = session->FindPlayer(session->GetLocalPlayerID());
    if (!local || !local->m_bSyncProcessed)
        return;
    // Taken out first: answering may bring in more messages.
    std::vector<QueuedCheck> queue = std::move(m_syncCheckQueue);
    m_syncCheckQueue.clear();
    for (const QueuedCheck& check : queue)
        ProcessNetGameSyncCheck(check);
}

void FGameSyncManager::AddDeltaArchive(NetSyncSnapshot& snapshot, Serialization::MemoryOutputStream& scratch,
                                       uint64_t id, const FAutoArchive& archive,
                                       const std::vector<uint32_t>& indices) const
{
    scratch.SetPosition(0);
    FAutoCallStackList callStacks;
    archive.WriteDelta(scratch, callStacks, indices);
    snapshot.m_deltaData[id].assign(scratch.GetData(), scratch.GetData() + scratch.GetPosition());
    snapshot.m_callStacks[id] = std::move(callStacks);
}

void FGameSyncManager::AddCreateArchive(NetSyncSnapshot& snapshot, Serialization::MemoryOutputStream& scratch,
                                        uint64_t id, const FAutoArchive& archive)
{
    scratch.SetPosition(0);
    archive.WriteFull(scratch);
    snapshot.m_createData[id].assign(scratch.GetData(), scratch.GetData() + scratch.GetPosition());
    snapshot.m_priorities[id] = archive.GetPriority();
}

void FGameSyncManager::ProcessNetGameSyncCheck(const QueuedCheck& check)
{
    FNetSession* session = GetSession();
    if (!session)
        return;
    if (!session->IsHost())
    {
        NetLog::Message(" Remote client tried to process a NetGameSyncCheck message.\r\n");
        return;
    }
    NetSyncSnapshot snapshot;
    Serialization::MemoryOutputStream scratch(Platform::GetDefaultAllocator(), 0, kStreamGrowth);
    const int32_t player = check.m_iSenderID;
    for (const auto& [id, entry] : check.m_archives)
    {
        const FAutoArchive* archive = FindArchive(id);
        if (!archive)
        {
            NetLog::Message(" AutoArchive out of sync (doesn't exist on host) Player=%i AutoArchiveHash=%llu\r\n",
                            player, Hash(id));
            snapshot.m_deleteData[id].clear();
            continue;
        }
        const uint32_t hostHash = archive->ComputeDataHash();
        if (hostHash == entry.m_uiDataHash)
            continue;
        NetLog::Message(" AutoArchive out of sync (data hash mismatch) Player=%i AutoArchive=%s HostDataHash=%u "
                        "RemoteDataHash=%u\r\n",
                        player, archive->GetDisplayName().c_str(), hostHash, entry.m_uiDataHash);
        AddDeltaArchive(snapshot, scratch, id, *archive, entry.m_changedIndices);
    }
    for (const auto& [id, archive] : m_syncArchives)
    {
        if (check.m_archives.count(id))
            continue;
        NetLog::Message(" AutoArchive out of sync (doesn't exist on client) Player=%i AutoArchive=%s\r\n", player,
                        archive->GetDisplayName().c_str());
        AddCreateArchive(snapshot, scratch, id, *archive);
    }
    session->SendToPlayer(snapshot, player, true);
}

// --- The client ---

uint8_t FGameSyncManager::PriorityOf(const NetSyncSnapshot& snapshot, uint64_t id) const
{
    const auto given = snapshot.m_priorities.find(id);
    if (given != snapshot.m_priorities.end())
        return given->second;
    const FAutoArchive* archive = FindArchive(id);
    return archive ? archive->GetPriority() : 0;
}

bool FGameSyncManager::ApplyDelete(uint64_t id)
{
    // The manager never destroys archives: the full snapshot settles it.
    const FAutoArchive* archive = FindArchive(id);
    if (!archive)
        return false;
    NetLog::Message(" AutoArchive out of sync (doesn't exist on host) Requesting full snapshot. AutoArchive=%s\r\n",
                    archive->GetDisplayName().c_str());
    return true;
}

bool FGameSyncManager::ApplyCreate(uint64_t id, const std::vector<uint8_t>& data)
{
    if (data.empty())
    {
        NetLog::Message(" AutoArchive out of sync (doesn't exist on client, host sent empty creation data) This "
                        "shouldn't happen. Requesting full snapshot. AutoArchiveHash=%llu @summary AutoArchive out "
                        "of sync (doesn't exist on client) AutoArchiveType=Unknown @tag #session\r\n",
                        Hash(id));
        return true;
    }
    Serialization::PackageMemoryStream stream(data.data(), data.size());
    FAutoArchive* archive = FindArchive(id);
    if (!archive)
    {
        // The manager never creates archives; the identity only names the missing one.
        FAutoArchiveIdentity identity;
        if (!FAutoArchive::ReadIdentity(stream, identity))
            identity = FAutoArchiveIdentity{id, 0, "Unknown"};
        NetLog::Message(" AutoArchive out of sync (doesn't exist on client) Requesting full snapshot. "
                        "AutoArchive=%s\r\n",
                        identity.GetDisplayName().c_str());
        return true;
    }
    NetLog::Message(" AutoArchive out of sync (full AutoArchive snapshot, already exists on client) Syncing... "
                    "AutoArchive=%s\r\n",
                    archive->GetDisplayName().c_str());
    if (archive->ReadFull(stream, data.size()))
        return false;
    // Host bytes that do not hold a whole archive are not read past their end.
    NetLog::Message(" AutoArchive creation data is short or malformed. Requesting full snapshot. AutoArchive=%s\r\n",
                    archive->GetDisplayName().c_str());
    return true;
}

bool FGameSyncManager::ApplyDelta(const NetSyncSnapshot& snapshot, uint64_t id, const std::vector<uint8_t>& data)
{
    FAutoArchive* archive = FindArchive(id);
    if (!archive)
    {
        NetLog::Message(" AutoArchive out of sync (doesn't exist on client, during deltaData) This shouldn't happen. "
                        "Requesting full snapshot. AutoArchiveHash=%llu @summary AutoArchive out of sync (delta data "
                        "mismatch) AutoArchiveType=Unknown @tag #session\r\n",
                        Hash(id));
        return true;
    }
    const std::string name = archive->GetDisplayName();
    if (data.empty())
    {
        NetLog::Message(" Received empty Delta data for an existing AutoArchive. This shouldn't happen. Requesting "
                        "full snapshot. AutoArchive=%s @summary AutoArchive out of sync (delta data mismatch) "
                        "AutoArchiveType=%s @tag #session\r\n",
                        name.c_str(), archive->GetTypeName().c_str());
        return true;
    }
    NetLog::Message(" AutoArchive out of sync (delta data mismatch) Syncing data... AutoArchive=%s\r\n", name.c_str());
    Serialization::PackageMemoryStream stream(data.data(), data.size());
    std::vector<FAutoVariable*> desynced;
    if (!archive->FindDesyncedVariables(stream, desynced))
    {
        NetLog::Message(" AutoArchive delta data is short or malformed. Requesting full snapshot. AutoArchive=%s\r\n",
                        name.c_str());
        return true;
    }
    if (desynced.empty())
        NetLog::Message(" No desynced AutoVariables found in host delta data. AutoArchive=%s @summary No desynced "
                        "AutoVariables found in host delta data. AutoArchiveType=%s\r\n",
                        name.c_str(), archive->GetTypeName().c_str());
    static const FAutoCallStackList kNoCallStacks;
    const auto stacks = snapshot.m_callStacks.find(id);
    const FAutoCallStackList& callStacks = stacks == snapshot.m_callStacks.end() ? kNoCallStacks : stacks->second;
    bool forced = false;
    for (const FAutoVariable* variable : desynced)
    {
        NetLog::Message(" %s\r\n", variable->DescribeDifference(callStacks).c_str());
        if (variable->ForcesFullSnapshot())
        {
            NetLog::Message(" AutoVariable %s is forcing a full snapshot.\r\n", variable->GetName().c_str());
            forced = true;
        }
    }
    if (forced)
        return true;
    stream.SetPosition(0);
    archive->ApplyDelta(stream, desynced);
    std::sort(desynced.begin(), desynced.end(),
              [](const FAutoVariable* a, const FAutoVariable* b) { return a->GetIndex() < b->GetIndex(); });
    for (FAutoVariable* variable : desynced)
    {
        // A notification may unregister the archive; then the rest is not told.
        if (FindArchive(id) != archive)
            break;
        variable->NotifyChanged();
    }
    return false;
}

void FGameSyncManager::HandleNetGameSyncSnapshot(const NetSyncSnapshot& snapshot)
{
    m_bAwaitingSyncSnapshot = false;
    FNetSession* session = GetSession();
    if (!session)
        return;
    if (!snapshot.m_bUnitTest && session->IsHost())
    {
        NetLog::Message(" Tried to HandleNetGameSyncSnapshot when we're the game host\r\n");
        return;
    }
    // Ascending priority passes: each pass handles the entries of its priority and finds
    // the next higher one present, so every entry is handled exactly once.
    bool needFull = false;
    uint32_t current = 0;
    for (;;)
    {
        NetLog::Message(" Handling NetGameSyncSnapshot Priority=%i\r\n", static_cast<int32_t>(current));
        uint32_t next = current;
        auto visit = [&](const NetSyncSnapshot::ByteTable& table, auto apply) {
            for (const auto& [id, data] : table)
            {
                const uint32_t p = PriorityOf(snapshot, id);
                if (p > current && (next == current || p < next))
                    next = p;
                if (p == current && apply(id, data))
                    needFull = true;
            }
        };
        visit(snapshot.m_deleteData, [&](uint64_t id, const std::vector<uint8_t>&) { return ApplyDelete(id); });
        visit(snapshot.m_createData, [&](uint64_t id, const std::vector<uint8_t>& data) { return ApplyCreate(id, data); });
        visit(snapshot.m_deltaData,
              [&](uint64_t id, const std::vector<uint8_t>& data) { return ApplyDelta(snapshot, id, data); });
        if (next == current)
            break;
        current = next;
    }
    if (snapshot.m_bUnitTest)
        return;
    if (needFull)
    {
        m_bAwaitingFullSnapshot = true;
        NetSnapshotRequest request;
        session->SendToPlayer(request, session->GetHostPlayerID(), true);
        return;
    }
    ReportProcessed(*session);
}

void FGameSyncManager::ReportProcessed(FNetSession& session)
{
    // The local copy sets this machine's own flag and so completes the check here.
    NetGameSyncProcessed processed(session.GetLocalPlayerID());
    session.SendToPlayer(processed, session.GetHostPlayerID(), true);
    session.SendToPlayer(processed, session.GetLocalPlayerID(), true);
}

// --- Completion ---

void FGameSyncManager::CheckGameSyncComplete()
{
    FNetSession* session = GetSession();
    if (!session)
        return;
    if (session->IsHost())
    {
        UpdateGameSyncCheckQueue();
        if (session->GetPlayerManager()->AllPlayersSyncProcessed())
            GameSyncComplete();
        return;
    }
    const FNetPlayer* local = session->FindPlayer(session->GetLocalPlayerID());
    if (local && local->m_bSyncProcessed)
        GameSyncComplete();
}

void FGameSyncManager::GameSyncComplete()
{
    NetLog::Message(" GameSyncComplete\r\n");
    FNetSession* session = GetSession();
    if (!session)
        return;
    for (const auto& [id, archive] : m_syncArchives)
        archive->CommitChanges();
    // The stream's memory goes back until the next check; the stream stays writable.
    if (m_checkStream.GetBuffer().Capacity() != 0)
        m_checkStream.GetBuffer().Reset(Platform::GetDefaultAllocator(), 0);
    m_bSyncInProgress = false;
    m_snapshotPlayers.clear();
    // A client's round is over: checks it kept in case it became host are stale now.
    if (!session->IsHost())
        m_syncCheckQueue.clear();
    if (FNetSessionCallbacks* callbacks = session->GetCallbacks())
        callbacks->OnGameSyncComplete();
    session->GetPlayerManager()->ClearSyncProcessed();
}

// --- Joiners, full snapshots and host migration ---

void FGameSyncManager::OnSnapshotSentToPlayer(int32_t playerID)
{
    FNetSession* session = GetSession();
    if (!session || !session->IsHost() || !m_bSyncInProgress)
        return;
    const FNetPlayer* player = session->FindPlayer(playerID);
    if (player && !player->m_bSnapshotDone)
        m_snapshotPlayers.push_back(static_cast<uint32_t>(playerID));
}

void FGameSyncManager::OnPlayerSnapshotProcessed(int32_t playerID)
{
    if (playerID == -1)
        return;
    FNetSession* session = GetSession();
    if (!session || !session->IsHost() || !m_bSyncInProgress)
        return;
    if (std::find(m_snapshotPlayers.begin(), m_snapshotPlayers.end(), static_cast<uint32_t>(playerID)) ==
        m_snapshotPlayers.end())
        return;
    // A joiner has no archives to compare yet: it counts as done.
    NetGameSyncProcessed processed(playerID);
    session->SendToPlayer(processed, session->GetHostPlayerID(), true);
}

void FGameSyncManager::OnFullSnapshotApplied()
{
    if (!m_bAwaitingFullSnapshot)
        return;
    FNetSession* session = GetSession();
    if (!session)
        return;
    m_bAwaitingFullSnapshot = false;
    ReportProcessed(*session);
}

void FGameSyncManager::RestartGameSyncCheck()
{
    if (!GetSession() || !m_bSyncInProgress)
        return;
    NetLog::Message(" Restarting GameSyncCheck because we host migrated in the middle of a sync.\r\n");
    m_bAwaitingFullSnapshot = false;
    m_bAwaitingSyncSnapshot = false;
    StartGameSyncCheck();
}

// --- Self-test ---

void FGameSyncManager::RunSnapshotSelfTest()
{
    FNetSession* session = GetSession();
    if (!session)
        return;
    NetSyncSnapshot missing, full;
    missing.m_bUnitTest = full.m_bUnitTest = true;
    Serialization::MemoryOutputStream scratch(Platform::GetDefaultAllocator(), 0, kStreamGrowth);
    for (const auto& [id, archive] : m_syncArchives)
    {
        if (!m_pFactory || !m_pFactory->IsTypeRegistered(String::BasicT<char>(archive->GetTypeName().c_str())))
            continue;
        missing.m_deleteData[id].clear();
        AddCreateArchive(full, scratch, id, *archive);
    }
    session->SendToPlayer(missing, session->GetLocalPlayerID(), true);
    session->SendToPlayer(full, session->GetLocalPlayerID(), true);
}
