#pragma once
// A feature-line graph walked into polylines: open lines from their ends back along the
// parents, then the closed loops, each loop ending on its first node again.

#include "Synthesis/AllocatorRef.h"
#include "Synthesis/Grid.h"

#include <cstdint>

namespace Synthesis
{
struct FeatureLineGraph;
struct PolylineWriter;

// wrapVector: the map's width as a cube vector in cells, so lines crossing the seam stay
// continuous. closingOverlap: nodes added again after a line comes back to its start.
void WalkFeatureLines(PolylineWriter& writer, uint32_t lineParameter, const FeatureLineGraph* graph,
                      uint32_t closingOverlap, Float2 wrapVector, const AllocatorRef& temporary);
} // namespace Synthesis
