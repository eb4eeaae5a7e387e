/*
 * Stores shapes on the map plane and marks the query points that fall inside them. An add measures
 * the shape's world bounds, gets storage from Place, which also pushes the record on the stack of
 * new blockers, and then fills in shape, test function and flags. Update commits: it retires
 * disabled blockers and gives their geometry back, then moves new ones to the large or small list,
 * logging a change for each. Queries walk the large list and the bins, so a large blocker has no
 * effect before Update, while a binned one can be found once inserted. Init must come before adds,
 * since Place compares with the bin size.
 */
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"

#include "Platform/Memory.h"

#include <cmath>

namespace
{
constexpr float kIdentityTransform[6] = {0, 0, 1, 0, 0, 1};
// BlockerQueryTestBlocker keeps point positions in uint16_t, so a chunk may hold positions 0 to
// 65535 and no more.
constexpr uint32_t kMaxQueryPoints = 65536;

// Edges count as overlap: rectangles that only touch return true.
bool Overlaps(const DecalRect& a, const DecalRect& b)
{
    return a.maxX >= b.minX && a.minX <= b.maxX && a.maxY >= b.minY && a.minY <= b.maxY;
}

bool IsFinite(const DecalRect& r)
{
    return std::isfinite(r.minX) && std::isfinite(r.minY) && std::isfinite(r.maxX) && std::isfinite(r.maxY);
}

// Grows a rectangle around points. With no points it stays inverted at infinity and Valid fails,
// which is how adds turn away empty shapes.
struct BoundsBuilder
{
    DecalRect r = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    bool nonFinite = false;
    void Add(float x, float y)
    {
        // fmin and fmax drop a NaN operand, so a NaN point would leave no trace in the rectangle;
        // the flag remembers it.
        if (!std::isfinite(x) || !std::isfinite(y))
            nonFinite = true;
        r.minX = std::fmin(r.minX, x);
        r.minY = std::fmin(r.minY, y);
        r.maxX = std::fmax(r.maxX, x);
        r.maxY = std::fmax(r.maxY, y);
    }
    bool Valid() const { return !nonFinite && IsFinite(r); }
};

// The translation comes first in the array, then the two columns of the matrix: {10, 0, 2, 0, 0,
// 2} takes (3, 4) to (16, 8).
void Apply(const float t[6], float x, float y, float& ox, float& oy)
{
    ox = t[2] * x + t[4] * y + t[0];
    oy = t[3] * x + t[5] * y + t[1];
}
} // namespace

// Frees memory only and calls no release function; Shutdown does that. After Shutdown the block
// count is 0, so the loop frees nothing twice, but the pointer array and the change log are still
// freed here.
BlockerDatabase::~BlockerDatabase()
{
    for (uint32_t i = 0; i < m_uRecordBlockCount; ++i)
        Platform::Free(m_ppRecordBlocks[i]);
    Platform::Free(m_ppRecordBlocks);
    Platform::Free(m_pChanges);
}

void BlockerDatabase::Init(const BlockerMapInfo& map)
{
    // A bin spans about two plots. With a world 100 units wide and spacing 4 the factor is 0.125,
    // and 12.5 truncates to 12 bins.
    const float inverse = 1.0f / (2.0f * static_cast<float>(map.plotSpacing));
    // Spacing 0, empty or non-finite rectangles: the bin grid keeps at least one bin and at
    // most the 17-bit index range; the conversions saturate.
    const double binsX = std::trunc(static_cast<double>((map.world.maxX - map.world.minX) * inverse));
    const double binsY = std::trunc(static_cast<double>((map.world.maxY - map.world.minY) * inverse));
    auto toCount = [](double value) {
        // Written as a negated comparison so that NaN also ends up as one bin.
        if (!(value >= 1.0))
            return 1;
        // The cap comes before the cast because converting an out-of-range double to an integer is
        // undefined.
        return value > 1e9 ? 1000000000 : static_cast<int32_t>(value);
    };
    m_Bins.Init(map.world, toCount(binsX), toCount(binsY));
    m_uUpdateCount = 0;
    m_uChangedKinds = 0;
}

// Drops the committed lists and the counters only. It hands no geometry back and leaves the bins,
// the new stack, the free stack and the change log as they are.
void BlockerDatabase::Reset()
{
    m_pLarge = nullptr;
    m_pSmall = nullptr;
    m_uUpdateCount = 0;
    m_uChangedKinds = 0;
}

// The release order pairs with the acquire exchange in Update, which makes next visible to the
// thread that walks the stack. A failed exchange reloads head, so next is written again on each
// try.
void BlockerDatabase::PushNew(Blocker* blocker)
{
    Blocker* head = m_pNew.load(std::memory_order_relaxed);
    do
        blocker->next = head;
    while (!m_pNew.compare_exchange_weak(head, blocker, std::memory_order_release, std::memory_order_relaxed));
}

// Takes a record from the free stack and grows the pool by one block when the stack is empty. The
// record is returned already on the new stack, active, with no kinds or shape set.
Blocker* BlockerDatabase::AllocLargeBlocker()
{
    // A plain Treiber stack: records are never freed while the database lives, so a popped
    // record's next word is always readable. No ABA: while adds pop, records are pushed
    // only from a fresh block; retired ones come back in Update, which no add overlaps.
    auto pop = [this]() -> Blocker* {
        // Acquire is needed on failure as well, since the reloaded head is dereferenced for its
        // next pointer on the following try.
        Blocker* head = m_pFree.load(std::memory_order_acquire);
        while (head &&
               !m_pFree.compare_exchange_weak(head, head->next, std::memory_order_acquire, std::memory_order_acquire))
        {
        }
        return head;
    };
    Blocker* record = pop();
    if (!record)
    {
        Platform::SpinLockGuard guard(m_GrowthLock);
        // Another thread may have grown the pool while this one waited for the lock; popping again
        // avoids allocating a second block.
        record = pop();
        if (!record)
        {
            auto* block = static_cast<Blocker*>(Platform::Allocate(kDecalBlockBytes));
            Platform::MemZero(block, sizeof(Blocker) * kBlockerRecordsPerBlock);
            for (uint32_t i = 0; i < kBlockerRecordsPerBlock; ++i)
                __builtin_memcpy(block[i].transform, kIdentityTransform, sizeof(kIdentityTransform));
            if (m_uRecordBlockCount == m_uRecordBlockCapacity)
            {
                m_uRecordBlockCapacity = m_uRecordBlockCapacity ? m_uRecordBlockCapacity * 2 : 4;
                m_ppRecordBlocks =
                    static_cast<void**>(Platform::Reallocate(m_ppRecordBlocks, sizeof(void*) * m_uRecordBlockCapacity));
            }
            m_ppRecordBlocks[m_uRecordBlockCount++] = block;
            // Record 0 is kept for the caller; the other 17 go on the free stack. They need the
            // compare-exchange because other threads can pop without taking the lock.
            for (uint32_t i = 1; i < kBlockerRecordsPerBlock; ++i)
            {
                Blocker* head = m_pFree.load(std::memory_order_relaxed);
                do
                    block[i].next = head;
                while (!m_pFree.compare_exchange_weak(head, &block[i], std::memory_order_release,
                                                      std::memory_order_relaxed));
            }
            record = &block[0];
        }
    }
    // A recycled record still carries the flags of its last use. Clearing them also leaves
    // kBlockerBinned unset, which sends the record to the large list in Update.
    record->flags = 0;
    PushNew(record);
    record->flags |= kBlockerActive;
    return record;
}

// Chooses the storage by size and sets the bounds. Returns null only when the bins give no node;
// the caller then still owns its geometry.
Blocker* BlockerDatabase::Place(const DecalRect& bounds)
{
    // An extent exactly the bin size is small.
    const bool large =
        bounds.maxX - bounds.minX > m_Bins.GetBinSizeX() || bounds.maxY - bounds.minY > m_Bins.GetBinSizeY();
    Blocker* blocker = nullptr;
    if (large)
        blocker = AllocLargeBlocker();
    else
    {
        // The bin is chosen by the centre of the bounds. QueryChunk relies on this together with
        // the size limit above.
        void* node = m_Bins.Insert(0.5f * (bounds.minX + bounds.maxX), 0.5f * (bounds.minY + bounds.maxY));
        if (!node)
            return nullptr;
        blocker = static_cast<Blocker*>(node);
        blocker->bounds = {0, 0, 0, 0};
        __builtin_memcpy(blocker->transform, kIdentityTransform, sizeof(kIdentityTransform));
        // The binned bit has to be set before Update sees the blocker, because it selects the
        // small list and, later, the way the node is returned.
        blocker->flags = kBlockerBinned;
        PushNew(blocker);
        blocker->flags |= kBlockerActive;
    }
    // By now the blocker is already on the new stack, and kinds and shape are still to come from
    // the caller. An Update running in between would log a change with unfinished data, so adds
    // and Update must not overlap.
    blocker->bounds = bounds;
    return blocker;
}

// Keeps the caller's pointers without copying, so points and indices must stay alive until release
// is called. When null is returned release is not called and the caller keeps ownership. The
// bounds are in world space, while the points stay in their own space beside the forward
// transform.
Blocker* BlockerDatabase::AddBlocker(const ZhqVector2* points, uint32_t pointCount, const uint16_t* indices,
                                     uint32_t triangles, const float transform[6], uint32_t kinds,
                                     BlockerReleasePair release)
{
    BoundsBuilder bounds;
    for (uint32_t i = 0; i < pointCount; ++i)
    {
        float x, y;
        Apply(transform, points[i].x, points[i].y, x, y);
        bounds.Add(x, y);
    }
    if (!bounds.Valid())
        return nullptr;
    Blocker* blocker = Place(bounds.r);
    if (!blocker)
        return nullptr;
    __builtin_memcpy(blocker->transform, transform, sizeof(float) * 6);
    blocker->test = &BlockerTestTriangles;
    blocker->shape.triangles = {points, indices, triangles * 3, release};
    // Keeps the two storage bits set by Place and replaces the rest. Only the low eight kind bits
    // are stored, so kinds 0x103 becomes 0x03; a blocker whose low eight bits are 0 matches no
    // query.
    blocker->flags = (blocker->flags & (kBlockerActive | kBlockerBinned)) | (kinds & 0xFF) |
                     (kBlockerTriangles << kBlockerShapeShift);
    return blocker;
}

Blocker* BlockerDatabase::AddTriangleBlocker(const ZhqVector2* points, uint32_t pointCount, const uint16_t* indices,
                                             uint32_t triangles, uint32_t kinds, BlockerReleasePair release)
{
    Blocker* blocker = AddBlocker(points, pointCount, indices, triangles, kIdentityTransform, kinds, release);
    // Set afterwards because AddBlocker rebuilds the flags word and would clear the bit.
    if (blocker)
        blocker->flags |= kBlockerUntransformed;
    return blocker;
}

Blocker* BlockerDatabase::AddStripBlocker(const ZhqVector2* points, uint32_t quads, uint32_t kinds,
                                          BlockerReleaseOne release)
{
    // Computed in 64 bits so a huge quad count cannot wrap past the check. The largest accepted
    // strip has 32766 quads, or 65534 points, which keeps quadCount and the chunk entries within
    // 16 bits.
    const uint64_t pointCount = 2ull * quads + 2;
    if (pointCount >= 65535)
        return nullptr;
    BoundsBuilder bounds;
    for (uint32_t i = 0; i < pointCount; ++i)
        bounds.Add(points[i].x, points[i].y);
    if (!bounds.Valid())
        return nullptr;
    Blocker* blocker = Place(bounds.r);
    if (!blocker)
        return nullptr;
    auto& strip = blocker->shape.strip;
    strip.quadCount = static_cast<uint16_t>(quads);
    strip.points = points;
    strip.release = release;
    // Splits long strips into at most 16 chunks of eight quads or more. Fewer than 16 quads would
    // give a single chunk, which is stored as 0 and gets no chunk table.
    uint32_t chunks = quads / 8;
    chunks = chunks > kBlockerMaxChunks ? kBlockerMaxChunks : chunks;
    strip.chunkCount = static_cast<uint8_t>(chunks <= 1 ? 0 : chunks);
    if (strip.chunkCount)
    {
        const uint32_t perChunk = quads / chunks;
        for (uint32_t j = 0; j < chunks; ++j)
        {
            const uint32_t firstPoint = 2 * j * perChunk;
            // The last chunk takes the remainder, and neighbouring chunks share the two points of
            // their common edge. For 200 quads, 25 is capped to 16 chunks of 12 quads; the last
            // starts at quad 180, holds 20 quads and covers points 360 to 401.
            const uint32_t endPoint = 2 * (j + 1 == chunks ? quads : (j + 1) * perChunk) + 2;
            uint16_t* entry = strip.chunks[j];
            // Entries are indices of the extreme points, not coordinates. All four start at the
            // chunk's first point, and a tie keeps the earlier index.
            entry[0] = entry[1] = entry[2] = entry[3] = static_cast<uint16_t>(firstPoint);
            for (uint32_t p = firstPoint + 1; p < endPoint; ++p)
            {
                if (points[p].x < points[entry[0]].x)
                    entry[0] = static_cast<uint16_t>(p);
                if (points[p].y < points[entry[1]].y)
                    entry[1] = static_cast<uint16_t>(p);
                if (points[p].x > points[entry[2]].x)
                    entry[2] = static_cast<uint16_t>(p);
                if (points[p].y > points[entry[3]].y)
                    entry[3] = static_cast<uint16_t>(p);
            }
        }
    }
    blocker->test = &BlockerTestStrip;
    blocker->flags =
        (blocker->flags & (kBlockerActive | kBlockerBinned)) | (kinds & 0xFF) | (kBlockerStrip << kBlockerShapeShift);
    return blocker;
}

Blocker* BlockerDatabase::AddPolygonBlocker(const BlockerPolygonRange* ranges, uint32_t count, const float transform[6],
                                            uint32_t kinds, BlockerReleaseOne release)
{
    // The bounds of the placed outlines: queries reach the polygons through the inverse.
    BoundsBuilder bounds;
    for (uint32_t i = 0; i < count; ++i)
        for (const ZhqVector2* p = ranges[i].begin; p < ranges[i].end; ++p)
        {
            float x, y;
            Apply(transform, p->x, p->y, x, y);
            bounds.Add(x, y);
        }
    if (!bounds.Valid())
        return nullptr;
    Blocker* blocker = Place(bounds.r);
    if (!blocker)
        return nullptr;
    const float a = transform[2], b = transform[3], c = transform[4], d = transform[5];
    const float det = a * d - b * c;
    // The matrix part is inverted but the translation is only negated, so it must be added before
    // the matrix is applied, unlike in Apply. With scale 2 and translation 10, 3 is placed at 16,
    // and (16 - 10) * 0.5 gives 3 again.
    const float inverse[6] = {-transform[0], -transform[1], d / det, -b / det, -c / det, a / det};
    __builtin_memcpy(blocker->transform, inverse, sizeof(inverse));
    blocker->test = &BlockerTestPolygons;
    blocker->shape.polygons = {ranges, count, release};
    blocker->flags = (blocker->flags & (kBlockerActive | kBlockerBinned)) | (kinds & 0xFF) |
                     (kBlockerPolygons << kBlockerShapeShift);
    return blocker;
}

// Clears one bit and leaves the record in its list and bin. The handle may be used until the next
// Update, which can recycle the record. Null is ignored.
void BlockerDatabase::DisableBlocker(Blocker* blocker)
{
    if (blocker)
        __atomic_fetch_and(&blocker->flags, ~kBlockerActive, __ATOMIC_RELAXED);
}

void BlockerDatabase::QueryBlockers(const BlockerQuery& query) const
{
    // Indices are 16 bits inside: larger queries go in chunks, with the same marks.
    for (uint32_t first = 0; first < query.pointCount; first += kMaxQueryPoints)
    {
        // 70000 points become chunks of 65536 and 4464. The box is not narrowed, so each chunk is
        // still tested against the box of the whole query.
        const uint32_t count = query.pointCount - first < kMaxQueryPoints ? query.pointCount - first : kMaxQueryPoints;
        BlockerQuery chunk = query;
        chunk.blocked = {count, query.blocked.data + first};
        chunk.xs = {count, query.xs.data + first};
        chunk.ys = {count, query.ys.data + first};
        chunk.pointCount = count;
        QueryChunk(chunk);
    }
}

namespace
{
void TestOne(const Blocker& blocker, const BlockerQuery& query)
{
    // The active bit is not looked at: a disabled blocker keeps blocking until Update removes it,
    // so results do not change in the middle of a step.
    if (!(BlockerFlags(blocker) & query.kinds & kBlockerKindMask))
        return;
    if (!Overlaps(blocker.bounds, query.box))
        return;
    const DecalRect& b = blocker.bounds;
    // If the bounds contain the whole query box, every point in that box is a candidate and
    // filtering would gain nothing. Otherwise the points are filtered first. This needs a query
    // box that really encloses its points.
    if (b.minX <= query.box.minX && query.box.maxX <= b.maxX && b.minY <= query.box.minY && query.box.maxY <= b.maxY)
        blocker.test(blocker, query);
    else
        BlockerQueryTestBlocker(blocker, query);
}
} // namespace

void BlockerDatabase::QueryChunk(const BlockerQuery& query) const
{
    for (const Blocker* blocker = m_pLarge; blocker; blocker = blocker->next)
        TestOne(*blocker, query);
    // A binned blocker sits in the bin of its centre and is at most a bin wide, so it may reach
    // half a bin into the next bins: the bin range's own margin of two world units would miss
    // it. The box is widened by half a bin first.
    const float halfX = 0.5f * m_Bins.GetBinSizeX(), halfY = 0.5f * m_Bins.GetBinSizeY();
    // With bins 20 wide, a blocker centred at x 92 may span 82 to 102. A box starting at 100 must
    // therefore search from 90 to find its bin.
    const DecalRect reach = {query.box.minX - halfX, query.box.minY - halfY, query.box.maxX + halfX,
                             query.box.maxY + halfY};
    const DecalBinRange range = m_Bins.GetBinRange(reach);
    for (int32_t column = range.firstColumn; column < range.endColumn; ++column)
        for (int32_t row = range.firstRow; row < range.endRow; ++row)
            for (DecalBinLink* link = m_Bins.GetBinHead(column, row); link; link = link->next)
                TestOne(*static_cast<const Blocker*>(m_Bins.GetNode(link)), query);
}

// Gathers candidates into small local arrays, runs the blocker's test on them and copies the hits
// back through their original positions. The query must hold at most 65536 points, which
// QueryBlockers ensures.
void BlockerQueryTestBlocker(const Blocker& blocker, const BlockerQuery& query)
{
    constexpr uint32_t kBatch = 32;
    const DecalRect& b = blocker.bounds;
    uint32_t next = 0;
    while (next < query.pointCount)
    {
        uint16_t indices[kBatch];
        float xs[kBatch], ys[kBatch];
        uint8_t results[kBatch] = {};
        uint32_t count = 0;
        BoundsBuilder box;
        for (; next < query.pointCount && count < kBatch; ++next)
        {
            const float x = query.xs.data[next], y = query.ys.data[next];
            // The upper edges are exclusive here. Points already marked are skipped, so later
            // blockers cost less once much of the query is blocked.
            if (query.blocked.data[next] || !(b.minX <= x && x < b.maxX && b.minY <= y && y < b.maxY))
                continue;
            indices[count] = static_cast<uint16_t>(next);
            xs[count] = x;
            ys[count] = y;
            box.Add(x, y);
            ++count;
        }
        // Zero candidates means the scan reached the end of the query, so the loop condition stops
        // next.
        if (!count)
            continue;
        const BlockerQuery batch = {{kBatch, results}, {kBatch, xs}, {kBatch, ys}, box.r, query.kinds, count};
        blocker.test(blocker, batch);
        // Only hits are written, so a mark set by an earlier blocker is never cleared.
        for (uint32_t i = 0; i < count; ++i)
            if (results[i])
                query.blocked.data[indices[i]] = 1;
    }
}

// Entries pile up over several updates until ClearChanges. The capacity starts at 64 and doubles,
// and the buffer is kept for reuse.
void BlockerDatabase::AppendChange(const Blocker& blocker)
{
    if (m_uChangeCount == m_uChangeCapacity)
    {
        m_uChangeCapacity = m_uChangeCapacity ? m_uChangeCapacity * 2 : 64;
        m_pChanges =
            static_cast<BlockerChange*>(Platform::Reallocate(m_pChanges, sizeof(BlockerChange) * m_uChangeCapacity));
    }
    const uint32_t kinds = blocker.flags & kBlockerKindMask;
    m_pChanges[m_uChangeCount++] = {m_uUpdateCount, kinds, blocker.bounds};
    m_uChangedKinds |= kinds;
}

namespace
{
// Hands the blocker's geometry back to its owner's release function.
void ReleaseShape(Blocker& blocker)
{
    // The shape number sits in the three bits above the kinds. A null release function means
    // nothing is handed back.
    switch (blocker.flags >> kBlockerShapeShift & 7)
    {
    case kBlockerTriangles:
        if (blocker.shape.triangles.release)
            blocker.shape.triangles.release(const_cast<ZhqVector2*>(blocker.shape.triangles.points),
                                            const_cast<uint16_t*>(blocker.shape.triangles.indices));
        break;
    case kBlockerStrip:
        if (blocker.shape.strip.release)
            blocker.shape.strip.release(const_cast<ZhqVector2*>(blocker.shape.strip.points));
        break;
    default:
        if (blocker.shape.polygons.release)
            blocker.shape.polygons.release(const_cast<BlockerPolygonRange*>(blocker.shape.polygons.ranges));
        break;
    }
}
} // namespace

void BlockerDatabase::Update()
{
    // Raised first so that changes logged below carry the new count: a caller that last looked at
    // count 5 finds those stamped 6.
    ++m_uUpdateCount;
    m_uChangedKinds = 0;
    for (Blocker** list : {&m_pLarge, &m_pSmall})
    {
        Blocker* blocker = *list;
        *list = nullptr;
        while (blocker)
        {
            // Read before the blocker is relinked or returned to its pool, as both can overwrite
            // next.
            Blocker* next = blocker->next;
            if (blocker->flags & kBlockerActive)
            {
                // Pushed back: each update reverses the list.
                blocker->next = *list;
                *list = blocker;
            }
            else
            {
                // Logged while the bounds and kinds are still intact; after the removal below the
                // storage may be reused.
                AppendChange(*blocker);
                ReleaseShape(*blocker);
                if (blocker->flags & kBlockerBinned)
                    m_Bins.Remove(blocker);
                else
                {
                    blocker->next = m_pFree.load(std::memory_order_relaxed);
                    m_pFree.store(blocker, std::memory_order_relaxed);
                }
            }
            blocker = next;
        }
    }
    // Takes the whole stack at once, after the retire pass. A blocker added and disabled within
    // one step is therefore listed and logged now, and retired and logged again by the next
    // Update.
    Blocker* added = m_pNew.exchange(nullptr, std::memory_order_acquire);
    while (added)
    {
        Blocker* next = added->next;
        AppendChange(*added);
        Blocker*& list = (added->flags & kBlockerBinned) ? m_pSmall : m_pLarge;
        added->next = list;
        list = added;
        added = next;
    }
}

// The kind mask covers the latest Update only, so since merely tells whether the caller has
// already seen that update. HasChangesInBox searches the whole log instead.
bool BlockerDatabase::HasChanges(uint32_t kinds, uint32_t since) const
{
    return (m_uChangedKinds & kinds) != 0 && since < m_uUpdateCount;
}

bool BlockerDatabase::HasChangesInBox(const DecalRect& box, uint32_t kinds, uint32_t since) const
{
    for (uint32_t i = 0; i < m_uChangeCount; ++i)
    {
        const BlockerChange& change = m_pChanges[i];
        if ((change.kinds & kinds) && change.updateCount > since && Overlaps(box, change.bounds))
            return true;
    }
    return false;
}

void BlockerDatabase::Shutdown()
{
    WriteStatistics();
    // Blockers still held (live, disabled since the last update, or added since) give their
    // geometry back: the owners handed it over with the blocker.
    for (Blocker* list : {m_pLarge, m_pSmall, m_pNew.load(std::memory_order_acquire)})
        for (Blocker* blocker = list; blocker; blocker = blocker->next)
            ReleaseShape(*blocker);
    for (uint32_t i = 0; i < m_uRecordBlockCount; ++i)
        Platform::Free(m_ppRecordBlocks[i]);
    m_uRecordBlockCount = 0;
    m_Bins.Release();
    // The change buffer, the block pointer array and their capacities are kept; the destructor
    // frees them.
    m_uChangeCount = 0;
    m_pLarge = m_pSmall = nullptr;
    m_pNew.store(nullptr);
    m_pFree.store(nullptr);
    m_uUpdateCount = 0;
    m_uChangedKinds = 0;
}
