#include "Platform/Memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Platform
{
namespace
{

constexpr size_t kMinAlignment = 16;

// Rounds up to a multiple of 16; 0 becomes 16 so every call yields a distinct block.
// Returns 0 when the rounded size would not fit in size_t.
size_t RoundSize(size_t size)
{
    if (size > SIZE_MAX - (kMinAlignment - 1))
        return 0;
    const size_t rounded = (size + (kMinAlignment - 1)) & ~(kMinAlignment - 1);
    return rounded ? rounded : kMinAlignment;
}

void* AlignedBlock(size_t rounded, size_t alignment)
{
    if (alignment <= alignof(std::max_align_t) && alignof(std::max_align_t) >= kMinAlignment)
        return std::malloc(rounded);
    void* block = nullptr;
    if (posix_memalign(&block, alignment, rounded) != 0)
        return nullptr;
    return block;
}

} // namespace

void* Allocate(size_t size)
{
    const size_t rounded = RoundSize(size);
    return rounded ? AlignedBlock(rounded, kMinAlignment) : nullptr;
}

void* AllocateAligned(size_t size, size_t alignment, const char*, int)
{
    if (alignment < kMinAlignment)
        alignment = kMinAlignment;
    if ((alignment & (alignment - 1)) != 0)
        return nullptr;
    const size_t rounded = RoundSize(size);
    return rounded ? AlignedBlock(rounded, alignment) : nullptr;
}

void* Reallocate(void* pointer, size_t size, const char*, int)
{
    if (!pointer)
        return Allocate(size);
    const size_t rounded = RoundSize(size);
    if (!rounded)
        return nullptr; // the old block stays valid, as with realloc
    void* block = std::realloc(pointer, rounded);
    if (!block || (reinterpret_cast<uintptr_t>(block) & (kMinAlignment - 1)) == 0)
        return block;
    // Only where the C library aligns to less than 16: move into an aligned block.
    void* aligned = AlignedBlock(rounded, kMinAlignment);
    if (aligned)
        std::memcpy(aligned, block, rounded);
    std::free(block);
    return aligned;
}

void Free(void* pointer)
{
    std::free(pointer);
}

void* AllocateDebug(size_t size, const char*, int, int, const char*, int)
{
    return Allocate(size);
}

void* AllocateAlignedDebug(size_t size, size_t alignment, size_t, const char*, int, int, const char* file, int line)
{
    return AllocateAligned(size, alignment, file, line);
}

namespace
{

using CopyRoutine = void (*)(void*, const void*, size_t);

void PlainCopy(void* destination, const void* source, size_t count)
{
    std::memcpy(destination, source, count);
}

#if defined(__x86_64__)
__attribute__((target("sse4.1"))) void StreamingCopy(void* destination, const void* source, size_t count)
{
    auto* out = static_cast<__m128i*>(destination);
    auto* in = static_cast<__m128i*>(const_cast<void*>(source));
    // The odd 16-byte units first, then whole 64-byte blocks.
    for (size_t units = (count % 64) / 16; units; --units)
        _mm_stream_si128(out++, _mm_stream_load_si128(in++));
    for (size_t blocks = count / 64; blocks; --blocks)
    {
        const __m128i a = _mm_stream_load_si128(in + 0);
        const __m128i b = _mm_stream_load_si128(in + 1);
        const __m128i c = _mm_stream_load_si128(in + 2);
        const __m128i d = _mm_stream_load_si128(in + 3);
        _mm_stream_si128(out + 0, a);
        _mm_stream_si128(out + 1, b);
        _mm_stream_si128(out + 2, c);
        _mm_stream_si128(out + 3, d);
        in += 4;
        out += 4;
    }
    _mm_sfence();
}
#endif

CopyRoutine ChooseCopyRoutine()
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("sse4.1"))
        return &StreamingCopy;
#endif
    return &PlainCopy;
}

// Chosen on first use; racing threads choose the same routine.
std::atomic<CopyRoutine> g_copyRoutine{nullptr};

} // namespace

void MemCopyDispatch(void* destination, const void* source, size_t count)
{
    const uintptr_t bits = reinterpret_cast<uintptr_t>(destination) | reinterpret_cast<uintptr_t>(source) | count;
    if ((bits & 15) != 0)
    {
        std::memcpy(destination, source, count);
        return;
    }
    CopyRoutine routine = g_copyRoutine.load(std::memory_order_relaxed);
    if (!routine)
    {
        routine = ChooseCopyRoutine();
        g_copyRoutine.store(routine, std::memory_order_relaxed);
    }
    routine(destination, source, count);
}

uint64_t GetPhysicalMemorySize()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

} // namespace Platform
