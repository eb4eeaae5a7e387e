#pragma once
// What the world view's terrain, water and coastal-wave systems read of their library
// instances: each getter resolves the instance's package entry (by its name hash in its
// package) and returns one field. An instance that does not resolve to an entry of the
// getter's kind (unloaded package, missing entry, another kind) gives the neutral value (0, a
// zeroed record, a null entry, handle 0), with one line per instance.
#include <cstdint>

#include "BLP/Entries/WaterEntries.h"
#include "Types/Math/ZhqVector.h"

namespace BLP
{
class TextureEntry;
template <class T> class BLPVector;
struct PackageEntryRef;
} // namespace BLP

namespace TerrainWater
{
using Instance = const BLP::PackageEntryRef*;

// Terrain materials.
int32_t GetMaterialBlendLevel(Instance instance);
int32_t GetMaterialPriority(Instance instance);
int32_t GetMaterialID(Instance instance);

// Water and river water share their texture block (m_kMaterialData).
RiverWaterMaterialConst GetRiverMaterialConst(Instance instance);
WaterMaterialConst GetWaterMaterialConst(Instance instance);
uint16_t GetDarkMapHandle(Instance instance);
const BLP::TextureEntry* GetDarkMap(Instance instance);
uint16_t GetLean0Handle(Instance instance);
uint16_t GetLean1Handle(Instance instance);
const BLP::TextureEntry* GetLean1(Instance instance);
ZhqVector3 GetLeanInfo(Instance instance);
uint16_t GetScatterMapHandle(Instance instance);
const BLP::TextureEntry* GetScatterMap(Instance instance);
// Open water only.
const BLP::TextureEntry* GetSecondaryLean0(Instance instance);
const BLP::TextureEntry* GetSecondaryLean1(Instance instance);

// Coastline waves.
const BLP::TextureEntry* GetWaveAtlasTexture(Instance instance);
const BLP::TextureEntry* GetWaveAuxTexture(Instance instance);
uint32_t GetWaveCrestPagesU(Instance instance);
uint32_t GetWaveCrestPagesV(Instance instance);
uint32_t GetWaveCrestPagesInUse(Instance instance);
uint32_t GetWaveDelaysPerPage(Instance instance);
// The entry's own vector (in its package), not a copy; null for an unresolved instance.
const BLP::BLPVector<float>* GetWaveCrestDelays(Instance instance);
} // namespace TerrainWater
