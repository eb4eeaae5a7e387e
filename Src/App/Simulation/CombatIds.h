#pragma once
// Component ids as the combat scenes use them: {player, component type, id}, the same bytes
// as the unit simulation's 64-bit unit key. A player or id of -1 means absent.
#include "GameCore/Records.h"

#include <cstdint>
#include <cstring>

namespace Simulation
{
inline constexpr int16_t kComponentUnit = 1;
inline constexpr int16_t kComponentCity = 2;
inline constexpr int16_t kComponentDistrict = 3;
inline constexpr int32_t kNoPlotCoordinate = -9999;

inline constexpr GameCore::ComponentRef kNoComponent{-1, 0, -1};

inline bool IsPresent(const GameCore::ComponentRef& id)
{
    return id.playerId != -1 && id.id != -1;
}

inline bool SameComponent(const GameCore::ComponentRef& a, const GameCore::ComponentRef& b)
{
    return a.playerId == b.playerId && a.type == b.type && a.id == b.id;
}

inline uint64_t ToUnitKey(const GameCore::ComponentRef& id)
{
    uint64_t key = 0;
    std::memcpy(&key, &id, sizeof key);
    return key;
}

inline GameCore::ComponentRef FromUnitKey(uint64_t key)
{
    GameCore::ComponentRef id{};
    std::memcpy(&id, &key, sizeof id);
    return id;
}

// A projectile: the shooter's side slot, its index in that side's projectile list and the launch
// serial number (0: none).
struct ProjectileId
{
    int32_t side = 0;
    int32_t index = 0;
    int32_t serial = 0;

    bool operator==(const ProjectileId& other) const
    {
        return side == other.side && index == other.index && serial == other.serial;
    }
};

// The job-manager worker index of the calling thread, as the unit simulation takes it.
uint32_t CombatWorker();

struct CombatPlot
{
    int32_t x = kNoPlotCoordinate;
    int32_t y = kNoPlotCoordinate;

    bool IsKnown() const { return x >= -9998 && y >= -9998; }
};
} // namespace Simulation
