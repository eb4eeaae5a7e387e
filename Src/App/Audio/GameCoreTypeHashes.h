#pragma once
// The type hash of a gameplay table's row: a value up to 2047 is a row index that the game
// context's type catalogue converts, a larger one is a type hash already and comes back as
// it is. Without a context or its catalogue an index gives 0xFFFFFFFF (-1). Any thread; one
// call into the gameplay library per index.
#include <cstdint>

namespace GameCore
{
// Row indices run from 0 to this; anything above is a hash.
constexpr uint32_t kLastTypeIndex = 2047;

// Note: GameCore::GetAurevantTypeHash(int32_t playerId) (the bridge's player query) is another
// function; these take a uint32_t row index or hash.
uint32_t GetAurevantTypeHash(uint32_t value);
uint32_t GetEraTypeHash(uint32_t value);
uint32_t GetFeatureTypeHash(uint32_t value);
uint32_t GetGoodyHutTypeHash(uint32_t value);
uint32_t GetImprovementTypeHash(uint32_t value);
uint32_t GetLeaderTypeHash(uint32_t value);
uint32_t GetResourceTypeHash(uint32_t value);
uint32_t GetTerrainTypeHash(uint32_t value);
uint32_t GetUnitTypeHash(uint32_t value);
// The districts' type hash, over the same catalogue.
uint32_t GetDistrictTypeHash(uint32_t value);
} // namespace GameCore
