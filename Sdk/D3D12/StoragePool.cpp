// Storage of released resources, kept for the next resource of about the same size: a
// read-back or upload buffer of a few megabytes made every frame would otherwise be fresh
// pages each time (a page fault per 4 KiB on top of the zeroing).
#include "Internal.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace D3D12Internal
{
namespace
{
constexpr size_t kSmallest = 256 * 1024; // smaller storage comes from the heap cheaply
// Kept at most: two read-backs of a 1080p frame. A game's caches released at its end are not
// held over the next game's load.
constexpr size_t kPoolBytes = 16u << 20;
constexpr size_t kMaxKept = 16;
// From this size storage is mapped from the system rather than taken from the C library's heap:
// its pages are its own, so the ones it never writes, or that hold only zeros, take no memory
// (the terrain cache's smallest pages, a few tens of kilobytes each, are thousands).
constexpr size_t kMappedBytes = 32 * 1024;

struct StoragePool
{
    std::mutex lock;
    std::vector<ResourceStorage> kept;
    size_t bytes = 0;
};

StoragePool& Pool()
{
    // Never destroyed: resources released during exit (held by statics, or alive when the
    // program calls exit()) still give their storage back to it.
    static StoragePool* pool = new StoragePool();
    return *pool;
}
} // namespace

void* AllocateZeroedBytes(size_t bytes)
{
    if (bytes < kMappedBytes)
    {
        if (void* memory = std::calloc(bytes ? bytes : 1, 1))
            return memory;
        throw std::bad_alloc();
    }
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    return memory;
}

void FreeZeroedBytes(void* memory, size_t bytes) noexcept
{
    if (!memory)
        return;
    if (bytes < kMappedBytes)
        std::free(memory);
    else
        munmap(memory, bytes);
}

namespace
{
uint64_t PageBytes()
{
    static const long pageSize = sysconf(_SC_PAGESIZE);
    return pageSize > 0 ? uint64_t(pageSize) : 0;
}

void GiveBack(uintptr_t begin, uintptr_t end)
{
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}
} // namespace

void DropZeroPages(uint8_t* bytes, uint64_t size) noexcept
{
    const uint64_t page = PageBytes();
    if (page == 0 || !bytes)
        return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(bytes);
    uintptr_t at = (start + page - 1) / page * page;
    const uintptr_t end = (start + size) / page * page;
    // Runs of zero pages go back in one call each.
    uintptr_t runStart = at;
    for (; at < end; at += page)
    {
        const auto* words = reinterpret_cast<const uint64_t*>(at);
        bool zero = words[0] == 0 && words[page / 16] == 0;
        for (uint64_t i = 0; zero && i < page / 8; i += 4)
            zero = (words[i] | words[i + 1] | words[i + 2] | words[i + 3]) == 0;
        if (!zero)
        {
            GiveBack(runStart, at);
            runStart = at + page;
        }
    }
    GiveBack(runStart, end);
}

bool DropIfZero(uint8_t* bytes, uint64_t size) noexcept
{
    static const uint8_t zeros[4096] = {};
    for (uint64_t at = 0; at < size; at += sizeof(zeros))
        if (std::memcmp(bytes + at, zeros, std::min<uint64_t>(sizeof(zeros), size - at)) != 0)
            return false;
    DropZeroPages(bytes, size);
    return true;
}

void KeepStorage(ResourceStorage&& storage)
{
    const size_t size = storage.capacity();
    if (size < kSmallest || size > kPoolBytes)
        return;
    StoragePool& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    if (pool.kept.size() >= kMaxKept || pool.bytes + size > kPoolBytes)
        return;
    pool.bytes += size;
    pool.kept.push_back(std::move(storage));
}

void MakeZeroedStorage(ResourceStorage& storage, uint64_t size, uint64_t overwrittenBegin, uint64_t overwrittenEnd)
{
    if (size >= kSmallest)
    {
        StoragePool& pool = Pool();
        std::unique_lock<std::mutex> guard(pool.lock);
        for (size_t i = 0; i < pool.kept.size(); ++i)
        {
            const size_t capacity = pool.kept[i].capacity();
            if (capacity < size || capacity > size + size / 4)
                continue;
            storage = std::move(pool.kept[i]);
            pool.kept[i] = std::move(pool.kept.back());
            pool.kept.pop_back();
            pool.bytes -= capacity;
            guard.unlock();
            storage.resize(size);
            // Bytes the caller writes at once need no zeroing first.
            overwrittenEnd = std::min(overwrittenEnd, size);
            overwrittenBegin = std::min(overwrittenBegin, overwrittenEnd);
            std::memset(storage.data(), 0, overwrittenBegin);
            std::memset(storage.data() + overwrittenEnd, 0, size - overwrittenEnd);
            return;
        }
    }
    // Fresh from the allocator: zero already, and untouched.
    storage = ResourceStorage(size_t(size));
}
} // namespace D3D12Internal
