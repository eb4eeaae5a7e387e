/*
 * Collects geometry pieces into mapped dynamic buffers and cuts a draw record whenever a buffer is
 * exchanged or the batch ends. Buffer handles circulate between two stacks per kind: taken from
 * the free one, parked on the used one while the batch's draws refer to them, and moved back by
 * the next Begin. Draw records last equally long, so registering and submitting must both happen
 * before that Begin. The block lists underneath keep their emptied blocks for reuse until
 * Shutdown.
 */
#include "Graphics/Scene/DynamicBatchBuilder.h"

#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Graphics/VertexFormatStrides.h"
#include "Platform/Memory.h"

#include <cstring>

using BatchBuilderDetail::RebaseIndices;

namespace
{
constexpr uint32_t kDynamicUsage = 2;
constexpr uint32_t kMaxSixteenBitVertices = 65536;

uint32_t CreateVertexBuffer(uint32_t format, uint32_t count)
{
    return Graphics::Renderer::CreateVertexBuffer(kDynamicUsage, format, count, nullptr, 0, 0);
}

uint32_t CreateIndexBuffer(uint32_t count)
{
    return Graphics::Renderer::CreateIndexBuffer(kDynamicUsage, 0, count, nullptr, 0, 0);
}

} // namespace

// The slot is handed out unfilled, or with an old element still in it, so the caller must write
// it. A new block comes from the free list first and from the allocator only when that is empty.
template <typename Element, uint32_t N> Element* BatchBlockList<Element, N>::Push()
{
    if (first == nullptr || countInLast == N)
    {
        Block* block = freeBlocks;
        if (block != nullptr)
            freeBlocks = block->next;
        else if ((block = static_cast<Block*>(Platform::AllocateAligned(sizeof(Block), 16))) == nullptr)
            return nullptr;
        block->next = nullptr;
        block->previous = last;
        block->count = 0;
        if (last != nullptr)
            last->next = block;
        else
            first = block;
        last = block;
        countInLast = 0;
    }
    ++count;
    Element* element = &last->elements[countInLast++];
    // The block keeps its own copy of the fill count, because ForEach walks by it and Pop restores
    // countInLast from it.
    last->count = countInLast;
    return element;
}

template <typename Element, uint32_t N> bool BatchBlockList<Element, N>::Pop(Element& element)
{
    if (last == nullptr)
        return false;
    element = last->elements[countInLast - 1];
    --count;
    last->count = --countInLast;
    // An emptied block leaves the chain at once, so last, when set, always holds at least one
    // element and the read above needs no further check.
    if (countInLast == 0)
    {
        Block* emptied = last;
        last = emptied->previous;
        if (last != nullptr)
        {
            last->next = nullptr;
            countInLast = last->count;
        }
        else
            first = nullptr;
        emptied->next = freeBlocks;
        freeBlocks = emptied;
    }
    return true;
}

template <typename Element, uint32_t N> void BatchBlockList<Element, N>::Clear()
{
    if (last != nullptr)
    {
        // Splices the whole chain in front of the free blocks by one link, without visiting the
        // blocks; elements are not destroyed.
        last->next = freeBlocks;
        freeBlocks = first;
    }
    first = last = nullptr;
    count = countInLast = 0;
}

template <typename Element, uint32_t N> void BatchBlockList<Element, N>::Release()
{
    Clear();
    while (freeBlocks != nullptr)
    {
        Block* next = freeBlocks->next;
        Platform::Free(freeBlocks);
        freeBlocks = next;
    }
}

template <typename Element, uint32_t N> uint32_t BatchBlockList<Element, N>::BlockCount() const
{
    uint32_t blocks = 0;
    for (const Block* block = first; block != nullptr; block = block->next)
        ++blocks;
    return blocks;
}

// The member definitions are in this source file, so other files can link only against the
// instantiations named here.
template struct BatchBlockList<uint32_t, DynamicBatchBuilder::kHandlesPerBlock>;
template struct BatchBlockList<BatchDrawRecord, DynamicBatchBuilder::kDrawsPerBlock>;

// Leftover indices are dropped by the integer division: 7 indices of topology 0 give 2 triangles,
// and 35 of topology 3 give 2 patches.
uint32_t DynamicBatchBuilder::PrimitiveCount(uint16_t topology, uint32_t indexCount)
{
    switch (topology)
    {
    case 0:
        return indexCount / 3;
    case 1:
        return indexCount / 2;
    case 3:
        return indexCount / 16; // left to the renderer to interpret
    default:
        return 0;
    }
}

bool DynamicBatchBuilder::Init(const Settings& settings)
{
    m_uVertexFormat = settings.vertexFormat;
    m_uVerticesPerBuffer = settings.verticesPerBuffer;
    m_uIndicesPerBuffer = settings.indicesPerBuffer;
    m_uVertexStride = static_cast<uint16_t>(Graphics::GetVertexFormatStride(settings.vertexFormat));
    // The vertex count is 16-bit and so are the rebased indices: a larger buffer could not be
    // addressed.
    if (m_uVertexStride == 0 || m_uVerticesPerBuffer == 0 || m_uVerticesPerBuffer > kMaxSixteenBitVertices ||
        m_uIndicesPerBuffer == 0)
        return false;
    for (uint32_t i = 0; i < settings.vertexBuffersToCreate; ++i)
    {
        const uint32_t handle = CreateVertexBuffer(m_uVertexFormat, m_uVerticesPerBuffer);
        // Nothing is pushed for a failed creation, so a failure leaves no unwritten slot on the
        // stack for ReleaseFreeBuffers to pop.
        uint32_t* slot = handle != 0 ? m_FreeVertexBuffers.Push() : nullptr;
        if (slot == nullptr)
        {
            // This handle never reached the stack, so the release of the stacked ones below would
            // miss it.
            if (handle != 0)
                Graphics::Renderer::ReleaseVertexBuffer(handle);
            ReleaseFreeBuffers();
            return false;
        }
        *slot = handle;
    }
    for (uint32_t i = 0; i < settings.indexBuffersToCreate; ++i)
    {
        const uint32_t handle = CreateIndexBuffer(m_uIndicesPerBuffer);
        uint32_t* slot = handle != 0 ? m_FreeIndexBuffers.Push() : nullptr;
        if (slot == nullptr)
        {
            if (handle != 0)
                Graphics::Renderer::ReleaseIndexBuffer(handle);
            ReleaseFreeBuffers();
            return false;
        }
        *slot = handle;
    }
    return true;
}

void DynamicBatchBuilder::ReleaseFreeBuffers()
{
    uint32_t handle = 0;
    while (m_FreeVertexBuffers.Pop(handle))
        Graphics::Renderer::ReleaseVertexBuffer(handle);
    while (m_FreeIndexBuffers.Pop(handle))
        Graphics::Renderer::ReleaseIndexBuffer(handle);
}

// A buffer made later that fails stays 0: its draws carry buffer 0 and the stream skips them.
void DynamicBatchBuilder::TakeVertexBuffer()
{
    uint32_t handle = 0;
    if (!m_FreeVertexBuffers.Pop(handle))
        handle = CreateVertexBuffer(m_uVertexFormat, m_uVerticesPerBuffer);
    m_uCurrentVertexBuffer = handle;
    // Only the vertex half of the packed counts is cleared; the index buffer may be partly filled
    // and continues where it was.
    SetVertexCount(0);
    m_pVertexWrite = handle != 0 ? Graphics::Renderer::MapVertexBuffer(handle) : nullptr;
    // A room of 0 makes the inline test in AddGeometry fail for every piece, which routes them to
    // the slow path and its null checks.
    m_uVertexRoom = m_pVertexWrite != nullptr ? m_uVerticesPerBuffer : 0;
}

void DynamicBatchBuilder::TakeIndexBuffer()
{
    uint32_t handle = 0;
    if (!m_FreeIndexBuffers.Pop(handle))
        handle = CreateIndexBuffer(m_uIndicesPerBuffer);
    m_uCurrentIndexBuffer = handle;
    SetIndexCount(0);
    // The pending range is an offset into the current index buffer, so any open draw must be
    // closed before this call or its range is lost.
    m_uPendingStart = 0;
    m_pIndexWrite = handle != 0 ? reinterpret_cast<uint16_t*>(Graphics::Renderer::MapIndexBuffer(handle)) : nullptr;
    m_uIndexRoom = m_pIndexWrite != nullptr ? m_uIndicesPerBuffer : 0;
}

void DynamicBatchBuilder::Recycle()
{
    // Handles are pushed in order; a handle that cannot be kept (no block) is released.
    auto move = [](HandleStack& from, HandleStack& to, uint32_t (*release)(uint32_t)) {
        from.ForEach([&](uint32_t handle) {
            if (uint32_t* slot = to.Push())
                *slot = handle;
            else
                release(handle);
        });
        // Clear keeps the blocks on the source stack's own free list, ready for the handles the
        // coming batch will park there.
        from.Clear();
    };
    move(m_UsedVertexBuffers, m_FreeVertexBuffers, &Graphics::Renderer::ReleaseVertexBuffer);
    move(m_UsedIndexBuffers, m_FreeIndexBuffers, &Graphics::Renderer::ReleaseIndexBuffer);
}

void DynamicBatchBuilder::Begin(const Graphics::DrawState& drawTemplate, uint16_t instance, uint16_t method)
{
    if (m_bInBatch)
        End(); // a batch left open keeps its buffers on the used stacks, never loses them
    // Recycling has to precede the two takes: with one buffer of each kind, the previous batch's
    // pair is then reused instead of a second pair being created.
    Recycle();
    m_Draws.Clear();
    TakeVertexBuffer();
    TakeIndexBuffer();
    m_uInstance = instance;
    m_uMethod = method;
    m_uPendingStart = 0;
    m_DrawTemplate = drawTemplate;
    m_bInBatch = true;
}

// Turns the indices written since the last cut into one record. With 90 indices written and a
// pending start of 60, a triangle draw gets firstIndex 60 and 10 primitives. Nothing pending means
// no record, so calling it twice in a row is harmless.
void DynamicBatchBuilder::ClosePendingDraw()
{
    const uint32_t n = IndexCount() - m_uPendingStart;
    if (n == 0)
        return;
    BatchDrawRecord* record = m_Draws.Push();
    if (record == nullptr)
        return; // out of memory: the piece is not drawn this frame
    record->draw = m_DrawTemplate;
    record->draw.primitiveCount = PrimitiveCount(m_DrawTemplate.primitiveType, n);
    record->draw.firstIndex = m_uPendingStart;
    record->draw.indexBuffer = m_uCurrentIndexBuffer;
    record->draw.vertexBuffer = m_uCurrentVertexBuffer;
    record->instance = m_uInstance;
    record->method = m_uMethod;
    // Stays 0 until RegisterDraws stores the stream's handle; SubmitDraws skips records that still
    // have 0.
    record->drawHandle = 0;
    m_uPendingStart = IndexCount();
}

bool DynamicBatchBuilder::AddGeometrySlow(const void* vertices, const uint16_t* indices, uint32_t vertexCount,
                                          uint32_t indexCount)
{
    // Refusing pieces as large as a buffer guarantees that the rest fit after an exchange: with
    // 5461 vertices per buffer, 5460 is the largest piece accepted.
    if (!m_bInBatch || vertexCount >= m_uVerticesPerBuffer || indexCount >= m_uIndicesPerBuffer ||
        (vertexCount != 0 && vertices == nullptr) || (indexCount != 0 && indices == nullptr))
        return false;
    // Greater or equal: a piece that would exactly fill the buffer starts a new one.
    if (uint64_t(VertexCount()) + vertexCount >= m_uVerticesPerBuffer)
    {
        // The indices written so far refer to the current vertex buffer, so their draw is cut
        // before the exchange. The index buffer stays, and the next draw starts further along in
        // it.
        ClosePendingDraw();
        if (uint32_t* slot = m_UsedVertexBuffers.Push())
            *slot = m_uCurrentVertexBuffer;
        TakeVertexBuffer();
    }
    if (uint64_t(IndexCount()) + indexCount >= m_uIndicesPerBuffer)
    {
        // If the vertex buffer was exchanged just above, nothing is pending here and no second
        // record appears. The vertex count is kept, so the piece is still rebased correctly: with
        // 100 vertices present, its index 2 becomes 102.
        ClosePendingDraw();
        if (uint32_t* slot = m_UsedIndexBuffers.Push())
            *slot = m_uCurrentIndexBuffer;
        TakeIndexBuffer();
    }
    // A buffer that could not be mapped is skipped; the counts still move so the draws match.
    if (m_pIndexWrite != nullptr)
        RebaseIndices(m_pIndexWrite + IndexCount(), indices, indexCount, static_cast<uint16_t>(VertexCount()));
    if (m_pVertexWrite != nullptr && vertexCount != 0)
        std::memcpy(m_pVertexWrite + size_t(VertexCount()) * m_uVertexStride, vertices,
                    size_t(vertexCount) * m_uVertexStride);
    // The counts move only after both copies, which use the old values as their write positions
    // and as the index base.
    SetIndexCount(IndexCount() + indexCount);
    SetVertexCount(VertexCount() + vertexCount);
    return true;
}

void DynamicBatchBuilder::End()
{
    if (!m_bInBatch)
        return;
    // The last draw is cut while the current handles and counts are still in place, since the
    // record copies them.
    ClosePendingDraw();
    if (uint32_t* slot = m_UsedVertexBuffers.Push())
        *slot = m_uCurrentVertexBuffer;
    else if (m_uCurrentVertexBuffer != 0)
        Graphics::Renderer::ReleaseVertexBuffer(m_uCurrentVertexBuffer);
    if (uint32_t* slot = m_UsedIndexBuffers.Push())
        *slot = m_uCurrentIndexBuffer;
    else if (m_uCurrentIndexBuffer != 0)
        Graphics::Renderer::ReleaseIndexBuffer(m_uCurrentIndexBuffer);
    m_pVertexWrite = nullptr;
    m_pIndexWrite = nullptr;
    // With no room left, a late AddGeometry falls through to the slow path, which refuses it
    // because no batch is open.
    m_uVertexRoom = m_uIndexRoom = 0;
    m_bInBatch = false;
}

void DynamicBatchBuilder::RegisterDraws(Graphics::CommandStream& stream)
{
    m_Draws.ForEach([&](BatchDrawRecord& record) { record.drawHandle = stream.AddStateRecord(record.draw); });
}

void DynamicBatchBuilder::SubmitDraws(Graphics::CommandStream& stream) const
{
    m_Draws.ForEach([&](const BatchDrawRecord& record) {
        // A record is also skipped when the batch was begun with instance 0.
        if (record.drawHandle != 0 && record.instance != 0)
            stream.Draw(record.drawHandle, record.instance, record.method);
    });
}

void DynamicBatchBuilder::Shutdown()
{
    if (m_bInBatch)
        End();
    // Moves the parked handles to the free stacks, the only ones ReleaseFreeBuffers drains. Both
    // steps must run before the stacks give up their blocks, or the handles stored there would be
    // lost.
    Recycle();
    ReleaseFreeBuffers();
    m_Draws.Release();
    m_FreeVertexBuffers.Release();
    m_UsedVertexBuffers.Release();
    m_FreeIndexBuffers.Release();
    m_UsedIndexBuffers.Release();
    m_uCurrentVertexBuffer = m_uCurrentIndexBuffer = 0;
}
