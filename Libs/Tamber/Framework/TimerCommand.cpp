#include "Tamber/Framework/TimerCommand.h"

#include <cstdlib>

#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Framework/ThreadManager.h"
#include "Tamber/Framework/TimeUtility.h"

namespace tamber {
namespace {

// How long stop waits for a callback in progress before leaving the thread to end by itself.
constexpr int32_t kStopTimeoutMs = 10000;

} // namespace

// What the thread uses is made first, so it is destroyed after this one has stopped the thread.
TimerCommand::TimerCommand()
{
    Global::GetInstance();
    Logger::GetInstance();
    DispatchCommand::GetInstance();
    sleepIntervalMs.store(8);
}

TimerCommand::~TimerCommand()
{
    stop();
}

void TimerCommand::init()
{
    m_isStopping.store(false);
    m_initialized.store(true);
}

int32_t TimerCommand::removeTimer(int32_t id)
{
    ScopedLock hold(timerLock);
    m_timers.lock();
    for (auto* node = m_timers.begin(); node != nullptr; node = node->next)
        if (node->value != nullptr && node->value->id == id) {
            std::free(node->value);
            m_timers.erase(node);
            m_timers.unlock();
            return 1;
        }
    m_timers.unlock();
    return 0;
}

int32_t TimerCommand::addTimer(uint64_t delayMs, int32_t id, Callback callback)
{
    const uint64_t now = Utility::getTickCount();
    ScopedLock hold(timerLock);
    m_timers.lock();
    for (auto* node = m_timers.begin(); node != nullptr; node = node->next)
        if (node->value != nullptr && node->value->id == id) {
            m_timers.unlock();
            return 0;
        }
    // Timer items come from the C heap, not the SDK allocator.
    auto* item = static_cast<TimerItem*>(std::malloc(sizeof(TimerItem)));
    if (item == nullptr) {
        m_timers.unlock();
        return 0;
    }
    item->dueTime = now + (delayMs == 0 ? 1 : delayMs);
    item->id = id;
    item->callback = callback;
    // After every timer due no later: equal due times run in the order they were added.
    auto* position = m_timers.begin();
    while (position != nullptr && (position->value == nullptr || position->value->dueTime <= item->dueTime))
        position = position->next;
    const bool inserted = m_timers.insert(position, item) != nullptr;
    m_timers.unlock();
    if (!inserted) {
        std::free(item);
        return 0;
    }
    if (!m_isRunning.load() && !m_isStopping.load()) {
        // The thread of an earlier run has left its loop; its handle is done with.
        join();
        m_isRunning.store(true);
        if (!start(TT_TimerCommand))
            m_isRunning.store(false);
    }
    return 1;
}

void TimerCommand::stop()
{
    if (!m_initialized.load())
        return;
    if (!Global::isExiting() && !m_isStopping.load() && m_isRunning.load()) {
        m_isStopping.store(true);
        int32_t waited = 0;
        while (m_isRunning.load() && !Global::isExiting() && waited < kStopTimeoutMs) {
            Thread::sleep(static_cast<uint32_t>(sleepIntervalMs.load()));
            waited += sleepIntervalMs.load();
        }
    }
    m_isStopping.store(true);
    if (m_isRunning.load()) {
        Logger::log(4, "TimerCommand::stop: the timer thread did not end within %d ms", kStopTimeoutMs);
        detach();
    } else {
        join();
    }
    ScopedLock hold(timerLock);
    TimerItem* item = nullptr;
    while (m_timers.pop_front(item))
        std::free(item);
    m_timers.clear();
    m_initialized.store(false);
}

void TimerCommand::run()
{
    tamberlist_shared<Callback> due(8);
    while (m_isRunning.load() && !m_isStopping.load() && !Global::isExiting()) {
        const uint64_t now = Utility::getTickCount();
        // What a crowded pass left over is dropped; the nodes stay for reuse.
        Callback dropped = nullptr;
        while (due.pop_front(dropped)) {
        }
        {
            ScopedLock hold(timerLock);
            TimerItem* item = nullptr;
            while (m_timers.begin() != nullptr && (item = m_timers.begin()->value) != nullptr && item->dueTime < now) {
                if (due.push_back(item->callback) == nullptr)
                    Asserter::fail("cbIter != callbacks.end()", __LINE__, "TimerCommand.cpp", "%s", "");
                m_timers.erase(m_timers.begin());
                std::free(item);
            }
            // A null entry cannot be due; it is dropped so it blocks nothing.
            if (m_timers.begin() != nullptr && m_timers.begin()->value == nullptr)
                m_timers.erase(m_timers.begin());
        }
        Callback callback = nullptr;
        for (int32_t ran = 0; ran < kMaxCallbacksPerPass && due.pop_front(callback);) {
            if (callback == nullptr)
                continue;
            callback();
            ++ran;
        }
        Thread::sleep(static_cast<uint32_t>(sleepIntervalMs.load()));
    }
    due.clear();
    m_isRunning.store(false);
}

} // namespace tamber
