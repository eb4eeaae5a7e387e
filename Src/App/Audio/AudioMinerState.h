#pragma once
// The map miner's one object, shared by its update (AudioMiner.cpp) and its event handlers
// (AudioMinerEvents.cpp). Not for other files.
#include "App/Audio/AudioMiner.h"
#include "App/Audio/GameAudioXref.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Types/Math/ZhqVector.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace AudioMiner
{
namespace Detail
{
struct UnitRecord
{
    uint8_t registered = 0;
    uint8_t moving = 0;
    uint8_t newborn = 0;
    ZhqVector3 position = {0.0f, 0.0f, 0.0f};
    int32_t plotX = -9999;
    int32_t plotY = -9999;
    uint32_t gameObject = 0;
    UnitKey key;
    int32_t lastTerrainValue = 0;
    int32_t removalCountdown = 0;
    int32_t unitSwitchValue = 0;
    uint64_t componentId = 0;
};

// The sound-engine ids, resolved at Init in this order.
struct Ids
{
    enum Ambience : uint32_t
    {
        kForest,
        kJungle,
        kDesert,
        kCoast,
        kOcean,
        kSwamp,
        kTundra,
        kAmbienceCount
    };
    enum Loop : uint32_t
    {
        kCampfire,
        kGoodyHut,
        kFishingBoat,
        kLoopCount
    };
    uint32_t ambiencePlay[kAmbienceCount] = {};
    uint32_t ambienceStop[kAmbienceCount] = {};
    uint32_t loopPlay[kLoopCount] = {};
    uint32_t loopStop[kLoopCount] = {};
    uint32_t stopUnitMove2D = 0;
    uint32_t receiveGoldBoost = 0;
    uint32_t waveCrash = 0;
    uint32_t buildOnWater = 0;
    uint32_t unitSwitch = 0;
    uint32_t terrainSwitch = 0;
    uint32_t cameraDistance = 0;
    uint32_t cameraHeight = 0;
    uint32_t timeOfDay = 0;
    uint32_t day = 0;
    uint32_t night = 0;
    void Resolve();
};

// A post made after the grid lock is let go: the engine may call back at once.
struct PendingPost
{
    uint32_t gameObject;
    uint32_t eventId;
    uint32_t cookie; // ambience loops only (x << 16 | y)
    bool ambience;
};

struct State
{
    uint32_t cameraObject = 0xFFFFFFFFu;

    // Guarded by gridLock: the records, the active set and count, the throttle.
    std::mutex gridLock;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<PlotRecord> plots; // row by row
    int32_t activeCount = 0;
    std::map<uint32_t, bool> activePlots; // x << 16 | y -> seen in this pass
    uint32_t lastPlotEmitter = 0xFFFFFFFFu;
    uint64_t nextAllowedFrame = 0;
    uint64_t frame = 0;

    std::map<int32_t, UnitRecord> units[kPlayerSlots];
    // Some record waits for its first placement: the newborn stage walks the tables.
    bool anyNewborn = false;
    std::atomic<bool> dirty{true};
    GameAudio::AudioXrefConsumer xref;
    std::atomic<int32_t> clipDistance{1000};
    float zoom = 0.0f;
    uint64_t neighbourhood[19];
    Ids ids;
    uint32_t timeOfDayState = 0;
    int32_t lastLocationValue = -1;
    bool subscribed = false;

    State();
};

State& Get();

// (x, y) may become a grid plot: not negative and within the map (its size plus one, the room
// the recompute keeps); the grid is then grown to cover it. False leaves the grid alone.
bool CoverPlot(State& state, int32_t x, int32_t y);
bool InsideGrid(const State& state, int32_t x, int32_t y);
PlotRecord& RecordAt(State& state, int32_t x, int32_t y);
// The plot's centre from the game view's grid ((0, 0, 0) without one).
ZhqVector3 PlotCentre(int32_t x, int32_t y);
// The plot under a world point through the grid's world-to-hex transform.
TZhqInt2 PlotAt(const WorldGrid& grid, float x, float y);
// Acquires the plot's emitter when it has none (lock held).
uint32_t EnsurePlotEmitter(PlotRecord& record, int32_t x, int32_t y);
void RunPosts(const std::vector<PendingPost>& posts);
void StopEveryLoop(State& state);

void SubscribeEvents(State& state);
void UnsubscribeEvents(State& state);
} // namespace Detail

namespace Test
{
// The position query of the unit stages (the world view's by default; benchmarks and tests
// put their own).
using UnitPositionQuery = bool (*)(ZhqVector3& out, uint64_t componentId);
void SetUnitPositionQuery(UnitPositionQuery query);
} // namespace Test
} // namespace AudioMiner
