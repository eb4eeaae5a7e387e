#pragma once
// "Desert Hills": dune ridges, a periodic ridge profile along a direction distorted by noise,
// raised over land cells near hexes of the desert hill classes.

#include "Synthesis/MapPass.h"
#include "Synthesis/PassFrame.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Synthesis
{
class SandDunePass : public MapPass
{
public:
    static constexpr int32_t kBlock = 32;

    void SetupGlobal(const Input& input, JobContext& context, const AllocatorRef& persistent,
                     const AllocatorRef& temporary) override;
    void Release(const AllocatorRef& persistent, LogLines* log) override;
    void ProcessTile(JobContext& context, const Tile& tile, JobData& data) override;

    uint32_t hexClassMask1 = 0, hexClassMask2 = 0; // hexes that raise dunes
    uint32_t cellMask = 0;
    float baseLift = 0.0f;
    float duneHeight = 0.0f;
    float frequency = 0.0f; // ridges per world unit along the dune direction
    float distortion = 0.0f;
    float directionSin = 0.0f, directionCos = 1.0f;

private:
    Int2 m_hexMapSize;
    ZhqMatrixRow m_cellToHex;
    ZhqMatrixRow m_cellToWorld;
    const uint32_t* m_classBits = nullptr;
    bool m_classBitsAcquired = false;
    TileBlockList m_blocks;
    LayerPredicate m_layers;
    uint32_t m_masks[2] = {};
};
} // namespace Synthesis
