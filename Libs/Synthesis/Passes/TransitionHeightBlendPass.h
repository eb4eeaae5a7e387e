#pragma once
// "CoastlineBlend", "IceShelfBlend": the ground on both sides of a contour line pulled toward
// the contour's target height by the profiles' cross-section curves; transition records chosen
// by a cell's ID word say whether it may be raised or lowered and whether it takes the
// dominant profile's material.

#include "Synthesis/CurveTable.h"
#include "Synthesis/MapPass.h"
#include "Synthesis/Passes/BinnedLines.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Synthesis
{
struct TransitionRecord
{
    static constexpr uint32_t kLower = 1;     // the cell may be lowered
    static constexpr uint32_t kRaise = 2;     // the cell may be raised
    static constexpr uint32_t kFixedBase = 4; // blend from `fixedBase` instead of the cell's height
    static constexpr uint32_t kTakeId = 8;    // the cell takes the dominant profile's ID word

    uint32_t mask = 0; // for cells whose ID word matches it
    float fixedBase = 0.0f;
    uint32_t flags = 0;
    uint32_t profileCount = 0;            // at most the carried channels minus one
    const CurveTable* profiles = nullptr; // sample 0 at the end of the reach, the last on the line
    const uint32_t* profileIds = nullptr; // three words a profile; the first is the ID word taken
};

class TransitionHeightBlendPass : public MapPass
{
public:
    void SetupGlobal(const Input& input, JobContext& context, const AllocatorRef& persistent,
                     const AllocatorRef& temporary) override;
    void Release(const AllocatorRef& persistent, LogLines* log) override;
    void ProcessTile(JobContext& context, const Tile& tile, JobData& data) override;

    uint32_t graphId = 0;  // the contour graph
    uint32_t cellMask = 0; // only cells whose ID word matches it are considered
    float reach = 0.0f;    // world units up to which a segment affects a cell
    int32_t channelCount = 0;
    int32_t channels[8] = {}; // the target height's channel, then one weight channel a profile
    int32_t transitionCount = 0;
    const TransitionRecord* transitions = nullptr; // tried in order

private:
    BinnedLines m_lines;
    ZhqMatrixRow m_toWorld;
};
} // namespace Synthesis
