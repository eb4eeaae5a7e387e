#pragma once
// The records of the unit simulation: one SimUnit per unit on the map, the copied map grid
// layout, and what the unit visuals answer about a unit's members.
#include "Types/Math/ZhqVector.h"

#include <cstdint>
#include <string>
#include <vector>

struct WorldGrid;

namespace AppSimulation
{
struct SimPath;

// A unit's heading when it is added: a third of a turn clockwise from the x axis.
inline constexpr float kSimUnitDefaultHeading = -2.0943952f;
// Member indices: the whole unit (every member follows) and only the unit's own value.
inline constexpr int32_t kSimWholeUnit = -1;
inline constexpr int32_t kSimUnitOnly = -2;
inline constexpr uint32_t kSimSpawnedState = 0xFFFFFFFFu;

struct alignas(16) SimUnit
{
    uint64_t UnitKey = 0;
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    float Heading = kSimUnitDefaultHeading;
    bool Visible = false;
    bool Moved = false;            // the path advanced in this frame
    uint32_t CombatState = 0;      // 1 while the unit is in a staged combat
    uint32_t StateHash = 0;        // the embarked state
    std::vector<uint32_t> PathIds; // oldest first

    void PushPath(uint32_t id) { PathIds.push_back(id); }
    // The path of the oldest id (null when there is none or it was freed).
    SimPath* GetFirstPath() const;
    // Reset and free the oldest, the newest or every path and drop their ids; false when
    // there is none.
    bool PopFrontPath();
    bool PopBackPath();
    void ClearPaths();
};

// The world view's grid as the simulation keeps it: wrap mode, spacing, the three hex axes and
// the origin, the width in plots.
struct MapGridLayout
{
    int32_t WrapMode = 0; // 1: the map wraps in x
    float PlotSpacing = 0.0f;
    ZhqVector3 AxisQ = {0.0f, 0.0f, 0.0f};
    ZhqVector3 AxisR = {0.0f, 0.0f, 0.0f};
    ZhqVector3 AxisS = {0.0f, 0.0f, 0.0f};
    ZhqVector3 Origin = {0.0f, 0.0f, 0.0f};
    int32_t Width = 0;

    static void Copy(MapGridLayout& destination, const MapGridLayout& source) { destination = source; }
    // From the world view's set-up record: its grid, wrap mode, plot width and map width.
    static MapGridLayout FromGrid(const WorldGrid& grid, int32_t wrapMode, uint32_t plotSpacing, int32_t width);
    float WorldWidth() const { return static_cast<float>(Width) * PlotSpacing; }
};

struct SimMemberMovement
{
    float AccelTime = 0.0f;
    float DecelTime = 0.1f;
    float TimePerPlot = 0.75f; // seconds per plot at full speed
    float MemberDelay = 0.0f;
    float RowDelay = 0.0f;
    float TurnRate = 0.0f;
    float FlightHeight = 0.0f;     // above 0.005 in magnitude: airborne
    uint32_t Reserved[2] = {0, 0}; // the unit visuals' own
    int32_t Subdivisions = 1;
    bool UseClimbProfile = false;
};

struct SimMemberState
{
    std::string AnimState;
    int32_t DamageState = 100; // 100: dead, and what a handler that cannot answer writes
    float Duration = 0.0f;
    float Elapsed = 0.0f;
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    float Heading = 0.0f;
    float Pitch = 0.0f;
    float Roll = 0.0f;
    uint32_t MemberTypeHash = 0;
    uint32_t ArtHashes[2] = {0, 0};
    uint32_t UnitTypeHash = 0;
    uint32_t Reserved = 0;
};

struct SimMemberAttachment
{
    std::string Name;
    std::string TintColor;
    std::string Point;
};

struct SimMemberArtState
{
    std::string UnitType;
    std::string Type;
    std::string Culture;
    std::string Variation;
    std::vector<SimMemberAttachment> Attachments;
};

// One member's place in a formation, relative to the unit.
struct SimFormationOffset
{
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
};
} // namespace AppSimulation
