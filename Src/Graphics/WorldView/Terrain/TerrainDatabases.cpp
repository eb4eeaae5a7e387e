/*
 * Turns the map generator's finished structures into the terrain's world-space feature lines, its
 * edge splines and the calls that place wonders and river sources. BuildTerrainDatabases gathers
 * the input from the build step, and FillTerrainDatabases looks up each structure by id and kind
 * and passes it to the routine for its payload. Graph structures are walked node by node into
 * lines, while instance lists give one line per group. A structure that is absent is passed over.
 * The chain edges reuse the coast and river graphs that also supply lines.
 */
#include "Graphics/WorldView/Terrain/TerrainDatabases.h"

#include "App/Engine/GameSplineDatabase.h"
#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Graphics/WorldView/Terrain/TerrainAssetManager.h"
#include "Graphics/WorldView/Terrain/TerrainBuildSteps.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/TerrainMaterialSet.h"

#include "Synthesis/FeatureLineGraph.h"
#include "Synthesis/HexMap.h"
#include "Synthesis/LogLines.h"
#include "Synthesis/Pipeline.h"
#include "Synthesis/StructureStore.h"
#include "Synthesis/Structures/ElementSetBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Structure ids.
constexpr uint32_t kCoastline = 1, kCoastChains = 3, kRiverChains = 14, kCliffClutter[3] = {4, 5, 6},
                   kMountainRidges = 11, kRiverGraph = 12, kRiverDecals = 15, kWonders = 20, kRiverSources = 21;
// Line kinds.
constexpr uint8_t kRidgeLines = 0, kCoastLines = 1, kRiverLines = 2, kDecalLines = 3, kClutterLines = 4;

// The first structure with the id decides: if its payload is of another kind the answer is null
// and the search does not go on. Callers may therefore read the matching payload member without
// checking the kind again.
const Synthesis::StructureSlot* Find(const TerrainDatabaseInput& input, uint32_t id, Synthesis::PayloadKind kind)
{
    for (uint32_t i = 0; input.structures && i < input.structureCount; ++i)
        if (input.structures[i].id == id)
            return input.structures[i].kind == kind ? &input.structures[i] : nullptr;
    return nullptr;
}

// The grid point has three coordinates that sum to zero, so the third is -(a + b): a = 2 and b = 1
// give -3. The point is multiplied as a row vector, with mRow3 as the translation.
void ToWorld(const ZhqMatrixRow& m, float a, float b, float& x, float& y)
{
    x = a * m.mRow0.x + b * m.mRow1.x - (a + b) * m.mRow2.x + m.mRow3.x;
    y = a * m.mRow0.y + b * m.mRow1.y - (a + b) * m.mRow2.y + m.mRow3.y;
}

// Packs the column into the low 32 bits and the row into the high ones: column 3, row 2 gives
// 0x0000000200000003. Going through uint32_t keeps the sign bits of a negative column out of the
// row's half.
uint64_t PlotKey(int64_t column, int64_t row)
{
    return static_cast<uint32_t>(column) | (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32);
}

// Borrows what AddGraphLines was given for the length of its two passes; the visited bytes are
// shared by the walks, so a node starts at most one line.
struct GraphWalk
{
    Engine::TerrainFeaturelineDatabase& lines;
    const Synthesis::FeatureLineGraph& graph;
    const TerrainLineConversion& conversion;
    uint8_t* visited;
    int32_t floatsPerPoint;

    // Appends one node as a point: world x and y first, then the conversion's channels. The wraps
    // argument counts how many map widths the line has gone round so far.
    void Add(uint32_t node, float wraps) const
    {
        const Synthesis::FeatureLineNode& n = graph.NodeAt(node);
        float point[Engine::TerrainFeaturelineDatabase::kMaxFloatsPerPoint] = {};
        ToWorld(conversion.toWorld, n.position[0] + wraps * conversion.wrap[0],
                n.position[1] + wraps * conversion.wrap[1], point[0], point[1]);
        // Stops at the room in the point as well as at the channel count, since two floats are
        // already taken by x and y.
        for (uint32_t c = 0; c < conversion.channelCount && 2 + c < std::size(point); ++c)
        {
            const TerrainLineConversion::Channel& channel = conversion.channels[c];
            // A channel that is unset, has no values or is too short for this node counts as 0,
            // which still goes through the scale, offset and limits below.
            const bool present = channel.graphChannel >= 0 &&
                                 static_cast<uint32_t>(channel.graphChannel) < graph.floatChannelCount &&
                                 graph.floatChannels[channel.graphChannel].values &&
                                 node < graph.floatChannels[channel.graphChannel].count;
            const float value = present ? graph.GetFloat(node, static_cast<uint32_t>(channel.graphChannel)) : 0.0f;
            // The lower limit is applied last, so it wins should the two cross. A value of 2 with
            // scale 1, offset -0.5 and upper limit 1 becomes 1.5 and then 1.
            point[2 + c] = std::max(std::min(value * channel.scale + channel.offset, channel.upper), channel.lower);
        }
        lines.AddPoint(point, floatsPerPoint);
    }

    // One line from `start` back along the parents; a loop back to the start adds three more.
    void Walk(uint32_t start) const
    {
        // The line must be opened before its first point is added.
        lines.BeginLine(conversion.kind, 0);
        Add(start, 0.0f);
        visited[start] = 1;
        float wraps = 0.0f;
        uint32_t at = start;
        // A walk ends when it meets a visited node; the step count is a second bound, tied to the
        // number of nodes.
        for (uint32_t steps = 0; steps <= graph.capacity; ++steps)
        {
            const uint32_t link = graph.NodeAt(at).prev;
            const uint32_t next = Synthesis::Links::Index(link);
            // A link that names no node in the graph ends the line here.
            if (next >= graph.capacity)
                return;
            // The link stores its map crossing with one added: 0 means -1, 1 means none and 2
            // means +1. The sum is carried along so that the line runs on past the map's seam and
            // does not jump back across it.
            wraps += static_cast<float>(static_cast<int32_t>(Synthesis::Links::Wrap(link)) - 1);
            // Added before the visited test, so a line that runs into an earlier one includes the
            // node where they meet and leaves no gap.
            Add(next, wraps);
            if (visited[next])
            {
                if (next == start)
                {
                    at = next;
                    // A loop of A, B and C walked from A gives A, C, B, A and then C, B, A again.
                    // The wraps keep adding up, so a loop round the whole map goes on in the same
                    // direction.
                    for (uint32_t extra = 0; extra < 3; ++extra)
                    {
                        const uint32_t more = graph.NodeAt(at).prev;
                        const uint32_t after = Synthesis::Links::Index(more);
                        if (after >= graph.capacity)
                            return;
                        wraps += static_cast<float>(static_cast<int32_t>(Synthesis::Links::Wrap(more)) - 1);
                        Add(after, wraps);
                        at = after;
                    }
                }
                return;
            }
            visited[next] = 1;
            at = next;
        }
    }
};

// True when no next link is set, which makes the node the far end of a line, from which Walk can
// follow the prev links back.
bool IsEnd(const Synthesis::FeatureLineNode& node)
{
    for (uint32_t link : node.next)
        if (Synthesis::Links::IsSet(link))
            return false;
    return true;
}
} // namespace

// Makes lines from a graph in two passes. Walks from the end nodes come first, since Walk goes
// backwards and a start in the middle would cut a line in pieces. The second pass takes the nodes
// that no end leads to, such as closed loops.
void AddGraphLines(Engine::TerrainFeaturelineDatabase& lines, const Synthesis::FeatureLineGraph& graph,
                   const TerrainLineConversion& conversion, const Synthesis::AllocatorRef& temporary)
{
    if (graph.capacity == 0 || !graph.nodes)
        return;
    // The mark is popped below only if it was really pushed.
    const bool marked = temporary.arena && temporary.PushMark(true);
    // If the temporary memory cannot be had, the graph adds no lines.
    if (uint8_t* visited = temporary.AllocateArray<uint8_t>(graph.capacity, 1))
    {
        std::memset(visited, 0, graph.capacity);
        const GraphWalk walk{lines, graph, conversion, visited,
                             Engine::TerrainFeaturelineDatabase::FloatsPerPoint(conversion.kind)};
        for (uint32_t i = 0; i < graph.capacity; ++i)
            if (graph.NodeAt(i).kind && !visited[i] && IsEnd(graph.NodeAt(i)))
                walk.Walk(i);
        for (uint32_t i = 0; i < graph.capacity; ++i)
            if (graph.NodeAt(i).kind && !visited[i])
                walk.Walk(i);
        // Given back before the mark is popped, while the allocation still belongs to the marked
        // span.
        temporary.Free(visited);
    }
    if (marked)
        temporary.PopMark();
}

// Adds one line per instance group, with the group's type as the line's type. Returns false
// without adding anything if the kind's points are not two floats; the caller logs that.
bool AddInstanceLines(Engine::TerrainFeaturelineDatabase& lines, const Synthesis::InstanceListPayload& instances,
                      const TerrainLineConversion& conversion)
{
    if (Engine::TerrainFeaturelineDatabase::FloatsPerPoint(conversion.kind) != 2)
        return false;
    for (uint32_t g = 0; instances.groups && g < instances.groupCount; ++g)
    {
        const Synthesis::InstanceGroup& group = instances.groups[g];
        lines.BeginLine(conversion.kind, static_cast<int32_t>(group.type));
        // A group without instances still opens a line, which then stays empty.
        for (uint32_t i = 0; group.first && i < group.count; ++i)
        {
            float point[2];
            ToWorld(conversion.toWorld, group.first[i].x, group.first[i].y, point[0], point[1]);
            lines.AddPoint(point, 2);
        }
    }
    return true;
}

// Like AddInstanceLines, but each point also carries a height and a heading, so the kind must take
// four floats.
bool AddDecalLines(Engine::TerrainFeaturelineDatabase& lines, const Synthesis::InstanceListPayload& instances,
                   const TerrainLineConversion& conversion)
{
    if (Engine::TerrainFeaturelineDatabase::FloatsPerPoint(conversion.kind) != 4)
        return false;
    for (uint32_t g = 0; instances.groups && g < instances.groupCount; ++g)
    {
        const Synthesis::InstanceGroup& group = instances.groups[g];
        lines.BeginLine(conversion.kind, static_cast<int32_t>(group.type));
        for (uint32_t i = 0; group.first && i < group.count; ++i)
        {
            const Synthesis::Instance& instance = group.first[i];
            float point[4], ahead[2];
            ToWorld(conversion.toWorld, instance.x, instance.y, point[0], point[1]);
            // The direction is turned into a second world point, because an angle taken in grid
            // coordinates would not survive the change of axes.
            ToWorld(conversion.toWorld, instance.x + instance.dx, instance.y + instance.dy, ahead[0], ahead[1]);
            point[2] = instance.value + conversion.heightOffset;
            // The heading is the world direction plus a quarter turn: an instance pointing along
            // world +x gives 0 + 1.5708. The result is not brought back into one range, so it can
            // exceed pi.
            point[3] = std::atan2(ahead[1] - point[1], ahead[0] - point[0]) + 1.5707964f;
            lines.AddPoint(point, 4);
        }
    }
    return true;
}

namespace
{
// Hands each placed wonder over with the keys of the plots it covers. A map width of zero or less
// is refused up front because the wrap below divides by it.
void HandOverWonders(const TerrainDatabaseInput& input, TerrainWonderReceiver& wonders)
{
    const Synthesis::StructureSlot* slot = Find(input, kWonders, Synthesis::PayloadKind::Placements);
    if (!slot || !slot->payload.placements.records || input.mapWidth <= 0)
        return;
    int32_t order[Synthesis::kFootprintCells][3];
    Synthesis::FootprintOrder(order);
    const Synthesis::IntMatrix4* rotations = Synthesis::ElementRotations();
    const auto* placed = static_cast<const Synthesis::PlacedElement*>(slot->payload.placements.records);
    for (uint32_t i = 0; i < slot->payload.placements.count; ++i)
    {
        const Synthesis::PlacedElement& e = placed[i];
        // The modulo keeps the index within the six rotations, so 7 turns like 1.
        const Synthesis::IntMatrix4& turn = rotations[e.rotation % 6];
        uint64_t keys[Synthesis::kFootprintCells];
        // Counts the occupied cells alone, so the keys are packed at the front of the array with
        // no gaps.
        uint32_t count = 0;
        for (uint32_t f = 0; f < Synthesis::kFootprintCells; ++f)
        {
            if (!e.footprint[f].occupies)
                continue;
            int32_t at[3];
            // Turns the footprint cell's three coordinates as a row vector in whole numbers, so no
            // rounding can shift a plot.
            for (int j = 0; j < 3; ++j)
                at[j] = order[f][0] * turn.m[0][j] + order[f][1] * turn.m[1][j] + order[f][2] * turn.m[2][j];
            // Widened to 64 bits before the sums, so that adding the position and taking off the
            // origin cannot overflow.
            const int64_t q = static_cast<int64_t>(at[0]) + e.q - input.origin[0];
            const int64_t r = static_cast<int64_t>(at[1]) + e.r - input.origin[1];
            // Changes the slanted hex axis into a map column, which moves by one for every two
            // rows: q = 2 and r = 5 give 2 + 2 = 4.
            int64_t column = q + (r >> 1);
            // The second addition and modulo bring negative columns into range: on a map 10 wide,
            // -1 becomes 9. Rows are never wrapped.
            if (input.wrap)
                column = ((column % input.mapWidth) + input.mapWidth) % input.mapWidth;
            keys[count++] = PlotKey(column, r);
        }
        // The key array lives on this loop's stack, so the pointer is good for the length of the
        // call.
        wonders.AddNaturalWonder(keys, count, e.rotation, e.typeId);
    }
}

// A river source covers a single plot, so its key comes straight from its position. The optional
// list receives the same keys, in the same order as the calls.
void HandOverRiverSources(const TerrainDatabaseInput& input, TerrainWonderReceiver& wonders,
                          std::vector<TerrainRiverSourcePlot>* list)
{
    const Synthesis::StructureSlot* slot = Find(input, kRiverSources, Synthesis::PayloadKind::Placements);
    if (!slot || !slot->payload.placements.records)
        return;
    const auto* placed = static_cast<const Synthesis::PlacedElement*>(slot->payload.placements.records);
    // The list is added to, not replaced, so the room is counted from its present size.
    if (list)
        list->reserve(list->size() + slot->payload.placements.count);
    for (uint32_t i = 0; i < slot->payload.placements.count; ++i)
    {
        const Synthesis::PlacedElement& e = placed[i];
        const int64_t q = static_cast<int64_t>(e.q) - input.origin[0], r = static_cast<int64_t>(e.r) - input.origin[1];
        const uint64_t key = PlotKey(q + (r >> 1), r);
        wonders.AddRiverSource(key, e.rotation, e.typeId);
        if (list)
            list->push_back(TerrainRiverSourcePlot{key, e.typeId});
    }
}
} // namespace

// Fills the line database, and the splines and placements if their receivers are given. Null edges
// or wonders skip their part.
void FillTerrainDatabases(const TerrainDatabaseInput& input, Engine::TerrainFeaturelineDatabase& lines,
                          Engine::GameSplineDatabase* edges, TerrainWonderReceiver* wonders,
                          std::vector<TerrainRiverSourcePlot>* riverSources, const Synthesis::AllocatorRef& temporary,
                          Synthesis::LogLines& log)
{
    using Synthesis::PayloadKind;
    // The river source list is filled in here too, so it stays untouched when there is no wonder
    // receiver.
    if (wonders)
    {
        HandOverWonders(input, *wonders);
        HandOverRiverSources(input, *wonders, riverSources);
    }
    TerrainLineConversion base;
    base.toWorld = input.gridToWorld;
    base.wrap[0] = static_cast<float>(input.gridWidth);
    // One trip round the map moves the grid point by the full width on the first axis and by minus
    // half on the second. The third axis follows from the zero sum: a width of 100 gives 100, -50,
    // -50.
    base.wrap[1] = -0.5f * static_cast<float>(input.gridWidth);
    const auto graphLines = [&](uint32_t id, const TerrainLineConversion& conversion) {
        if (const Synthesis::StructureSlot* slot = Find(input, id, PayloadKind::FeatureLineGraph))
            AddGraphLines(lines, slot->payload.graph.graph, conversion, temporary);
    };
    // Each kind starts from a fresh copy of the base, so channels or offsets set for one do not
    // leak into the next.
    TerrainLineConversion ridges = base;
    ridges.kind = kRidgeLines;
    graphLines(kMountainRidges, ridges);
    TerrainLineConversion coast = base;
    coast.kind = kCoastLines;
    graphLines(kCoastline, coast);

    TerrainLineConversion clutter = base;
    clutter.kind = kClutterLines;
    // The three clutter structures are tried one by one, and one that is skipped does not stop the
    // others.
    for (uint32_t id : kCliffClutter)
        if (const Synthesis::StructureSlot* slot = Find(input, id, PayloadKind::Instances))
            if (!AddInstanceLines(lines, slot->payload.instances, clutter))
                log.AddFormatted("BuildTerrainDatabases: cliff clutter %u skipped, its lines take another point size\n",
                                 id);
    TerrainLineConversion decals = base;
    decals.kind = kDecalLines;
    // AddDecalLines adds this to each instance's value, which lowers the decals by the river
    // depth.
    decals.heightOffset = -input.riverDepth;
    if (const Synthesis::StructureSlot* slot = Find(input, kRiverDecals, PayloadKind::Instances))
        if (!AddDecalLines(lines, slot->payload.instances, decals))
            log.AddFormatted(
                "BuildTerrainDatabases: river decal points skipped, their lines take another point size\n");

    TerrainLineConversion rivers = base;
    rivers.kind = kRiverLines;
    // River points carry x, y and three graph channels, so the kind's point size must have room
    // for five floats.
    rivers.channelCount = 3;
    rivers.channels[0].graphChannel = 0;
    rivers.channels[1].graphChannel = 1;
    // The second channel is lowered by the river depth and then held at the river top at most:
    // with scale 1, depth 0.5 and top 1, a value of 2 gives 1.5 and ends at 1.
    rivers.channels[1].offset = -input.riverDepth;
    rivers.channels[1].upper = input.riverTop;
    rivers.channels[2].graphChannel = 2;
    graphLines(kRiverGraph, rivers);

    // The lines are complete by now, so a caller without an edge database still gets them.
    if (!edges)
        return;
    TerrainEdgeConversion edgeConversion;
    edgeConversion.gridToWorld = input.gridToWorld;
    edgeConversion.plotToGrid = input.plotToGrid;
    edgeConversion.wrap[0] = base.wrap[0];
    edgeConversion.wrap[1] = base.wrap[1];
    edgeConversion.origin[0] = input.origin[0];
    edgeConversion.origin[1] = input.origin[1];
    // A chain index is of use only with the graph whose nodes it refers to, so both must be found.
    // The count that AddChainEdges returns is the number of chains it left out, logged when it is
    // not zero.
    const auto chainEdges = [&](uint32_t graphId, uint32_t chainsId, const char* what) {
        const Synthesis::StructureSlot* graph = Find(input, graphId, PayloadKind::FeatureLineGraph);
        const Synthesis::StructureSlot* chains = Find(input, chainsId, PayloadKind::ChainIndex);
        if (!graph || !chains)
            return;
        if (const uint32_t skipped =
                AddChainEdges(*edges, graph->payload.graph.graph, chains->payload.chainIndex, edgeConversion))
            log.AddFormatted("BuildTerrainDatabases: %u %s chains skipped, their lines do not fit their edges\n",
                             skipped, what);
    };
    chainEdges(kCoastline, kCoastChains, "coast");
    chainEdges(kRiverGraph, kRiverChains, "river");
}

// Collects the build step's structures, matrices and map size into one input, fills the context's
// databases from it and then lets an active test add to them.
void BuildTerrainDatabases(TerrainBuildStepArgs& args, TerrainContext& context)
{
    TerrainDatabaseInput input;
    input.structures = args.input.structures;
    input.structureCount = args.input.structureCount;
    input.gridToWorld = args.parameters.matrices[7];
    input.plotToGrid = args.parameters.matrices[2] * args.parameters.matrices[6];
    // The width in grid units, not in hexes: it becomes the wrap distance of lines and edges,
    // while mapWidth below wraps plot columns.
    input.gridWidth =
        ComputeTerrainGridSize(args.parameters.mapSize[0], args.parameters.mapSize[1], args.parameters.unitsPerHex)
            .width;
    input.mapWidth = args.parameters.mapSize[0];
    input.mapHeight = args.parameters.mapSize[1];
    // Without a hex map the world counts as not wrapping, so wonder columns are left as computed.
    input.wrap = args.parameters.hexMap && args.parameters.hexMap->wrapX;
    input.origin[0] = args.parameters.origin[0];
    input.origin[1] = args.parameters.origin[1];
    // Without a material set the river depth and top keep the defaults of TerrainDatabaseInput.
    if (const TerrainMaterialSet* set = args.materials.materialSet)
    {
        input.riverDepth = set->GetConstantB() + set->Values().riverChannelHeight;
        input.riverTop = set->GetConstantA();
    }
    FillTerrainDatabases(input, context.GetFeatureLines(), &context.GetEdgeDatabase(), args.wonders, args.riverSources,
                         args.temporary, args.log);
    // Runs after the fill, so the test's lines come after the generated ones.
    if (const TerrainBuildTest::DatabaseFill fill = TerrainBuildTest::ActiveDatabaseFill())
        fill(context); // tests add lines of their own
}
