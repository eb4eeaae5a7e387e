#pragma once
// Internal to the job manager: the record that carries a queued job, and a set's state.
#include "Platform/Jobs/Job.h"

#include <atomic>
#include <mutex>

namespace Platform::JobsDetail
{

struct JobSetState;
struct RecordBatch;

// One per queued job, kept in the job's task field. Taken from a pool, so adding a job
// makes no heap call once the pool has grown.
struct JobRecord
{
    JobRecord* next = nullptr;   // list link, ready-queue link, or the pool's free link
    JobRecord* parent = nullptr; // the record that waits for this one
    Job* job = nullptr;
    JobSet* set = nullptr;
    JobSetState* state = nullptr; // null when no scheduler runs: the job runs inline
    // Children not yet finished, plus one until SpawnList or AddJob reaches the record.
    std::atomic<int32_t> pending{0};
    // Hand-off word: released before the record goes to the scheduler and acquired as the
    // task's first act, so the hand-off is visible to ThreadSanitizer.
    std::atomic<uint32_t> published{0};
    // On a list that was freed before it was spawned: never run.
    std::atomic<bool> dropped{false};
    // The batch (AddJobs) whose own array holds the record, freed with it instead of to the pool.
    RecordBatch* batch = nullptr;
};

// The records of one AddJobs call, freed together once the last one has run.
struct RecordBatch
{
    std::atomic<uint32_t> left{0};
    JobRecord* records = nullptr;
};

// A job set's scheduler state (the set's first word points here).
struct JobSetState
{
    std::atomic<uint32_t> generation{0}; // the Init it belongs to
    // +1 when a job is spawned or held as a parent that SpawnList reached, -1 after its
    // Execute returned.
    std::atomic<int64_t> outstanding{0};
    // Ready jobs nobody has taken yet, oldest first (linked by next), and the workers' turns at
    // the set that are queued and not yet begun.
    std::mutex readyLock;
    JobRecord* readyHead = nullptr;
    JobRecord* readyTail = nullptr;
    int32_t queuedTurns = 0;
    // Raised (release) for each turn queued and read (acquire) as a turn's first act: the turn
    // reaches the worker through libtbb, which ThreadSanitizer does not see.
    std::atomic<uint32_t> handedTurns{0};
    // One for the set, one for each queued turn: the last to let go frees the state.
    std::atomic<int32_t> holds{1};
    JobSetState* prevLive = nullptr; // registry of live states, for Shutdown
    JobSetState* nextLive = nullptr;
};

JobRecord* AllocateRecord();
void FreeRecord(JobRecord* record);

// Runs a record's job on the current thread (called from the scheduler's task).
void RunRecord(JobRecord* record);

} // namespace Platform::JobsDetail
