/*
 * Collects changes and deletions of vises per worker slot and carries them out together. Post and
 * PostDelete pick a slot through PostingSlot and lock only for the shared last one. Update applies
 * the messages, as parallel jobs or in post order on the calling thread, and then runs the
 * deletes, so no vis is freed while a queue's job still works on it. Handles come from chunks and
 * a free list under m_Lock, and their generation ties a message to one vis. Init must precede any
 * post, since it makes the queues.
 */
#include "Graphics/Scene/VisManager/VisManager.h"

#include "Platform/Jobs/JobManager.h"
#include "Platform/Log.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <new>
#include <thread>

namespace Graphics
{
namespace
{
constexpr const char* kNullJobName = "<Null Job Name>";
std::atomic<bool> g_inPostOrder{false};

size_t ThisThread()
{
    return std::hash<std::thread::id>{}(std::this_thread::get_id());
}

const char* FileOf(const VisSourceLocation& source)
{
    return source.file ? source.file : "";
}
} // namespace

void VisHandle::Execute(int32_t worker)
{
    // On a freed handle the union holds nextFree, so a non-null owner proves nothing by itself;
    // the null vis is what stops the call.
    if (owner && vis)
        owner->ExecuteVisJob(*vis, worker);
}

void VisManager::QueueJob::Execute(int32_t worker)
{
    applied =
        ApplyVisHandleMessages(*queue, static_cast<uint32_t>(worker), &VisManager::ResolveLocked, nullptr).applied;
}

VisTarget VisManager::Resolve(void*, void* target, uint32_t generation)
{
    const auto* handle = static_cast<const VisHandle*>(target);
    VisRecord* vis = handle->vis;
    if (!vis || handle->generation != generation)
        return {VisTargetState::Gone, nullptr};
    // The flag is read when the message is applied, not when it was posted, so messages posted
    // before the delete in the same update are skipped too.
    if (vis->flags.load(std::memory_order_relaxed) & VisRecord::kDeletePending)
        return {VisTargetState::Deleting, vis};
    return {VisTargetState::Live, vis};
}

VisTarget VisManager::ResolveLocked(void* context, void* target, uint32_t generation)
{
    VisTarget resolved = Resolve(context, target, generation);
    if (resolved.state == VisTargetState::Live)
    {
        // Only a live target carries the lock word, because the applier skips the other states
        // without touching the vis.
        resolved.lockWord = &static_cast<VisRecord*>(resolved.vis)->flags;
        resolved.lockBit = VisRecord::kApplying;
    }
    return resolved;
}

void VisManager::Init(uint32_t queueCount)
{
    Release();
    // There is at least one worker slot, and GetQueueTotal adds the shared one: Init(0) makes two
    // queues, Init(4) makes five.
    m_uQueueCount = queueCount ? queueCount : 1;
    m_Queues = std::make_unique<VisMessageQueue[]>(GetQueueTotal());
    m_Deletes = std::make_unique<VisDeleteList[]>(GetQueueTotal());
    m_Jobs = std::make_unique<QueueJob[]>(GetQueueTotal());
    for (uint32_t i = 0; i < GetQueueTotal(); ++i)
    {
        m_Jobs[i].queue = &m_Queues[i];
        m_Jobs[i].m_descriptor = {kNullJobName, 0};
    }
    m_OwnerThread = ThisThread();
    Platform::LogWrite(kVisManagerErrorsLog, " ");
}

VisHandle* VisManager::NewHandle()
{
    if (!m_pChunks || m_pChunks->used == kHandlesPerChunk)
    {
        HandleChunk* chunk = m_pSpareChunks;
        if (chunk)
            m_pSpareChunks = chunk->next;
        else if (!(chunk = static_cast<HandleChunk*>(::operator new(sizeof(HandleChunk), std::nothrow))))
            return nullptr;
        chunk->next = m_pChunks;
        chunk->used = 0;
        m_pChunks = chunk;
    }
    // Counts handles carved from chunks, not live vises: reuse through m_pFree does not raise it
    // and a delete does not lower it.
    ++m_uHandleCount;
    // Chunk memory is raw, so a handle is constructed as it is taken. That makes used the exact
    // number of handles Clear has to destroy.
    return new (&m_pChunks->handles[m_pChunks->used++]) VisHandle();
}

VisHandle* VisManager::RegisterVis(VisRecord& vis)
{
    VisHandle* handle = nullptr;
    {
        // The lock covers just the free list and the chunks. Once taken, the handle belongs to
        // this thread, so it is filled in after the lock is let go.
        std::lock_guard guard(m_Lock);
        handle = m_pFree;
        if (handle)
            m_pFree = handle->nextFree;
        else
            handle = NewHandle();
    }
    if (!handle)
    {
        Platform::LogLinePrintf(kVisManagerErrorsLog, " No memory for a vis handle.\r\n");
        return nullptr;
    }
    handle->m_descriptor = {kNullJobName, 0};
    // Also wipes the free-list link, which shares this storage; otherwise Execute would take the
    // next free handle for an owner.
    handle->owner = nullptr;
    handle->vis = &vis;
    // A new handle goes from 0 to 1 here, its delete makes it 2 and its next registration 3, so a
    // message posted with 1 matches neither the freed handle nor the new vis.
    ++handle->generation;
    vis.handle = handle;
    vis.flags.store(0, std::memory_order_relaxed);
    return handle;
}

void VisManager::AdoptOwnerThread()
{
    m_OwnerThread = ThisThread();
}

uint32_t VisManager::PostingSlot(uint32_t slot) const
{
    // With four worker slots, slot 2 stays 2, slot 7 becomes 4 (the shared queue), and slot 0
    // becomes 4 on any thread but the owner's. The slot's own queue is used without a lock, so two
    // threads must not post through one slot at once.
    if (slot < m_uQueueCount && (slot != 0 || ThisThread() == m_OwnerThread))
        return slot;
    return m_uQueueCount;
}

void VisManager::CountDropped(const VisSourceLocation& source)
{
    // fetch_add returns the old count, so it is the poster moving it from 0 that records its
    // source for the log line.
    if (m_uDropped.fetch_add(1, std::memory_order_relaxed) == 0)
        m_FirstDropped = source;
}

void VisManager::LogDropped()
{
    const uint32_t dropped = m_uDropped.exchange(0, std::memory_order_relaxed);
    if (dropped != 0)
        Platform::LogLinePrintf(kVisManagerErrorsLog,
                                " No memory for %u vis messages; the first dropped at: %s(%u)\r\n", dropped,
                                FileOf(m_FirstDropped), m_FirstDropped.line);
}

void* VisManager::Post(uint32_t slot, VisRef handle, const VisCallbacks& callbacks, uint32_t size,
                       const VisSourceLocation& source)
{
    const uint32_t own = PostingSlot(slot);
    // A stale reference's message carries its own generation, so the update drops it.
    const uint32_t generation = handle.generation;
    void* payload = nullptr;
    if (own != m_uQueueCount)
        payload = m_Queues[own].Allocate(callbacks, handle, size, source, generation);
    else
    {
        // The payload is filled after the lock is let go: no later post writes inside it.
        std::lock_guard guard(m_SharedLock);
        payload = m_Queues[own].Allocate(callbacks, handle, size, source, generation);
    }
    // In post order mode the message takes the next number in its header, found by stepping back
    // from the payload. A dropped post uses up no number.
    if (!payload)
        CountDropped(source);
    else if (g_inPostOrder.load(std::memory_order_relaxed))
        reinterpret_cast<VisMessage*>(static_cast<char*>(payload) - kVisMessageHeaderBytes)->reserved =
            m_uPostNumber.fetch_add(1, std::memory_order_relaxed);
    return payload;
}

void VisManager::PostDelete(uint32_t slot, const VisDestroyCallback& destroy, VisRef handle,
                            const VisSourceLocation& source)
{
    if (!handle || !handle.IsCurrent())
        return;
    VisRecord* vis = handle->vis;
    // A reference made from a bare handle copies its present generation, so one made from a freed
    // handle passes IsCurrent; the missing vis is caught here.
    if (!vis)
    {
        Platform::LogLinePrintf(kVisManagerErrorsLog, " Delete of invalid Vis handle at: %s(%u)\r\n", FileOf(source),
                                source.line);
        return;
    }
    // A second delete in the same update is dropped quietly, as a second destroy message is.
    // Atomic, so two threads deleting one vis still delete it once.
    if (vis->flags.fetch_or(VisRecord::kDeletePending, std::memory_order_acq_rel) & VisRecord::kDeletePending)
        return;
    const uint32_t own = PostingSlot(slot);
    bool kept = false;
    if (own != m_uQueueCount)
        kept = m_Deletes[own].Append({handle, destroy, source});
    else
    {
        std::lock_guard guard(m_SharedLock);
        kept = m_Deletes[own].Append({handle, destroy, source});
    }
    // A delete that is not kept leaves the vis live rather than half deleted.
    if (!kept)
    {
        vis->flags.fetch_and(~VisRecord::kDeletePending, std::memory_order_acq_rel);
        CountDropped(source);
    }
}

// Resolves without the lock bit, so no queue job may be applying to the same vis meanwhile. The
// counts are discarded.
bool VisManager::DispatchMessage(VisMessageQueue& queue, uint32_t worker, VisMessage& message, uint32_t size)
{
    VisApplyCounts counts;
    return DispatchVisMessage(queue, worker, message, size, &VisManager::Resolve, nullptr, counts);
}

void VisManager::SetAppliesInPostOrder(bool inOrder)
{
    g_inPostOrder.store(inOrder, std::memory_order_relaxed);
}

void VisManager::ApplyInPostOrder(uint32_t worker)
{
    m_Posted.clear();
    for (uint32_t i = 0; i < GetQueueTotal(); ++i)
    {
        const VisMessageQueue& queue = m_Queues[i];
        VisMessage* message = queue.Head().next;
        uint32_t size = queue.Head().nextSize;
        // A message whose guard is gone is kept (its dispatch names it) but not followed.
        for (; message && queue.Holds(message, kVisMessageHeaderBytes); message = message->next)
        {
            // A message's size is stored in the link leading to it, first the queue head and then
            // the previous message, so size is carried along the walk.
            m_Posted.push_back({message->reserved, i, message, size});
            if (message->guard != kVisMessageGuard)
                break;
            size = message->nextSize;
        }
    }
    // If queue 0 holds numbers 1 and 4 and queue 1 holds 2 and 3, the queues are visited 0, 1, 1,
    // 0. Equal numbers keep queue order.
    std::stable_sort(m_Posted.begin(), m_Posted.end(),
                     [](const Posted& a, const Posted& b) { return a.number < b.number; });
    // A corrupt message drops the rest of its queue, as a queue's job would.
    std::vector<bool> cut(GetQueueTotal(), false);
    for (const Posted& posted : m_Posted)
    {
        if (cut[posted.queue])
            continue;
        VisApplyCounts counts;
        if (!DispatchVisMessage(m_Queues[posted.queue], worker, *posted.message, posted.size, &VisManager::Resolve,
                                nullptr, counts))
            cut[posted.queue] = true;
        m_uApplied += counts.applied;
    }
    // These entries point into the queues' memory, so they are dropped before the queues are
    // reset.
    m_Posted.clear();
    for (uint32_t i = 0; i < GetQueueTotal(); ++i)
        m_Queues[i].Reset();
}

void VisManager::Update(uint32_t worker, Platform::JobSet& set, const char* jobName)
{
    if (g_inPostOrder.load(std::memory_order_relaxed))
    {
        ApplyInPostOrder(worker);
        RunDeletes(worker);
        LogDropped();
        return;
    }
    const Platform::JobDescriptor descriptor = {jobName ? jobName : kNullJobName, uint64_t{18} << 32};
    bool added = false;
    for (uint32_t i = 0; i < GetQueueTotal(); ++i)
    {
        // Cleared for empty queues as well: the sum below covers all jobs, and a queue skipped
        // this time would otherwise add its last count again.
        m_Jobs[i].applied = 0;
        if (m_Queues[i].IsEmpty())
            continue;
        Platform::JobManager::AddJob(&m_Jobs[i], &set, descriptor);
        added = true;
    }
    if (added)
        Platform::JobManager::Wait(&set);
    for (uint32_t i = 0; i < GetQueueTotal(); ++i)
        m_uApplied += m_Jobs[i].applied;
    // Must follow the wait, because the destroy callbacks end vises that the jobs' messages were
    // still using.
    RunDeletes(worker);
    LogDropped();
}

void VisManager::RunDeletes(uint32_t worker)
{
    for (uint32_t i = 0; i < GetQueueTotal(); ++i)
    {
        VisDeleteList& deletes = m_Deletes[i];
        if (deletes.IsEmpty())
            continue;
        // Freed handles are pushed onto the list RegisterVis pops from, hence the lock. It is held
        // through the destroy callbacks, so a callback must not register a vis.
        std::lock_guard guard(m_Lock);
        deletes.ForEach([&](const VisDeleteEntry& entry) {
            VisHandle* handle = entry.handle;
            if (!handle->vis)
            {
                Platform::LogLinePrintf(
                    kVisManagerErrorsLog,
                    " CORRUPTION! vis handle found during delete message processing.  Message sent from: %s(%u)\r\n",
                    FileOf(entry.source), entry.source.line);
                return;
            }
            VisRecord* vis = handle->vis;
            if (entry.callback.function)
                entry.callback.function(entry.callback.object, worker, vis, entry.source);
            // The handle lets go of its vis and changes generation before it joins the free list,
            // so references still held to it go stale. Writing nextFree then replaces the owner.
            handle->vis = nullptr;
            ++handle->generation;
            handle->nextFree = m_pFree;
            m_pFree = handle;
            ++m_uFreed;
        });
        deletes.Reset();
    }
}

void VisManager::DestroyAll()
{
    for (HandleChunk* chunk = m_pChunks; chunk; chunk = chunk->next)
        for (uint32_t i = 0; i < chunk->used; ++i)
            if (VisRecord* vis = chunk->handles[i].vis)
            {
                // Cleared before the delete, so a destructor that looks through its handle finds
                // no vis. No lock is taken: other threads must not register or post here.
                chunk->handles[i].vis = nullptr;
                delete vis;
            }
    Clear();
}

void VisManager::Clear()
{
    // Before Init and after Release there are no queues, yet GetQueueTotal still returns 1, so the
    // pointer has to be tested. Vises are not destroyed here; DestroyAll does that first.
    for (uint32_t i = 0; m_Queues && i < GetQueueTotal(); ++i)
    {
        m_Queues[i].Reset();
        m_Deletes[i].Reset();
    }
    while (m_pChunks)
    {
        HandleChunk* chunk = m_pChunks;
        m_pChunks = chunk->next;
        for (uint32_t i = 0; i < chunk->used; ++i)
            chunk->handles[i].~VisHandle();
        chunk->next = m_pSpareChunks;
        m_pSpareChunks = chunk;
    }
    // The free list ran through the handles just destroyed; keeping it would let RegisterVis hand
    // one of them out.
    m_pFree = nullptr;
    m_uHandleCount = 0;
}

void VisManager::Release()
{
    // Clear moves every chunk to the spare chain with its handles destroyed, so the loop below has
    // one chain to walk and only raw memory to give back.
    Clear();
    while (m_pSpareChunks)
    {
        HandleChunk* chunk = m_pSpareChunks;
        m_pSpareChunks = chunk->next;
        ::operator delete(chunk);
    }
    m_Jobs.reset();
    m_Deletes.reset();
    m_Queues.reset();
    m_uQueueCount = 0;
}

} // namespace Graphics
