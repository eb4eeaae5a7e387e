/*
 * Runs a caller's tick function on a pthread of its own and lets other threads pause, resume, wake
 * and stop it. Thread is a thin handle over a reference-counted State that the OS thread shares.
 * Create starts StartRoutine, which runs RunLoop until the stop flag is seen; between ticks the
 * loop waits first on the wake event, then on the run event. Stop and the destructor set the flag
 * before they signal these events, so a woken loop sees it. The ended event lets Stop bound its
 * wait before the join.
 */
#include "Platform/Thread.h"

#include "Platform/CriticalSection.h"
#include "Platform/Crash/DebugHelper.h"
#include "Platform/Event.h"

#include <atomic>
#include <cstring>
#include <new>
#include <pthread.h>
#include <unistd.h>

namespace Platform
{

// active and run change together under lock in Pause and ResumeLocked: active answers callers, run
// is the gate the loop waits at.
struct Thread::State
{
    ThreadDelegate tick;
    void* userData = nullptr;
    int32_t waitMs = 1;
    bool startPaused = false;
    char name[kNameCapacity] = "Thread";

    CriticalSection lock;       // pause, resume and join
    // Being signalled at first, it lets the second tick follow the first without a sleep.
    Event wake{false, true};    // auto-reset, created signalled
    Event run{true, true};      // manual-reset, signalled while the thread may run
    Event ended{true, false};   // set as the start routine's last act
    Event started{true, false}; // the start routine has recorded its id

    pthread_t handle{};
    std::atomic<bool> hasHandle{false};
    // Tells a thread that was joined from one that never started, since hasHandle is false for
    // both.
    std::atomic<bool> joined{false};
    std::atomic<uint32_t> threadId{0};
    std::atomic<int32_t> exitCode{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> active{false};
    std::atomic<bool> created{false};
    std::atomic<bool> exited{false};

    // One reference for the object, one for the running OS thread.
    std::atomic<int> refs{1};

    void Release()
    {
        if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    bool IsCurrent() const
    {
        // The id is kept after a join and the OS may reuse it, so it counts only while the handle
        // is held.
        return hasHandle.load(std::memory_order_acquire) &&
               threadId.load(std::memory_order_acquire) == GetCurrentThreadId();
    }

    bool ResumeLocked()
    {
        ScopedCriticalSection guard(lock);
        if (active.load(std::memory_order_acquire) || !hasHandle.load(std::memory_order_acquire))
            return false;
        active.store(true, std::memory_order_release);
        run.Set();
        return true;
    }

    // Must not be called on the thread itself, which would wait for its own end.
    void Join()
    {
        // Wait for the end outside the lock: until then the tick may still pause or resume
        // its own thread (an update thread pauses itself after each step), which takes it.
        if (hasHandle.load(std::memory_order_acquire))
            ended.Wait();
        // A second joiner finds hasHandle cleared under the lock and skips pthread_join, which may
        // run only once per thread.
        ScopedCriticalSection guard(lock);
        if (hasHandle.load(std::memory_order_acquire))
        {
            pthread_join(handle, nullptr);
            hasHandle.store(false, std::memory_order_release);
            joined.store(true, std::memory_order_release);
        }
        active.store(false, std::memory_order_release);
    }
};

namespace
{

uint32_t RunLoop(Thread::State* state)
{
    if (state == nullptr)
        return kThreadRunNoThread;
    if (!state->created.load(std::memory_order_acquire))
        return kThreadRunNotCreated;
    if (state->tick.object == nullptr && state->tick.function == nullptr)
        return kThreadRunNoTick;
    if (state->tick.function == nullptr)
        return kThreadRunNoTick;

    while (!state->stop.load(std::memory_order_acquire))
    {
        int32_t result = state->tick.function(state->tick.object, state->userData);
        if (result != 0)
        {
            // Stored before stop, whose release store makes it visible to GetExitCode.
            state->exitCode.store(result, std::memory_order_relaxed);
            state->stop.store(true, std::memory_order_release);
            break;
        }
        if (!state->stop.load(std::memory_order_acquire))
            state->wake.Wait(static_cast<uint32_t>(state->waitMs));
        // A pause takes hold here, after the current tick and its sleep. A Wake while the loop is
        // held here runs nothing, but its signal stays and skips the sleep after the next tick.
        if (!state->stop.load(std::memory_order_acquire))
            state->run.Wait();
    }
    return 0;
}

void* StartRoutine(void* argument)
{
    // First: a stack overflow on this thread can only be reported from an alternate stack.
    InstallThreadCrashStack();
    Thread::State* state = static_cast<Thread::State*>(argument);
    state->threadId.store(GetCurrentThreadId(), std::memory_order_release);
    SetThreadName(state->name);
    state->started.Set();
    // A stop that comes before the first resume ends the loop without a tick, as RunLoop tests
    // stop first.
    if (state->startPaused)
        state->run.Wait();
    RunLoop(state);
    // Set before ended, so IsRunning is already false for whoever that event lets go on.
    state->exited.store(true, std::memory_order_release);
    state->ended.Set();
    state->Release();
    return nullptr;
}

// text[limit] is the first byte cut off and must be readable. For the bytes 61 C3 A9 with limit 2
// it is A9, a continuation byte, so the limit falls to 1 and the whole character goes.
size_t Utf8Boundary(const char* text, size_t limit)
{
    // Step back over continuation bytes so a multi-byte character is never split.
    while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80)
        --limit;
    return limit;
}

size_t StackSizeForFlags(uint32_t flags)
{
    if (flags & kThreadStack256K)
        return 256u * 1024u;
    if (flags & kThreadStack512K)
        return 512u * 1024u;
    if (flags & kThreadStack1M)
        return 1024u * 1024u;
    if (flags & kThreadStack2M)
        return 2048u * 1024u;
    return 0;
}

} // namespace

Thread::Thread() : m_state(new State)
{
}

Thread::~Thread()
{
    State* state = m_state;
    if (state->hasHandle.load(std::memory_order_acquire))
    {
        state->stop.store(true, std::memory_order_release);
        if (state->IsCurrent())
        {
            // Deleted from its own tick: the loop sees the stop flag after the tick returns
            // and the state outlives this object until then.
            ScopedCriticalSection guard(state->lock);
            pthread_detach(state->handle);
            state->hasHandle.store(false, std::memory_order_release);
        }
        else
        {
            state->ResumeLocked();
            state->wake.Set();
            state->Join();
        }
    }
    state->Release();
}

bool Thread::Create(ThreadDelegate tick, void* userData, const char* name, int32_t waitMs, uint32_t flags)
{
    State* state = m_state;
    if (state->created.load(std::memory_order_acquire))
        return false;
    // Negative is the Windows INFINITE (-1 as a DWORD): sleep until woken, never spin.
    state->waitMs = waitMs;
    if (name != nullptr)
    {
        std::memset(state->name, 0, sizeof(state->name));
        // A 70-byte name gives 64 here and is cut to at most 63 bytes, so the last zero of the
        // memset remains as terminator.
        size_t length = strnlen(name, kNameCapacity);
        if (length > kNameCapacity - 1)
            length = Utf8Boundary(name, kNameCapacity - 1);
        std::memcpy(state->name, name, length);
    }
    state->tick = tick;
    state->userData = userData;
    state->startPaused = (flags & kThreadStartPaused) != 0;
    if (state->startPaused)
        state->run.Reset();
    state->active.store(!state->startPaused, std::memory_order_release);
    // RunLoop refuses to start unless this is set, so it precedes pthread_create.
    state->created.store(true, std::memory_order_release);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (size_t stack = StackSizeForFlags(flags))
        pthread_attr_setstacksize(&attr, stack);

    // Taken before the thread exists, because a short run may end and release its reference before
    // pthread_create returns here.
    state->refs.fetch_add(1, std::memory_order_relaxed);
    // Held until the handle is recorded: a tick that pauses its own thread waits at the lock
    // instead of finding no handle. started is set before the first tick, so waiting for it under
    // the lock cannot block on such a tick.
    ScopedCriticalSection guard(state->lock);
    int error = pthread_create(&state->handle, &attr, &StartRoutine, state);
    pthread_attr_destroy(&attr);
    if (error != 0)
    {
        state->refs.fetch_sub(1, std::memory_order_relaxed);
        state->active.store(false, std::memory_order_release);
        return false;
    }
    state->hasHandle.store(true, std::memory_order_release);
    // GetThreadId is valid once Create returns.
    state->started.Wait();
    return true;
}

bool Thread::IsCreated() const
{
    return m_state->hasHandle.load(std::memory_order_acquire);
}

bool Thread::IsRunning() const
{
    return m_state->hasHandle.load(std::memory_order_acquire) && !m_state->exited.load(std::memory_order_acquire);
}

bool Thread::Resume()
{
    if (!m_state->created.load(std::memory_order_acquire))
        return false;
    return m_state->ResumeLocked();
}

bool Thread::Pause()
{
    State* state = m_state;
    if (!state->created.load(std::memory_order_acquire))
        return false;
    ScopedCriticalSection guard(state->lock);
    if (!state->active.load(std::memory_order_acquire) || !state->hasHandle.load(std::memory_order_acquire))
        return false;
    state->active.store(false, std::memory_order_release);
    state->run.Reset();
    return true;
}

bool Thread::Stop(uint32_t milliseconds)
{
    State* state = m_state;
    if (!state->created.load(std::memory_order_acquire))
        return false;
    if (state->joined.load(std::memory_order_acquire))
        return true;
    if (!state->hasHandle.load(std::memory_order_acquire))
        return false;
    state->stop.store(true, std::memory_order_release);
    // On the thread itself this only requests the end: the loop leaves after the current tick.
    if (state->IsCurrent())
        return false;
    // Resume opens the run gate and Wake ends the sleep; the loop may be at either.
    Resume();
    Wake();
    if (!state->ended.Wait(milliseconds))
        return false;
    state->Join();
    return true;
}

bool Thread::GetExitCode(int32_t* exitCode) const
{
    if (!m_state->stop.load(std::memory_order_acquire))
        return false;
    if (exitCode != nullptr)
        *exitCode = m_state->exitCode.load(std::memory_order_relaxed);
    return true;
}

bool Thread::Wake()
{
    // The event is auto-reset, so several calls before the loop's next wait count as one.
    if (m_state->created.load(std::memory_order_acquire) && IsRunning())
        m_state->wake.Set();
    return false;
}

uint32_t Thread::GetThreadId() const
{
    return m_state->threadId.load(std::memory_order_acquire);
}

const char* Thread::GetName() const
{
    return m_state->name;
}

bool Thread::IsCurrentThread() const
{
    return m_state->IsCurrent();
}

bool Thread::IsActive() const
{
    return m_state->active.load(std::memory_order_acquire);
}

Thread* CreateThread(ThreadDelegate tick, void* userData, const char* name, int32_t waitMs, uint32_t flags)
{
    Thread* thread = new (std::nothrow) Thread;
    if (thread == nullptr)
        return nullptr;
    if (!thread->Create(tick, userData, name, waitMs, flags))
    {
        // No handle was recorded, so the destructor joins nothing and only drops the state.
        delete thread;
        return nullptr;
    }
    return thread;
}

void MakeOsThreadName(const char* name, char* out)
{
    constexpr size_t kOsLimit = 15;
    size_t length = std::strlen(name);
    if (length <= kOsLimit)
    {
        std::memcpy(out, name, length + 1);
        return;
    }
    size_t digits = 0;
    while (digits < length && name[length - 1 - digits] >= '0' && name[length - 1 - digits] <= '9')
        ++digits;
    // 15 or more digits leave no room for a prefix, so the name is cut like one without a number.
    if (digits >= kOsLimit)
        digits = 0;
    // For "TBB Worker Thread12" digits is 2, so the prefix is 13 bytes and out becomes "TBB Worker
    // Th12".
    size_t prefix = Utf8Boundary(name, kOsLimit - digits);
    std::memcpy(out, name, prefix);
    std::memcpy(out + prefix, name + length - digits, digits);
    out[prefix + digits] = '\0';
}

void SetThreadName(const char* name)
{
    if (name == nullptr)
        return;
    // 15 bytes and the zero: pthread_setname_np refuses longer names.
    char osName[16];
    MakeOsThreadName(name, osName);
    pthread_setname_np(pthread_self(), osName);
}

uint32_t GetCurrentThreadId()
{
    return static_cast<uint32_t>(gettid());
}

} // namespace Platform
