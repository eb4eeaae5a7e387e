#pragma once
// Keeps the auto-archives of a multiplayer game identical on every machine. At each turn
// barrier every machine opens a sync check: clients send the host a hash and the changed
// indices per archive, the host answers each with delta, creation and delete data, and the
// client repairs in priority order or asks for a full snapshot. The check ends on the host
// when every player has reported, on a client with its own report. The manager serves the
// most recently created session, runs on the main thread and takes no locks.
#include "Netlace/NetGameSyncMessages.h"
#include "Serialization/Streams/MemoryOutputStream.h"

#include <cstdint>
#include <map>
#include <vector>

class FAutoArchive;
class FAutoArchiveFactory;
class FNetSession;

class FGameSyncManager
{
public:
    FGameSyncManager();
    FGameSyncManager(const FGameSyncManager&) = delete;
    FGameSyncManager& operator=(const FGameSyncManager&) = delete;

    // The gameplay library calls these through the table, so their order is fixed.
    virtual bool RegisterAutoArchive(FAutoArchive* archive);
    virtual void UnregisterAutoArchive(FAutoArchive* archive);
    virtual void StartGameSyncCheck();
    virtual void HandleNetGameSyncCheck(const NetGameSyncCheck& check);
    virtual void HandleNetGameSyncSnapshot(const NetSyncSnapshot& snapshot);
    virtual void CheckGameSyncComplete();
    virtual Serialization::MemoryOutputStream* GetSpareStream() { return &m_spareStream; }
    virtual Serialization::MemoryOutputStream* GetCheckStream() { return &m_checkStream; }
    virtual ~FGameSyncManager();

    // The process's manager, made once by CreateInstance (the networking library's start-up).
    static FGameSyncManager* Get();
    static FGameSyncManager* CreateInstance();
    // The live manager serving the session: the last made, so that tests can run a host's and
    // a client's manager side by side; null when none does.
    static FGameSyncManager* FindForSession(int32_t sessionID);

    void UpdateGameSyncCheckQueue();
    void GameSyncComplete();
    void RestartGameSyncCheck();
    void OnSnapshotSentToPlayer(int32_t playerID);
    void OnPlayerSnapshotProcessed(int32_t playerID);
    void OnFullSnapshotApplied();

    int32_t GetSessionID() const { return m_iSessionID; }
    // Whether the session served exists (a game of one machine has none).
    bool HasSession() const { return GetSession() != nullptr; }
    void SetSessionID(int32_t sessionID) { m_iSessionID = sessionID; }
    void SetCheckStreamReserve(uint64_t bytes) { m_uiCheckStreamReserve = bytes; }
    uint64_t GetCheckStreamReserve() const { return m_uiCheckStreamReserve; }
    // The self-test knows only the archive types this factory holds (none without one).
    void SetAutoArchiveFactory(const FAutoArchiveFactory* factory) { m_pFactory = factory; }
    void SetRunSelfTest(bool run) { m_bRunSelfTest = run; }

    bool IsSyncInProgress() const { return m_bSyncInProgress; }
    bool IsAwaitingFullSnapshot() const { return m_bAwaitingFullSnapshot; }
    bool IsAwaitingSyncSnapshot() const { return m_bAwaitingSyncSnapshot; }
    FAutoArchive* FindArchive(uint64_t id) const;
    size_t GetArchiveCount() const { return m_syncArchives.size(); }
    size_t GetQueuedCheckCount() const { return m_syncCheckQueue.size(); }
    const std::vector<uint32_t>& GetSnapshotPlayers() const { return m_snapshotPlayers; }

    // Fills the check a client sends, reusing the entries the check already holds (exposed
    // for the benchmark).
    void BuildCheck(NetGameSyncCheck& check) const;

private:
    static constexpr uint64_t kStreamGrowth = 4096;
    static unsigned long long AsHash(uint64_t id) { return static_cast<unsigned long long>(id); }

    // A check kept on the host until it has reached the sync point itself.
    struct QueuedCheck
    {
        int32_t m_iSenderID = -1;
        std::map<uint64_t, FGameSyncCheckEntry> m_archives;
    };

    FNetSession* GetSession() const;
    void ProcessNetGameSyncCheck(const QueuedCheck& check);
    void AddDeltaArchive(NetSyncSnapshot& snapshot, Serialization::MemoryOutputStream& scratch, uint64_t id,
                         const FAutoArchive& archive, const std::vector<uint32_t>& indices) const;
    static void AddCreateArchive(NetSyncSnapshot& snapshot, Serialization::MemoryOutputStream& scratch, uint64_t id,
                                 const FAutoArchive& archive);
    uint8_t PriorityOf(const NetSyncSnapshot& snapshot, uint64_t id) const;
    // Each returns whether the client now needs a full snapshot.
    bool ApplyDelete(uint64_t id);
    bool ApplyCreate(uint64_t id, const std::vector<uint8_t>& data);
    bool ApplyDelta(const NetSyncSnapshot& snapshot, uint64_t id, const std::vector<uint8_t>& data);
    void ReportProcessed(FNetSession& session);
    void RunSnapshotSelfTest();

    int32_t m_iSessionID = -1;
    std::map<uint64_t, FAutoArchive*> m_syncArchives;
    bool m_bAwaitingFullSnapshot = false;
    bool m_bAwaitingSyncSnapshot = false;
    bool m_bSyncInProgress = false;
    std::vector<uint32_t> m_snapshotPlayers;
    std::vector<QueuedCheck> m_syncCheckQueue;
    NetGameSyncCheck m_check; // the last check sent, rebuilt in place
    uint64_t m_uiCheckStreamReserve = 0;
    Serialization::MemoryOutputStream m_checkStream;
    Serialization::MemoryOutputStream m_spareStream;
    bool m_bRunSelfTest = false;
    const FAutoArchiveFactory* m_pFactory = nullptr;
};
