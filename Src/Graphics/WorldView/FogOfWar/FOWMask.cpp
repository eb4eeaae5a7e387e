/*
 * Packs the fog around the view into batches of float records. FOWMask_Build asks FOWMask_Entry
 * for each hex and its six neighbours and puts the hex in one of two Pending lists; Flush empties
 * a list when it is full or the walk ends. Both lists write through one running offset, so short
 * and full batches share the weight buffer in flush order.
 */
#include "Graphics/WorldView/FogOfWar/FOWMask.h"

#include <algorithm>

namespace
{
// Steps in axial (q, r). Their order fixes the record layout: neighbour d starts at float 5 * (d +
// 1), so step {1, -1} fills floats 15 to 19.
constexpr int32_t kSteps[6][2] = {{0, 1}, {-1, 0}, {1, -1}, {0, -1}, {1, 0}, {-1, 1}};
constexpr FOWMaskEntry kOffMap = {1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
constexpr uint8_t kNoEdgeFlag = 0x40;

struct Pending
{
    std::vector<float> centres;
    std::vector<float> values;
    uint32_t count = 0;
};

void Flush(Pending& list, bool uniform, bool partial, uint32_t& offset, FOWMaskFrame& out)
{
    if (list.count == 0)
        return;
    const uint32_t floats = list.count * (uniform ? FOWMaskFrame::kUniformFloats : FOWMaskFrame::kMixedFloats);
    if (offset + floats > FOWMaskFrame::kWeightFloats)
    {
        ++out.dropped;
        // A full batch, or the last uniform one, starts the buffer over; the last mixed one
        // is only left out.
        if (uniform || !partial)
            offset = 0;
    }
    else
    {
        FOWMaskBatch batch;
        batch.uniform = uniform;
        batch.offset = offset;
        batch.hexCount = list.count;
        batch.centres = list.centres;
        std::copy(list.values.begin(), list.values.end(), out.weights.begin() + offset);
        out.batches.push_back(std::move(batch));
        offset += floats;
    }
    list.centres.clear();
    list.values.clear();
    list.count = 0;
}
} // namespace

FOWMaskEntry FOWMask_Entry(const FOWMaskSource& source, int32_t x, int32_t y)
{
    const PlotVisibilityMap& map = *source.map;
    const int32_t width = map.GetWidth(), height = map.GetHeight();
    if (y < 0 || y >= height || width <= 0)
        return kOffMap;
    if (source.wraps)
    {
        // Lifting by whole widths first keeps the remainder from going negative: with width 80,
        // column -1 becomes 1279 and then 79. The loop ends only because a width of 0 or less has
        // already returned.
        int64_t column = x;
        while (column < 0)
            column += 16 * static_cast<int64_t>(width);
        x = static_cast<int32_t>(column % width);
    }
    else if (x < 0 || x >= width)
        return kOffMap;
    const size_t index = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width);
    const uint8_t state = map.GetStates()[index];
    const PlotFadeRecord& fade = const_cast<PlotVisibilityMap&>(map).GetFade(0, x, y);
    const bool seen = (state & PlotVisibilityMap::kStateMask) != 0;
    const bool edge = source.flagGrid == nullptr || (source.flagGrid[index] & kNoEdgeFlag) == 0;
    // A plot at visibility 1 with no fade running and both the water bit and the edge flag clear
    // gives (0, 1, 0, 1, 1); setting the flag changes only the last value to 0.
    return {fade.fullFogWeight, fade.fogWeight, (state & PlotVisibilityMap::kShallowWater) ? 1.0f : 0.0f,
            seen ? 1.0f : 0.0f, seen && edge ? 1.0f : 0.0f};
}

void FOWMask_Build(const FOWMaskSource& source, const FOWPlotRect& rect, FOWMaskFrame& out)
{
    out.batches.clear();
    out.dropped = 0;
    if (!source.map || !source.map->GetStates())
        return;
    Pending uniform, mixed;
    uint32_t offset = 0;
    const ZhqMatrixRow& m = source.hexToWorld;
    for (int32_t y = rect.y0; y < rect.y1; ++y)
        for (int32_t x = rect.x0; x < rect.x1; ++x)
        {
            FOWMaskEntry entries[7];
            entries[0] = FOWMask_Entry(source, x, y);
            bool same = true;
            for (int d = 0; d < 6; ++d)
            {
                const int32_t row = y + kSteps[d][1];
                // Offset to axial, step, and back with the new row's own shift: from (5, 3) the
                // step {0, 1} leads to row 4, column 5 - 1 + 0 + 2 = 6.
                const int32_t column = x - (y >> 1) + kSteps[d][0] + (row >> 1);
                entries[d + 1] = FOWMask_Entry(source, column, row);
                // A hidden plot without water, at rest, equals the off-map entry, so lying on the
                // map's border does not by itself make it mixed.
                same = same && entries[d + 1] == entries[0];
            }
            // Past the seam the centre lands on the copy of the map the view sees.
            const float q = static_cast<float>(x - (y >> 1)), r = static_cast<float>(y), s = -q - r;
            const float cx = q * m.mRow0.x + r * m.mRow1.x + s * m.mRow2.x + m.mRow3.x;
            const float cy = q * m.mRow0.y + r * m.mRow1.y + s * m.mRow2.y + m.mRow3.y;
            Pending& list = same ? uniform : mixed;
            list.centres.insert(list.centres.end(), {cx, cy});
            const int count = same ? 1 : 7;
            for (int e = 0; e < count; ++e)
                list.values.insert(list.values.end(), entries[e].begin(), entries[e].end());
            // One float of padding brings the 5 or 35 values up to kUniformFloats or kMixedFloats,
            // the sizes Flush counts with.
            list.values.push_back(0.0f);
            if (++list.count == FOWMaskFrame::kBatchHexes)
                Flush(list, same, false, offset, out);
        }
    Flush(uniform, true, true, offset, out);
    Flush(mixed, false, true, offset, out);
}
