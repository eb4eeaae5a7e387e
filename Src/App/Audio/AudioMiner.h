#pragma once
// Least form of the audio map miner, until the in-game audio work completes it: the camera game
// object every non-positional sound plays on, the plot grid with the four saved bytes per plot,
// the ambience clip distance, and the life-cycle calls the audio glue makes. The saved plot
// block is read and written by the audio section (AudioSaveSection.h).
#include <cstdint>
#include <vector>

namespace GameAudio
{
class AudioXrefConsumer;
}

namespace AudioMiner
{
// The saved bytes of one plot.
struct PlotRecord
{
    uint8_t inView = 0;
    uint8_t barbarianCampNotified = 0;
    uint8_t reserved = 0;
    uint8_t goodyHutNotified = 0;
};

// Largest saved grid side: well above any map, so a damaged size cannot make a huge grid.
constexpr uint32_t kMaxGridSide = 4096;

// Acquires the camera game object (none while audio is off).
void Init();
void Shutdown();
void OnGameStart();
void OnGameEnd();
void MarkDirty();
void Update();
bool IsDirty();

// -1 (LLAudio::kInvalidId) while there is none.
uint32_t GetCameraObject();
// The sound of the last plot's emitter: on the camera object for now.
void PlayAtLastPlotEmitter(uint32_t eventId);
int32_t GetClipDistance();
void SetClipDistance(int32_t distance);

// The grid covers (x, y): a side of at most x becomes x + 1, likewise y.
void CoverIndex(uint32_t x, uint32_t y);
uint32_t GetGridWidth();
uint32_t GetGridHeight();
PlotRecord& Plot(uint32_t x, uint32_t y);
// Empties the grid and sizes it (tests, and a game start that knows its map).
void ResetGrid(uint32_t width, uint32_t height);

// The "Audio" art consumer with the cross-reference tables; it lives as long as the miner.
GameAudio::AudioXrefConsumer& GetXrefConsumer();

// A unit the world view put on the map: recorded ("AudioMiner AddUnit <id>" in the stand-in
// trace) and counted until the unit sounds are built.
void AddUnit(uint64_t unitId, bool added);
uint32_t GetAddedUnitCount();
} // namespace AudioMiner
