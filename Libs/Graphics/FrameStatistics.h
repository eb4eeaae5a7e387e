#pragma once
// The renderer's per-frame statistics, the record the debug panel reads each frame. The
// software device keeps no counters, so every field is zero but the video memory figures of
// the last frame step and the GPU wait (its pacing time). Benchmarks and tests may set the
// whole record instead.
#include <cstdint>

namespace Graphics
{
struct FrameStatistics
{
    uint64_t localUsage = 0;
    uint64_t localBudget = 0;
    uint64_t nonLocalUsage = 0;
    uint64_t nonLocalBudget = 0;
    uint32_t residencySplit = 0;
    uint32_t evictCount = 0;
    uint32_t makeResidentCount = 0;
    uint32_t renderTargetSets = 0;
    uint32_t descriptorTableSets = 0;
    uint32_t rootSignatureSets = 0;
    uint32_t descriptorsCopied = 0;
    uint32_t descriptorsAllocated = 0;
    int32_t primitives = 0;
    int32_t draws = 0;
    int32_t commandLists = 0;
    int32_t pipelineStateChanges = 0;
    uint64_t dynamicBytes = 0;
    float gpuWaitMs = 0.0f;
};

// A copy of the last frame's statistics (the set record while one is set).
FrameStatistics GetFrameStatistics();
void SetFrameStatistics(const FrameStatistics& statistics);
void ClearFrameStatistics();
} // namespace Graphics
