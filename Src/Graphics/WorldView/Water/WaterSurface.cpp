/*
 * Sorts the triangles between neighbouring plot centres into buckets by the set of water materials
 * at their corners, and fills each bucket's instance list for a view region. Create sizes the two
 * grids; BuildBuckets reads the materials already in the cells, makes the buckets and stores two
 * bucket indices per plot. UpdateVisibleInstances turns those indices into instances and keeps the
 * result while the plot range stays the same. SetPlotVisible and UpdateFades change a cell's
 * visibility, reassign the triangles that touch it and drop the kept range, so the next update
 * refills the lists.
 */
#include "Graphics/WorldView/Water/WaterSurface.h"

#include "Graphics/Renderer.h"
#include "Types/Math/HexMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace WorldView
{
namespace
{
constexpr uint32_t kMinInstanceRoom = 256;

// A whole hex coordinate from a rounded float; far-off or NaN positions stay in a range the
// loops and the column arithmetic can take.
int32_t SurfaceToInt(float value)
{
    // With values held to 2^30, a later q + (r >> 1) reaches at most 2^30 + 2^29, which still fits
    // 32 bits.
    constexpr float kLimit = 1 << 30;
    // The negated comparison lets NaN in as well: it then fails the test against zero and gives 0,
    // while a far negative value gives -2^30.
    if (!(value > -kLimit))
        return value < 0.0f ? -(1 << 30) : 0;
    if (!(value < kLimit))
        return 1 << 30;
    return static_cast<int32_t>(value);
}

// Returns 0 when there is no package or either creation fails, and 0 is what the release below
// takes as nothing to release.
uint16_t CreateMaterialConstants(uint32_t package)
{
    if (package == 0)
        return 0;
    uint16_t set = Graphics::Renderer::CreateConstantSet(2, WaterSurface::kMaterialConstantBytes);
    if (set == 0)
        return 0;
    const uint16_t instance = Graphics::Renderer::CreateShaderPackageInstance(&set, 1, package);
    // No instance took over the constant set, so it has to be released here or it would leak.
    if (instance == 0)
        Graphics::Renderer::ReleaseConstantSet(set);
    return instance;
}

void ReleaseMaterialConstants(WaterTriangleBucket& bucket)
{
    if (bucket.constants != 0)
        Graphics::Renderer::ReleaseShaderPackageInstance(bucket.constants); // and its constant set
    // Clearing the handle makes a repeated call do nothing instead of releasing the instance
    // twice.
    bucket.constants = 0;
}

// The corners of a plot's up (+1) or down (-1) triangle.
void TriangleCorners(int32_t x, int32_t y, int32_t direction, int32_t corners[3][2])
{
    corners[0][0] = x;
    corners[0][1] = y;
    corners[1][0] = x + 1;
    corners[1][1] = y;
    // Odd rows sit half a hex to the right, so the apex column depends on the row: the up triangle
    // of (4, 2) ends at (4, 3), that of (4, 3) at (5, 4).
    corners[2][0] = x + (y & 1);
    corners[2][1] = y + direction;
}
} // namespace

WaterSurface::~WaterSurface()
{
    Release();
}

bool WaterSurface::Create(const WaterMapInfo& info)
{
    ReleaseBuckets();
    m_Fading.clear();
    InvalidateVisibleRange();
    m_Map = info;
    // Border columns are needed only where x does not wrap; the border rows are there in both
    // cases.
    const int32_t originX = info.wrapX ? 0 : kBorder;
    if (!m_Cells.Resize(originX, kBorder, info.width, info.height, info.wrapX, WaterCell{}) ||
        !m_Triangles.Resize(originX, kBorder, info.width, info.height, info.wrapX, WaterTriangleCell{}))
    {
        // If either grid fails, both are released and the map is reset, so no half-sized pair is
        // left behind.
        m_Cells.Release();
        m_Triangles.Release();
        m_Map = WaterMapInfo{};
        return false;
    }
    return true;
}

void WaterSurface::Release()
{
    ReleaseBuckets();
    m_Cells.Release();
    m_Triangles.Release();
    m_Fading.clear();
    m_Fading.shrink_to_fit();
    m_KeyIndex.clear();
    InvalidateVisibleRange();
}

void WaterSurface::ReleaseBuckets()
{
    for (WaterTriangleBucket& bucket : m_Buckets)
        ReleaseMaterialConstants(bucket);
    m_Buckets.clear();
    // The all-water bucket lives outside m_Buckets, so the loop above does not reach its
    // constants.
    ReleaseMaterialConstants(m_AllWater);
    m_AllWater = WaterTriangleBucket{};
    m_KeyIndex.clear();
    m_LargestInstanceCount = 0;
}

// The key has one bit per material index and the result is the number of different materials:
// corners with 2, 2 and 5 give key 36 and count 2. One seen corner is enough to make the triangle
// visible.
uint32_t WaterSurface::ClassifyTriangle(const int32_t corners[3][2], uint32_t& key, bool& visible) const
{
    key = 0;
    visible = false;
    for (int i = 0; i < 3; ++i)
    {
        const int32_t row = corners[i][1];
        // Rows -1 and height, one beyond the map on each side, are accepted; a corner further out
        // empties the whole triangle. A column without a cell merely adds nothing.
        if (row < -1 || row > m_Map.height)
        {
            key = 0;
            visible = false;
            return 0;
        }
        if (const WaterCell* cell = m_Cells.Find(corners[i][0], row))
        {
            if (cell->visible)
                visible = true;
            const int32_t material = cell->GetMaterialIndex();
            if (material >= 0)
                key |= 1u << (material & 31);
        }
    }
    return static_cast<uint32_t>(std::popcount(key));
}

void WaterSurface::BuildBuckets(uint32_t materialCount, uint32_t constantsPackage)
{
    // Keys by material count, in order of first appearance, with their triangle counts.
    std::vector<std::pair<uint32_t, uint32_t>> lists[kMaxBucketMaterials];
    // Position of a key within its list. A key has a fixed number of bits, so it belongs to one
    // list and the position needs no list number.
    std::unordered_map<uint32_t, uint32_t> position;
    const int32_t ox = m_Cells.GetOriginX(), oy = m_Cells.GetOriginY();
    const int32_t width = m_Cells.GetWidth(), height = m_Cells.GetHeight();
    for (int32_t y = -oy; y < height - oy; ++y)
        for (int32_t x = -ox - (y & 1); x < width - ox; ++x)
            for (int32_t direction : {1, -1})
            {
                int32_t corners[3][2];
                TriangleCorners(x, y, direction, corners);
                uint32_t key;
                bool visible;
                const uint32_t count = ClassifyTriangle(corners, key, visible);
                // Keys with too many materials get no bucket here, so FindBucket later answers 0
                // for them.
                if (count == 0 || count > kMaxBucketMaterials)
                    continue;
                auto& list = lists[count - 1];
                auto [at, added] = position.try_emplace(key, static_cast<uint32_t>(list.size()));
                if (added)
                    list.emplace_back(key, 1u);
                else
                    ++list[at->second].second;
            }

    // This also zeroes the largest count and empties the key index, both of which are built up
    // again below.
    ReleaseBuckets();
    WaterTriangleBucket hidden;
    hidden.constants = CreateMaterialConstants(constantsPackage);
    hidden.variant = kVariantHidden;
    hidden.instances.reserve(kMinInstanceRoom);
    // The hidden bucket must go in first: index 0 is what AssignPlotTriangles stores for unseen
    // triangles and FindBucket for unknown keys.
    m_Buckets.push_back(std::move(hidden));
    for (uint32_t c = 0; c < kMaxBucketMaterials; ++c)
        for (const auto& [key, triangles] : lists[c])
        {
            WaterTriangleBucket bucket;
            bucket.key = key;
            for (uint32_t i = 0; i < std::min(materialCount, 32u) && bucket.materialCount < kMaxBucketMaterials; ++i)
                if (key & (1u << i))
                    bucket.materials[bucket.materialCount++] = i;
            bucket.constants = CreateMaterialConstants(constantsPackage);
            // c is the material count less one, so one material gives variant 0, two give 2 and so
            // on.
            bucket.variant = static_cast<uint16_t>(2 * c);
            bucket.instances.reserve(triangles);
            m_LargestInstanceCount = std::max(m_LargestInstanceCount, triangles);
            // The key fills the high half and the bucket index the low half, so sorting the plain
            // numbers sorts by key.
            m_KeyIndex.push_back(uint64_t{key} << 32 | m_Buckets.size());
            m_Buckets.push_back(std::move(bucket));
        }
    // FindBucket searches by halving, so the sort has to come before the plots are assigned.
    std::sort(m_KeyIndex.begin(), m_KeyIndex.end());
    m_AllWater.constants = CreateMaterialConstants(constantsPackage);
    m_AllWater.variant = kVariantAllWater;
    m_AllWater.instances.reserve(kMinInstanceRoom);
    m_LargestInstanceCount *= 2;

    for (int32_t y = -oy; y < height - oy; ++y)
        for (int32_t x = -ox; x < width - ox; ++x)
            AssignPlotTriangles(x, y);
    // The new instance lists are empty; with the old range still valid, an unchanged view would
    // return early and leave them so.
    InvalidateVisibleRange();
}

int16_t WaterSurface::FindBucket(uint32_t key) const
{
    // The search value has a zero low half, so it lands on the key's own entry whatever the bucket
    // index is.
    const auto at = std::lower_bound(m_KeyIndex.begin(), m_KeyIndex.end(), uint64_t{key} << 32);
    if (at == m_KeyIndex.end() || (*at >> 32) != key)
        return 0;
    return static_cast<int16_t>(*at & 0xFFFFu);
}

void WaterSurface::AssignPlotTriangles(int32_t x, int32_t y)
{
    WaterTriangleCell* cell = m_Triangles.Find(x, y);
    if (cell == nullptr || !m_Cells.Contains(x, y))
        return;
    int16_t buckets[2];
    for (int i = 0; i < 2; ++i)
    {
        int32_t corners[3][2];
        TriangleCorners(x, y, i == 0 ? 1 : -1, corners);
        uint32_t key;
        bool visible;
        ClassifyTriangle(corners, key, visible);
        // -1 means no water and no instance, 0 means water with no seen corner, and anything else
        // is the bucket for the materials.
        buckets[i] = key == 0 ? int16_t{-1} : (visible ? FindBucket(key) : int16_t{0});
    }
    cell->up = buckets[0];
    cell->down = buckets[1];
}

void WaterSurface::WorldToAxial(float x, float y, int32_t& q, int32_t& r) const
{
    const float(&m)[4][4] = m_Map.worldToHex;
    // The point is a row vector with z 0 and w 1, which is why the matrix's third row does not
    // appear.
    ZhqVector4 cube(x * m[0][0] + y * m[1][0] + m[3][0], x * m[0][1] + y * m[1][1] + m[3][1],
                    x * m[0][2] + y * m[1][2] + m[3][2], x * m[0][3] + y * m[1][3] + m[3][3]);
    HexMath::RoundCubeCoords(&cube, &cube, 1);
    q = SurfaceToInt(cube.x);
    r = SurfaceToInt(cube.y);
}

bool WaterSurface::WorldToPlot(float x, float y, int32_t& column, int32_t& row) const
{
    column = row = 0;
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    int32_t q, r;
    WorldToAxial(x, y, q, r);
    // Axial to offset column: q 3 in row 5 gives 3 + 2 = 5. PlotCentre takes the same shift off
    // again, so the two must change together.
    column = q + (r >> 1);
    row = r;
    return true;
}

void WaterSurface::PlotCentre(int32_t column, int32_t row, float& x, float& y) const
{
    const float(&m)[4][4] = m_Map.hexToWorld;
    // Subtracting in 64 bits keeps an extreme column from overflowing before the conversion.
    const float q = static_cast<float>(int64_t{column} - (row >> 1));
    const float r = static_cast<float>(row);
    // The third cube coordinate is -(q + r), since the three add up to zero.
    x = q * m[0][0] + r * m[1][0] - (q + r) * m[2][0] + m[3][0];
    y = q * m[0][1] + r * m[1][1] - (q + r) * m[2][1] + m[3][1];
}

WaterVisibleRange WaterSurface::UpdateVisibleInstances(const float region[4])
{
    const float s = m_Map.hexSpacing;
    int32_t qa, ra, qb, rb;
    // The region is widened by one hex spacing on each side, so triangles that start just outside
    // it are still gathered.
    WorldToAxial(region[0] - s, region[1] - s, qa, ra);
    WorldToAxial(region[2] + s, region[3] + s, qb, rb);
    WaterVisibleRange range;
    range.startRow = std::max(ra, -1);
    range.startColumn = qa + (ra >> 1);
    // The end is exclusive, so height + 1 still takes in the border row at height.
    range.endRow = rb > m_Map.height ? m_Map.height + 1 : rb;
    range.endColumn = qb + (rb >> 1);
    const int32_t ox = m_Triangles.GetOriginX(), width = m_Triangles.GetWidth();
    if (!m_Map.wrapX)
    {
        range.startColumn = std::max(range.startColumn, -ox - 1);
        range.endColumn = std::min(range.endColumn, width - ox - 1);
    }
    else
    {
        // A view never spans more than a few copies of the map; a wider one is cut.
        range.endColumn = static_cast<int32_t>(
            std::min<int64_t>(range.endColumn, int64_t{range.startColumn} + 4 * int64_t{width}));
    }
    // An equal range leaves the lists as they are. Whatever changes a stored bucket index must
    // therefore call InvalidateVisibleRange, or the old instances stay.
    if (m_RangeValid && range == m_Range)
        return range;

    for (WaterTriangleBucket& bucket : m_Buckets)
        bucket.instances.clear();
    m_AllWater.instances.clear();
    if (!m_Buckets.empty())
        for (int32_t r = range.startRow; r < range.endRow; ++r)
            for (int32_t c = range.startColumn; c < range.endColumn; ++c)
            {
                const WaterTriangleCell* cell = m_Triangles.Find(c, r);
                if (cell == nullptr || (cell->up < 0 && cell->down < 0))
                    continue;
                float x, y;
                PlotCentre(c, r, x, y);
                if (cell->up >= 0 && static_cast<size_t>(cell->up) < m_Buckets.size())
                {
                    m_Buckets[static_cast<size_t>(cell->up)].instances.push_back({x, y, 1.0f, 0.0f});
                    // Every instance goes here as well as into its own bucket, hidden ones
                    // included; the third number tells up (1) from down (-1).
                    m_AllWater.instances.push_back({x, y, 1.0f, 0.0f});
                }
                if (cell->down >= 0 && static_cast<size_t>(cell->down) < m_Buckets.size())
                {
                    m_Buckets[static_cast<size_t>(cell->down)].instances.push_back({x, y, -1.0f, 0.0f});
                    m_AllWater.instances.push_back({x, y, -1.0f, 0.0f});
                }
            }
    m_Range = range;
    m_RangeValid = true;
    return range;
}

void WaterSurface::ReassignAround(int32_t x, int32_t y)
{
    // Six triangles meet at a plot: two of its own, two of its left neighbour and one from each
    // adjacent row. For (4, 2) those rows' owners are (3, 3) and (3, 1), whose apex shifts right
    // onto column 4.
    const int32_t odd = y & 1;
    AssignPlotTriangles(x, y);
    AssignPlotTriangles(x - 1, y);
    AssignPlotTriangles(x + odd - 1, y + 1);
    AssignPlotTriangles(x + odd - 1, y - 1);
}

void WaterSurface::SetPlotVisible(int64_t x, int64_t y, bool visible, float duration, float delay)
{
    const int64_t index = m_Cells.IndexOf(x, y);
    if (index < 0)
        return;
    WaterCell& cell = m_Cells.GetCells()[index];
    // Inside the grid the plot fits 32 bits; a wrapped column names the same plot.
    const int32_t px = m_Cells.Column(x) - m_Cells.GetOriginX();
    const int32_t py = static_cast<int32_t>(y);
    if (visible)
    {
        cell.visible = 1;
        ReassignAround(px, py);
        // Cancels a running hide. The index stays in m_Fading until UpdateFades finds the fade
        // inactive and drops it.
        cell.hideFade.active = 0;
        InvalidateVisibleRange();
        return;
    }
    // The cell stays visible, and its triangles keep their buckets, until UpdateFades sees the
    // fade end.
    cell.hideFade.Start(delay, duration, 1.0f, 0.0f, true);
    // The flag keeps an index in the list once, however often the plot is hidden again during its
    // fade.
    if (!cell.listed)
    {
        cell.listed = 1;
        m_Fading.push_back(static_cast<uint32_t>(index));
    }
}

void WaterSurface::UpdateFades(float elapsed)
{
    WaterCell* cells = m_Cells.GetCells();
    const int32_t width = m_Cells.GetWidth();
    // Unfinished entries are moved to the front in place; kept never passes i, so no unread entry
    // is overwritten.
    size_t kept = 0;
    for (size_t i = 0; i < m_Fading.size(); ++i)
    {
        const uint32_t index = m_Fading[i];
        WaterCell& cell = cells[index];
        if (cell.hideFade.active && !cell.hideFade.Advance(elapsed))
        {
            m_Fading[kept++] = index;
            continue;
        }
        cell.listed = 0;
        if (!cell.hideFade.active)
            continue; // seen again before the fade ran out
        // Must be cleared before the reassignment, which reads it to choose between the hidden
        // bucket and a material one.
        cell.visible = 0;
        // The index counts cells row by row from the grid's corner: with width 10, index 23 is
        // column 3 of row 2, before the origin is taken off.
        ReassignAround(static_cast<int32_t>(index % width) - m_Cells.GetOriginX(),
                       static_cast<int32_t>(index / width) - m_Cells.GetOriginY());
        cell.hideFade.active = 0;
        InvalidateVisibleRange();
    }
    m_Fading.resize(kept);
}
} // namespace WorldView
