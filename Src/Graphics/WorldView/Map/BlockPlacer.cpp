/*
 * Finds a spot for one building on a city block and merges its footprint into the block's polygon
 * set. Shapes are added first, then their corner codes are collected or set, because Place gives
 * block corners with a collected code a discount. Place gathers the usable block corners, orders
 * them by cost, and at each one tries the shape corners that OrderSlots has sorted, until a
 * footprint passes both the cost callback and the merge. Corners that take nothing lose their mask
 * bits in the block itself, so a call changes the block even when it places nothing.
 */
#include "Graphics/WorldView/Map/BlockPlacer.h"

#include "Graphics/Common/Automem.h"
#include "Graphics/Common/Geometry2D.h"
#include "Graphics/WorldView/Map/AutoVertexArray.h"
#include "Graphics/WorldView/Map/PolygonTopology.h"

#include "Types/Math/TinyMT.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Number of corners worth anchoring, given that a symmetric shape repeats itself when turned. The
// half is rounded up: 4 vertices give 2 corners, 5 give 3.
uint32_t TriedCorners(const BlockShape& shape)
{
    switch (shape.symmetry)
    {
    case 0:
        return shape.vertexCount;
    case 1:
        return (shape.vertexCount + 1u) / 2u;
    case 2:
        return shape.vertexCount ? 1u : 0u;
    default:
        return 0;
    }
}

bool Matches(const PlacerEntry& entry, uint8_t mask)
{
    return (entry.slotMask & mask) != 0;
}

// The footprint's corner measured the other way round from a block corner's code, so a
// block corner with this code is the complement of the footprint corner.
uint32_t ComplementCode(const ZhqVector2& previous, const ZhqVector2& here, const ZhqVector2& next)
{
    const ZhqVector2 toNext = next - here, toPrevious = previous - here;
    const float nl = toNext.Length(), pl = toPrevious.Length();
    // Written as a negated test so that NaN lengths leave here too, along with repeated points,
    // before the divisions below.
    if (!(nl > 0.0f && pl > 0.0f))
        return 0;
    const ZhqVector2 u = toNext * (1.0f / nl), w = toPrevious * (1.0f / pl);
    double degrees = std::atan2(Math::Cross2D(u, w), u.Dot(w)) * 57.29577951308232;
    // Points past the float range give no angle.
    if (std::isnan(degrees))
        return 0;
    // A negative angle becomes its positive equivalent, so -90 counts as 270. Scaling then maps
    // the turn onto codes 0 to 127: 90 degrees gives 31.75, cut to 31, and 270 gives 95.25, cut to
    // 95.
    while (degrees < 0.0)
        degrees += 360.0;
    while (degrees >= 360.0)
        degrees -= 360.0;
    return static_cast<uint32_t>(degrees * 0.35277778);
}

// The complement codes of a whole outline, corner by corner.
void OutlineCodes(const ZhqVector2* points, uint32_t n, uint32_t* codes)
{
    // Adding n before subtracting 1 keeps the unsigned index from wrapping at corner 0, whose
    // previous point is the last one.
    for (uint32_t i = 0; i < n; ++i)
        codes[i] = ComplementCode(points[(i + n - 1) % n], points[i], points[(i + 1) % n]);
}

// The codes of the outlines last seen on this thread, by their points: the standard block
// outlines come back in every city generator, and each corner costs two roots and an arc
// tangent. Points are compared bit for bit, so a hit gives what the sums would.
class OutlineCodeCache
{
public:
    static constexpr uint32_t kMaxPoints = 8;

    // The codes of the outline's corners; null for an outline too long to keep.
    const uint32_t* Find(const ZhqVector2* points, uint32_t n)
    {
        // Refusing n of 0 also means that an unused slot, whose count is 0, can never match.
        if (n == 0 || n > kMaxPoints)
            return nullptr;
        const size_t bytes = n * sizeof(ZhqVector2);
        uint32_t hash = 2166136261u ^ n;
        const auto* raw = reinterpret_cast<const unsigned char*>(points);
        for (size_t i = 0; i < bytes; i += 4)
        {
            uint32_t word;
            std::memcpy(&word, raw + i, sizeof word);
            hash = (hash ^ word) * 16777619u;
        }
        // Two ways: the outline goes where it was, or into the way not used last.
        const uint32_t set = ((hash * 0x9E3779B1u) >> 24) % kSets;
        Slot* ways = m_Slots + 2 * set;
        for (uint32_t way = 0; way < 2; ++way)
            if (ways[way].count == n && std::memcmp(ways[way].points, points, bytes) == 0)
            {
                m_Last[set] = static_cast<uint8_t>(way);
                return ways[way].codes;
            }
        // On a miss the other way is overwritten, so two outlines that share a set can alternate
        // without evicting each other.
        const uint32_t way = m_Last[set] ^ 1u;
        m_Last[set] = static_cast<uint8_t>(way);
        Slot& slot = ways[way];
        slot.count = n;
        std::memcpy(slot.points, points, bytes);
        OutlineCodes(points, n, slot.codes);
        return slot.codes;
    }

private:
    static constexpr uint32_t kSets = 32;
    uint8_t m_Last[kSets] = {};
    struct Slot
    {
        uint32_t count = 0;
        ZhqVector2 points[kMaxPoints];
        uint32_t codes[kMaxPoints];
    };
    Slot m_Slots[2 * kSets];
};

struct Candidate
{
    uint32_t vertex;
    float cost;
};

float CostAt(const PlacementCost& cost, float x, float y, uint8_t mask)
{
    const float position[2] = {x * 10.0f, y * 10.0f};
    return cost.cost(cost.user, position, mask);
}

// Taking the serial advances the block's counter, so this runs once per building, after the
// footprint has been accepted.
void Fill(PlacementResult& result, const PolygonPlacement& placement, const BlockShape& shape, CityBlock& block,
          float area)
{
    result.x = placement.position.x * 10.0f;
    result.y = placement.position.y * 10.0f;
    result.angle = placement.angle;
    result.variantIndex = shape.variantIndex;
    result.serial = block.placementCounter++;
    result.area = area;
}
} // namespace

// The absolute value makes the area independent of the winding of the points.
float BlockPlacer::ShapeArea(const ZhqVector2* points, uint32_t count)
{
    return std::fabs(Math::PolygonArea2D(points, points + count));
}

void BlockPlacer::AddShape(const BlockShape* shape, uint8_t slotMask)
{
    AddShape(shape, slotMask, ShapeArea(shape->points, shape->vertexCount));
}

// Stores the pointer, not the shape: the BlockShape and its points must outlive their use by the
// placer. The index recorded is the entry's position in Entries(), which Place uses to get back
// from a slot to its shape.
void BlockPlacer::AddShape(const BlockShape* shape, uint8_t slotMask, float area)
{
    const PlacerEntry entry{shape, area, static_cast<uint16_t>(m_count), slotMask};
    if (m_count < kInPlace)
        m_inPlace[m_count] = entry;
    else
    {
        // The fifth shape moves the first four to the heap, since Entries() must give one
        // contiguous range.
        if (m_count == kInPlace)
            m_more.assign(m_inPlace, m_inPlace + kInPlace);
        m_more.push_back(entry);
    }
    ++m_count;
}

void BlockPlacer::Reserve(uint32_t shapes)
{
    if (shapes > kInPlace)
        m_more.reserve(shapes);
}

std::vector<uint32_t> BlockPlacer::CornerCodes() const
{
    std::vector<uint32_t> codes;
    // Clearing the lowest set bit each round yields the codes in rising order. Bit 6 of the second
    // half is code 70.
    for (uint32_t half = 0; half < 2; ++half)
        for (uint64_t bits = m_cornerCodes[half]; bits; bits &= bits - 1)
            codes.push_back(half * 64 + static_cast<uint32_t>(__builtin_ctzll(bits)));
    return codes;
}

// Replaces the collected codes with those of the shapes present now, so shapes added afterwards
// are not covered until it runs again.
void BlockPlacer::CollectCornerCodes()
{
    thread_local OutlineCodeCache cache;
    // Codes run from 0 to 127: a bit each, without a search or a sort.
    uint64_t seen[2] = {0, 0};
    std::vector<uint32_t> longOutline;
    for (const PlacerEntry& entry : *this)
    {
        const BlockShape& shape = *entry.shape;
        const uint32_t n = shape.vertexCount;
        const uint32_t* codes = cache.Find(shape.points, n);
        if (!codes && n)
        {
            // Outlines too long for the cache are computed into a buffer that is reused from shape
            // to shape.
            longOutline.resize(n);
            OutlineCodes(shape.points, n, longOutline.data());
            codes = longOutline.data();
        }
        for (uint32_t i = 0; i < n; ++i)
            seen[codes[i] >> 6 & 1] |= uint64_t(1) << (codes[i] & 63);
    }
    m_cornerCodes[0] = seen[0];
    m_cornerCodes[1] = seen[1];
}

void BlockPlacer::CornerCodeBits(const ZhqVector2* points, uint32_t count, uint64_t (&bits)[2])
{
    bits[0] = bits[1] = 0;
    std::vector<uint32_t> codes(count);
    OutlineCodes(points, count, codes.data());
    for (const uint32_t code : codes)
        bits[code >> 6 & 1] |= uint64_t(1) << (code & 63);
}

uint32_t BlockPlacer::SlotCount(uint8_t mask) const
{
    uint32_t sum = 0;
    for (const PlacerEntry& entry : *this)
    {
        if (Matches(entry, mask))
            sum += TriedCorners(*entry.shape);
    }
    // Each tried corner makes two slots, one for each side value that Place pushes.
    return sum * 2;
}

// Slots whose corner code and the block corner's sum to exactly 128 come first, as they fill the
// corner without a gap. Inside each of the two groups, lower slot masks go first, and equal masks
// stay in shuffled order because the sort is stable.
void BlockPlacer::OrderSlots(uint32_t cornerCode, PlacementSlot* slots, uint32_t count, Math::TinyMT& random)
{
    const auto complements = [cornerCode](const PlacementSlot& slot) {
        return slot.vertices[slot.corner].CornerCode() + cornerCode == 128;
    };
    PlacementSlot* split = std::stable_partition(slots, slots + count, complements);
    const auto shuffleAndSort = [&random](PlacementSlot* first, PlacementSlot* last) {
        // A Fisher-Yates shuffle from the end. Groups of 0 or 1 slots draw no random number, so
        // the generator advances by one less than the size of each larger group.
        for (uint32_t i = static_cast<uint32_t>(last - first); i-- > 1;)
            std::swap(first[i], first[random.Next() % (i + 1)]);
        std::stable_sort(first, last,
                         [](const PlacementSlot& a, const PlacementSlot& b) { return a.slotMask < b.slotMask; });
    };
    shuffleAndSort(slots, split);
    shuffleAndSort(split, slots + count);
}

bool BlockPlacer::Place(CityBlock& block, const PlacementCost& cost, uint8_t mask, PlacementResult& result)
{
    if (m_count == 0)
        return false;
    const uint32_t slotCount = SlotCount(mask);
    // Past this test at least one entry matches, which keeps the modulo by the matching count
    // below from dividing by zero.
    if (slotCount == 0)
        return false;
    PolygonSet& set = block.area.set;
    // Merges refuse sets past the vertex limit anyway; refusing here keeps the kind bits too.
    if (set.vertexCount > PolygonSet::kMaxVertices)
        return false;
    uint64_t footprintVertices = 0;
    uint32_t largestShape = 0;
    uint32_t matching = 0;
    for (const PlacerEntry& entry : *this)
    {
        if (!Matches(entry, mask))
            continue;
        footprintVertices += entry.shape->vertexCount;
        largestShape = std::max<uint32_t>(largestShape, entry.shape->vertexCount);
        ++matching;
    }

    std::vector<Candidate> candidates;
    for (uint32_t v = 0; v < set.vertexCount; ++v)
    {
        const PolygonVertex& vertex = set.vertices[v];
        if ((vertex.Kind() & mask) == 0 || !block.InBoundary(vertex.x, vertex.y))
            continue;
        float c = CostAt(cost, vertex.x, vertex.y, mask);
        // Drops forbidden corners, and NaN costs with them, which would break the ordering of the
        // sort.
        if (!(c >= 0.0f))
            continue;
        // A quarter off for corners that some footprint corner may fill exactly: a cost of 8
        // becomes 6 and is tried before a plain 7.
        if (HasCornerCode(vertex.CornerCode()))
            c *= 0.75f;
        candidates.push_back({v, c});
    }

    ScopedAutomem arena(PolygonSet::ScratchSize(set, largestShape) + PolygonSet::kArenaSlack);
    if (!arena.IsValid())
        return false;
    PolygonTopology topology;
    PolygonTopology::Build(topology, arena.Get(), set);
    // Releases the topology on every return path. Being declared after the arena, it is destroyed
    // before the memory it was built in.
    struct Releaser
    {
        PolygonTopology& topology;
        ~Releaser() { PolygonTopology::Release(topology); }
    } releaser{topology};

    // With no usable corner, one matching shape is picked at random and tried once at the origin,
    // turned by 60 degrees.
    if (candidates.empty())
    {
        uint32_t k = cost.random->Next() % matching;
        for (const PlacerEntry& entry : *this)
        {
            // The counter drops for matching entries only, thanks to the short circuit: k of 2
            // picks the third match.
            if (!Matches(entry, mask) || k-- != 0)
                continue;
            AutoVertexArray256 footprint;
            if (!footprint.Resize(entry.shape->vertexCount))
                return false;
            const PolygonPlacement placement{{0.0f, 0.0f}, 60.0f};
            PolygonPlacementOps::Transform(entry.shape->points, entry.shape->vertexCount, footprint.Data(), placement,
                                           block.area.scale, 7);
            if (!PolygonSet::Merge(set, footprint.AsContour(), topology, false, true))
                return false;
            Fill(result, placement, *entry.shape, block, entry.area);
            return true;
        }
        return false;
    }

    // Sorted from dear to cheap and walked from the back, so the cheapest corner is tried first;
    // among equal costs the later vertex wins.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.cost > b.cost; });
    // Sized once for all matching shapes, since the slots keep pointers into it and a reallocation
    // would leave them dangling.
    std::vector<PolygonVertex> slotVertices(static_cast<size_t>(footprintVertices));
    std::vector<PlacementSlot> slots;
    slots.reserve(slotCount);
    size_t offset = 0;
    for (const PlacerEntry& entry : *this)
    {
        if (!Matches(entry, mask))
            continue;
        PolygonVertex* vertices = slotVertices.data() + offset;
        PolygonPlacementOps::Transform(entry.shape->points, entry.shape->vertexCount, vertices, {{0.0f, 0.0f}, 0.0f},
                                       block.area.scale, 7);
        offset += entry.shape->vertexCount;
        const uint32_t tried = TriedCorners(*entry.shape);
        for (uint32_t corner = 0; corner < tried; ++corner)
        {
            for (const uint8_t side : {uint8_t(1), uint8_t(0)})
                slots.push_back(PlacementSlot{entry.shape->vertexCount, vertices, static_cast<uint16_t>(corner), side,
                                              entry.slotMask, entry.area, entry.index});
        }
    }

    std::vector<PlacementSlot> active;
    AutoVertexArray256 footprint;
    for (size_t c = candidates.size(); c-- > 0;)
    {
        const uint32_t vertexIndex = candidates[c].vertex;
        const uint32_t vertexCode = set.vertices[vertexIndex].CornerCode();
        // A fresh copy for each block corner, as the filter and the shuffle below destroy it.
        active = slots;
        for (size_t i = active.size(); i-- > 0;)
        {
            // Codes that sum past 128 cannot share the corner: 100 with 28 stays, 100 with 40
            // goes. Walking backwards makes the swap with the last slot safe, because that slot
            // has already been checked.
            if (active[i].vertices[active[i].corner].CornerCode() + vertexCode > 128)
            {
                active[i] = active.back();
                active.pop_back();
            }
        }
        OrderSlots(vertexCode, active.data(), static_cast<uint32_t>(active.size()), *cost.random);
        for (const PlacementSlot& slot : active)
        {
            if (!PolygonSet::IsConsistent(set))
                break;
            const PolygonPlacement placement = PolygonPlacementOps::CornerAnchor(
                set, vertexIndex, slot.vertices, slot.vertexCount, slot.corner, slot.side);
            if (!footprint.Resize(slot.vertexCount))
                return false;
            PolygonPlacementOps::Place(slot.vertices, slot.vertexCount, footprint.Data(), placement);
            bool allowed = true;
            // Every footprint corner is judged with the slot's own mask, which may hold other bits
            // than the mask asked for.
            for (uint32_t i = 0; i < slot.vertexCount && allowed; ++i)
                allowed = CostAt(cost, footprint[i].x, footprint[i].y, slot.slotMask) >= 0.0f;
            // This merge, with its last argument false, decides whether the footprint fits. It is
            // repeated with true only once the slot is accepted.
            if (!allowed || !PolygonSet::Merge(set, footprint.AsContour(), topology, false, false))
                continue;
            const BlockShape& shape = *Entries()[slot.entryIndex].shape;
            Fill(result, placement, shape, block, slot.area);
            PolygonSet::Merge(set, footprint.AsContour(), topology, false, true);
            return true;
        }
        // Nothing fitted here, so later calls with this mask skip the vertex at the kind test. The
        // kind mask keeps the other packed bits untouched.
        set.vertices[vertexIndex].packed &=
            ~((static_cast<uint32_t>(mask) << PolygonVertexBits::kKindShift) & PolygonVertexBits::kKindMask);
    }
    return false;
}
