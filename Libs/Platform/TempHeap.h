// Temp heap: one process-wide, lock-free bump allocator for short-lived scratch memory.
// There is no per-block free: the heap counts live allocations and rewinds to its start
// when the last one is released, so a single long-lived allocation pins the whole block.
//
// The gameplay library reaches the same object through EXP_GetTempHeap and works on its
// fields directly: their order, widths and offsets are fixed (see the static_asserts).
#pragma once

#include "Platform/Allocator.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Platform
{

class TempHeap
{
public:
    static constexpr int32_t kExclusive = INT32_MIN;   // state bit 31: Init or rewind in progress
    static constexpr int32_t kLiveMask = 0x7FFFFFFF;   // state bits 0-30: live allocations
    static constexpr uint32_t kOwnsBuffer = 1;         // flags bit 0
    static constexpr uint64_t kMaxOffset = 0xFFFFFFF0; // the offset is 32-bit

    constexpr TempHeap() = default;
    TempHeap(const TempHeap&) = delete;
    TempHeap& operator=(const TempHeap&) = delete;

    // Waits until no allocation is live, then adopts `buffer` (not owned) or allocates
    // `size` bytes aligned to 4,096 (owned). A block owned from an earlier Init is freed.
    // A caller buffer is trimmed to 16-byte boundaries. Returns the usable size, 0 when
    // allocation failed (the heap is then uninitialised).
    uint64_t Init(uint64_t size, void* buffer);

    // A 16-byte-aligned block of `size` rounded up to 16, or null when the heap is
    // uninitialised or cannot hold it. Allocate(0) returns the block's base, which counts
    // as live and is freed like any other allocation.
    void* Allocate(uint32_t size);

    // Releases one live allocation; the last release rewinds the heap. Null and pointers
    // outside the heap are ignored, and so is a release with nothing live.
    void Free(void* pointer);

    bool Contains(const void* pointer) const;

    // Frees an owned block and clears the heap. While allocations are still live the block
    // is kept (their pointers stay valid) and false is returned.
    bool Shutdown();

    uint32_t GetLiveCount() const
    {
        const int32_t state = m_state.load(std::memory_order_relaxed);
        return static_cast<uint32_t>(state & kLiveMask);
    }

    // Shared layout. state: alone on the first 64-byte line.
    alignas(64) std::atomic<int32_t> m_state{0};
    alignas(64) std::atomic<uint8_t*> m_buffer{nullptr};
    std::atomic<uint32_t> m_offset{0};
    std::atomic<uint64_t> m_size{0};
    std::atomic<uint32_t> m_flags{0};

    // Ours, after the shared fields: the block as Init or Shutdown last set it, on a line of
    // its own that no allocation writes. Contains and Allocate read it there instead of from
    // the line that every allocation's offset bump takes away from the other threads.
    alignas(64) std::atomic<uint8_t*> m_base{nullptr};
    std::atomic<uint64_t> m_extent{0}; // bytes in the block
    std::atomic<uint64_t> m_limit{0};  // where offsets stop: the extent, at most kMaxOffset

private:
    // Registration when the word is exclusive or full: waits, then counts in.
    void WaitToRegister();
    // Counts one allocation out: a single decrement; the rare outcomes (last one out, stray
    // release) are settled out of line.
    void ReleaseOne()
    {
        const int32_t old = m_state.fetch_sub(1, std::memory_order_acq_rel);
        if (old <= 1)
            SettleRelease(old);
    }
    void SettleRelease(int32_t old);
    // With the word held exclusively: back to the start, then open the word again.
    void Rewind();
    void Mirror(uint8_t* block, uint64_t size);
};

// The allocation and release paths are inline: they are the protocol's atomic steps and
// little else, and every scratch buffer of a frame or a job goes through them.
inline void* TempHeap::Allocate(uint32_t size)
{
    // Register as live: the state must be neither exclusive nor full.
    int32_t state = m_state.load(std::memory_order_relaxed);
    do
    {
        if (state < 0 || state >= kLiveMask)
        {
            WaitToRegister();
            break;
        }
    } while (!m_state.compare_exchange_weak(state, state + 1, std::memory_order_acquire, std::memory_order_relaxed));

    uint8_t* const base = m_base.load(std::memory_order_relaxed);
    if (base)
    {
        // 64-bit arithmetic: a size near 4 GiB must not wrap to 0.
        const uint64_t rounded = (uint64_t{size} + 15) & ~uint64_t{15};
        if (rounded == 0)
            return base;
        const uint64_t limit = m_limit.load(std::memory_order_relaxed);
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

inline void TempHeap::Free(void* pointer)
{
    if (Contains(pointer))
        ReleaseOne();
}

inline bool TempHeap::Contains(const void* pointer) const
{
    const uint8_t* base = m_base.load(std::memory_order_relaxed);
    if (!base || !pointer)
        return false;
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    const uintptr_t start = reinterpret_cast<uintptr_t>(base);
    return address >= start && address - start < m_extent.load(std::memory_order_relaxed);
}

// The process-wide heap, zero-initialised before any code runs.
extern constinit TempHeap g_TempHeap;

inline TempHeap& GetTempHeap()
{
    return g_TempHeap;
}

// Takes from the temp heap and falls back to the ordinary heap when it cannot serve.
class TempHeapAllocator final : public Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override;
    void Free(void* pointer) override;
};

void* TempHeapAllocateWithFallback(size_t size, size_t alignment);
void TempHeapFreeWithFallback(void* pointer);

// Stateless form that containers name as a template argument.
template <int PoolType, int Tag> struct StaticTempHeapFallbackAllocator
{
    static constexpr int kPoolType = PoolType;
    static constexpr int kTag = Tag;
    static constexpr const char* kTypeNameFormat = "Platform::StaticTempHeapFallbackAllocator<%i, %i>";

    static void* Allocate(size_t size, size_t alignment = 16) { return TempHeapAllocateWithFallback(size, alignment); }
    static void Free(void* pointer) { TempHeapFreeWithFallback(pointer); }
};

} // namespace Platform

extern "C" __attribute__((visibility("default"))) Platform::TempHeap* EXP_GetTempHeap();
