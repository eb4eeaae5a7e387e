#pragma once
// The texts of the files a run included, kept open until the run ends: a file included
// again is processed from the text read the first time.
#include <cstdint>

namespace Platform
{
class Allocator;
}

namespace CPreprocessor
{

class IncludeHandler;
class MemoryPool;

struct IncludeCacheEntry
{
    IncludeCacheEntry* m_pNext;
    const char* m_pPath; // in the string arena
    IncludeHandler* m_pHandler;
    char* m_pText;
    uint64_t m_nLength; // as opened; the text may hold zero bytes before its terminator
    bool m_bPrepared;   // its line table was built once: normalised, joined, blanked
};

class IncludeCache
{
public:
    void Init(Platform::Allocator* allocator, MemoryPool* strings);
    // The entry of that path opened by that handler, opened now when there is none; null
    // when the handler cannot open it.
    IncludeCacheEntry* FindOrOpen(const char* path, IncludeHandler* handler);
    // Closes every text through its handler and frees the entries.
    void Release();

    IncludeCacheEntry* m_pEntries = nullptr; // newest first
    Platform::Allocator* m_pAllocator = nullptr;
    MemoryPool* m_pStrings = nullptr;
};

} // namespace CPreprocessor
