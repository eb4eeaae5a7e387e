#pragma once
// River feature lines: the rivers of the hex map, which run along hex edges, traced upstream
// from their mouths (a river edge that ends at water) into two feature-line graphs with
// per-node channels, tributaries as branches, a chain index of the edges each river follows,
// and optionally river decal instances.

#include "Synthesis/AllocatorRef.h"
#include "Synthesis/StructureStore.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Synthesis
{
struct HexMap;

struct RiverRamp
{
    uint32_t channel;
    float startValue;
    int32_t firstStep; // a
    int32_t lastStep;  // b
    uint32_t mode;     // low byte 1: smoothstep; second byte 1 (start ramps): value from the shallows grid
};

struct RiverEndRule
{
    uint32_t mode; // 0: end at the corner, 1: at the hex centre
    uint32_t classMask;
    int32_t identifier; // -1 none, 0 any
    uint32_t rampCount;
    const RiverRamp* ramps;
};

struct RiverGraphParams
{
    float channel1Min = 0.0f, channel1Max = 1.0f, channel0Min = 0.0f, channel0Max = 1.0f;
    uint32_t startRampCount = 0;
    const RiverRamp* startRamps = nullptr;
    uint32_t endRuleCount = 0;
    const RiverEndRule* endRules = nullptr;
    float channel3 = 0.0f;
    uint32_t graphId = 0;
};

struct RiverDecalParams
{
    float probability = 0.0f;
    int32_t firstSkip = 0;
    int32_t lookAhead = 0;
    int32_t skipAfterDecal = 0;
    int32_t skipAfterRejection = 0;
    uint32_t seed = 0;
    uint32_t instanceType = 0; // 0: no decals
};

struct IslandSplit
{
    uint32_t length = 0; // L nodes
    float probability = 0.0f;
    float amplitude1 = 0.0f;
    float amplitude2 = 0.0f;
    float bias = 0.5f;
    const IslandSplit* next = nullptr;
    const IslandSplit* child = nullptr;
    const IslandSplit* alternative = nullptr;
};

struct RiverDescription
{
    uint32_t shallowsId = 17;
    uint32_t chainIndexId = 14;
    uint32_t decalListId = 15;
    uint32_t mouthMask = 0;
    uint32_t flowMask = 0;
    uint32_t levels = 1; // 0 acts as 1
    int32_t markedIdentifier = -1;
    RiverDecalParams decals;
    const IslandSplit* splits = nullptr;
    float flowPerStep = 1.0f;
    float flowFactor = 1.0f;
    float bendFactor = 1.0f;
    RiverGraphParams graphA{0.0f, 1.0f, 0.0f, 1.0f, 0, nullptr, 0, nullptr, 0.0f, 13};
    RiverGraphParams graphB{0.0f, 1.0f, 0.0f, 1.0f, 0, nullptr, 0, nullptr, 0.0f, 12};
    ZhqMatrixRow toWorld = ZhqMatrixRow::Identity();
};

// A river along edge e of hex (q, r): either side of the edge may carry it.
bool EdgeHasRiver(const HexMap& map, int32_t q, int32_t r, uint32_t e);
} // namespace Synthesis
