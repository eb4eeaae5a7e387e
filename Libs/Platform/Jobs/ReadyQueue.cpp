/*
 * Keeps a set's ready records in a linked list and matches them with turns queued for the workers.
 * QueueReady appends records and reserves turns in one locked step, then queues the turns
 * unlocked; TakeTurn and HelpWithSet drain the same list one record at a time. Each reserved turn
 * owns a hold on the state, which TakeTurn gives back through ReleaseState as its last act.
 */
#include "Platform/Jobs/ReadyQueue.h"

#include "Platform/Jobs/JobRecord.h"
#include "Platform/Jobs/TbbBridge.h"

#include <algorithm>
#include <chrono>

namespace Platform::JobsDetail
{

namespace
{

// Long enough that a turn's own cost does not count, short enough that a set waiting behind
// one refilled all the time waits little.
constexpr std::chrono::microseconds kTurnLength{1000};

JobRecord* TakeReady(JobSetState* state)
{
    std::lock_guard<std::mutex> guard(state->readyLock);
    JobRecord* record = state->readyHead;
    if (record != nullptr)
    {
        state->readyHead = record->next;
        if (state->readyHead == nullptr)
            state->readyTail = nullptr;
    }
    return record;
}

// Under the set's lock: the turns to queue for what is ready, each holding the state.
uint32_t ReserveTurns(JobSetState* state, uint32_t wanted, TbbArena* workers)
{
    if (workers == nullptr || state->readyHead == nullptr)
        return 0;
    // Turns queued but not yet begun use up the room: with 7 workers and 5 such turns, a request
    // for 4 gets 2.
    const int32_t room = WorkerCount(workers) - state->queuedTurns;
    const uint32_t turns = room > 0 ? std::min(wanted, uint32_t(room)) : 0;
    state->queuedTurns += int32_t(turns);
    // Taken before the turn is queued, since a worker may begin and finish it before QueueTurn
    // returns.
    state->holds.fetch_add(int32_t(turns), std::memory_order_relaxed);
    state->handedTurns.fetch_add(turns, std::memory_order_release);
    return turns;
}

void QueueTurns(JobSetState* state, uint32_t turns, TbbArena* workers)
{
    for (uint32_t i = 0; i < turns; ++i)
        QueueTurn(workers, state);
}

} // namespace

void QueueReady(JobSetState* state, JobRecord* head, JobRecord* tail, uint32_t count, TbbArena* workers)
{
    tail->next = nullptr;
    uint32_t turns = 0;
    {
        std::lock_guard<std::mutex> guard(state->readyLock);
        if (state->readyTail != nullptr)
            state->readyTail->next = head;
        else
            state->readyHead = head;
        state->readyTail = tail;
        turns = ReserveTurns(state, count, workers);
    }
    QueueTurns(state, turns, workers);
}

void HelpWithSet(JobSetState* state)
{
    // TakeReady drops the lock before the job runs, so other threads can append or take records
    // meanwhile.
    while (JobRecord* record = TakeReady(state))
        RunRecord(record);
}

void TakeTurn(JobSetState* state, TbbArena* workers)
{
    state->handedTurns.load(std::memory_order_acquire);
    {
        std::lock_guard<std::mutex> guard(state->readyLock);
        --state->queuedTurns;
    }
    const auto until = std::chrono::steady_clock::now() + kTurnLength;
    while (JobRecord* record = TakeReady(state))
    {
        RunRecord(record);
        // Checked only between jobs, so a long job overruns the limit.
        if (std::chrono::steady_clock::now() < until)
            continue;
        uint32_t turns = 0;
        {
            std::lock_guard<std::mutex> guard(state->readyLock);
            // Gives 0 when the list is empty, so no further turn is queued then.
            turns = ReserveTurns(state, 1, workers);
        }
        QueueTurns(state, turns, workers);
        break;
    }
    ReleaseState(state);
}

void ReleaseState(JobSetState* state)
{
    if (state->holds.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete state;
}

} // namespace Platform::JobsDetail
