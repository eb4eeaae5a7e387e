#pragma once
// "FlatLandHeight": materials by height for the cells of a class, each rule near hexes of its
// own classes; where a rule's region ends the border is blended with the hex kernel and noise
// so that it does not follow the hex outline.

#include "Synthesis/Grid.h"
#include "Synthesis/MapPass.h"
#include "Synthesis/PassFrame.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Synthesis
{
struct IdRule
{
    uint32_t coreMask1, coreMask2;     // hex classes of the rule's core
    uint32_t regionMask1, regionMask2; // hex classes of its region; region but not core is its edge
    uint32_t cellMask1, cellMask2;     // the cells a rule applies to
    uint32_t cellMask3, cellMask4;     // a second pair, only to pre-select cells
    float threshold;
    uint32_t lowId;  // at or below the threshold
    uint32_t highId; // above it
};
static_assert(sizeof(IdRule) == 44, "a rule is eleven words");

class RuleMaskPass : public MapPass
{
public:
    static constexpr int32_t kBlock = 64;
    static constexpr uint32_t kMaxRules = 32;

    void SetupGlobal(const Input& input, JobContext& context, const AllocatorRef& persistent,
                     const AllocatorRef& temporary) override;
    void Release(const AllocatorRef& persistent, LogLines* log) override;
    void ProcessTile(JobContext& context, const Tile& tile, JobData& data) override;

    uint32_t ruleCount = 0; // rules past the 32nd are not applied
    const IdRule* rules = nullptr;

    const TileBlockList& Blocks() const { return m_blocks; }

private:
    static bool RulePredicate(void* self, BlockEntry& entry);

    TileBlockList m_blocks;
    Int2 m_hexMapSize;
    bool m_wrap = false;
    ZhqMatrixRow m_matrix;
    const uint32_t* m_classBits = nullptr;
    bool m_classBitsAcquired = false;
};
} // namespace Synthesis
