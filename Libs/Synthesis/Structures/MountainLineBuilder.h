#pragma once
// Ridge lines over the free mountain hexes: a node at every free mountain hex, random spanning
// trees over neighbouring mountains (never across a river edge) joined into ridges of at most
// three links a node, then refined with side jitter, end spurs, raised junctions and side spurs.

#include "Synthesis/AllocatorRef.h"
#include "Synthesis/StructureStore.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Synthesis
{
struct HexMap;

struct MountainDescription
{
    float unused = 38.0f;
    float junctionFactor = 1.3f;
    uint32_t mountainMask = 0;
    uint32_t blockingMask = 0;
    uint32_t occupancyId = 19;
    uint32_t outputId = 11;
    uint32_t levels = 0;
    float jitterBase = 1.2f;
    float jitterExponent = 0.5f;
    float heightNoiseBase = 1.2f;
    float heightNoiseExponent = 0.5f;
    float spurLengthFactor = 1.25f;
    float spurDropFactor = 1.25f;
    float patternOffsets[6] = {0.0f, 0.05f, 0.1f, 0.17f, 0.17f, 0.17f};
    float channel0ByBlocked[6] = {1.0f, 0.9f, 0.8f, 0.75f, 0.7f, 0.7f};
    float channel1ByBlocked[6] = {1.0f, 0.85f, 0.7f, 0.7f, 0.7f, 0.7f};
    ZhqMatrixRow toWorld = ZhqMatrixRow::Identity();
};

struct BlockedSet
{
    uint32_t count;
    uint8_t directions; // bit d: direction d is blocked
};

// Direction d is blocked by a river on either side of the edge, or a blocking neighbour.
BlockedSet BlockedDirections(const HexMap& map, int32_t x, int32_t y, uint32_t blockingMask);
} // namespace Synthesis
