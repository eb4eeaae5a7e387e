/*
 * Stores macros in two linked structures, a list of all macros and the hash buckets that Find
 * walks, both newest first. Define and DefineObject fill in a record from AllocMacro and hand it
 * to Publish, where it becomes visible; Remove takes it out of both and puts it on the free list.
 * Init must come before use, and Release ends the life of all Macro pointers handed out.
 */
#include "CPreprocessor/Macros.h"

#include "CPreprocessor/TextOps.h"
#include "Platform/TextHash.h"

namespace CPreprocessor
{

// Callers subtract m_pParameters from the result to get the argument slot, so the pointer must
// lead into that array. __VA_ARGS__ is tested apart because its record, the one after the named
// ones, has no name.
const MacroParameter* Macro::FindParameter(const Token& token) const
{
    if (IsVariadic() && token.IsIdentifier("__VA_ARGS__"))
        return &m_pParameters[m_nParameterCount];
    for (uint32_t i = 0; i < m_nParameterCount; ++i)
        if (m_pParameters[i].m_name.SameAs(token))
            return &m_pParameters[i];
    return nullptr;
}

namespace
{
uint32_t HashName(const char* begin, const char* end)
{
    return Platform::HashBytesFNV1a(begin, static_cast<size_t>(end - begin));
}
} // namespace

void MacroTable::Init(Platform::Allocator* allocator)
{
    m_pMacros = nullptr;
    m_pFree = nullptr;
    m_ppBuckets = nullptr;
    m_nBucketCount = 0;
    m_nMacroCount = 0;
    m_memory.Init(allocator);
    m_pool.Init(allocator);
}

void MacroTable::Release()
{
    // Records and lists live in the arena and the pool: nothing to free one by one.
    m_pMacros = nullptr;
    m_pFree = nullptr;
    m_ppBuckets = nullptr;
    m_nBucketCount = 0;
    m_nMacroCount = 0;
    m_memory.Release();
    m_pool.Release();
}

Macro* MacroTable::AllocMacro()
{
    Macro* macro = m_pFree;
    if (macro)
        m_pFree = macro->m_pNext;
    else if (!(macro = static_cast<Macro*>(m_memory.Allocate(sizeof(Macro)))))
        return nullptr;
    *macro = Macro{};
    macro->m_replacement.Init(&m_pool);
    return macro;
}

// Doubling keeps the count a power of two, so a mask picks the bucket. Hashes 0x1234 and 0x1334
// share bucket 0x34 of 256 and part into 0x34 and 0x134 of 512. On failure the old index is
// unchanged.
bool MacroTable::GrowIndex()
{
    // The old array stays in the arena; the sizes double, so the waste stays below the total.
    const uint32_t count = m_nBucketCount ? m_nBucketCount * 2 : 256;
    auto** buckets = static_cast<Macro**>(m_memory.Allocate(uint64_t(sizeof(Macro*)) * count));
    if (!buckets)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        buckets[i] = nullptr;
    // Newest to oldest, each appended at the end of its chain: chains stay newest first.
    for (Macro* macro = m_pMacros; macro; macro = macro->m_pNext)
    {
        Macro** link = &buckets[macro->m_nHash & (count - 1)];
        while (*link)
            link = &(*link)->m_pNextInBucket;
        // The link still belongs to the old chain; left as it is, it would pull old entries into
        // the new one.
        macro->m_pNextInBucket = nullptr;
        *link = macro;
    }
    m_ppBuckets = buckets;
    m_nBucketCount = count;
    return true;
}

Macro* MacroTable::Publish(Macro* macro, const TokenRange& replacement)
{
    macro->m_nHash = HashName(macro->m_pNameBegin, macro->m_pNameEnd);
    // Steps that can fail come before linking. The index grows when macros equal buckets: to 256
    // at the first definition, to 512 when a 257th live macro is added.
    if ((m_nMacroCount >= m_nBucketCount && !GrowIndex()) || !macro->m_replacement.AppendRange(replacement))
    {
        macro->m_replacement.Clear();
        macro->m_pNext = m_pFree;
        m_pFree = macro;
        return nullptr;
    }
    macro->m_pNext = m_pMacros;
    m_pMacros = macro;
    Macro*& bucket = m_ppBuckets[macro->m_nHash & (m_nBucketCount - 1)];
    macro->m_pNextInBucket = bucket;
    bucket = macro;
    ++m_nMacroCount;
    return macro;
}

Macro* MacroTable::Define(const Token& name, const TokenRange& parameters, const TokenRange& replacement, bool variadic)
{
    uint32_t named = 0;
    for (TokenIterator it = parameters.m_begin; it != parameters.m_end; ++it)
        named += it->m_eKind == TokenKind::Identifier ? 1 : 0;
    // For (a, b, ...) this is 3: two named parameters and one for __VA_ARGS__. m_nParameterCount
    // stays 2.
    const uint32_t records = named + (variadic ? 1 : 0);
    MacroParameter* parameterRecords = nullptr;
    if (records && !(parameterRecords =
                         static_cast<MacroParameter*>(m_memory.Allocate(uint64_t(sizeof(MacroParameter)) * records))))
        return nullptr;
    Macro* macro = AllocMacro();
    if (!macro)
        return nullptr;

    uint32_t index = 0;
    for (TokenIterator it = parameters.m_begin; it != parameters.m_end; ++it)
        if (it->m_eKind == TokenKind::Identifier)
            parameterRecords[index++].m_name = *it;
    if (variadic)
        parameterRecords[index].m_name = Token{TokenKind::None, nullptr, nullptr, nullptr, 0, 0};
    macro->m_pParameters = parameterRecords;
    macro->m_pNameBegin = name.m_pBegin;
    macro->m_pNameEnd = name.m_pEnd;
    macro->m_nKind = kMacroFunction | (variadic ? kMacroVariadic : 0);
    macro->m_nParameterCount = named;
    return Publish(macro, replacement);
}

Macro* MacroTable::DefineObject(const char* nameBegin, const char* nameEnd, const TokenRange& replacement)
{
    Macro* macro = AllocMacro();
    if (!macro)
        return nullptr;
    macro->m_pNameBegin = nameBegin;
    macro->m_pNameEnd = nameEnd;
    macro->m_nKind = kMacroObject;
    return Publish(macro, replacement);
}

Macro* MacroTable::Find(const char* nameBegin, const char* nameEnd) const
{
    // Before the first definition there is no bucket array to index.
    if (!m_nMacroCount)
        return nullptr;
    const uint32_t hash = HashName(nameBegin, nameEnd);
    for (Macro* macro = m_ppBuckets[hash & (m_nBucketCount - 1)]; macro; macro = macro->m_pNextInBucket)
        if (macro->m_nHash == hash && CompareRanges(macro->m_pNameBegin, macro->m_pNameEnd, nameBegin, nameEnd) == 0)
            return macro;
    return nullptr;
}

bool MacroTable::Remove(const char* nameBegin, const char* nameEnd)
{
    // An older macro of the same name, if there is one, is found again after this.
    Macro* macro = Find(nameBegin, nameEnd);
    if (!macro)
        return false;
    Macro** link = &m_ppBuckets[macro->m_nHash & (m_nBucketCount - 1)];
    while (*link != macro)
        link = &(*link)->m_pNextInBucket;
    *link = macro->m_pNextInBucket;
    for (link = &m_pMacros; *link != macro;)
        link = &(*link)->m_pNext;
    *link = macro->m_pNext;
    --m_nMacroCount;
    macro->m_replacement.Clear();
    // m_pNext now links the free list, so the record must be out of the macro list first.
    macro->m_pNext = m_pFree;
    m_pFree = macro;
    return true;
}

} // namespace CPreprocessor
