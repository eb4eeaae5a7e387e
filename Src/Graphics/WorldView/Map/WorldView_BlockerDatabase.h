#pragma once
// Two-dimensional shapes on the map plane ("blockers") that mark where generated detail must
// not be placed. Blockers no larger than a bin live in the bin of their centre; larger ones
// in one list. Adds may come from job threads (triangle and large adds through lock-free
// stacks); binned adds, queries and the per-update commit are single-writer.
#include "Platform/SpinLock.h"
#include "Terrain/Terrain_DecalBin2D.h"
#include "Types/Math/ZhqVector.h"

#include <atomic>
#include <cstdint>

struct Blocker;

struct BlockerQuery
{
    struct Bytes
    {
        uint32_t count;
        uint8_t* data;
    } blocked; // non-zero: blocked
    struct Floats
    {
        uint32_t count;
        const float* data;
    } xs, ys;
    DecalRect box;
    uint32_t kinds;
    uint32_t pointCount;
};

using BlockerShapeTest = void (*)(const Blocker& blocker, const BlockerQuery& query);
using BlockerReleasePair = void (*)(void* points, void* indices);
using BlockerReleaseOne = void (*)(void* data);

struct BlockerPolygonRange
{
    const ZhqVector2* begin;
    const ZhqVector2* end;
};

enum BlockerShape : uint32_t
{
    kBlockerTriangles = 0,
    kBlockerStrip = 1,
    kBlockerPolygons = 2,
};

constexpr uint32_t kBlockerKindMask = (1u << 26) - 1;
constexpr uint32_t kBlockerShapeShift = 26;
constexpr uint32_t kBlockerActive = 1u << 29;
constexpr uint32_t kBlockerBinned = 1u << 30;
constexpr uint32_t kBlockerUntransformed = 1u << 31;
constexpr uint32_t kBlockerMaxChunks = 16;

struct Blocker
{
    Blocker* next;
    DecalRect bounds;
    float transform[6]; // tx, ty, a, b, c, d
    BlockerShapeTest test;
    uint32_t flags;
    union
    {
        struct
        {
            const ZhqVector2* points;
            const uint16_t* indices;
            uint32_t indexCount;
            BlockerReleasePair release;
        } triangles;
        struct
        {
            uint8_t chunkCount;
            uint16_t quadCount;
            uint16_t chunks[kBlockerMaxChunks][4]; // least x, least y, greatest x, greatest y
            const ZhqVector2* points;
            BlockerReleaseOne release;
        } strip;
        struct
        {
            const BlockerPolygonRange* ranges;
            uint32_t count;
            BlockerReleaseOne release;
        } polygons;
    } shape;
};

// A disable may run beside queries (a route or landmark step on the update job while the clutter
// jobs query), so what a query reads of the flags word is read atomically, and a disable clears
// its bit atomically.
inline uint32_t BlockerFlags(const Blocker& blocker)
{
    return __atomic_load_n(&blocker.flags, __ATOMIC_RELAXED);
}

// A binned blocker: its record followed by its bin links.
struct BinnedBlocker
{
    Blocker blocker;
    DecalBinLink link;
};

constexpr uint32_t kBlockerNodesPerBlock = 17;
constexpr uint32_t kBlockerRecordsPerBlock = 18;
static_assert(kBlockerNodesPerBlock * sizeof(BinnedBlocker) + sizeof(void*) <= kDecalBlockBytes, "17 nodes a block");
static_assert(kBlockerRecordsPerBlock * sizeof(Blocker) <= kDecalBlockBytes, "18 records a block");

struct BlockerChange
{
    uint32_t updateCount;
    uint32_t kinds;
    DecalRect bounds;
};

// What the database is sized from: the world rectangle and the plot spacing in world units.
struct BlockerMapInfo
{
    DecalRect world;
    uint32_t plotSpacing;
};

class BlockerDatabase
{
public:
    constexpr BlockerDatabase()
        : m_Bins(sizeof(BinnedBlocker), kBlockerNodesPerBlock,
                 static_cast<uint32_t>(__builtin_offsetof(BinnedBlocker, link)))
    {
    }
    ~BlockerDatabase();
    BlockerDatabase(const BlockerDatabase&) = delete;
    BlockerDatabase& operator=(const BlockerDatabase&) = delete;

    void Init(const BlockerMapInfo& map);
    void Reset();

    // Each returns the caller's handle, or null for a shape whose bounds are not finite.
    Blocker* AddBlocker(const ZhqVector2* points, uint32_t pointCount, const uint16_t* indices, uint32_t triangles,
                        const float transform[6], uint32_t kinds, BlockerReleasePair release);
    Blocker* AddTriangleBlocker(const ZhqVector2* points, uint32_t pointCount, const uint16_t* indices,
                                uint32_t triangles, uint32_t kinds, BlockerReleasePair release);
    // 2 x quads + 2 points; null at 65,535 points or more.
    Blocker* AddStripBlocker(const ZhqVector2* points, uint32_t quads, uint32_t kinds, BlockerReleaseOne release);
    Blocker* AddPolygonBlocker(const BlockerPolygonRange* ranges, uint32_t count, const float transform[6],
                               uint32_t kinds, BlockerReleaseOne release);
    // Blocks until the next update retires it; safe beside queries.
    void DisableBlocker(Blocker* blocker);

    void QueryBlockers(const BlockerQuery& query) const;

    void ClearChanges() { m_uChangeCount = 0; }
    void Update();
    uint32_t GetUpdateCount() const { return m_uUpdateCount; }
    bool HasChanges(uint32_t kinds, uint32_t since) const;
    bool HasChangesInBox(const DecalRect& box, uint32_t kinds, uint32_t since) const;
    // Writes "BlockerLog.log", then frees everything.
    void Shutdown();

    const DecalBin2D& GetBins() const { return m_Bins; }
    uint32_t GetRecordBlockCount() const { return m_uRecordBlockCount; }
    uint32_t GetChangeCount() const { return m_uChangeCount; }
    const BlockerChange* GetChanges() const { return m_pChanges; }
    const Blocker* GetLargeList() const { return m_pLarge; }
    const Blocker* GetSmallList() const { return m_pSmall; }

private:
    Blocker* Place(const DecalRect& bounds);
    Blocker* AllocLargeBlocker();
    void PushNew(Blocker* blocker);
    void AppendChange(const Blocker& blocker);
    void QueryChunk(const BlockerQuery& query) const;
    void WriteStatistics() const;

    void** m_ppRecordBlocks = nullptr;
    uint32_t m_uRecordBlockCapacity = 0;
    uint32_t m_uRecordBlockCount = 0;
    DecalBin2D m_Bins;
    Platform::SpinLock m_GrowthLock;
    Blocker* m_pLarge = nullptr;
    Blocker* m_pSmall = nullptr;
    std::atomic<Blocker*> m_pNew{nullptr};
    std::atomic<Blocker*> m_pFree{nullptr};
    uint32_t m_uUpdateCount = 0;
    uint32_t m_uChangedKinds = 0;
    BlockerChange* m_pChanges = nullptr;
    uint32_t m_uChangeCapacity = 0;
    uint32_t m_uChangeCount = 0;
};

// The shape tests the add operations attach (their blocker's test pointer reaches them).
void BlockerTestTriangles(const Blocker& blocker, const BlockerQuery& query);
void BlockerTestStrip(const Blocker& blocker, const BlockerQuery& query);
void BlockerTestPolygons(const Blocker& blocker, const BlockerQuery& query);
// Hands the blocker's test the query's unblocked points inside its bounds, 32 at a time.
void BlockerQueryTestBlocker(const Blocker& blocker, const BlockerQuery& query);
