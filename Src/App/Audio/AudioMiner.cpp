#include "App/Audio/AudioMiner.h"

#include "App/Audio/AudioSoundbanks.h"
#include "App/Audio/GameAudioXref.h"
#include "Audio/LLAudio.h"
#include "Platform/StandInTrace.h"

#include <atomic>
#include <string>

namespace AudioMiner
{
namespace
{
struct State
{
    uint32_t cameraObject = LLAudio::kInvalidId;
    bool dirty = false;
    bool inGame = false;
    int32_t clipDistance = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<PlotRecord> plots; // row by row
    GameAudio::AudioXrefConsumer xref;
};

State& GetState()
{
    static State state;
    return state;
}
} // namespace

void Init()
{
    State& state = GetState();
    state.cameraObject = AudioSoundbanks::AcquireGameObject();
    state.dirty = false;
}

void Shutdown()
{
    State& state = GetState();
    AudioSoundbanks::ReleaseGameObject(state.cameraObject);
    state.cameraObject = LLAudio::kInvalidId;
    state.inGame = false;
}

void OnGameStart()
{
    GetState().inGame = true;
    MarkDirty();
}

void OnGameEnd()
{
    State& state = GetState();
    state.inGame = false;
    ResetGrid(0, 0);
}

void MarkDirty()
{
    GetState().dirty = true;
}

void Update()
{
    GetState().dirty = false;
}

bool IsDirty()
{
    return GetState().dirty;
}

uint32_t GetCameraObject()
{
    return GetState().cameraObject;
}

GameAudio::AudioXrefConsumer& GetXrefConsumer()
{
    return GetState().xref;
}

void PlayAtLastPlotEmitter(uint32_t eventId)
{
    LLAudio::PostEvent(GetState().cameraObject, eventId);
}

int32_t GetClipDistance()
{
    return GetState().clipDistance;
}

void SetClipDistance(int32_t distance)
{
    GetState().clipDistance = distance;
}

void ResetGrid(uint32_t width, uint32_t height)
{
    State& state = GetState();
    state.width = width;
    state.height = height;
    state.plots.assign(size_t(width) * height, PlotRecord{});
}

void CoverIndex(uint32_t x, uint32_t y)
{
    State& state = GetState();
    const uint32_t width = state.width <= x ? x + 1 : state.width;
    const uint32_t height = state.height <= y ? y + 1 : state.height;
    if (width == state.width && height == state.height)
        return;
    std::vector<PlotRecord> grown(size_t(width) * height);
    for (uint32_t row = 0; row < state.height; ++row)
        for (uint32_t column = 0; column < state.width; ++column)
            grown[size_t(row) * width + column] = state.plots[size_t(row) * state.width + column];
    state.plots.swap(grown);
    state.width = width;
    state.height = height;
}

uint32_t GetGridWidth()
{
    return GetState().width;
}

uint32_t GetGridHeight()
{
    return GetState().height;
}

PlotRecord& Plot(uint32_t x, uint32_t y)
{
    State& state = GetState();
    return state.plots[size_t(y) * state.width + x];
}

namespace
{
std::atomic<uint32_t> g_uAddedUnits{0};
} // namespace

void AddUnit(uint64_t unitId, bool added)
{
    if (added)
        g_uAddedUnits.fetch_add(1, std::memory_order_relaxed);
    if (Platform::StandInTrace::IsEnabled())
        Platform::StandInTrace::Record("AudioMiner", ("AddUnit " + std::to_string(unitId)).c_str());
}

uint32_t GetAddedUnitCount()
{
    return g_uAddedUnits.load(std::memory_order_relaxed);
}
} // namespace AudioMiner
