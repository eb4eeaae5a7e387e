#pragma once
// The terrain asset manager's table of 16-byte slots. Decal vertex pools are registered here
// so that a decal names its vertices by a small index; the bake reads the table while the
// owners register pools from loader callbacks, hence the lock. Slot 0 is always empty: index 0
// means "no pool".
#include "Platform/CriticalSection.h"

#include <cstdint>

struct AssetSlot
{
    const void* memory;
    uint32_t vertexCount;
    uint32_t reserved; // written as 0
};
static_assert(sizeof(AssetSlot) == 16);

class AssetSlotTable
{
public:
    AssetSlotTable();
    ~AssetSlotTable();
    AssetSlotTable(const AssetSlotTable&) = delete;
    AssetSlotTable& operator=(const AssetSlotTable&) = delete;

    // Callers reading several slots hold the lock around them (recursive, so the calls below
    // may run inside it).
    Platform::CriticalSection& GetLock() { return m_Lock; }

    // Appends (growing to max(2 x capacity, capacity + 1)); returns the new index.
    uint32_t Append(const void* memory, uint32_t vertexCount);
    // The first slot from index 1 on with no memory, else a new one.
    uint32_t Register(const void* memory, uint32_t vertexCount);
    // Empties a slot for reuse; 0 and unknown indices are ignored.
    void Release(uint32_t index);

    uint32_t GetCount() const { return m_uCount; }
    // Null when the index is out of range.
    const AssetSlot* Find(uint32_t index) const { return index < m_uCount ? &m_pSlots[index] : nullptr; }

private:
    Platform::CriticalSection m_Lock;
    AssetSlot* m_pSlots = nullptr;
    uint32_t m_uCount = 0;
    uint32_t m_uCapacity = 0;
};
