#include "Platform/Telemetry/Telemetry.h"

#include <atomic>
#include <sched.h>

namespace Telemetry
{
namespace
{
constinit std::atomic<uint64_t> g_sessionHash{0};
constinit std::atomic<PushFunction> g_push{nullptr};
// Pushes from any thread queue one at a time; a taken lock yields the time slice.
constinit std::atomic<int32_t> g_pushLock{0};

class PushLock
{
public:
    PushLock()
    {
        int32_t expected = 0;
        while (!g_pushLock.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
        {
            expected = 0;
            sched_yield();
        }
    }
    ~PushLock() { g_pushLock.store(0, std::memory_order_release); }
    PushLock(const PushLock&) = delete;
    PushLock& operator=(const PushLock&) = delete;
};
} // namespace

void SetSessionHash(uint64_t hash)
{
    g_sessionHash.store(hash, std::memory_order_relaxed);
}

uint64_t GetSessionHash()
{
    return g_sessionHash.load(std::memory_order_relaxed);
}

bool QueueEvent(const EventRecord& record)
{
    // The record is copied straight from the caller's: the push reads it once, under the lock.
    PushLock lock;
    const PushFunction push = g_push.load(std::memory_order_acquire);
    return push != nullptr && push(record);
}

PushFunction InstallQueue(PushFunction push)
{
    // Taken under the push lock, so a queue being removed sees no push after this returns.
    PushLock lock;
    return g_push.exchange(push, std::memory_order_acq_rel);
}
} // namespace Telemetry

extern "C" uint64_t EXP_GetTelemetrySessionHash()
{
    return Telemetry::GetSessionHash();
}
