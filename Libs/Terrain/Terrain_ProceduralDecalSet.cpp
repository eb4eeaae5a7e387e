/*
 * Stores decals that arrive as finished triangles: a node per decal, filed by its rectangle, and
 * its vertices in one of several pools. Add validates the input, chooses a pool and appends the
 * vertices as half floats relative to the rectangle. Remove frees the node but leaves a hole in
 * the pool, which Compact closes when ChoosePool needs the room. A pool's list has to stay in the
 * order of its vertices, as compaction relies on it. Query reports a decal only after Commit has
 * registered its pool in the slot table.
 */
#include "Terrain/Terrain_ProceduralDecalSet.h"

#include "Types/Math/Half.h"
#include "Platform/Memory.h"
#include "Terrain/AssetSlotTable.h"
#include "Terrain/Terrain_DecalQueryWalk.h"

#include <cmath>
#include <cstddef>

namespace
{
// These fields share binWord with the bin code's own bits: pool number in bits 18 to 22, the large
// flag in bit 23, the layer mask in bits 24 and 25. Pool 3, large, mask 2 adds 0x28C0000.
constexpr uint32_t kPoolShift = 18;
constexpr uint32_t kLarge = 1u << 23;
constexpr uint32_t kMaskShift = 24;
// The most links a query follows in one bin; decals further down the chain are not reported.
constexpr uint32_t kMaxBinWalk = 2049;

uint32_t PoolNumber(const TerrainProceduralDecalNode& node)
{
    // Five bits, so pool numbers above 31 cannot be stored.
    return (node.link.binWord >> kPoolShift) & 31;
}

bool IsFreeNode(const TerrainProceduralDecalNode& node)
{
    return (node.link.binWord & kDecalBinRemoved) != 0;
}
} // namespace

// Four half floats: DrawBatch reads pool memory as four 16-bit values per vertex.
static_assert(sizeof(TerrainPoolVertex) == 8);

TerrainProceduralDecalSet::TerrainProceduralDecalSet()
    : TerrainDecalStore(sizeof(TerrainProceduralDecalNode), kNodesPerBlock, offsetof(TerrainProceduralDecalNode, link))
{
}

void TerrainProceduralDecalSet::Init(const DecalRect& world, int32_t columns, int32_t rows, const char* name)
{
    m_uFlags |= kFlagInUse;
    InitBins(world, columns, rows, name);
}

void TerrainProceduralDecalSet::ResetPools()
{
    m_uFlags |= kFlagReset;
    // Before FreePools, because Remove still needs each decal's pool for its list and counts.
    RemoveAllDecals();
    FreePools();
}

// Tries the cheapest way first: room at a pool's end, then room gained by closing holes, then a
// new pool. Compacting changes firstVertex of existing decals, so records from an earlier Query
// have to be used up before the next Add.
TerrainProceduralPool* TerrainProceduralDecalSet::ChoosePool(uint32_t vertexCount, uint32_t& poolNumber)
{
    for (uint32_t i = 0; i < m_uPoolCount; ++i)
        if (m_Pools[i].usedVertices + vertexCount < kPoolVertices)
            return &m_Pools[poolNumber = i];
    for (uint32_t i = 0; i < m_uPoolCount; ++i)
        if (m_Pools[i].liveVertices + vertexCount < kPoolVertices)
        {
            Compact(m_Pools[i]);
            return &m_Pools[poolNumber = i];
        }
    if (m_uPoolCount == kMaxPools)
        return nullptr;
    TerrainProceduralPool& pool = m_Pools[poolNumber = m_uPoolCount++];
    pool = {};
    pool.vertices = static_cast<TerrainPoolVertex*>(Platform::Allocate(sizeof(TerrainPoolVertex) * kPoolVertices));
    Platform::MemZero(pool.vertices, sizeof(TerrainPoolVertex) * kPoolVertices);
    return &pool;
}

// List order is vertex order, so each block moves down over space already vacated. Blocks of 6, 3
// and 6 vertices at 0, 12 and 18 end up at 0, 6 and 9, with 15 used. A block may overlap its own
// target, hence memmove.
void TerrainProceduralDecalSet::Compact(TerrainProceduralPool& pool)
{
    uint32_t position = 0;
    for (TerrainProceduralDecalNode* node = pool.first; node; node = node->poolNext)
    {
        const uint32_t count = 3u * node->triangleCount;
        if (node->firstVertex != position)
            Platform::memmove(pool.vertices + position, pool.vertices + node->firstVertex,
                              sizeof(TerrainPoolVertex) * count);
        node->firstVertex = static_cast<uint16_t>(position);
        position += count;
    }
    pool.usedVertices = position;
}

TerrainProceduralDecalNode* TerrainProceduralDecalSet::Add(const TerrainDecalDesc& desc, const float* vertices,
                                                           uint32_t vertexCount, const uint16_t* indices,
                                                           uint32_t triangleCount)
{
    // Multiplied in 64 bits so that a huge count cannot wrap; the largest accepted count is 20,479
    // triangles.
    if (triangleCount == 0 || uint64_t{triangleCount} * 3 >= 0xEFFF || !vertices || vertexCount == 0 ||
        !m_Bins.HasArea())
        return nullptr;
    const uint32_t count = 3 * triangleCount;
    if (!indices && count > vertexCount)
        return nullptr;
    if (indices)
        for (uint32_t i = 0; i < count; ++i)
            if (indices[i] >= vertexCount)
                return nullptr;

    // Spans every vertex passed in, including those that no index refers to.
    DecalRect rect = {vertices[0], vertices[1], vertices[0], vertices[1]};
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const float x = vertices[4 * i], y = vertices[4 * i + 1];
        // Tested explicitly because fmin and fmax pass over a NaN and would hide it.
        if (!std::isfinite(x) || !std::isfinite(y))
            return nullptr;
        rect = {std::fmin(rect.minX, x), std::fmin(rect.minY, y), std::fmax(rect.maxX, x), std::fmax(rect.maxY, y)};
    }
    const DecalRect& world = m_Bins.GetWorld();
    const float width = world.maxX - world.minX;
    const float height = world.maxY - world.minY;
    // The rectangle may reach one world size past each edge: for a world from 0 to 100, from -100
    // to 200. The negated form also rejects a NaN in the comparison.
    if (!(rect.minX >= world.minX - width && rect.maxX <= world.maxX + width && rect.minY >= world.minY - height &&
          rect.maxY <= world.maxY + height))
        return nullptr;

    // Comes after all checks, so rejected input neither compacts a pool nor creates one.
    uint32_t poolNumber = 0;
    TerrainProceduralPool* pool = ChoosePool(count, poolNumber);
    if (!pool)
        return nullptr;
    bool large = false;
    auto* node = static_cast<TerrainProceduralDecalNode*>(PlaceNode(rect, large));
    // Or-ed in, to keep the bits PlaceNode has set. The large flag is kept for Remove, which has
    // to tell FreeNode where the node came from.
    node->link.binWord |= (poolNumber << kPoolShift) | (large ? kLarge : 0) | (uint32_t{desc.mask & 3u} << kMaskShift);
    node->rect = rect;
    node->priority = desc.priority;
    node->firstVertex = static_cast<uint16_t>(pool->usedVertices);
    node->triangleCount = static_cast<uint16_t>(triangleCount);
    for (int i = 0; i < 4; ++i)
        node->textures[i] = desc.textures[i];

    const float spanX = rect.maxX - rect.minX;
    const float spanY = rect.maxY - rect.minY;
    TerrainPoolVertex* out = pool->vertices + pool->usedVertices;
    // Indices are resolved here, so each triangle owns three vertices: a quad of 4 vertices and 6
    // indices takes 6.
    for (uint32_t i = 0; i < count; ++i)
    {
        const float* in = vertices + 4 * (indices ? indices[i] : i);
        // Stored as a fraction of the rectangle, which MapRectVertex turns back: x = 105 between
        // 100 and 110 is stored as 0.5. A flat side gives 0 instead of a division by zero.
        out[i].x = Math::FloatToHalf(spanX > 0 ? (in[0] - rect.minX) / spanX : 0.0f);
        out[i].y = Math::FloatToHalf(spanY > 0 ? (in[1] - rect.minY) / spanY : 0.0f);
        out[i].u = Math::FloatToHalf(in[2]);
        out[i].v = Math::FloatToHalf(in[3]);
    }
    pool->usedVertices += count;
    pool->liveVertices += count;
    // Joins at the tail, as its vertices are the last in the pool; this keeps the list in vertex
    // order.
    node->poolNext = nullptr;
    node->poolPrevious = pool->last;
    if (pool->last)
        pool->last->poolNext = node;
    else
        pool->first = node;
    pool->last = node;
    ++pool->decalCount;
    m_Bins.MarkRangeChanged(rect);
    return node;
}

void TerrainProceduralDecalSet::Remove(TerrainProceduralDecalNode* node)
{
    // A second removal must not touch the pool's list and counts again.
    if (!node || IsFreeNode(*node))
        return;
    TerrainProceduralPool& pool = m_Pools[PoolNumber(*node)];
    if (node->poolPrevious)
        node->poolPrevious->poolNext = node->poolNext;
    else if (pool.first == node)
        pool.first = node->poolNext;
    if (node->poolNext)
        node->poolNext->poolPrevious = node->poolPrevious;
    else if (pool.last == node)
        pool.last = node->poolPrevious;
    node->poolNext = node->poolPrevious = nullptr;
    if (pool.decalCount)
        --pool.decalCount;
    const uint32_t count = 3u * node->triangleCount;
    // Only the live count drops. usedVertices still covers the hole until the pool is compacted.
    pool.liveVertices -= pool.liveVertices < count ? pool.liveVertices : count;
    // Comes last, since the steps above still read the node's links, pool number and triangle
    // count.
    FreeNode(node, (node->link.binWord & kLarge) != 0, node->rect);
}

void TerrainProceduralDecalSet::RemoveAllDecals()
{
    // Remove moves first on to the next node, which ends the inner loop.
    for (uint32_t i = 0; i < m_uPoolCount; ++i)
        while (m_Pools[i].first)
            Remove(m_Pools[i].first);
}

// Pools keep their memory and registration, so decals added later can be queried without another
// Commit.
void TerrainProceduralDecalSet::Clear()
{
    m_uFlags &= ~kFlagInUse;
    m_pName = nullptr;
    for (uint32_t i = 0; i < m_uPoolCount; ++i)
    {
        TerrainProceduralPool& pool = m_Pools[i];
        pool.first = pool.last = nullptr;
        pool.usedVertices = pool.liveVertices = pool.decalCount = 0;
    }
    // Binned decals go too: their vertices are gone with the pools' contents.
    ReleaseNodes();
}

// Leaves the nodes alone, so callers have to drop them first; their pool numbers would otherwise
// refer to emptied entries.
void TerrainProceduralDecalSet::FreePools()
{
    for (uint32_t i = 0; i < m_uPoolCount; ++i)
    {
        // The slot must not keep pointing at freed memory.
        if (m_pTable && m_Pools[i].registeredIndex)
            m_pTable->Release(m_Pools[i].registeredIndex);
        Platform::Free(m_Pools[i].vertices);
        m_Pools[i] = {};
    }
    m_uPoolCount = 0;
    m_uCommittedPools = 0;
}

void TerrainProceduralDecalSet::Shutdown()
{
    m_uFlags &= ~kFlagReset;
    ReleaseNodes();
    FreePools();
}

void TerrainProceduralDecalSet::Commit(AssetSlotTable& table)
{
    // Pools are appended and freed all together, so one count separates registered from new ones.
    // The whole pool is registered, and later additions to it need no new call.
    if (m_uCommittedPools == m_uPoolCount)
        return;
    Platform::ScopedCriticalSection lock(table.GetLock());
    for (uint32_t i = m_uCommittedPools; i < m_uPoolCount; ++i)
        m_Pools[i].registeredIndex = table.Register(m_Pools[i].vertices, kPoolVertices);
    m_uCommittedPools = m_uPoolCount;
    m_pTable = &table;
}

uint32_t TerrainProceduralDecalSet::Query(const DecalRect& box, uint32_t layerMask, TerrainDecalRecord* out,
                                          uint32_t capacity)
{
    auto accept = [this](const TerrainProceduralDecalNode& node) -> uint32_t {
        // DrawBatch finds vertices by the registered index, so a decal without one is hidden from
        // the query.
        if (m_Pools[PoolNumber(node)].registeredIndex == 0)
            return 0;
        return (node.link.binWord >> kMaskShift) & 3;
    };
    auto fill = [this](const TerrainProceduralDecalNode& node, float offset, TerrainDecalRecord& record) {
        record = {};
        // Only the rectangle moves for a wrapped copy; the vertices are fractions of it and serve
        // every offset. In a world 100 wide, a decal at 95 to 105 also appears at -5 to 5.
        record.rect = {node.rect.minX + offset, node.rect.minY, node.rect.maxX + offset, node.rect.maxY};
        record.sine = 0.0f;
        record.cosine = 1.0f;
        record.priority = node.priority;
        for (int i = 0; i < 4; ++i)
            record.textures[i] = node.textures[i];
        record.vertexPool = static_cast<int32_t>(m_Pools[PoolNumber(node)].registeredIndex);
        record.triangleCount = node.triangleCount;
        record.firstVertex = node.firstVertex;
        record.kind = 4;
        record.mask = static_cast<uint8_t>((node.link.binWord >> kMaskShift) & 3);
    };
    return WalkDecalQuery<TerrainProceduralDecalNode>(m_Bins, m_Large, {box, layerMask, out, capacity, 0}, kMaxBinWalk,
                                                      accept, fill);
}
