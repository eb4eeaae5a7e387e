/*
 * Runs a worker function repeatedly on a POSIX thread that is created at once but held at a gate
 * until it is resumed or released. Start creates the thread, waits for Body to publish its id and
 * base nice value, applies the process-wide affinity and priority, then opens the gate through
 * Resume unless a suspended start was asked for. Run then loops until a stop is requested or a
 * callback returns non-zero. Owner and thread share atomic flags and events, and the thread is
 * joined once, by Stop or by the destructor. StartWorkerThread wraps creation and start under one
 * lock.
 */
#include "OmbrelLive/Core/Win32Thread.h"

#include "OmbrelLive/Core/Log.h"
#include "OmbrelLive/Core/Util.h"
#include "Platform/Thread.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <sched.h>
#include <sys/resource.h>

namespace OmbrelLive
{
namespace
{
constexpr const char* kSource = "LIBs/ombCore/Win32Thread";

// Shared by the whole process, so the note about unapplied raised priorities is logged once, not
// per thread.
std::atomic<bool> g_raiseNoted{false};

// Win32 levels below normal (-1, -2, idle -15) as nice values; 0 and above are not lowered.
int NiceOf(int32_t priority)
{
    // Level -1 gives 5 and -2 gives 10; -15 would give 75 and is capped at 19, the weakest nice
    // value Linux has.
    return priority >= 0 ? 0 : std::min(19, -priority * 5);
}
} // namespace

Win32Thread::Win32Thread() = default;

Win32Thread::~Win32Thread()
{
    if (m_started.load())
    {
        if (IsRunning())
        {
            Log(kSource, __LINE__, 0, "Thread \"%s\" (ID:0x%08x) is still running, you may have issues!", m_name,
                m_threadId.load());
        }
        Log(kSource, __LINE__, 1, "Thread \"%s\" (ID:0x%08x) is being destroyed.", m_name, m_threadId.load());
        ReleaseThread();
    }
}

void Win32Thread::ReleaseThread()
{
    // After a successful Stop the thread is already joined, and joining a pthread twice is
    // undefined.
    if (!m_hasThread)
        return;
    // A thread still held at the gate must skip Run, so this flag has to be set before the gate
    // opens. The stop request likewise precedes the sleep event, so a woken worker sees it in its
    // loop condition.
    if (!m_resumed.load())
        m_released.store(true);
    m_stopRequested.store(true);
    m_gate.Set();
    if (m_sleepEvent)
        m_sleepEvent->Set();
    pthread_join(m_thread, nullptr);
    m_hasThread = false;
}

size_t Win32Thread::StackSize(int32_t stackType)
{
    // Type 6 maps to index (6 - 1) % 4 = 1, which is 262144 bytes. The floor of PTHREAD_STACK_MIN
    // matters because pthread_attr_setstacksize rejects anything smaller.
    static constexpr size_t kSizes[] = {65536, 262144, 524288, 2097152};
    if (stackType < 1 || stackType > 8)
        return 0;
    // Reserved and committed sizes are the same on Linux: types 5-8 match 1-4.
    return std::max<size_t>(kSizes[(stackType - 1) % 4], PTHREAD_STACK_MIN);
}

bool Win32Thread::IsCreated() const
{
    return m_hasThread;
}

bool Win32Thread::IsRunning() const
{
    // Also true for a suspended thread, since m_ended is set at the very end of Body.
    return m_hasThread && !m_ended.load();
}

void Win32Thread::SetSleepTime(int32_t ms)
{
    // Read by the loop before each pause: a wait already in progress keeps its old length unless
    // Wake ends it.
    m_sleepTimeMs.store(ms);
}

int32_t Win32Thread::GetSleepTime() const
{
    return m_sleepTimeMs.load();
}

Result Win32Thread::Start(StartFunction startFunction, WorkerFunction workerFunction, ExitFunction exitFunction,
                          void* userData, int32_t sleepTimeMs, const char* name, int32_t startSuspended,
                          int32_t stackType)
{
    if (m_started.load())
        return Result::Format("Already Initialized");
    if (!workerFunction)
    {
        Log(kSource, __LINE__, 0, "Invalid Param; NULL workerFunction");
        return Result::Format("Invalid Param; NULL workerFunction");
    }
    // Nothing clears this flag again, so an object accepts one Start, even if creating the thread
    // fails or Stop has ended it.
    m_started.store(true);
    m_startFunction = std::move(startFunction);
    m_workerFunction = std::move(workerFunction);
    m_exitFunction = std::move(exitFunction);
    m_userData = userData;
    m_sleepTimeMs.store(sleepTimeMs);
    if (Util::IsValidLength(name, 64, 1))
    {
        std::strncpy(m_name, name, sizeof(m_name) - 1);
        m_name[sizeof(m_name) - 1] = '\0';
    }
    // The callbacks, name and sleep event must be in place before pthread_create, because the new
    // thread reads them without a lock.
    m_sleepEvent = std::make_unique<Platform::Event>(false, true);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (const size_t stack = StackSize(stackType))
        pthread_attr_setstacksize(&attributes, stack);
    const int created = pthread_create(&m_thread, &attributes, &Body, this);
    pthread_attr_destroy(&attributes);
    if (created != 0)
    {
        const Result failure = Result::FromError(created, "Error calling CreateThread:");
        Log(kSource, __LINE__, 0, "%s", failure.message);
        return failure;
    }
    m_hasThread = true;
    // The id and base nice value are written by the new thread; SetPriority and the log lines
    // below need them.
    m_idKnown.Wait();

    Result result = Result::kOK;
    // The thread is still waiting at the gate here, so no callback runs before affinity and
    // priority are set.
    if (const uint64_t affinity = GetThreadAffinity())
    {
        // The value is a bit mask of CPUs: 5 selects CPUs 0 and 2.
        cpu_set_t cpus;
        CPU_ZERO(&cpus);
        for (int bit = 0; bit < 64; ++bit)
            if (affinity & (uint64_t(1) << bit))
                CPU_SET(bit, &cpus);
        if (const int failed = pthread_setaffinity_np(m_thread, sizeof(cpus), &cpus))
        {
            result = Result::FromError(failed, "SetThreadAffinityMask failed");
        }
    }
    if (result.ok)
        if (const int32_t priority = GetThreadPriority())
            result = SetPriority(priority);
    // On failure the thread stays at the gate with m_resumed false, and the destructor later
    // releases and joins it without running a callback.
    if (!result.ok)
    {
        Log(kSource, __LINE__, 0, "%s", result.message);
        return result;
    }
    if (startSuspended == 1)
    {
        Log(kSource, __LINE__, 1, "Thread \"%s\" (ID:0x%08x) has started in a suspended state.", m_name,
            m_threadId.load());
        return result;
    }
    return Resume();
}

Result Win32Thread::Resume()
{
    if (!m_started.load())
        return Result::Format("Not Initialized");
    if (m_resumed.load())
        return Result::Format("Not Started");
    if (!m_hasThread)
        return Result::Format("Invalid thread handle");
    Log(kSource, __LINE__, 0, "Thread \"%s\" (ID:0x%08x) has started.", m_name, m_threadId.load());
    m_resumed.store(true);
    m_gate.Set();
    return Result::kOK;
}

Result Win32Thread::Wake()
{
    if (!m_started.load())
        return Result::Format("Thread Not Initialized");
    if (!IsRunning())
        return Result::Format("Thread Not Running");
    m_sleepEvent->Set();
    return Result::kOK;
}

Result Win32Thread::Stop(uint32_t timeoutMs)
{
    if (!m_started.load())
        return Result::Format("Not Initialized");
    // A suspended thread counts as not running: the call succeeds and leaves it waiting at the
    // gate.
    if (!m_resumed.load() || !m_hasThread)
        return Result::FormatSuccess("Not running");
    // The event is not signalled: a sleeping worker notices within one sleep time.
    m_stopRequested.store(true);
    // Must be called from another thread, as the worker cannot reach its end while waiting for it
    // here. After a timeout the stop request stands and the thread is not joined, so Stop can be
    // called again.
    if (!m_endedEvent.Wait(timeoutMs == 0 ? Platform::Event::kInfinite : timeoutMs))
    {
        Log(kSource, __LINE__, 0, "Thread \"%s\" (ID:0x%08x) has not shut down, it timed out waiting to close.", m_name,
            m_threadId.load());
        return Result::Format("Timedout");
    }
    Log(kSource, __LINE__, 1, "Thread \"%s\" (ID:0x%08x) has shut down.", m_name, m_threadId.load());
    pthread_join(m_thread, nullptr);
    m_hasThread = false;
    m_resumed.store(false);
    return Result::kOK;
}

Result Win32Thread::GetExitCode(int32_t& exitCode) const
{
    // Readable from the end of the body until the join, as Stop clears m_hasThread. The code stays
    // at its initial -1 if no callback returned non-zero.
    if (!IsCreated() || IsRunning())
        return Result::kFailure;
    exitCode = m_exitCode.load();
    return Result::kOK;
}

Result Win32Thread::SetPriority(int32_t priority)
{
    if (!m_hasThread)
        return Result::Format("Not Initialized");
    m_priority = priority;
    if (priority > 0 && !g_raiseNoted.exchange(true))
        Log(kSource, __LINE__, 1, "Thread priority %d is stored but not applied: raising needs a real-time scheduler",
            priority);
    // Linux keeps nice values per thread, so the thread id affects this thread alone. With a base
    // of 5, level -2 gives 5 + 10 = 15.
    if (const int nice = NiceOf(priority);
        nice > 0 && ::setpriority(PRIO_PROCESS, id_t(m_threadId.load()), std::min(19, m_baseNice.load() + nice)) != 0)
        return Result::FromLastError("SetThreadPriority failed");
    return Result::kOK;
}

Result Win32Thread::GetPriority(int32_t& priority) const
{
    if (!m_hasThread)
        return Result::Format("Not Initialized");
    priority = m_priority;
    return Result::kOK;
}

void* Win32Thread::Body(void* argument)
{
    auto* self = static_cast<Win32Thread*>(argument);
    if (!self)
        return nullptr;
    self->m_threadId.store(Platform::GetCurrentThreadId());
    // Id 0 means the caller, so this has to run on the new thread itself.
    self->m_baseNice.store(::getpriority(PRIO_PROCESS, 0));
    self->m_idKnown.Set();
    self->m_gate.Wait();
    if (!self->m_released.load())
        self->Run();
    self->m_ended.store(true);
    self->m_endedEvent.Set();
    return nullptr;
}

void Win32Thread::Run()
{
    if (m_name[0])
        Platform::SetThreadName(m_name);
    // Cleared again if the start function fails: a return of 7 becomes the exit code, the loop is
    // skipped and the exit function is not called. A stop requested before this point still lets
    // the start function run.
    m_initDone.store(true);
    if (m_startFunction)
        if (const int32_t code = m_startFunction(m_userData))
        {
            m_exitCode.store(code);
            m_stopRequested.store(true);
            m_initDone.store(false);
        }
    while (!m_stopRequested.load())
    {
        if (const int32_t code = m_workerFunction(m_userData))
        {
            m_exitCode.store(code);
            m_stopRequested.store(true);
            break;
        }
        const int32_t pause = m_sleepTimeMs.load();
        // A negative sleep time waits until Wake or the destructor signals the event; a stop
        // request alone does not end the wait.
        m_sleepEvent->Wait(pause < 0 ? Platform::Event::kInfinite : uint32_t(pause));
    }
    if (m_initDone.load() && m_exitFunction)
        m_exitFunction(m_userData);
}

namespace
{
std::atomic<uint64_t> g_threadAffinity{0};
std::atomic<int32_t> g_threadPriority{0};

// A function-local static is built on first use, so the lock also works during static
// initialisation.
std::mutex& ThreadStartLock()
{
    static std::mutex lock;
    return lock;
}
} // namespace

void SetThreadAffinity(uint64_t affinity)
{
    if (affinity <= 64)
        g_threadAffinity.store(affinity);
}

uint64_t GetThreadAffinity()
{
    return g_threadAffinity.load();
}

int32_t SetThreadPriority(int32_t priority)
{
    // Affects threads started later; those already running keep their level.
    return g_threadPriority.exchange(priority);
}

int32_t GetThreadPriority()
{
    return g_threadPriority.load();
}

Result StartWorkerThread(Win32Thread::WorkerFunction workerFunction, void* userData,
                         std::shared_ptr<Win32Thread>& thread, int32_t sleepTimeMs, const char* name,
                         int32_t startSuspended, int32_t stackType)
{
    // Held through the whole start, including the wait for the thread id. A direct call to
    // Win32Thread::Start does not take it.
    std::lock_guard<std::mutex> guard(ThreadStartLock());
    std::unique_ptr<Win32Thread> created(new (std::nothrow) Win32Thread());
    if (!created)
        return Result::Format("Out of Memory");
    const Result result =
        created->Start({}, std::move(workerFunction), {}, userData, sleepTimeMs, name, startSuspended, stackType);
    // Leaving here destroys the object, whose destructor joins a thread that was created but could
    // not be configured. The caller's slot is untouched.
    if (!result.ok)
        return result;
    // If the slot held the last reference to an earlier thread, that thread is stopped and joined
    // here, with the lock still held.
    thread = std::shared_ptr<Win32Thread>(created.release());
    return result;
}
} // namespace OmbrelLive
