#pragma once
// The fixed record every message handler reads: the well-known keys of a library message's
// typed map, copied into fields with presets. Built on the stack of ReceiveGameMessage and
// valid only for the call (Text points into the library's map).
#include <cstddef>
#include <cstdint>

#include "Events/Queues/GameCoreEventKey.h"

// A game object as the library names it: player, component type, object id (-1 none).
struct ComponentID
{
    int16_t playerID;
    int16_t componentType;
    int32_t componentID;

    friend bool operator==(const ComponentID& a, const ComponentID& b)
    {
        return a.playerID == b.playerID && a.componentType == b.componentType && a.componentID == b.componentID;
    }
};
static_assert(sizeof(ComponentID) == 8 && offsetof(ComponentID, componentType) == 2 &&
                  offsetof(ComponentID, componentID) == 4,
              "ComponentID is {i16 player, i16 type, i32 id}");
static_assert(sizeof(ComponentID) == sizeof(GameCoreObjectRef) &&
                  offsetof(ComponentID, componentType) == offsetof(GameCoreObjectRef, m_usClass) &&
                  offsetof(ComponentID, componentID) == offsetof(GameCoreObjectRef, m_iID),
              "library and event references share one layout");

inline GameCoreObjectRef ToObjectRef(const ComponentID& id)
{
    return {id.playerID, static_cast<uint16_t>(id.componentType), id.componentID};
}

namespace GameCore
{
inline constexpr uint32_t kGameMessageBaseId = 0x6447C33Du;

// Component types the bridge writes or presets.
enum : int16_t
{
    kComponentTypeNone = 0,
    kComponentTypeUnit = 1,
    kComponentTypeCity = 2,
    kComponentTypeDistrict = 3,
    kComponentTypeNotification = 38,
    kComponentTypeObject = 68,
};
} // namespace GameCore

struct GameMessage
{
    uint32_t BaseId = GameCore::kGameMessageBaseId;
    int32_t Kind = 0;
    ComponentID Unit1{-1, GameCore::kComponentTypeUnit, -1};
    ComponentID Unit2{-1, GameCore::kComponentTypeUnit, -1};
    ComponentID City1{-1, GameCore::kComponentTypeCity, -1};
    ComponentID City2{-1, GameCore::kComponentTypeCity, -1};
    ComponentID District1{-1, GameCore::kComponentTypeDistrict, -1};
    ComponentID District2{-1, GameCore::kComponentTypeDistrict, -1};
    ComponentID Object1{-1, GameCore::kComponentTypeNone, -1};
    ComponentID Object2{-1, GameCore::kComponentTypeNone, -1};
    int32_t LocationX = 0;
    int32_t LocationY = 0;
    int32_t Value1 = 0;
    int32_t Value2 = 0;
    int32_t Value3 = 0;
    float FloatValue1 = 0.0f;
    float FloatValue2 = 0.0f;
    float FloatValue3 = 0.0f;
    const char* Text = nullptr;
};
static_assert(offsetof(GameMessage, Kind) == 4 && offsetof(GameMessage, Unit1) == 8 &&
                  offsetof(GameMessage, Object2) == 64 && offsetof(GameMessage, LocationX) == 72 &&
                  offsetof(GameMessage, Value1) == 80 && offsetof(GameMessage, FloatValue1) == 92 &&
                  offsetof(GameMessage, Text) == 104 && sizeof(GameMessage) == 112,
              "GameMessage field layout");
