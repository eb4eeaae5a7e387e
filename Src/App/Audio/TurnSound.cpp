/*
 * Posts the turn-end sound on the camera object whenever the event fires; Init and Shutdown build
 * the same delegate, so the unsubscribe matches what was subscribed.
 */
#include "App/Audio/TurnSound.h"

#include "App/Audio/AudioMiner.h"
#include "Audio/LLAudio.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"

namespace TurnSound
{
namespace
{
void OnTurnEnd(void*, const void*)
{
    LLAudio::PostEvent(AudioMiner::GetCameraObject(), LLAudio::GetIDFromString("Play_Turn_End"));
}
} // namespace

void Init()
{
    Events::Subscribe<GameCoreEvent::TurnEnd>(Events::ListenerDelegate(nullptr, &OnTurnEnd));
}

void Shutdown()
{
    Events::Unsubscribe<GameCoreEvent::TurnEnd>(Events::ListenerDelegate(nullptr, &OnTurnEnd));
}
} // namespace TurnSound
