#pragma once
// The unit system's records: one UnitVisual per unit on the map with its members, and one
// UnitPlotCell per plot. The callbacks of the member models see a visual through its
// UnitVisualRecord base.
#include "Graphics/Scene/VisManager/VisHandle.h"
#include "Graphics/WorldView/Units/UnitModelCallbacks.h"
#include "Types/Math/ZhqVector.h"

#include <cmath>
#include <cstdint>

struct UnitFormationType;

// At most this many members per unit; art asking for more is cut.
constexpr uint32_t kUnitMaxMembers = 16;
constexpr float kUnitNewHeading = -2.0943952f;
constexpr uint32_t kUnitDefaultActivity = 0x6B25012Eu;
constexpr uint32_t kUnitCirclingActivity = 0x5FF1BBDFu;
constexpr uint32_t kUnitEmbarkedClass = 0x0FBB4F61u;
constexpr int32_t kUnitDeadState = 100;

struct UnitVisual : UnitVisualRecord
{
    ZhqVector2 position = {0.0f, 0.0f};
    float heading = kUnitNewHeading;
    int32_t damage = 0;
    int32_t charges = 0;
    Graphics::VisRef vis; // with its generation
    int32_t formationState = 0;
    const UnitFormationType* formation = nullptr;
    uint32_t activity = kUnitDefaultActivity;
    uint32_t formationClass = 0;
    int32_t circling = 0;
    uint32_t creationSerial = 0;
    uint32_t selectionSerial = 0;
    uint32_t baseTypeHash = 0;
    uint32_t typeHash = 0;
    uint32_t culture = 0;
    uint32_t era = 0;
    int32_t layoutSeed = 0;
    uint32_t revealFlags = 1; // bit 0: hidden while a wonder is revealed
    bool removing = false;
    bool dirty = false;
    bool visReady = false;
    bool visible = false;
    // The fade target every member has reached (-1: still fading), and whether the unit could
    // then be seen: a settled unit skips its members' fades.
    float settledTarget = -1.0f;
    bool settledVisible = false;
    // The hiding inputs of the frame after which nothing was left to fade or chain (-1: none);
    // while they stay, the members' step is skipped.
    int32_t settledInputs = -1;
    // On the context's list of units the next update visits (work pending or inputs changed).
    mutable bool active = false;
    // The plot last computed for a position: the top-unit walk reads it instead of turning
    // every unit's position into a plot again.
    ZhqVector2 plotOf = {NAN, NAN};
    int32_t plotX = 0;
    int32_t plotY = 0;
};

struct UnitPlotCell
{
    uint32_t district = 0;
    uint8_t fading = 0;
    uint8_t reserved[3] = {};
    int32_t progress = 0;
    int32_t threshold = 0;
    uint64_t topUnit = 0;
};
