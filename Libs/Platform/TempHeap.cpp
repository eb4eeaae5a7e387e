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
static_assert(alignof(TempHeap) == 64 && sizeof(TempHeap) == 128);

constinit TempHeap g_TempHeap;

uint64_t TempHeap::Init(uint64_t size, void* buffer)
{
    // Take the state word exclusively once nothing is live.
    int32_t expected = 0;
    while (!m_state.compare_exchange_weak(expected, kExclusive, std::memory_order_acquire,
                                          std::memory_order_relaxed))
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
    m_offset.store(0, std::memory_order_relaxed);
    m_flags.store(flags, std::memory_order_relaxed);
    m_state.store(0, std::memory_order_release);
    return size;
}

void* TempHeap::Allocate(uint32_t size)
{
    // Register as live: the state must be neither exclusive nor full.
    int32_t state = m_state.load(std::memory_order_relaxed);
    for (;;)
    {
        if (state >= 0 && state < kLiveMask)
        {
            if (m_state.compare_exchange_weak(state, state + 1, std::memory_order_acquire,
                                              std::memory_order_relaxed))
                break;
        }
        else
        {
            CpuPause();
            state = m_state.load(std::memory_order_relaxed);
        }
    }

    uint8_t* const base = m_buffer.load(std::memory_order_relaxed);
    if (base)
    {
        // 64-bit arithmetic: a size near 4 GiB must not wrap to 0.
        const uint64_t rounded = (uint64_t{size} + 15) & ~uint64_t{15};
        if (rounded == 0)
            return base;
        uint64_t limit = m_size.load(std::memory_order_relaxed);
        if (limit > kMaxOffset)
            limit = kMaxOffset;
        uint32_t offset = m_offset.load(std::memory_order_relaxed);
        while (offset + rounded <= limit)
        {
            if (m_offset.compare_exchange_weak(offset, static_cast<uint32_t>(offset + rounded),
                                               std::memory_order_relaxed, std::memory_order_relaxed))
                return base + offset;
        }
    }

    // Nothing handed out: do not stay counted, or Init would wait forever.
    ReleaseOne();
    return nullptr;
}

void TempHeap::Free(void* pointer)
{
    if (pointer && Contains(pointer))
        ReleaseOne();
}

void TempHeap::ReleaseOne()
{
    int32_t state = m_state.load(std::memory_order_relaxed);
    for (;;)
    {
        if (state <= 0)
            return; // nothing live: a stray or repeated release
        if (state == 1)
        {
            // Last one out rewinds, taking the word straight from 1 to exclusive; when an
            // allocation registers meanwhile the swap fails and this becomes a plain release.
            // Failed allocations come through here too, so a full heap with nothing live is
            // never left unrewound.
            if (m_state.compare_exchange_weak(state, kExclusive, std::memory_order_acq_rel,
                                              std::memory_order_relaxed))
            {
                m_offset.store(0, std::memory_order_relaxed);
                m_state.store(0, std::memory_order_release);
                return;
            }
        }
        else if (m_state.compare_exchange_weak(state, state - 1, std::memory_order_acq_rel,
                                               std::memory_order_relaxed))
        {
            return;
        }
    }
}

bool TempHeap::Contains(const void* pointer) const
{
    const uint8_t* base = m_buffer.load(std::memory_order_relaxed);
    if (!base || !pointer)
        return false;
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    const uintptr_t start = reinterpret_cast<uintptr_t>(base);
    return address >= start && address - start < m_size.load(std::memory_order_relaxed);
}

bool TempHeap::Shutdown()
{
    int32_t state = m_state.load(std::memory_order_relaxed);
    for (;;)
    {
        if (state > 0)
            return false;
        if (state == 0 && m_state.compare_exchange_weak(state, kExclusive, std::memory_order_acquire,
                                                        std::memory_order_relaxed))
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
