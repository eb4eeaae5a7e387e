/*
 * Builds map structures from a small synthetic hex map and writes them out for inspection. Noise
 * and two polar bands give each cell a class; the builders then read that map through one build
 * record and put their results in a shared slot store. Line graphs become SVG paths, height grids
 * become PGM images, and placements and clutter counts go to a text file. The map, slots and
 * descriptions are locals that the store and build record point to, so they have to stay alive
 * until the last build and the release are done.
 */
#include "StructureDemo.h"

#include "Synthesis/Structures/CliffClutterBuilder.h"
#include "Synthesis/Structures/CoastSplineBuilder.h"
#include "Synthesis/Structures/ElementSetBuilder.h"
#include "Synthesis/Structures/HexHeightGridBuilder.h"
#include "Synthesis/Structures/MountainLineBuilder.h"
#include "Synthesis/Structures/StructureBuildRecord.h"

#include "Types/Math/Noise.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace SynthesisDemo
{
namespace
{
using namespace Synthesis;

constexpr int32_t kWidth = 48;
constexpr int32_t kHeight = 32;
constexpr float kScale = 12.0f; // SVG units per hex

// Hex plane to picture: q along x, r down and half a hex to the right.
void ToPicture(float q, float r, float& x, float& y)
{
    // Each row moves half a hex right: q = 2, r = 2 gives x = 12 * 3 = 36 and y about 20.78.
    x = kScale * (q + 0.5f * r);
    y = kScale * 0.8660254f * r;
}

// Each chain of a graph as one path, following first children from every node that no first
// child reaches; a loop is closed (its path ends where it began). Wrap steps shift the
// positions, so a chain across the seam stays one continuous path.
void WriteGraph(FILE* file, const FeatureLineGraph& graph, const char* name, const char* colour)
{
    // A node that is some other node's first child is not a chain start. The two arrays are
    // separate because reached is fixed before drawing, while drawn grows with each walk and is
    // shared by all of them.
    std::vector<uint8_t> reached(graph.capacity, 0), drawn(graph.capacity, 0);
    for (uint32_t i = 0; i < graph.capacity; ++i)
        if (graph.nodes[i].kind && Links::IsSet(graph.nodes[i].next[0]))
            reached[Links::Index(graph.nodes[i].next[0]) % graph.capacity] = 1;
    const auto walk = [&](uint32_t start) {
        std::fprintf(file, "  <path class=\"%s\" fill=\"none\" stroke=\"%s\" d=\"", name, colour);
        float shiftQ = 0.0f;
        uint32_t node = start;
        bool closed = false;
        // One step more than the capacity, so a loop through every node can still return to its
        // first node and print that point again before stopping.
        for (uint32_t steps = 0; steps <= graph.capacity; ++steps)
        {
            float x, y;
            ToPicture(graph.nodes[node].position[0] + shiftQ, graph.nodes[node].position[1], x, y);
            std::fprintf(file, "%s%.2f %.2f", steps ? " L" : "M", x, y);
            if (drawn[node])
            {
                closed = true;
                break;
            }
            drawn[node] = 1;
            const uint32_t link = graph.nodes[node].next[0];
            if (!Links::IsSet(link) || Links::Index(link) >= graph.capacity)
                break;
            // Wrap 1 means no shift, 2 adds 48 hexes and 0 takes 48 away; the cast to signed comes
            // before the subtraction so that 0 gives -1. The shift accumulates, so a chain that
            // crosses the seam twice in one direction ends up 96 hexes over.
            shiftQ += static_cast<float>((static_cast<int32_t>(Links::Wrap(link)) - 1) * kWidth);
            node = Links::Index(link);
        }
        std::fprintf(file, "\" data-closed=\"%d\"/>\n", closed ? 1 : 0);
    };
    // Chain starts go first: walking from a middle node would split its chain into two paths. What
    // is still undrawn afterwards has no start, and the second pass may enter it anywhere.
    for (uint32_t i = 0; i < graph.capacity; ++i)
        if (graph.nodes[i].kind && !reached[i] && !drawn[i])
            walk(i);
    for (uint32_t i = 0; i < graph.capacity; ++i)
        if (graph.nodes[i].kind && !drawn[i])
            walk(i); // loops: every node is reached by another
}

// Stretches the grid's own range over 0 to 255, so grey levels of two images are not comparable.
// With low -9 and high -1, a cell of -6 gives 3 / 8 = 0.375 and is written as 96. Returns false
// without creating a file when the grid has no cells.
bool WritePgm(const std::string& path, const FloatGridPayload& grid)
{
    if (!grid.cells)
        return false;
    const size_t total = static_cast<size_t>(grid.width) * static_cast<size_t>(grid.height);
    const float low = *std::min_element(grid.cells, grid.cells + total);
    const float high = *std::max_element(grid.cells, grid.cells + total);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::fprintf(file, "P5\n%d %d\n255\n", grid.width, grid.height);
    for (size_t i = 0; i < total; ++i)
    {
        // A flat grid has no range to divide by, so it comes out all black.
        const float t = high > low ? (grid.cells[i] - low) / (high - low) : 0.0f;
        std::fputc(static_cast<int>(t * 255.0f + 0.5f), file);
    }
    return std::fclose(file) == 0;
}
} // namespace

int WriteStructures(const char* folder)
{
    std::vector<HexMapCell> cells(static_cast<size_t>(kWidth) * kHeight);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            // Continents of a noise that repeats across the seam (sampled on a circle in x).
            const float angle = static_cast<float>(x) / kWidth * 6.2831853f;
            // The circle has radius 3, and its centre moves by (0.13, -0.09) per row, so
            // neighbouring rows differ only slightly.
            const float n = Math::SimplexNoise2(3.0f * std::cos(angle) + 0.13f * static_cast<float>(y),
                                                3.0f * std::sin(angle) - 0.09f * static_cast<float>(y));
            // Noise 0.6 gives class 4, 0.2 gives class 2 and -0.3 gives class 0. The masks further
            // down name these classes by bit, as in 1u << 4.
            int32_t cls = n > 0.5f ? 4 : n > 0.05f ? 2 : 0;
            // Overrides the noise in rows 0, 1, 30 and 31, which makes class 5 a band along both
            // the top and bottom edges.
            if (y < 2 || y >= kHeight - 2)
                cls = 5;
            cells[static_cast<size_t>(y) * kWidth + x] = HexMapCell{cls, 0, cls + 100, 0, 0, {0, 0}};
        }
    StructureBuildRecord build{};
    build.hexMap.width = kWidth;
    build.hexMap.height = kHeight;
    build.hexMap.wrapX = 1;
    build.hexMap.cells = cells.data();
    // The record starts zeroed, and a zero matrix would collapse whatever it transforms, so each
    // one is set to identity.
    for (ZhqMatrixRow& m : build.matrices)
        m = ZhqMatrixRow::Identity();
    StructureSlot slots[StructureStore::kCapacity];
    StructureStore store;
    store.slots = slots;
    const AllocatorRef heap;
    // Slot 19 is created before the element build because that build names it as its occupancy
    // grid.
    StructureSlot* occupancy = store.Append(19, PayloadKind::ShortGrid);
    MakeShortGrid(occupancy->payload.shortGrid, kWidth, kHeight, 0, heap);

    ElementType peak{};
    peak.typeId = 1;
    for (FootprintCell& cell : peak.footprint)
        cell = FootprintCell{0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 0, 0, 0};
    // Only the first seven footprint cells ask for class 4 through bit 1u << 4; the remaining ones
    // keep the zero mask set above.
    for (uint32_t i = 0; i < 7; ++i)
        peak.footprint[i] = FootprintCell{0, 1u << 4, 0xFFFFFFFFu, 0, 0, 0, 0, 1};
    ElementSetDescription elements;
    elements.typeCount = 1;
    elements.types = &peak;
    elements.rotations = ElementRotations();
    elements.outputId = 10;
    elements.occupancyId = 19;
    const StructureSlot* placed = store.BuildElementSet(elements, build, heap, heap, nullptr, nullptr);

    static const uint32_t channels[1] = {4};
    static const EdgeClassRecord classes[1] = {{0xFFFFFFFFu, -1, 0}};
    static const float jitter[1][kJitterRecordFloats] = {
        {1.0f, 1.4f, 1.25f, 1.1f, 0.6f, 0.6f, 0.6f, 1.2f, 1.2f, 1.2f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f}};
    CoastDescription coast;
    coast.jitter = jitter;
    coast.jitterCount = 1;
    coast.rule.insideMask = (1u << 2) | (1u << 4);
    coast.rule.edgeClassCount = 1;
    coast.rule.edgeClasses = classes;
    coast.rule.channels = channels;
    coast.levels = 3;
    const StructureSlot* coastline = store.BuildCoastSplines(coast, build, heap, heap, nullptr, nullptr);
    const ClutterType rocks{0.3f, 0.1f, 0.25f, 4, 1};
    CliffClutterDescription cliffs;
    cliffs.typeCount = 1;
    cliffs.types = &rocks;
    const StructureSlot* clutter = store.BuildCliffClutter(cliffs, build, heap, heap, nullptr, nullptr);
    // The copy keeps the coast's jitter, edge classes and level count. It takes only class 5 as
    // inside, and has its own three ids to keep its results apart from the coast's.
    CoastDescription ice = coast;
    ice.rule.insideMask = 1u << 5;
    ice.copyId = 8;
    ice.graphId = 7;
    ice.chainIndexId = 9;
    const StructureSlot* iceline = store.BuildCoastSplines(ice, build, heap, heap, nullptr, nullptr);
    ShallowsHeightDescription shallows;
    shallows.classMaskA = 1u << 0;
    shallows.classMaskB = 1u << 5;
    shallows.valueA = -6.0f;
    shallows.valueB = -1.0f;
    shallows.valueInner = -9.0f;
    const StructureSlot* shallowGrid = store.BuildShallowsHeightGrid(shallows, build, heap, heap, nullptr, nullptr);
    // The rule pairs class 4 with 9.0, against the base value 1.0 for land, which covers classes 2
    // and 4.
    const LandRule rules[] = {{1u << 4, -1, 0, 9.0f}};
    LandHeightDescription land;
    land.classMask = (1u << 2) | (1u << 4);
    land.baseValue = 1.0f;
    land.ruleCount = 1;
    land.rules = rules;
    const StructureSlot* landGrid = store.BuildLandHeightGrid(land, build, heap, heap, nullptr, nullptr);
    MountainDescription mountains;
    mountains.mountainMask = 1u << 4;
    mountains.blockingMask = 1u << 0;
    mountains.levels = 2;
    const StructureSlot* ridges = store.BuildMountainLines(mountains, build, heap, heap, nullptr, nullptr);

    const std::string out = folder;
    int status = 0;
    // The folder has to exist already, since fopen creates files but not directories.
    if (FILE* svg = std::fopen((out + "/structures.svg").c_str(), "w"))
    {
        // The width is 12 * (48 + 16 + 4) = 816: the 16 makes room for the half-hex shift over 32
        // rows. The map width of 576 is also the distance a path moves per seam crossing.
        std::fprintf(svg,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" data-hex-width=\"%.2f\" data-map-width=\"%.2f\" "
                     "width=\"%d\" height=\"%d\">\n",
                     kScale, kScale * kWidth, static_cast<int>(kScale * (kWidth + kHeight / 2 + 4)),
                     static_cast<int>(kScale * kHeight));
        // A null result leaves its group out of the picture and does not change status.
        if (coastline)
            WriteGraph(svg, coastline->payload.graph.graph, "coast", "navy");
        if (iceline)
            WriteGraph(svg, iceline->payload.graph.graph, "ice", "teal");
        if (ridges)
            WriteGraph(svg, ridges->payload.graph.graph, "ridge", "brown");
        std::fprintf(svg, "</svg>\n");
        // Closing flushes buffered output, so a late write error shows up here; the OR keeps
        // earlier failures.
        status |= std::fclose(svg) == 0 ? 0 : 1;
    }
    else
    {
        status = 1;
    }
    if (landGrid && !WritePgm(out + "/land_heights.pgm", landGrid->payload.detailGrid))
        status = 1;
    if (shallowGrid && !WritePgm(out + "/shallows_heights.pgm", shallowGrid->payload.detailGrid))
        status = 1;
    if (FILE* table = std::fopen((out + "/structures.txt").c_str(), "w"))
    {
        std::fprintf(table, "placements %u\n", placed ? placed->payload.placements.count : 0u);
        const auto* records = placed ? static_cast<const PlacedElement*>(placed->payload.placements.records) : nullptr;
        // The test on records comes first, so placed is not dereferenced when the build returned
        // null.
        for (uint32_t i = 0; records && i < placed->payload.placements.count; ++i)
            std::fprintf(table, "place %d %d %d %u %u\n", records[i].q, records[i].r, records[i].s, records[i].rotation,
                         records[i].typeId);
        const InstanceListPayload* list = clutter ? &clutter->payload.instances : nullptr;
        uint32_t instances = 0;
        for (uint32_t g = 0; list && g < list->groupCount; ++g)
            instances += list->groups[g].count;
        std::fprintf(table, "clutter groups %u instances %u\n", list ? list->groupCount : 0u, instances);
        status |= std::fclose(table) == 0 ? 0 : 1;
    }
    std::printf("structures: %u slots, %s\n", store.count, status ? "not all written" : "written");
    // Comes last because the graphs, grids and lists written above are payloads of the store's
    // slots, and the count is printed before it.
    store.Release(heap);
    return status;
}
} // namespace SynthesisDemo
