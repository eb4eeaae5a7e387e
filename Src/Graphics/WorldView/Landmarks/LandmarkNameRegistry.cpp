/*
 * Keeps one table from name hashes to texts, with the texts stored in a page arena that frees them
 * all at once. Registering and NameFor both go through FindOrAdd, which returns a slot whose null
 * text means "not stored yet", and then fill that slot through Copy. Find only probes the table.
 * Growing the table moves the slots but not the texts, so text pointers last until Clear while
 * slot references do not.
 */
#include "Graphics/WorldView/Landmarks/LandmarkNameRegistry.h"

#include "Platform/Memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Works for any non-zero alignment: 10 at alignment 8 gives 17 / 8 * 8 = 16.
size_t RoundUp(size_t size, size_t alignment)
{
    return (size + alignment - 1) / alignment * alignment;
}

template <class Page> void FreeChain(Page*& head)
{
    // The link lies inside the page being freed, so it is read first. The head ends up null, which
    // lets Clear run again without harm, as the destructor may do.
    while (head)
    {
        Page* next = head->next;
        Platform::Free(head);
        head = next;
    }
}
} // namespace

void* LandmarkNameArena::Allocate(size_t size, size_t alignment)
{
    // An alignment of zero, or one that is no power of two, is treated as 1 rather than refused.
    if (alignment == 0 || (alignment & (alignment - 1)) != 0)
        alignment = 1;
    size = RoundUp(size == 0 ? 1 : size, alignment);
    const size_t header = RoundUp(sizeof(Page), alignment < 16 ? 16 : alignment);
    if (size >= kLargeRequest)
    {
        void* memory = Platform::AllocateAligned(header + size, alignment < 16 ? 16 : alignment, __FILE__, __LINE__);
        if (!memory)
            return nullptr;
        Page* block = static_cast<Page*>(memory);
        *block = {m_pBlocks, alignment, header + size};
        m_pBlocks = block;
        ++m_BlockCount;
        return static_cast<char*>(memory) + header;
    }
    // First fit over the pages of this alignment, newest first. A page too full for this request
    // stays in the chain and can still take a smaller one.
    for (Page* page = m_pPages; page; page = page->next)
    {
        if (page->alignment != alignment)
            continue;
        const size_t at = RoundUp(page->used, alignment);
        if (at + size <= kPageBytes)
        {
            page->used = at + size;
            return reinterpret_cast<char*>(page) + at;
        }
    }
    void* memory = Platform::AllocateAligned(kPageBytes, alignment < 16 ? 16 : alignment, __FILE__, __LINE__);
    if (!memory)
        return nullptr;
    Page* page = static_cast<Page*>(memory);
    // Use starts past the header, at the page's alignment.
    const size_t at = RoundUp(sizeof(Page), alignment);
    *page = {m_pPages, alignment, at + size};
    m_pPages = page;
    ++m_PageCount;
    return static_cast<char*>(memory) + at;
}

void LandmarkNameArena::Clear()
{
    FreeChain(m_pPages);
    FreeChain(m_pBlocks);
    m_PageCount = m_BlockCount = 0;
}

LandmarkNameRegistry& LandmarkNameRegistry::Get()
{
    static LandmarkNameRegistry registry;
    return registry;
}

namespace
{
// Name hashes of one art set share their low bits often enough: the bits are mixed first.
size_t SlotOf(uint32_t hash, size_t mask)
{
    return static_cast<size_t>((hash * 0x9E3779B1u) >> 7) & mask;
}
} // namespace

const LandmarkNameRegistry::Slot* LandmarkNameRegistry::Lookup(uint32_t hash) const
{
    if (m_Slots.empty())
        return nullptr;
    const size_t mask = m_Slots.size() - 1;
    // Probing ends because FindOrAdd keeps at least half the slots unused. Slots are never removed
    // singly, so an unused slot proves the hash absent.
    for (size_t i = SlotOf(hash, mask);; i = (i + 1) & mask)
    {
        const Slot& slot = m_Slots[i];
        if (!slot.used)
            return nullptr;
        if (slot.hash == hash)
            return &slot;
    }
}

void LandmarkNameRegistry::Grow()
{
    std::vector<Slot> old = std::move(m_Slots);
    m_Slots.assign(old.empty() ? 256 : 2 * old.size(), Slot{});
    const size_t mask = m_Slots.size() - 1;
    // The mask has changed, so each entry is placed afresh; the old hashes are distinct and need
    // no comparison.
    for (const Slot& slot : old)
    {
        if (!slot.used)
            continue;
        size_t i = SlotOf(slot.hash, mask);
        while (m_Slots[i].used)
            i = (i + 1) & mask;
        m_Slots[i] = slot;
    }
}

const char*& LandmarkNameRegistry::FindOrAdd(uint32_t hash)
{
    if (const Slot* found = Lookup(hash))
        return const_cast<Slot*>(found)->text;
    // The check counts the new entry: with 256 slots the 129th name gives 258 > 256 and doubles
    // the table to 512. An empty table grows to 256 here.
    if (2 * (size_t(m_Count) + 1) > m_Slots.size())
        Grow();
    const size_t mask = m_Slots.size() - 1;
    size_t i = SlotOf(hash, mask);
    while (m_Slots[i].used)
        i = (i + 1) & mask;
    m_Slots[i] = {hash, true, nullptr};
    ++m_Count;
    return m_Slots[i].text;
}

const char* LandmarkNameRegistry::Copy(const char* name)
{
    if (!name)
        name = "";
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(m_Arena.Allocate(length + 1, 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, name, length + 1);
    return copy;
}

void LandmarkNameRegistry::Register(uint32_t hash, const char* name)
{
    const char*& slot = FindOrAdd(hash);
    // A null text also marks an entry whose earlier copy ran out of memory, so registering it
    // again retries the copy.
    if (!slot)
        slot = Copy(name);
}

bool LandmarkNameRegistry::RegisterChecked(uint32_t hash, const char* name, const char* context, const char* advice)
{
    (void)context;
    (void)advice;
    const char*& slot = FindOrAdd(hash);
    if (!slot)
    {
        slot = Copy(name);
        return true;
    }
    return std::strcmp(slot, name ? name : "") == 0;
}

const char* LandmarkNameRegistry::Find(uint32_t hash) const
{
    const Slot* slot = Lookup(hash);
    return slot ? slot->text : nullptr;
}

const char* LandmarkNameRegistry::NameFor(uint32_t hash)
{
    // Held over lookup, insertion and copy, so two calls with the same unknown hash store one
    // text. The other methods do not take it.
    std::lock_guard<std::mutex> hold(m_NameForLock);
    const char*& slot = FindOrAdd(hash);
    if (slot)
        return slot;
    char text[256];
    std::snprintf(text, sizeof text, "<NO DBG STR:0x%x>", hash);
    // The placeholder becomes the hash's text: a later Register keeps it, and RegisterChecked with
    // a different name returns false.
    slot = Copy(text);
    return slot ? slot : "<NO DBG STR>";
}

void LandmarkNameRegistry::Clear()
{
    // The slots stay for the next load.
    std::fill(m_Slots.begin(), m_Slots.end(), Slot{});
    m_Count = 0;
    // This frees the texts, so pointers obtained earlier from Find or NameFor end here.
    m_Arena.Clear();
}
