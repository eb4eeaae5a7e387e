/*
 * Runs the tile jobs and the sub-jobs that spread one tile's work. Each tile job claims indices
 * from a shared counter, fits its own grids to the tile, clears them and runs the passes, until
 * the counter reaches the tile count.
 */
#include "Synthesis/JobContext.h"

#include "Synthesis/Pipeline.h"

#include "Platform/Jobs/JobManager.h"

namespace Synthesis
{
void JobContext::RunSubJobs(Platform::Job* const* jobs, uint32_t count, const char* name)
{
    if (multithreaded && jobList != 0)
    {
        const Platform::JobDescriptor descriptor{name, 0};
        for (uint32_t i = 0; i < count; ++i)
            Platform::JobManager::PushJobOntoList(jobList, jobs[i], &jobSet, descriptor);
        Platform::JobManager::SpawnList(jobList);
        Platform::JobManager::Wait(&jobSet);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        jobs[i]->Execute(0);
}

TileJob::~TileJob()
{
    Platform::JobManager::DestroyJobSet(&context.jobSet);
}

void TileJob::Execute(int32_t workerIndex)
{
    context.workerIndex = static_cast<uint32_t>(workerIndex);
    const TileSet& tiles = global->tiles;
    // fetch_add returns the value before the increment, so no two jobs get the same tile; with
    // three tiles, a job that draws 3 stops.
    for (int32_t next = tileCounter->fetch_add(1); next >= 0 && static_cast<uint32_t>(next) < tiles.count;
         next = tileCounter->fetch_add(1))
    {
        tileIndex = static_cast<uint32_t>(next);
        const Rect& padded = tiles.padded[tileIndex];
        const Rect& core = tiles.core[tileIndex];
        const Int2 size{padded.Width(), padded.Height()};
        // Only sizes change and nothing is allocated, so the grids' storage must already fit the
        // largest padded tile.
        data.height.grid.size = size;
        data.ids.size = size;
        // Each level halves the size, rounding down: a width of 100 gives 100, 50, 25, 12.
        for (uint32_t k = 0; k < data.pyramid0.levelCount; ++k)
            data.pyramid0.levels[k].size = Int2{size.x >> k, size.y >> k};
        for (uint32_t k = 0; k < data.pyramid1.levelCount; ++k)
            data.pyramid1.levels[k].size = Int2{size.x >> k, size.y >> k};
        Tile tile;
        tile.index = tileIndex;
        tile.padded = padded;
        tile.core = core;
        tile.localCore = Rect{core.x0 - padded.x0, core.y0 - padded.y0, core.x1 - padded.x0, core.y1 - padded.y0};
        // World corners are optional, but paddedWorld alone decides, so coreWorld must be set
        // along with it.
        if (tiles.paddedWorld)
        {
            tile.paddedWorld = tiles.paddedWorld[tileIndex];
            tile.coreWorld = tiles.coreWorld[tileIndex];
        }
        tile.paddedSize = size;
        data.ids.Fill(0);
        // Heights too: a cell no pass writes would keep the height of the tile this job had
        // before, and which tile that was depends on how the tiles fell to the jobs.
        data.height.grid.Fill(0);
        ProcessTileWithPasses(context, tile, data, passes);
    }
}
} // namespace Synthesis
