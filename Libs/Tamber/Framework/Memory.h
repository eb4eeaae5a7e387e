#pragma once
// Every heap byte of the SDK goes through one replaceable pair of memory functions. A failed
// allocation is retried: first after the pools have given their empty pages back, then after
// the out-of-memory callback has had its say.
#include <atomic>
#include <cstdint>

namespace tamber {

using AllocateFunction = void* (*)(uint64_t size);
using FreeFunction = void (*)(void* block);
using OutOfMemoryCallback = void (*)(uint64_t size);

// The process-wide pair. The slots are atomic so that a replacement racing an allocation on
// another thread is well defined (it sees the old or the new function).
class Allocator {
public:
    void init(AllocateFunction allocateFunction, FreeFunction freeFunction);
    void* allocate(uint64_t size) const { return m_allocate.load(std::memory_order_acquire)(size); }
    void free(void* block) const { m_free.load(std::memory_order_acquire)(block); }
    AllocateFunction allocateFunction() const { return m_allocate.load(std::memory_order_acquire); }
    FreeFunction freeFunction() const { return m_free.load(std::memory_order_acquire); }

private:
    std::atomic<AllocateFunction> m_allocate{nullptr};
    std::atomic<FreeFunction> m_free{nullptr};
};

void* defaultAllocate(uint64_t size);
void defaultFree(void* block);
void defaultOutOfMemory(uint64_t size);

// Initialised on first use with malloc and free, which also hands the pair to jansson.
Allocator& GetMemoryFunctions();
// A null argument selects the default for its slot.
Allocator& setMemoryFunctions(AllocateFunction allocateFunction, FreeFunction freeFunction);
// Null: no callback is called.
void setOutOfMemoryCallback(OutOfMemoryCallback callback);
OutOfMemoryCallback getOutOfMemoryCallback();

// Allocate; compact the pools and allocate; call the out-of-memory callback and allocate;
// else record the size and return null.
void* allocateWithRetry(uint64_t size, const Allocator& table);
inline void* allocateWithRetry(uint64_t size)
{
    return allocateWithRetry(size, GetMemoryFunctions());
}
inline void freeMemory(void* block)
{
    if (block != nullptr)
        GetMemoryFunctions().free(block);
}

void releaseCachedMemory();
void setFailedAllocationSize(uint64_t size);
// The size of the last allocation that failed after every retry (0 when none did).
uint64_t getFailedAllocationSize();

// The pair jansson uses: the retry allocation and the free of the current table.
void* jsonAllocate(size_t size);
void jsonFree(void* block);

} // namespace tamber
