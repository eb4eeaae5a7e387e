#pragma once
// Least form of the music controller, until the in-game audio work completes it on the music
// themes' table and cycle (Graphics/Libraries/MusicThemes.h): the menu music, the life-cycle
// calls of the audio glue, the interface table's skip and stop, and the saved music block (the
// known-aurevant table). The music plays on the camera game object.
#include <cstdint>

namespace Serialization
{
class InputStream;
class OutputStream;
} // namespace Serialization

namespace AudioMusic
{
void Init();
void Shutdown();
// "Play_Menu_Music" unless the menu music already plays.
void PlayMenuMusic();
// True plays the menu music; false posts "Stop_Main_Menu_Music".
void SetMenuMusic(bool on);
bool IsMenuMusicPlaying();
void BeginGame();
// The loading screen closed: the game view's music and ambience start.
void OnLoadScreenClosed();
void EndGame();
void SkipTrack();
// "Stop_Ingame_Music" and "Stop_Silence".
void StopGameMusic();

bool SaveState(Serialization::OutputStream& stream);
bool LoadState(Serialization::InputStream& stream);

namespace Test
{
void Reset();
} // namespace Test
} // namespace AudioMusic
