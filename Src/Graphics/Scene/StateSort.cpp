/*
 * Gathers draw items into chains of draw lists, one chain per worker slot, sorts them in jobs and
 * records them into command streams. Lists circulate: MergeThreadLists moves the slot chains onto
 * a shared free list and hands one list back to each slot, and AllocateNode takes spares from it
 * while producers run. Both recording calls wait for the job set before they walk the chains.
 * Recording leaves the chains in place, so several passes can draw the same sorted items until the
 * next merge.
 */
#include "Graphics/Scene/StateSort.h"

#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Renderer.h"
#include "Graphics/RendererLog.h"
#include "Platform/Jobs/JobManager.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Graphics
{
namespace
{
constexpr const char* kNullJobName = "<Null Job Name>";
constexpr Platform::JobDescriptor kSortJob = {"StateSortJob", uint64_t{5} << 32};

// The link is read and cleared before the release, because the list may not be touched afterwards.
// A null chain does nothing.
void ReleaseChain(DrawList* list)
{
    while (list)
    {
        DrawList* next = list->m_next;
        list->m_next = nullptr;
        Renderer::ReleaseCommandStreamNode(list);
        list = next;
    }
}

// The descriptor borrows the target and viewport arrays of pass, so pass must outlive every use of
// it.
CommandSetDesc SetDescOf(const StateSortPassDesc& pass, bool withVariant)
{
    CommandSetDesc desc{};
    desc.pipelineTemplate = pass.pipeline;
    desc.targetCount = pass.targetCount;
    desc.targets = pass.targets;
    desc.depthTarget = pass.depthTarget;
    // One nonzero float is enough to hand the viewport on; six zeros give a null pointer instead.
    bool wholeTarget = true;
    for (float value : pass.viewport)
        wholeTarget = wholeTarget && value == 0.0f;
    desc.viewport = wholeTarget ? nullptr : pass.viewport;
    desc.flags = pass.flags;
    // The stream's set keeps one byte of state; the pass variant has no field there.
    if (withVariant)
        desc.reserved = pass.stateByte;
    return desc;
}

void BindPassResources(CommandStream& stream, const StateSortPassDesc& pass)
{
    // Both arrays are tested along with the count, so a count without its arrays binds nothing.
    for (uint32_t i = 0; i < pass.bindingCount && pass.bindingSlots && pass.bindingHandles; ++i)
        stream.SetResource(pass.bindingSlots[i], pass.bindingHandles[i]);
}

void RecordLists(CommandStream& stream, const StateSortSlot& slot, const StateSortPassDesc& pass)
{
    for (DrawList* list = slot.head; list; list = list->m_next)
        stream.AddNodeDraws(list->GetSlot(), pass.itemFilter, pass.viewMask);
}

// A set that ends with kNoRecord has nothing to submit and is passed over.
void EndAndSubmit(CommandStream& stream)
{
    const uint32_t set = stream.EndCommandSet();
    if (set != kNoRecord)
        stream.Submit(set);
}
} // namespace

// Runs on a job thread and touches only the chain of its own slot. Each list is sorted by itself,
// so the order holds within a list and not across the chain.
void StateSortJob::Execute(int32_t)
{
    for (DrawList* list = slot->head; list; list = list->m_next)
        list->SortDraws();
}

DrawList* StateSort::NewList() const
{
    return Renderer::CreateCommandStreamNode(CommandStreamNodeDesc{m_uItemCapacity, m_uConstantBytes, 0});
}

StateSort* StateSort::Create(const StateSortDesc& desc, uint32_t worker)
{
    static RendererLog::Site s_failed;
    // Zero slots count as one. More than 0xFFFF would not fit the 16-bit slot count, so that case
    // takes the same exit as a failed allocation.
    const uint32_t slots = desc.slotCount == 0 ? 1 : desc.slotCount;
    // Four slots need 64 + 4 * 128 = 576 bytes, a multiple of the 64-byte alignment as
    // aligned_alloc expects.
    const size_t bytes = sizeof(StateSort) + sizeof(StateSortSlot) * slots;
    void* block = slots <= 0xFFFF ? std::aligned_alloc(64, bytes) : nullptr;
    if (!block)
    {
        RendererLog::Counted(s_failed, "Error: StateSort: no memory for %u slots.", slots);
        return nullptr;
    }
    std::memset(block, 0, bytes);
    auto* sort = new (block) StateSort();
    sort->m_uSlotCount = static_cast<uint16_t>(slots);
    sort->m_uItemCapacity = static_cast<uint16_t>(desc.itemCapacity);
    sort->m_uConstantBytes = desc.constantBytes;
    StateSortSlot* records = sort->Slots();
    bool complete = true;
    for (uint32_t i = 0; i < slots; ++i)
    {
        StateSortSlot& slot = *new (&records[i]) StateSortSlot();
        slot.job.m_descriptor = {kNullJobName, 0};
        // The slots never move inside the block, so the job can keep a plain pointer to the slot
        // that holds it.
        slot.job.slot = &slot;
        slot.head = slot.tail = sort->NewList();
        if (desc.commandSets != 0)
            slot.stream = CommandStream::Create(
                CommandStreamDesc{0, desc.itemCapacity, 0, 0, desc.commandSets, 0, desc.recordTableSize, 0, 0}, worker);
        // A failure is only noted here. The loop goes on so that every slot is constructed by the
        // time Destroy walks them all.
        complete = complete && slot.head && (desc.commandSets == 0 || slot.stream);
        for (uint32_t extra = 1; extra < desc.listsPerSlot && slot.tail; ++extra)
        {
            DrawList* list = sort->NewList();
            if (!list)
                break; // a spare less; the free list grows on demand
            slot.tail->m_next = list;
            slot.tail = list;
        }
    }
    if (!complete)
    {
        RendererLog::Counted(s_failed, "Error: StateSort: could not create the draw lists or streams of %u slots.",
                             slots);
        sort->Destroy();
        return nullptr;
    }
    // Turns the chains just built into spares: four slots with three lists each put twelve on the
    // free list, take one back per slot and leave eight.
    sort->MergeThreadLists();
    return sort;
}

StateSortThreadList StateSort::GetThreadList(uint32_t slot) const
{
    const StateSortSlot& record = Slots()[SlotIndex(slot)];
    return {record.head, record.tail};
}

// Pops a spare from the shared list, or makes a new list when there is none, and appends it to the
// slot's chain. The slot's head and tail are plain fields, so only one producer may use a slot at
// a time.
DrawList* StateSort::AllocateNode(uint32_t slot)
{
    StateSortSlot& record = Slots()[SlotIndex(slot)];
    // Lists go back onto the free list only in MergeThreadLists and Destroy, while no
    // producer runs, so a popped list cannot reappear at the head mid-pop: no ABA tag needed.
    // A producer may still read the link of a list another one has just popped and linked
    // behind its tail (its exchange then fails): the links are touched atomically here.
    DrawList* list = m_pFree.load(std::memory_order_acquire);
    // A failed exchange reloads list with the current head, so the body stays empty. The acquire
    // order pairs with the release store in MergeThreadLists, which makes the links written there
    // visible.
    while (list && !m_pFree.compare_exchange_weak(list, std::atomic_ref(list->m_next).load(std::memory_order_relaxed),
                                                  std::memory_order_acquire, std::memory_order_acquire))
    {
    }
    if (!list)
        list = NewList();
    if (!list)
        return nullptr;
    // A popped list still points at the next spare; without this the slot's chain would run on
    // into the free list.
    std::atomic_ref(list->m_next).store(nullptr, std::memory_order_relaxed);
    if (record.tail)
        std::atomic_ref(record.tail->m_next).store(list, std::memory_order_relaxed);
    else
        record.head = list;
    record.tail = list;
    return list;
}

DrawList* StateSort::ListWithRoom(uint32_t slot, uint32_t items, uint32_t bytes)
{
    DrawList* list = GetThreadList(slot).tail;
    // Constant sizes are compared in steps of 16 bytes: 20 becomes 32, while 16 stays 16. Only the
    // tail is tried, so space left in earlier lists is not used again.
    const uint32_t rounded = (bytes + 15) & ~15u;
    if (list && list->GetDrawCapacity() - list->GetDrawCount() >= items &&
        list->GetConstantBudget() - list->GetAllocatedBytes() >= rounded)
        return list;
    list = AllocateNode(slot);
    if (!list)
        CountDropped(items);
    return list;
}

// Joins the slot chains into one, puts it in front of the spares and gives each slot a single list
// again. Links and head are changed without an exchange loop, which holds only while no producer
// runs.
void StateSort::MergeThreadLists()
{
    StateSortSlot* slots = Slots();
    DrawList* first = nullptr;
    DrawList* last = nullptr;
    for (uint32_t i = 0; i < m_uSlotCount; ++i)
    {
        StateSortSlot& slot = slots[i];
        if (!slot.head)
            continue;
        if (last)
            last->m_next = slot.head;
        else
            first = slot.head;
        last = slot.tail;
        slot.head = slot.tail = nullptr;
    }
    if (last)
    {
        // The old spares are hung behind the last list before the new head is published; the other
        // order would lose them.
        last->m_next = m_pFree.load(std::memory_order_relaxed);
        m_pFree.store(first, std::memory_order_release);
    }
    for (uint32_t i = 0; i < m_uSlotCount; ++i)
    {
        DrawList* list = m_pFree.load(std::memory_order_relaxed);
        if (!list)
            list = NewList(); // only after a failed creation; a slot may stay empty
        else
            m_pFree.store(list->m_next, std::memory_order_relaxed);
        if (list)
            list->m_next = nullptr;
        slots[i].head = slots[i].tail = list;
    }
}

// The jobs live in the slots and the job set in the header, so the block must stay until Wait has
// returned.
void StateSort::SpawnSortJobs()
{
    StateSortSlot* slots = Slots();
    for (uint32_t i = 0; i < m_uSlotCount; ++i)
        if (slots[i].head && slots[i].head->GetDrawCount() != 0)
            Platform::JobManager::AddJob(&slots[i].job, &m_JobSet, kSortJob);
}

void StateSort::Wait()
{
    Platform::JobManager::Wait(&m_JobSet);
}

uint32_t StateSort::WaitAndRecord(const StateSortPassDesc& pass)
{
    Wait();
    const CommandSetDesc desc = SetDescOf(pass, true);
    StateSortSlot* slots = Slots();
    for (uint32_t i = 0; i < m_uSlotCount; ++i)
    {
        StateSortSlot& slot = slots[i];
        if (!slot.head || !slot.stream)
            continue;
        // A stream that refuses the set costs only its own slot; the other slots still record.
        if (slot.stream->BeginCommandSet(desc, pass.name) == kNoRecord)
            continue;
        BindPassResources(*slot.stream, pass);
        RecordLists(*slot.stream, slot, pass);
        EndAndSubmit(*slot.stream);
    }
    return m_uSlotCount;
}

// The lists go in by slot index inside one set, so draws are sorted within each list but not
// between slots.
void StateSort::WaitAndRecordIntoStream(CommandStream& stream, const StateSortPassDesc& pass)
{
    Wait();
    if (stream.BeginCommandSet(SetDescOf(pass, false), pass.name) == kNoRecord)
        return;
    BindPassResources(stream, pass);
    StateSortSlot* slots = Slots();
    for (uint32_t i = 0; i < m_uSlotCount; ++i)
        RecordLists(stream, slots[i], pass);
    EndAndSubmit(stream);
}

void StateSort::Destroy()
{
    // Sort jobs still running would sort lists freed below.
    Wait();
    // Brings every chain onto the free list so that one walk releases them. The merge also leaves
    // a list in each slot, which the loop below releases.
    MergeThreadLists();
    ReleaseChain(m_pFree.exchange(nullptr));
    StateSortSlot* slots = Slots();
    for (uint32_t i = 0; i < m_uSlotCount; ++i)
    {
        ReleaseChain(slots[i].head);
        CommandStream::Destroy(slots[i].stream);
        slots[i].~StateSortSlot();
    }
    Platform::JobManager::DestroyJobSet(&m_JobSet);
    // The object was built by placement new in an aligned_alloc block, so it is destroyed by hand
    // and then freed; no member may be used after this.
    this->~StateSort();
    std::free(this);
}

} // namespace Graphics
