#pragma once
// One operand over a topology: the topology's vertices and edges copied, the operand's
// edges added, and the steps of a merge or carve on them. Base edges (from the set) stay in
// front of the operand's edges until the edges are cancelled.

#include "Graphics/WorldView/Map/PolygonTopology.h"

struct MergeWorkingSet : PolygonTopology
{
    // Pushes a mark on the topology's arena. False when the arena or the vertex indices run
    // out, or the topology itself failed.
    static bool Build(MergeWorkingSet& working, const PolygonTopology& topology, const PolygonContour& operand);
    static void Release(MergeWorkingSet& working);

    // Splits edges wherever the operand and the set touch or cross. With
    // stopAtFirstCrossing a crossing fails the operation; running out of room always does.
    static bool SplitEdges(MergeWorkingSet& working, bool stopAtFirstCrossing);
    // Removes edge pairs that run both ways; same-direction duplicates become one edge that
    // the classifications keep.
    static void CancelEdges(MergeWorkingSet& working);
    static bool ClassifyMerge(MergeWorkingSet& working, bool markSharedStarts, bool stopAtFirstRemoval);
    static bool ClassifyCarve(MergeWorkingSet& working);
    // Rewrites the set from the remaining edges, chaining them into contours. An open chain
    // ends the rewrite and leaves the set inconsistent. False, with the set untouched, when
    // the result would not fit a set.
    static bool WriteResult(MergeWorkingSet& working);

    // Benchmarks only: examine every base edge as if none were settled.
    static void SetExamineAllEdgesForBenchmark(bool examineAll);
};
