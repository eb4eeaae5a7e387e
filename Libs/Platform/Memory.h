// Engine heap: every block is 16-byte aligned and at least a multiple of 16 bytes long,
// so any block can hold vector data. Release blocks with Platform::Free.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Platform
{

// Memory-pool types named at allocation sites. They are accepted and not recorded: every
// pool draws on the one heap.
enum MemPoolType : int32_t
{
    c_eMPoolTypeDefault = 0,
    c_eMPoolTypeVextral = 52, // graphics library (its package vectors name pool 52)
};

void* Allocate(size_t size);
void* AllocateAligned(size_t size, size_t alignment, const char* file = nullptr, int line = 0);
// Alignment 16. A null pointer allocates. Contents up to the smaller size survive.
void* Reallocate(void* pointer, size_t size, const char* file = nullptr, int line = 0);
void Free(void* pointer);

// Entry points of the container library; the debugging arguments are ignored.
void* AllocateDebug(size_t size, const char* name, int flags, int debugFlags, const char* file, int line);
void* AllocateAlignedDebug(size_t size, size_t alignment, size_t alignmentOffset, const char* name, int flags,
                           int debugFlags, const char* file, int line);

inline void MemZero(void* pointer, size_t count)
{
    __builtin_memset(pointer, 0, count);
}
inline void* memcpy(void* destination, const void* source, size_t count)
{
    return __builtin_memcpy(destination, source, count);
}
inline void* memmove(void* destination, const void* source, size_t count)
{
    return __builtin_memmove(destination, source, count);
}
inline void* memset(void* destination, int value, size_t count)
{
    return __builtin_memset(destination, value, count);
}
inline int memcmp(const void* a, const void* b, size_t count)
{
    return __builtin_memcmp(a, b, count);
}

// Copy for write-combined memory (GPU upload heaps): non-temporal 16-byte loads and stores
// when the processor has SSE4.1. Meant for 16-byte-aligned addresses and a count that is a
// multiple of 16; anything else is copied with memcpy.
void MemCopyDispatch(void* destination, const void* source, size_t count);

// Installed physical memory in bytes; 0 when the system cannot tell.
uint64_t GetPhysicalMemorySize();

} // namespace Platform

// Allocation with a pool type and tag (accepted, not recorded). The result is an ordinary
// new-expression and is released with delete / delete[].
#define Platform_NEW(expression, poolType, tag) ((void)(poolType), (void)(tag), new expression)
