/*
 * Carries events from the threads that queue them to listeners called with the payload. One
 * process-wide state holds a listener list for each event number and a queue of copied payloads,
 * all under a single mutex. Queue appends, and Publish takes the whole queue and calls the
 * listeners with the mutex free.
 */
#include "KilnUI/UIEvents.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

namespace UIEvent
{
namespace
{
constexpr uint32_t kEventCount = 64;

struct Subscription
{
    void* object;
    Listener listener;
};

struct State
{
    std::mutex lock;
    std::vector<Subscription> listeners[kEventCount];
    std::deque<std::pair<uint32_t, std::vector<uint8_t>>> queue;
};

State& GetState()
{
    static State state;
    return state;
}
} // namespace

void Subscribe(uint32_t event, void* object, Listener listener)
{
    if (event >= kEventCount || !listener)
        return;
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    // Pairs are not compared with those already there: one subscribed twice is called twice per
    // event, and Unsubscribe removes both.
    state.listeners[event].push_back({object, listener});
}

void Unsubscribe(uint32_t event, void* object, Listener listener)
{
    if (event >= kEventCount)
        return;
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    auto& list = state.listeners[event];
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Subscription& s) { return s.object == object && s.listener == listener; }),
               list.end());
}

bool Queue(uint32_t event, const void* payload, size_t size)
{
    if (event >= kEventCount || (size && !payload))
        return false;
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    const uint8_t* bytes = static_cast<const uint8_t*>(payload);
    state.queue.emplace_back(event, std::vector<uint8_t>(bytes, bytes + size));
    return true;
}

void Publish()
{
    State& state = GetState();
    std::deque<std::pair<uint32_t, std::vector<uint8_t>>> batch;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        // Taking the queue in one swap lets listeners call Queue without deadlock; what they queue
        // waits for the next Publish.
        batch.swap(state.queue);
    }
    for (auto& [event, payload] : batch)
    {
        std::vector<Subscription> listeners;
        {
            std::lock_guard<std::mutex> guard(state.lock);
            // Copied for each event, so a listener may subscribe or unsubscribe while the loop
            // runs; the change counts from the next event of the batch.
            listeners = state.listeners[event];
        }
        for (const Subscription& s : listeners)
            s.listener(s.object, payload.data());
    }
}

void ResetForTests()
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    for (auto& list : state.listeners)
        list.clear();
    state.queue.clear();
}
} // namespace UIEvent
