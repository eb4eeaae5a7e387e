#pragma once
// Shared by the music-theme files: the aurevant of a player and the theme cycle.
#include "Audio/LLAudio.h"
#include "Graphics/Libraries/MusicThemes.h"

class MusicState;

namespace MusicThemes::Detail
{
// The aurevant type hash of a player's configuration; -1 past the configurations.
uint32_t AurevantOfPlayer(int32_t playerId);

// The end of "Game_Start_Music" or of a theme: plays the silence. Runs on the thread that
// renders audio and takes the music state's lock.
LLAudio::EventDelegate& ThemeEndedCallback();
// The end of the silence picks the next theme.
void PlayNextTheme(MusicState& state);
} // namespace MusicThemes::Detail
