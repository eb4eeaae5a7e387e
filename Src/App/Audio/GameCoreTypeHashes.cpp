/*
 * Converts a row index of a gameplay table into the type's hash and lets a value that is a hash
 * already pass through. The public functions differ only in the catalogue kind they give to
 * TypeHashOf.
 */
#include "App/Audio/GameCoreTypeHashes.h"

#include "App/Audio/AudioGameQueries.h"
#include "GameCore/GameContext.h"

namespace GameCore
{
namespace
{
uint32_t TypeHashOf(int32_t kind, uint32_t value)
{
    // 2047 is still looked up in the catalogue and 2048 comes back unchanged. The cast below
    // therefore cannot overflow, and a hash of 2047 or less would be read as an index.
    if (value > kLastTypeIndex)
        return value;
    return GameAudio::QueryTypeHash(kind, static_cast<int32_t>(value));
}
} // namespace

uint32_t GetAurevantTypeHash(uint32_t value)
{
    return TypeHashOf(kGameplayPeople, value);
}
uint32_t GetEraTypeHash(uint32_t value)
{
    return TypeHashOf(kGameplayEras, value);
}
uint32_t GetFeatureTypeHash(uint32_t value)
{
    return TypeHashOf(kGameplayFeatures, value);
}
uint32_t GetGoodyHutTypeHash(uint32_t value)
{
    return TypeHashOf(kGameplayGoodyHuts, value);
}
uint32_t GetImprovementTypeHash(uint32_t value)
{
    return TypeHashOf(kGameplayImprovements, value);
}
uint32_t GetLeaderTypeHash(uint32_t value)
{
    return TypeHashOf(kGameplayLeaders, value);
}
uint32_t GetResourceTypeHash(uint32_t value)
{
    return TypeHashOf(kGameplayResources, value);
}
uint32_t GetTerrainTypeHash(uint32_t value)
{
    return TypeHashOf(kGameplayTerrains, value);
}
uint32_t GetUnitTypeHash(uint32_t value)
{
    return TypeHashOf(kGameplayUnits, value);
}
uint32_t GetDistrictTypeHash(uint32_t value)
{
    return TypeHashOf(kGameplayDistricts, value);
}
} // namespace GameCore
