/*
 * Keeps one atomic slot per thread role, holding the pthread id of the thread that plays it, or 0
 * for a vacant role. A thread claims a role by storing its own id, which replaces whoever held it,
 * and role queries compare the caller's id with the slots, so no lock is taken. One thread may
 * hold several roles at once. The affinity and priority settings are separate process-wide values
 * that are only stored and returned here.
 */
#include "Tamber/Framework/ThreadManager.h"

#include <atomic>
#include <pthread.h>

namespace tamber {
namespace {

constexpr int32_t kSlots = 4;
// Written by the thread taking a role, read by any thread.
std::atomic<uint64_t> g_slots[kSlots];
std::atomic<uint64_t> g_affinityMask{0};
std::atomic<int32_t> g_priority{0};
std::atomic<bool> g_prioritySet{false};

// Keeps TT_Unknown (-1) and TT_SearchAll (5) from indexing g_slots; registering either stores
// nothing and still returns the caller's id.
bool HasSlot(int32_t type)
{
    return type >= 0 && type < kSlots;
}

} // namespace

uint64_t ThreadManager::currentThreadId()
{
    return static_cast<uint64_t>(pthread_self());
}

bool ThreadManager::isOfType(int32_t type)
{
    const uint64_t self = currentThreadId();
    if (type == TT_SearchAll) {
        for (const auto& slot : g_slots)
            if (slot.load(std::memory_order_acquire) == self)
                return true;
        return false;
    }
    return HasSlot(type) && g_slots[type].load(std::memory_order_acquire) == self;
}

uint64_t ThreadManager::registerCurrentThread(int32_t type)
{
    const uint64_t self = currentThreadId();
    if (HasSlot(type))
        g_slots[type].store(self, std::memory_order_release);
    return self;
}

void ThreadManager::unregisterThread(int32_t type)
{
    if (HasSlot(type))
        g_slots[type].store(0, std::memory_order_release);
}

void ThreadManager::unregisterCurrentThread(int32_t type)
{
    uint64_t self = currentThreadId();
    // The exchange clears the slot only if it still holds this thread's id. If A registered and B
    // then took the same role, A's call finds B's id and changes nothing.
    if (HasSlot(type))
        g_slots[type].compare_exchange_strong(self, 0, std::memory_order_acq_rel);
}

const char* ThreadManager::currentThreadTag()
{
    // Indexed by role, so the order must follow ThreadType from 0 to 3.
    static const char* const kTags[kSlots] = {"NML", "CMD", "TIM", "DSP"};
    const uint64_t self = currentThreadId();
    for (int32_t type = 0; type < kSlots; ++type)
        if (g_slots[type].load(std::memory_order_acquire) == self)
            return kTags[type];
    return "NA ";
}

const char* ThreadManager::threadName(int32_t type)
{
    switch (type) {
    case TT_Normal:
        return "MyZeph-Normal";
    case TT_ThreadCommand:
        return "MyZeph-ThreadCommand";
    case TT_TimerCommand:
        return "MyZeph-TimerCommand";
    case TT_CurrentDispatchHandler:
        return "MyZeph-CurrentDispatchHandler";
    case TT_Unknown:
        return "MyZeph-Unknown";
    default:
        return "MyZeph-Default";
    }
}

bool ThreadManager::setThreadAffinityMask(uint64_t mask)
{
    g_affinityMask.store(mask, std::memory_order_relaxed);
    return true;
}

uint64_t ThreadManager::getThreadAffinityMask()
{
    return g_affinityMask.load(std::memory_order_relaxed);
}

bool ThreadManager::setThreadPriority(int32_t priority)
{
    g_priority.store(priority, std::memory_order_relaxed);
    // Lets a priority of 0 that was set be told from the initial 0.
    g_prioritySet.store(true, std::memory_order_relaxed);
    return true;
}

int32_t ThreadManager::getThreadPriority()
{
    return g_priority.load(std::memory_order_relaxed);
}

bool ThreadManager::isThreadPrioritySet()
{
    return g_prioritySet.load(std::memory_order_relaxed);
}

void ThreadManager::resetThreadSettings()
{
    g_affinityMask.store(0, std::memory_order_relaxed);
    g_priority.store(0, std::memory_order_relaxed);
    g_prioritySet.store(false, std::memory_order_relaxed);
}

} // namespace tamber
