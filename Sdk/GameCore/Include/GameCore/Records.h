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

// Filled by unit position 22. The host presets the two values at 0 and 4 to -9999 and the
// engine string at 16 to the shared empty string, and frees the string afterwards.
struct UnitMovementRecord
{
    int32_t first;
    int32_t second;
    uint8_t unread[8];
    char* name; // an engine string (its characters)
    uint8_t unread2[4];
    uint32_t activity;
};
static_assert(sizeof(UnitMovementRecord) == 32 && __builtin_offsetof(UnitMovementRecord, name) == 16 &&
                  __builtin_offsetof(UnitMovementRecord, activity) == 28,
              "movement record layout");

// Filled by plot position 41.
struct PlotOwnershipRecord
{
    uint8_t unread[4];
    int32_t cityId;
    int32_t districtId;
    int8_t owner;
    uint8_t unread2;
    uint8_t flag;
    uint8_t rest[33];
};
static_assert(__builtin_offsetof(PlotOwnershipRecord, cityId) == 4 &&
                  __builtin_offsetof(PlotOwnershipRecord, districtId) == 8 &&
                  __builtin_offsetof(PlotOwnershipRecord, owner) == 12 &&
                  __builtin_offsetof(PlotOwnershipRecord, flag) == 14,
              "ownership record layout");

// Filled by plot position 42.
struct PlotTerrainRecord
{
    uint8_t unread[2];
    int16_t featureType;
    int16_t resourceType;
    uint8_t unread2[5];
    int8_t routeType;
    uint8_t typeIndex;
    uint8_t unread3;
    uint8_t flags;
    uint8_t rest;
};
static_assert(sizeof(PlotTerrainRecord) == 16 && __builtin_offsetof(PlotTerrainRecord, featureType) == 2 &&
                  __builtin_offsetof(PlotTerrainRecord, resourceType) == 4 &&
                  __builtin_offsetof(PlotTerrainRecord, routeType) == 11 &&
                  __builtin_offsetof(PlotTerrainRecord, typeIndex) == 12 &&
                  __builtin_offsetof(PlotTerrainRecord, flags) == 14,
              "terrain record layout");

// Filled by district position 14; the host reads the byte at 29.
struct DistrictDataRecord
{
    uint8_t unread[29];
    uint8_t value;
    uint8_t rest[2];
};
static_assert(sizeof(DistrictDataRecord) == 32 && __builtin_offsetof(DistrictDataRecord, value) == 29,
              "district data record layout");

// District position 15 writes the type index 12 bytes after the reference's start.
struct BuildingTypeQuery
{
    ComponentRef district;
    int32_t unread;
    int32_t typeIndex;
};
static_assert(__builtin_offsetof(BuildingTypeQuery, typeIndex) == 12, "type index 12 bytes after the reference");

// Filled by the national parks (game object 11). The library allocates the plot list with the
// executable's Platform::Allocate and the name as an engine string; the host frees both.
struct NationalParkQuery
{
    int32_t* plots; // plot indices
    uint32_t count;
    uint32_t capacity;
    char* name; // engine string characters, preset to the shared empty string
    ComponentRef park;
};

// Player ids with a meaning of their own.
constexpr int32_t kNoPlayer = -1;
constexpr int32_t kObserverPlayer = 1000;
} // namespace GameCore
