/*
 * Leases each worker thread a small index through compare-and-swap on one atomic word that packs
 * the generation with the free bits. Begin and End replace the whole word and raise the
 * generation, so leases still held go stale without their threads being touched. OnWorkerEntry
 * clears a free bit and records the lease in thread-local storage, OnWorkerExit sets the bit again
 * if the generation still matches, and Get reports the index only under that same condition.
 */
#include "Platform/Jobs/WorkerIndex.h"

#include "Platform/Format.h"
#include "Platform/Log.h"
#include "Platform/Thread.h"
#include "Platform/ThreadPriority.h"

#include <atomic>
#include <thread>

namespace Platform::JobsDetail::WorkerIndex
{

namespace
{

// High 32 bits: generation. Low 32 bits: bit 0 set while a generation is open, bits
// 1..31 the free indices. One word, so a stale lease can never return into a newer pool.
std::atomic<uint64_t> g_word{uint64_t(1) << 32};

struct Lease
{
    uint32_t generation = 0;
    int32_t index = 0;
    // Entries not yet matched by an exit; 0 means no index is held.
    int32_t depth = 0;
    // Outlives the lease, so a thread that gets the same index again skips the renaming.
    int32_t namedIndex = 0;
};
thread_local Lease t_lease;

constexpr uint64_t kOpen = 1;

uint32_t GenerationOf(uint64_t word)
{
    return static_cast<uint32_t>(word >> 32);
}

void NameWorker(int32_t index)
{
    if (t_lease.namedIndex == index)
        return;
    char name[256];
    Platform::snprintf(name, sizeof(name), "TBB Worker Thread %d", index);
    SetThreadName(name);
    t_lease.namedIndex = index;
}

} // namespace

void Begin(int32_t threadCount)
{
    // An index above 31 would run into the generation half of the word.
    if (threadCount > kMaxThreads)
        threadCount = kMaxThreads;
    uint64_t free = 0;
    // A threadCount of 4 sets bits 1 to 3 (0xE); with kOpen the low half becomes 0xF.
    for (int32_t i = 1; i < threadCount; ++i)
        free |= uint64_t(1) << i;
    uint64_t word = g_word.load(std::memory_order_relaxed);
    uint64_t next;
    do
    {
        next = (uint64_t(GenerationOf(word) + 1) << 32) | free | kOpen;
    } while (!g_word.compare_exchange_weak(word, next, std::memory_order_acq_rel, std::memory_order_relaxed));
}

void End()
{
    uint64_t word = g_word.load(std::memory_order_relaxed);
    uint64_t next;
    do
    {
        next = uint64_t(GenerationOf(word) + 1) << 32;
    } while (!g_word.compare_exchange_weak(word, next, std::memory_order_acq_rel, std::memory_order_relaxed));
}

void OnWorkerEntry()
{
    uint64_t word = g_word.load(std::memory_order_acquire);
    if (t_lease.depth > 0 && t_lease.generation == GenerationOf(word))
    {
        ++t_lease.depth;
        return;
    }
    // A lease from an earlier generation is forgotten here, and a new index is sought.
    t_lease.depth = 0;
    t_lease.index = 0;
    for (;;)
    {
        if ((word & kOpen) == 0)
            return; // no generation open: the worker runs with index 0
        uint32_t free = static_cast<uint32_t>(word) & ~uint32_t(kOpen);
        if (free == 0)
        {
            // A leaving worker has not returned its index yet.
            std::this_thread::yield();
            word = g_word.load(std::memory_order_acquire);
            continue;
        }
        int32_t index = __builtin_ctz(free);
        // A failed exchange reloads word, so the open bit and the free bits are checked afresh.
        if (g_word.compare_exchange_weak(word, word & ~(uint64_t(1) << index), std::memory_order_acq_rel,
                                         std::memory_order_acquire))
        {
            t_lease.generation = GenerationOf(word);
            t_lease.index = index;
            t_lease.depth = 1;
            NameWorker(index);
            RaisePriorityOnce();
            return;
        }
    }
}

void OnWorkerExit()
{
    if (t_lease.depth == 0)
        return;
    if (--t_lease.depth > 0)
        return;
    uint64_t word = g_word.load(std::memory_order_acquire);
    // Once the generation has moved on, the index is not returned: its bit may now stand for
    // another thread's lease.
    while (GenerationOf(word) == t_lease.generation)
    {
        if (g_word.compare_exchange_weak(word, word | (uint64_t(1) << t_lease.index), std::memory_order_acq_rel,
                                         std::memory_order_acquire))
            break;
    }
    t_lease.index = 0;
}

void RaisePriorityOnce()
{
    thread_local bool t_raised = false;
    if (t_raised)
        return;
    // Set before the attempt, so a refused thread does not try again.
    t_raised = true;
    static std::atomic<bool> s_refusalNamed{false};
    std::string reason;
    if (!RaiseThreadPriority(reason) && !s_refusalNamed.exchange(true))
        Platform::LogPrintf(u"Engine.log",
                            " Job threads keep normal priority: the system refused a higher one (%s)\r\n",
                            reason.c_str());
}

int32_t Get()
{
    if (t_lease.depth == 0)
        return 0;
    if (t_lease.generation != GenerationOf(g_word.load(std::memory_order_acquire)))
        return 0;
    return t_lease.index;
}

} // namespace Platform::JobsDetail::WorkerIndex
