#pragma once
// What the movement tests share: a plain hex layout, unit keys, a fake host, and a listener
// that keeps every position event the simulation posts.
#include "App/Simulation/SimPath.h"
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/SimulationHost.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_Serial.h"

#include <cstdint>
#include <vector>

namespace SimMoveTest
{
inline uint64_t UnitKey(int16_t owner, int32_t id)
{
    return static_cast<uint64_t>(static_cast<uint16_t>(owner)) | (uint64_t{1} << 16) |
           (static_cast<uint64_t>(static_cast<uint32_t>(id)) << 32);
}

// Offset rows of hexes 64 wide on a 20-plot map; x from -608 on even rows, the seam at +-640.
inline AppSimulation::MapGridLayout HexLayout(int32_t wrapMode)
{
    AppSimulation::MapGridLayout layout;
    layout.WrapMode = wrapMode;
    layout.PlotSpacing = 64.0f;
    layout.AxisQ = {64.0f, 0.0f, 0.0f};
    layout.AxisR = {32.0f, 55.425626f, 0.0f};
    layout.Origin = {-608.0f, 0.0f, 0.0f};
    layout.Width = 20;
    return layout;
}

struct FakeHost final : AppSimulation::SimulationHost
{
    bool quick = false;
    int32_t localPlayer = -1;
    int32_t maxPlayers = 64;
    uint32_t typeHash = 0;
    int32_t GetMaxPlayers() const override { return maxPlayers; }
    int32_t GetLocalPlayerId() const override { return localPlayer; }
    bool IsQuickMovement() const override { return quick; }
    uint32_t GetGameplayTypeHash(int32_t, int32_t) const override { return typeHash; }
};

using PositionRecord = SerialEvent::UnitSimPositionChanged::Data;

// Hears the simulation's position events while it lives (the serial system is its own).
class PositionEvents
{
public:
    PositionEvents()
    {
        SerialEventSystem::RegisterEvents();
        Heard().clear();
        Events::Subscribe<SerialEvent::UnitSimPositionChanged>(Events::ListenerDelegate(&OnPosition));
    }
    ~PositionEvents()
    {
        EventSystem_Serial::Publish(); // nothing queued here reaches a later test
        Events::DestroySystems();
    }
    PositionEvents(const PositionEvents&) = delete;
    PositionEvents& operator=(const PositionEvents&) = delete;

    std::vector<PositionRecord> Take()
    {
        EventSystem_Serial::Publish();
        std::vector<PositionRecord> taken;
        taken.swap(Heard());
        return taken;
    }

private:
    static std::vector<PositionRecord>& Heard()
    {
        static std::vector<PositionRecord> heard;
        return heard;
    }
    static void OnPosition(const void* payload) { Heard().push_back(*static_cast<const PositionRecord*>(payload)); }
};
} // namespace SimMoveTest
