#pragma once
// "RiverHeights": cells near the rivers blended toward the bed height along smooth curves
// through the river lines, measured in half-widths and roughened by a tiled edge-noise image;
// two cross-section profiles chosen by the river's profile class shape the bed and say where
// the river material goes.

#include "Synthesis/CurveTable.h"
#include "Synthesis/MapPass.h"
#include "Synthesis/Passes/BinnedLines.h"
#include "Synthesis/Passes/ImageView.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Synthesis
{
struct RiverProfile
{
    float idThreshold = 0.0f; // the profile must exceed it to paint the river material
    int32_t noisy = 0;        // non-zero: the edge noise is added to the distance
    CurveTable curve;         // sample 0 on the centre line, the last at one half-width
};

class RiverPass : public MapPass
{
public:
    void SetupGlobal(const Input& input, JobContext& context, const AllocatorRef& persistent,
                     const AllocatorRef& temporary) override;
    void Release(const AllocatorRef& persistent, LogLines* log) override;
    void ProcessTile(JobContext& context, const Tile& tile, JobData& data) override;

    uint32_t idMask1 = 0, idMask2 = 0; // cells matching both may take the river material
    ImageView edgeNoise;               // tiled over the grid; empty: no noise
    uint32_t riverId = 0;
    int32_t channels[3] = {};            // the graphs' half-width, bed height and profile class
    uint32_t graphIdA = 0, graphIdB = 0; // B's lines are applied first
    uint32_t chainIndexId = 0;           // named by the build; the heights do not need it
    int32_t profileCount = 0;
    const RiverProfile* profiles = nullptr;

    // Bins reach this far (world units) past the widest river.
    static constexpr float kBinMargin = 2.0f;

private:
    BinnedLines m_lines;
    ZhqMatrixRow m_toWorld;
};
} // namespace Synthesis
