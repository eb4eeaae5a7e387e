#include "Graphics/Scene/VisManager/VisMessageQueue.h"

#include <cassert>
#include <cstring>
#include <functional>
#include <thread>

namespace Graphics
{

void VisInvokeApply3(VisApplyFunction apply, uint32_t worker, void* target, void* payload, uint32_t,
                     const VisSourceLocation*)
{
    reinterpret_cast<VisApply3>(apply)(worker, target, payload);
}

void VisInvokeApply5(VisApplyFunction apply, uint32_t worker, void* target, void* payload, uint32_t size,
                     const VisSourceLocation* source)
{
    VisSourceLocation copy;
    if (source)
        copy = *source;
    reinterpret_cast<VisApply5>(apply)(worker, target, payload, size, &copy);
}

VisCallbacks MakeVisCallbacks(VisApply3 apply)
{
    return {reinterpret_cast<VisApplyFunction>(apply), &VisInvokeApply3};
}

VisCallbacks MakeVisCallbacks(VisApply5 apply)
{
    return {reinterpret_cast<VisApplyFunction>(apply), &VisInvokeApply5};
}

VisMessageQueue::VisMessageQueue()
{
    m_Head = VisMessage{};
    m_uTail = reinterpret_cast<uintptr_t>(&m_Head);
}

uintptr_t VisMessageQueue::TakeChunk(uint64_t need)
{
    const auto used = reinterpret_cast<uintptr_t>(m_Chunks.m_pUsed);
    if (used)
        m_Chunks.m_nOffset = m_uCursor - used;
    if (!m_Chunks.Reserve(need))
        return 0;
    if (m_uChunkCount == m_ChunkOrder.size()) [[unlikely]]
        GrowChunkOrder();
    // Read into locals before the store to the order, which could alias them.
    const Types::ChunkAllocator::Chunk* chunk = m_Chunks.m_pUsed;
    const auto begin = reinterpret_cast<uintptr_t>(chunk);
    const uintptr_t limit = begin + m_Chunks.m_nCapacity;
    const uintptr_t at = begin + m_Chunks.m_nOffset;
    m_ChunkOrder[m_uChunkCount++] = chunk;
    m_uLimit = limit;
    // The chunk's first message starts on a cache line when the room allows: its header then
    // fills one line, and so do those of the messages after it whose sizes are multiples of 64
    // (a 64-byte payload's): posting touches half as many lines as with headers split in two.
    const uintptr_t line = (at + 63) & ~uintptr_t(63);
    return line <= limit && need <= limit - line ? line : at;
}

void VisMessageQueue::GrowChunkOrder()
{
    m_ChunkOrder.resize(m_ChunkOrder.empty() ? 16 : 2 * m_ChunkOrder.size());
}

bool VisMessageQueue::Holds(const void* p, uint64_t bytes) const
{
    const auto at = reinterpret_cast<uintptr_t>(p);
    const auto inside = [&](const Types::ChunkAllocator::Chunk* chunk) {
        const auto begin = reinterpret_cast<uintptr_t>(chunk) + Types::ChunkAllocator::kHeaderBytes;
        // Past the cursor in the current chunk lies nothing handed out.
        const auto end = chunk == m_Chunks.m_pUsed ? m_uCursor : reinterpret_cast<uintptr_t>(chunk) + chunk->m_nSize;
        return at >= begin && at <= end && bytes <= end - at;
    };
    // The applier asks in append order, so a message lies in the chunk of the one before or
    // in the next: walking every chunk for each message made a frame's apply quadratic.
    const size_t count = m_uChunkCount;
    for (size_t step = 0; step < 2 && m_uLastChunk + step < count; ++step)
        if (inside(m_ChunkOrder[m_uLastChunk + step]))
        {
            m_uLastChunk += step;
            return true;
        }
    for (size_t i = 0; i < count; ++i)
        if (inside(m_ChunkOrder[i]))
        {
            m_uLastChunk = i;
            return true;
        }
    return false;
}

void VisMessageQueue::Reset()
{
    m_Head.next = nullptr;
    m_Head.nextSize = 0;
    m_uTail = reinterpret_cast<uintptr_t>(&m_Head);
    m_uChunkCount = 0;
    m_uLastChunk = 0;
    m_uCursor = m_uLimit = 0;
    m_Chunks.Reset();
}

void VisMessageQueue::Release()
{
    m_Head.next = nullptr;
    m_Head.nextSize = 0;
    m_uTail = reinterpret_cast<uintptr_t>(&m_Head);
    m_ChunkOrder.clear();
    m_ChunkOrder.shrink_to_fit();
    m_uChunkCount = 0;
    m_uLastChunk = 0;
    m_uCursor = m_uLimit = 0;
    m_Chunks.Release();
}

namespace
{
size_t VisQueueThisThread()
{
    return std::hash<std::thread::id>{}(std::this_thread::get_id());
}
} // namespace

void VisMessageQueues::Init(uint32_t count)
{
    Release();
    m_uCount = count ? count : 1;
    m_Queues = std::make_unique<VisMessageQueue[]>(m_uCount);
    m_OwnerThread = VisQueueThisThread();
}

void VisMessageQueues::Release()
{
    m_Queues.reset();
    m_uCount = 0;
}

VisMessageQueue& VisMessageQueues::ForWorker(uint32_t worker)
{
    // Slot 0 is shared by every thread outside the job pool; only the owner may post there.
    assert(worker < m_uCount);
    assert(worker != 0 || VisQueueThisThread() == m_OwnerThread);
    return m_Queues[worker < m_uCount ? worker : 0];
}

} // namespace Graphics
