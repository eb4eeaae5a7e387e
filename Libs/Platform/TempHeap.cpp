#include "Platform/TempHeap.h"

#include "Platform/SpinLock.h"

#include <cstddef>

namespace Platform
{

static_assert(sizeof(std::atomic<int32_t>) == 4 && sizeof(std::atomic<uint32_t>) == 4 &&
                  sizeof(std::atomic<uint64_t>) == 8 && sizeof(std::atomic<uint8_t*>) == sizeof(void*),
              "atomics must have the plain types' layout");
static_assert(std::atomic<int32_t>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free &&
                  std::atomic<uint64_t>::is_always_lock_free && std::atomic<uint8_t*>::is_always_lock_free,
              "the gameplay library operates on these words directly");
static_assert(offsetof(TempHeap, m_state) == 0, "state word opens the object");
static_assert(offsetof(TempHeap, m_buffer) == 64, "state word alone on its cache line");
static_assert(offsetof(TempHeap, m_offset) == 72);
static_assert(offsetof(TempHeap, m_size) == 80);
static_assert(offsetof(TempHeap, m_flags) == 88);
static_assert(alignof(TempHeap) == 64 && sizeof(TempHeap) == 192, "shared fields, then our own line");

constinit TempHeap g_TempHeap;

uint64_t TempHeap::Init(uint64_t size, void* buffer)
{
    // Take the state word exclusively once nothing is live.
    int32_t expected = 0;
    while (!m_state.compare_exchange_weak(expected, kExclusive, std::memory_order_acquire, std::memory_order_relaxed))
    {
        expected = 0;
        CpuPause();
    }

    if (m_flags.load(std::memory_order_relaxed) & kOwnsBuffer)
        Platform::Free(m_buffer.load(std::memory_order_relaxed));

    uint8_t* block = static_cast<uint8_t*>(buffer);
    uint32_t flags = 0;
    if (block)
    {
        // Every offset is a multiple of 16, so the base must be too.
        const uintptr_t address = reinterpret_cast<uintptr_t>(block);
        const uint64_t skip = (16 - (address & 15)) & 15;
        size = size > skip ? (size - skip) & ~uint64_t{15} : 0;
        block += skip;
    }
    else if (size > 0)
    {
        size = (size + 15) & ~uint64_t{15};
        block = size <= SIZE_MAX ? static_cast<uint8_t*>(Platform::AllocateAligned(size, 4096)) : nullptr;
        flags = block ? kOwnsBuffer : 0;
    }
    if (!block || size == 0)
    {
        if (flags & kOwnsBuffer)
            Platform::Free(block);
        block = nullptr;
        size = 0;
        flags = 0;
    }

    m_buffer.store(block, std::memory_order_relaxed);
    m_size.store(size, std::memory_order_relaxed);
    Mirror(block, size);
    m_offset.store(0, std::memory_order_relaxed);
    m_flags.store(flags, std::memory_order_relaxed);
    m_state.store(0, std::memory_order_release);
    return size;
}

void TempHeap::WaitToRegister()
{
    // The word is exclusive (Init or a rewind is under way) or the live count is full.
    int32_t state = m_state.load(std::memory_order_relaxed);
    for (;;)
    {
        if (state >= 0 && state < kLiveMask)
        {
            if (m_state.compare_exchange_weak(state, state + 1, std::memory_order_acquire, std::memory_order_relaxed))
                return;
        }
        else
        {
            CpuPause();
            state = m_state.load(std::memory_order_relaxed);
        }
    }
}

void TempHeap::SettleRelease(int32_t old)
{
    if (old == 1)
    {
        // Last one out rewinds, unless an allocation registers meanwhile: the swap then
        // fails and the heap stays as it is. Failed allocations come through here too, so a
        // full heap with nothing live is never left unrewound.
        int32_t idle = 0;
        if (m_state.compare_exchange_strong(idle, kExclusive, std::memory_order_acquire, std::memory_order_relaxed))
            Rewind();
        return;
    }
    if (old == kExclusive)
        return; // a stray release during a rewind is wiped by the rewind's final store
    // Nothing was live: a stray or repeated release. Undo it so the count never stays
    // negative; while it is negative only other stray releases, which undo themselves too,
    // change the word.
    m_state.fetch_add(1, std::memory_order_relaxed);
}

void TempHeap::Mirror(uint8_t* block, uint64_t size)
{
    m_base.store(block, std::memory_order_relaxed);
    m_extent.store(size, std::memory_order_relaxed);
    m_limit.store(size < kMaxOffset ? size : kMaxOffset, std::memory_order_relaxed);
}

void TempHeap::Rewind()
{
    m_offset.store(0, std::memory_order_relaxed);
    m_state.store(0, std::memory_order_release);
}

bool TempHeap::Shutdown()
{
    int32_t state = m_state.load(std::memory_order_relaxed);
    for (;;)
    {
        if (state > 0)
            return false;
        if (state == 0 &&
            m_state.compare_exchange_weak(state, kExclusive, std::memory_order_acquire, std::memory_order_relaxed))
            break;
        if (state < 0)
        {
            CpuPause(); // a rewind or Init is finishing
            state = m_state.load(std::memory_order_relaxed);
        }
    }

    if (m_flags.load(std::memory_order_relaxed) & kOwnsBuffer)
        Platform::Free(m_buffer.load(std::memory_order_relaxed));
    m_buffer.store(nullptr, std::memory_order_relaxed);
    Mirror(nullptr, 0);
    m_offset.store(0, std::memory_order_relaxed);
    m_size.store(0, std::memory_order_relaxed);
    m_flags.store(0, std::memory_order_relaxed);
    m_state.store(0, std::memory_order_release);
    return true;
}

void* TempHeapAllocateWithFallback(size_t size, size_t alignment)
{
    // The heap only guarantees 16-byte alignment and takes 32-bit sizes.
    if (alignment <= 16 && size <= UINT32_MAX)
    {
        if (void* block = g_TempHeap.Allocate(static_cast<uint32_t>(size)))
            return block;
    }
    return Platform::AllocateAligned(size, alignment);
}

void TempHeapFreeWithFallback(void* pointer)
{
    if (g_TempHeap.Contains(pointer))
        g_TempHeap.Free(pointer);
    else
        Platform::Free(pointer);
}

void* TempHeapAllocator::Allocate(size_t size, size_t alignment)
{
    return TempHeapAllocateWithFallback(size, alignment);
}

void TempHeapAllocator::Free(void* pointer)
{
    TempHeapFreeWithFallback(pointer);
}

} // namespace Platform

extern "C" __attribute__((visibility("default"))) Platform::TempHeap* EXP_GetTempHeap()
{
    return &Platform::g_TempHeap;
}
