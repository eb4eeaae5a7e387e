#pragma once
// The fixture passes of the demo: one writes a pattern of the cells' global coordinates into
// the ID grid, one a quantised height from a formula; both copy their tile's core out.

#include "Synthesis/MapPass.h"

#include <cstdint>
#include <vector>

namespace SynthesisDemo
{
uint8_t IdPattern(int32_t x, int32_t y);
float HeightPattern(int32_t x, int32_t y); // within 0 to 255

class IdPass : public Synthesis::MapPass
{
public:
    IdPass() { name = "FixtureIds"; }
    void SetupGlobal(const Synthesis::Input& input, Synthesis::JobContext&, const Synthesis::AllocatorRef&,
                     const Synthesis::AllocatorRef&) override;
    void Release(const Synthesis::AllocatorRef&, Synthesis::LogLines*) override {}
    void ProcessTile(Synthesis::JobContext&, const Synthesis::Tile& tile, Synthesis::JobData& data) override;

    int32_t width = 0;
    std::vector<uint8_t> image;
};

class HeightPass : public Synthesis::MapPass
{
public:
    HeightPass() { name = "FixtureHeights"; }
    void SetupGlobal(const Synthesis::Input& input, Synthesis::JobContext&, const Synthesis::AllocatorRef&,
                     const Synthesis::AllocatorRef&) override;
    void Release(const Synthesis::AllocatorRef&, Synthesis::LogLines*) override {}
    void ProcessTile(Synthesis::JobContext&, const Synthesis::Tile& tile, Synthesis::JobData& data) override;

    int32_t width = 0;
    std::vector<uint8_t> image; // the quantised height's high byte
};
} // namespace SynthesisDemo
