/*
 * Collects text in a chain of fixed-size chunks and copies it out as one terminated string.
 * Appends fill the last chunk and call AddChunk once m_nUsed reaches kChunkChars, a value that
 * also marks an empty output. Reset moves the chain to the free list, where AddChunk looks before
 * it allocates; Release alone returns memory to the allocator.
 */
#include "CPreprocessor/TextOutput.h"

#include "Platform/Allocator.h"
#include "Platform/Memory.h"

#include <algorithm>
#include <cstring>

namespace CPreprocessor
{

namespace
{
// Resolved anew at each use, so m_pAllocator must not change while chunks are held.
Platform::Allocator* Backing(Platform::Allocator* allocator)
{
    return allocator ? allocator : Platform::GetDefaultAllocator();
}
} // namespace

// Drops the chunk pointers without freeing, so an output that holds chunks needs Release first.
void TextOutput::Init(Platform::Allocator* allocator)
{
    m_pAllocator = allocator;
    m_nLength = 0;
    m_nUsed = kChunkChars;
    m_pFirst = nullptr;
    m_pLast = nullptr;
    m_pFree = nullptr;
}

// Called only when the last chunk is full; the copy loops rely on every earlier chunk holding
// kChunkChars characters.
bool TextOutput::AddChunk()
{
    Chunk* chunk = m_pFree;
    if (chunk)
        m_pFree = chunk->m_pNext;
    else if (!(chunk = static_cast<Chunk*>(Backing(m_pAllocator)->Allocate(kChunkBytes, 16))))
        return false;
    // A reused chunk still points to the next free one.
    chunk->m_pNext = nullptr;
    if (m_pLast)
        m_pLast->m_pNext = chunk;
    else
        m_pFirst = chunk;
    m_pLast = chunk;
    m_nUsed = 0;
    return true;
}

bool TextOutput::PushChar(char c)
{
    if (m_nLength == kMaxLength || (m_nUsed == kChunkChars && !AddChunk()))
        return false;
    m_pLast->m_chars[m_nUsed++] = c;
    ++m_nLength;
    return true;
}

bool TextOutput::AppendRange(const char* begin, const char* end)
{
    // m_nLength never exceeds kMaxLength, so the subtraction cannot wrap. A range that is too long
    // is refused before anything is copied.
    if (static_cast<uint64_t>(end - begin) > kMaxLength - m_nLength)
        return false;
    while (begin < end)
    {
        if (m_nUsed == kChunkChars && !AddChunk())
            return false;
        // With 4,080 characters used, a 20-character range puts 8 here and 12 into the next chunk.
        const auto count = static_cast<uint32_t>(std::min<ptrdiff_t>(end - begin, kChunkChars - m_nUsed));
        Platform::memcpy(m_pLast->m_chars + m_nUsed, begin, count);
        m_nUsed += count;
        m_nLength += count;
        begin += count;
    }
    return true;
}

bool TextOutput::Append(const char* text)
{
    return AppendRange(text, text + std::strlen(text));
}

bool TextOutput::AppendOutput(const TextOutput& other)
{
    // The length is taken first, so appending an output to itself copies it once.
    uint32_t left = other.m_nLength;
    for (const Chunk* chunk = other.m_pFirst; left; chunk = chunk->m_pNext)
    {
        const uint32_t count = std::min(left, kChunkChars);
        if (!AppendRange(chunk->m_chars, chunk->m_chars + count))
            return false;
        left -= count;
    }
    return true;
}

void TextOutput::CopyToKeep(char* buffer) const
{
    uint32_t left = m_nLength;
    // The remaining length ends the loop: 5,000 characters are copied as 4,088 and 912.
    for (const Chunk* chunk = m_pFirst; left; chunk = chunk->m_pNext)
    {
        const uint32_t count = std::min(left, kChunkChars);
        Platform::memcpy(buffer, chunk->m_chars, count);
        buffer += count;
        left -= count;
    }
    *buffer = 0;
}

void TextOutput::CopyTo(char* buffer)
{
    CopyToKeep(buffer);
    Reset();
}

void TextOutput::Reset()
{
    if (m_pLast)
    {
        m_pLast->m_pNext = m_pFree;
        m_pFree = m_pFirst;
    }
    m_pFirst = nullptr;
    m_pLast = nullptr;
    m_nLength = 0;
    m_nUsed = kChunkChars;
}

void TextOutput::Release()
{
    // Puts the chunks in use on the free list too, so one loop frees them all.
    Reset();
    Platform::Allocator* allocator = Backing(m_pAllocator);
    while (Chunk* chunk = m_pFree)
    {
        m_pFree = chunk->m_pNext;
        allocator->Free(chunk);
    }
}

} // namespace CPreprocessor
