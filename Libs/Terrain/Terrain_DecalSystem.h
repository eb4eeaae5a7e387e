#pragma once
// Decals into a cell bake: the records of every store that touch the cell, sorted, cut into
// batches that share their textures, written as world-space triangles into per-frame dynamic
// vertex buffers, each batch one draw state and two entries (decal base and decal height pass)
// of the bake's draw list. Statistics go to "TerrainLog.log".
#include "Terrain/TerrainDecalStore.h"

#include <cstdint>

namespace Graphics
{
class CommandStream;
class CommandStreamNode;
} // namespace Graphics

class AssetSlotTable;

// Two dynamic vertex buffers of 65,536 (world x, world y, u, v) vertices at most, mapped
// lazily once a frame, and the decal shader's handle set.
class TerrainDecalVertexPool
{
public:
    static constexpr uint32_t kBufferVertices = 65536;
    static constexpr uint32_t kVertexFormat = 16;
    static constexpr uint16_t kDrawKind = 77;
    static constexpr uint32_t kMaxBuffers = 2;

    struct Buffer
    {
        uint32_t handle;
        uint32_t used; // vertices written this frame
        float* mapped; // this frame's memory, null until mapped
    };

    TerrainDecalVertexPool() = default;
    ~TerrainDecalVertexPool() { Release(); }
    TerrainDecalVertexPool(const TerrainDecalVertexPool&) = delete;
    TerrainDecalVertexPool& operator=(const TerrainDecalVertexPool&) = delete;

    // The shader record and the first buffer; false when either could not be made.
    bool Create(uint32_t worker);
    void Release();
    void BeginFrame() { m_iFrameOpen = 1; }
    void EndFrame(uint32_t worker);

    // The first buffer with room for count vertices, a second one made when needed; null when
    // none has room or it cannot be mapped.
    Buffer* TakeRoom(uint32_t count, uint32_t worker);

    uint16_t GetHandleSet() const { return m_uHandleSet; }
    // The package instance the bake's draws name (the renderer reads a draw's set as an
    // instance): the decal shader's, with one constant set of the bake slots' type and size,
    // which a bake's command set replaces with its slot's (the bake rectangle).
    uint16_t GetDrawInstance() const { return m_uDrawInstance; }
    uint16_t GetRectConstants() const { return m_uRectConstants; }
    static constexpr uint32_t kRectConstantType = 2, kRectConstantBytes = 32;
    uint32_t GetBufferCount() const { return m_uBufferCount; }
    const Buffer& GetBuffer(uint32_t index) const { return m_Buffers[index]; }
    bool IsFrameOpen() const { return m_iFrameOpen != 0; }

private:
    int32_t m_iFrameOpen = 0;
    uint32_t m_uBufferCount = 0;
    Buffer m_Buffers[kMaxBuffers] = {};
    uint16_t m_uShaderInstance = 0;
    uint16_t m_uRectConstants = 0;
    uint16_t m_uDrawInstance = 0;
    uint16_t m_uHandleSet = 0;
    bool m_bShaderConstructed = false;
};

struct TerrainDecalQuery
{
    DecalRect rect;
    uint32_t capacity; // 1,024 for a bake
    uint32_t layerMask;
    uint32_t bakeSlotBit;   // the list mask of the bake's draws
    uint32_t decalMipDebug; // 0 or 1: the base pass entry's sub-flag
};

struct TerrainDecalGatherResult
{
    bool success; // false when the records filled the capacity or a batch was dropped
    uint32_t draws;
    uint32_t droppedBatches; // counted in draws; the bake keeps such a cell dirty
};

class TerrainDecalBatcher
{
public:
    static constexpr uint32_t kBakeCapacity = 1024;
    static constexpr uint32_t kStoreCountLogDraws = 512; // more draws than this log the store counts

    explicit TerrainDecalBatcher(TerrainDecalVertexPool& pool) : m_Pool(pool) {}

    TerrainDecalGatherResult GatherAndBatch(const TerrainDecalStoreList& stores, AssetSlotTable& table,
                                            Graphics::CommandStream& stream, Graphics::CommandStreamNode& drawList,
                                            const TerrainDecalQuery& query, uint32_t worker);
    // Records [first, end) as one draw; an empty range succeeds and draws nothing.
    bool DrawBatch(const TerrainDecalRecord* first, const TerrainDecalRecord* end, AssetSlotTable& table,
                   Graphics::CommandStream& stream, Graphics::CommandStreamNode& drawList,
                   const TerrainDecalQuery& query, uint32_t worker);
    // Each store's hit count, for a gathering that overflowed or drew too much.
    static void LogStoreCounts(const TerrainDecalStoreList& stores, const TerrainDecalQuery& query, uint32_t draws);

private:
    TerrainDecalVertexPool& m_Pool;
};

// The sort of a gathering: priority (NaN last, so the order stays a strict weak one), kind,
// path table, T0 to T3, minimum x. Inline: it is the inner step of every gathering's sort.
inline bool TerrainDecalRecordBefore(const TerrainDecalRecord& a, const TerrainDecalRecord& b)
{
    const bool aNaN = a.priority != a.priority, bNaN = b.priority != b.priority;
    if (aNaN != bNaN)
        return bNaN;
    if (!aNaN && a.priority != b.priority)
        return a.priority < b.priority;
    if (a.kind != b.kind)
        return a.kind < b.kind;
    if (a.pathTable != b.pathTable)
        return reinterpret_cast<uintptr_t>(a.pathTable) < reinterpret_cast<uintptr_t>(b.pathTable);
    for (int i = 0; i < 4; ++i)
        if (a.textures[i] != b.textures[i])
            return a.textures[i] < b.textures[i];
    return a.rect.minX < b.rect.minX;
}
// One pool vertex (a, b across and along the decal, u, v) in world space.
void MapDecalVertex(const TerrainDecalRecord& record, float a, float b, float& x, float& y);
