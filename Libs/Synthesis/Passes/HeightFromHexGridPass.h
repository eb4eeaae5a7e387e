#pragma once
// "ShallowsHeight" and "LandHeight": heights of the cells of one ID word from a detail grid at
// twice the hex resolution, blended over four detail cells, or taken whole where the detail
// grid is flat around the cell's point.

#include "Synthesis/MapPass.h"
#include "Synthesis/PassFrame.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Synthesis
{
struct FloatGridPayload;

class HeightFromHexGridPass : public MapPass
{
public:
    static constexpr int32_t kBlock = 32;

    void SetupGlobal(const Input& input, JobContext& context, const AllocatorRef& persistent,
                     const AllocatorRef& temporary) override;
    void Release(const AllocatorRef& persistent, LogLines* log) override;
    void ProcessTile(JobContext& context, const Tile& tile, JobData& data) override;

    uint32_t cellId = 0;                           // only cells whose ID word equals it
    uint32_t hexClassMask1 = 0, hexClassMask2 = 0; // blocks near hexes of these classes
    uint32_t gridId = 0;                           // the detail height grid's structure

    struct DetailEntry
    {
        uint32_t flags; // bit 0: the seven cells around are of one height
        float value;
    };
    static constexpr uint32_t kFlat = 1;

private:
    const FloatGridPayload* m_grid = nullptr;
    DetailEntry* m_detail = nullptr;
    ZhqMatrixRow m_matrix; // cells onto the detail grid's lattice
    TileBlockList m_blocks;
    LayerPredicate m_layers;
    uint32_t m_masks[2] = {};
    bool m_classBitsAcquired = false;
};
} // namespace Synthesis
