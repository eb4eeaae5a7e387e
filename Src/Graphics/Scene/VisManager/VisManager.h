#pragma once
// Vises changed from any thread: every change is a message on the poster's worker-slot queue,
// every delete an entry on that slot's delete list, and the owner applies them all once a
// frame (Update): the queues in parallel, one job per queue with messages (a vis posted to
// through two slots takes one message at a time, under its kApplying bit), then the deletes
// on the calling thread, queue by queue. A thread without a slot of its own (a thread outside
// the job pool helping with jobs while it waits, or a manager's thread before the frame's
// thread adopted it) posts to one more queue, shared under a lock. Callers keep a vis by its handle; handles
// live in a pool of fixed chunks, never move, and are reused once their vis is deleted.
#include "Graphics/Scene/VisManager/VisDeleteList.h"
#include "Graphics/Scene/VisManager/VisHandle.h"
#include "Graphics/Scene/VisManager/VisMessageApplier.h"
#include "Graphics/Scene/VisManager/VisMessageQueue.h"
#include "Platform/Jobs/Job.h"
#include "Platform/SpinLock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics
{
class VisManager
{
public:
    static constexpr uint32_t kHandlesPerChunk = 63;
    static constexpr uint32_t kChunkBytes = 4064;

    VisManager() = default;
    ~VisManager() { Release(); }
    VisManager(const VisManager&) = delete;
    VisManager& operator=(const VisManager&) = delete;

    // One queue per worker slot (slot 0 is the calling thread's) and the shared one; starts
    // "VisManagerErrors.log".
    void Init(uint32_t queueCount);
    // The calling thread becomes the one that posts through slot 0 (a manager made on a loading
    // thread is driven from the frame's thread afterwards). Only while no other thread posts there.
    void AdoptOwnerThread();
    // Any thread. Null only when no handle memory could be had (logged).
    VisHandle* RegisterVis(VisRecord& vis);
    // The queue a post through slot goes to: the slot's own, or the shared one (GetQueueCount())
    // for a slot past the end or slot 0 on a thread other than the owner's.
    uint32_t PostingSlot(uint32_t slot) const;
    // Posts a message to the vis of handle; its payload for the caller to fill, or null when
    // dropped for want of memory (counted; one log line at the update). The message's own
    // word holds the handle's generation.
    void* Post(uint32_t slot, VisRef handle, const VisCallbacks& callbacks, uint32_t size,
               const VisSourceLocation& source);
    // Marks the vis for deletion at the next update; nothing for a null handle or one that no
    // longer names the reference's vis.
    void PostDelete(uint32_t slot, const VisDestroyCallback& destroy, VisRef handle, const VisSourceLocation& source);
    // Applies every queue (jobs named jobName in set), waits, then runs every delete. No
    // thread may post meanwhile.
    void Update(uint32_t worker, Platform::JobSet& set, const char* jobName);
    // On, every manager numbers its posts and its updates apply them on the calling thread in
    // that order. Queue by queue in parallel, a vis posted to from two threads gets their
    // messages in whichever order the jobs ran: runs that must show the same pictures take this.
    static void SetAppliesInPostOrder(bool inOrder);
    // One message of queue: false when the rest of the queue must be dropped.
    static bool DispatchMessage(VisMessageQueue& queue, uint32_t worker, VisMessage& message, uint32_t size);
    // Destroys every live vis (its destructor, then delete), without messages; then Clear.
    void DestroyAll();
    // Drops all messages and deletes and empties the handle pool.
    void Clear();
    // Frees the queues, the delete lists and the pool.
    void Release();

    // Every handle that has a vis, chunk by chunk; no thread may register or delete meanwhile.
    template <class Fn> void ForEachHandle(Fn fn)
    {
        for (HandleChunk* chunk = m_pChunks; chunk; chunk = chunk->next)
            for (uint32_t i = 0; i < chunk->used; ++i)
                if (chunk->handles[i].vis)
                    fn(chunk->handles[i]);
    }

    // Worker slots; their queues, then the shared one, are GetQueueTotal().
    uint32_t GetQueueCount() const { return m_uQueueCount; }
    uint32_t GetQueueTotal() const { return m_uQueueCount + 1; }
    VisMessageQueue& GetQueue(uint32_t slot) { return m_Queues[slot]; }
    const VisDeleteList& GetDeletes(uint32_t slot) const { return m_Deletes[slot]; }
    // The job that applies a queue; its descriptor names the last update that added it.
    const Platform::Job& GetQueueJob(uint32_t slot) const { return m_Jobs[slot]; }
    uint32_t GetHandleCount() const { return m_uHandleCount; }
    uint32_t GetAppliedMessages() const { return m_uApplied; }
    // Handles freed by updates since Init.
    uint32_t GetFreedHandles() const { return m_uFreed; }

private:
    struct HandleChunk
    {
        HandleChunk* next;
        uint32_t used;
        uint8_t reserved[20];
        VisHandle handles[kHandlesPerChunk];
    };
    static_assert(sizeof(HandleChunk) == kChunkBytes);
    struct QueueJob final : Platform::Job
    {
        void Execute(int32_t worker) override;
        VisMessageQueue* queue = nullptr;
        uint32_t applied = 0;
    };
    static VisTarget Resolve(void* context, void* target, uint32_t generation);
    // As Resolve, with the vis's lock bit: two queues' jobs may hold messages for one vis.
    static VisTarget ResolveLocked(void* context, void* target, uint32_t generation);
    VisHandle* NewHandle();
    void ApplyInPostOrder(uint32_t worker);
    void RunDeletes(uint32_t worker);
    void CountDropped(const VisSourceLocation& source);
    void LogDropped();

    std::unique_ptr<VisMessageQueue[]> m_Queues;
    std::unique_ptr<VisDeleteList[]> m_Deletes;
    std::unique_ptr<QueueJob[]> m_Jobs;
    uint32_t m_uQueueCount = 0;
    HandleChunk* m_pChunks = nullptr; // newest first
    HandleChunk* m_pSpareChunks = nullptr;
    VisHandle* m_pFree = nullptr;
    uint32_t m_uHandleCount = 0;
    Platform::SpinLock m_Lock;
    Platform::SpinLock m_SharedLock; // the shared queue and delete list
    std::atomic<size_t> m_OwnerThread{0};
    uint32_t m_uApplied = 0;
    uint32_t m_uFreed = 0;
    std::atomic<uint32_t> m_uDropped{0}; // since the last update
    VisSourceLocation m_FirstDropped;
    // Posts numbered while the post order is kept; the messages of an update in that order.
    std::atomic<uint32_t> m_uPostNumber{0};
    struct Posted
    {
        uint32_t number;
        uint32_t queue;
        VisMessage* message;
        uint32_t size;
    };
    std::vector<Posted> m_Posted;
};

} // namespace Graphics
