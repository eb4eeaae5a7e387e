/*
 * Gives terrain element and material entries a header-only slot from a pool of their own and
 * passes all other entries on to the landmark and model code. AllocateEntry makes that choice from
 * the package entry's type; the later steps ask the pool whether it owns the reference. Before the
 * base class finishes a load, the entry table is scanned for the largest skeleton, a figure that
 * lasts until Clear.
 */
#include "Graphics/Libraries/TerrainLibrary.h"

#include <new>

#include "BLP/Entries/MapEntryReflection.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/Package.h"
#include "BLP/Package/PackageReflection.h"

TerrainAssetLibrary::TerrainAssetLibrary(const char* name) : LandmarkLibrary(name), m_BarePool(kBareEntryBytes)
{
}

TerrainAssetLibrary& TerrainAssetLibrary::Get()
{
    static TerrainAssetLibrary s_Library;
    return s_Library;
}

bool TerrainAssetLibrary::IsTerrainEntry(const BLP::PackageAssetEntry* entry)
{
    const Reflection::TypeInfo* type = entry != nullptr ? entry->GetTypeInfo() : nullptr;
    // Type records are compared by address, so only the two exact types match; a null entry or one
    // without type information goes the landmark way.
    return type != nullptr && (type == Serialization::GetTypeInfo<TerrainElementPackageEntry>() ||
                               type == Serialization::GetTypeInfo<TerrainMaterialPackageEntry>());
}

BLP::PackageEntryRef* TerrainAssetLibrary::AllocateEntry(BLP::PackageAssetEntry* entry)
{
    if (!IsTerrainEntry(entry))
        return LandmarkLibrary::AllocateEntry(entry);
    void* slot = m_BarePool.Allocate();
    if (slot == nullptr)
        return AssetLibrary::AllocateEntry(nullptr); // reports the pool's failure once
    return ::new (slot) BLP::PackageEntryRef();      // only the header the loader fills
}

// Bare slots are told from landmarks by the pool they came from: the package entry may already
// be gone when a reference is dropped.
void TerrainAssetLibrary::FreeEntry(BLP::PackageEntryRef* reference)
{
    if (reference == nullptr)
        return;
    if (!IsBareEntry(reference))
        return LandmarkLibrary::FreeEntry(reference);
    // The header was built by placement new, so its destructor must run by hand before the pool
    // takes the memory back.
    reference->~PackageEntryRef();
    m_BarePool.Release(reference);
}

void TerrainAssetLibrary::CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* entry)
{
    // A bare slot has no room set up for model data, so the landmark code must not fill it.
    if (reference != nullptr && !IsBareEntry(reference))
        LandmarkLibrary::CreateEntry(reference, entry);
}

void TerrainAssetLibrary::ReleaseEntry(BLP::PackageEntryRef* reference)
{
    if (reference != nullptr && !IsBareEntry(reference))
        ModelLibrary::ReleaseEntry(reference);
}

void TerrainAssetLibrary::FinishLoad()
{
    const auto& table = GetEntryTable();
    for (uint32_t i = 0; i < table.Size(); ++i)
    {
        const BLP::PackageLibrary::EntrySlot& slot = table[i];
        // Bare slots must be skipped: FromHeader would read a lone header as a whole ModelEntry.
        if (slot.reference == nullptr || slot.record == nullptr || IsBareEntry(slot.reference))
            continue;
        const ModelEntry* entry = ModelEntry::FromHeader(slot.reference);
        const uint32_t bones = LargestBoneCount(&entry, 1);
        // A running maximum: with 40 held, landmarks of 25 and 60 bones leave 60. Unloading a
        // package does not lower it.
        m_nLargestBones = bones > m_nLargestBones ? bones : m_nLargestBones;
    }
    ModelLibrary::FinishLoad();
}

void TerrainAssetLibrary::UnloadPackage(BLP::PackageRecord* record)
{
    const BLP::Package* package = record != nullptr ? record->m_pHeaderObject : nullptr;
    if (package == nullptr || package->GetTypeInfo() == Serialization::GetTypeInfo<BLP::Package>())
        return;
    ModelLibrary::UnloadPackage(record);
}

void TerrainAssetLibrary::Clear()
{
    m_nLargestBones = 0;
    m_BarePool.Clear();
    LandmarkLibrary::Clear();
}
