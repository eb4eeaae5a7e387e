#pragma once
// One mechanism for the export's band steps: a level cut into bands of rows (4 rows when the
// level holds at least 1,024 cells, else one band of all rows), each band a sub-job pushed on
// the context's job list, spawned and waited for; run at once on the calling thread when the
// context is single-threaded or the records cannot be had.

#include <cstdint>

namespace Synthesis
{
struct JobContext;

using RowBandFunction = void (*)(const void* parameters, int32_t rowBegin, int32_t rowEnd, int32_t workerIndex);

struct RowBandPlan
{
    int32_t rows = 0;
    int64_t cells = 0;    // width x height of the level
    int32_t bandRows = 4; // rows per band once cells reach minBandedCells
    int64_t minBandedCells = 1024;
    const char* name = nullptr;
    bool onCallerInOrder = false; // every band on the calling thread, one after another
};

void RunRowBands(JobContext& context, const RowBandPlan& plan, RowBandFunction function, const void* parameters);
} // namespace Synthesis
