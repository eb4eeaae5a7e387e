/*
 * Forwards the arena's work to its chunk allocator and turns a failed allocation or reservation
 * into an abort. Reset and Destroy end the life of everything allocated before, copied strings
 * included.
 */
#include "ShaderCompiler/Cisl/Arena.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace CISL
{

namespace
{
[[noreturn]] void OutOfMemory(uint64_t n)
{
    std::fprintf(stderr, "CISL arena: out of memory for %llu bytes\n", static_cast<unsigned long long>(n));
    std::abort();
}
} // namespace

void* Arena::Allocate(uint64_t n)
{
    void* block = m_chunks.Allocate(n);
    if (!block)
        OutOfMemory(n);
    return block;
}

void Arena::Grow(uint64_t n)
{
    if (!m_chunks.Reserve(n))
        OutOfMemory(n);
}

void Arena::Reset()
{
    m_chunks.Reset();
}

void Arena::Destroy()
{
    m_chunks.Release();
}

const char* Arena::CopyString(const char* text)
{
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text);
    // One extra byte holds the terminator: "abc" takes 4.
    auto* copy = static_cast<char*>(Allocate(length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

} // namespace CISL
