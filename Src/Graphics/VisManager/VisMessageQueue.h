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

#define VIS_SOURCE_LOCATION ::Graphics::VisSourceLocation{__FILE__, static_cast<uint32_t>(__LINE__), 0}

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
    const VisMessage* Tail() const { return m_pTail; }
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
    // Makes current a chunk with room for need bytes; null when none could be had.
    char* TakeChunk(uint64_t need);

    Types::ChunkAllocator m_Chunks;
    VisMessage m_Head;
    VisMessage* m_pTail;
    // The chunks messages were bumped from, in order, and where Holds last found one.
    std::vector<const Types::ChunkAllocator::Chunk*> m_ChunkOrder;
    mutable size_t m_uLastChunk = 0;
};

inline void* VisMessageQueue::Allocate(const VisCallbacks& callbacks, void* target, uint32_t size,
                                       const VisSourceLocation& source, uint32_t extra)
{
    const uint64_t offset = (m_Chunks.m_nOffset + 15) & ~uint64_t(15);
    const uint64_t need = VisMessageBytes(size);
    char* bytes;
    if (offset + need <= m_Chunks.m_nCapacity) [[likely]]
    {
        bytes = reinterpret_cast<char*>(m_Chunks.m_pUsed) + offset;
        m_Chunks.m_nOffset = offset + need;
    }
    else if (!(bytes = TakeChunk(need)))
        return nullptr;

    auto* message = reinterpret_cast<VisMessage*>(bytes);
    message->guard = kVisMessageGuard;
    message->extra = extra;
    message->target = target;
    message->apply = callbacks.apply;
    message->invoke = callbacks.invoke;
    message->next = nullptr;
    message->source = source;
    message->nextSize = 0;
    message->reserved = 0;
    const uint32_t footer = kVisMessageGuard;
    std::memcpy(bytes + kVisMessageHeaderBytes + VisPayloadArea(size), &footer, sizeof(footer));

    m_pTail->nextSize = size;
    m_pTail->next = message;
    m_pTail = message;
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
