#pragma once
// Packs small pieces of per-frame geometry (a hex, a sprite: vertices and 16-bit indices
// written on the CPU) into a few large dynamic vertex and index buffers and as few draws as
// the buffers allow. Buffers are recycled from frame to frame; a new one is made only when
// none of the builder's own is free. One thread uses a builder at a time.
//
// Per frame: Begin, any number of AddGeometry, End, RegisterDraws while the owner's command
// stream is being built, then SubmitDraws inside the command set that holds the draws.
#include "Graphics/CommandRecords.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Graphics
{
class CommandStream;
}

namespace BatchBuilderDetail
{
// Sixteen at a time in two vector adds, in registers: a local block array would be stored and
// read back on the stack for every piece.
inline void RebaseIndices(uint16_t* out, const uint16_t* in, uint32_t count, uint16_t base)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i add = _mm_set1_epi16(static_cast<short>(base));
    for (; i + 16 <= count; i += 16)
    {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi16(low, add));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_add_epi16(high, add));
    }
#endif
    for (; i < count; ++i)
        out[i] = static_cast<uint16_t>(in[i] + base);
}

// Pieces are small: two fixed-size moves that may overlap beat the library call under 64 bytes.
inline void CopyVertices(uint8_t* out, const uint8_t* in, size_t bytes)
{
    if (bytes >= 32 && bytes <= 64)
    {
        std::memcpy(out, in, 32);
        std::memcpy(out + bytes - 32, in + bytes - 32, 32);
    }
    else if (bytes >= 16 && bytes < 32)
    {
        std::memcpy(out, in, 16);
        std::memcpy(out + bytes - 16, in + bytes - 16, 16);
    }
    else
        std::memcpy(out, in, bytes);
}
} // namespace BatchBuilderDetail

// One closed draw: the template with its range and buffers filled in.
struct BatchDrawRecord
{
    Graphics::DrawState draw;
    uint16_t instance;
    uint16_t method;
    uint32_t drawHandle; // what the stream returned for the description
};
static_assert(sizeof(BatchDrawRecord) == 136, "batch draw records are 136 bytes");

// Elements kept in blocks of N, pushed at the end and walked in order; emptied blocks wait on
// a free list and are freed only by Release, so a steady frame allocates nothing.
template <typename Element, uint32_t N> struct BatchBlockList
{
    struct Block
    {
        Block* next;
        Block* previous;
        uint32_t count;
        Element elements[N];
    };

    Block* freeBlocks = nullptr;
    Block* first = nullptr;
    Block* last = nullptr;
    uint32_t count = 0;
    uint32_t countInLast = 0;

    // Null when a block cannot be allocated (the list is unchanged).
    Element* Push();
    // The last element taken off; false when empty.
    bool Pop(Element& element);
    void Clear();
    // Clears and frees every block.
    void Release();
    uint32_t BlockCount() const;
    template <typename Visit> void ForEach(Visit visit) const
    {
        for (const Block* block = first; block != nullptr; block = block->next)
            for (uint32_t i = 0; i < block->count; ++i)
                visit(block->elements[i]);
    }
    template <typename Visit> void ForEach(Visit visit)
    {
        for (Block* block = first; block != nullptr; block = block->next)
            for (uint32_t i = 0; i < block->count; ++i)
                visit(block->elements[i]);
    }
};

class DynamicBatchBuilder
{
public:
    static constexpr uint32_t kHandlesPerBlock = 56;
    static constexpr uint32_t kDrawsPerBlock = 29;
    using HandleStack = BatchBlockList<uint32_t, kHandlesPerBlock>;
    using DrawList = BatchBlockList<BatchDrawRecord, kDrawsPerBlock>;

    struct Settings
    {
        uint32_t vertexFormat = 0;
        uint32_t verticesPerBuffer = 0;
        uint32_t indicesPerBuffer = 0;
        uint32_t vertexBuffersToCreate = 1;
        uint32_t indexBuffersToCreate = 1;
    };
    // The hex-highlight overlay's and the strategic view's settings.
    static constexpr Settings kOverlaySettings = {32, 5461, 32768, 1, 1};
    static constexpr Settings kStrategicViewSettings = {26, 10922, 32768, 1, 1};

    // Primitives drawn from n indices of a topology: lists of triangles (0), lines (1) and the
    // renderer's 16-index patches (3); 0 for any other.
    static uint32_t PrimitiveCount(uint16_t topology, uint32_t indexCount);

    DynamicBatchBuilder() = default;
    // Releases nothing: Shutdown must have run.
    ~DynamicBatchBuilder() = default;
    DynamicBatchBuilder(const DynamicBatchBuilder&) = delete;
    DynamicBatchBuilder& operator=(const DynamicBatchBuilder&) = delete;

    // False, with every buffer it made released, when a creation fails or the settings are
    // unusable (a format without a stride, a capacity of 0 or past 16-bit indexing).
    bool Init(const Settings& settings);
    void Begin(const Graphics::DrawState& drawTemplate, uint16_t instance, uint16_t method);
    // Indices count from the piece's own first vertex. False, with nothing written, for a
    // piece that could never fit one buffer (as many vertices or indices as a buffer holds),
    // null data with a count, or outside a Begin ... End.
    bool AddGeometry(const void* vertices, const uint16_t* indices, uint32_t vertexCount, uint32_t indexCount)
    {
        // The common piece: room in both buffers, both mapped. Inline, so a caller's loop of
        // small pieces does little more than the copies; everything else takes the full path.
        // Both counts move in one load and one store: the copies' byte stores may alias the
        // builder, so the counts go back to memory after every piece.
        const uint64_t counts = m_uCounts;
        const auto vertexBase = static_cast<uint32_t>(counts), indexBase = static_cast<uint32_t>(counts >> 32);
        if (uint64_t(vertexBase) + vertexCount >= m_uVertexRoom || uint64_t(indexBase) + indexCount >= m_uIndexRoom ||
            vertices == nullptr || indices == nullptr)
            return AddGeometrySlow(vertices, indices, vertexCount, indexCount);
        BatchBuilderDetail::RebaseIndices(m_pIndexWrite + indexBase, indices, indexCount,
                                          static_cast<uint16_t>(vertexBase));
        BatchBuilderDetail::CopyVertices(m_pVertexWrite + size_t(vertexBase) * m_uVertexStride,
                                         static_cast<const uint8_t*>(vertices), size_t(vertexCount) * m_uVertexStride);
        // The vertex count stays under the room (at most 65536): no carry into the index half.
        m_uCounts = counts + (uint64_t(indexCount) << 32 | vertexCount);
        return true;
    }
    void End();
    void RegisterDraws(Graphics::CommandStream& stream);
    void SubmitDraws(Graphics::CommandStream& stream) const;
    void Shutdown();

    const DrawList& GetDraws() const { return m_Draws; }
    uint32_t GetDrawCount() const { return m_Draws.count; }
    uint16_t GetVertexStride() const { return static_cast<uint16_t>(m_uVertexStride); }
    uint32_t GetFreeVertexBufferCount() const { return m_FreeVertexBuffers.count; }
    uint32_t GetFreeIndexBufferCount() const { return m_FreeIndexBuffers.count; }
    uint32_t GetUsedVertexBufferCount() const { return m_UsedVertexBuffers.count; }
    uint32_t GetUsedIndexBufferCount() const { return m_UsedIndexBuffers.count; }

private:
    bool AddGeometrySlow(const void* vertices, const uint16_t* indices, uint32_t vertexCount, uint32_t indexCount);
    void TakeVertexBuffer();
    void TakeIndexBuffer();
    void ClosePendingDraw();
    void Recycle();
    void ReleaseFreeBuffers();

    uint8_t* m_pVertexWrite = nullptr;
    uint16_t* m_pIndexWrite = nullptr;
    // The buffer sizes while the current buffers are mapped, 0 otherwise (and outside a batch):
    // the inline path's one check for each buffer.
    uint32_t m_uVertexRoom = 0;
    uint32_t m_uIndexRoom = 0;
    // The vertices (low half, under 65536) and indices written to the current buffers.
    uint64_t m_uCounts = 0;
    uint32_t VertexCount() const { return static_cast<uint32_t>(m_uCounts); }
    uint32_t IndexCount() const { return static_cast<uint32_t>(m_uCounts >> 32); }
    void SetVertexCount(uint32_t count) { m_uCounts = (m_uCounts & ~uint64_t(0xFFFFFFFFu)) | count; }
    void SetIndexCount(uint32_t count) { m_uCounts = (m_uCounts & 0xFFFFFFFFu) | uint64_t(count) << 32; }
    uint32_t m_uVertexStride = 0;
    uint32_t m_uVerticesPerBuffer = 0;
    uint32_t m_uIndicesPerBuffer = 0;
    Graphics::DrawState m_DrawTemplate = {};
    uint16_t m_uInstance = 0;
    uint16_t m_uMethod = 0;
    uint32_t m_uPendingStart = 0;
    uint32_t m_uCurrentVertexBuffer = 0;
    uint32_t m_uCurrentIndexBuffer = 0;
    DrawList m_Draws;
    uint32_t m_uVertexFormat = 0;
    HandleStack m_FreeVertexBuffers;
    HandleStack m_UsedVertexBuffers;
    HandleStack m_FreeIndexBuffers;
    HandleStack m_UsedIndexBuffers;
    bool m_bInBatch = false;
};
