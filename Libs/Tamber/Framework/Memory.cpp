#include "Tamber/Framework/Memory.h"

#include <cstdlib>
#include <jansson.h>

#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/PoolAllocatorManager.h"

namespace tamber {
namespace {

std::atomic<OutOfMemoryCallback> g_outOfMemory{&defaultOutOfMemory};
std::atomic<uint64_t> g_failedAllocationSize{0};

} // namespace

void Allocator::init(AllocateFunction allocateFunction, FreeFunction freeFunction)
{
    m_allocate.store(allocateFunction, std::memory_order_release);
    m_free.store(freeFunction, std::memory_order_release);
    json_set_alloc_funcs(&jsonAllocate, &jsonFree);
}

void* defaultAllocate(uint64_t size)
{
    // A size that does not fit size_t cannot be had from malloc either.
    if (size > SIZE_MAX)
        return nullptr;
    return std::malloc(static_cast<size_t>(size));
}

void defaultFree(void* block)
{
    std::free(block);
}

void defaultOutOfMemory(uint64_t size)
{
    // The report itself may allocate (a sink, the stack's symbols): an allocation failing
    // inside it is not reported again.
    static thread_local bool reporting = false;
    if (reporting)
        return;
    reporting = true;
    // Reported only: the allocation goes on to its last attempt.
    Logger::debug("*** FATAL: tamber::defaultOutOfMemory, allocation=%llu", static_cast<unsigned long long>(size));
    Asserter::onBreak(693, "src\\Framework\\tambermemory");
    reporting = false;
}

Allocator& GetMemoryFunctions()
{
    static Allocator* const table = [] {
        static Allocator instance;
        instance.init(&defaultAllocate, &defaultFree);
        return &instance;
    }();
    return *table;
}

Allocator& setMemoryFunctions(AllocateFunction allocateFunction, FreeFunction freeFunction)
{
    Allocator& table = GetMemoryFunctions();
    table.init(allocateFunction != nullptr ? allocateFunction : &defaultAllocate,
               freeFunction != nullptr ? freeFunction : &defaultFree);
    return table;
}

void setOutOfMemoryCallback(OutOfMemoryCallback callback)
{
    g_outOfMemory.store(callback, std::memory_order_release);
}

OutOfMemoryCallback getOutOfMemoryCallback()
{
    return g_outOfMemory.load(std::memory_order_acquire);
}

void* allocateWithRetry(uint64_t size, const Allocator& table)
{
    if (void* block = table.allocate(size))
        return block;
    releaseCachedMemory();
    if (void* block = table.allocate(size))
        return block;
    if (OutOfMemoryCallback callback = getOutOfMemoryCallback())
        callback(size);
    if (void* block = table.allocate(size))
        return block;
    setFailedAllocationSize(size);
    return nullptr;
}

void releaseCachedMemory()
{
    PoolAllocatorManager::GetInstance().compactAll();
}

void setFailedAllocationSize(uint64_t size)
{
    g_failedAllocationSize.store(size, std::memory_order_relaxed);
}

uint64_t getFailedAllocationSize()
{
    return g_failedAllocationSize.load(std::memory_order_relaxed);
}

void* jsonAllocate(size_t size)
{
    return allocateWithRetry(size, GetMemoryFunctions());
}

void jsonFree(void* block)
{
    GetMemoryFunctions().free(block);
}

} // namespace tamber
