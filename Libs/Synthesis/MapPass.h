#pragma once
// A map pass: one step of the synthesis, run on every tile. Passes set up their global data
// once, process tiles on the tile jobs' threads, and release at the end.

#include "Synthesis/AllocatorRef.h"

#include <cstdint>

namespace Synthesis
{
struct Input;
struct JobContext;
struct JobData;
struct LogLines;
struct Tile;

class MapPass
{
public:
    virtual ~MapPass() = default;
    // Global data from the persistent reference; scratch from the temporary one, which is
    // given back after the call.
    virtual void SetupGlobal(const Input& input, JobContext& context, const AllocatorRef& persistent,
                             const AllocatorRef& temporary) = 0;
    // A second step after every pass's SetupGlobal; most passes need none.
    virtual void SetupGlobalPost(const Input&, JobContext&, const AllocatorRef&, const AllocatorRef&) {}
    virtual void Release(const AllocatorRef& persistent, LogLines* log) = 0;
    // Called on the tile job's thread with that job's grids.
    virtual void ProcessTile(JobContext& context, const Tile& tile, JobData& data) = 0;

    LogLines* log = nullptr;     // set during the two set-up steps
    const char* name = nullptr;  // "UNKNOWN" in the log lines when null
    double buildSeconds[4] = {}; // ProcessTile time per tile-job slot
};

struct MapPassList
{
    uint32_t count = 0;
    MapPass** passes = nullptr;
};
} // namespace Synthesis
