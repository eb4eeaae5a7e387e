// The game-sync manager with a host and a client in one process over the session core:
// each row runs one scenario and checks the exact lines of "net_message_debug.log".
#include "AutoVariable/FAutoArchiveFactory.h"
#include "Netlace/FSystemMessages.h"
#include "Netlace/NetLaunchMessages.h"
#include "Netlace/Tests/GameSyncTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace GameSyncManagerTests
{
using namespace NetTest;
using Lines = std::vector<std::string>;

// The log sink keeps each line's leading space and CR LF after cutting the time prefix, so
// L("GameSyncComplete") yields " GameSyncComplete\r\n". A row that leaves L out expects a line
// without that ending.
std::string L(const std::string& text)
{
    return " " + text + "\r\n";
}

// The record it searches is never emptied while a pair lives, and it includes packets that were
// dropped. A true result therefore means "at some time in this scenario"; it says nothing about
// order or number.
bool Sent(const std::vector<uint32_t>& ids, uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Feeds a message to one machine as if its peer had sent it.
void FeedClient(SyncPair& pair, FNetMessage& message)
{
    // The bytes go straight into ReceivePacket and skip the pair's queue, so the client has
    // handled the message on return. Whatever the client sends back does go into the queue and
    // reaches the host only at the next Pump.
    const auto bytes = SerializeToBytes(message);
    pair.m_pClient->ReceivePacket(bytes.data(), static_cast<uint32_t>(bytes.size()), kHostLink, true);
}
// The link decides which player the packet counts as coming from. The default is player 1; rows
// that add a second player on link 102 pass that instead.
void FeedHost(SyncPair& pair, FNetMessage& message, int32_t link = kClientLink)
{
    const auto bytes = SerializeToBytes(message);
    pair.m_pHost->ReceivePacket(bytes.data(), static_cast<uint32_t>(bytes.size()), link, true);
}

// Gives the bytes a host would put in m_createData for this archive. They are copied out because
// the stream that owns them ends with the function.
std::vector<uint8_t> FullForm(const FAutoArchive& archive)
{
    Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 0, 64);
    archive.WriteFull(stream);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// Only the variables named by index are written, so {0} makes a delta of V0 alone. The call-stack
// list stays empty and is not returned: snapshots built from these bytes carry no call stacks.
std::vector<uint8_t> DeltaOf(const FAutoArchive& archive, std::vector<uint32_t> indices)
{
    Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 0, 64);
    FAutoCallStackList stacks;
    archive.WriteDelta(stream, stacks, indices);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// The format must hold exactly two %u, the host's hash first and the client's second. Hashes are
// taken at the moment of the call, so a text about a mismatch has to be made before the check
// evens the values out.
std::string HashText(const char* format, const FAutoArchive& host, const FAutoArchive& client)
{
    char text[256];
    std::snprintf(text, sizeof text, format, host.ComputeDataHash(), client.ComputeDataHash());
    return text;
}

// A row returns its expected lines instead of storing them, because some depend on values known
// only while it runs, such as data hashes.
struct Scenario
{
    const char* name;
    // Runs the scenario; returns the lines it expects.
    std::function<Lines(SyncPair&)> run;
};

// Archives are locals of each row and are registered by pointer, so every step that uses them must
// happen inside the row. The caller does nothing with the pair afterwards except take the log.
std::vector<Scenario> Scenarios()
{
    return {
        {"registration: twice, a collision, no id, silent and unknown unregistering",
         [](SyncPair& p) {
             // Archives a and b share id 5 under different types, which shows that the id alone
             // decides a collision. Id 0 counts as having no id, and "other" is never registered.
             TestArchive a("FUnit", 5, {1}), b("FCity", 5, {1}), none("FUnit", 0, {1}), other("FCity", 9, {1});
             EXPECT_TRUE(p.m_host.RegisterAutoArchive(&a.archive));
             // Registering the same archive again succeeds without a log line and without a second
             // entry; the count below stays 1.
             EXPECT_TRUE(p.m_host.RegisterAutoArchive(&a.archive));
             EXPECT_FALSE(p.m_host.RegisterAutoArchive(&b.archive));
             EXPECT_FALSE(p.m_host.RegisterAutoArchive(&none.archive));
             // Null is refused silently: the single "without an ID" registration line below
             // belongs to the archive with id 0.
             EXPECT_FALSE(p.m_host.RegisterAutoArchive(nullptr));
             EXPECT_EQ(1u, p.m_host.GetArchiveCount());
             EXPECT_EQ(&a.archive, p.m_host.FindArchive(5));
             // With the sync flag clear, unregistering does nothing and logs nothing. The flag has
             // to be set again before the archive can really be removed.
             a.archive.SetSynced(false);
             p.m_host.UnregisterAutoArchive(&a.archive);
             EXPECT_EQ(1u, p.m_host.GetArchiveCount()) << "an archive whose sync flag is clear stays";
             p.m_host.UnregisterAutoArchive(&other.archive);
             p.m_host.UnregisterAutoArchive(&none.archive);
             a.archive.SetSynced(true);
             p.m_host.UnregisterAutoArchive(&a.archive);
             EXPECT_EQ(0u, p.m_host.GetArchiveCount());
             // Both unregistering lines are written out without L because the manager ends them
             // without CR LF.
             return Lines{
                 L("AutoArchive ID Collision! New instance will not be synced! new: FCity 5-0-0 old: FUnit 5-0-0 "
                   "@summary AutoArchive ID Collision! AutoArchiveType=FCity"),
                 L("Attempted to register an autoarchive without an ID.  Make sure you call SetID() with a unique "
                   "ID before registering."),
                 " Attempted to unregister an autoarchive not in m_syncArchives. AutoArchive=FCity 9-0-0. @summary "
                 "Attempted to unregister an autoarchive not in m_syncArchives. AutoArchiveType=FCity.",
                 " Attempted to unregister an autoarchive without an ID.",
             };
         }},
        {"matching hashes still get an empty snapshot; both machines complete",
         [](SyncPair& p) {
             // Equal values give equal hashes, so the host finds nothing to correct. It must still
             // send its snapshot, message 1260, because the client stays in the check until one
             // arrives.
             TestArchive host("FUnit", 7, {1, 2}), client("FUnit", 7, {1, 2});
             p.m_host.RegisterAutoArchive(&host.archive);
             p.m_client.RegisterAutoArchive(&client.archive);
             p.RunCheck();
             EXPECT_TRUE(Sent(p.SentByHost(), 1260));
             EXPECT_FALSE(p.m_host.IsSyncInProgress());
             EXPECT_FALSE(p.m_client.IsSyncInProgress());
             EXPECT_FALSE(p.m_client.IsAwaitingSyncSnapshot());
             EXPECT_EQ("sync complete", p.m_pHostCallbacks->m_events.back());
             EXPECT_EQ("sync complete", p.m_pClientCallbacks->m_events.back());
             // Were the flag left set, the next check would count player 1 as having reported
             // before it did.
             EXPECT_FALSE(p.m_pHost->FindPlayer(kClientID)->m_bSyncProcessed) << "flags are cleared at the end";
             return Lines{L("StartGameSyncCheck()"), L("StartGameSyncCheck()"),
                          L("Handling NetGameSyncSnapshot Priority=0"), L("GameSyncComplete"), L("GameSyncComplete")};
         }},
        {"a check before the host's own start waits in the queue",
         [](SyncPair& p) {
             // The reserve is asked for before the check starts; the start then empties the stream
             // but leaves at least this much capacity. The byte written next is there to show the
             // emptying.
             p.m_client.SetCheckStreamReserve(204800);
             p.m_client.GetCheckStream()->Write("x", 1);
             // The client goes first here, the reverse of RunCheck, so its check reaches a host
             // that has not started. The host keeps it and sends no 1260 yet.
             p.m_client.StartGameSyncCheck();
             EXPECT_EQ(0u, p.m_client.GetCheckStream()->GetSize()) << "emptied at the start of each check";
             EXPECT_GE(p.m_client.GetCheckStream()->GetBuffer().Capacity(), 204800u);
             p.Pump();
             EXPECT_EQ(1u, p.m_host.GetQueuedCheckCount());
             EXPECT_FALSE(Sent(p.SentByHost(), 1260));
             // The host's own start answers what is queued before it returns, so the count is 0
             // even before the next Pump. That Pump only carries the answer to the client.
             p.m_host.StartGameSyncCheck();
             EXPECT_EQ(0u, p.m_host.GetQueuedCheckCount());
             p.Pump();
             EXPECT_EQ(0u, p.m_client.GetCheckStream()->GetBuffer().Capacity()) << "released at the end";
             EXPECT_EQ(0, p.m_client.GetCheckStream()->Write("y", 1)) << "and still writable";
             return Lines{L("StartGameSyncCheck()"), L("StartGameSyncCheck()"),
                          L("Handling NetGameSyncSnapshot Priority=0"), L("GameSyncComplete"), L("GameSyncComplete")};
         }},
        {"a changed client value is repaired from the host's delta",
         [](SyncPair& p) {
             TestArchive host("FUnit", 7, {1, 2}), client("FUnit", 7, {1, 2});
             p.m_host.RegisterAutoArchive(&host.archive);
             p.m_client.RegisterAutoArchive(&client.archive);
             // V1 becomes 5 on the client while the host holds 2; V0 is 1 on both. The hashes now
             // differ, and the delta should lead to exactly one "differs" line, for V1.
             client[1].Set(5);
             // Built before RunCheck on purpose: afterwards the client holds the host's values,
             // both hashes are equal, and the logged pair could no longer be computed.
             const std::string mismatch =
                 HashText(" AutoArchive out of sync (data hash mismatch) Player=1 AutoArchive=FUnit 7-0-0 "
                          "HostDataHash=%u RemoteDataHash=%u\r\n",
                          host.archive, client.archive);
             p.RunCheck();
             EXPECT_EQ(2, client[1].Get());
             // The committed value has to follow the current one, or the client would hold 2 now
             // but still have its old value on record as committed.
             EXPECT_EQ(2, client[1].GetCommitted());
             EXPECT_EQ(host.archive.ComputeDataHash(), client.archive.ComputeDataHash());
             return Lines{L("StartGameSyncCheck()"),
                          L("StartGameSyncCheck()"),
                          mismatch,
                          L("Handling NetGameSyncSnapshot Priority=0"),
                          L("AutoArchive out of sync (delta data mismatch) Syncing data... AutoArchive=FUnit 7-0-0"),
                          L("AutoVariable V1 differs: local=5 host=2"),
                          L("GameSyncComplete"),
                          L("GameSyncComplete")};
         }},
        {"archives missing on either side end in a full snapshot",
         [](SyncPair& p) {
             // Each side has one archive the other lacks: id 8 only on the host, id 9 only on the
             // client. Neither can be settled by a delta.
             TestArchive hostOnly("FCity", 8, {3}), clientOnly("FRoad", 9, {4});
             p.m_host.RegisterAutoArchive(&hostOnly.archive);
             p.m_client.RegisterAutoArchive(&clientOnly.archive);
             p.RunCheck();
             // The client sends 1255, the request for a full snapshot, in place of 1259, its
             // report of having processed the check. It therefore stays in the check after
             // RunCheck.
             EXPECT_TRUE(Sent(p.SentByClient(), 1255));
             EXPECT_FALSE(Sent(p.SentByClient(), 1259));
             EXPECT_TRUE(p.m_client.IsAwaitingFullSnapshot());
             EXPECT_TRUE(p.m_client.IsSyncInProgress());
             // The content does not matter to the manager. Handling the full snapshot is what ends
             // the client's wait, and the Pump after it carries the client's answer to the host,
             // which can then complete.
             const uint8_t data[] = {1, 2, 3};
             NetSnapshot snapshot(0, data, sizeof data);
             FeedClient(p, snapshot);
             p.Pump();
             EXPECT_FALSE(p.m_client.IsAwaitingFullSnapshot());
             EXPECT_FALSE(p.m_host.IsSyncInProgress());
             // The host knows id 9 only from the client's check, so it can log just the number,
             // while the client can name its own FRoad. FCity is the other way round: the client
             // learns its type from the host's creation data.
             return Lines{L("StartGameSyncCheck()"),
                          L("StartGameSyncCheck()"),
                          L("AutoArchive out of sync (doesn't exist on host) Player=1 AutoArchiveHash=9"),
                          L("AutoArchive out of sync (doesn't exist on client) Player=1 AutoArchive=FCity 8-0-0"),
                          L("Handling NetGameSyncSnapshot Priority=0"),
                          L("AutoArchive out of sync (doesn't exist on host) Requesting full snapshot. "
                            "AutoArchive=FRoad 9-0-0"),
                          L("AutoArchive out of sync (doesn't exist on client) Requesting full snapshot. "
                            "AutoArchive=FCity 8-0-0"),
                          L("GameSyncComplete"),
                          L("GameSyncComplete")};
         }},
        {"priorities 0, 1 and 3 each get one pass; deletes, then creates, then deltas",
         [](SyncPair& p) {
             // The last argument is the archive's own priority, 0 if left out. Id 23 is 0 on the
             // client but 3 on the host, and id 25 is 3 on the client but 0 on the host, so the
             // log shows whose priority sorts each kind of change.
             TestArchive gone("FOld", 20, {1}, 3), full("FFull", 23, {1}, 0), late("FLate", 25, {1}, 3),
                 early("FEarly", 22, {1}, 0), hostFull("FFull", 23, {6}, 3), hostLate("FLate", 25, {8}),
                 hostEarly("FEarly", 22, {9}), fresh("FNew", 21, {1}, 1);
             for (TestArchive* a : {&gone, &full, &late, &early})
                 p.m_client.RegisterAutoArchive(&a->archive);
             p.m_client.StartGameSyncCheck();
             NetSyncSnapshot snapshot;
             // Naming a key is enough to put it in the delete table. Id 20 has no entry in
             // m_priorities, so the client's own priority 3 places the delete in the last pass.
             snapshot.m_deleteData[20];
             snapshot.m_deleteData[24]; // not here either: nothing to do
             snapshot.m_createData[21] = FullForm(fresh.archive);
             snapshot.m_priorities[21] = 1;
             snapshot.m_createData[23] = FullForm(hostFull.archive);
             // The snapshot's priority wins for created archives: id 23 is handled in pass 3
             // although the client has it at 0. Afterwards the client's archive carries priority 3
             // as well.
             snapshot.m_priorities[23] = 3;
             // Deltas follow the priority of the client's archive, so id 22 falls into pass 0 and
             // id 25 into pass 3, whatever the host's copy holds.
             snapshot.m_deltaData[22] = DeltaOf(hostEarly.archive, {0});
             snapshot.m_deltaData[25] = DeltaOf(hostLate.archive, {0});
             FeedClient(p, snapshot);
             EXPECT_EQ(6, full[0].Get());
             EXPECT_EQ(3, full.archive.GetPriority());
             EXPECT_EQ(9, early[0].Get());
             EXPECT_EQ(8, late[0].Get());
             EXPECT_TRUE(Sent(p.SentByClient(), 1255));
             // Pass 3 shows the order within a priority: FOld is deleted, then FFull created, then
             // FLate changed. No line names id 24, since deleting an archive the client lacks has
             // no effect.
             return Lines{L("StartGameSyncCheck()"),
                          L("Handling NetGameSyncSnapshot Priority=0"),
                          L("AutoArchive out of sync (delta data mismatch) Syncing data... AutoArchive=FEarly 22-0-0"),
                          L("AutoVariable V0 differs: local=1 host=9"),
                          L("Handling NetGameSyncSnapshot Priority=1"),
                          L("AutoArchive out of sync (doesn't exist on client) Requesting full snapshot. "
                            "AutoArchive=FNew 21-0-0"),
                          L("Handling NetGameSyncSnapshot Priority=3"),
                          L("AutoArchive out of sync (doesn't exist on host) Requesting full snapshot. "
                            "AutoArchive=FOld 20-0-0"),
                          L("AutoArchive out of sync (full AutoArchive snapshot, already exists on client) "
                            "Syncing... AutoArchive=FFull 23-0-0"),
                          L("AutoArchive out of sync (delta data mismatch) Syncing data... AutoArchive=FLate 25-0-0"),
                          L("AutoVariable V0 differs: local=1 host=8")};
         }},
        {"a forcing variable blocks only its own archive",
         [](SyncPair& p) {
             // Both client archives start at 1 and the host's value is 2. Only the first has the
             // forcing flag, so the two deltas differ in nothing else that matters here.
             TestArchive forced("FA", 30, {1}), plain("FB", 31, {1}), host("FA", 30, {2});
             forced[0].SetForcesFullSnapshot(true);
             int heard = 0;
             // The user pointer is the counter, so "heard" ends at 1 only if applying the delta
             // calls the delegate exactly once.
             plain[0].SetChangeDelegate([](void* user, FAutoVariable&) { ++*static_cast<int*>(user); }, &heard);
             p.m_client.RegisterAutoArchive(&forced.archive);
             p.m_client.RegisterAutoArchive(&plain.archive);
             NetSyncSnapshot snapshot;
             snapshot.m_deltaData[30] = DeltaOf(host.archive, {0});
             // Bytes taken from archive 30 also serve for 31: the table's key says which archive a
             // delta is for, and both have an int32 at index 0.
             snapshot.m_deltaData[31] = DeltaOf(host.archive, {0});
             // No check was started in this row; the client handles a snapshot from the host all
             // the same.
             FeedClient(p, snapshot);
             // The forced archive keeps 1 because its variable waits for the full snapshot, while
             // archive 31 is changed to 2 in the same pass.
             EXPECT_EQ(1, forced[0].Get());
             EXPECT_EQ(2, plain[0].Get());
             EXPECT_EQ(1, heard);
             EXPECT_TRUE(Sent(p.SentByClient(), 1255));
             EXPECT_TRUE(p.m_client.IsAwaitingFullSnapshot());
             return Lines{L("Handling NetGameSyncSnapshot Priority=0"),
                          L("AutoArchive out of sync (delta data mismatch) Syncing data... AutoArchive=FA 30-0-0"),
                          L("AutoVariable V0 differs: local=1 host=2"),
                          L("AutoVariable V0 is forcing a full snapshot."),
                          L("AutoArchive out of sync (delta data mismatch) Syncing data... AutoArchive=FB 31-0-0"),
                          L("AutoVariable V0 differs: local=1 host=2")};
         }},
        {"empty or unknown data from the host asks for a full snapshot",
         [](SyncPair& p) {
             TestArchive here("FA", 40, {1}), same("FA", 41, {1});
             p.m_client.RegisterAutoArchive(&here.archive);
             p.m_client.RegisterAutoArchive(&same.archive);
             NetSyncSnapshot snapshot;
             snapshot.m_createData[42];                             // empty creation data
             snapshot.m_deltaData[40];                              // empty delta of a known archive
             snapshot.m_deltaData[41] = DeltaOf(same.archive, {0}); // equal values
             snapshot.m_deltaData[43] = {0, 0, 0, 0};               // an archive the client lacks
             FeedClient(p, snapshot);
             EXPECT_TRUE(Sent(p.SentByClient(), 1255));
             // Creation data is handled first, then the deltas of 40, 41 and 43. Only 41 leads to
             // no request: its delta was readable but held the value the client already has.
             return Lines{
                 L("Handling NetGameSyncSnapshot Priority=0"),
                 L("AutoArchive out of sync (doesn't exist on client, host sent empty creation data) This shouldn't "
                   "happen. Requesting full snapshot. AutoArchiveHash=42 @summary AutoArchive out of sync (doesn't "
                   "exist on client) AutoArchiveType=Unknown @tag #session"),
                 L("Received empty Delta data for an existing AutoArchive. This shouldn't happen. Requesting full "
                   "snapshot. AutoArchive=FA 40-0-0 @summary AutoArchive out of sync (delta data mismatch) "
                   "AutoArchiveType=FA @tag #session"),
                 L("AutoArchive out of sync (delta data mismatch) Syncing data... AutoArchive=FA 41-0-0"),
                 L("No desynced AutoVariables found in host delta data. AutoArchive=FA 41-0-0 @summary No desynced "
                   "AutoVariables found in host delta data. AutoArchiveType=FA"),
                 L("AutoArchive out of sync (doesn't exist on client, during deltaData) This shouldn't happen. "
                   "Requesting full snapshot. AutoArchiveHash=43 @summary AutoArchive out of sync (delta data "
                   "mismatch) AutoArchiveType=Unknown @tag #session")};
         }},
        {"the host ignores a snapshot that is not its own self-test",
         [](SyncPair& p) {
             NetSyncSnapshot snapshot;
             // Called directly, the handler logs its refusal on the host. The same message
             // arriving as a packet from a client is dropped earlier and leaves no line, hence the
             // single expected line.
             p.m_host.HandleNetGameSyncSnapshot(snapshot);
             FeedHost(p, snapshot); // a client may not send one at all
             EXPECT_FALSE(Sent(p.SentByHost(), 1255));
             return Lines{L("Tried to HandleNetGameSyncSnapshot when we're the game host")};
         }},
        {"a joiner sent a full snapshot during the check counts as done",
         [](SyncPair& p) {
             // Player 2 exists only on the host and no machine answers for it, so the host keeps
             // waiting after player 1 has reported.
             p.m_pHost->GetPlayerManager()->AddPlayer(102, nullptr, 2);
             // With player 1 no longer pending, only player 2 is owed the full snapshot, which is
             // why the list checked below is exactly {2}.
             p.m_pHost->FindPlayer(kClientID)->SetSnapshotPending(false);
             p.RunCheck();
             EXPECT_TRUE(p.m_host.IsSyncInProgress()) << "player 2 has not reported";
             const uint8_t data[] = {7};
             p.m_pHost->OnSnapshotReceived(data, sizeof data, 0);
             EXPECT_EQ(std::vector<uint32_t>{2}, p.m_host.GetSnapshotPlayers());
             // Having processed a full snapshot counts as player 2's report for the check, so no
             // separate 1259 is needed. The packet must come in on link 102, the one that player
             // was added with.
             NetSnapshotProcessed processed(2, false);
             FeedHost(p, processed, 102);
             EXPECT_FALSE(p.m_host.IsSyncInProgress());
             EXPECT_TRUE(p.m_host.GetSnapshotPlayers().empty());
             // Nothing is pumped after player 2's answer, so the first "GameSyncComplete" is the
             // client's, finished during RunCheck, and the second is the host's.
             return Lines{L("StartGameSyncCheck()"), L("StartGameSyncCheck()"),
                          L("Handling NetGameSyncSnapshot Priority=0"), L("GameSyncComplete"), L("GameSyncComplete")};
         }},
        {"a report naming no player still completes; so does a player leaving",
         [](SyncPair& p) {
             p.m_host.StartGameSyncCheck();
             // Set by hand because the client never starts in this row. The host does not look at
             // the flag until something makes it check again.
             p.m_pHost->FindPlayer(kClientID)->m_bSyncProcessed = true;
             // No player 9 exists, so nobody gets marked by this report. It still makes the host
             // check who is missing, and with player 1 already marked the check ends.
             NetGameSyncProcessed unknown(9);
             FeedHost(p, unknown);
             EXPECT_FALSE(p.m_host.IsSyncInProgress());
             p.m_pHost->GetPlayerManager()->AddPlayer(102, nullptr, 2);
             p.m_host.StartGameSyncCheck();
             // The flag was cleared when the first check completed, so it is set again. Player 2
             // is then the only one missing, and its removal has to trigger the test for
             // completion.
             p.m_pHost->FindPlayer(kClientID)->m_bSyncProcessed = true;
             p.m_pHost->GetPlayerManager()->RemovePlayer(2);
             EXPECT_FALSE(p.m_host.IsSyncInProgress());
             return Lines{L("StartGameSyncCheck()"), L("GameSyncComplete"), L("StartGameSyncCheck()"),
                          L("GameSyncComplete")};
         }},
        {"the host leaving mid-check restarts it on the new host",
         [](SyncPair& p) {
             p.m_client.StartGameSyncCheck();
             EXPECT_TRUE(p.m_client.IsAwaitingSyncSnapshot());
             // Removing the host leaves player 1 alone, and it becomes host. The manager restarts
             // the check in that role, with nobody left to wait for, so it completes inside this
             // call.
             p.m_pClient->GetPlayerManager()->RemovePlayer(kHostID);
             EXPECT_TRUE(p.m_pClient->IsHost());
             EXPECT_FALSE(p.m_client.IsAwaitingSyncSnapshot());
             EXPECT_FALSE(p.m_client.IsSyncInProgress());
             return Lines{L("StartGameSyncCheck()"),
                          L("Restarting GameSyncCheck because we host migrated in the middle of a sync."),
                          L("StartGameSyncCheck()"), L("GameSyncComplete")};
         }},
        {"a check reaching a client before it hosts is answered once it does",
         [](SyncPair& p) {
             p.m_pClient->GetPlayerManager()->AddPlayer(102, nullptr, 2);
             p.m_client.StartGameSyncCheck();
             NetGameSyncCheck early;
             // One entry for archive 70 with hash 1 and no indices. The client has no such
             // archive, so the answer can be recognised later by the id 70 in the log.
             early.m_archives[70] = FGameSyncCheckEntry{1, {}};
             const auto bytes = SerializeToBytes(early);
             // Sent in on link 102 by hand, because FeedClient would make it look like a packet
             // from the host.
             p.m_pClient->ReceivePacket(bytes.data(), static_cast<uint32_t>(bytes.size()), 102, true);
             EXPECT_EQ(1u, p.m_client.GetQueuedCheckCount());
             EXPECT_FALSE(Sent(p.SentByClient(), 1260));
             // Becoming host restarts the client's own check, and that start answers the check
             // player 2 sent earlier. No "GameSyncComplete" follows, since player 2 has not
             // reported yet.
             p.m_pClient->GetPlayerManager()->RemovePlayer(kHostID);
             EXPECT_TRUE(p.m_pClient->IsHost());
             EXPECT_TRUE(Sent(p.SentByClient(), 1260));
             EXPECT_EQ(0u, p.m_client.GetQueuedCheckCount());
             return Lines{L("StartGameSyncCheck()"), L("Remote client tried to handle a NetGameSyncCheck message."),
                          L("Restarting GameSyncCheck because we host migrated in the middle of a sync."),
                          L("StartGameSyncCheck()"),
                          L("AutoArchive out of sync (doesn't exist on host) Player=2 AutoArchiveHash=70")};
         }},
        {"the self-test logs every known archive missing, then reads each back",
         [](SyncPair& p) {
             // The factory is told about FKnown only. FOther is registered with the manager too
             // but must not show up in either pass of the self-test.
             TestArchive known("FKnown", 50, {4}), unknown("FOther", 51, {5});
             FAutoArchiveFactory factory;
             factory.RegisterType("FKnown", nullptr, nullptr);
             p.m_client.SetAutoArchiveFactory(&factory);
             p.m_client.RegisterAutoArchive(&known.archive);
             p.m_client.RegisterAutoArchive(&unknown.archive);
             // With this set, StartGameSyncCheck runs the self-test itself, before it returns; no
             // packet or Pump is involved.
             p.m_client.SetRunSelfTest(true);
             p.m_client.StartGameSyncCheck();
             // The factory is a local of this row while the manager lives on, so the pointer is
             // taken back as soon as the start has returned.
             p.m_client.SetAutoArchiveFactory(nullptr);
             EXPECT_EQ(4, known[0].Get());
             EXPECT_FALSE(Sent(p.SentByClient(), 1255)) << "a self-test sends no reply";
             EXPECT_TRUE(Sent(p.SentByClient(), 1258));
             // The first pass treats FKnown as missing on the host, the second reads its full form
             // back over the existing archive. Its value 4 survives both.
             return Lines{L("StartGameSyncCheck()"), L("Handling NetGameSyncSnapshot Priority=0"),
                          L("AutoArchive out of sync (doesn't exist on host) Requesting full snapshot. "
                            "AutoArchive=FKnown 50-0-0"),
                          L("Handling NetGameSyncSnapshot Priority=0"),
                          L("AutoArchive out of sync (full AutoArchive snapshot, already exists on client) "
                            "Syncing... AutoArchive=FKnown 50-0-0")};
         }},
    };
}

// Message types must be registered before a packet can be turned into a message. SetUp runs for
// each test, so RegisterAll is called several times in one process.
class GameSync : public ::testing::Test
{
protected:
    void SetUp() override { FSystemMessages::RegisterAll(); }
};

TEST_F(GameSync, ScenariosLogExactlyTheirLines)
{
    for (const Scenario& scenario : Scenarios())
    {
        SCOPED_TRACE(scenario.name);
        // Declared before the pair, so the pair is destroyed while the log callback is still in
        // place. The first Take throws away whatever setting up the sessions wrote.
        SyncLog log;
        SyncPair pair;
        log.Take();
        // The run needs a statement of its own: the log may be taken only after the scenario has
        // finished, and two arguments of one call have no such order.
        const Lines expected = scenario.run(pair);
        EXPECT_EQ(expected, log.Take());
    }
}

TEST_F(GameSync, WithoutASessionNothingHappens)
{
    SyncLog log;
    FGameSyncManager manager;
    // No session was created under this id. Starting, checking for completion and restarting all
    // return without a line; only the direct GameSyncComplete call still logs.
    manager.SetSessionID(12345);
    manager.StartGameSyncCheck();
    manager.CheckGameSyncComplete();
    manager.RestartGameSyncCheck();
    EXPECT_FALSE(manager.IsSyncInProgress());
    manager.GameSyncComplete();
    EXPECT_EQ(Lines{L("GameSyncComplete")}, log.Take());
}

// A peer flooding the host with checks before the host reaches the barrier keeps one queued
// check, the newest; a lying count in one never reaches the manager.
TEST_F(GameSync, FloodOfChecksKeepsOneQueued)
{
    SyncLog log;
    SyncPair pair;
    NetGameSyncCheck check;
    for (int32_t n = 0; n < 10000; ++n)
    {
        check.m_archives.clear();
        // The loop number serves as the hash, so each check can be told from the others and the
        // last one carries 9999.
        check.m_archives[77] = FGameSyncCheckEntry{static_cast<uint32_t>(n), {}};
        FeedHost(pair, check);
    }
    EXPECT_EQ(1u, pair.m_host.GetQueuedCheckCount());
    const Lines lines = log.Take();
    // The first check is queued without a line and each of the other 9999 replaces the one before
    // it, with one line each.
    EXPECT_EQ(9999u, lines.size());
    EXPECT_EQ(L("Replacing the queued NetGameSyncCheck of Player=1 with a newer one."), lines.back());

    // The one answered is the newest: its hash 9999 is logged.
    TestArchive host("FUnit", 77, {1});
    // Registered after the flood, so the answer to the one queued check is a hash mismatch on
    // archive 77: one line for the start and one for the mismatch.
    pair.m_host.RegisterAutoArchive(&host.archive);
    pair.m_host.StartGameSyncCheck();
    const Lines answered = log.Take();
    ASSERT_EQ(2u, answered.size());
    EXPECT_NE(std::string::npos, answered[1].find("RemoteDataHash=9999\r\n")) << answered[1];
    EXPECT_EQ(0u, pair.m_host.GetQueuedCheckCount());
}

// Creation and delta bytes cut short are never read past their end: the client asks for a
// full snapshot and keeps its values.
TEST_F(GameSync, TruncatedHostDataAsksForAFullSnapshot)
{
    SyncLog log;
    SyncPair pair;
    TestArchive client("FUnit", 60, {1, 2}), host("FUnit", 60, {7, 8});
    pair.m_client.RegisterAutoArchive(&client.archive);
    std::vector<uint8_t> full = FullForm(host.archive);
    // One byte short is enough: the last part of the archive's full form can no longer be read
    // whole.
    full.pop_back();
    std::vector<uint8_t> delta = DeltaOf(host.archive, {0, 1});
    // Three bytes are gone from the end, less than one int32, so the cut falls at the tail of the
    // data for V1, the last variable written.
    delta.resize(delta.size() - 3);
    // Pass 0 sends the cut creation data, pass 1 the cut delta, both to the same client. The
    // request is already outstanding in pass 1, so it is the two log lines below that tell the
    // cases apart.
    for (int which = 0; which < 2; ++which)
    {
        NetSyncSnapshot snapshot;
        (which == 0 ? snapshot.m_createData : snapshot.m_deltaData)[60] = which == 0 ? full : delta;
        FeedClient(pair, snapshot);
        // V0 comes before the cut and still must not change: the client applies nothing from data
        // it cannot read to the end.
        EXPECT_EQ(1, client[0].Get());
        EXPECT_EQ(2, client[1].Get());
        EXPECT_TRUE(pair.m_client.IsAwaitingFullSnapshot());
    }
    const Lines lines = log.Take();
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(),
                                     L("AutoArchive creation data is short or malformed. Requesting full snapshot. "
                                       "AutoArchive=FUnit 60-0-0")));
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(),
                                     L("AutoArchive delta data is short or malformed. Requesting full snapshot. "
                                       "AutoArchive=FUnit 60-0-0")));
}
} // namespace GameSyncManagerTests
