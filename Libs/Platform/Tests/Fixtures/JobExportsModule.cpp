// A stand-in for the gameplay library: it reaches the job manager only through the
// executable's exports, which the dynamic loader resolves when the module is loaded.
#include "Platform/Jobs/JobExports.h"

#include <atomic>

namespace
{

struct CountJob final : Platform::Job
{
    std::atomic<int>* counter = nullptr;
    void Execute(int32_t) override { counter->fetch_add(1, std::memory_order_relaxed); }
};

// Records the order in which jobs ran.
struct OrderJob final : Platform::Job
{
    std::atomic<int>* clock = nullptr;
    int ranAt = -1;
    void Execute(int32_t) override { ranAt = clock->fetch_add(1, std::memory_order_acq_rel); }
};

} // namespace

// 0 on success, otherwise the number of the failed check.
extern "C" __attribute__((visibility("default"))) int JobExportsScenario()
{
    Platform::JobDescriptor descriptor{"JobExportsScenario", 0};

    // AddJob and Wait.
    {
        Platform::JobSet set;
        std::atomic<int> counter{0};
        CountJob jobs[64];
        for (CountJob& job : jobs)
        {
            job.counter = &counter;
            EXP_JobManager_AddJob(&job, &set, descriptor);
        }
        EXP_JobManager_Wait(&set, nullptr);
        if (counter.load() != 64)
            return 1;
        if (!EXP_JobManager_TryWait(&set))
            return 2;
        EXP_JobManager_DestroyJobSet(&set);
        if (set.m_ownedArena != nullptr || set.m_activeArena != nullptr)
            return 3;
    }

    // A parent pushed first with two children on one list runs after both.
    {
        Platform::JobSet set;
        std::atomic<int> clock{0};
        OrderJob parent, first, second;
        parent.clock = first.clock = second.clock = &clock;
        int32_t list = EXP_JobManager_CreateJobList();
        if (list == 0)
            return 4;
        EXP_JobManager_PushJobOntoList(list, &parent, &set, descriptor);
        EXP_JobManager_PushChildJobOntoList(list, &parent, &first, descriptor);
        EXP_JobManager_PushChildJobOntoList(list, &parent, &second, descriptor);
        EXP_JobManager_SpawnList(list);
        EXP_JobManager_Wait(&set, nullptr);
        EXP_JobManager_FreeJobList(list);
        EXP_JobManager_DestroyJobSet(&set);
        if (first.ranAt < 0 || second.ranAt < 0 || parent.ranAt != 2)
            return 5;
    }
    return 0;
}
