// The host side of a sync check: queuing the clients' checks and answering each.
#include "Netlace/FGameSyncManager.h"

#include "AutoVariable/FAutoArchive.h"
#include "Netlace/FNetSession.h"
#include "Netlace/NetLog.h"
#include "Platform/Allocator.h"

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
        NetLog::Message(" Replacing the queued NetGameSyncCheck of Player=%i with a newer one.\r\n", check.m_iSenderID);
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
                            player, AsHash(id));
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
