#pragma once
// The fog mask's per-frame data: for every hex around the view its own and its six
// neighbours' fog entries, uniform hexes (all seven alike) in short records, mixed hexes in
// full ones, in batches of 250 hexes over one weight buffer of 72,000 floats.
#include "Graphics/WorldView/FogOfWar/FOWFade.h"

#include <array>
#include <cstdint>
#include <vector>

using FOWMaskEntry = std::array<float, 5>;

struct FOWMaskBatch
{
    bool uniform = false;
    uint32_t offset = 0;        // floats into the weight buffer
    uint32_t hexCount = 0;      // at most kBatchHexes
    std::vector<float> centres; // x, y per hex
};

struct FOWMaskFrame
{
    static constexpr uint32_t kBatchHexes = 250;
    static constexpr uint32_t kWeightFloats = 72000;
    static constexpr uint32_t kUniformFloats = 6;
    static constexpr uint32_t kMixedFloats = 36;
    std::vector<FOWMaskBatch> batches;
    std::vector<float> weights = std::vector<float>(kWeightFloats, 0.0f);
    uint32_t dropped = 0; // batches that did not fit
};

struct FOWMaskSource
{
    const PlotVisibilityMap* map = nullptr;
    const uint8_t* flagGrid = nullptr; // bit 6: the plot shows no fog edge (null: all clear)
    bool wraps = false;
    ZhqMatrixRow hexToWorld = ZhqMatrixRow::Identity();
};

// The entry of the plot at (x, y): off the map (1, 1, 0, 0, 0).
FOWMaskEntry FOWMask_Entry(const FOWMaskSource& source, int32_t x, int32_t y);
// The hexes x0 <= x < x1, y0 <= y < y1 (upper bounds excluded).
void FOWMask_Build(const FOWMaskSource& source, const FOWPlotRect& rect, FOWMaskFrame& out);
