#include "Tamber/Framework/Thread.h"

#include <condition_variable>
#include <ctime>
#include <mutex>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "Platform/Thread.h"
#include "Tamber/Framework/ThreadManager.h"

namespace tamber {
namespace {

// The creator waits until the new thread has applied its settings, as a thread created
// suspended is resumed only once they are in place.
struct StartGate {
    Thread* thread = nullptr;
    const char* name = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    bool decided = false;
    bool ok = false;
};

bool ApplyThreadSettings()
{
    const uint64_t mask = ThreadManager::getThreadAffinityMask();
    if (mask != 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu = 0; cpu < 32; ++cpu)
            if ((mask >> cpu) & 1)
                CPU_SET(cpu, &set);
        if (pthread_setaffinity_np(pthread_self(), sizeof set, &set) != 0)
            return false;
    }
    if (ThreadManager::isThreadPrioritySet()) {
        // Only lowering is possible without privileges: a below-normal priority becomes as
        // many steps of niceness, anything else leaves the thread as it is.
        const int32_t priority = ThreadManager::getThreadPriority();
        if (priority < 0) {
            const auto self = static_cast<id_t>(gettid());
            const int64_t lowered = int64_t{getpriority(PRIO_PROCESS, self)} - priority;
            if (setpriority(PRIO_PROCESS, self, static_cast<int>(lowered > 19 ? 19 : lowered)) != 0)
                return false;
        }
    }
    return true;
}

void* ThreadEntry(void* parameter)
{
    auto* gate = static_cast<StartGate*>(parameter);
    Thread* thread = gate->thread;
    Platform::SetThreadName(gate->name);
    const bool ok = ApplyThreadSettings();
    {
        std::lock_guard<std::mutex> hold(gate->mutex);
        gate->decided = true;
        gate->ok = ok;
        gate->changed.notify_one();
    }
    // The gate belongs to the creator and is gone from here on.
    if (!ok)
        return nullptr;
    const int32_t type = thread->getType();
    ThreadManager::registerCurrentThread(type);
    thread->run();
    ThreadManager::unregisterCurrentThread(type);
    return nullptr;
}

} // namespace

ThreadImpl::~ThreadImpl()
{
    join();
}

void ThreadImpl::join()
{
    if (!m_started)
        return;
    pthread_join(m_handle, nullptr);
    m_started = false;
}

void ThreadImpl::detach()
{
    if (!m_started)
        return;
    pthread_detach(m_handle);
    m_started = false;
}

bool ThreadImpl::start(Thread* thread, const char* name)
{
    if (m_started || thread == nullptr)
        return false;
    StartGate gate;
    gate.thread = thread;
    gate.name = name;
    if (pthread_create(&m_handle, nullptr, &ThreadEntry, &gate) != 0)
        return false;
    std::unique_lock<std::mutex> hold(gate.mutex);
    gate.changed.wait(hold, [&gate] { return gate.decided; });
    if (!gate.ok) {
        hold.unlock();
        pthread_join(m_handle, nullptr);
        return false;
    }
    m_started = true;
    return true;
}

bool Thread::start(int32_t threadType)
{
    type = threadType;
    return m_impl.start(this, ThreadManager::threadName(threadType));
}

int32_t Thread::sleep(uint32_t milliseconds)
{
    if (milliseconds == 0)
        return 0;
    timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0) {
    }
    return 0;
}

} // namespace tamber
