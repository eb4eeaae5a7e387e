#pragma once
// The player's volume options: the schema of "SoundOpts.txt" (section "Sound", version 5), the
// bus game parameters they drive at start-up, the master bus muted while the window has lost
// focus, and the audio console commands ("help", "mvol 30", ...).
// Main thread (Setup on the asynchronous initialisation job's); no lock.
#include <cstdint>

namespace App
{
class SoundOptionsHost;
}

namespace AppHost
{
class Config;
}

namespace AudioOptions
{
constexpr uint32_t kFileVersion = 5;

// The seven entries and the version, always; when audio is set up, loads the file through the
// application and applies it to the buses.
void Setup(App::SoundOptionsHost& app);
// The schema alone, on any store.
void DeclareEntries(AppHost::Config& store);

// Set once the audio start-up ran the catalogue's start, whether or not it succeeded.
void MarkAudioSetUp();
bool IsAudioSetUp();

void OnFocusRegained();
void OnFocusLost();
// The scripts' setters: remembered when audio is set up (the caller sets the bus itself).
void SetMasterVolume(int32_t volume);
void SetMuteFocus(int32_t mute);

// Listener of UIEvent::DebugConsoleInput (payload: the console input record).
void OnConsoleCommand(void* object, const void* payload);

struct Remembered
{
    int32_t master, chat, music, sfx, ambience, speech, muteFocus;
};
Remembered GetRemembered();

namespace Test
{
// Back to the state before any start-up (nothing remembered, audio not set up).
void Reset();
} // namespace Test
} // namespace AudioOptions
