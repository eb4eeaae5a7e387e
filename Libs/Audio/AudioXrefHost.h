#pragma once
// What the music state (and the music themes above it) asks of the audio cross-reference
// tables, which the application owns: it fills the look-ups when audio starts. While none are
// set every answer is -1, as the tables give with audio off.
#include <cstdint>

namespace LLAudio
{
struct XrefLookups
{
    // The theme switch id of an aurevant type hash; -1 when it has none.
    int32_t (*aurevantAudioId)(uint32_t aurevantHash);
    // The era id of the player's current era (players 0 to 63); -1 when missing.
    int32_t (*playerAudioEntry)(int32_t playerId);
    // The id of an era (row index or type hash); -1 when it has none.
    int32_t (*eraAudioId)(uint32_t era);
};

// The object must outlive its use; null removes the look-ups.
void SetXrefLookups(const XrefLookups* lookups);
int32_t GetAurevantAudioId(uint32_t aurevantHash);
int32_t GetPlayerAudioEntry(int32_t playerId);
int32_t GetEraAudioId(uint32_t era);
} // namespace LLAudio
