#pragma once
// Stand-in for the audio cross-reference tables the UI and the music read (the switch values of
// eras and aurevants); replaced by those tables. Main thread only.
#include <cstdint>

namespace AudioTables
{
// -1 when the table has no entry.
int32_t GetAurevantSwitch(int32_t typeIndex);
int32_t GetEraSwitch(int32_t era);
// The "normal" switch value of the era entry of the player's current era (player 0 to 63);
// -1 when the player, its era or the entry is missing.
int32_t GetPlayerNormalEraSwitch(int32_t playerId);

namespace Test
{
// Entries of the tables and a player's current era (-1 removes it); Reset empties them all.
void SetAurevantSwitch(int32_t typeIndex, int32_t value);
// The theme switch value of an aurevant type hash (-1 removes it).
void SetAurevantAudioId(uint32_t aurevantHash, int32_t value);
void SetEra(int32_t era, int32_t normalValue, int32_t value);
void SetPlayerEra(int32_t playerId, int32_t era);
void Reset();
} // namespace Test
} // namespace AudioTables

// The lookups of the music by aurevant type hash and by player, over the same tables.
namespace GameAudio
{
// The theme switch value of an aurevant type hash; -1 when it has none.
int32_t GetAurevantAudioId(uint32_t aurevantHash);
// The era switch value of the player's current era (player 0 to 63): the era entry's value,
// as GetEraSwitch gives it; -1 when the player, its era or the entry is missing.
int32_t GetPlayerAudioEntry(int32_t playerId);
} // namespace GameAudio
