#pragma once
// Byte ring for one producer (the network thread) and one consumer (the user). The free
// count is the only word both touch; each side changes it by compare-and-swap after moving
// its bytes, so the bytes are handed over with it.
#include <atomic>
#include <cstdint>

namespace Platform
{
class Allocator;
}

namespace Network
{

class RingBuffer
{
public:
    // capacity 0 or an allocation failure leaves an empty ring of capacity 0.
    RingBuffer(uint64_t capacity, Platform::Allocator* allocator);
    ~RingBuffer();
    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    // Producer: copies min(count, free) bytes; returns how many.
    uint64_t Write(const void* bytes, uint64_t count);
    // Consumer: copies min(max, used) bytes to dst (null skips the copy). Read consumes
    // them, Peek leaves them. Returns how many.
    uint64_t Read(void* dst, uint64_t max);
    uint64_t Peek(void* dst, uint64_t max) const;
    // Neither side may run at the same time.
    void Reset();

    uint64_t Free() const { return static_cast<uint64_t>(m_iFree.load(std::memory_order_acquire)); }
    uint64_t Used() const { return m_uiCapacity - Free(); }
    uint64_t Capacity() const { return m_uiCapacity; }

private:
    void AddFree(int64_t delta);

    std::atomic<int64_t> m_iFree{0};
    uint64_t m_uiReadIndex = 0;  // consumer's
    uint64_t m_uiWriteIndex = 0; // producer's
    uint64_t m_uiCapacity = 0;
    uint8_t* m_pData = nullptr;
    Platform::Allocator* m_pAllocator = nullptr;
};

} // namespace Network
