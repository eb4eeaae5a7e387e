/*
 * Runs the waiting path for a lock word whose first swap failed, and gives each thread a cached
 * nonzero id.
 */
#include "Events/Core/SpinWord.h"

#include "Platform/SpinLock.h"
#include "Platform/Thread.h"

#include <sched.h>

namespace Events
{

namespace
{
constexpr int kSpinsBeforeYield = 40;
}

void YieldThread()
{
    sched_yield();
}

void AcquireSpinWordSlow(uint32_t& word)
{
    std::atomic_ref<uint32_t> atom(word);
    int tries = 0;
    for (;;)
    {
        if (TryAcquireSpinWord(word))
            return;
        // Wait on plain loads so failed swaps do not bounce the cache line.
        while (atom.load(std::memory_order_relaxed) != 0)
        {
            // The count spans the whole call: 39 waits pause, and from the 40th on each wait
            // yields.
            if (++tries < kSpinsBeforeYield)
                Platform::CpuPause();
            else
                YieldThread();
        }
    }
}

uint32_t CurrentThreadId()
{
    static thread_local uint32_t s_uId = 0;
    if (s_uId == 0)
    {
        s_uId = Platform::GetCurrentThreadId();
        // 0 marks an id not yet read.
        if (s_uId == 0)
            s_uId = 1;
    }
    return s_uId;
}

} // namespace Events
