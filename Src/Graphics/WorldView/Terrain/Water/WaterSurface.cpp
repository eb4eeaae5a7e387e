/*
 * Turns the map's plots into lists of water triangles, grouped by the set of materials at their
 * corners, and hides plots through timed fades. Create sizes two grids of one shape: one holds
 * materials and visibility, the other the bucket numbers of each plot's up and down triangle.
 * BuildBuckets comes next and needs the material indices in place. UpdateVisibleInstances then
 * fills the lists for a region from the triangle grid, and keeps them until the range changes or
 * is invalidated. SetPlotVisible and UpdateFades change visibility and reassign the six triangles
 * around a plot.
 */
#include "Graphics/WorldView/Terrain/Water/WaterSurface.h"

#include "Graphics/Renderer.h"
#include "Types/Math/HexMath.h"

#include <algorithm>
#include <climits>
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
    constexpr float kLimit = 1 << 30;
    // NaN fails every comparison, so it lands here and gives 0. The limit of 2^30 leaves room for
    // q + (r >> 1), at most 1.5 * 2^30, in 32 bits.
    if (!(value > -kLimit))
        return value < 0.0f ? -(1 << 30) : 0;
    if (!(value < kLimit))
        return 1 << 30;
    return static_cast<int32_t>(value);
}

// The returned instance owns its constant set from then on; if the instance cannot be made, the
// set is released here. A result of 0 means no constants, as for a package of 0, and the bucket is
// still built.
uint16_t CreateMaterialConstants(uint32_t package)
{
    if (package == 0)
        return 0;
    uint16_t set = Graphics::Renderer::CreateConstantSet(2, WaterSurface::kMaterialConstantBytes);
    if (set == 0)
        return 0;
    const uint16_t instance = Graphics::Renderer::CreateShaderPackageInstance(&set, 1, package);
    if (instance == 0)
        Graphics::Renderer::ReleaseConstantSet(set);
    return instance;
}

void ReleaseMaterialConstants(WaterTriangleBucket& bucket)
{
    if (bucket.constants != 0)
        Graphics::Renderer::ReleaseShaderPackageInstance(bucket.constants); // and its constant set
    bucket.constants = 0;
}

// The corners of a plot's up (+1) or down (-1) triangle.
void TriangleCorners(int32_t x, int32_t y, int32_t direction, int32_t corners[3][2])
{
    // The third corner lies in the next row, shifted by the parity of this one: the up triangle of
    // plot (4, 3) has corners (4, 3), (5, 3), (5, 4), that of plot (4, 2) has (4, 2), (5, 2), (4,
    // 3).
    corners[0][0] = x;
    corners[0][1] = y;
    corners[1][0] = x + 1;
    corners[1][1] = y;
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
    m_LiveFades = 0;
    m_FadeClock = 0.0;
    InvalidateVisibleRange();
    m_Map = info;
    // A wrapping map needs no border columns, since its columns wrap; rows get a border either
    // way. Both grids take the same shape, which lets ReassignAround use one index for both.
    const int32_t originX = info.wrapX ? 0 : kBorder;
    if (!m_Cells.Resize(originX, kBorder, info.width, info.height, info.wrapX, WaterCell{}) ||
        !m_Triangles.Resize(originX, kBorder, info.width, info.height, info.wrapX, WaterTriangleCell{}))
    {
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
    m_LiveFades = 0;
    m_KeyIndex.clear();
    InvalidateVisibleRange();
}

// The constants are released before the buckets are cleared, or their handles would be lost.
// Bucket numbers in the triangle grid stay as they were; UpdateVisibleInstances adds nothing while
// there are no buckets, and BuildBuckets assigns the numbers anew.
void WaterSurface::ReleaseBuckets()
{
    for (WaterTriangleBucket& bucket : m_Buckets)
        ReleaseMaterialConstants(bucket);
    m_Buckets.clear();
    ReleaseMaterialConstants(m_AllWater);
    m_AllWater = WaterTriangleBucket{};
    m_KeyIndex.clear();
    m_LargestInstanceCount = 0;
}

// The key is a bit set of the corners' materials, and the result is how many bits it has. One
// visible corner makes the triangle visible, while one corner in a row outside -1 to height voids
// it.
uint32_t WaterSurface::ClassifyTriangle(const int32_t corners[3][2], uint32_t& key, bool& visible) const
{
    key = 0;
    visible = false;
    for (int i = 0; i < 3; ++i)
    {
        const int32_t row = corners[i][1];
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
    // At most three bits are set.
    const uint32_t rest = key & (key - 1);
    // For key 10110 in binary, rest is 10100 and rest & (rest - 1) is 10000, giving 3; for key 100
    // rest is 0, giving 1.
    return (key != 0 ? 1u : 0u) + (rest != 0 ? 1u : 0u) + ((rest & (rest - 1)) != 0 ? 1u : 0u);
}

// Counts the keys first, so that each bucket can reserve its room, then creates the buckets, then
// the key index, and assigns the plots' triangles last, since that looks keys up. Buckets are
// numbered with the hidden one at 0, followed by those of one, two and three materials.
void WaterSurface::BuildBuckets(uint32_t materialCount, uint32_t constantsPackage)
{
    // Keys by material count, in order of first appearance, with their triangle counts.
    std::vector<std::pair<uint32_t, uint32_t>> lists[kMaxBucketMaterials];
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
                // Visibility is not asked for here: a triangle hidden now needs its bucket ready
                // when SetPlotVisible shows it.
                if (count == 0 || count > kMaxBucketMaterials)
                    continue;
                auto& list = lists[count - 1];
                auto [at, added] = position.try_emplace(key, static_cast<uint32_t>(list.size()));
                if (added)
                    list.emplace_back(key, 1u);
                else
                    ++list[at->second].second;
            }

    ReleaseBuckets();
    // Has to be pushed first: 0 is the number TriangleBucket gives a triangle with materials but
    // no visible corner.
    WaterTriangleBucket hidden;
    hidden.constants = CreateMaterialConstants(constantsPackage);
    hidden.variant = kVariantHidden;
    hidden.instances.reserve(kMinInstanceRoom);
    m_Buckets.push_back(std::move(hidden));
    for (uint32_t c = 0; c < kMaxBucketMaterials; ++c)
        for (const auto& [key, triangles] : lists[c])
        {
            WaterTriangleBucket bucket;
            bucket.key = key;
            // Bits become material numbers in ascending order: key 1001 in binary lists materials
            // 0 and 3, which FillMaterialConstants then writes to slots 0 and 1.
            for (uint32_t i = 0; i < std::min(materialCount, 32u) && bucket.materialCount < kMaxBucketMaterials; ++i)
                if (key & (1u << i))
                    bucket.materials[bucket.materialCount++] = i;
            bucket.constants = CreateMaterialConstants(constantsPackage);
            bucket.variant = static_cast<uint16_t>(2 * c);
            bucket.instances.reserve(triangles);
            m_LargestInstanceCount = std::max(m_LargestInstanceCount, triangles);
            m_Buckets.push_back(std::move(bucket));
        }
    // Open addressing over twice as many slots as keys; an empty slot is 0 (no key is 0).
    uint32_t bits = 1;
    // Five buckets need at least 10 slots and get 16, so bits is 4 and the shift 28. At most half
    // full, the table keeps an empty slot, which is what ends the probing in FindBucket.
    while ((size_t{1} << bits) < 2 * m_Buckets.size())
        ++bits;
    m_KeyShift = 32 - bits;
    m_KeyIndex.assign(size_t{1} << bits, 0);
    for (size_t b = 1; b < m_Buckets.size(); ++b)
    {
        const uint32_t key = m_Buckets[b].key;
        size_t slot = (key * 0x9E3779B1u) >> m_KeyShift;
        while (m_KeyIndex[slot] != 0)
            slot = (slot + 1) & (m_KeyIndex.size() - 1);
        m_KeyIndex[slot] = uint64_t{key} << 32 | b;
    }
    m_AllWater.constants = CreateMaterialConstants(constantsPackage);
    m_AllWater.variant = kVariantAllWater;
    m_AllWater.instances.reserve(kMinInstanceRoom);
    m_LargestInstanceCount *= 2;

    for (int32_t y = -oy; y < height - oy; ++y)
        for (int32_t x = -ox; x < width - ox; ++x)
            AssignPlotTriangles(x, y);
    InvalidateVisibleRange();
}

// Answers 0, the hidden bucket, for a key that has no bucket and while there is no index. Callers
// sort out key 0 beforehand.
int16_t WaterSurface::FindBucket(uint32_t key) const
{
    if (m_KeyIndex.empty())
        return 0;
    const size_t mask = m_KeyIndex.size() - 1;
    for (size_t slot = (key * 0x9E3779B1u) >> m_KeyShift;; slot = (slot + 1) & mask)
    {
        const uint64_t entry = m_KeyIndex[slot];
        if (entry == 0)
            return 0;
        if ((entry >> 32) == key)
            return static_cast<int16_t>(entry & 0xFFFFu);
    }
}

// Gives -1 when the key is empty, 0 when no corner is visible, and otherwise the bucket of the
// key. ReassignAround decides by the same rules in its own code, so a change here has to be made
// there too.
int16_t WaterSurface::TriangleBucket(int32_t x, int32_t y, int32_t direction) const
{
    int32_t corners[3][2];
    TriangleCorners(x, y, direction, corners);
    uint32_t key;
    bool visible;
    ClassifyTriangle(corners, key, visible);
    return key == 0 ? int16_t{-1} : (visible ? FindBucket(key) : int16_t{0});
}

void WaterSurface::AssignPlotTriangles(int32_t x, int32_t y)
{
    WaterTriangleCell* cell = m_Triangles.Find(x, y);
    if (cell == nullptr)
        return;
    // The corners from the wrapped column: a column far off a wrapping map names a plot on it.
    const int32_t px = m_Triangles.Column(x) - m_Triangles.GetOriginX();
    cell->up = TriangleBucket(px, y, 1);
    cell->down = TriangleBucket(px, y, -1);
}

void WaterSurface::WorldToAxial(float x, float y, int32_t& q, int32_t& r) const
{
    const float(&m)[4][4] = m_Map.worldToHex;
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
    // From axial to offset columns: q 3 and r 5 give column 5. The shift rounds down, so r -1
    // gives q - 1.
    column = q + (r >> 1);
    row = r;
    return true;
}

WaterVisibleRange WaterSurface::UpdateVisibleInstances(const float region[4])
{
    const float s = m_Map.hexSpacing;
    int32_t qa, ra, qb, rb;
    // The region grows by one hex spacing on each side, so that triangles whose plot centre lies
    // just outside it are kept.
    WorldToAxial(region[0] - s, region[1] - s, qa, ra);
    WorldToAxial(region[2] + s, region[3] + s, qb, rb);
    WaterVisibleRange range;
    range.startRow = std::max(ra, -1);
    range.startColumn = qa + (ra >> 1);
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
        range.endColumn =
            static_cast<int32_t>(std::min<int64_t>(range.endColumn, int64_t{range.startColumn} + 4 * int64_t{width}));
    }
    // For an unchanged range the lists are still right. Whatever alters a triangle's bucket has to
    // call InvalidateVisibleRange, or this return would keep the old instances.
    if (m_RangeValid && range == m_Range)
        return range;

    for (WaterTriangleBucket& bucket : m_Buckets)
        bucket.instances.clear();
    m_AllWater.instances.clear();
    const size_t bucketCount = m_Buckets.size();
    if (bucketCount != 0)
        for (int32_t r = range.startRow; r < range.endRow; ++r)
        {
            const int32_t row = m_Triangles.Row(r);
            if (row < 0 || range.startColumn >= range.endColumn)
                continue;
            const WaterTriangleCell* cells = m_Triangles.GetCells() + int64_t{row} * width;
            // Columns step through the grid, wrapping at its edge on wrapping maps; centres
            // come from the unwrapped column, so copies land on both sides of the seam.
            int32_t column = m_Triangles.Column(range.startColumn);
            for (int32_t c = range.startColumn; c < range.endColumn; ++c)
            {
                // Off the edge of a map that does not wrap: c yields nothing, and the column of c
                // + 1 is looked up for the next turn.
                if (column < 0)
                {
                    column = m_Triangles.Column(int64_t{c} + 1);
                    continue;
                }
                const WaterTriangleCell cell = cells[column];
                if (++column == width)
                    column = m_Map.wrapX ? 0 : -1;
                if (cell.up < 0 && cell.down < 0)
                    continue;
                float x, y;
                PlotCentre(c, r, x, y);
                // An instance is the plot's centre with 1 for up or -1 for down. It goes to its
                // bucket and to the all-water list, bucket 0 included, so that list holds hidden
                // triangles as well.
                if (cell.up >= 0 && static_cast<size_t>(cell.up) < bucketCount)
                {
                    m_Buckets[static_cast<size_t>(cell.up)].instances.push_back({x, y, 1.0f, 0.0f});
                    m_AllWater.instances.push_back({x, y, 1.0f, 0.0f});
                }
                if (cell.down >= 0 && static_cast<size_t>(cell.down) < bucketCount)
                {
                    m_Buckets[static_cast<size_t>(cell.down)].instances.push_back({x, y, -1.0f, 0.0f});
                    m_AllWater.instances.push_back({x, y, -1.0f, 0.0f});
                }
            }
        }
    m_Range = range;
    m_RangeValid = true;
    return range;
}

void WaterSurface::ReassignAround(int32_t x, int32_t y)
{
    // The six triangles with p = (x, y) as a corner span p and its six neighbours: both
    // triangles of p and of w = (x - 1, y), the down one of the plot at sw and the up one of
    // the plot at nw. The neighbours lie in columns x - 1 to x + 1 and rows y - 1 to y + 1 of
    // the two grids, which share their shape; each is read once.
    const int32_t width = m_Cells.GetWidth();
    const int32_t columns[3] = {m_Cells.Column(int64_t{x} - 1), m_Cells.Column(x), m_Cells.Column(int64_t{x} + 1)};
    const int32_t rows[3] = {m_Cells.Row(int64_t{y} - 1), m_Cells.Row(y), m_Cells.Row(int64_t{y} + 1)};
    auto indexAt = [&](int32_t c, int32_t r) -> int64_t {
        return columns[c] < 0 || rows[r] < 0 ? -1 : int64_t{rows[r]} * width + columns[c];
    };
    struct Corner
    {
        uint32_t bit = 0;
        bool drawn = false; // its row is one a triangle may touch
        bool visible = false;
    };
    const WaterCell* cells = m_Cells.GetCells();
    auto read = [&](int32_t c, int32_t r) {
        Corner corner;
        const int64_t row = int64_t{y} + r - 1;
        corner.drawn = row >= -1 && row <= m_Map.height;
        const int64_t index = indexAt(c, r);
        if (index >= 0)
        {
            const WaterCell& cell = cells[index];
            corner.visible = cell.visible != 0;
            const int32_t material = cell.GetMaterialIndex();
            corner.bit = material >= 0 ? 1u << (material & 31) : 0u;
        }
        return corner;
    };
    const int32_t odd = y & 1;
    const Corner p = read(1, 1), e = read(2, 1), w = read(0, 1);
    // The rows above and below are shifted by parity: for plot (4, 3) ne is (5, 2) and nw is (4,
    // 2); for plot (4, 2) they are (4, 1) and (3, 1).
    const Corner ne = read(odd + 1, 0), nw = read(odd, 0), se = read(odd + 1, 2), sw = read(odd, 2);
    uint32_t lastKey = 0;
    int16_t lastBucket = 0;
    auto bucket = [&](const Corner& a, const Corner& b, const Corner& c) -> int16_t {
        const uint32_t key = a.drawn && b.drawn && c.drawn ? a.bit | b.bit | c.bit : 0u;
        if (key == 0)
            return -1;
        if (!(a.visible || b.visible || c.visible))
            return 0;
        if (key != lastKey)
        {
            lastKey = key;
            lastBucket = FindBucket(key);
        }
        return lastBucket;
    };
    WaterTriangleCell* triangles = m_Triangles.GetCells();
    if (const int64_t index = indexAt(1, 1); index >= 0)
    {
        triangles[index].up = bucket(p, e, se);
        triangles[index].down = bucket(p, e, ne);
    }
    if (const int64_t index = indexAt(0, 1); index >= 0)
    {
        triangles[index].up = bucket(w, p, sw);
        triangles[index].down = bucket(w, p, nw);
    }
    if (const int64_t index = indexAt(odd, 2); index >= 0)
        triangles[index].down = bucket(sw, se, p);
    if (const int64_t index = indexAt(odd, 0); index >= 0)
        triangles[index].up = bucket(nw, ne, p);
}

// Showing takes effect at once. Hiding leaves the plot visible until UpdateFades finishes the
// queued fade, even for a duration of zero. Plots off the grid are ignored.
void WaterSurface::SetPlotVisible(int64_t x, int64_t y, bool visible, float duration, float delay)
{
    const int64_t index = m_Cells.IndexOf(x, y);
    if (index < 0)
        return;
    WaterCell& cell = m_Cells.GetCells()[index];
    if (cell.hideFade >= 0)
    {
        // Cancelled or restarted: the queued fade is no longer the cell's.
        cell.hideFade = -1;
        --m_LiveFades;
    }
    if (visible)
    {
        cell.visible = 1;
        // Inside the grid the plot fits 32 bits; a wrapped column names the same plot.
        ReassignAround(m_Cells.Column(x) - m_Cells.GetOriginX(), static_cast<int32_t>(y));
        InvalidateVisibleRange();
        return;
    }
    RunningFade fade;
    fade.cell = static_cast<uint32_t>(index);
    fade.number = m_NextFadeNumber;
    // Wraps to 0 and not below, because a negative hideFade means the cell has no fade.
    m_NextFadeNumber = m_NextFadeNumber == INT32_MAX ? 0 : m_NextFadeNumber + 1;
    fade.fade.Start(delay, duration, 1.0f, 0.0f, true);
    // The fade has run once its elapsed time passes the delay and then the duration; a NaN
    // delay or a NaN duration ends it as soon as the delay has passed, as FadeValue does.
    double span = std::isnan(delay) ? 0.0 : double{delay} + (duration > 0.0f ? double{duration} : 0.0);
    if (std::isnan(span))
        span = 0.0;
    fade.start = m_FadeClock;
    fade.end = m_FadeClock + span;
    // The queue stays sorted by end, which UpdateFades depends on. A fade ending no earlier than
    // the last is appended; a shorter one is inserted behind those with an equal or earlier end: a
    // new 3 among 2, 5, 5 gives 2, 3, 5, 5.
    if (m_Fading.empty() || !(fade.end < m_Fading.back().end))
        m_Fading.push_back(fade);
    else
        m_Fading.insert(std::upper_bound(m_Fading.begin(), m_Fading.end(), fade.end,
                                         [](double end, const RunningFade& queued) { return end < queued.end; }),
                        fade);
    // Has to be set before DropCancelledFades runs, which would otherwise discard the new fade as
    // not live.
    cell.hideFade = fade.number;
    ++m_LiveFades;
    // Cancelled fades stay queued until they reach the front or this sweep removes them: with 10
    // live ones it starts above 1044 entries.
    if (m_Fading.size() > 2 * size_t{m_LiveFades} + 1024)
        DropCancelledFades();
}

// A fade belongs to its cell just while the two numbers match, so cancelling one needs no search
// of the queue. Create and Release empty the queue, so no cell index outlives the grid it was
// taken from.
bool WaterSurface::IsLive(const RunningFade& fade) const
{
    return m_Cells.GetCells()[fade.cell].hideFade == fade.number;
}

void WaterSurface::DropCancelledFades()
{
    std::erase_if(m_Fading, [this](const RunningFade& fade) { return !IsLive(fade); });
}

// visible is cleared before ReassignAround, which reads it. The cell index is turned back into a
// plot: index 27 in a grid 10 wide is column 7 and row 2, less the origin.
void WaterSurface::FinishFade(const RunningFade& fade)
{
    WaterCell& cell = m_Cells.GetCells()[fade.cell];
    cell.hideFade = -1;
    --m_LiveFades;
    cell.visible = 0;
    const int32_t width = m_Cells.GetWidth();
    ReassignAround(static_cast<int32_t>(fade.cell % width) - m_Cells.GetOriginX(),
                   static_cast<int32_t>(fade.cell / width) - m_Cells.GetOriginY());
    InvalidateVisibleRange();
}

std::optional<FadeValue> WaterSurface::GetHideFade(int64_t x, int64_t y) const
{
    const WaterCell* cell = m_Cells.Find(x, y);
    if (cell == nullptr || cell->hideFade < 0)
        return std::nullopt;
    for (const RunningFade& running : m_Fading)
        if (running.number == cell->hideFade && IsLive(running))
        {
            FadeValue fade = running.fade;
            fade.Advance(static_cast<float>(m_FadeClock - running.start));
            return fade;
        }
    return std::nullopt;
}

void WaterSurface::UpdateFades(float elapsed)
{
    // A step that is not a number of seconds ends every fade, as it would end each FadeValue.
    const bool endAll = !std::isfinite(elapsed);
    if (!endAll)
        m_FadeClock += elapsed;
    // Looking at the front is enough, as the queue is sorted by end. A cancelled fade is dropped
    // here without touching its cell.
    while (!m_Fading.empty() && (endAll || m_Fading.front().end <= m_FadeClock || !IsLive(m_Fading.front())))
    {
        const RunningFade fade = m_Fading.front();
        m_Fading.pop_front();
        if (IsLive(fade))
            FinishFade(fade);
    }
}
} // namespace WorldView
