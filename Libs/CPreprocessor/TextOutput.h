#pragma once
// Growable text in chained 4,096-byte chunks that are never moved and are kept for reuse, so
// a scratch output filled and emptied many times stops allocating after its largest use.
// The token writers turn token ranges back into text; their exact output reaches the
// platform's shader compilers.
#include <cstdint>

namespace Platform
{
class Allocator;
}

namespace CPreprocessor
{

struct TokenList;
struct TokenRange;

class TextOutput
{
public:
    static constexpr uint32_t kChunkBytes = 4096;
    static constexpr uint32_t kChunkChars = 4088; // after the next-chunk pointer
    // Room for a terminator after the text must still fit the 32-bit length of a copy.
    static constexpr uint32_t kMaxLength = 0xFFFFFFFEu;

    struct Chunk
    {
        Chunk* m_pNext;
        char m_chars[kChunkChars];
    };

    // Empty, no chunks; null allocator: the heap.
    void Init(Platform::Allocator* allocator);

    // Appends return false when a chunk cannot be had or the text would pass kMaxLength;
    // what fitted before stays.
    bool PushChar(char c);
    bool AppendRange(const char* begin, const char* end);
    bool Append(const char* text);
    bool AppendOutput(const TextOutput& other);

    // buffer needs m_nLength + 1 bytes. CopyToKeep leaves the output as it is; CopyTo leaves
    // it empty with its chunks on the free list.
    void CopyToKeep(char* buffer) const;
    void CopyTo(char* buffer);
    void Reset();
    void Release();

    // Token writers (the text of every token followed by a blank).
    bool WriteTokens(const TokenRange& range, bool withMarkers);
    bool WriteTokenList(const TokenList& list);
    bool WriteTokensGlsl(const TokenRange& range, int32_t sourceString);
    bool WriteTokensPretty(const TokenRange& range);

    Platform::Allocator* m_pAllocator = nullptr;
    uint32_t m_nLength = 0;
    uint32_t m_nUsed = kChunkChars; // in the last chunk; kChunkChars: a new chunk is needed
    Chunk* m_pFirst = nullptr;
    Chunk* m_pLast = nullptr;
    Chunk* m_pFree = nullptr;

private:
    bool AddChunk();
};

static_assert(sizeof(TextOutput::Chunk) == TextOutput::kChunkBytes);

} // namespace CPreprocessor
