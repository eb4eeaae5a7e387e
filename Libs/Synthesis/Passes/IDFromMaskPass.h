#pragma once
// "FinalIDPass": the last material pass. Altitude bands on mountain cells, a low band on land
// cells, flat cells of two materials back to the base material, and the class flags stripped
// so that the ID grid holds plain material values.

#include "Synthesis/MapPass.h"
#include "Synthesis/PassFrame.h"

#include <cstdint>

namespace Synthesis
{
class IDFromMaskPass : public MapPass
{
public:
    static constexpr int32_t kBlock = 128;

    void SetupGlobal(const Input& input, JobContext& context, const AllocatorRef& persistent,
                     const AllocatorRef& temporary) override;
    void Release(const AllocatorRef& persistent, LogLines* log) override;
    void ProcessTile(JobContext& context, const Tile& tile, JobData& data) override;

    struct Parameters
    {
        uint32_t baseId = 0;  // land below the low band, and flat cells
        uint32_t flatIdA = 0; // these revert to baseId where the ground is flat
        uint32_t flatIdB = 0;
        uint32_t finalMask = 0xFFFFFF;
        uint32_t landBandId = 0;
        float landBandLow = 0.0f;
        float landBandHigh = 0.0f;
        uint32_t altitudeId1 = 0;
        float altitudeHeight1 = 0.0f;
        uint32_t altitudeId2 = 0;
        float altitudeHeight2 = 0.0f;
        uint32_t altitudeMask1 = 0, altitudeMask2 = 0; // cells matching both get the altitude bands
        uint32_t landBandMask1 = 0, landBandMask2 = 0; // cells matching both get the low band
    };
    static_assert(sizeof(Parameters) == 60, "fifteen words");
    Parameters parameters;

private:
    TileBlockList m_blocks;
};
} // namespace Synthesis
