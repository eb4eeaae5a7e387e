/*
 * Turns the lights of a loaded package into pooled entries and keeps a pointer to the one named
 * "LT_Warning". AllocateEntry builds an empty entry in a pool slot, CreateEntry fills it,
 * ReleaseEntry empties it and FreeEntry destroys it. The point-light parameters are a separate
 * heap object that the entry owns from CreateEntry until ReleaseEntry.
 */
#include "Graphics/Libraries/LightLibrary.h"

#include <new>

#include "BLP/Entries/LightEntry.h"
#include "BLP/Entries/EntryReflection.h"
#include "Platform/TextHash.h"

namespace LightLibraryDetail
{
constexpr uint32_t kGenericPointLightHash = Platform::HashStringConstexpr("Generic_PointLight");
constexpr float kByteToUnit = 0.003921569f; // 1 / 255

// Checked downcast: null for a null entry, for one without type info and for a type that is
// neither LightPackageEntry nor derived from it.
const LightPackageEntry* AsLight(const BLP::PackageAssetEntry* entry)
{
    const Reflection::TypeInfo* type = entry != nullptr ? entry->GetTypeInfo() : nullptr;
    const Reflection::TypeInfo* light = Serialization::GetTypeInfo<LightPackageEntry>();
    return type != nullptr && (type == light || type->IsDerivedFrom(light))
               ? static_cast<const LightPackageEntry*>(entry)
               : nullptr;
}

LightPointParams* MakePointLight(const BLP::ValueSet& values)
{
    auto* params = new (std::nothrow) LightPointParams();
    if (params == nullptr)
        return nullptr;
    // Missing values read as zero, so a light without an intensity comes out black. With colour
    // 255 and intensity 2 a channel becomes 255 / 255 * 2 = 2; the result is not clamped to 1.
    const ZhqVector3 colour = values.GetRGB("Color", ZhqVector3{0.0f, 0.0f, 0.0f});
    const float intensity = values.GetFloat("Intensity", 0.0f);
    params->red = colour.x * kByteToUnit * intensity;
    params->green = colour.y * kByteToUnit * intensity;
    params->blue = colour.z * kByteToUnit * intensity;
    params->radius = values.GetFloat("Radius", 0.0f);
    params->attenuation = values.GetFloat("Attenuation", 0.0f);
    return params;
}
} // namespace LightLibraryDetail

using namespace LightLibraryDetail;

LightLibrary::LightLibrary(const char* name) : AssetLibrary(name, sizeof(LightEntry), alignof(LightEntry))
{
}

LightLibrary::~LightLibrary() = default;

uint32_t LightLibrary::GetGenericPointLightHash()
{
    return kGenericPointLightHash;
}

BLP::PackageEntryRef* LightLibrary::AllocateEntry(BLP::PackageAssetEntry*)
{
    void* slot = m_EntryPool.Allocate();
    if (slot == nullptr)
        return AssetLibrary::AllocateEntry(nullptr); // reports the pool's failure once
    return &(::new (slot) LightEntry())->m_Header;
}

void LightLibrary::FreeEntry(BLP::PackageEntryRef* reference)
{
    if (reference == nullptr)
        return;
    LightEntry* entry = LightEntry::FromHeader(reference);
    // The kept pointer is dropped before the slot goes back to the pool, or GetWarningEntry would
    // return a dead entry.
    if (entry == m_pWarning)
        m_pWarning = nullptr;
    entry->~LightEntry();
    m_EntryPool.Release(entry);
}

void LightLibrary::FinishLoad()
{
    m_pWarning = LightEntry::FromHeader(FindEntry("LT_Warning"));
}

void LightLibrary::CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* source)
{
    const LightPackageEntry* light = AsLight(source);
    if (reference == nullptr || light == nullptr)
        return;
    LightEntry& entry = *LightEntry::FromHeader(reference);
    // Deleting first lets the same entry be filled again without leaking its old parameters; a
    // failed allocation leaves the pointer null, as for other light classes.
    delete entry.m_pPointLight;
    entry.m_pPointLight =
        light->m_nClassNameHash == kGenericPointLightHash ? MakePointLight(light->m_ValueSet) : nullptr;
    entry.m_nTimeOfDayHash = Platform::HashString(light->m_ValueSet.GetString("TimeOfDay", "All"));
    entry.m_bApplyLightMapWeight = light->m_ValueSet.GetBool("ApplyLightMapWeight", false) ? 1 : 0;
}

void LightLibrary::ReleaseEntry(BLP::PackageEntryRef* reference)
{
    if (reference == nullptr)
        return;
    LightEntry& entry = *LightEntry::FromHeader(reference);
    delete entry.m_pPointLight;
    entry.m_pPointLight = nullptr;
}

void LightLibrary::UnloadPackage(BLP::PackageRecord*)
{
    FinishLoad();
}
