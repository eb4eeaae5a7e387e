#pragma once
// Byte-stream input interface of packages, saved games and variant forms. Reads are
// requests: they may complete without copying (the buffer becomes a view of the stream's
// memory) and may report completion through a callback. Every implementation here
// completes synchronously, so the callback runs inside Read.
#include <cstdint>

namespace Platform
{
class Allocator;
class MemoryBuffer;
} // namespace Platform

namespace Serialization
{
using ReadCompletionFn = void (*)(void* userValue, Platform::MemoryBuffer& buffer);

struct ReadRequest
{
    int64_t m_iPosition = -1; // -1: the stream's current position
    uint64_t m_uiSize = 0;
    uint64_t m_uiAlignment = 0; // 0: none
    void* m_pUserValue = nullptr;
    ReadCompletionFn m_pfnCompletion = nullptr;

    ReadRequest() = default;
    explicit ReadRequest(uint64_t size, int64_t position = -1, uint64_t alignment = 0)
        : m_iPosition(position), m_uiSize(size), m_uiAlignment(alignment)
    {
    }
};

class InputStream
{
public:
    // GetSize of a stream that cannot tell how many bytes it holds (the compressed stream).
    static constexpr uint64_t kUnknownSize = 2147483647;

    virtual ~InputStream();
    virtual bool IsValid() const = 0;
    virtual uint64_t GetSize() const = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual void SetPosition(uint64_t position) = 0;
    // Returns the bytes delivered (also the buffer's used size).
    virtual uint64_t Read(const ReadRequest& request, Platform::MemoryBuffer& buffer, bool forceCopy) = 0;
    // Always copies into destination (at most size bytes); alignment is ignored. Returns the
    // bytes delivered.
    virtual uint64_t ReadInto(const ReadRequest& request, void* destination, uint64_t size);
    // Reads into a buffer made from the allocator; the completion callback receives it and
    // must move the bytes out, the buffer is destroyed afterwards.
    virtual uint64_t ReadAsync(const ReadRequest& request, Platform::Allocator* allocator, uint32_t flags);
    virtual void Sync() {}
    virtual bool WaitForPending(uint32_t /*milliseconds*/) { return true; }
    virtual uint32_t GetPendingCount() const { return 0; }
    virtual bool IsMemoryBacked() const { return false; }
    // A memory-backed source whose bytes the load may change and that nobody reads after it:
    // a package's temp data is then converted where it lies rather than copied first.
    virtual bool LendsWritableMemory() const { return false; }

    // Bytes between the position and the end, when the stream knows its size. Readers of
    // untrusted data use it to refuse counts the stream cannot hold.
    bool GetBytesLeft(uint64_t& left) const;
    // Reads exactly size bytes at the current position; false on a short read.
    bool ReadExact(void* destination, uint64_t size);
    // Moves forward by count bytes on a stream that can seek; false otherwise.
    bool Skip(uint64_t count);
};
} // namespace Serialization
