#pragma once
// The loaded bytes of a resource entry and who owns them: with an allocator the entry owns
// the block and frees it through it; without one the block is only borrowed.
#include <cstddef>

namespace Platform
{
class Allocator;
}

namespace BLP
{
class BigDataEntry;

struct BigDataStorage
{
    // Frees an owned block, then stores the new block and allocator (either may be null).
    static void Set(BigDataEntry& entry, void* block, Platform::Allocator* allocator);
    // Frees an owned block; clears both.
    static void Release(BigDataEntry& entry);
    // A block of m_nSize bytes owned by the entry; null, with nothing changed, for a null
    // allocator, and null when the allocator fails.
    static void* Allocate(BigDataEntry& entry, Platform::Allocator* allocator, size_t alignment);
};
} // namespace BLP
