/*
 * Keeps an ordered array of child pointers that starts inside its own pooled block and moves to
 * the heap when it outgrows four entries. Every insertion goes through Grow first; m_ppData tells
 * by its address which storage is in use.
 */
#include "KilnUI/Core/ChildList.h"

#include "KilnUI/Core/ClassStatics.h"
#include "Platform/Memory.h"

#include <cstring>
#include <new>

namespace KilnUI
{

ChildList* ChildList::Take()
{
    void* memory = GetClassCache(CacheId::ControlChildList).Take(sizeof(ChildList));
    if (!memory)
        return nullptr;
    auto* list = static_cast<ChildList*>(memory);
    std::memset(list, 0, sizeof *list);
    // Points into the block itself, so a list must not be copied byte by byte.
    list->m_ppData = list->m_aInline;
    list->m_uCapacity = 4;
    return list;
}

void ChildList::Give()
{
    if (m_ppData != m_aInline)
        Platform::Free(m_ppData);
    m_ppData = nullptr;
    m_uCount = 0;
    m_uCapacity = 0;
    GetClassCache(CacheId::ControlChildList).Return(this);
}

bool ChildList::Grow(uint32_t required)
{
    if (required <= m_uCapacity)
        return true;
    // Doubled in 64 bits so that it cannot wrap. From a capacity of 4, a request for 5 gives 8 and
    // a request for 20 gives 20.
    const uint64_t doubled = uint64_t{m_uCapacity} * 2;
    const uint64_t capacity = doubled > required ? doubled : required;
    if (capacity > 0x10000000u)
        return false;
    auto* data =
        static_cast<ControlBase**>(Platform::AllocateAligned(static_cast<size_t>(capacity) * sizeof(ControlBase*), 16));
    if (!data)
        return false;
    // Copied before the old array is freed; a failed allocation has already returned with the list
    // intact.
    std::memcpy(data, m_ppData, m_uCount * sizeof(ControlBase*));
    if (m_ppData != m_aInline)
        Platform::Free(m_ppData);
    m_ppData = data;
    m_uCapacity = static_cast<uint32_t>(capacity);
    return true;
}

bool ChildList::Insert(uint32_t position, ControlBase* child)
{
    // A position equal to the count appends.
    if (position > m_uCount || !Grow(m_uCount + 1))
        return false;
    std::memmove(m_ppData + position + 1, m_ppData + position, (m_uCount - position) * sizeof(ControlBase*));
    m_ppData[position] = child;
    ++m_uCount;
    return true;
}

void ChildList::RemoveAt(uint32_t position)
{
    if (position >= m_uCount)
        return;
    // Removing the last entry moves zero bytes. The capacity never shrinks here.
    std::memmove(m_ppData + position, m_ppData + position + 1, (m_uCount - position - 1) * sizeof(ControlBase*));
    --m_uCount;
}

int32_t ChildList::Find(const ControlBase* child) const
{
    for (uint32_t i = 0; i < m_uCount; ++i)
        if (m_ppData[i] == child)
            return static_cast<int32_t>(i);
    return -1;
}

} // namespace KilnUI
