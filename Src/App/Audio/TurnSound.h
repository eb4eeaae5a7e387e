#pragma once
// The sound of the end of a turn ("Play_Turn_End" on the camera object), heard each time the
// game ends a turn, whatever ended it (the End Turn button, the Enter key, a script).
namespace TurnSound
{
// Subscribes to the game's end of turn; Shutdown removes the listener.
void Init();
void Shutdown();
} // namespace TurnSound
