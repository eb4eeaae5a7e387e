#pragma once
// The music controller over the music themes' table and cycle (Graphics/Libraries/MusicThemes.h):
// the menu music, the game's begin (the local aurevant's switches and its playlist entry), the
// start music and map ambience when the loading screen closes, the end of a game, the
// interface table's skip and stop, and the saved music block (the known-aurevant table). The
// music plays on the camera game object and holds one game object of its own.
#include <cstdint>

namespace Serialization
{
class InputStream;
class OutputStream;
} // namespace Serialization

namespace AudioMusic
{
// The music's subscriptions, the camera object and an own game object; then an empty playlist.
void Init();
// Unsubscribes, releases the own game object and empties the playlist.
void Shutdown();
uint32_t GetOwnGameObject();
// "Play_Menu_Music" unless the menu music already plays.
void PlayMenuMusic();
// True plays the menu music; false posts "Stop_Main_Menu_Music".
void SetMenuMusic(bool on);
bool IsMenuMusicPlaying();
// Game set-up: the local aurevant's music and its playlist entry (not played, in the local
// player's era or the ancient era); no music until the loading screen closes.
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
