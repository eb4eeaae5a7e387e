/*
 * Halves hex grids level by level, either on the calling thread or split into row groups run as
 * jobs. Both ways end in DownsampleRect, so they apply the same rule to each cell. Jobs hold only
 * pointers to the grids and the kernel, which therefore have to stay alive and in place until the
 * job set has been waited for. BuildPyramid keeps that order: allocate, add jobs, wait, release,
 * pop the mark.
 */
#include "Synthesis/HexPyramid.h"

#include "Synthesis/JobContext.h"

#include "Platform/Jobs/JobManager.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Synthesis
{
DownsampleKernel DownsampleKernel::SingleTap()
{
    const float weight = 1.0f;
    const Int2 offset{0, 0};
    return Normalised(&weight, &offset, 1);
}

DownsampleKernel DownsampleKernel::Normalised(const float* weights, const Int2* offsets, uint32_t count)
{
    DownsampleKernel kernel;
    count = std::min(count, kMaxTaps);
    float sum = 0.0f;
    for (uint32_t t = 0; t < count; ++t)
        sum += std::fabs(weights[t]);
    // Written so that a not-a-number sum is caught along with zero. The kernel returned has no
    // taps, and DownsampleRect writes 0 for every cell with it.
    if (!(sum > 0.0f))
        return kernel;
    for (uint32_t t = 0; t < count; ++t)
    {
        const float weight = weights[t] / sum;
        // Tested after the division, so the limit is relative to the total. The remaining weights
        // are not rescaled for what is dropped.
        if (std::fabs(weight) <= 1e-5f)
            continue;
        kernel.weights[kernel.tapCount] = weight;
        kernel.offsets[kernel.tapCount] = offsets[t];
        ++kernel.tapCount;
    }
    return kernel;
}

void DownsampleRect(const Grid& source, Grid& destination, const DownsampleKernel& kernel, int32_t x0, int32_t y0,
                    int32_t x1, int32_t y1)
{
    const float* in = source.Floats();
    float* out = destination.Floats();
    const int32_t w = source.size.x;
    const int32_t h = source.size.y;
    if (!in || !out || w <= 0 || h <= 0)
        return;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, destination.size.x);
    y1 = std::min(y1, destination.size.y);
    for (int32_t i = y0; i < y1; ++i)
    {
        for (int32_t j = x0; j < x1; ++j)
        {
            float sum = 0.0f;
            for (uint32_t t = 0; t < kernel.tapCount; ++t)
            {
                const int32_t x = std::clamp(2 * j + kernel.offsets[t].x, 0, w - 1);
                // Columns are staggered, so row i of column j is axial r = i - (j >> 1). That is
                // doubled, the tap added, and the source column's own stagger put back. For j = 3,
                // i = 4 and a (0, 0) tap: r = 3, x = 6, y = 6 + 3 = 9. The shift uses x after
                // clamping, so it matches the column really read.
                const int32_t y = std::clamp(2 * (i - (j >> 1)) + kernel.offsets[t].y + (x >> 1), 0, h - 1);
                sum += kernel.weights[t] * in[static_cast<uint64_t>(y) * source.pitch + static_cast<uint32_t>(x)];
            }
            out[static_cast<uint64_t>(i) * destination.pitch + static_cast<uint32_t>(j)] = sum;
        }
    }
}

void HexDownsampleJob::Execute(int32_t)
{
    // The job carries bare arrays, so a local kernel is rebuilt from them, with the count capped
    // to what its arrays hold.
    DownsampleKernel kernel;
    kernel.tapCount = std::min(tapCount, DownsampleKernel::kMaxTaps);
    for (uint32_t t = 0; t < kernel.tapCount; ++t)
    {
        kernel.weights[t] = weights[t];
        kernel.offsets[t] = offsets[t];
    }
    DownsampleRect(*source, *destination, kernel, x0, y0, x1, y1);
}

namespace Hex
{
int32_t Textre_ExecuteMT(Grid& destination, const Grid& source, const DownsampleKernel& kernel, Platform::JobSet& jobs,
                         HexDownsampleJob* records)
{
    const int32_t w = destination.size.x;
    const int32_t h = destination.size.y;
    if (w <= 0 || h <= 0 || !records)
        return 0;
    const Platform::JobDescriptor descriptor{"Hex::Textre_ExecuteMT", 24};
    int32_t added = 0;
    int32_t groupStart = 0;
    for (int32_t row = 0; row < h; ++row)
    {
        const bool last = row + 1 == h;
        const int64_t cells = static_cast<int64_t>(row + 1 - groupStart) * w;
        // The last row closes its group whatever its size, so no row is left out. With 100 columns
        // and 200 rows, a group closes at 82 rows (8,200 cells), giving jobs of 82, 82 and 36
        // rows.
        if (cells < kMinCellsPerJob && !last)
            continue;
        // The records arrive as raw memory, so each job is constructed in place. A job takes at
        // least one row, hence one record per row is always enough.
        auto* job = new (&records[added]) HexDownsampleJob();
        job->x0 = 0;
        job->y0 = groupStart;
        job->x1 = w;
        job->y1 = row + 1;
        job->source = &source;
        job->destination = &destination;
        job->weights = kernel.weights;
        job->offsets = kernel.offsets;
        job->tapCount = kernel.tapCount;
        Platform::JobManager::AddJob(job, &jobs, descriptor);
        ++added;
        groupStart = row + 1;
    }
    return added;
}
} // namespace Hex

void HexDownsampleMemory::Release(const AllocatorRef& reference)
{
    reference.Free(records);
    reference.Free(kernel);
    records = nullptr;
    kernel = nullptr;
}

bool HexDownsample(Grid& destination, const Grid& source, Platform::JobSet& jobs, const AllocatorRef& reference,
                   HexDownsampleMemory& memory)
{
    // Cleared first, so the early success below, which adds no jobs, leaves null pointers for the
    // caller's Release.
    memory = HexDownsampleMemory();
    const int32_t rows = std::max(destination.size.y, 0);
    if (rows == 0 || destination.size.x <= 0)
        return true;
    memory.kernel = reference.AllocateArray<DownsampleKernel>(1, 8);
    memory.records = reference.AllocateArray<HexDownsampleJob>(static_cast<uint64_t>(rows), 8);
    if (!memory.kernel || !memory.records)
    {
        memory.Release(reference);
        return false;
    }
    // The kernel lives in the allocated block, not on the stack, because the jobs read it after
    // this function has returned.
    new (memory.kernel) DownsampleKernel(DownsampleKernel::SingleTap());
    Hex::Textre_ExecuteMT(destination, source, *memory.kernel, jobs, memory.records);
    return true;
}

void JobContext::BuildPyramid(JobData& data, uint32_t levelCount)
{
    GridPyramid& pyramid = data.pyramid0;
    // A count of 0 means all levels, and a larger count than the pyramid has is cut down to it.
    const uint32_t n = std::min(levelCount ? levelCount : pyramid.levelCount, pyramid.levelCount);
    // Level 0 is only read, so it must be filled beforehand. Comparing k + 1 with n also avoids
    // the unsigned wrap that n - 1 would give for an empty pyramid.
    for (uint32_t k = 0; k + 1 < n; ++k)
    {
        // Each level is the next one's source: finished before that one starts.
        const bool marked = scratch.PushMark(false);
        HexDownsampleMemory memory;
        // A false result comes before any job is added, so the fallback can compute the whole
        // level without racing a worker.
        if (multithreaded && HexDownsample(pyramid.levels[k + 1], pyramid.levels[k], jobSet, scratch, memory))
        {
            Platform::JobManager::Wait(&jobSet);
            memory.Release(scratch);
        }
        else
        {
            // Single-threaded, or no memory for the job records: the calling thread does it.
            const Grid& destination = pyramid.levels[k + 1];
            DownsampleRect(pyramid.levels[k], pyramid.levels[k + 1], DownsampleKernel::SingleTap(), 0, 0,
                           destination.size.x, destination.size.y);
        }
        if (marked)
            scratch.PopMark();
    }
}
} // namespace Synthesis
