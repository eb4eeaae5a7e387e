/*
 * Keeps a fixed table of job lists, each a singly linked queue threaded through its records' next
 * fields. Create moves a slot from the free chain to the used chain and Free moves it back, both
 * under one spin lock. Append and Detach take no lock, so a list must be worked on by one thread
 * at a time.
 */
#include "Platform/Jobs/JobLists.h"

#include "Platform/Jobs/JobRecord.h"
#include "Platform/SpinLock.h"

#include <atomic>

namespace Platform::JobsDetail::JobLists
{

namespace
{

struct Slot
{
    JobRecord* head = nullptr;
    // Points into the slot itself while the list is empty, so Append needs no empty case; the slot
    // must stay at its address.
    JobRecord** tail = &head; // where the next record is linked
    int32_t link = -1;        // next slot on the free or the used list
    std::atomic<bool> inUse{false};
};

struct Table
{
    Slot slots[kCount];
    int32_t freeHead = 0;
    int32_t usedHead = -1;
    SpinLock lock; // guards the free and used lists

    Table()
    {
        for (int32_t i = 0; i < kCount; ++i)
            slots[i].link = i + 1 < kCount ? i + 1 : -1;
    }
};

Table& GetTable()
{
    // Never deleted, so lists still work during static destruction.
    static Table* table = new Table;
    return *table;
}

} // namespace

int32_t Create()
{
    Table& table = GetTable();
    SpinLockGuard guard(table.lock);
    int32_t position = table.freeHead;
    if (position < 0)
        return 0;
    Slot& slot = table.slots[position];
    table.freeHead = slot.link;
    slot.head = nullptr;
    slot.tail = &slot.head;
    slot.link = table.usedHead;
    table.usedHead = position;
    slot.inUse.store(true, std::memory_order_release);
    return position + 1;
}

bool IsInUse(int32_t index)
{
    if (index < 1 || index > kCount)
        return false;
    return GetTable().slots[index - 1].inUse.load(std::memory_order_acquire);
}

bool Free(int32_t index, JobRecord** remaining)
{
    *remaining = nullptr;
    if (!IsInUse(index))
        return false;
    Table& table = GetTable();
    SpinLockGuard guard(table.lock);
    int32_t position = index - 1;
    Slot& slot = table.slots[position];
    // Checked again under the lock: two threads freeing one index may both pass the first test,
    // but only one gets the records.
    if (!slot.inUse.load(std::memory_order_relaxed))
        return false;
    // Walking by pointer to link lets the first slot, held by usedHead, be removed like a later
    // one.
    for (int32_t* link = &table.usedHead; *link >= 0; link = &table.slots[*link].link)
    {
        if (*link == position)
        {
            *link = slot.link;
            break;
        }
    }
    *remaining = slot.head;
    slot.head = nullptr;
    slot.tail = &slot.head;
    slot.inUse.store(false, std::memory_order_release);
    slot.link = table.freeHead;
    table.freeHead = position;
    return true;
}

void Append(int32_t index, JobRecord* record)
{
    Slot& slot = GetTable().slots[index - 1];
    record->next = nullptr;
    *slot.tail = record;
    slot.tail = &record->next;
}

JobRecord* Detach(int32_t index)
{
    Slot& slot = GetTable().slots[index - 1];
    JobRecord* head = slot.head;
    slot.head = nullptr;
    slot.tail = &slot.head;
    return head;
}

} // namespace Platform::JobsDetail::JobLists
