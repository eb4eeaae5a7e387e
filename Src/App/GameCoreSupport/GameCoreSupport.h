#pragma once
// Helpers of the gameplay library's host, and stand-ins for what it does not have yet, each
// replaced by its own part of the host: colours and the load-game state's saving requests.
// Each stand-in call is appended to the stand-in trace.
#include <cstdint>

namespace GameCore
{
// Steps between two plots of the cached map (across the seam when it wraps in x); 0 without
// a map.
int32_t GetPlotDistance(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The game interface's visibility version (the players' cache counter); 0 without a game.
int32_t GetVisibilityVersion();
// The local player, else the local observer; -1 when there is neither.
int32_t GetLocalPlayerOrObserverID();
} // namespace GameCore

// Stand-ins of the load-game state's requests to the saving layer, until the load state
// drives the saving layer's own load sequence.
namespace GameCoreSerializer
{
// The frame's save or load request: 0 none, 1 a save was written this frame, 2 a load
// request was taken and the game already shut down. Stand-in: 0 unless a test scripts the
// next answer.
int32_t ServiceRequest();
void ScriptServiceRequestForTests(int32_t result);

// The request waiting: 0 none, 1 save, 2 load. The stand-in has none unless a test scripts a
// load: then BeginLoad answers 0 (reading), GetLoadStatus answers the scripted statuses in
// turn (then 0, read), and LoadGameState the scripted result.
int32_t GetPendingRequestType();
int32_t BeginLoad();
int32_t GetLoadStatus();
int32_t ApplyLoadedConfiguration();
// The loaded save (an opaque token), or null.
const void* GetLoadedGame();
int32_t LoadGameState(int32_t mode, void* data);
void ReleaseLoadedGame();
void ClearRequest();
void SetLoadFinished(int32_t finished);
void RefreshSaveHeader();
struct ScriptedLoad
{
    int32_t readingRounds = 0; // GetLoadStatus answers 1 this many times, then 0
    int32_t beginStatus = 0;
    int32_t loadResult = 0;
};
void ScriptLoadForTests(const ScriptedLoad& load);
void ClearScriptForTests();
} // namespace GameCoreSerializer
