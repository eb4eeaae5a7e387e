#pragma once
// Per-thread-slot queue of vis messages. A job never writes a vis record directly: it appends
// a message to the queue of its own worker slot, and the system that owns the queues applies
// them all in one pass between frames. Each message is a 64-byte header, the payload rounded
// up to 16 bytes and a 64-byte tail whose first word is the footer guard; messages are bumped
// out of 4 KB-granular chunks that are recycled every frame. A queue is written by one thread
// only, so appending takes no lock.
#include "Types/ChunkAllocator.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace Graphics
{

// Where a message was posted; quoted by the applier's error lines.
struct VisSourceLocation
{
    const char* file = nullptr;
    uint32_t line = 0;
    uint32_t reserved = 0;
};
static_assert(sizeof(VisSourceLocation) == 16);

#define VIS_SOURCE_LOCATION                                                                                            \
    ::Graphics::VisSourceLocation                                                                                      \
    {                                                                                                                  \
        __FILE__, static_cast<uint32_t>(__LINE__), 0                                                                   \
    }

using VisApplyFunction = void (*)();
// Calls the (type-erased) apply function; every message names one.
using VisInvoke = void (*)(VisApplyFunction apply, uint32_t worker, void* target, void* payload, uint32_t size,
                           const VisSourceLocation* source);
using VisApply3 = void (*)(uint32_t worker, void* target, void* payload);
using VisApply5 = void (*)(uint32_t worker, void* target, void* payload, uint32_t size,
                           const VisSourceLocation* source);

void VisInvokeApply3(VisApplyFunction apply, uint32_t worker, void* target, void* payload, uint32_t size,
                     const VisSourceLocation* source);
// Copies the source location to its own stack before the call.
void VisInvokeApply5(VisApplyFunction apply, uint32_t worker, void* target, void* payload, uint32_t size,
                     const VisSourceLocation* source);

struct VisCallbacks
{
    VisApplyFunction apply = nullptr;
    VisInvoke invoke = nullptr;
};
VisCallbacks MakeVisCallbacks(VisApply3 apply);
VisCallbacks MakeVisCallbacks(VisApply5 apply);

inline constexpr uint32_t kVisMessageGuard = 0x0BADBAD0u;
inline constexpr uint32_t kVisMessageHeaderBytes = 64;
inline constexpr uint32_t kVisMessageTailBytes = 64;

struct alignas(16) VisMessage
{
    uint32_t guard;
    uint32_t extra; // the poster's own word, 0 for model vis messages
    void* target;
    VisApplyFunction apply;
    VisInvoke invoke;
    VisMessage* next;
    VisSourceLocation source;
    uint32_t nextSize; // payload bytes of the message next points to
    uint32_t reserved;

    void* Payload() { return reinterpret_cast<char*>(this) + kVisMessageHeaderBytes; }
};
static_assert(sizeof(VisMessage) == kVisMessageHeaderBytes);
static_assert(offsetof(VisMessage, target) == 8 && offsetof(VisMessage, next) == 32);
static_assert(offsetof(VisMessage, source) == 40 && offsetof(VisMessage, nextSize) == 56);

constexpr uint64_t VisPayloadArea(uint64_t size)
{
    return (size + 15) & ~uint64_t(15);
}
// Bytes a message with this payload takes in its chunk.
constexpr uint64_t VisMessageBytes(uint64_t size)
{
    return kVisMessageHeaderBytes + VisPayloadArea(size) + kVisMessageTailBytes;
}

class VisMessageQueue
{
public:
    VisMessageQueue();
    ~VisMessageQueue() { Release(); }
    VisMessageQueue(const VisMessageQueue&) = delete;
    VisMessageQueue& operator=(const VisMessageQueue&) = delete;

    // Appends a message and returns its payload (16-aligned, uninitialised), to be filled
    // before anything else is appended; null only when no memory could be had. Inline: a
    // post is a bump of the offset and the header's stores, and a call costs as much again.
    void* Allocate(const VisCallbacks& callbacks, void* target, uint32_t size, const VisSourceLocation& source,
                   uint32_t extra = 0);

    // The sentinel whose link fields lead to the first message.
    const VisMessage& Head() const { return m_Head; }
    const VisMessage* Tail() const { return reinterpret_cast<const VisMessage*>(m_uTail); }
    bool IsEmpty() const { return m_Head.next == nullptr; }

    // True when bytes from p lie inside memory the queue handed out; the applier reads no
    // message that fails this.
    bool Holds(const void* p, uint64_t bytes) const;

    // Forgets every message; the chunks are kept for the next frame.
    void Reset();
    // Forgets every message and frees the chunks.
    void Release();

    const Types::ChunkAllocator& Chunks() const { return m_Chunks; }

private:
    // Makes current a chunk with room for need bytes and returns where the message goes (the
    // caller moves the cursor past it); null when none could be had.
    uintptr_t TakeChunk(uint64_t need);

    // The bump cursor, the end of the current chunk (both 0 before the first message after a
    // reset) and the last message. Addresses as integers: no store a post makes (pointers,
    // 32-bit words) can alias them, so posts in a loop keep them in registers. The chunk
    // allocator's own offset is brought up to date only when chunks change.
    uintptr_t m_uCursor = 0;
    uintptr_t m_uLimit = 0;
    uintptr_t m_uTail = 0;
    Types::ChunkAllocator m_Chunks;
    VisMessage m_Head;
    // Makes room for more entries in the chunk order; out of line, so the chunk change itself
    // saves no registers.
    void GrowChunkOrder();

    // The chunks messages were bumped from, in order (the first m_uChunkCount entries), and
    // where Holds last found one. The vector only grows: a reset just drops the count.
    std::vector<const Types::ChunkAllocator::Chunk*> m_ChunkOrder;
    size_t m_uChunkCount = 0;
    mutable size_t m_uLastChunk = 0;
};

inline void* VisMessageQueue::Allocate(const VisCallbacks& callbacks, void* target, uint32_t size,
                                       const VisSourceLocation& source, uint32_t extra)
{
    uintptr_t at = m_uCursor;
    const uint64_t need = VisMessageBytes(size);
    if (need > m_uLimit - at) [[unlikely]]
    {
        at = TakeChunk(need);
        if (!at)
            return nullptr;
    }

    char* bytes = reinterpret_cast<char*>(at);
    auto* message = new (bytes)
        VisMessage{kVisMessageGuard, extra, target, callbacks.apply, callbacks.invoke, nullptr, source, 0, 0};
    // A typed store, not a byte copy: a byte store may alias anything, the queue included.
    new (bytes + kVisMessageHeaderBytes + VisPayloadArea(size)) uint32_t(kVisMessageGuard);

    auto* tail = reinterpret_cast<VisMessage*>(m_uTail);
    tail->nextSize = size;
    tail->next = message;
    m_uTail = at;
    m_uCursor = at + need;
    return message->Payload();
}

// One queue per job-manager thread, indexed by the worker index; slot 0 belongs to the
// thread that called Init (the world view's update thread).
class VisMessageQueues
{
public:
    void Init(uint32_t count);
    void Release();
    uint32_t GetCount() const { return m_uCount; }
    // The queue of the calling thread's slot; an index past the end is a programming error
    // (asserted in debug builds) and falls back to slot 0.
    VisMessageQueue& ForWorker(uint32_t worker);
    VisMessageQueue& Slot(uint32_t index) { return m_Queues[index]; }

private:
    std::unique_ptr<VisMessageQueue[]> m_Queues;
    uint32_t m_uCount = 0;
    size_t m_OwnerThread = 0; // hash of the slot-0 thread's id, for the debug check
};

} // namespace Graphics
