#pragma once
// The timer thread: plain callbacks run once, by id, after a delay. It polls every 8 ms;
// a periodic user adds its timer again from the callback.
#include <atomic>
#include <cstdint>

#include "Tamber/Framework/CriticalSection.h"
#include "Tamber/Framework/SharedList.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/Thread.h"

namespace tamber {

struct TimerItem {
    uint64_t dueTime = 0; // milliseconds of the tick count
    int32_t id = 0;
    void (*callback)() = nullptr;
};

class TimerCommand : public StaticSingleton<TimerCommand>, public Thread {
public:
    using Callback = void (*)();
    // Callbacks run in one pass; the rest of a larger batch is dropped.
    static constexpr int32_t kMaxCallbacksPerPass = 32;

    static TimerCommand& getInstance() { return GetInstance(); }

    TimerCommand();
    ~TimerCommand() override;

    // 1 when added, 0 when a timer of that id is pending or no item could be had.
    int32_t addTimer(uint64_t delayMs, int32_t id, Callback callback);
    // Takes the first pending timer of that id out: 1, or 0 when there is none.
    int32_t removeTimer(int32_t id);
    // Makes the stopped timer thread usable again (a new initialisation of the SDK).
    void init();
    void stop();
    bool isInitialized() const { return m_initialized.load(); }
    bool isRunning() const { return m_isRunning.load(); }
    uint64_t pendingCount() { return m_timers.size(); }

    void run() override;

    // The sleep step of the timer loop.
    static void setSleepIntervalMs(int32_t ms) { sleepIntervalMs = ms; }
    static int32_t getSleepIntervalMs() { return sleepIntervalMs.load(); }

private:
    std::atomic<bool> m_initialized{true};
    std::atomic<bool> m_isRunning{false};
    std::atomic<bool> m_isStopping{false};
    tamberlist_shared<TimerItem*> m_timers{8};
    CriticalSection timerLock;
    static inline constinit std::atomic<int32_t> sleepIntervalMs{8};
};

} // namespace tamber
