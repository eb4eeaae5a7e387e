#pragma once
// "OceanMask": the first map pass, which gives every cell of the tile one ID word.

#include "Synthesis/MapPass.h"

#include <cstdint>

namespace Synthesis
{
class FillIDPass : public MapPass
{
public:
    void SetupGlobal(const Input&, JobContext&, const AllocatorRef&, const AllocatorRef&) override {}
    void Release(const AllocatorRef&, LogLines*) override {}
    void ProcessTile(JobContext& context, const Tile& tile, JobData& data) override;

    uint32_t value = 0;
};
} // namespace Synthesis
