// Version check, the allocator and log callbacks, and the record arena.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ModelKit/KitFile.h"

namespace ModelKit
{
namespace
{
void* DefaultAllocate(const char*, int32_t, size_t alignment, size_t size)
{
    if (alignment < 16)
        alignment = 16;
    const size_t rounded = (size + alignment - 1) / alignment * alignment;
    return std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
}

void DefaultFree(const char*, int32_t, void* memory)
{
    std::free(memory);
}

// Constant-initialised: the callbacks are plain function pointers set at start-up.
constinit AllocateFunction g_allocate = &DefaultAllocate;
constinit FreeFunction g_free = &DefaultFree;
constinit LogCallback g_log = {nullptr, nullptr};
constinit OpenReaderFunction g_open = nullptr;
} // namespace

bool VersionsMatch(int32_t major, int32_t minor, int32_t build, int32_t customization)
{
    return major == kVersionMajor && minor == kVersionMinor && build == kVersionBuild &&
           customization == kVersionCustomization;
}

void SetAllocator(AllocateFunction allocate, FreeFunction release)
{
    g_allocate = allocate ? allocate : &DefaultAllocate;
    g_free = release ? release : &DefaultFree;
}

void GetAllocator(AllocateFunction* allocate, FreeFunction* release)
{
    if (allocate)
        *allocate = g_allocate == &DefaultAllocate ? nullptr : g_allocate;
    if (release)
        *release = g_free == &DefaultFree ? nullptr : g_free;
}

void SetLogCallback(const LogCallback& callback)
{
    g_log = callback;
}

void GetLogCallback(LogCallback* out)
{
    if (out)
        *out = g_log;
}

void SetDefaultFileReaderOpener(OpenReaderFunction open)
{
    g_open = open;
}

OpenReaderFunction GetDefaultFileReaderOpener()
{
    return g_open;
}

uint32_t GetPlatformMagic()
{
    return 0x3436454Cu; // "LE64"
}

namespace Internal
{
void* Allocate(size_t size, size_t alignment, int32_t line)
{
    return g_allocate(__FILE__, line, alignment, size);
}

void Free(void* memory, int32_t line)
{
    if (memory != nullptr)
        g_free(__FILE__, line, memory);
}

void Log(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (g_log.function != nullptr)
        g_log.function(text, g_log.userData);
    else
        std::fputs(text, stderr);
}
} // namespace Internal
} // namespace ModelKit

struct ModelKit::ArenaChunk
{
    ArenaChunk* next;
    size_t capacity;
    size_t used;
    size_t padding;
};

namespace ModelKit::Internal
{
namespace
{
constexpr size_t kChunkBytes = 64 * 1024;
constexpr size_t kChunkHeader = sizeof(ArenaChunk);
static_assert(kChunkHeader % 16 == 0, "chunk data stays 16-byte aligned");

uint8_t* ChunkData(const ArenaChunk* chunk)
{
    return reinterpret_cast<uint8_t*>(const_cast<ArenaChunk*>(chunk)) + kChunkHeader;
}
} // namespace

void* Arena::Take(size_t bytes)
{
    if (failed)
        return nullptr;
    bytes = (bytes + 7) & ~size_t(7);
    if (first == nullptr || first->capacity - first->used < bytes)
    {
        const size_t capacity = bytes > kChunkBytes ? bytes : kChunkBytes;
        auto* chunk = static_cast<ArenaChunk*>(Allocate(kChunkHeader + capacity, 16, __LINE__));
        if (chunk == nullptr)
        {
            failed = true;
            return nullptr;
        }
        chunk->next = first;
        chunk->capacity = capacity;
        chunk->used = 0;
        first = chunk;
    }
    uint8_t* memory = ChunkData(first) + first->used;
    first->used += bytes;
    std::memset(memory, 0, bytes);
    return memory;
}

void Arena::FreeChunks(ArenaChunk* chunks)
{
    while (chunks != nullptr)
    {
        ArenaChunk* next = chunks->next;
        Free(chunks, __LINE__);
        chunks = next;
    }
}

bool Arena::Contains(const ArenaChunk* chunks, const void* pointer)
{
    const auto* p = static_cast<const uint8_t*>(pointer);
    for (const ArenaChunk* c = chunks; c != nullptr; c = c->next)
    {
        const uint8_t* data = ChunkData(c);
        if (p >= data && p < data + c->used)
            return true;
    }
    return false;
}
} // namespace ModelKit::Internal
