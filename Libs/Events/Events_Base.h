#pragma once
// The event systems: blocks, descriptors, callback cells, listener lists and the delegate,
// and per event Events::Subscribe<E>, Events::Queue<E>, Events::Raise<E>; per system removal
// and publish. The GameCore system is in Events/EventSystem_GameCore.h.
//
// Start-up registers the systems once (Sequencer, NonSerial, Serial, LocalMachine, GameCore
// RegisterEvents); only then may listeners be subscribed and events posted, raised or
// published. Listeners of queued events run on the thread that publishes (the main thread).
#include "Events/Core/Dispatch.h"
#include "Events/Core/EventDescriptor.h"
#include "Events/Core/EventSystem.h"
#include "Events/Core/EventTemplate.h"
#include "Events/Core/ListenerList.h"
#include "Events/Core/SpinWord.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/EventSystem_Sequence.h"
#include "Events/Systems/EventSystem_Serial.h"

namespace Events
{

// Publish lock words: a publish skips its system while its word is taken; the application
// takes the words to suspend publishing.
inline bool TryTakePublishLock(uint32_t& word)
{
    return TryAcquireSpinWord(word);
}
inline bool IsPublishLockTaken(uint32_t& word)
{
    return IsSpinWordTaken(word);
}
inline void ReleasePublishLock(uint32_t& word)
{
    ReleaseSpinWord(word);
}

// At program end: destroys every descriptor of the five queued systems (last to first) and
// frees their queue buffers.
void DestroySystems();

} // namespace Events
