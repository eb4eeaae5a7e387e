#pragma once

#include <cstdint>

namespace Platform
{

// Tick of a long-lived thread: called as function(object, userData) over and over; a
// non-zero result ends the loop and becomes the exit code.
using ThreadTickFunction = int32_t (*)(void* object, void* userData);

struct ThreadDelegate
{
    void* object = nullptr;
    ThreadTickFunction function = nullptr;
};

// Create flags. Of the stack sizes the first set bit in this order wins; none keeps the
// process default.
enum ThreadFlags : uint32_t
{
    kThreadStartPaused = 1,
    kThreadStack256K = 2,
    kThreadStack512K = 4,
    kThreadStack1M = 8,
    kThreadStack2M = 16,
};

// Results of the run loop when it cannot start.
enum : uint32_t
{
    kThreadRunNoThread = 0x80000000u,
    kThreadRunNotCreated = 0x80000001u,
    kThreadRunNoTick = 0x80000002u,
};

// A named OS thread that calls its tick, sleeping on a wake event between ticks, and that
// other threads may pause, resume, wake and stop. Deleting the object stops and joins the
// thread (with no time limit; call Stop first to bound the wait).
class Thread
{
public:
    static constexpr int kNameCapacity = 64;

    Thread();
    virtual ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // waitMs: the sleep on the wake event between ticks; a negative wait (-1) lasts until Wake.
    virtual bool Create(ThreadDelegate tick, void* userData, const char* name, int32_t waitMs, uint32_t flags);
    virtual bool IsCreated() const;
    virtual bool IsRunning() const;
    virtual bool Resume();
    virtual bool Pause();
    // True once the thread has ended (a paused thread is resumed to end it). False when
    // the time ran out (a later Stop waits again) or when called on the thread itself.
    virtual bool Stop(uint32_t milliseconds);
    virtual bool GetExitCode(int32_t* exitCode) const;
    // Runs the next tick at once. Always returns false.
    virtual bool Wake();
    virtual uint32_t GetThreadId() const;
    virtual const char* GetName() const;
    virtual bool IsCurrentThread() const;
    virtual bool IsActive() const;

    struct State;

private:
    // Shared with the OS thread, so a thread whose object is deleted from its own tick
    // can finish its loop on memory that is still alive.
    State* m_state;
};

// Allocates a thread and creates it; null when either fails.
Thread* CreateThread(ThreadDelegate tick, void* userData, const char* name, int32_t waitMs, uint32_t flags);

// Names the calling thread for debuggers and tools. The OS keeps 15 bytes: the name is cut
// at a UTF-8 boundary, keeping a trailing number whole ("TBB Worker Th12"). Null does nothing.
void SetThreadName(const char* name);

// The 15-byte OS form of a name, as SetThreadName applies it; out holds 16 bytes.
void MakeOsThreadName(const char* name, char* out);

// The calling thread's OS id.
uint32_t GetCurrentThreadId();

} // namespace Platform
