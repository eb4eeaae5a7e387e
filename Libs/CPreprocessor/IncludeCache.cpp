/*
 * Opens each file once per path and handler, and hands back the same entry on later requests. The
 * linked entries own their texts until Release. The string arena must outlive Release, which still
 * passes the stored paths to the handlers.
 */
#include "CPreprocessor/IncludeCache.h"

#include "CPreprocessor/IncludeHandler.h"
#include "CPreprocessor/MemoryPool.h"
#include "Platform/Allocator.h"

#include <cstring>

namespace CPreprocessor
{

void IncludeCache::Init(Platform::Allocator* allocator, MemoryPool* strings)
{
    m_pEntries = nullptr;
    m_pAllocator = allocator ? allocator : Platform::GetDefaultAllocator();
    m_pStrings = strings;
}

IncludeCacheEntry* IncludeCache::FindOrOpen(const char* path, IncludeHandler* handler)
{
    // Paths compare byte by byte: a/b.h and a/./b.h get separate entries.
    for (IncludeCacheEntry* entry = m_pEntries; entry; entry = entry->m_pNext)
        if (entry->m_pHandler == handler && std::strcmp(entry->m_pPath, path) == 0)
            return entry;
    char* copy = m_pStrings->CopyString(path);
    if (!copy)
        return nullptr;
    uint64_t length = 0;
    char* text = handler->OpenFile(copy, length);
    if (!text)
        return nullptr;
    auto* entry = static_cast<IncludeCacheEntry*>(m_pAllocator->Allocate(sizeof(IncludeCacheEntry), 16));
    if (!entry)
    {
        // No entry holds this text yet, so Release would never close it.
        handler->CloseFile(copy, text);
        return nullptr;
    }
    *entry = {m_pEntries, copy, handler, text, length, false};
    m_pEntries = entry;
    return entry;
}

void IncludeCache::Release()
{
    while (IncludeCacheEntry* entry = m_pEntries)
    {
        // Unlinked first, because the link is inside the entry freed below.
        m_pEntries = entry->m_pNext;
        entry->m_pHandler->CloseFile(entry->m_pPath, entry->m_pText);
        m_pAllocator->Free(entry);
    }
}

} // namespace CPreprocessor
