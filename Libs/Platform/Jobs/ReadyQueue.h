#pragma once
// Internal to the job manager: a set's ready jobs, taken oldest first by the threads that wait
// for the set and by the workers' turns at it. A turn is a task in the workers' one arena, so
// the workers go from set to set in the order the work came: a set refilled all the time
// cannot keep them from another that nobody waits for, whatever the number of workers.
#include <cstdint>

namespace Platform::JobsDetail
{

struct JobRecord;
struct JobSetState;
struct TbbArena;

// Appends count published records (head to tail, linked by next) and queues turns for the
// workers (none when workers is null), at most one a worker.
void QueueReady(JobSetState* state, JobRecord* head, JobRecord* tail, uint32_t count, TbbArena* workers);
// Runs the set's ready jobs on this thread until none is left.
void HelpWithSet(JobSetState* state);
// A worker's turn: runs the set's ready jobs for up to a millisecond, then leaves what is left
// to a turn queued behind the other sets' turns. Lets go of the turn's hold on the state.
void TakeTurn(JobSetState* state, TbbArena* workers);
// Lets go of one hold on the state; the last frees it.
void ReleaseState(JobSetState* state);

} // namespace Platform::JobsDetail
