/*
 * Copies text into arena blocks with one extra byte for the closing zero, and returns null when
 * the arena gives no block.
 */
#include "CPreprocessor/MemoryPool.h"

#include "CPreprocessor/TextOutput.h"
#include "Platform/Memory.h"

#include <cstring>

namespace CPreprocessor
{

char* MemoryPool::CopyRange(const char* begin, const char* end)
{
    const auto length = static_cast<uint64_t>(end - begin);
    auto* copy = static_cast<char*>(Allocate(length + 1));
    if (!copy)
        return nullptr;
    if (length)
        Platform::memcpy(copy, begin, length);
    copy[length] = 0;
    return copy;
}

char* MemoryPool::CopyString(const char* text)
{
    return CopyRange(text, text + std::strlen(text));
}

char* MemoryPool::CopyText(TextOutput& output)
{
    // Widened before adding, so the largest 32-bit length does not wrap to 0.
    auto* copy = static_cast<char*>(Allocate(uint64_t(output.m_nLength) + 1));
    if (!copy)
        return nullptr;
    output.CopyTo(copy);
    return copy;
}

} // namespace CPreprocessor
