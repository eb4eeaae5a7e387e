#pragma once
// Lookups for the effects of hits on the map: which kind of impact effect a name stands for
// and which material a plot shows. The combat projectiles and the unit visuals call them.
#include <cstdint>

namespace App
{
// 1 for the hash of "WeaponVFX", 2 for "TerrainVFX", 3 for "MaterialVFX", 0 for any other.
int32_t ImpactEffect_GetKind(uint32_t kindHash);

// The name hash of the material of the plot at the key (x in the low, y in the high 32 bits):
// "CITY" when a city stands there, else the name of the plot's first type, else of its
// second; 0 without a plot or a name. Every interface it obtains is released before it returns.
int32_t ImpactEffect_GetPlotMaterial(uint64_t plotKey);
} // namespace App
