/*
 * Splits a range of rows into bands and calls one function on each, either directly or through
 * jobs whose records sit in the context's scratch memory. In both cases the call returns only
 * after the last band is done, so the parameters may live on the caller's stack. Bands can run at
 * the same time and in no fixed order unless the plan asks for the caller's thread.
 */
#include "Synthesis/RowBands.h"

#include "Synthesis/JobContext.h"

#include "Platform/Jobs/JobManager.h"

#include <algorithm>
#include <new>

namespace Synthesis
{
namespace
{
class RowBandJob final : public Platform::Job
{
public:
    void Execute(int32_t workerIndex) override { function(parameters, rowBegin, rowEnd, workerIndex); }

    RowBandFunction function = nullptr;
    const void* parameters = nullptr;
    int32_t rowBegin = 0;
    int32_t rowEnd = 0;
};
} // namespace

void RunRowBands(JobContext& context, const RowBandPlan& plan, RowBandFunction function, const void* parameters)
{
    if (plan.rows <= 0)
        return;
    const int32_t bandRows = plan.cells >= plan.minBandedCells ? std::max(plan.bandRows, 1) : plan.rows;
    // Rounds up so the last band takes the remainder: 10 rows in bands of 4 give 3 bands, rows
    // 0-4, 4-8 and 8-10, each end exclusive.
    const int32_t bands = (plan.rows + bandRows - 1) / bandRows;
    const bool parallel = context.multithreaded && context.jobList != 0;
    const int32_t caller = parallel ? static_cast<int32_t>(context.workerIndex) : 0;
    const AllocatorRef& scratch = context.scratch;
    const bool marked = scratch.PushMark(false);
    RowBandJob* jobs = parallel ? scratch.AllocateArray<RowBandJob>(static_cast<uint64_t>(bands), 8) : nullptr;
    if (!jobs)
    {
        for (int32_t b = 0; b < bands; ++b)
            function(parameters, b * bandRows, std::min(plan.rows, (b + 1) * bandRows), caller);
    }
    else
    {
        const Platform::JobDescriptor descriptor{plan.name, 6ull << 32};
        for (int32_t b = 0; b < bands; ++b)
        {
            // Built in place in scratch memory, so the destructors are called by hand once the
            // wait is over.
            RowBandJob* job = new (&jobs[b]) RowBandJob();
            job->function = function;
            job->parameters = parameters;
            job->rowBegin = b * bandRows;
            job->rowEnd = std::min(plan.rows, (b + 1) * bandRows);
            if (plan.onCallerInOrder)
                job->Execute(caller);
            else
                Platform::JobManager::PushJobOntoList(context.jobList, job, &context.jobSet, descriptor);
        }
        // The list is spawned and the set waited for even when the bands ran here.
        Platform::JobManager::SpawnList(context.jobList);
        Platform::JobManager::Wait(&context.jobSet);
        for (int32_t b = 0; b < bands; ++b)
            jobs[b].~RowBandJob();
        scratch.Free(jobs);
    }
    // Popped only after the wait, because running jobs still read their records from this memory.
    if (marked)
        scratch.PopMark();
}
} // namespace Synthesis
