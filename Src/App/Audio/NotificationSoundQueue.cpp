/*
 * Keeps one notification sounding at a time by moving a small state between idle, playing and a
 * countdown, with later requests held in a deque. Enqueue starts a sound or stores its id, the end
 * callback raises a flag, and Update turns that flag into the countdown and starts the next id
 * when it runs out. Both entry points go through EnqueueLocked under the queue's lock. Control
 * clicks bypass the queue and are posted directly. Init has to run first, as it resolves the click
 * id and subscribes the listener.
 */
#include "App/Audio/NotificationSoundQueue.h"

#include "App/Audio/AudioMiner.h"
#include "Audio/LLAudio.h"
#include "Events/Events_Base.h"
#include "KilnUI/Events/UIEventSystem.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace NotificationSoundQueue
{
namespace
{
constexpr int32_t kIdle = 0;
constexpr int32_t kPlaying = -1;

struct Queue
{
    uint32_t clickId = LLAudio::kInvalidId;
    std::mutex lock;
    std::deque<uint32_t> waiting;
    int32_t state = kIdle;
    uint32_t current = LLAudio::kInvalidId;
    // Set by the end callback on the rendering thread; taken over under the lock.
    std::atomic<bool> ended{false};
    // The engine is handed this member's address and calls through it later, so the queue has to
    // outlive each posted sound; the function static in GetQueue sees to that.
    LLAudio::EventDelegate endOfSound{&OnSoundEnded};
};

Queue& GetQueue()
{
    static Queue queue;
    return queue;
}

// The lock is held. A post the engine refuses ends at once, or the queue would wait forever.
void PlayLocked(Queue& queue, uint32_t eventId)
{
    queue.current = eventId;
    queue.state = kPlaying;
    // Cleared before the post, so an end reported while the post is still running is kept.
    queue.ended = false;
    if (LLAudio::PostEventWithCallback(AudioMiner::GetCameraObject(), eventId, LLAudio::kCallbackEndOfEvent,
                                       &queue.endOfSound) == 0)
        queue.state = kCooldownUpdates;
}

void EnqueueLocked(Queue& queue, uint32_t eventId)
{
    // An end that Update has not seen yet counts here too; a flag raised in another state is
    // discarded.
    if (queue.ended.exchange(false) && queue.state == kPlaying)
        queue.state = kCooldownUpdates;
    if (queue.state == kIdle)
    {
        PlayLocked(queue, eventId);
        return;
    }
    // Tested after the idle case, so the same id can sound again once the cooldown is over. Ids
    // already waiting are not compared: with A playing, B asked for twice waits twice.
    if (eventId == queue.current)
        return;
    if (queue.waiting.size() >= kMaxWaiting)
        queue.waiting.pop_front();
    queue.waiting.push_back(eventId);
}
} // namespace

void Init()
{
    Queue& queue = GetQueue();
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        queue.clickId = LLAudio::GetIDFromString("Play_UI_Click");
        queue.state = kIdle;
        queue.current = LLAudio::kInvalidId;
        queue.waiting.clear();
        queue.ended = false;
    }
    Events::Subscribe<UIEvent::ControlAudio>(Events::ListenerDelegate(nullptr, &OnControlAudio));
}

void Shutdown()
{
    Events::Unsubscribe<UIEvent::ControlAudio>(Events::ListenerDelegate(nullptr, &OnControlAudio));
}

void Enqueue(uint32_t eventId)
{
    if (!LLAudio::IsOn())
        return;
    Queue& queue = GetQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    EnqueueLocked(queue, eventId);
}

void Update()
{
    Queue& queue = GetQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    if (queue.ended.exchange(false) && queue.state == kPlaying)
        queue.state = kCooldownUpdates;
    if (queue.state <= kIdle)
        return;
    // The update that notices the end already counts: 5 becomes 4 at once, and the fifth update
    // reaches 0 and starts the next sound. With nothing waiting the state stays idle, so the next
    // Enqueue plays immediately.
    if (--queue.state != kIdle || queue.waiting.empty())
        return;
    const uint32_t next = queue.waiting.front();
    queue.waiting.pop_front();
    EnqueueLocked(queue, next);
}

void OnSoundEnded(uint32_t callbackBits)
{
    if ((callbackBits & LLAudio::kCallbackEndOfEvent) != 0)
        GetQueue().ended = true;
}

void OnControlAudio(void*, const void*)
{
    LLAudio::PostEvent(AudioMiner::GetCameraObject(), GetQueue().clickId);
}

int32_t GetState()
{
    Queue& queue = GetQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    // Reports a pending end as a full cooldown without consuming the flag, which stays for Update
    // or Enqueue to take over.
    return queue.ended.load() && queue.state == kPlaying ? kCooldownUpdates : queue.state;
}

uint32_t GetCurrent()
{
    Queue& queue = GetQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    return queue.current;
}

uint32_t GetWaitingCount()
{
    Queue& queue = GetQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    return static_cast<uint32_t>(queue.waiting.size());
}
} // namespace NotificationSoundQueue
