/*
 * Gives libraries their entries from a pool of equal slots. Free slots form a list threaded
 * through the slots themselves, and blocks form a second list through a link at their end.
 * AllocateEntry builds a header in a slot, FreeEntry destroys it and returns the slot, and Clear
 * drops the blocks with whatever is still in them.
 */
#include "Graphics/ArtDefs/AssetLibrary.h"

#include "BLP/Loader/PackageEntryRef.h"
#include "Platform/Log.h"
#include "Platform/Memory.h"

#include <new>

namespace
{
void* AllocateBlock(size_t size, size_t alignment)
{
    return Platform::AllocateAligned(size, alignment, __FILE__, __LINE__);
}

// The link to the previous block sits right after the block's last slot.
void*& BlockLink(void* block, uint32_t slotSize, uint32_t slots)
{
    return *reinterpret_cast<void**>(static_cast<uint8_t*>(block) + size_t(slotSize) * slots);
}
} // namespace

// A slot must hold at least a pointer, since a free one stores the next free slot. The slot count
// is computed from the adjusted size, so that member has to be declared first.
AssetEntryPool::AssetEntryPool(uint32_t slotSize, uint32_t alignment)
    : m_nSlotSize(slotSize < sizeof(void*) ? uint32_t(sizeof(void*)) : slotSize),
      m_nAlignment(alignment < 8 ? 8 : alignment), m_nSlotsPerBlock((kBlockBytes - sizeof(void*)) / m_nSlotSize),
      m_pfnAllocate(&AllocateBlock)
{
}

bool AssetEntryPool::Grow()
{
    // A slot size above the room left beside the link gives no slots; such a pool cannot allocate
    // at all.
    if (m_nSlotsPerBlock == 0)
        return false;
    void* block = m_pfnAllocate(kBlockBytes, m_nAlignment);
    if (block == nullptr)
        return false;
    BlockLink(block, m_nSlotSize, m_nSlotsPerBlock) = m_pBlocks;
    m_pBlocks = block;
    ++m_nBlocks;
    // Last slot first onto the free list, so the first slot is handed out first.
    for (uint32_t i = m_nSlotsPerBlock; i-- > 0;)
    {
        void* slot = static_cast<uint8_t*>(block) + size_t(i) * m_nSlotSize;
        *static_cast<void**>(slot) = m_pFree;
        m_pFree = slot;
    }
    return true;
}

void* AssetEntryPool::Allocate()
{
    if (m_pFree == nullptr && !Grow())
        return nullptr;
    void* slot = m_pFree;
    // The next pointer is read now, because the caller will overwrite the slot.
    m_pFree = *static_cast<void**>(slot);
    ++m_nLive;
    return slot;
}

// The slot must come from this pool and be released once; a second release would tie the free list
// into a loop. The slot released last is handed out first.
void AssetEntryPool::Release(void* slot)
{
    if (slot == nullptr)
        return;
    *static_cast<void**>(slot) = m_pFree;
    m_pFree = slot;
    --m_nLive;
}

// Tests the slot area of each block, without the link. Free slots and addresses inside a slot
// count as owned too.
bool AssetEntryPool::Owns(const void* slot) const
{
    const auto* address = static_cast<const uint8_t*>(slot);
    for (void* block = m_pBlocks; block != nullptr; block = BlockLink(block, m_nSlotSize, m_nSlotsPerBlock))
    {
        const auto* first = static_cast<const uint8_t*>(block);
        if (address >= first && address < first + size_t(m_nSlotSize) * m_nSlotsPerBlock)
            return true;
    }
    return false;
}

void AssetEntryPool::Clear()
{
    while (m_pBlocks != nullptr)
    {
        // The link lies inside the block, so it is read before the block is freed.
        void* previous = BlockLink(m_pBlocks, m_nSlotSize, m_nSlotsPerBlock);
        Platform::Free(m_pBlocks);
        m_pBlocks = previous;
        --m_nBlocks;
    }
    // The free list ran through the blocks just freed.
    m_pFree = nullptr;
    m_nLive = 0;
}

AssetLibrary::AssetLibrary(const char* name, uint32_t entrySize, uint32_t alignment)
    : m_EntryPool(entrySize < sizeof(BLP::PackageEntryRef) ? uint32_t(sizeof(BLP::PackageEntryRef)) : entrySize,
                  alignment),
      m_Name(name ? name : "")
{
}

AssetLibrary::~AssetLibrary() = default;

bool AssetLibrary::AcceptPackage(const uint8_t*)
{
    return true;
}

BLP::PackageEntryRef* AssetLibrary::AllocateEntry(BLP::PackageAssetEntry*)
{
    void* slot = m_EntryPool.Allocate();
    if (slot == nullptr)
    {
        // The reference stays without an entry, as for a type the library does not handle.
        if (!m_bReportedPoolFailure)
            Platform::LogPrintf(u"ArtDef.log", " Asset library '%s' could not allocate an entry block.\r\n",
                                m_Name.c_str());
        m_bReportedPoolFailure = true;
        return nullptr;
    }
    // Only the header is constructed; in a larger slot the bytes behind it keep whatever they
    // held.
    return ::new (slot) BLP::PackageEntryRef();
}

void AssetLibrary::FreeEntry(BLP::PackageEntryRef* entry)
{
    if (entry == nullptr)
        return;
    // The destructor runs first, because Release writes the free-list pointer over the start of
    // the entry.
    entry->~PackageEntryRef();
    m_EntryPool.Release(entry);
}

// Entries still in use are not destroyed one by one, and pointers to them dangle afterwards.
void AssetLibrary::Clear()
{
    m_EntryPool.Clear();
}
