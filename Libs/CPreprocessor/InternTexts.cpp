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
    std::sort(first, last,
              [](const TextRecord& a, const TextRecord& b)
              { return a.m_nHash != b.m_nHash ? a.m_nHash < b.m_nHash : TextLess(a, b); });
}

bool TokenList::InternTexts(Platform::Allocator* allocator, MemoryPool& pool)
{
    if (m_nCount == 0)
        return true;
    if (!allocator)
        allocator = Platform::GetDefaultAllocator();
    // One pass through a hash table of the distinct texts: sorting a whole file's tokens
    // cost more than the rest of its preprocessing.
    uint64_t slotCount = 16;
    while (slotCount < uint64_t(m_nCount) * 2)
        slotCount *= 2;
    const uint64_t bytes = uint64_t(m_nCount) * sizeof(TextRecord) + slotCount * sizeof(uint32_t);
    void* block = allocator->Allocate(bytes, 16);
    if (!block)
        return false;
    auto* distinct = static_cast<TextRecord*>(block);
    auto* slots = reinterpret_cast<uint32_t*>(distinct + m_nCount);
    constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    std::memset(slots, 0xFF, slotCount * sizeof(uint32_t));
    const uint64_t mask = slotCount - 1;
    uint32_t distinctCount = 0;

    bool copied = true;
    for (TokenNode* node = m_pFirst; node && copied; node = node->m_pNext)
    {
        for (uint32_t i = 0; i < node->m_nCount; ++i)
        {
            Token& token = node->m_tokens[i];
            const size_t length = token.Length();
            const uint32_t hash = Platform::HashBytesFNV1a(token.m_pBegin, length);
            uint64_t slot = hash & mask;
            for (; slots[slot] != kEmpty; slot = (slot + 1) & mask)
            {
                const TextRecord& known = distinct[slots[slot]];
                if (known.m_nHash == hash && static_cast<size_t>(known.m_pEnd - known.m_pBegin) == length &&
                    std::memcmp(known.m_pBegin, token.m_pBegin, length) == 0)
                    break;
            }
            if (slots[slot] == kEmpty)
            {
                const char* copy = pool.CopyRange(token.m_pBegin, token.m_pEnd);
                if (!copy)
                {
                    copied = false;
                    break;
                }
                distinct[distinctCount] = {nullptr, copy, copy + length, hash};
                slots[slot] = distinctCount++;
            }
            const TextRecord& text = distinct[slots[slot]];
            token.m_pBegin = text.m_pBegin;
            token.m_pEnd = text.m_pEnd;
        }
    }
    allocator->Free(block);
    return copied;
}

} // namespace CPreprocessor
