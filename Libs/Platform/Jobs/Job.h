#pragma once
// Jobs and job sets: the records the program and the gameplay library share with the job
// manager. Both are owned by the caller; the manager never allocates or frees them.
#include <cstdint>

namespace Platform
{

class JobSet;

// Names a job for tools: its name text and one word (0 where unused).
struct JobDescriptor
{
    const char* name = nullptr;
    uint64_t word = 0;
};
static_assert(sizeof(JobDescriptor) == 16, "a job descriptor is 16 bytes");

class Job
{
public:
    virtual ~Job() = default;
    // Runs on a worker, or on a thread waiting for the job's set (worker index 0). The task
    // and set fields are cleared before the call, so the job may add itself again.
    virtual void Execute(int32_t workerIndex) = 0;

    void* m_task = nullptr;  // the manager's record while queued
    JobSet* m_set = nullptr; // the set while queued
    JobDescriptor m_descriptor;
};
static_assert(sizeof(Job) == 40, "Job layout is shared with the gameplay library");

// Jobs waited for together. The first word is the set's own scheduler state, created on
// first use; the second is that state while jobs have been added since the last wait.
class JobSet
{
public:
    void* m_ownedArena = nullptr;
    void* m_activeArena = nullptr;
};
static_assert(sizeof(JobSet) == 16, "JobSet layout is shared with the gameplay library");

} // namespace Platform
