#pragma once
// One object the flat map draws as a sprite on a plot, the eleven lists such records live in, and
// their identity and draw-order keys.
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace StrategicView
{
struct StrategicViewSpriteDef;

enum SpriteListId : uint32_t
{
    kListTerrain = 0,
    kListFeature,
    kListImprovement,
    kListDistrict,
    kListBuilding,
    kListCity,
    kListPark,
    kListFallout,
    kListLens,
    kListLensEdge,
    // The units on the map, keyed by their component id; a unit's record follows it from plot
    // to plot.
    kListUnit,
    kSpriteListCount
};

// Draw-order layers, one per kind of record.
enum SpriteLayer : uint32_t
{
    kLayerTerrain = 0,
    kLayerFeature = 1,
    kLayerImprovement = 4,
    kLayerDistrict = 5,
    kLayerCity = 6,
    kLayerBuilding = 7,
    kLayerUnit = 8, // over the city and its buildings, under parks, fallout and lenses
    kLayerPark = 9,
    kLayerFallout = 10,
    kLayerLens = 11,
};

inline constexpr uint8_t kSpriteDirty = 0x80;   // the builder must (re)build the instances
inline constexpr uint8_t kSpriteFocused = 0x40; // lens records: animated
inline constexpr uint8_t kSpritePieceMask = 0x3f;

struct SpriteRecord
{
    ZhqMatrixRow placement = ZhqMatrixRow::Identity();
    uint64_t key = 0;
    uint64_t sortKey = 0;
    int32_t state = 0; // 0 unseen, 1 revealed, 2 visible (map sprites)
    int32_t shown = 1; // 0 while a higher item of the same building chain hides it
    // The definition of the list's kind: a feature, improvement, building or lens definition
    // for those lists.
    const StrategicViewSpriteDef* art = nullptr;
    uint8_t flags = 0;
    // The art's name, kept by the list: an art reload frees the definitions `art` points into,
    // so the reload finds the new ones by this alone.
    uint32_t artName = 0;

    bool Active() const { return shown != 0 && state != 0; }
};

// y << 16 | x for plots inside 0..0xfffe on both axes, else 0.
constexpr uint32_t StrategicView_SpritePlotCode(int64_t x, int64_t y)
{
    if (x < 0 || y < 0 || x > 0xfffe || y > 0xfffe)
        return 0;
    return uint32_t(y) << 16 | uint32_t(x);
}

// Sorting ascending draws the top row first, then by x, layer and type. 0 for plots outside
// the codable range or the map's rows.
constexpr uint64_t StrategicView_SpriteSortKey(int64_t x, int64_t y, int64_t mapHeight, uint32_t layer, uint32_t type)
{
    if (x < 0 || y < 0 || x >= 0xffff || y >= 0xffff || mapHeight <= 0 || y > mapHeight - 1)
        return 0;
    const uint64_t row = uint64_t(mapHeight - 1 - y) & 0xffff;
    return (row << 16 | uint64_t(x)) << 32 | uint64_t(layer & 0xff) << 16 | (type & 0xffff);
}

// Keys of the lists that hold more than one record a plot.
constexpr uint64_t StrategicView_BuildingSpriteKey(uint32_t plotCode, uint32_t buildingType)
{
    return uint64_t(plotCode) << 16 | (buildingType & 0xffff);
}
constexpr uint64_t StrategicView_LensSpriteKey(uint32_t plotCode, uint32_t lensLayer)
{
    return uint64_t(plotCode) << 16 | (lensLayer & 0xff);
}
// direction 0 to 5, offset 0 or 6: two edge markers a direction and layer.
constexpr uint64_t StrategicView_LensEdgeSpriteKey(uint32_t plotCode, uint32_t direction, uint32_t offset,
                                                   uint32_t lensLayer)
{
    return uint64_t(plotCode) << 16 | ((direction + offset) & 0xff) << 8 | (lensLayer & 0xff);
}

// Component ids of cities, districts and units: player in the low 16 bits, the id in the high 32.
constexpr bool StrategicView_IsNoComponent(uint64_t id)
{
    return int16_t(uint16_t(id)) == -1 || int32_t(uint32_t(id >> 32)) == -1;
}
} // namespace StrategicView
