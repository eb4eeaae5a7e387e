#pragma once
// Stand-in for what the UI's script functions ask of the audio system: the UI sound object,
// the notification limiter and queue, the music player's stops, bank reloads, the ambience
// clip distance and the switch tables; replaced by the audio system.
// Sounds are posted through the sound-engine layer (Audio/LLAudio.h), which also sets the
// switches and states. Main thread only.
#include <cstdint>

namespace LLAudio
{
// The game object UI sounds play on (-1: none).
int32_t GetUISoundObject();
void SetUISoundObject(int32_t gameObject);
} // namespace LLAudio

namespace AudioNotifications
{
// The id the limiter holds back.
constexpr int32_t kLimitedId = 0x5088EC38;
// Ticks that must pass between two plays of the limited id.
constexpr uint32_t kLimitTicks = 20;
// Plays the id on the UI sound object unless that object is -1, or the id is the limited one
// and fewer than kLimitTicks ticks passed since it last played.
void PlayRateLimited(int32_t id);
// Plays the id at once when no notification sound plays (and remembers it); otherwise
// queues it unless it is the one playing.
void Enqueue(int32_t id);
// The end of the playing notification sound: the next queued id plays.
void OnNotificationEnded();
// The audio layer's tick counter.
void AdvanceTicks(uint32_t ticks);
int32_t GetPlaying();
uint32_t GetQueuedCount();
} // namespace AudioNotifications

namespace AudioMusic
{
// The in-game music's two stop events.
void StopInGameMusic();
// The two stop events, then the player's next song.
void SkipSong();
} // namespace AudioMusic

namespace AudioSoundbanks
{
// Reloads the banks and tables when audio is enabled.
void HotReload();
} // namespace AudioSoundbanks

namespace AudioAmbience
{
int32_t GetClipDistance();
void SetClipDistance(int32_t distance);
} // namespace AudioAmbience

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
// Entries of the tables and a player's current era (-1 removes it); Reset empties them all
// and returns the limiter, queue, clip distance and UI object to their start.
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
