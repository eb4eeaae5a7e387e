#pragma once
// The preprocessor's string pool: a chunk arena from which texts are copied and nothing is
// freed one by one. Strings stay valid until the pool is reset or released.
#include "Types/ChunkAllocator.h"

#include <cstdint>

namespace Platform
{
class Allocator;
}

namespace CPreprocessor
{

class TextOutput;

class MemoryPool
{
public:
    // Empty pool over the allocator (null: the heap); no chunk is taken yet.
    void Init(Platform::Allocator* allocator) { m_chunks.Init(allocator); }
    // Makes current a chunk with room for n bytes; false when refused or out of memory.
    bool Reserve(uint64_t n) { return m_chunks.Reserve(n); }
    // A 16-byte-aligned block; null when refused or out of memory.
    void* Allocate(uint64_t n) { return m_chunks.Allocate(n); }

    // Zero-terminated copies in blocks of (length + 1) rounded up to 16; null when refused.
    char* CopyRange(const char* begin, const char* end);
    char* CopyString(const char* text);
    // Moves the output's text into the pool (the output is left empty, its chunks kept).
    char* CopyText(TextOutput& output);

    void Reset() { m_chunks.Reset(); }
    void Release() { m_chunks.Release(); }

    Types::ChunkAllocator m_chunks;
};

} // namespace CPreprocessor
