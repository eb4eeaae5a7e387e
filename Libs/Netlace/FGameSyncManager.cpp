/*
 * Keeps the table of registered archives and runs one machine's part of a sync check from opening
 * to completion. A client sends the host a hash and the changed indices of its archives, while the
 * host only reports itself as processed. CheckGameSyncComplete then decides whether the round is
 * over, and GameSyncComplete commits the archives and resets the round's state. m_bSyncInProgress
 * spans the round and gates the joiner and restart paths. The session is looked up through
 * GetSession on each use, so a check can start only after SetSessionID has named a session that
 * NetlaceMgr finds.
 */
#include "Netlace/FGameSyncManager.h"

#include "AutoVariable/FAutoArchive.h"
#include "AutoVariable/FAutoArchiveFactory.h"
#include "Netlace/FNetSession.h"
#include "Netlace/FNetSessionCallbacks.h"
#include "Netlace/NetLog.h"
#include "Netlace/NetlaceMgr.h"
#include "Platform/Allocator.h"

#include <algorithm>
#include <memory>

namespace
{
// Live managers in the order they were made; main thread only.
std::vector<FGameSyncManager*>& LiveManagers()
{
    // Never destroyed: the process's manager unlists itself at exit after other statics go.
    static auto* managers = new std::vector<FGameSyncManager*>();
    return *managers;
}

// Owns the shared manager. It stays empty until CreateInstance fills it, so Get returns null
// before that.
std::unique_ptr<FGameSyncManager>& ProcessManager()
{
    static std::unique_ptr<FGameSyncManager> manager;
    return manager;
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
    // Erasing this way keeps the others in creation order, which FindForSession relies on.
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
    // Walked from the back so the newest wins: if A and then B were made and both serve session 3,
    // B is returned.
    for (auto it = live.rbegin(); it != live.rend(); ++it)
        if ((*it)->m_iSessionID == sessionID)
            return *it;
    return nullptr;
}

FNetSession* FGameSyncManager::GetSession() const
{
    NetlaceMgr* netlace = NetlaceMgr::GetInstance();
    // A negative ID means no session was assigned. The pointer is not kept between calls, so
    // callers must test for null each time.
    return netlace && m_iSessionID >= 0 ? netlace->FindNetSession(m_iSessionID) : nullptr;
}

FAutoArchive* FGameSyncManager::FindArchive(uint64_t id) const
{
    // A lookup with operator[] would insert a null archive for an unknown ID, and BuildCheck
    // dereferences each entry.
    const auto found = m_syncArchives.find(id);
    return found == m_syncArchives.end() ? nullptr : found->second;
}

// --- Registration ---

bool FGameSyncManager::RegisterAutoArchive(FAutoArchive* archive)
{
    if (!archive)
        return false;
    // Zero is reserved for "no ID set" and can never be a key in the table.
    if (archive->GetID() == 0)
    {
        NetLog::Message(" Attempted to register an autoarchive without an ID.  Make sure you call SetID() with a "
                        "unique ID before registering.\r\n");
        return false;
    }
    FAutoArchive* registered = FindArchive(archive->GetID());
    // Registering the same archive twice is accepted and changes nothing. On a collision the
    // archive registered first keeps the ID.
    if (registered && registered != archive)
    {
        NetLog::Message(" AutoArchive ID Collision! New instance will not be synced! new: %s old: %s @summary "
                        "AutoArchive ID Collision! AutoArchiveType=%s\r\n",
                        archive->GetDisplayName().c_str(), registered->GetDisplayName().c_str(),
                        archive->GetTypeName().c_str());
        return false;
    }
    // The table holds a plain pointer and does not own the archive, so it must be unregistered
    // before it is destroyed.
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
    // Example: the last check holds 1, 3 and 5, and archives 2 and 3 are registered. Entry 1 is
    // erased, 2 is inserted before 3, 3 is refreshed in place, and 5 goes in the final erase.
    for (const auto& [id, archive] : m_syncArchives)
    {
        while (out != check.m_archives.end() && out->first < id)
            out = check.m_archives.erase(out);
        // Here out is the end or the first entry not below id, which makes it the exact hint for
        // the insertion.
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
    // Set before anything is sent, because OnPlayerSnapshotProcessed and RestartGameSyncCheck do
    // nothing without it.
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
    // Prepares the stream that GetCheckStream hands out; BuildCheck itself does not write to it.
    // GameSyncComplete releases the memory again.
    m_checkStream.GetBuffer().Reset(Platform::GetDefaultAllocator(), m_uiCheckStreamReserve);
    BuildCheck(m_check);
    // Raised before the send, so the flag already stands whenever the host's answer is handled.
    m_bAwaitingSyncSnapshot = true;
    session->SendToPlayer(m_check, session->GetHostPlayerID(), true);
}

// --- Completion ---

void FGameSyncManager::CheckGameSyncComplete()
{
    FNetSession* session = GetSession();
    if (!session)
        return;
    if (session->IsHost())
    {
        // Waiting checks are answered before completion is tested. The call does nothing until the
        // host itself is marked as processed.
        UpdateGameSyncCheckQueue();
        if (session->GetPlayerManager()->AllPlayersSyncProcessed())
            GameSyncComplete();
        return;
    }
    // A client looks only at its own flag, so it may finish while other players are still being
    // repaired.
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
    // The callback sees a closed round with the archives committed. The players' processed flags
    // are still set at this point and are cleared only after it returns.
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
    // A player may be listed twice, which does not matter to the search in
    // OnPlayerSnapshotProcessed.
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
    // Only players noted by OnSnapshotSentToPlayer during this round are reported here; the list
    // is emptied when the round completes.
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
    // Cleared before reporting, so a repeated call does not report a second time.
    m_bAwaitingFullSnapshot = false;
    ReportProcessed(*session);
}

void FGameSyncManager::RestartGameSyncCheck()
{
    if (!GetSession() || !m_bSyncInProgress)
        return;
    NetLog::Message(" Restarting GameSyncCheck because we host migrated in the middle of a sync.\r\n");
    // Both flags refer to answers from the old host. StartGameSyncCheck raises
    // m_bAwaitingSyncSnapshot again if this machine is still a client.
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
    // One snapshot deletes the archives and the other creates them again. Both are built before
    // either is sent, so the creation data comes from the archives as they stood.
    NetSyncSnapshot missing, full;
    missing.m_bUnitTest = full.m_bUnitTest = true;
    Serialization::MemoryOutputStream scratch(Platform::GetDefaultAllocator(), 0, kStreamGrowth);
    for (const auto& [id, archive] : m_syncArchives)
    {
        // A type the factory does not know is left out of both snapshots; otherwise it would be
        // deleted with no way to create it again.
        if (!m_pFactory || !m_pFactory->IsTypeRegistered(String::BasicT<char>(archive->GetTypeName().c_str())))
            continue;
        // The key alone marks the deletion; its data stays empty.
        missing.m_deleteData[id].clear();
        AddCreateArchive(full, scratch, id, *archive);
    }
    session->SendToPlayer(missing, session->GetLocalPlayerID(), true);
    session->SendToPlayer(full, session->GetLocalPlayerID(), true);
}
