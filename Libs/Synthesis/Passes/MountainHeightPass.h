#pragma once
// "MountainsHeight": cells near the mountain ridge lines raised along a profile across the
// ridge; cells raised by more than a little become mountain.

#include "Synthesis/CurveTable.h"
#include "Synthesis/MapPass.h"
#include "Synthesis/PolylineBuffer.h"
#include "Synthesis/SegmentBins.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Synthesis
{
struct BlockGrid;

class MountainHeightPass : public MapPass
{
public:
    void SetupGlobal(const Input& input, JobContext& context, const AllocatorRef& persistent,
                     const AllocatorRef& temporary) override;
    void Release(const AllocatorRef& persistent, LogLines* log) override;
    void ProcessTile(JobContext& context, const Tile& tile, JobData& data) override;

    uint32_t graphId = 0;    // the mountain feature-line graph
    int32_t channel = 0;     // its float channel of ridge height factors
    uint32_t cellId = 0;     // only cells whose ID word equals it are raised
    uint32_t mountainId = 0; // given to cells raised by more than 4
    float heightScale = 0.0f;
    float radius = 0.0f; // the ridge's reach in world units
    CurveTable profile;  // sample 0 at the reach's edge, the last on the ridge

    // A height raised by more than this makes the cell mountain.
    static constexpr float kMountainRise = 4.0f;

private:
    PolylineBuffer m_polylines;
    SegmentBins m_bins;
    TileBinLists m_tileBlocks;
    ZhqMatrixRow m_toWorld;
    uint32_t m_tileCount = 0;
    bool m_hasLines = false;
    bool m_gridAcquired = false;
};
} // namespace Synthesis
