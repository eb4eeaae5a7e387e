#pragma once
// Notification sounds one after another: a sound asked for while another plays waits and starts
// five audio updates after the previous one ended. Also the click of every UI control sound.
// Everything plays on the camera game object.
//
// Three threads meet here: Enqueue on the main thread, Update on the audio update job's worker,
// the end callback on whichever thread renders audio. The callback only stores the new state;
// Enqueue and Update share one small lock over the queue and the state.
#include <cstdint>

namespace NotificationSoundQueue
{
// Ids that may wait at once; a further one drops the oldest.
constexpr uint32_t kMaxWaiting = 16;
// Audio updates between the end of one notification and the start of the next.
constexpr int32_t kCooldownUpdates = 5;

// Resolves "Play_UI_Click", clears the state, listens to UIEvent::ControlAudio.
void Init();
void Shutdown();
// Plays at once when idle; else queues an id other than the one playing or just played.
// Nothing while audio is off, as no end would ever come.
void Enqueue(uint32_t eventId);
// Once per audio update.
void Update();
// The end-of-event callback of a notification (program callback bits).
void OnSoundEnded(uint32_t callbackBits);
// Listener of UIEvent::ControlAudio: the click.
void OnControlAudio(void* object, const void* payload);

// 0 idle, -1 playing, 1 to 5 cooling down.
int32_t GetState();
uint32_t GetCurrent();
uint32_t GetWaitingCount();
} // namespace NotificationSoundQueue
