#pragma once
// The renderer's frame settings: how a frame's sets are cut into ranges and recorded, and
// which queues they go to. Start-up fills them; the debug console's graphics commands change
// them between frames. Read and written on the main thread only.
#include <cstdint>

namespace Graphics
{
// Thread modes (the numbers are the console's and the start-up parameters').
enum ThreadMode : int32_t
{
    kThreadModeDefault = 0,        // aggregate ranges, recorded by jobs
    kThreadModeNoCommandLists = 1, // serial ranges, recorded inline on the calling thread
    kThreadModeCommandLists = 2,   // one range per set, recorded by jobs
    kThreadModeSplit = 3,          // ranges of at most 10 sets, recorded by jobs
    kThreadModeAggregate = 4,      // as the default
    kThreadModeHybrid = 5,         // aggregate ranges; draw preparation jobs before recording
};

struct RendererSettings
{
    int32_t threadMode = kThreadModeDefault;
    bool asyncCompute = false;         // compute sets go to "ComputeQueue0" (set only when it exists)
    bool copyQueue = false;            // copy sets go to "CopyQueue"
    bool computeQueuesCreated = false; // every node's compute queue was made at start-up
    bool copyQueuesCreated = false;    // every node's copy queue was made at start-up
    bool multiGpu = false;
    bool waitForIdle = false; // every frame step waits until the GPU is idle
    uint32_t nodeCount = 1;   // the adapter's GPU nodes
};

RendererSettings& GetRendererSettings();
} // namespace Graphics
