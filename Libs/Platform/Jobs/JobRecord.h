#pragma once
// Internal to the job manager: the record that carries a queued job, and a set's state.
#include "Platform/Jobs/Job.h"

#include <atomic>

namespace Platform::JobsDetail
{

struct TbbArena;
struct JobSetState;

// One per queued job, kept in the job's task field. Taken from a pool, so adding a job
// makes no heap call once the pool has grown.
struct JobRecord
{
    JobRecord* next = nullptr;   // list link, or the pool's free link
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
    // Part of a batch's own array (AddJobs), freed with the batch instead of to the pool.
    bool batched = false;
};

// A job set's scheduler state (the set's first word points here).
struct JobSetState
{
    TbbArena* arena = nullptr;
    std::atomic<uint32_t> generation{0}; // the Init it belongs to
    // +1 when a job is spawned or held as a parent that SpawnList reached, -1 after its
    // Execute returned.
    std::atomic<int64_t> outstanding{0};
    JobSetState* prevLive = nullptr; // registry of live states, for Shutdown
    JobSetState* nextLive = nullptr;
};

JobRecord* AllocateRecord();
void FreeRecord(JobRecord* record);

// Runs a record's job on the current thread (called from the scheduler's task).
void RunRecord(JobRecord* record);

} // namespace Platform::JobsDetail
