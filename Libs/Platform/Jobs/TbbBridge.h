#pragma once
// Internal to the job manager: the only code that touches oneTBB. Its source is built
// without ThreadSanitizer instrumentation, like libtbb itself; every hand-off between
// threads is made visible by the records' own atomics instead.
#include <cstdint>

namespace Platform::JobsDetail
{

struct JobRecord;
struct TbbArena;

void* CreateGlobalControl(int32_t threadCount);
void DestroyGlobalControl(void* control);

// A hold on libtbb's scheduler, so that its end can be waited for.
void* AttachScheduler();
// Releases the hold and, when it was the last one and no other thread is still inside the
// scheduler, waits until every worker thread has ended: true then. Frees the handle.
bool FinalizeScheduler(void* handle);

// A task_arena(threadCount, 1) with a task_group and the worker observer attached.
TbbArena* CreateArena(int32_t threadCount);
// Waits for the group, terminates the arena and frees it.
void DestroyArena(TbbArena* arena);
// Arenas created and not yet destroyed: none is left once Shutdown has returned.
int32_t LiveArenaCount();

// Runs a chain of records (linked by next) in the arena's group, with one arena entry for
// the whole chain. Each record's next is read before the record is handed over.
void RunChain(TbbArena* arena, JobRecord* head);
// Runs an array of count ready records (made with new[]) as at most one task per arena
// thread, each taking the next record in order until none is left, and deletes the array
// after the last one ran. A task per record made every worker steal each job from the
// adding thread's queue. A job of the batch must not wait for a later one.
void RunBatch(TbbArena* arena, JobRecord* records, uint32_t count);
// Helps in the arena until its group has nothing queued or running.
void WaitInArena(TbbArena* arena);

} // namespace Platform::JobsDetail
