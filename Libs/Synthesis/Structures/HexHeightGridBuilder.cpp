/*
 * Builds height grids with twice as many points as hexes in both directions. Prepare appends the
 * output slot and makes the grid plus a scratch class byte per point; DetailStamp writes classes
 * and values by the hexes at or next to a point, and DetailSmooth averages the points whose class
 * has a chosen bit while the others stay put. Stamps overwrite one another, so their order decides
 * the result, and smoothing has to follow the stamps that fix the values around it.
 */
#include "Synthesis/Structures/HexHeightGridBuilder.h"

#include "Synthesis/HexMap.h"
#include "Synthesis/Structures/StructureBuildRecord.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Synthesis
{
namespace
{
constexpr uint32_t kSmoothIterations = 16;

struct DetailPoint
{
    int32_t x;
    int32_t y;
    bool valid;
};

// The point one step in direction d from (x, y), wrapped in x on wrapping grids.
DetailPoint Neighbour(const FloatGridPayload& grid, int32_t x, int32_t y, uint32_t d)
{
    // Rows are offset, so the step is taken in cube coordinates and i >> 1 turns the result back
    // into a column of the new row. With step (0, 1), point (3, 1) has l = 3 and lands at (4, 2).
    const int32_t l = x - (y >> 1) + kHexSteps[d][0];
    const int32_t i = y + kHexSteps[d][1];
    int32_t nx = l + (i >> 1);
    if (i < 0 || i >= grid.height)
        return {0, 0, false};
    // Remainders keep the sign, hence the second one: at width 8, nx = -1 gives (-1 + 8) % 8 = 7.
    if (grid.wrapX && grid.width > 0)
        nx = ((nx % grid.width) + grid.width) % grid.width;
    if (nx < 0 || nx >= grid.width)
        return {0, 0, false};
    return {nx, i, true};
}

// The hex whose centre is the point, when it is one and lies on the map.
const HexMapCell* HexCentreAt(const HexMap& map, int32_t x, int32_t y)
{
    // Hexes sit where both cube coordinates are even: point (3, 2) has l = 2 and stands for the
    // hex at cube (1, 1), while (2, 2) has l = 1 and lies between two hexes.
    const int32_t l = x - (y >> 1);
    if ((l & 1) != 0 || (y & 1) != 0)
        return nullptr;
    return CellAtCube(map, l / 2, y / 2);
}

// A point the smoothing relaxes: its cell and its six neighbours' cells.
struct SmoothedPoint
{
    uint32_t at;
    uint32_t around[6];
};

inline size_t Index(const FloatGridPayload& grid, int32_t x, int32_t y)
{
    return static_cast<size_t>(y) * static_cast<size_t>(grid.width) + static_cast<size_t>(x);
}

bool Prepare(StructureStore& store, uint32_t id, const HexMap& map, const AllocatorRef& persistent,
             const AllocatorRef& scratch, StructureSlot*& slot, DetailCanvas& canvas)
{
    slot = store.Append(id, PayloadKind::DetailGrid);
    // The bound keeps the doubled sizes, at most 2^21, well inside int32_t. The slot is already
    // appended here, so callers return it even when a later step fails.
    if (!slot || map.width <= 0 || map.height <= 0 || map.width > (1 << 20) || map.height > (1 << 20))
        return false;
    FloatGridPayload& grid = slot->payload.detailGrid;
    if (!MakeFloatGrid(grid, 2 * map.width, 2 * map.height, 0.0f, persistent))
        return false;
    grid.wrapX = map.wrapX;
    canvas = DetailCanvas{&grid, AllocateByteGrid(grid.width, grid.height, scratch), &map};
    return canvas.classes != nullptr;
}
} // namespace

// Mask and identifier are alternatives, one match is enough. With identifier 0 the mask no longer
// matters; with -1 it alone decides.
bool HexMatches(const HexRule& rule, int32_t primaryClass, int32_t identifier)
{
    if (rule.classMask & ClassBit(primaryClass))
        return true;
    return rule.identifier != -1 && (rule.identifier == 0 || rule.identifier == identifier);
}

// Returns zeroed bytes that the caller frees through the same reference, or null for an empty size
// or a failed allocation.
uint8_t* AllocateByteGrid(int32_t width, int32_t height, const AllocatorRef& reference)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    auto* bytesOut = reference.AllocateArray<uint8_t>(bytes, 16);
    if (bytesOut)
        std::memset(bytesOut, 0, bytes);
    return bytesOut;
}

// Does not read the classes or values already stamped, so points do not influence one another. A
// hex centre lies on no edge and fails as soon as an edge check is asked for.
void DetailStamp(DetailCanvas& canvas, const HexRule& rule, bool checkEdgeA, bool checkEdgeB, StampMode mode,
                 const StampWrite& write)
{
    FloatGridPayload& grid = *canvas.grid;
    const HexMap& map = *canvas.map;
    if (!grid.cells || !canvas.classes)
        return;
    for (int32_t y = 0; y < grid.height; ++y)
        for (int32_t x = 0; x < grid.width; ++x)
        {
            bool gateA = !checkEdgeA;
            bool gateB = !checkEdgeB;
            if (!HexCentreAt(map, x, y))
            {
                for (uint32_t d = 0; d < 6; ++d)
                {
                    const DetailPoint n = Neighbour(grid, x, y, d);
                    const HexMapCell* hex = n.valid ? HexCentreAt(map, n.x, n.y) : nullptr;
                    if (!hex)
                        continue;
                    // The hex lies in direction d from the point, so the point is on its opposite
                    // side: d = 1 tests the hex's bit 4, d = 4 its bit 1.
                    const uint8_t facing = static_cast<uint8_t>(1u << ((d + 3) % 6));
                    if (checkEdgeA && (hex->riverEdges & facing))
                        gateA = true;
                    if (checkEdgeB && (hex->cliffEdges & facing))
                        gateB = true;
                }
            }
            if (!gateA || !gateB)
                continue;
            uint32_t centres = 0;
            uint32_t matches = 0;
            const auto count = [&](const HexMapCell* hex) {
                if (!hex)
                    return;
                ++centres;
                if (HexMatches(rule, hex->primaryClass, hex->identifier))
                    ++matches;
            };
            count(HexCentreAt(map, x, y));
            for (uint32_t d = 0; d < 6; ++d)
            {
                const DetailPoint n = Neighbour(grid, x, y, d);
                if (n.valid)
                    count(HexCentreAt(map, n.x, n.y));
            }
            // Between a matching hex and another, centres = 2 and matches = 1: Any passes, All
            // does not. All also passes when nothing was counted, since 0 == 0.
            const bool pass = mode == StampMode::All ? matches == centres : matches > 0;
            if (!pass)
                continue;
            if (write.classByte)
                canvas.classes[Index(grid, x, y)] = write.cls;
            if (write.value)
                grid.cells[Index(grid, x, y)] = write.amount;
        }
}

// Compares the whole byte, while DetailSmooth tests bits: class 3 would be smoothed under bit 1
// but not filled as class 1.
void DetailClassFill(DetailCanvas& canvas, uint8_t cls, float value)
{
    FloatGridPayload& grid = *canvas.grid;
    if (!grid.cells || !canvas.classes)
        return;
    const size_t total = static_cast<size_t>(grid.width) * static_cast<size_t>(grid.height);
    for (size_t i = 0; i < total; ++i)
        if (canvas.classes[i] == cls)
            grid.cells[i] = value;
}

// Points without a chosen bit act as fixed borders that the others blend towards. Zero iterations
// or missing class bytes change nothing and still return true if the grid has cells.
bool DetailSmooth(DetailCanvas& canvas, uint8_t classBits, uint32_t iterations, const AllocatorRef& scratch)
{
    FloatGridPayload& grid = *canvas.grid;
    if (!grid.cells || !canvas.classes || iterations == 0)
        return grid.cells != nullptr;
    const size_t total = static_cast<size_t>(grid.width) * static_cast<size_t>(grid.height);
    // Cells are numbered in 32 bits below.
    if (total > UINT32_MAX)
        return false;
    // The smoothed points in row order with the cells of their six neighbours (the point's
    // own where a step leaves the grid), found once instead of at every pass.
    size_t smoothed = 0;
    for (size_t i = 0; i < total; ++i)
        smoothed += (canvas.classes[i] & classBits) != 0;
    float* copy = scratch.AllocateArray<float>(total, 16);
    // Asks for at least one entry, so that null means failure and not that no point is smoothed.
    SmoothedPoint* points = copy ? scratch.AllocateArray<SmoothedPoint>(std::max<size_t>(smoothed, 1), 16) : nullptr;
    if (!points)
    {
        scratch.Free(copy);
        return false;
    }
    SmoothedPoint* point = points;
    for (int32_t y = 0; y < grid.height; ++y)
        for (int32_t x = 0; x < grid.width; ++x)
        {
            const size_t at = Index(grid, x, y);
            if (!(canvas.classes[at] & classBits))
                continue;
            point->at = static_cast<uint32_t>(at);
            for (uint32_t d = 0; d < 6; ++d)
            {
                const DetailPoint n = Neighbour(grid, x, y, d);
                point->around[d] = static_cast<uint32_t>(n.valid ? Index(grid, n.x, n.y) : at);
            }
            ++point;
        }
    std::memcpy(copy, grid.cells, total * sizeof(float));
    for (uint32_t pass = 0; pass < iterations; ++pass)
    {
        // The first pass reads the grid as it was; later passes relax the copy in place.
        const float* source = pass == 0 ? grid.cells : copy;
        for (size_t i = 0; i < smoothed; ++i)
        {
            // The point's own value is left out: neighbours 3, 3, 0, 0, 0, 0 give 1. From the
            // second pass on, neighbours earlier in row order already hold this pass's values, so
            // the order of points is part of the result.
            float sum = 0.0f;
            for (uint32_t d = 0; d < 6; ++d)
                sum += source[points[i].around[d]];
            copy[points[i].at] = sum / 6.0f;
        }
    }
    std::memcpy(grid.cells, copy, total * sizeof(float));
    scratch.Free(points);
    scratch.Free(copy);
    return true;
}

// Points hit by a rule become class 2 and hold the rule's value; the rest stay class 1 and relax
// from baseValue towards them.
StructureSlot* StructureStore::BuildLandHeightGrid(const LandHeightDescription& description,
                                                   const StructureBuildRecord& build, const AllocatorRef& persistent,
                                                   const AllocatorRef& scratch, LogLines* log, const char* name)
{
    StructureBuild frame(persistent, scratch, log, name);
    StructureSlot* slot = nullptr;
    DetailCanvas canvas{};
    if (Prepare(*this, description.outputId, build.hexMap, persistent, scratch, slot, canvas))
    {
        DetailStamp(canvas, HexRule{0xFFFFFFFFu, 0}, false, false, StampMode::Any,
                    StampWrite{true, true, 2, description.baseValue});
        // Identifier 0 matches every hex: every point becomes class 1, whatever the mask.
        DetailStamp(canvas, HexRule{description.classMask, 0}, false, false, StampMode::All,
                    StampWrite{true, false, 1, 0.0f});
        const uint32_t rules = description.rules ? description.ruleCount : 0;
        for (uint32_t i = 0; i < rules; ++i)
        {
            // A later rule overwrites an earlier one where both hit. Without edge flags a rule
            // covers the centre of a matching hex and the points around it; with a flag just the
            // flagged edges.
            const LandRule& rule = description.rules[i];
            DetailStamp(canvas, HexRule{rule.classMask, rule.identifier}, (rule.flags & 1u) != 0,
                        (rule.flags & 2u) != 0, StampMode::Any, StampWrite{true, true, 2, rule.value});
        }
        DetailSmooth(canvas, 1, kSmoothIterations, scratch);
    }
    if (canvas.classes)
        scratch.Free(canvas.classes);
    frame.Finish();
    return slot;
}

// Class 2 marks points wholly in mask A, class 4 points touching mask B, and class 1 the remaining
// ones, which smoothing blends between them.
StructureSlot* StructureStore::BuildShallowsHeightGrid(const ShallowsHeightDescription& description,
                                                       const StructureBuildRecord& build,
                                                       const AllocatorRef& persistent, const AllocatorRef& scratch,
                                                       LogLines* log, const char* name)
{
    StructureBuild frame(persistent, scratch, log, name);
    StructureSlot* slot = nullptr;
    DetailCanvas canvas{};
    if (Prepare(*this, description.outputId, build.hexMap, persistent, scratch, slot, canvas))
    {
        const uint32_t a = description.classMaskA;
        const uint32_t b = description.classMaskB;
        DetailStamp(canvas, HexRule{a, -1}, false, false, StampMode::Any, StampWrite{true, false, 1, 0.0f});
        DetailStamp(canvas, HexRule{a, -1}, false, false, StampMode::All, StampWrite{true, false, 2, 0.0f});
        // Overwrites the two stamps above: between an A hex and a B hex the point goes from 1 to 4
        // and takes valueB. Between an A hex and one in neither mask it stays 1.
        DetailStamp(canvas, HexRule{b, -1}, false, false, StampMode::Any, StampWrite{true, false, 4, 0.0f});
        DetailStamp(canvas, HexRule{~(a | b), -1}, false, false, StampMode::All, StampWrite{true, false, 1, 0.0f});
        // The mean is the starting value for smoothing: valueA = -1 and valueB = -3 start at -2.
        DetailClassFill(canvas, 1, (description.valueA + description.valueB) * 0.5f);
        DetailClassFill(canvas, 2, description.valueA);
        DetailClassFill(canvas, 4, description.valueB);
        DetailSmooth(canvas, 1, kSmoothIterations, scratch);
        // Has to follow the smoothing: the blended points are averaged against valueA, while the A
        // points themselves end at valueInner.
        DetailStamp(canvas, HexRule{a, -1}, false, false, StampMode::All,
                    StampWrite{true, true, 8, description.valueInner});
    }
    if (canvas.classes)
        scratch.Free(canvas.classes);
    frame.Finish();
    return slot;
}
} // namespace Synthesis
