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
    auto* records = static_cast<TextRecord*>(allocator->Allocate(sizeof(TextRecord) * m_nCount, 16));
    if (!records)
        return false;
    TextRecord* record = records;
    for (TokenNode* node = m_pFirst; node; node = node->m_pNext)
    {
        for (uint32_t i = 0; i < node->m_nCount; ++i, ++record)
        {
            Token& token = node->m_tokens[i];
            *record = {&token, token.m_pBegin, token.m_pEnd,
                       Platform::HashBytesFNV1a(token.m_pBegin, token.Length())};
        }
    }
    TextRecord* const last = records + m_nCount;
    SortTextRecords(records, last);

    bool copied = true;
    const char* copy = nullptr;
    const TextRecord* runStart = nullptr;
    for (record = records; record != last; ++record)
    {
        const bool sameAsRun =
            runStart && runStart->m_nHash == record->m_nHash &&
            CompareRanges(runStart->m_pBegin, runStart->m_pEnd, record->m_pBegin, record->m_pEnd) == 0;
        if (!sameAsRun)
        {
            runStart = record;
            if (!(copy = pool.CopyRange(record->m_pBegin, record->m_pEnd)))
            {
                copied = false;
                break;
            }
        }
        record->m_pToken->m_pBegin = copy;
        record->m_pToken->m_pEnd = copy + (record->m_pEnd - record->m_pBegin);
    }
    allocator->Free(records);
    return copied;
}

} // namespace CPreprocessor
