#pragma once
// Coast and ice outlines: every hex edge between an inside and an outside hex, linked into
// chains along the boundary, each edge a point of a feature-line graph, then refined level by
// level while the points are jittered sideways by edge class and local bend.

#include "Synthesis/AllocatorRef.h"
#include "Synthesis/StructureStore.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Synthesis
{
struct HexMap;

struct EdgeClassRecord
{
    uint32_t mask;
    int32_t identifier;
    uint32_t flags; // bit 0: test edge mask A; bit 1: test edge mask B
};

struct ContourRule
{
    uint32_t insideMask = 0;
    int32_t insideIdentifier = -1;
    uint32_t classBMask = 0;
    int32_t classBIdentifier = -1;
    uint32_t classAMask = 0;
    int32_t classAIdentifier = -1;
    uint32_t edgeClassCount = 0; // at most 4 are used
    const EdgeClassRecord* edgeClasses = nullptr;
    const uint32_t* channels = nullptr; // one channel number per jitter record
    float insetA = 0.0f;
    float offsetB = 0.0f;
};

inline constexpr uint32_t kJitterRecordFloats = 15;
inline constexpr uint32_t kMaxJitterRecords = 4;

struct CoastDescription
{
    const float (*jitter)[kJitterRecordFloats] = nullptr;
    uint32_t jitterCount = 0; // v, at most 4
    ContourRule rule;
    uint32_t levels = 0; // k
    uint32_t copyId = 2;
    uint32_t graphId = 1;
    uint32_t chainIndexId = 3;
    ZhqMatrixRow toWorld = ZhqMatrixRow::Identity();
};

struct ContourCounts
{
    uint32_t points = 0;
    uint32_t chains = 0;
};

// With no outputs it only counts. The graph, when given, must have room for every point.
ContourCounts TraceContours(ChainRecord* chains, ChainEntry* entries, FeatureLineGraph* graph, const HexMap& map,
                            const ContourRule& rule, const AllocatorRef& scratch);
} // namespace Synthesis
