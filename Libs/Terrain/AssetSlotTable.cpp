/*
 * Hands out stable indices for vertex memory: Register() refills the first emptied slot or
 * appends, and Release() only clears, so other indices never shift. The table borrows the memory
 * and frees just its own array.
 */
#include "Terrain/AssetSlotTable.h"

#include "Platform/Memory.h"

AssetSlotTable::AssetSlotTable()
{
    Append(nullptr, 0);
}

AssetSlotTable::~AssetSlotTable()
{
    Platform::Free(m_pSlots);
}

uint32_t AssetSlotTable::Append(const void* memory, uint32_t vertexCount)
{
    Platform::ScopedCriticalSection lock(m_Lock);
    if (m_uCount == m_uCapacity)
    {
        // Capacity goes 0, 1, 2, 4: the "+ 1" gets it off zero. Reallocating may move the slots,
        // so pointers from Find() need the lock.
        const uint32_t capacity = m_uCapacity * 2 > m_uCapacity + 1 ? m_uCapacity * 2 : m_uCapacity + 1;
        m_pSlots = static_cast<AssetSlot*>(Platform::Reallocate(m_pSlots, sizeof(AssetSlot) * capacity));
        m_uCapacity = capacity;
    }
    m_pSlots[m_uCount] = {memory, vertexCount, 0};
    return m_uCount++;
}

uint32_t AssetSlotTable::Register(const void* memory, uint32_t vertexCount)
{
    Platform::ScopedCriticalSection lock(m_Lock);
    if (m_uCount >= 2)
        for (uint32_t index = 1; index < m_uCount; ++index)
            if (!m_pSlots[index].memory)
            {
                m_pSlots[index] = {memory, vertexCount, 0};
                return index;
            }
    return Append(memory, vertexCount);
}

void AssetSlotTable::Release(uint32_t index)
{
    Platform::ScopedCriticalSection lock(m_Lock);
    if (index != 0 && index < m_uCount)
        m_pSlots[index] = {nullptr, 0, 0};
}
