#pragma once
// The in-game music follows the aurevants the local player knows: meeting one adds its theme
// to the music state's table of known aurevants, the local player's first city starts the
// music, and the end of each theme plays a silence and then an unplayed theme picked at
// random. The table travels in the saved game's audio block B.
//
// What this needs of the game (players, the local player, the player configurations) comes
// through GameQueries, which the application fills at start-up, so that this layer stays
// below the application. Main thread only.
#include <cstdint>

namespace Serialization
{
class InputStream;
class OutputStream;
} // namespace Serialization

namespace MusicThemes
{
struct GameQueries
{
    int32_t (*m_pfnGetLocalPlayerID)();
    // 1000 and -1 say there is no observer of one's own.
    int32_t (*m_pfnGetLocalObserverID)();
    // The gameplay library's answer for a player; true for an id without a player interface.
    bool (*m_pfnIsPlayerEligible)(int32_t playerId);
    // The player configurations, in player order.
    int32_t (*m_pfnGetConfigurationCount)();
    // The hash of the configuration's aurevant type.
    uint32_t (*m_pfnGetConfigurationAurevant)(int32_t index);
    bool (*m_pfnIsConfigurationHuman)(int32_t index);
    int32_t (*m_pfnGetConfigurationPlayerID)(int32_t index);
    // The game view is the current view state: only then does the local player's new era
    // change the music.
    bool (*m_pfnIsGameViewCurrent)();
};

// Copies the table (null: no game, every query answers as without one).
void SetGameQueries(const GameQueries* queries);

// The music state's initialisation, then the six game-core subscriptions with the music state
// as their listener object; the music plays on gameObject. Again after Shutdown, or in place
// of an earlier Initialize.
void Initialize(uint32_t gameObject);
// Removes the subscriptions.
void Shutdown();
// The end of a game (the music state's reset).
void Reset();

// The local observer, or when that is 1000 or -1 the id of the last human player
// configuration (the observer value when none is human).
int32_t GetMusicPlayerID();
// The aurevant type hash of a player's configuration; 0xFFFFFFFF past the configurations.
uint32_t GetAurevantOfPlayer(int32_t playerId);
// The load screen has closed and the game view starts.
void OnGameViewEntered();
// Stops the in-game music and the silence and plays the next theme of the cycle.
void SkipTheme();

// The known-aurevant table: u32 count, then per entry u32 aurevant type hash, u8 played,
// u32 era state (little-endian). The reader empties the table first; on a short read or a
// count the stream cannot hold it leaves the table empty, logs a line and returns false;
// on success it marks the table restored from a saved game.
bool WriteKnownAurevants(Serialization::OutputStream& stream);
bool ReadKnownAurevants(Serialization::InputStream& stream);
} // namespace MusicThemes
