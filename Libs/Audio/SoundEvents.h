#pragma once
// Stand-in for the game's audio state and the front-end music switch, and the master volume
// and mute-on-focus setters; replaced by the audio system. Its calls that would reach the
// sound engine append lines to the stand-in trace.
#include <cstdint>

namespace LLAudio
{
// The master volume (0 to 100) and the mute-when-unfocused switch: "SetMasterVolume <value>",
// "SetMuteFocus <0|1>".
void SetMasterVolume(int32_t volume);
void SetMuteFocus(bool mute);
} // namespace LLAudio

namespace GameAudio
{
void BeginFrontEnd();
void EndFrontEnd();
// The game's music and ambience state.
void BeginGame();
void EndGame();
// The local player is hostile with a player still in the game (never, unless a test says so).
bool IsLocalPlayerAtWar();
// Registers "Audio" through the art-definition manager's registration (manager, name).
using ConsumerRegistration = uint32_t (*)(void* manager, const char* name);
void RegisterArtDefConsumers(ConsumerRegistration registration, void* manager);
} // namespace GameAudio

namespace AudioMusic
{
// "Play_Menu_Music" unless the menu music already plays.
void PlayMenuMusic();
// The in-game music took over: the next PlayMenuMusic plays the menu music again.
void EndMenuMusic();
// "Stop_Main_Menu_Music"; the menu music counts as stopped.
void StopMenuMusic();
bool IsMenuMusicPlaying();
} // namespace AudioMusic

namespace Audio
{
namespace Test
{
// The war answer and the menu music back to their start.
void Reset();
void SetLocalPlayerAtWar(bool atWar);
} // namespace Test
} // namespace Audio
