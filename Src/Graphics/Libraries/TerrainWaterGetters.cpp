/*
 * Resolves a library instance to its package entry, checks the entry's type and hands back one
 * field, or a neutral value when either step fails. The getters go through ResolveAs, or through
 * MaterialData for the textures that water and river water both have. Nothing is cached, so each
 * call resolves the instance again and sees the package as it is then. Failures end in ReportOnce,
 * whose set of reported instances is the only state kept here and is guarded by a mutex.
 */
#include "Graphics/Libraries/TerrainWaterGetters.h"

#include <mutex>
#include <unordered_set>

#include "BLP/Entries/MapEntryReflection.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "BLP/Package/ResourceEntries.h"
#include "Platform/Log.h"

namespace TerrainWaterDetail
{
constexpr size_t kMaxRemembered = 4096;

// One line per instance: the systems call their getters every set-up, and a broken instance
// would repeat its line for each of them.
void ReportOnce(TerrainWater::Instance instance, const char* kind)
{
    static std::mutex s_Lock;
    // Keyed by the instance alone, not by the kind: an instance first asked for as "water" and
    // then as "river water" logs only the first of the two. Null is a key like the others, so it
    // too gets one line.
    static std::unordered_set<TerrainWater::Instance> s_Reported;
    std::lock_guard<std::mutex> guard(s_Lock);
    // Bounds the memory. Once 4096 instances are held the set starts afresh, after which an
    // instance already reported can log one more time.
    if (s_Reported.size() >= kMaxRemembered)
        s_Reported.clear();
    // insert gives false in its second member when the instance was already there, which makes
    // lookup and recording one step under the lock.
    if (!s_Reported.insert(instance).second)
        return;
    // A null instance or name is logged as an empty string, since a null pointer must not reach
    // %s.
    const char* name = instance != nullptr && instance->m_pName != nullptr ? instance->m_pName : "";
    Platform::LogPrintf(u"ArtDef.log", " Instance '%s' has no loaded %s entry; its settings read as empty.\r\n", name,
                        kind);
}

template <class Entry> bool IsKind(const BLP::PackageAssetEntry* entry)
{
    const Reflection::TypeInfo* type = entry != nullptr ? entry->GetTypeInfo() : nullptr;
    const Reflection::TypeInfo* kind = Serialization::GetTypeInfo<Entry>();
    // A derived type counts as the kind here, which is what makes the static_cast in the callers
    // valid.
    return type != nullptr && (type == kind || type->IsDerivedFrom(kind));
}

// The kind text serves only the log line; the template argument decides which entries are
// accepted.
template <class Entry> const Entry* ResolveAs(TerrainWater::Instance instance, const char* kind)
{
    const BLP::PackageAssetEntry* entry = instance != nullptr ? instance->Resolve() : nullptr;
    if (IsKind<Entry>(entry))
        return static_cast<const Entry*>(entry);
    ReportOnce(instance, kind);
    return nullptr;
}

// The texture block of a water or river-water entry.
const WaterMaterialData* MaterialData(TerrainWater::Instance instance)
{
    // Resolved once and tested against both types, because the two entry types each hold their own
    // m_kMaterialData. Going through ResolveAs for the first test would log a line for each river
    // instance that is not open water.
    const BLP::PackageAssetEntry* entry = instance != nullptr ? instance->Resolve() : nullptr;
    if (IsKind<WaterPackageEntry>(entry))
        return &static_cast<const WaterPackageEntry*>(entry)->m_kMaterialData;
    if (IsKind<RiverWaterPackageEntry>(entry))
        return &static_cast<const RiverWaterPackageEntry*>(entry)->m_kMaterialData;
    ReportOnce(instance, "water");
    return nullptr;
}

uint16_t HandleOf(const BLP::TextureEntry* texture)
{
    // Only the low 16 bits of the handle are kept; 0 stands for no texture.
    return texture != nullptr ? uint16_t(texture->m_hGraphicsHandle) : 0;
}

const TerrainMaterialPackageEntry* Material(TerrainWater::Instance instance)
{
    return ResolveAs<TerrainMaterialPackageEntry>(instance, "terrain material");
}

const CoastlineWaves::PackageEntry* Wave(TerrainWater::Instance instance)
{
    return ResolveAs<CoastlineWaves::PackageEntry>(instance, "coastline wave");
}
} // namespace TerrainWaterDetail

namespace TerrainWater
{
using namespace TerrainWaterDetail;

// Here and in the two getters below, 0 is also what an entry holding 0 gives, so the result alone
// does not tell a failed lookup from a real value.
int32_t GetMaterialBlendLevel(Instance instance)
{
    const TerrainMaterialPackageEntry* entry = Material(instance);
    return entry != nullptr ? entry->m_iBlendLevel : 0;
}

int32_t GetMaterialPriority(Instance instance)
{
    const TerrainMaterialPackageEntry* entry = Material(instance);
    return entry != nullptr ? entry->m_iPriority : 0;
}

int32_t GetMaterialID(Instance instance)
{
    const TerrainMaterialPackageEntry* entry = Material(instance);
    return entry != nullptr ? entry->m_nID : 0;
}

RiverWaterMaterialConst GetRiverMaterialConst(Instance instance)
{
    const RiverWaterPackageEntry* entry = ResolveAs<RiverWaterPackageEntry>(instance, "river water");
    // Returned by value, so the caller's copy does not depend on the package staying loaded.
    return entry != nullptr ? entry->m_kMaterialConst : RiverWaterMaterialConst{};
}

WaterMaterialConst GetWaterMaterialConst(Instance instance)
{
    const WaterPackageEntry* entry = ResolveAs<WaterPackageEntry>(instance, "water");
    return entry != nullptr ? entry->m_kMaterialConst : WaterMaterialConst{};
}

// Null passes through both steps: no entry gives a null texture, which HandleOf turns into 0. An
// entry with an empty texture reference ends the same way.
uint16_t GetDarkMapHandle(Instance instance)
{
    return HandleOf(GetDarkMap(instance));
}

const BLP::TextureEntry* GetDarkMap(Instance instance)
{
    const WaterMaterialData* data = MaterialData(instance);
    return data != nullptr ? data->m_pDarkMap.Get() : nullptr;
}

uint16_t GetLean0Handle(Instance instance)
{
    const WaterMaterialData* data = MaterialData(instance);
    return HandleOf(data != nullptr ? data->m_LeanMap.m_pLean0.Get() : nullptr);
}

uint16_t GetLean1Handle(Instance instance)
{
    return HandleOf(GetLean1(instance));
}

const BLP::TextureEntry* GetLean1(Instance instance)
{
    const WaterMaterialData* data = MaterialData(instance);
    return data != nullptr ? data->m_LeanMap.m_pLean1.Get() : nullptr;
}

ZhqVector3 GetLeanInfo(Instance instance)
{
    const WaterMaterialData* data = MaterialData(instance);
    // The vector is copied out; the braces give the zeroed one for an instance without water data.
    return data != nullptr ? data->m_LeanMap.m_vLeanInfo : ZhqVector3{};
}

uint16_t GetScatterMapHandle(Instance instance)
{
    return HandleOf(GetScatterMap(instance));
}

const BLP::TextureEntry* GetScatterMap(Instance instance)
{
    const WaterMaterialData* data = MaterialData(instance);
    return data != nullptr ? data->m_pScatterMap.Get() : nullptr;
}

// Asks for the open-water type instead of using MaterialData, as the secondary map lies in
// WaterPackageEntry itself and not in the shared block.
const BLP::TextureEntry* GetSecondaryLean0(Instance instance)
{
    const WaterPackageEntry* entry = ResolveAs<WaterPackageEntry>(instance, "water");
    return entry != nullptr ? entry->m_SecondaryLeanMap.m_pLean0.Get() : nullptr;
}

const BLP::TextureEntry* GetSecondaryLean1(Instance instance)
{
    const WaterPackageEntry* entry = ResolveAs<WaterPackageEntry>(instance, "water");
    return entry != nullptr ? entry->m_SecondaryLeanMap.m_pLean1.Get() : nullptr;
}

const BLP::TextureEntry* GetWaveAtlasTexture(Instance instance)
{
    const CoastlineWaves::PackageEntry* entry = Wave(instance);
    return entry != nullptr ? entry->pAtlasTexture.Get() : nullptr;
}

const BLP::TextureEntry* GetWaveAuxTexture(Instance instance)
{
    const CoastlineWaves::PackageEntry* entry = Wave(instance);
    return entry != nullptr ? entry->pAuxTexture.Get() : nullptr;
}

uint32_t GetWaveCrestPagesU(Instance instance)
{
    const CoastlineWaves::PackageEntry* entry = Wave(instance);
    return entry != nullptr ? entry->nCrestPagesU : 0;
}

uint32_t GetWaveCrestPagesV(Instance instance)
{
    const CoastlineWaves::PackageEntry* entry = Wave(instance);
    return entry != nullptr ? entry->nCrestPagesV : 0;
}

// Returned as stored; nothing here checks it against the number of pages in U and V.
uint32_t GetWaveCrestPagesInUse(Instance instance)
{
    const CoastlineWaves::PackageEntry* entry = Wave(instance);
    return entry != nullptr ? entry->nCrestPagesInUse : 0;
}

uint32_t GetWaveDelaysPerPage(Instance instance)
{
    const CoastlineWaves::PackageEntry* entry = Wave(instance);
    return entry != nullptr ? entry->nDelaysPerPage : 0;
}

// Null means no wave entry was found, while an entry without delays gives a pointer to an empty
// vector, so callers have to allow for both. The pointer leads into the entry and must not be kept
// past the package's unload.
const BLP::BLPVector<float>* GetWaveCrestDelays(Instance instance)
{
    const CoastlineWaves::PackageEntry* entry = Wave(instance);
    return entry != nullptr ? &entry->aWaveCrestDelays : nullptr;
}
} // namespace TerrainWater
