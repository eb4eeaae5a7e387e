#pragma once
// Internal to the job manager: worker indices leased to worker threads while they are
// inside the workers' arena. Each Init opens a generation with the free indices 1..N-1; an
// index held from an earlier generation is never reported again.
#include <cstdint>

namespace Platform::JobsDetail::WorkerIndex
{

inline constexpr int32_t kMaxThreads = 32;

// Opens a generation with indices 1..threadCount-1 free (threadCount at most kMaxThreads).
void Begin(int32_t threadCount);
// Closes the generation: no index is handed out until the next Begin.
void End();

// Called by the workers' arena's observer when a worker enters or leaves. A nested entry keeps the
// index already held; when none is free the worker yields until one is returned.
void OnWorkerEntry();
void OnWorkerExit();

int32_t Get();

// Above-normal priority for the calling thread, once per thread: each worker as it first
// takes an index, and the thread that starts the manager. A refusal of the system is named
// once per process in "Engine.log".
void RaisePriorityOnce();

} // namespace Platform::JobsDetail::WorkerIndex
