#pragma once
// The audio map miner: reads the map around the camera and the units on it and turns them into
// positioned sound. It keeps the camera game object every non-positional sound plays on, the
// listeners and the camera game parameters, the day/night state, one record per plot (ambience
// loops on the 19 plots around the camera's focus, the plot emitters, the discovery flags the
// saved game carries) and one record per unit with a game object that follows the unit's
// visual. It learns about the map from game events and does its work in Update, once per frame
// on the audio update job.
//
// Threads: Update on the audio job; the event handlers and the unit operations on the main
// thread while the job does not run; the plot-sound hook on the main thread during the world
// view's update and the end-of-ambience callback on the engine's thread, both of which may
// meet Update: one lock covers the plot records, the throttle and the active count. A save, on
// the main thread while the audio job may run, copies the plots' saved bytes under that lock.
#include <cstdint>
#include <vector>

namespace GameAudio
{
class AudioXrefConsumer;
}

namespace Serialization
{
class InputStream;
class OutputStream;
} // namespace Serialization

namespace AudioMiner
{
// The saved bytes of one plot come first.
struct PlotRecord
{
    uint8_t inView = 0;
    uint8_t barbarianCampNotified = 0;
    uint8_t reserved = 0;
    uint8_t goodyHutNotified = 0;
    uint8_t ambiencePlaying = 0;
    uint32_t plotEmitter = 0xFFFFFFFFu;
    int32_t resource = -1;
    int32_t improvementPlayId = -1;
    int32_t improvementStopId = -1;
    int32_t districtType = -1;
    int32_t districtOwner = -1;
    int32_t playingStopId = -1;
};

// Largest saved grid side: well above any map, so a damaged size cannot make a huge grid.
constexpr uint32_t kMaxGridSide = 4096;
constexpr uint32_t kInitialGridWidth = 48;
constexpr uint32_t kInitialGridHeight = 32;
constexpr int32_t kPlayerSlots = 64;
// Updates a removed unit keeps its game object.
constexpr int32_t kRemovalUpdates = 30;
// Frames between two wave crashes.
constexpr uint64_t kWaveCrashFrames = 20;

// A unit as the game names it: player, component kind and id, packed as player | kind << 16 |
// id << 32 (the 64-bit component id).
struct UnitKey
{
    int16_t player = -1;
    int16_t kind = 0;
    int32_t id = -1;
    uint64_t Packed() const;
    static UnitKey FromPacked(uint64_t packed);
};

// Plot keys: x | y << 32 (the neighbourhood and event form).
constexpr uint64_t MakePlotKey(int32_t x, int32_t y)
{
    return uint64_t(uint32_t(x)) | uint64_t(uint32_t(y)) << 32;
}

// Subscribes the map events, acquires the camera game object, sizes the grid, resolves the
// ids and becomes the visual-effect system's audio callback.
void Init();
void Shutdown();
void OnGameStart();
void OnGameEnd();
void MarkDirty();
void Update();
bool IsDirty();

// -1 (LLAudio::kInvalidId) while there is none.
uint32_t GetCameraObject();
// A throttled post on the plot emitter that last played an effect's sound.
void PlayAtLastPlotEmitter(uint32_t eventId);
int32_t GetClipDistance();
void SetClipDistance(int32_t distance);

// The grid covers (x, y): a side of at most x becomes x + 1, likewise y (the saved game's
// reader; the event paths check the map first).
void CoverIndex(uint32_t x, uint32_t y);
uint32_t GetGridWidth();
uint32_t GetGridHeight();
// A plot's record without the grid lock (tests, on the only thread touching the miner).
PlotRecord& Plot(uint32_t x, uint32_t y);
// The saved bytes of every plot, row by row (kSavedPlotBytes each: a record's first bytes),
// and the grid's sides, taken at once under the grid lock: the audio update may be writing them.
constexpr uint32_t kSavedPlotBytes = 4;
struct SavedPlots
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> bytes;
};
SavedPlots CopySavedPlots();
// The saved game's bytes for the first count plots of row y, under the grid lock; plots the
// grid does not cover are skipped (CoverIndex sizes it first).
void RestoreSavedPlotRow(uint32_t y, const uint8_t* bytes, uint32_t count);
// Empties the grid and sizes it (tests, and a game start that knows its map).
void ResetGrid(uint32_t width, uint32_t height);
int32_t GetActiveAmbienceCount();

// The "Audio" art consumer with the cross-reference tables; it lives as long as the miner.
GameAudio::AudioXrefConsumer& GetXrefConsumer();

// Units. A player outside 0-63 is never tracked.
// A unit the world view put on the map (the record of its added event; the unit art type, -1
// none): its game object carries the unit's "UNIT" switch.
void AddUnit(const void* unitAddedRecord, int32_t unitArtType);
uint32_t GetUnitEmitter(int32_t player, int32_t unitId);
int32_t GetUnitSwitchValue(int32_t player, int32_t unitId);
int32_t GetUnitTerrainValue(int32_t player, int32_t unitId);
bool IsUnitMoving(int32_t player, int32_t unitId);
bool IsUnitTracked(int32_t player, int32_t unitId);
void SetUnitMoving(int32_t player, int32_t unitId, uint64_t componentId, bool moving);
void UpdateUnitPosition(const UnitKey& key, int32_t plotX, int32_t plotY, float x, float y);
void PlaceUnitAtPlot(const UnitKey& key, int32_t plotX, int32_t plotY);

// Plots.
uint32_t GetPlotEmitter(uint64_t plotKey);
uint32_t GetPlotEmitterAtPoint(float x, float y);
// The feature's entry id, else the terrain's; -1 outside the map or without either.
int32_t GetPlotAmbienceValue(int32_t x, int32_t y);
uint8_t WasBarbarianCampNotified(uint64_t plotKey);
void SetBarbarianCampNotified(uint64_t plotKey);
uint8_t WasGoodyHutNotified(uint64_t plotKey);
void SetGoodyHutNotified(uint64_t plotKey);
void SetDistrict(int32_t x, int32_t y, int32_t districtType, int32_t owner);
void ClearDistrict(int32_t x, int32_t y);
// The visual-effect system's hook: an effect's sound on its plot.
void PlayPlotSound(uint64_t plotKey, uint32_t eventId);
// The engine's end-of-event callback of an ambience loop (cookie x << 16 | y).
void OnAmbienceEnded(uint32_t cookie);
} // namespace AudioMiner
