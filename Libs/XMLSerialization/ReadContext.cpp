/*
 * Hands out memory by advancing an offset through chained blocks, and keeps a read's named entries
 * and value notes. ReadContext::Allocate goes to the arena, which tries the current block, then
 * the spares, then the platform; only that last step is charged to the byte budget. Reset recycles
 * the blocks for the next document, and the destructor frees them.
 */
#include "XMLSerialization/ReadContext.h"

#include <initializer_list>

#include "Platform/Memory.h"

namespace XMLSerialization
{
namespace
{
constexpr size_t kHeader = 16;

// The size counts the whole block, header included, and stays in place through recycling, so a
// spare can be measured later.
struct BlockHeader
{
    BlockHeader* next;
    uint64_t size;
};
static_assert(sizeof(BlockHeader) == kHeader, "block header is two words");

size_t RoundUp(size_t value, size_t step)
{
    // The step need not be a power of two: 100 by 16 gives 115 / 16 * 16 = 112.
    return (value + step - 1) / step * step;
}
} // namespace

void* BlockArena::Allocate(size_t size, size_t granularity, uint64_t* budget)
{
    const size_t request = RoundUp(size ? size : 1, 16);
    if (request > (SIZE_MAX >> 2))
        return nullptr;
    if (blocks != nullptr && used + request <= capacity)
    {
        void* result = static_cast<char*>(blocks) + used;
        used += request;
        return result;
    }

    BlockHeader* block = nullptr;
    for (BlockHeader** link = reinterpret_cast<BlockHeader**>(&spares); *link != nullptr; link = &(*link)->next)
    {
        // First fit, unlinked through the link that points at it, so the list head needs no
        // special case.
        if ((*link)->size >= request + kHeader)
        {
            block = *link;
            *link = block->next;
            break;
        }
    }
    if (block == nullptr)
    {
        // A request of 8160 fills one block of 8192; 8176 needs 8208 and so takes 16384.
        const size_t bytes = RoundUp(request + 32, granularity);
        if (budget != nullptr)
        {
            if (*budget < bytes)
                return nullptr;
            *budget -= bytes;
        }
        block = static_cast<BlockHeader*>(Platform::AllocateAligned(bytes, 16, __FILE__, __LINE__));
        if (block == nullptr)
            return nullptr;
        block->size = bytes;
    }
    // The unused tail of the former current block is not handed out again until the arena is
    // recycled.
    block->next = static_cast<BlockHeader*>(blocks);
    blocks = block;
    capacity = block->size;
    // A first request of 112 leaves this at 128, where the next one starts.
    used = kHeader + request;
    return reinterpret_cast<char*>(block) + kHeader;
}

void BlockArena::Recycle()
{
    auto* block = static_cast<BlockHeader*>(blocks);
    while (block != nullptr)
    {
        BlockHeader* next = block->next;
        block->next = static_cast<BlockHeader*>(spares);
        spares = block;
        block = next;
    }
    blocks = nullptr;
    capacity = 0;
    used = 0;
}

void BlockArena::Release()
{
    for (void* list : {blocks, spares})
    {
        auto* block = static_cast<BlockHeader*>(list);
        while (block != nullptr)
        {
            BlockHeader* next = block->next;
            Platform::Free(block);
            block = next;
        }
    }
    *this = BlockArena{};
}

bool BlockArena::Contains(const void* pointer) const
{
    const char* p = static_cast<const char*>(pointer);
    for (void* list : {blocks, spares})
    {
        for (auto* block = static_cast<const BlockHeader*>(list); block != nullptr; block = block->next)
        {
            const char* start = reinterpret_cast<const char*>(block);
            if (p >= start && p < start + block->size)
                return true;
        }
    }
    return false;
}

ReadContext::ReadContext(uint32_t mode) : m_Mode(mode)
{
}

ReadContext::~ReadContext()
{
    m_Arena.Release();
}

bool ReadContext::SetEntry(String::Global name, const void* value)
{
    if (name.IsEmpty() || value == nullptr)
        return false;
    for (uint32_t i = 0; i < m_EntryCount; ++i)
        if (m_Entries[i].name == name)
        {
            m_Entries[i].value = value;
            return true;
        }
    // Checked after the search, so a full table still takes new values for known names.
    if (m_EntryCount == kEntryCapacity)
        return false;
    m_Entries[m_EntryCount++] = Entry{name, value};
    return true;
}

const void* ReadContext::FindEntry(String::Global name) const
{
    for (uint32_t i = 0; i < m_EntryCount; ++i)
        if (m_Entries[i].name == name)
            return m_Entries[i].value;
    return nullptr;
}

void* ReadContext::Allocate(size_t size)
{
    void* result = m_Arena.Allocate(size, kGranularity, m_bLimited ? &m_nBudget : nullptr);
    if (result == nullptr)
        m_bFailed = true;
    return result;
}

void ReadContext::SetByteLimit(uint64_t bytes)
{
    m_bLimited = bytes != 0;
    m_nBudget = bytes;
}

void ReadContext::NoteValue(const XML::Element& element, const char* reason)
{
    if (m_NoteCount < kNoteCapacity)
        m_Notes[m_NoteCount] = ValueNote{element, reason};
    // Counts on past the kept notes and stops at the maximum, since wrapping to zero would
    // overwrite them.
    if (m_NoteCount != UINT32_MAX)
        ++m_NoteCount;
}

// Named entries, the mode and the rest of the byte budget survive a reset; pointers from Allocate
// must not be used afterwards.
void ReadContext::Reset()
{
    m_Arena.Recycle();
    m_bFailed = false;
    m_NoteCount = 0;
}
} // namespace XMLSerialization
