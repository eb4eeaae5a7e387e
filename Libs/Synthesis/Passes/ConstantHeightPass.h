#pragma once
// "IceHeight": one height for every cell of one ID word.

#include "Synthesis/MapPass.h"

#include <cstdint>

namespace Synthesis
{
class ConstantHeightPass : public MapPass
{
public:
    void SetupGlobal(const Input&, JobContext&, const AllocatorRef&, const AllocatorRef&) override {}
    void Release(const AllocatorRef&, LogLines*) override {}
    void ProcessTile(JobContext& context, const Tile& tile, JobData& data) override;

    uint32_t cellId = 0; // only cells whose ID word equals it
    float height = 0.0f;
};
} // namespace Synthesis
