#pragma once
// An SDK worker thread: start(type) runs run() on a new OS thread that holds the type's role
// for as long as run() lasts. The owner joins before the worker object goes, as run() is a
// member of the derived class.
#include <cstdint>
#include <pthread.h>

namespace tamber {

class Thread;

class ThreadBase {
public:
    virtual ~ThreadBase() = default;
};

class ThreadImpl : public ThreadBase {
public:
    ~ThreadImpl() override;
    // Starts the thread with the SDK thread settings applied before run() begins; false
    // (and run() never called) when the thread cannot be made or a setting fails.
    virtual bool start(Thread* thread, const char* name);
    // Waits for a started thread to end.
    void join();
    // Lets a thread that would not end go on by itself; it is never joined.
    void detach();
    bool isStarted() const { return m_started; }

private:
    pthread_t m_handle{};
    bool m_started = false;
};

class Thread {
public:
    virtual ~Thread() = default;
    virtual void run() = 0;

    bool start(int32_t type);
    void join() { m_impl.join(); }
    void detach() { m_impl.detach(); }
    int32_t getType() const { return type; }

    // 0 returns at once; otherwise sleeps that many milliseconds. Returns 0.
    static int32_t sleep(uint32_t milliseconds);

private:
    friend class ThreadImpl;
    ThreadImpl m_impl;
    int32_t type = 0;
};

} // namespace tamber
