#pragma once
// Grid pyramids by 2:1 hex down-sampling: level k + 1 takes, for each of its cells, the
// weighted taps around the axial point (2q, 2r) of level k, with sources clamped into the
// level. Rows are grouped into sub-jobs of at least 8,192 cells.

#include "Synthesis/Grid.h"

#include "Platform/Jobs/Job.h"

#include <cstdint>

namespace Synthesis
{
struct JobContext;
struct Rect;

struct DownsampleKernel
{
    static constexpr uint32_t kMaxTaps = 16;
    float weights[kMaxTaps] = {};
    Int2 offsets[kMaxTaps] = {}; // axial
    uint32_t tapCount = 0;

    // The pyramid's kernel: one tap of weight 1 at (0, 0).
    static DownsampleKernel SingleTap();
    // Weights divided by the sum of their absolute values; taps at or below 1e-5 dropped
    // (order kept). Taps beyond kMaxTaps are ignored.
    static DownsampleKernel Normalised(const float* weights, const Int2* offsets, uint32_t count);
};

class HexDownsampleJob final : public Platform::Job
{
public:
    void Execute(int32_t workerIndex) override;

    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0; // destination rectangle
    const Grid* source = nullptr;
    Grid* destination = nullptr;
    const float* weights = nullptr;
    const Int2* offsets = nullptr;
    uint32_t tapCount = 0;
};

// The rule over one destination rectangle (clipped to the destination's current size).
void DownsampleRect(const Grid& source, Grid& destination, const DownsampleKernel& kernel, int32_t x0, int32_t y0,
                    int32_t x1, int32_t y1);

// What a level's jobs use until the set has been waited for: arena memory goes with the
// caller's mark; Release gives back what came from the heap when the arena was full.
struct HexDownsampleMemory
{
    DownsampleKernel* kernel = nullptr;
    HexDownsampleJob* records = nullptr;
    void Release(const AllocatorRef& reference);
};

// Builds the single-tap kernel and adds the level's jobs to the set; the caller waits, then
// releases the memory. False when the memory cannot be had (nothing is added then).
bool HexDownsample(Grid& destination, const Grid& source, Platform::JobSet& jobs, const AllocatorRef& reference,
                   HexDownsampleMemory& memory);

namespace Hex
{
// Whole rows from the top, a job per group once it holds 8,192 cells, the rest in a last job.
// The kernel and the records (one per destination row) must outlive the jobs. Returns the
// number of jobs added.
int32_t Textre_ExecuteMT(Grid& destination, const Grid& source, const DownsampleKernel& kernel, Platform::JobSet& jobs,
                         HexDownsampleJob* records);
inline constexpr int32_t kMinCellsPerJob = 8192;
} // namespace Hex
} // namespace Synthesis
