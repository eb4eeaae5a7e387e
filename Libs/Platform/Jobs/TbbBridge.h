#pragma once
// Internal to the job manager: the only code that touches oneTBB. Its source is built
// without ThreadSanitizer instrumentation, like libtbb itself; every hand-off between
// threads is made visible by the records' own atomics instead.
#include <cstdint>

namespace Platform::JobsDetail
{

struct JobSetState;
struct TbbArena;

void* CreateGlobalControl(int32_t threadCount);
void DestroyGlobalControl(void* control);

// A hold on libtbb's scheduler, so that its end can be waited for.
void* AttachScheduler();
// Releases the hold and, when it was the last one and no other thread is still inside the
// scheduler, waits until every worker thread has ended: true then. Frees the handle.
bool FinalizeScheduler(void* handle);

// The workers' arena: every worker runs in it, taking the sets' turns from its first-in
// first-out queue. Null when threadCount leaves no worker: the waiting threads run every job.
TbbArena* CreateWorkerArena(int32_t threadCount);
// Runs what is still queued, terminates the arena and frees it.
void DestroyArena(TbbArena* arena);
// Arenas created and not yet destroyed: none is left once Shutdown has returned.
int32_t LiveArenaCount();
int32_t WorkerCount(TbbArena* workers);

// Queues a turn at the set (TakeTurn on a worker) behind every turn queued before it.
void QueueTurn(TbbArena* workers, JobSetState* state);

} // namespace Platform::JobsDetail
