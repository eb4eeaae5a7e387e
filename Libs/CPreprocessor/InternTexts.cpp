#include "CPreprocessor/TextOps.h"
#include "CPreprocessor/TextRecords.h"
#include "CPreprocessor/TokenList.h"
#include "Platform/Allocator.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cstring>

namespace CPreprocessor
{

namespace
{
// Byte order among equal hashes; any total order keeps equal texts together.
bool TextLess(const TextRecord& a, const TextRecord& b)
{
    const size_t aLength = static_cast<size_t>(a.m_pEnd - a.m_pBegin);
    const size_t bLength = static_cast<size_t>(b.m_pEnd - b.m_pBegin);
    const int order = std::memcmp(a.m_pBegin, b.m_pBegin, std::min(aLength, bLength));
    return order != 0 ? order < 0 : aLength < bLength;
}
} // namespace

void SortTextRecords(TextRecord* first, TextRecord* last)
{
    std::sort(first, last, [](const TextRecord& a, const TextRecord& b) {
        return a.m_nHash != b.m_nHash ? a.m_nHash < b.m_nHash : TextLess(a, b);
    });
}

namespace
{
// The distinct texts met so far, in an open-addressed table that grows with them (never with
// the tokens: a long line repeats few texts many times).
class DistinctTexts
{
public:
    explicit DistinctTexts(Platform::Allocator* allocator) : m_pAllocator(allocator) {}
    ~DistinctTexts()
    {
        if (m_pBlock)
            m_pAllocator->Free(m_pBlock);
    }
    DistinctTexts(const DistinctTexts&) = delete;
    DistinctTexts& operator=(const DistinctTexts&) = delete;

    // The interned copy of [begin, begin + length); null when out of memory.
    const char* Intern(const char* begin, uint32_t length, MemoryPool& pool)
    {
        const uint32_t hash = Platform::HashBytesFNV1a(begin, length);
        uint32_t slot = hash & m_nMask;
        for (; m_pBlock && m_pSlots[slot] != kEmpty; slot = (slot + 1) & m_nMask)
        {
            const Text& known = m_pTexts[m_pSlots[slot]];
            if (known.hash == hash && known.length == length && std::memcmp(known.begin, begin, length) == 0)
                return known.begin;
        }
        if (2 * (uint64_t(m_nCount) + 1) > uint64_t(m_nMask) + 1 || !m_pBlock)
        {
            if (!Grow())
                return nullptr;
            for (slot = hash & m_nMask; m_pSlots[slot] != kEmpty; slot = (slot + 1) & m_nMask)
            {
            }
        }
        const char* copy = pool.CopyRange(begin, begin + length);
        if (!copy)
            return nullptr;
        m_pTexts[m_nCount] = {copy, length, hash};
        m_pSlots[slot] = m_nCount++;
        return copy;
    }

private:
    struct Text
    {
        const char* begin;
        uint32_t length;
        uint32_t hash; // 32-bit FNV-1a of the text
    };
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;

    // Twice the slots (and room for half as many texts), the known texts placed again.
    bool Grow()
    {
        const uint64_t slotCount = m_pBlock ? 2 * (uint64_t(m_nMask) + 1) : 256;
        if (slotCount > (uint64_t(1) << 32))
            return false;
        const uint64_t textRoom = slotCount / 2;
        void* block = m_pAllocator->Allocate(textRoom * sizeof(Text) + slotCount * sizeof(uint32_t), 16);
        if (!block)
            return false;
        auto* texts = static_cast<Text*>(block);
        auto* slots = reinterpret_cast<uint32_t*>(texts + textRoom);
        std::memset(slots, 0xFF, slotCount * sizeof(uint32_t));
        const auto mask = static_cast<uint32_t>(slotCount - 1);
        for (uint32_t i = 0; i < m_nCount; ++i)
        {
            texts[i] = m_pTexts[i];
            uint32_t slot = texts[i].hash & mask;
            while (slots[slot] != kEmpty)
                slot = (slot + 1) & mask;
            slots[slot] = i;
        }
        if (m_pBlock)
            m_pAllocator->Free(m_pBlock);
        m_pBlock = block;
        m_pTexts = texts;
        m_pSlots = slots;
        m_nMask = mask;
        return true;
    }

    Platform::Allocator* m_pAllocator;
    void* m_pBlock = nullptr; // the texts, then the slots
    Text* m_pTexts = nullptr;
    uint32_t* m_pSlots = nullptr;
    uint32_t m_nMask = 0;
    uint32_t m_nCount = 0;
};
} // namespace

bool TokenList::InternTexts(Platform::Allocator* allocator, MemoryPool& pool)
{
    if (m_nCount == 0)
        return true;
    // One pass through a table of the distinct texts: sorting a whole file's tokens cost more
    // than the rest of its preprocessing, and a record per token as much memory as the tokens.
    DistinctTexts distinct(allocator ? allocator : Platform::GetDefaultAllocator());
    for (TokenNode* node = m_pFirst; node; node = node->m_pNext)
    {
        for (uint32_t i = 0; i < node->m_nCount; ++i)
        {
            Token& token = node->m_tokens[i];
            const size_t length = token.Length();
            const char* copy =
                length <= UINT32_MAX ? distinct.Intern(token.m_pBegin, static_cast<uint32_t>(length), pool) : nullptr;
            if (!copy)
                return false;
            token.m_pBegin = copy;
            token.m_pEnd = copy + length;
        }
    }
    return true;
}

} // namespace CPreprocessor
