// City block finishing: models, heights, turns and ground heights, and the overlap tests that
// cull blocks against their own district and the city's others.
#include "App/Engine/TerrainHeightSampler.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/WorldView/Landmarks/CityBlockGeneration.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"
#include "Graphics/WorldView/Landmarks/LandmarkGroundHeight.h"
#include "Graphics/WorldView/Landmarks/LandmarkVisualBuilder.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Types/Math/Noise.h"
#include "Types/Math/WangHash.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace CityBlockGeneration
{
namespace
{
// Turns candidate city blocks into finished district blocks and removes those that collide with
// district layouts. Finish picks each model and derives height, angle and ground from a per-group
// counter, so results depend on the order of the blocks. The overlap tests turn a model's bounding
// box into four world corners and compare them with an outline or with other blocks' corners.
// Finish has to precede CullByDistrictLayout, since a block without a model has no corners and
// would pass the cull. HandOver then appends the survivors to the district.
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kTwoTurns = 12.566371f;
// Landmark model classes from here up are large models: pivot-grounded, jittered.
constexpr int32_t kLargeModelClass = 8;

// A Wang hash without its closing x ^= x >> 15. GroupCounterTable::Next applies that shift once
// after combining two of these, which equals combining two full hashes, as shifts distribute over
// XOR.
uint32_t WangPartial(uint32_t x)
{
    x = (x ^ 61u) ^ (x >> 16);
    x *= 9u;
    x ^= x >> 4;
    x *= 0x27d4eb2du;
    return x;
}

bool ModelBounds(const LandmarkEntry* model, float& x0, float& y0, float& x1, float& y1)
{
    if (!model || !model->m_pBoundingBoxes)
        return false;
    // The box starts inverted, so a model with a count of zero fails the final test instead of
    // yielding a bogus box.
    x0 = y0 = std::numeric_limits<float>::max();
    x1 = y1 = -x0;
    for (uint32_t i = 0; i < model->m_nModelCount; ++i)
    {
        const ZhqBoundBox& box = model->m_pBoundingBoxes[i];
        x0 = std::min(x0, box.m_v3Min.x);
        y0 = std::min(y0, box.m_v3Min.y);
        x1 = std::max(x1, box.m_v3Max.x);
        y1 = std::max(y1, box.m_v3Max.y);
    }
    return x0 <= x1 && y0 <= y1;
}

// Even-odd test with a ray towards +x: an odd number of edge crossings means inside. The
// strict/non-strict y comparison counts a shared vertex once and skips horizontal edges, so the
// division never sees a zero height.
bool InsidePolygon(const ZhqVector2* v, uint32_t count, ZhqVector2 p)
{
    if (count < 3)
        return false;
    bool inside = false;
    for (uint32_t i = 0, j = count - 1; i < count; j = i++)
        if ((v[i].y > p.y) != (v[j].y > p.y) && p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            inside = !inside;
    return inside;
}

// Projects p on the segment and clamps to its ends; a zero-length segment counts as the point a.
// For p (3, 4) and a segment from (0, 0) to (2, 0), t is 1.5 clamped to 1, giving 1 + 16 = 17.
float PointSegment2(ZhqVector2 p, ZhqVector2 a, ZhqVector2 b)
{
    const ZhqVector2 ab = b - a;
    const float ll = ab.x * ab.x + ab.y * ab.y;
    const float t = ll > 0.0f ? std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / ll, 0.0f, 1.0f) : 0.0f;
    const float dx = p.x - (a.x + t * ab.x), dy = p.y - (a.y + t * ab.y);
    return dx * dx + dy * dy;
}

float Cross(ZhqVector2 o, ZhqVector2 a, ZhqVector2 b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Squared distance of two segments: 0 when they cross, else the nearest end to the other.
float SegmentDistance2(ZhqVector2 a, ZhqVector2 b, ZhqVector2 c, ZhqVector2 d)
{
    const float d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
    // Only a proper crossing returns here. Touching or collinear segments have a zero cross
    // product and fall through to the end distances, which come out as 0 where they touch.
    if (((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0)
        return 0.0f;
    return std::min(std::min(PointSegment2(a, c, d), PointSegment2(b, c, d)),
                    std::min(PointSegment2(c, a, b), PointSegment2(d, a, b)));
}

// With coreOnly, blocks not marked core are ignored. Blocks whose model has no bounds never count
// as overlapping.
bool OverlapsCoreBlock(const ZhqVector2 corners[4], const std::vector<DistrictBlock>& blocks, bool coreOnly)
{
    for (const DistrictBlock& other : blocks)
    {
        if (coreOnly && !other.core)
            continue;
        ZhqVector2 theirs[4];
        if (BlockCorners(other.model, other.x, other.y, other.angle, theirs) && PolygonsOverlap(corners, 4, theirs, 4))
            return true;
    }
    return false;
}
} // namespace

// The first call for a key returns a hashed seed, and later calls return the next number. Only the
// key identifies an entry, so shapes of one group share a counter and shapeIndex matters just for
// the seed.
uint32_t GroupCounterTable::Next(uint32_t key, uint32_t shapeIndex)
{
    for (auto& entry : m_Entries)
        if (entry.first == key)
            return ++entry.second;
    const uint32_t x = WangPartial(key) ^ WangPartial(shapeIndex & 0xFFFFu);
    const uint32_t value = x ^ (x >> 15);
    m_Entries.emplace_back(key, value);
    return value;
}

// Uses bits 7 and 8 of h to pick among turns that the symmetry allows: half turns for 1, quarter
// turns for 2. With symmetry 2, both bits set and angle 2.0, the sum 6.712 wraps to 0.429;
// mirrored, it becomes 12.137, the same direction as -0.429.
float FinishAngle(float angle, uint8_t symmetry, bool mirrored, uint32_t h)
{
    if (symmetry == 1)
        angle += kPi * static_cast<float>((h >> 7) & 1u);
    else if (symmetry == 2)
        angle += kPi * 0.5f * static_cast<float>((h >> 7) & 3u);
    if (angle > kTwoPi)
        angle -= kTwoPi;
    if (mirrored)
        angle = kTwoTurns - angle;
    return angle;
}

// Blends from blockHeightRange[1] at the centre to blockHeightRange[0] at maxRadius, plus m scaled
// to 0..1 times the variation. With range {1, 3}, radius 25 of 100, variation 0.5 and m =
// 0x80000000, that is 0.25 + 0.25 + 2.25 = 2.75. A maxRadius of zero counts as the centre.
float BlockHeight(const CityGeneratorArt& generator, float radius, float maxRadius, uint32_t m)
{
    const float f = maxRadius > 0.0f ? 1.0f - radius / maxRadius : 1.0f;
    return static_cast<float>(m) * 0x1p-32f * generator.blockMaxVariation + (1.0f - f) * generator.blockHeightRange[0] +
           f * generator.blockHeightRange[1];
}

const LandmarkEntry* BlockModel(const void* entry, const LandmarkLayoutContext& context)
{
    if (!entry)
        return nullptr;
    return context.attachmentModels ? context.attachmentModels(entry)
                                    : LandmarkArtDefinitions::ReadLibraryLandmark(entry);
}

uint32_t Finish(CityBlockFill& fill, const LandmarkLayoutContext& context)
{
    std::vector<BlockInstance>& blocks = fill.blocks;
    // Counters advance in this order, so inner blocks draw first; the stable sort keeps equal
    // radii in their incoming order and the result repeatable.
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const BlockInstance& a, const BlockInstance& b) { return a.radius < b.radius; });
    GroupCounterTable counters(blocks.size());
    const bool jitter = (LandmarkSystem::GetDebugFlags() & 1u) != 0;
    size_t kept = 0;
    // Works on a copy because survivors are compacted into the same vector; kept never passes the
    // read position.
    for (BlockInstance block : blocks)
    {
        const CityBlockGroup* group = block.group;
        const int32_t k = block.shapeIndex;
        if (!group || k < 0 || static_cast<uint32_t>(k) >= group->shapeCount)
            continue;
        // Finds the first unbroken stretch of entries for this shape. Shape indices 0, 0, 1, 1, 1,
        // 2 with k = 1 give first = 2 and run = 3; entries of the same shape after a gap are not
        // considered.
        uint32_t first = 0;
        while (first < group->blockCount && group->blocks[first].shapeIndex != k)
            ++first;
        uint32_t run = 0;
        while (first + run < group->blockCount && group->blocks[first + run].shapeIndex == k)
            ++run;
        if (run == 0)
            continue;
        // Taken before the model and ground checks, so a block dropped by those still uses up its
        // number. Successive numbers step through the run: 7, 8, 9 with run 3 pick entries 1, 2,
        // 0.
        const uint32_t g = counters.Next(group->key, static_cast<uint32_t>(k));
        block.model = BlockModel(group->blocks[first + g % run].entry, context);
        const uint32_t h = Math::Wang32(g), m = Math::Wang32(h);
        block.z = BlockHeight(*fill.generator, block.radius, fill.maxRadius, m);
        const BlockShape& shape = group->shapes[k];
        float angle = block.angle;
        const int32_t layoutClass = LayoutClass(block.model);
        if (jitter && layoutClass >= kLargeModelClass && shape.points && shape.vertexCount >= 3)
        {
            float x0, y0, x1, y1;
            if (ModelBounds(block.model, x0, y0, x1, y1))
            {
                // The turn limit comes from the model's diagonal against the shape's extents. A 6
                // by 8 model has diagonal 10; in an 8 by 9 shape the limits are acos(0.8) = 0.644
                // and acos(0.9) = 0.451, so at most 0.9 * 0.451 = 0.406 is added either way. If
                // the diagonal exceeds neither extent, d stays at its start value and no turn is
                // added.
                const float c = std::hypot(x1 - x0, y1 - y0);
                const float w = shape.points[2].x - shape.points[0].x, hgt = shape.points[2].y - shape.points[0].y;
                float d = std::numeric_limits<float>::max();
                if (c > w)
                    d = std::acos(w / c);
                if (c > hgt)
                    d = std::min(d, std::acos(hgt / c));
                if (d != std::numeric_limits<float>::max())
                    angle += 0.9f * d * (static_cast<float>((h >> 16) & 255u) / 255.0f * 2.0f - 1.0f);
            }
        }
        block.angle = FinishAngle(angle, shape.symmetry, shape.flags == 1, h);
        if (!block.model)
            continue;
        DistrictBlock placed;
        placed.x = block.x;
        placed.y = block.y;
        // The probe sits at zero height; block.z already holds the block's own height, and the
        // ground is added to it below.
        placed.z = 0.0f;
        placed.angle = block.angle;
        const float w = LandmarkVisuals::GroundHeightForModel(
            LandmarkVisuals::BlockTransform(placed), block.model, context.heights,
            layoutClass < kLargeModelClass ? TerrainFollowMode::MaximumHeight : TerrainFollowMode::PivotHeight, 0.5f,
            context.map.wrapMode == 1);
        if (!GroundHeightKept(w))
            continue;
        block.z += w;
        blocks[kept++] = block;
    }
    const uint32_t dropped = static_cast<uint32_t>(blocks.size() - kept);
    blocks.resize(kept);
    return dropped;
}

// Corner tests catch one polygon holding the other; the edge test catches crossings with no corner
// inside, as in a plus sign. Edges closer than 0.01 also count, the limit being squared. An empty
// polygon overlaps nothing.
bool PolygonsOverlap(const ZhqVector2* a, uint32_t na, const ZhqVector2* b, uint32_t nb)
{
    if (!a || !b || na == 0 || nb == 0)
        return false;
    for (uint32_t i = 0; i < na; ++i)
        if (InsidePolygon(b, nb, a[i]))
            return true;
    for (uint32_t i = 0; i < nb; ++i)
        if (InsidePolygon(a, na, b[i]))
            return true;
    for (uint32_t i = 0; i < na; ++i)
        for (uint32_t j = 0; j < nb; ++j)
            if (SegmentDistance2(a[i], a[(i + 1) % na], b[j], b[(j + 1) % nb]) < 0.0001f)
                return true;
    return false;
}

bool BlockCorners(const LandmarkEntry* model, float x, float y, float angle, ZhqVector2 out[4])
{
    float x0, y0, x1, y1;
    if (!ModelBounds(model, x0, y0, x1, y1))
        return false;
    DistrictBlock block;
    block.x = x;
    block.y = y;
    block.angle = angle;
    const ZhqMatrixRow m = LandmarkVisuals::BlockTransform(block);
    // Corners go round the box in ring order, which the edge loops of PolygonsOverlap rely on.
    const ZhqVector2 local[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int i = 0; i < 4; ++i)
        out[i] = ZhqMatrixRow::TransformCoord2(local[i], m);
    return true;
}

bool PolygonOverlapsOutline(const ZhqVector2* a, uint32_t na, const WorldView::DistrictOutline& outline)
{
    std::vector<ZhqVector2> ring;
    ring.reserve(outline.points.size());
    for (const ZhqVector3& point : outline.points)
        ring.push_back({point.x, point.y});
    return PolygonsOverlap(a, na, ring.data(), static_cast<uint32_t>(ring.size()));
}

// An outline, if there is one, decides alone; the core blocks stand in only when it is empty.
bool BlockOverlapsOwnDistrict(const ZhqVector2 corners[4], const DistrictRecord& district)
{
    if (!district.outline.points.empty())
        return PolygonOverlapsOutline(corners, 4, district.outline);
    return OverlapsCoreBlock(corners, district.blocks, true);
}

// Compacts in place and keeps the order. A block without bounds cannot be tested and stays.
uint32_t CullByDistrictLayout(CityBlockFill& fill, const DistrictRecord& district)
{
    size_t kept = 0;
    for (const BlockInstance& block : fill.blocks)
    {
        ZhqVector2 corners[4];
        if (BlockCorners(block.model, block.x, block.y, block.angle, corners) &&
            BlockOverlapsOwnDistrict(corners, district))
            continue;
        fill.blocks[kept++] = block;
    }
    const uint32_t dropped = static_cast<uint32_t>(fill.blocks.size() - kept);
    fill.blocks.resize(kept);
    return dropped;
}

uint32_t ThinByOccupancy(std::vector<BlockInstance>& blocks, float occupancy)
{
    if (blocks.empty())
        return 0;
    // The radius range is fixed before removal starts, so dropping a block does not shift the
    // threshold of the rest.
    float rmin = blocks[0].radius, rmax = rmin;
    for (const BlockInstance& b : blocks)
    {
        rmin = std::min(rmin, b.radius);
        rmax = std::max(rmax, b.radius);
    }
    const size_t before = blocks.size();
    for (size_t i = 0; i < blocks.size();)
    {
        const float spread = rmax > rmin ? (blocks[i].radius - rmin) / (rmax - rmin) : 0.0f;
        const float c = 1.0f - std::max(spread, 0.1f);
        const float n = Math::SimplexNoise2(blocks[i].x / 32.0f, blocks[i].y / 32.0f);
        // The factor 1 - c * c grows from 0.19 at the inner radius to 1 at the outer, so outer
        // blocks thin out sooner. With noise 0.2 and occupancy 0.5, the threshold is 0.6 at the
        // rim, which drops the block, and 0.114 inside, which keeps it.
        if (occupancy < (n + 1.0f) * 0.5f * (1.0f - c * c))
        {
            // The last block fills the gap and i stays put so that it gets tested too; the order
            // of blocks is not preserved.
            blocks[i] = blocks.back();
            blocks.pop_back();
        }
        else
            ++i;
    }
    return static_cast<uint32_t>(before - blocks.size());
}

// Appends after the blocks already there, all starting with visible at 0. The core value passed in
// decides whether later core-only overlap tests see them.
void HandOver(const CityBlockFill& fill, DistrictRecord& district, uint8_t core)
{
    for (const BlockInstance& block : fill.blocks)
    {
        DistrictBlock entry;
        entry.model = block.model;
        entry.x = block.x;
        entry.y = block.y;
        entry.z = block.z;
        entry.angle = block.angle;
        entry.visible = 0;
        entry.core = core;
        entry.hiddenByBlockers = 0;
        district.blocks.push_back(entry);
    }
}
} // namespace CityBlockGeneration

namespace CityBlockGeneration
{
// Null models and other kinds give 0, so Finish treats them as small: no jitter, and grounding by
// maximum height. The kind check must come before the cast.
int32_t LayoutClass(const LandmarkEntry* model)
{
    if (model && model->GetKind() == LandmarkEntry::kCityBlockKind)
        return static_cast<const CityBlockEntry*>(model)->m_eShape;
    return 0;
}

// Unlike the own-district test, an outline here is checked together with the core blocks. Without
// an outline, all the other district's blocks count, core or not.
bool BlockOverlapsDistrict(const DistrictBlock& block, const DistrictRecord& other)
{
    ZhqVector2 corners[4];
    if (!BlockCorners(block.model, block.x, block.y, block.angle, corners))
        return false;
    const bool outlined = !other.outline.points.empty();
    return (outlined && PolygonOverlapsOutline(corners, 4, other.outline)) ||
           OverlapsCoreBlock(corners, other.blocks, outlined);
}
} // namespace CityBlockGeneration
