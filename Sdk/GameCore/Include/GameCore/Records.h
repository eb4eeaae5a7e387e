#pragma once
// Plain records exchanged with the gameplay library. Fixed-width fields only.
#include <cstdint>

namespace GameCore
{
// A game object as the library names it: player, component type, object id; -1 as player
// or object id means none.
struct ComponentRef
{
    int16_t playerId;
    int16_t type;
    int32_t id;
};
static_assert(sizeof(ComponentRef) == 8, "component reference is 8 bytes");

// Component types the host names.
enum ComponentType : int16_t
{
    kComponentUnit = 1,
    kComponentCity = 2,
    kComponentDistrict = 3,
    kComponentObserver = 37,
};

// Filled by the map (map position 28); the host reads width, height, plot count and the
// two wrap flags only.
struct MapRecord
{
    int32_t width;
    int32_t height;
    uint32_t plotCount;
    uint8_t unread[12];
    uint8_t wrapX;
    uint8_t wrapY;
    uint8_t rest[6];
};
static_assert(sizeof(MapRecord) == 32 && __builtin_offsetof(MapRecord, wrapX) == 24, "map record layout");

// A plot by its map coordinates; -9999 on an axis means not on the map.
struct PlotCoordinates
{
    int32_t x;
    int32_t y;
};
static_assert(sizeof(PlotCoordinates) == 8, "two 32-bit coordinates");
constexpr int32_t kNoPlotCoordinate = -9999;

// Player ids with a meaning of their own.
constexpr int32_t kNoPlayer = -1;
constexpr int32_t kObserverPlayer = 1000;
} // namespace GameCore
