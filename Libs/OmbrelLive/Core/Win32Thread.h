#pragma once
// The paced, wakeable worker thread of the online client core (the name is the protocol
// library's own; it runs on POSIX threads). An optional start function runs once, then the
// worker function again and again with a pause on an auto-reset sleep event between calls,
// until it returns non-zero or the owner stops it, then an optional exit function.
#include "OmbrelLive/Core/Result.h"
#include "Platform/Event.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <pthread.h>

namespace OmbrelLive
{
class Win32Thread
{
public:
    // 0 goes on; any other value stops the thread with it as the exit code.
    using StartFunction = std::function<int32_t(void*)>;
    using WorkerFunction = std::function<int32_t(void*)>;
    using ExitFunction = std::function<void(void*)>;
    static constexpr int32_t kDefaultSleepMs = 100;

    Win32Thread();
    // A thread still running is told to stop, woken and joined: its body holds this object.
    virtual ~Win32Thread();
    Win32Thread(const Win32Thread&) = delete;
    Win32Thread& operator=(const Win32Thread&) = delete;

    virtual bool IsCreated() const;
    virtual bool IsRunning() const;
    virtual void SetSleepTime(int32_t ms);
    virtual int32_t GetSleepTime() const;
    virtual Result Resume();
    virtual Result Wake();
    // 0 waits without limit.
    virtual Result Stop(uint32_t timeoutMs);
    virtual Result GetExitCode(int32_t& exitCode) const;
    // Linux threads under the normal scheduler have no priority levels: lower priorities
    // become a nice value of the thread, higher ones are only stored.
    virtual Result SetPriority(int32_t priority);
    virtual Result GetPriority(int32_t& priority) const;

    // startSuspended 1 leaves the thread waiting for Resume; stack types 1-8 pick a stack size.
    Result Start(StartFunction startFunction, WorkerFunction workerFunction, ExitFunction exitFunction, void* userData,
                 int32_t sleepTimeMs, const char* name, int32_t startSuspended, int32_t stackType);
    // Empty when the thread is unnamed.
    const char* GetName() const { return m_name; }
    uint32_t GetThreadId() const { return m_threadId.load(); }

    // The stack size of a stack type, 0 for the process default.
    static size_t StackSize(int32_t stackType);

private:
    static void* Body(void* self);
    void Run();
    void ReleaseThread();

    StartFunction m_startFunction;
    WorkerFunction m_workerFunction;
    ExitFunction m_exitFunction;
    char m_name[64] = {};
    void* m_userData = nullptr;
    std::atomic<int32_t> m_exitCode{-1};
    std::atomic<uint32_t> m_threadId{0};
    pthread_t m_thread{};
    bool m_hasThread = false;
    std::unique_ptr<Platform::Event> m_sleepEvent;
    std::atomic<int32_t> m_sleepTimeMs{kDefaultSleepMs};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_resumed{false};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_initDone{false};
    int32_t m_priority = 0;
    // The nice value the thread started with (inherited from its creator): a lower priority is
    // counted from it, so a thread of an already nice process is never made less nice.
    std::atomic<int> m_baseNice{0};
    // "Created suspended": the body waits on the gate until Resume, or until the destructor
    // releases it without running anything.
    Platform::Event m_gate{true, false};
    std::atomic<bool> m_released{false};
    Platform::Event m_idKnown{true, false};
    Platform::Event m_endedEvent{true, false};
    std::atomic<bool> m_ended{false};
};

// Process-wide thread defaults, applied by Start when non-zero. An affinity above 64 is ignored.
void SetThreadAffinity(uint64_t affinity);
uint64_t GetThreadAffinity();
// Returns the previous value.
int32_t SetThreadPriority(int32_t priority);
int32_t GetThreadPriority();

// Creates and starts a worker thread (no start or exit function) under the thread-start lock;
// on success the caller's slot holds it.
Result StartWorkerThread(Win32Thread::WorkerFunction workerFunction, void* userData,
                         std::shared_ptr<Win32Thread>& thread, int32_t sleepTimeMs, const char* name,
                         int32_t startSuspended, int32_t stackType);
} // namespace OmbrelLive
