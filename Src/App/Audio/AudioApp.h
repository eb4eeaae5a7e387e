#pragma once
// The audio glue: ties the audio objects to the application's phases (start-up and shut-down,
// the main menu, a game view's set-up and end, the end of loading, the per-frame audio update,
// the reload of sound content) and to the saved game's audio section. It owns no state;
// "ready" is the sound-bank catalogue's.
#include <cstdint>

namespace App
{
class SoundOptionsHost;
}

namespace Serialization
{
class InputStream;
class OutputStream;
} // namespace Serialization

namespace AudioApp
{
// In "SetupAudio(uiSystemInitFlags)" when "EnableAudio" is on (the asynchronous
// initialisation job's thread): the catalogue's start, then, when it started, the audio objects
// and the console listener. Marks audio as set up either way; false when the start failed.
bool Startup();
// At shut-down, when "EnableAudio" was on, after the audio update job was waited for.
void Shutdown(App::SoundOptionsHost& app);
void OnMainMenuBegin();
void OnMainMenuEnd();
// strategicView: the game view's render view, for the view bank group.
void OnGameViewSetup(bool strategicView);
void OnGameViewShutdown();
void OnLoadGameEnd();
// The audio update job (a worker thread). The main thread waits for the job at the start of the
// next update and before shut-down, so this never overlaps the publication of events.
void Update(double frameTime);
// "HotReloadSounds": inGameView says whether the game view is the current view state.
void HotReload(bool inGameView, bool strategicView);

bool SaveState(Serialization::OutputStream& stream);
bool LoadState(Serialization::InputStream& stream, uint32_t sectionVersion);
// The whole-stream check: the section's layout and bounds, no audio state changed.
bool CheckState(Serialization::InputStream& stream, uint32_t sectionVersion);
} // namespace AudioApp
