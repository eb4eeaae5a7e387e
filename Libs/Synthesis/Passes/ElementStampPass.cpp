/*
 * Stamps placed elements, each with optional height, blend and material images, into a tile's
 * height and ID grids. SetupGlobal marks which element owns each hex and prepares a view of the
 * images and a cell rectangle per element; ProcessTile then offers each element to the tile at
 * three horizontal shifts. StampCopy clips the rectangle, weighs the owned hexes around a cell,
 * turns the cell back into image space and blends. SetupGlobal must run before ProcessTile, and
 * Release frees the two arrays they share.
 */
#include "Synthesis/Passes/ElementStampPass.h"

#include "Synthesis/HexKernel.h"
#include "Synthesis/HexMap.h"
#include "Synthesis/HexSampling.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/Passes/PassInputs.h"
#include "Synthesis/Pipeline.h"
#include "Synthesis/StructureStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Synthesis
{
namespace
{
// The first structure with the id decides: if it is of another kind the result is null, and later
// entries are not tried.
const PlacementsPayload* FindPlacements(const Input& input, uint32_t id)
{
    if (!input.structures)
        return nullptr;
    for (uint32_t i = 0; i < input.structureCount; ++i)
        if (input.structures[i].id == id)
            return input.structures[i].kind == PayloadKind::Placements ? &input.structures[i].payload.placements
                                                                       : nullptr;
    return nullptr;
}

// A view of art data is used only when it names texels and a size that fits its row pitch.
ImageView HeightImage(const ElementHeightData& v)
{
    ImageView image{v.texels, v.valueOffset, v.valueScale, v.rowPitch, v.width, v.height};
    return image.Empty() ? ImageView{} : image;
}
ImageView MaskImage(const ElementMaskData& v)
{
    ImageView image{v.texels, 0.0f, 1.0f, v.rowPitch, v.width, v.height};
    return image.Empty() ? ImageView{} : image;
}

// (q, r, s) turned by a rotation of the element sets (row vectors, translation last).
void Turn(const IntMatrix4& m, const int32_t (&in)[3], int32_t w, int32_t (&out)[3])
{
    // The translation row counts only as far as w says: 1 places a footprint cell on the map, 0
    // turns a bare offset.
    for (int j = 0; j < 3; ++j)
        out[j] = in[0] * m.m[0][j] + in[1] * m.m[1][j] + in[2] * m.m[2][j] + w * m.m[3][j];
}

// Cell offsets to hex offsets: the inverse of a turn by -pi/6 about (1, 1, 1) and a scale of
// 0.866 hexes' width, i.e. a turn by +pi/6 and the inverse scale (row vectors).
struct HexExtent
{
    float m[3][3];
    explicit HexExtent(int32_t cellsPerHex)
    {
        const float angle = 3.14159265f / 6.0f, c = std::cos(angle), s = std::sin(angle);
        // k is 1/sqrt(3), the component of the unit axis along (1, 1, 1), so t is (1 - c) times k
        // squared.
        const float k = 0.57735027f, t = (1.0f - c) / 3.0f;
        const float scale = 1.0f / (0.866f * static_cast<float>(std::max(cellsPerHex, 1)));
        // Column-vector rotation R = cI + sK + (1 - c)kk^T; row vectors use its transpose.
        const float R[3][3] = {
            {c + t, t - s * k, t + s * k}, {t + s * k, c + t, t - s * k}, {t - s * k, t + s * k, c + t}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m[i][j] = R[j][i] * scale;
    }
    void Apply(float a, float b, float& u, float& v) const
    {
        const float in[3] = {a, b, -a - b};
        u = in[0] * m[0][0] + in[1] * m[1][0] + in[2] * m[2][0];
        // The third coordinate is left out, as it is always -u - v.
        v = in[0] * m[0][1] + in[1] * m[1][1] + in[2] * m[2][1];
    }
};

// The shift rounds towards minus infinity, so -3 gives -2 where a division would give -1. Offsets
// left of the origin need this.
int32_t FloorHalf(int32_t v)
{
    return v >> 1;
}

// The cell a hex-space point rounds to, as (column, row).
Int2 CellOf(const ZhqMatrixRow& hexToCell, float q, float r)
{
    float a, b;
    MapCube(hexToCell, q, r, a, b);
    const HexCoord cell = RoundHex(a, b, -a - b);
    // Slanted to offset coordinates: q = 5, r = 2 is column 5, row 4.
    return Int2{cell.q, cell.r + FloorHalf(cell.q)};
}
} // namespace

// Any early return leaves the element count at 0, so ProcessTile loops over nothing. Earlier
// arrays are not freed here, so Release must precede a second set-up.
void ElementStampPass::SetupGlobal(const Input& input, JobContext&, const AllocatorRef& persistent, const AllocatorRef&)
{
    m_elementCount = 0;
    m_owner = nullptr;
    m_elements = nullptr;
    const PlacementsPayload* set = FindPlacements(input, elementSetId);
    const HexMap* map = input.hexMap;
    if (!set || set->count == 0 || !set->records || !map || map->width <= 0 || map->height <= 0)
        return; // nothing to stamp: the pass is inert
    m_cellToHex = CellToHex(input);
    m_gridSize = input.gridSize;
    m_hexMapSize = Int2{map->width, map->height};
    const uint64_t hexes = static_cast<uint64_t>(map->width) * static_cast<uint64_t>(map->height);
    m_owner = persistent.AllocateArray<uint16_t>(hexes, 16);
    m_elements = persistent.AllocateArray<StampElement>(set->count, 16);
    if (!m_owner || !m_elements)
    {
        // Either array may be the one that was allocated, and neither is of use alone.
        persistent.Free(m_elements);
        persistent.Free(m_owner);
        m_owner = nullptr;
        m_elements = nullptr;
        return;
    }
    // Zero means that no element owns the hex, which is why owners are stored as index + 1.
    std::memset(m_owner, 0, hexes * sizeof(uint16_t));
    int32_t order[kFootprintCells][3];
    FootprintOrder(order);
    const IntMatrix4* rotations = ElementRotations();
    const HexExtent extent(cellsPerHex);
    const ZhqMatrixRow& hexToCell = HexToCell(input);
    // Owners are 16-bit: elements past the last number own nothing.
    const uint32_t count = std::min<uint32_t>(set->count, 0xFFFFu);
    const PlacedElement* placed = static_cast<const PlacedElement*>(set->records);
    for (uint32_t i = 0; i < count; ++i)
    {
        const PlacedElement& element = placed[i];
        // Keeps the index within the six rotations and lets StampCopy find the inverse as 6 minus
        // it.
        const uint32_t rotation = element.rotation % 6;
        IntMatrix4 placement = rotations[rotation];
        // The element's hex becomes the translation, so one multiplication both turns and places a
        // footprint cell.
        placement.m[3][0] = element.q;
        placement.m[3][1] = element.r;
        placement.m[3][2] = element.s;
        placement.m[3][3] = 1;
        for (uint32_t f = 0; f < kFootprintCells; ++f)
        {
            if (!element.footprint[f].occupies)
                continue;
            int32_t at[3];
            Turn(placement, order[f], 1, at);
            const int32_t row = at[1];
            int64_t column = static_cast<int64_t>(at[0]) + FloorHalf(row);
            // Rows never wrap: footprint cells above or below the map are dropped, while columns
            // wrap if the map does.
            if (row < 0 || row >= map->height)
                continue;
            if (map->wrapX)
                column = WrapColumn(column, map->width);
            else if (column < 0 || column >= map->width)
                continue;
            // A later element overwrites an earlier owner. A hex claimed by elements 2 and 5 ends
            // up holding 6.
            m_owner[static_cast<int64_t>(row) * map->width + column] = static_cast<uint16_t>(i + 1);
        }
        ElementImageData images;
        // Copied out bytewise, so the source needs no particular alignment.
        std::memcpy(&images, element.elementData, sizeof images);
        StampElement& out = m_elements[i];
        out.q = element.q;
        out.r = element.r;
        out.s = element.s;
        out.rotation = rotation;
        out.height = HeightImage(images.height);
        out.blend = MaskImage(images.blend);
        out.material = MaskImage(images.material);
        // The images' extent: the first view present gives the size.
        const ImageView& sized = !out.height.Empty() ? out.height : (!out.material.Empty() ? out.material : out.blend);
        const int32_t w = sized.width, h = sized.height;
        // Opposite image corners relative to the centre, with half the column removed from the
        // row. A 64 by 64 image gives (-32, -16) and (32, 16).
        const int32_t corners[2][2] = {{-(w >> 1), (-(h >> 1)) - (-(w >> 2))}, {w >> 1, (h >> 1) - (w >> 2)}};
        Int2 cells[2];
        for (int c = 0; c < 2; ++c)
        {
            float u, v;
            extent.Apply(static_cast<float>(corners[c][0]), static_cast<float>(corners[c][1]), u, v);
            // The corner offset becomes a hex offset, is moved to the element's hex and mapped
            // back to a cell.
            cells[c] = CellOf(hexToCell, u + static_cast<float>(element.q), v + static_cast<float>(element.r));
        }
        out.bounds = Rect{std::min(cells[0].x, cells[1].x), cells[0].y, std::max(cells[0].x, cells[1].x),
                          std::max(cells[0].y, cells[1].y)};
    }
    m_elementCount = count;
}

void ElementStampPass::Release(const AllocatorRef& persistent, LogLines*)
{
    if (m_owner || m_elements)
    {
        persistent.Free(m_elements);
        persistent.Free(m_owner);
    }
    m_owner = nullptr;
    m_elements = nullptr;
    m_elementCount = 0;
}

void ElementStampPass::ProcessTile(JobContext&, const Tile& tile, JobData& data)
{
    if (!data.ids.Cells() || !data.height.grid.Cells())
        return;
    // Elements are stamped in placement order, so a later one blends over the heights an earlier
    // one left.
    for (uint32_t i = 0; i < m_elementCount; ++i)
    {
        const StampElement& element = m_elements[i];
        // A blend mask alone has nothing to write.
        if (element.height.Empty() && element.material.Empty())
            continue;
        // Copies one grid width to either side let an element that crosses the seam reach tiles at
        // the other edge.
        for (int32_t k = -1; k <= 1; ++k)
            StampCopy(i, k * m_gridSize.x, tile, data);
    }
}

void ElementStampPass::StampCopy(uint32_t index, int32_t shift, const Tile& tile, JobData& data) const
{
    const StampElement& element = m_elements[index];
    const Rect r{element.bounds.x0 + shift, element.bounds.y0, element.bounds.x1 + shift, element.bounds.y1};
    const int32_t w = r.x1 - r.x0, h = r.y1 - r.y0;
    const Rect& padded = tile.padded;
    // The element's rectangle includes its last cell but the padded one does not, hence the - 1.
    // Padded 0 to 64 and element 50 to 80 leave 50 to 63.
    const int32_t x0 = std::max(r.x0, padded.x0), x1 = std::min(r.x1, padded.x1 - 1);
    const int32_t y0 = std::max(r.y0, padded.y0), y1 = std::min(r.y1, padded.y1 - 1);
    if (x0 > x1 || y0 > y1)
        return;
    // Cells to texels: about the rectangle's centre, turned back by the element's rotation.
    const int32_t cx = r.x0 + (w >> 1), cy = r.y0 + (h >> 1) - 1;
    // The centre in cube coordinates: column 10, row 8 becomes (10, 3, -13), whose sum is zero.
    const int32_t centre[3] = {cx, cy - FloorHalf(cx), -cx - (cy - FloorHalf(cx))};
    const int32_t half[2] = {w >> 1, (h >> 1) - 1 - (w >> 2)};
    // The inverse turn: rotation 2 uses entry 4. The remainder maps rotation 0 to entry 0 instead
    // of 6.
    const IntMatrix4& back = ElementRotations()[(6 - element.rotation) % 6];
    Grid& ids = data.ids;
    Grid& heights = data.height.grid;
    const int32_t gridWidth = std::min(ids.size.x, heights.size.x), gridHeight = std::min(ids.size.y, heights.size.y);
    const uint16_t owner = static_cast<uint16_t>(index + 1);
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
        {
            const int32_t gi = x - padded.x0, gj = y - padded.y0;
            if (gi < 0 || gj < 0 || gi >= gridWidth || gj >= gridHeight)
                continue;
            uint32_t& word = ids.Cells()[static_cast<size_t>(gj) * ids.pitch + gi];
            // Tests the current word, so a material written by an earlier element decides whether
            // a later one may stamp here.
            if (!(word & cellMask))
                continue;
            float u, v;
            MapCell(m_cellToHex, x, y, u, v);
            const HexCoord hex = RoundHex(u, v, -u - v);
            HexWeights4Result weights;
            HexWeights4(u - static_cast<float>(hex.q), v - static_cast<float>(hex.r), weights);
            // Sums the weights of those of the four hexes that this element owns, giving its share
            // of the cell.
            float owned = 0.0f;
            for (int n = 0; n < 4; ++n)
            {
                const int64_t hq = static_cast<int64_t>(hex.q) - weights.offsets[n][0];
                const int64_t hr = static_cast<int64_t>(hex.r) - weights.offsets[n][1];
                if (hr < 0 || hr >= m_hexMapSize.y)
                    continue;
                const int32_t column = WrapColumn((hr >> 1) + hq, m_hexMapSize.x);
                if (m_owner[hr * m_hexMapSize.x + column] == owner)
                    owned += weights.weights[n];
            }
            // Cells inside the rectangle but away from owned hexes stay untouched, which keeps the
            // stamp to the element's footprint.
            if (!(owned > 0.0f))
                continue;
            const int32_t cell[3] = {x - centre[0], (y - FloorHalf(x)) - centre[1],
                                     -x - (y - FloorHalf(x)) - centre[2]};
            int32_t turned[3];
            Turn(back, cell, 0, turned);
            const int32_t tx = turned[0] + half[0], ty = turned[1] + half[1];
            // After turning, the column is tx and the row gets half of it back: tx = 10, ty = 3
            // reads column 10, row 8. Points beyond the image are held at its edge.
            const int32_t s = std::clamp(tx, 0, std::max(w, 0)), t = std::clamp(ty + FloorHalf(tx), 0, std::max(h, 0));
            float z;
            // Mask bytes are scaled by 1/255, so 255 replaces the old height fully and 0 keeps it.
            if (!element.blend.Empty())
                z = static_cast<float>(element.blend.Clamped(s, t)) * 0.003921569f;
            else
            {
                // Without a mask the owned share gives a smooth ramp: 0.2 or less gives 0, 0.3
                // gives a = 0.5 and z = 0.5, and 0.4 or more gives 1.
                const float a = std::clamp((owned - 0.2f) * 5.0f, 0.0f, 1.0f);
                z = (3.0f - 2.0f * a) * a * a;
            }
            if (!element.height.Empty())
            {
                uint32_t& stored = heights.Cells()[static_cast<size_t>(gj) * heights.pitch + gi];
                const float current = data.height.Dequantize(static_cast<int32_t>(stored));
                const float stamped = static_cast<float>(element.height.Clamped(s, t)) * element.height.valueScale +
                                      element.height.valueOffset + baseHeight;
                // Blended in real height units and quantised again. Current 10, stamped 30 and z =
                // 0.25 store 15.
                stored = static_cast<uint32_t>(data.height.Quantize(stamped * z + current * (1.0f - z)));
            }
            // Materials cannot be mixed, so any positive z replaces the whole ID word.
            if (!element.material.Empty() && z > 0.0f && idTable)
            {
                const uint8_t m = element.material.Clamped(s, t);
                // Material 0 leaves the existing ID in place.
                if (m != 0)
                    word = idTable[m] | idFlag;
            }
        }
}
} // namespace Synthesis
