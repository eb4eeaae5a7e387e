/*
 * Turns the decal records that touch a cell into entries of a draw list. GatherAndBatch collects
 * the stores' records in one temporary array, sorts them so that equal keys sit together, and
 * passes each run to DrawBatch. That takes room in the vertex pool, widens the half-float source
 * vertices, maps them into the world and adds one draw state with its two draws. The pool has to
 * be created before the first batch. EndFrame has to come after a frame's last batch, because it
 * resets the write positions and mapped pointers that DrawBatch works with.
 */
#include "Terrain/Terrain_DecalSystem.h"

#include "Graphics/CommandRecords.h"
#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Renderer.h"
#include "Graphics/ShaderRegistry.h"
#include "Platform/CriticalSection.h"
#include "Platform/Log.h"
#include "Platform/TempHeap.h"
#include "Terrain/AssetSlotTable.h"
#include "Types/Math/Half.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace
{
constexpr char16_t kTerrainLog[] = u"TerrainLog.log";
constexpr uint32_t kBasePass = 1;
constexpr uint32_t kHeightPass = 2;
constexpr uint16_t kHeightPassSubFlag = 2;
constexpr uint16_t kDecalPrimitiveWord = 4;
constexpr uint32_t kDecalTextureCount = 4;

// A line of at most 255 characters; a longer one is written as nothing.
__attribute__((format(printf, 1, 2))) void LogTerrainLine(const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    // vsnprintf returns the length the whole text needs without its terminator, so 255 still fits
    // and 256 is already cut. A negative value is a formatting error.
    if (length < 0 || length >= static_cast<int>(sizeof(line)))
        line[0] = 0;
    Platform::LogWrite(kTerrainLog, line);
}

// What decals of one batch share; the four texture ids packed in one word.
struct BatchKey
{
    uint16_t kind;
    const float* path;
    uint64_t textures;
};

BatchKey KeyOf(const TerrainDecalRecord& record)
{
    uint64_t textures;
    // A byte copy avoids reading the id array through a pointer of another type. The word is only
    // compared for equality, so byte order does not matter.
    std::memcpy(&textures, record.textures, sizeof(textures));
    return {record.kind, record.pathTable, textures};
}

// Copies the record's differing fields into the key; true when any differed.
bool TakeKey(BatchKey& key, const TerrainDecalRecord& record)
{
    const BatchKey next = KeyOf(record);
    // Priority is not part of the key: neighbours that differ only in priority share a batch.
    const bool changed = (next.kind != key.kind) | (next.path != key.path) | (next.textures != key.textures);
    key = next;
    return changed;
}

// Along a path table: segment k runs from point 2k to point 2k + 2, points three floats apart.
void MapPathVertex(const TerrainDecalRecord& record, float a, float b, float& x, float& y)
{
    // The position on the path is a quadratic curve through A and C with B as its control point,
    // and a is a distance in world units to the side of it. params[0] and params[1] place b along
    // the whole path as a fraction, params[2] is the segment count and params[3] the index of the
    // table's first float for this path.
    const float* table = record.pathTable;
    const float segments = std::round(record.params[2]);
    // Keeps t off both ends, so that the end of the path belongs to its last segment. With 4
    // segments, a fraction of 0.5 gives t = 2, so k = 2 and f = 0, while a fraction of 1 is held
    // at 3.999, so k = 3 instead of a fifth segment.
    const float t = std::max(0.001f, std::min(segments - 0.001f, (record.params[0] + record.params[1] * b) * segments));
    const float k = std::floor(t);
    const float f = t - k;
    // A segment advances by two points of three floats, hence 6 per segment; neighbours share an
    // end point. For k = 2 and params[3] = 0, A, B and C start at floats 12, 15 and 18. The third
    // float of a point is not read.
    const int64_t base = static_cast<int64_t>(record.params[3] + 6.0f * k);
    const float* A = table + base;
    const float* B = A + 3;
    const float* C = A + 6;
    const float lx = A[0] + f * (B[0] - A[0]), ly = A[1] + f * (B[1] - A[1]);
    const float mx = B[0] + f * (C[0] - B[0]), my = B[1] + f * (C[1] - B[1]);
    // The line between the two interpolated points is also the curve's tangent, so its direction
    // serves for the sideways offset.
    const float dx = mx - lx, dy = my - ly;
    const float qx = lx + f * dx, qy = ly + f * dy;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A degenerate segment has no side: the vertex stays on the path.
    const float ux = length > 0 ? dx / length : 0.0f;
    const float uy = length > 0 ? dy / length : 0.0f;
    // (uy, -ux) is the tangent turned by a quarter. For a path running along +x, a = 2 moves the
    // vertex to y - 2.
    x = qx + a * uy;
    y = qy - a * ux;
}

// A path decal whose parameters cannot address its table is skipped rather than read wild.
bool PathIsUsable(const TerrainDecalRecord& record)
{
    for (float p : record.params)
        if (!std::isfinite(p))
            return false;
    // Rounded as in MapPathVertex, so that both see the same segment count. The upper limits keep
    // the table offset well inside the range of its integer conversion.
    return std::round(record.params[2]) >= 1.0f && std::round(record.params[2]) <= 1e6f && record.params[3] >= 0.0f &&
           record.params[3] <= 1e9f;
}
} // namespace

namespace
{
// (a, b) turned about the rectangle's centre, then placed in it.
inline void MapRectVertex(const TerrainDecalRecord& record, float a, float b, float& x, float& y)
{
    // The turn happens in the unit square, before scaling to the rectangle. With sine 0 and cosine
    // 1, i = a and j = b; with sine 1 and cosine 0, (1, 0.5) becomes (0.5, 1), the middle of the
    // maxY edge.
    const float s = record.sine, c = record.cosine;
    const float ca = a - 0.5f, cb = b - 0.5f;
    const float i = ca * c - cb * s + 0.5f;
    const float j = cb * c + ca * s + 0.5f;
    x = (1 - i) * record.rect.minX + i * record.rect.maxX;
    y = (1 - j) * record.rect.minY + j * record.rect.maxY;
}

// Widened vertices (a, b, u, v), four floats apart: (a, b) becomes the world position.
void MapDecalVertices(const TerrainDecalRecord& record, float* vertices, uint32_t count)
{
    if (record.pathTable)
    {
        // a and b are passed by value, so the result may overwrite the same two floats. u and v
        // stay as they are.
        for (uint32_t v = 0; v < count; ++v, vertices += 4)
            MapPathVertex(record, vertices[0], vertices[1], vertices[0], vertices[1]);
        return;
    }
    for (uint32_t v = 0; v < count; ++v, vertices += 4)
        MapRectVertex(record, vertices[0], vertices[1], vertices[0], vertices[1]);
}
} // namespace

// Maps a single vertex by the same rules as the loops DrawBatch uses, so both give the same
// position.
void MapDecalVertex(const TerrainDecalRecord& record, float a, float b, float& x, float& y)
{
    if (record.pathTable)
        MapPathVertex(record, a, b, x, y);
    else
        MapRectVertex(record, a, b, x, y);
}

bool TerrainDecalVertexPool::Create(uint32_t worker)
{
    (void)worker;
    // Gives back what an earlier Create made; its handles would be lost when the members are
    // overwritten below.
    Release();
    Graphics::ShaderRegistry::ShaderPackageInstanceView view = {};
    m_bShaderConstructed = Graphics::ShaderRegistry::ConstructShaderSet("TerrainDecalShader", view);
    m_uShaderInstance = m_bShaderConstructed ? view.instance : 0;
    m_uHandleSet = Graphics::Renderer::CreateHandleSet(kDrawKind, m_uShaderInstance, nullptr, 0);
    m_uRectConstants = Graphics::Renderer::CreateConstantSet(kRectConstantType, kRectConstantBytes);
    m_uDrawInstance =
        m_uRectConstants ? Graphics::Renderer::CreateShaderPackageInstance(&m_uRectConstants, 1, kDrawKind) : 0;
    m_Buffers[0] = {Graphics::Renderer::CreateVertexBuffer(2, kVertexFormat, kBufferVertices, nullptr, 0, 0), 0,
                    nullptr};
    m_uBufferCount = m_Buffers[0].handle ? 1 : 0;
    // After a failure, whatever was made stays in the members until Release or the next Create
    // gives it back.
    return m_uHandleSet != 0 && m_uDrawInstance != 0 && m_uBufferCount == 1;
}

void TerrainDecalVertexPool::Release()
{
    if (m_uHandleSet)
        Graphics::Renderer::ReleaseHandleSet(m_uHandleSet);
    // An instance gives back the constant set it was made with; a lone set goes by itself.
    if (m_uDrawInstance)
        Graphics::Renderer::ReleaseShaderPackageInstance(m_uDrawInstance);
    else if (m_uRectConstants)
        Graphics::Renderer::ReleaseConstantSet(m_uRectConstants);
    m_uDrawInstance = m_uRectConstants = 0;
    if (m_bShaderConstructed)
    {
        // The view from Create is not kept, so it is rebuilt here from the kind, the stored
        // instance and the name.
        Graphics::ShaderRegistry::ShaderPackageInstanceView view = {};
        view.package = kDrawKind;
        view.instance = m_uShaderInstance;
        view.name = "TerrainDecalShader";
        Graphics::ShaderRegistry::DestroyShaderSet(view);
    }
    for (uint32_t i = 0; i < m_uBufferCount; ++i)
        Graphics::Renderer::ReleaseVertexBuffer(m_Buffers[i].handle);
    // Cleared handles and counts make a repeated Release do nothing, which matters because the
    // destructor calls it again.
    m_uHandleSet = 0;
    m_uShaderInstance = 0;
    m_bShaderConstructed = false;
    m_uBufferCount = 0;
    m_iFrameOpen = 0;
    for (Buffer& buffer : m_Buffers)
        buffer = {};
}

// Rewinds the buffers but keeps their handles, so a second buffer made in a busy frame is there
// for later frames.
void TerrainDecalVertexPool::EndFrame(uint32_t worker)
{
    (void)worker;
    for (uint32_t i = 0; i < m_uBufferCount; ++i)
    {
        m_Buffers[i].mapped = nullptr;
        m_Buffers[i].used = 0;
    }
    m_iFrameOpen = 0;
}

// Only finds the room and does not reserve it: the caller advances used by what it writes. A
// buffer with 65,000 vertices used has 536 left, so a request for 600 goes on to the next one.
TerrainDecalVertexPool::Buffer* TerrainDecalVertexPool::TakeRoom(uint32_t count, uint32_t worker)
{
    (void)worker;
    Buffer* chosen = nullptr;
    for (uint32_t i = 0; i < m_uBufferCount && !chosen; ++i)
        if (kBufferVertices - m_Buffers[i].used >= count)
            chosen = &m_Buffers[i];
    if (!chosen)
    {
        if (m_uBufferCount >= kMaxBuffers || count > kBufferVertices)
            return nullptr;
        const uint32_t handle =
            Graphics::Renderer::CreateVertexBuffer(2, kVertexFormat, kBufferVertices, nullptr, 0, 0);
        if (!handle)
            return nullptr;
        // Counted only once its handle exists, so the loops over m_uBufferCount meet no empty
        // entry.
        chosen = &m_Buffers[m_uBufferCount++];
        *chosen = {handle, 0, nullptr};
    }
    if (!chosen->mapped)
        chosen->mapped = reinterpret_cast<float*>(Graphics::Renderer::MapVertexBuffer(chosen->handle));
    return chosen->mapped ? chosen : nullptr;
}

bool TerrainDecalBatcher::DrawBatch(const TerrainDecalRecord* first, const TerrainDecalRecord* end,
                                    AssetSlotTable& table, Graphics::CommandStream& stream,
                                    Graphics::CommandStreamNode& drawList, const TerrainDecalQuery& query,
                                    uint32_t worker)
{
    if (first >= end)
        return true;
    // Summed in 64 bits, so the total cannot wrap below the limit it is compared with. A batch has
    // to fit one buffer and is not split over two.
    uint64_t needed = 0;
    for (const TerrainDecalRecord* record = first; record < end; ++record)
        needed += 3ull * record->triangleCount;
    if (needed > TerrainDecalVertexPool::kBufferVertices)
        return false;
    TerrainDecalVertexPool::Buffer* buffer = m_Pool.TakeRoom(static_cast<uint32_t>(needed), worker);
    if (!buffer)
        return false;

    Graphics::DrawState state = {};
    state.shaderPackage = TerrainDecalVertexPool::kDrawKind;
    state.primitiveType = kDecalPrimitiveWord;
    // Taken before any vertex is written, while used still marks the start of this batch.
    state.firstIndex = buffer->used;
    state.vertexBuffer = buffer->handle;
    state.textureCount = kDecalTextureCount;
    state.textures[0] = first->textures[0];
    state.textures[1] = first->textures[1];
    // The last two textures are crossed: ids 10, 11, 12, 13 are bound as 10, 11, 13, 12.
    state.textures[2] = first->textures[3];
    state.textures[3] = first->textures[2];

    {
        // Held over the copy as well as the lookup, because the slot's memory is read until the
        // last vertex has been widened.
        Platform::ScopedCriticalSection lock(table.GetLock());
        for (const TerrainDecalRecord* record = first; record < end; ++record)
        {
            const uint32_t count = 3 * record->triangleCount;
            const AssetSlot* slot =
                record->vertexPool > 0 ? table.Find(static_cast<uint32_t>(record->vertexPool)) : nullptr;
            // A record without usable vertices is left out and the rest of the batch goes on.
            // First vertex 100 with 12 vertices needs a slot of at least 112. The sum is in 64
            // bits so that it cannot wrap.
            if (!slot || !slot->memory || slot->vertexCount == 0 ||
                uint64_t{record->firstVertex} + count > slot->vertexCount)
                continue;
            if (record->pathTable && !PathIsUsable(*record))
                continue;
            // Pool vertices (a, b, u, v) widen in place, then (a, b) becomes the world position.
            const uint16_t* in = static_cast<const uint16_t*>(slot->memory) + 4ull * record->firstVertex;
            float* out = buffer->mapped + 4ull * buffer->used;
            Math::HalfToFloatArray(out, in, 4ull * count);
            MapDecalVertices(*record, out, count);
            // Advanced only for records that were written, so skipped ones leave no gap and the
            // batch stays one contiguous run for its primitive count.
            buffer->used += count;
            state.primitiveCount += record->triangleCount;
        }
    }

    const uint32_t id = stream.AddStateRecord(state);
    if (id == 0)
        return false;
    // Room for both draws is checked before the first is added, so a batch cannot end up in the
    // base pass without its height pass.
    if (drawList.GetDrawCapacity() - drawList.GetDrawCount() < 2)
        return false;
    // Draws name the package instance: a handle set's number would name another package's.
    const uint16_t instance = m_Pool.GetHandleSet() ? m_Pool.GetDrawInstance() : 0;
    if (instance)
    {
        drawList.AddDraw(id, instance, static_cast<uint16_t>(query.decalMipDebug), kBasePass, query.bakeSlotBit, 0);
        drawList.AddDraw(id, instance, kHeightPassSubFlag, kHeightPass, query.bakeSlotBit, 0);
    }
    return true;
}

TerrainDecalGatherResult TerrainDecalBatcher::GatherAndBatch(const TerrainDecalStoreList& stores, AssetSlotTable& table,
                                                             Graphics::CommandStream& stream,
                                                             Graphics::CommandStreamNode& drawList,
                                                             const TerrainDecalQuery& query, uint32_t worker)
{
    TerrainDecalGatherResult result = {true, 0, 0};
    if (query.capacity == 0)
        return result;
    auto* records = static_cast<TerrainDecalRecord*>(
        Platform::TempHeapAllocateWithFallback(sizeof(TerrainDecalRecord) * query.capacity, 16));
    if (!records)
        return {false, 0, 0};
    uint32_t count = 0;
    for (uint32_t i = 0; i < stores.GetCount(); ++i)
    {
        if (count >= query.capacity)
        {
            result.success = false;
            break;
        }
        count += stores.GetStores()[i]->Query(query.rect, query.layerMask, records + count, query.capacity - count);
        // A store stops at the capacity it is given, so a full array may hide further decals.
        // Exactly 1,024 hits at a capacity of 1,024 therefore count as a failure, though the
        // records found are still drawn.
        if (count >= query.capacity)
            result.success = false;
    }

    if (count)
    {
        // Priority leads the order, so lower priorities enter the draw list first; equal keys
        // become neighbours only within one priority.
        std::sort(records, records + count, [](const TerrainDecalRecord& a, const TerrainDecalRecord& b) {
            return TerrainDecalRecordBefore(a, b);
        });

        // This pass only feeds the log line. The key starts at zero, so the first record counts as
        // a change unless its own key is all zero.
        BatchKey previous = {};
        uint32_t changes = 0;
        uint64_t triangles = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            changes += TakeKey(previous, records[i]);
            triangles += records[i].triangleCount;
        }
        LogTerrainLine("%2.2f, %d, %d, %d\n", static_cast<double>(static_cast<float>(changes) / count),
                       static_cast<int>(count), static_cast<int>(changes), static_cast<int>(3 * triangles));

        uint32_t batchStart = 0;
        BatchKey current = KeyOf(records[0]);
        auto close = [&](uint32_t batchEnd) {
            if (batchEnd == batchStart)
                return;
            // A dropped batch still counts as a draw; the cell is baked again for it.
            if (!DrawBatch(records + batchStart, records + batchEnd, table, stream, drawList, query, worker))
            {
                result.success = false;
                ++result.droppedBatches;
            }
            ++result.draws;
            batchStart = batchEnd;
        };
        for (uint32_t i = 0; i < count; ++i)
        {
            // Asks about the batch already open, not about record i: a path decal is drawn alone,
            // even when the next record has the same key.
            const bool pathBatch = records[batchStart].pathTable != nullptr;
            // TakeKey has to stand first, since it also updates current and would be skipped
            // behind a true pathBatch. Keys A, A, B without paths close at 2, giving [0, 2) and
            // later [2, 3). Two equal path records close at 1. A call at 0 finds an empty range
            // and does nothing.
            if (TakeKey(current, records[i]) || pathBatch)
                close(i);
        }
        // The last batch has no following record to close it.
        close(count);
    }
    Platform::TempHeapFreeWithFallback(records);
    return result;
}

void TerrainDecalBatcher::LogStoreCounts(const TerrainDecalStoreList& stores, const TerrainDecalQuery& query,
                                         uint32_t draws)
{
    LogTerrainLine("\n\nLogging decal set counts for cell (%d draws total):\n", static_cast<int>(draws));
    for (uint32_t i = 0; i < stores.GetCount(); ++i)
    {
        TerrainDecalStore* store = stores.GetStores()[i];
        // Without an output array the query only counts, and the largest capacity keeps the count
        // from stopping at the bake's limit.
        const uint32_t hits = store->Query(query.rect, query.layerMask, nullptr, UINT32_MAX);
        // Written apart from the formatted line, so a long name does not fall under that line's
        // length limit.
        Platform::LogWrite(kTerrainLog, store->GetName() ? store->GetName() : "<null>");
        LogTerrainLine(": %d decals in range.\n", static_cast<int>(hits));
    }
}
