#pragma once
// Stand-in for the audio system, replaced by the audio system: start succeeds with no output,
// update and focus only keep the master bus volume, shut-down saves "SoundOpts.txt" through
// the application's saver. The sound options schema is the real one: section "Sound",
// version 5, six volumes (default 100) and "Mute Focus" (default 1).
//
// Test switch: Audio::Test::SetStartFails, or AUREVANT_TEST_FAIL=audio-start.
#include <cstdint>

namespace AppHost
{
class Config;
}

namespace Audio
{
constexpr uint32_t kSoundOptionsVersion = 5;

// The application's load and save of "SoundOpts.txt" (true on success).
using OptionsCallback = bool (*)(void* userData);
void SetOptionsPersistence(OptionsCallback load, OptionsCallback save, void* userData);

bool Start();
bool IsRunning();
// Sets the store's version and adds the seven entries.
void RegisterSoundOptions(AppHost::Config& store);
// Registers the schema into the store (kept for the focus handling) and loads the file.
void SetupSoundOptions(AppHost::Config& store);
// Removes the console listener, saves "SoundOpts.txt", stops.
void Shutdown();
void Update(float frameTime, float scaledFrameTime);
// Only while running and "Mute Focus" is on: lost sets the master bus to 0, gained restores it.
void OnFocusGained();
void OnFocusLost();
// 0..1 ("Master Volume" / 100 while not muted).
float GetMasterBusVolume();

namespace Test
{
void SetStartFails(bool fails);
} // namespace Test
} // namespace Audio
