#pragma once
// Polylines written out of feature-line graphs in world coordinates, each point followed by
// the values of the channels asked for; a first walk without a buffer counts, a second fills.

#include "Synthesis/AllocatorRef.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Synthesis
{
struct FeatureLineGraph;

struct PolylineRecord
{
    uint32_t firstPoint;
    uint32_t identifier;
    uint32_t pointCount;
};

struct PolylineBuffer
{
    float* points = nullptr; // per point: world x, world y, then one float per channel
    PolylineRecord* polylines = nullptr;
    uint32_t polylineCount = 0;
    uint32_t channelCount = 0;
    uint32_t pointCount = 0;

    bool Allocate(uint32_t points, uint32_t channels, uint32_t lines, const AllocatorRef& reference);
    void Release(const AllocatorRef& reference);
    uint32_t Stride() const { return 2 + channelCount; }
    const float* Point(uint32_t index) const { return points + static_cast<uint64_t>(index) * Stride(); }
};

struct PolylineWriter
{
    const FeatureLineGraph* graph = nullptr;
    uint32_t channels[8] = {};
    uint32_t channelCount = 0;
    ZhqMatrixRow matrix;
    PolylineBuffer* output = nullptr;
    uint32_t points = 0;
    uint32_t lines = 0;
    bool open = false;

    void Init(const FeatureLineGraph* source, const uint32_t* channelNumbers, uint32_t count,
              const ZhqMatrixRow& toWorld);
    void SetOutput(PolylineBuffer* buffer);
    void BeginLine(uint32_t identifier);
    void AddPoint(uint32_t node, float offsetX, float offsetY);
    void EndLine() { open = false; }
};
} // namespace Synthesis
