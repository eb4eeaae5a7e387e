// Job manager against raw oneTBB, N = 4 throughout. Each pair runs the same work:
//   JobsAddJob      vs RawTaskGroup   10,000 jobs of about 1 us  (target <= 1.5x)
//   JobsSpawnList   vs RawTaskGroup   the same jobs through one list (target <= 1.3x)
//   JobsLong        vs RawLong        16 jobs of 1 ms (target <= 1.1x)
#include "Platform/Jobs/JobManager.h"

#include <benchmark/benchmark.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <chrono>
#include <vector>

namespace
{

// Both sides take their thread count from here: the job manager through Init, oneTBB through the
// arena. Changing one alone would make each pair incomparable.
constexpr int kThreads = 4;
constexpr int kShortJobs = 10000;
constexpr int kLongJobs = 16;
const Platform::JobDescriptor kDescriptor{"BenchJob", 0};

// Burns CPU on purpose. A sleeping job would give its core back, and the benchmark would measure
// wake-ups instead of scheduling cost.
void Spin(std::chrono::nanoseconds duration)
{
    auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
    {
    }
}

struct SpinJob : Platform::Job
{
    std::chrono::nanoseconds duration{1000};
    void Execute(int32_t) override { Spin(duration); }
};

// Starts the manager on first use and leaves it running, so later benchmarks reuse the same one.
void EnsureManager()
{
    if (!Platform::JobManager::IsRunning())
        Platform::JobManager::Init(kThreads);
}

void RawTaskGroup(benchmark::State& state, int jobs, std::chrono::nanoseconds duration)
{
    // The raw side does not use the manager, but starting it here means both halves of a pair run
    // with it present in the process.
    EnsureManager();
    tbb::task_arena arena(kThreads);
    tbb::task_group group;
    for (auto _ : state)
    {
        // Submitting and waiting inside the arena lets the calling thread join in and keeps the
        // tasks within the arena's kThreads slots.
        arena.execute([&] {
            for (int i = 0; i < jobs; ++i)
                group.run([duration] { Spin(duration); });
            group.wait();
        });
    }
    state.SetItemsProcessed(state.iterations() * jobs);
}

void JobsAddJob(benchmark::State& state, int count, std::chrono::nanoseconds duration)
{
    EnsureManager();
    // The jobs are built outside the timed loop and passed on by address, so the vector must not
    // grow once they have been added.
    std::vector<SpinJob> jobs(count);
    for (SpinJob& job : jobs)
        job.duration = duration;
    Platform::JobSet set;
    for (auto _ : state)
    {
        for (SpinJob& job : jobs)
            Platform::JobManager::AddJob(&job, &set, kDescriptor);
        // The next iteration adds the same job objects again, so all of them must have finished by
        // here.
        Platform::JobManager::Wait(&set);
    }
    Platform::JobManager::DestroyJobSet(&set);
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_RawTaskGroup(benchmark::State& state)
{
    RawTaskGroup(state, kShortJobs, std::chrono::microseconds(1));
}

void BM_JobsAddJob(benchmark::State& state)
{
    JobsAddJob(state, kShortJobs, std::chrono::microseconds(1));
}

void BM_JobsSpawnList(benchmark::State& state)
{
    EnsureManager();
    // The default duration of 1000 ns matches the one microsecond the raw counterpart uses.
    std::vector<SpinJob> jobs(kShortJobs);
    Platform::JobSet set;
    int32_t list = Platform::JobManager::CreateJobList();
    for (auto _ : state)
    {
        for (SpinJob& job : jobs)
            Platform::JobManager::PushJobOntoList(list, &job, &set, kDescriptor);
        Platform::JobManager::SpawnList(list);
        Platform::JobManager::Wait(&set);
    }
    Platform::JobManager::FreeJobList(list);
    Platform::JobManager::DestroyJobSet(&set);
    state.SetItemsProcessed(state.iterations() * kShortJobs);
}

void BM_RawLong(benchmark::State& state)
{
    // 16 jobs of 1 ms on 4 threads need at least 4 ms per iteration, so scheduling overhead is
    // only a small share of the result.
    RawTaskGroup(state, kLongJobs, std::chrono::milliseconds(1));
}

void BM_JobsLong(benchmark::State& state)
{
    JobsAddJob(state, kLongJobs, std::chrono::milliseconds(1));
}

} // namespace

// Wall-clock time is needed because much of the work runs on other threads, which the calling
// thread's CPU time would miss.
BENCHMARK(BM_RawTaskGroup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JobsAddJob)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JobsSpawnList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawLong)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JobsLong)->Unit(benchmark::kMillisecond)->UseRealTime();
