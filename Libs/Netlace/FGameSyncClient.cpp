// The client side of a sync check: applying the host's snapshot in priority order.
#include "Netlace/FGameSyncManager.h"

#include "AutoVariable/FAutoArchive.h"
#include "Netlace/FNetSession.h"
#include "Netlace/NetLaunchMessages.h"
#include "Netlace/NetLog.h"
#include "Platform/Allocator.h"
#include "Serialization/Streams/PackageMemoryStream.h"

#include <algorithm>

// A priority sent by the host wins over the local archive's own. An id with neither gets 0 and is
// handled in the first pass.
uint8_t FGameSyncManager::PriorityOf(const NetSyncSnapshot& snapshot, uint64_t id) const
{
    const auto given = snapshot.m_priorities.find(id);
    if (given != snapshot.m_priorities.end())
        return given->second;
    const FAutoArchive* archive = FindArchive(id);
    return archive ? archive->GetPriority() : 0;
}

// Returns true when only a full snapshot can settle the entry, as do ApplyCreate and ApplyDelta.
// An archive that is already absent here needs nothing.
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

// Overwrites an archive that exists here with the host's full data. Empty data, an unknown id or a
// failed read asks for a full snapshot instead.
bool FGameSyncManager::ApplyCreate(uint64_t id, const std::vector<uint8_t>& data)
{
    if (data.empty())
    {
        NetLog::Message(" AutoArchive out of sync (doesn't exist on client, host sent empty creation data) This "
                        "shouldn't happen. Requesting full snapshot. AutoArchiveHash=%llu @summary AutoArchive out "
                        "of sync (doesn't exist on client) AutoArchiveType=Unknown @tag #session\r\n",
                        AsHash(id));
        return true;
    }
    Serialization::PackageMemoryStream stream(data.data(), data.size());
    FAutoArchive* archive = FindArchive(id);
    if (!archive)
    {
        // The manager never creates archives; the identity only names the missing one.
        FAutoArchiveIdentity identity;
        // If the identity can't be read either, the log line falls back to the id from the table
        // and the type "Unknown".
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

// Works in two reads of the same bytes: the first finds which variables differ, the second writes
// the host's values. Nothing is written if the data is malformed or a differing variable forces a
// full snapshot.
bool FGameSyncManager::ApplyDelta(const NetSyncSnapshot& snapshot, uint64_t id, const std::vector<uint8_t>& data)
{
    FAutoArchive* archive = FindArchive(id);
    if (!archive)
    {
        NetLog::Message(" AutoArchive out of sync (doesn't exist on client, during deltaData) This shouldn't happen. "
                        "Requesting full snapshot. AutoArchiveHash=%llu @summary AutoArchive out of sync (delta data "
                        "mismatch) AutoArchiveType=Unknown @tag #session\r\n",
                        AsHash(id));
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
    // Finding no difference is logged but is no failure: the empty list passes through the steps
    // below and the result is false.
    if (desynced.empty())
        NetLog::Message(" No desynced AutoVariables found in host delta data. AutoArchive=%s @summary No desynced "
                        "AutoVariables found in host delta data. AutoArchiveType=%s\r\n",
                        name.c_str(), archive->GetTypeName().c_str());
    // The shared empty list stands in when the host sent no call stacks for this archive, so the
    // descriptions below need no special case.
    static const FAutoCallStackList kNoCallStacks;
    const auto stacks = snapshot.m_callStacks.find(id);
    const FAutoCallStackList& callStacks = stacks == snapshot.m_callStacks.end() ? kNoCallStacks : stacks->second;
    bool forced = false;
    // Goes on after a forcing variable is found, so that the log describes every difference before
    // the archive is left to the full snapshot.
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
    // The search has already read from this stream, so it is rewound before the values are
    // applied.
    stream.SetPosition(0);
    archive->ApplyDelta(stream, desynced);
    // Sorted only after ApplyDelta has used the list as the search filled it; from here the order
    // decides just the sequence of notifications, by ascending index.
    std::sort(desynced.begin(), desynced.end(),
              [](const FAutoVariable* a, const FAutoVariable* b) { return a->GetIndex() < b->GetIndex(); });
    // Notifications start once ApplyDelta is done with the whole list, so a handler doesn't run in
    // the middle of applying it. Comparing the pointer also stops the loop if another archive has
    // taken over the id.
    for (FAutoVariable* variable : desynced)
    {
        // A notification may unregister the archive; then the rest is not told.
        if (FindArchive(id) != archive)
            break;
        variable->NotifyChanged();
    }
    return false;
}

// Applies all entries of the host's snapshot, then either asks the host for a full snapshot or
// reports the check as processed. A unit-test snapshot skips the host check and sends neither
// answer, but still needs a session.
void FGameSyncManager::HandleNetGameSyncSnapshot(const NetSyncSnapshot& snapshot)
{
    // Cleared before the early returns, so a snapshot that is then ignored still ends the wait.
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
                // While next equals current no higher priority has been seen yet; after that only
                // a lower candidate replaces it. With priorities 5, 3 and 5, pass 0 handles
                // nothing and picks 3, pass 3 picks 5, and pass 5 finds nothing higher and ends
                // the loop.
                if (p > current && (next == current || p < next))
                    next = p;
                // The priority test comes first, so apply runs only in the entry's own pass. One
                // entry that needs a full snapshot doesn't stop the others from being applied.
                if (p == current && apply(id, data))
                    needFull = true;
            }
        };
        // Within one priority, deletions come first, then creations, then deltas.
        visit(snapshot.m_deleteData, [&](uint64_t id, const std::vector<uint8_t>&) { return ApplyDelete(id); });
        visit(snapshot.m_createData,
              [&](uint64_t id, const std::vector<uint8_t>& data) { return ApplyCreate(id, data); });
        visit(snapshot.m_deltaData,
              [&](uint64_t id, const std::vector<uint8_t>& data) { return ApplyDelta(snapshot, id, data); });
        if (next == current)
            break;
        current = next;
    }
    if (snapshot.m_bUnitTest)
        return;
    // The check isn't reported as processed on this path; the flag records that a full snapshot is
    // now due.
    if (needFull)
    {
        m_bAwaitingFullSnapshot = true;
        NetSnapshotRequest request;
        session->SendToPlayer(request, session->GetHostPlayerID(), true);
        return;
    }
    ReportProcessed(*session);
}

// Reached only when no entry needed a full snapshot. The host and this machine get the same
// message, naming the local player as the one that has finished.
void FGameSyncManager::ReportProcessed(FNetSession& session)
{
    // The local copy sets this machine's own flag and so completes the check here.
    NetGameSyncProcessed processed(session.GetLocalPlayerID());
    session.SendToPlayer(processed, session.GetHostPlayerID(), true);
    session.SendToPlayer(processed, session.GetLocalPlayerID(), true);
}
