#pragma once
// Clutter along the marked stretches of the coastline graph (cliff coasts): instances spaced
// by best-candidate sampling along each run of marked nodes and pushed sideways off the line.

#include "Synthesis/AllocatorRef.h"
#include "Synthesis/StructureStore.h"

#include "Types/Math/TinyMT.h"

#include <cstdint>

namespace Synthesis
{
struct ClutterType
{
    float density = 0.0f; // instances per node step
    float minOffset = 0.0f;
    float maxOffset = 0.0f;
    uint32_t channel = 5; // the graph channel that marks the stretches
    uint32_t instanceType = 0;
};

struct CliffClutterDescription
{
    uint32_t graphId = 1;
    uint32_t outputId = 5;
    int32_t seed = 89894;
    uint32_t typeCount = 0;
    const ClutterType* types = nullptr;
};

struct ScatterCounters
{
    uint32_t groups = 0;
    uint32_t instances = 0;
};

// One type's instances; with no list it only counts. Never writes past the list's
// `instanceCapacity` instances or its groups.
ScatterCounters ScatterOnRuns(ScatterCounters counters, InstanceListPayload* list, uint32_t instanceCapacity,
                              const ClutterType& type, uint32_t seed, const FeatureLineGraph& graph, Float2 worldWrap,
                              const AllocatorRef& scratch);
} // namespace Synthesis
