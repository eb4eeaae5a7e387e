#pragma once
// The draw-state sort of one kind of scene content. Worker threads fill draw lists (the
// renderer's memory nodes) without locks, each on the slot of its own worker index; one job
// per slot sorts that slot's lists by render state, and each pass records the sorted lists
// once. Calling order in a frame: MergeThreadLists (no producer active), producers add
// items, SpawnSortJobs, then WaitAndRecord once per pass.
#include "Graphics/CommandRecords.h"
#include "Platform/Jobs/Job.h"

#include <atomic>
#include <cstdint>

namespace Graphics
{
class CommandStream;
class CommandStreamNode;
using DrawList = CommandStreamNode;
struct StateSortSlot;

// The creation descriptor, six words in this order.
struct StateSortDesc
{
    uint32_t commandSets;     // of each slot's stream; 0: the slots get no stream
    uint32_t itemCapacity;    // of each draw list, and the draw capacity of each slot's stream
    uint32_t constantBytes;   // of each draw list
    uint32_t slotCount;       // worker slots
    uint32_t listsPerSlot;    // made at creation (0 and 1 both give one)
    uint32_t recordTableSize; // the stream's state records
};

// What a renderer hands to WaitAndRecord for one pass.
struct StateSortPassDesc
{
    uint16_t pipeline = 0;
    uint8_t targetCount = 0;
    uint16_t targets[4] = {};
    uint16_t depthTarget = 0;
    float viewport[6] = {};  // all zero: the whole target
    uint8_t variant[2] = {}; // the second byte: the part of a frame recorded in two parts
    uint8_t stateByte = 0;
    const char* name = nullptr;
    uint32_t itemFilter = 0; // an item draws when its pass flags share a bit with it
    uint32_t viewMask = 0;   // ... and its view mask shares a bit with this
    uint32_t bindingCount = 0;
    const uint16_t* bindingSlots = nullptr;
    const uint16_t* bindingHandles = nullptr;
    uint32_t flags = 0;
};

struct StateSortJob final : Platform::Job
{
    void Execute(int32_t worker) override;
    StateSortSlot* slot = nullptr;
};

struct StateSortThreadList
{
    DrawList* head;
    DrawList* tail; // the slot's current list
};

// Each slot in its own 128 bytes: producers on different workers never share a line.
struct alignas(64) StateSortSlot
{
    DrawList* head = nullptr;
    DrawList* tail = nullptr;
    CommandStream* stream = nullptr;
    StateSortJob job;
};
static_assert(sizeof(StateSortSlot) == 128);

// One 64-byte aligned block: this 64-byte header, then one StateSortSlot per slot.
class alignas(64) StateSort
{
public:
    // Null when the block, a slot's first list or a wanted stream cannot be had; nothing is
    // left behind then.
    static StateSort* Create(const StateSortDesc& desc, uint32_t worker);
    // Releases every list, stream and the job set and frees the block; the owner drops its
    // pointer afterwards.
    void Destroy();

    // Any slot number reaches slot 0 when the sort has one slot.
    StateSortThreadList GetThreadList(uint32_t slot) const;
    // A fresh list, now the slot's current one; null when none could be had (the producer
    // drops its item and counts it).
    DrawList* AllocateNode(uint32_t slot);
    // The current list of the slot when it has room for items and bytes, else a fresh one;
    // null when none could be had.
    DrawList* ListWithRoom(uint32_t slot, uint32_t items, uint32_t bytes);

    void MergeThreadLists();
    void SpawnSortJobs();
    // Waits for the sort jobs; a frame whose passes recorded nothing has not waited yet.
    void Wait();
    // Waits for the sort jobs, records each slot's lists into its own stream for one pass and
    // submits; returns the slot count. Slots without a stream are only waited for.
    uint32_t WaitAndRecord(const StateSortPassDesc& pass);
    // The same into one stream: one command set with the lists of every slot.
    void WaitAndRecordIntoStream(CommandStream& stream, const StateSortPassDesc& pass);

    uint32_t GetSlotCount() const { return m_uSlotCount; }
    const StateSortSlot& GetSlot(uint32_t slot) const { return Slots()[SlotIndex(slot)]; }
    DrawList* GetFreeList() const { return m_pFree.load(std::memory_order_acquire); }
    // Items dropped because no list could be had; counted by the producers' ListWithRoom.
    uint32_t GetDroppedItems() const { return m_uDropped.load(std::memory_order_relaxed); }
    void CountDropped(uint32_t items) { m_uDropped.fetch_add(items, std::memory_order_relaxed); }

private:
    StateSort() = default;
    ~StateSort() = default;
    uint32_t SlotIndex(uint32_t slot) const { return m_uSlotCount == 1 || slot >= m_uSlotCount ? 0 : slot; }
    DrawList* NewList() const;

    Platform::JobSet m_JobSet;
    // Spare lists, linked through m_next.
    std::atomic<DrawList*> m_pFree{nullptr};
    uint16_t m_uSlotCount = 0;
    uint16_t m_uItemCapacity = 0;
    uint32_t m_uConstantBytes = 0;
    std::atomic<uint32_t> m_uDropped{0};
    StateSortSlot* Slots() const { return reinterpret_cast<StateSortSlot*>(const_cast<StateSort*>(this) + 1); }
};
static_assert(sizeof(StateSort) == 64);

} // namespace Graphics
