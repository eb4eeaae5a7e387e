/*
 * Turns the route-decal records of loaded packages into pool entries of four 16-bit texture
 * handles and a size, and answers lookups for code that holds an entry as an untyped pointer.
 * AllocateEntry makes an empty entry for a record of the right type, and CreateEntry fills it from
 * the record and its package's textures. CreateEntry copies the graphics handles those textures
 * carry at that moment, so LoadResources has to come first. The lookups go through the library
 * registered by name, not through one the caller passes.
 */
#include "Graphics/Libraries/RouteDecalMaterialLibrary.h"

#include <new>

#include "BLP/Entries/MapEntryReflection.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/Package.h"
#include "BLP/Package/ResourceEntries.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/ArtDefs/PackageResources.h"
#include "Platform/Log.h"

namespace RouteDecalMaterialDetail
{
constexpr const char16_t* kArtDefLog = u"ArtDef.log";

// The record's own reflected type decides, so the cast comes after the check, and derived types
// pass too. Null gives null, which lets AllocateEntry and CreateEntry hand over their argument
// unchecked.
const RouteDecalMaterialPackageEntry* AsMaterial(const BLP::PackageAssetEntry* entry)
{
    const Reflection::TypeInfo* type = entry != nullptr ? entry->GetTypeInfo() : nullptr;
    const Reflection::TypeInfo* kind = Serialization::GetTypeInfo<RouteDecalMaterialPackageEntry>();
    return type != nullptr && (type == kind || type->IsDerivedFrom(kind))
               ? static_cast<const RouteDecalMaterialPackageEntry*>(entry)
               : nullptr;
}
} // namespace RouteDecalMaterialDetail

using namespace RouteDecalMaterialDetail;

RouteDecalMaterialEntry MakeDefaultRouteDecalMaterial()
{
    // The size is not set here: the member initialisers leave it 0 x 0.
    RouteDecalMaterialEntry entry;
    entry.m_hBaseColor = 0;
    entry.m_hHeightmap = 1;
    entry.m_hSpecular = 1;
    entry.m_hFOWColor = 0;
    return entry;
}

const RouteDecalMaterialEntry* FindDecalMaterial(const void* material)
{
    AssetLibrary* library = AssetLibraryRegistry::Get().FindLibrary(kDecalMaterialLibraryName);
    // The pool is asked before the cast, so a pointer from elsewhere gives null instead of being
    // read as an entry. The same holds for every pointer while no library is registered.
    if (!library || !material || !library->GetEntryPool().Owns(material))
        return nullptr;
    return static_cast<const RouteDecalMaterialEntry*>(material);
}

bool DecalMaterialTextures(const void* material, uint16_t textures[4])
{
    const RouteDecalMaterialEntry* entry = FindDecalMaterial(material);
    if (!entry)
        return false;
    textures[0] = entry->m_hBaseColor;
    textures[1] = entry->m_hHeightmap;
    textures[2] = entry->m_hSpecular;
    textures[3] = entry->m_hFOWColor;
    return true;
}

RouteDecalMaterialLibrary::RouteDecalMaterialLibrary(const char* name)
    : AssetLibrary(name, sizeof(RouteDecalMaterialEntry))
{
}

BLP::PackageEntryRef* RouteDecalMaterialLibrary::AllocateEntry(BLP::PackageAssetEntry* entry)
{
    if (AsMaterial(entry) == nullptr)
        return nullptr;
    void* slot = m_EntryPool.Allocate();
    if (slot == nullptr)
        return AssetLibrary::AllocateEntry(nullptr); // reports the pool's failure once
    // The header is the entry's first member, which is what lets FromHeader cast its address back
    // to the entry. Moving m_Header would break CreateEntry.
    return &(::new (slot) RouteDecalMaterialEntry())->m_Header;
}

void RouteDecalMaterialLibrary::LoadResources()
{
    LoadPackageResources(*this);
}

void RouteDecalMaterialLibrary::CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* source)
{
    const RouteDecalMaterialPackageEntry* material = AsMaterial(source);
    const BLP::Package* package =
        reference != nullptr && reference->m_pRecord ? reference->m_pRecord->m_pHeaderObject : nullptr;
    if (material == nullptr || package == nullptr)
        return;
    RouteDecalMaterialEntry& entry = *RouteDecalMaterialEntry::FromHeader(reference);
    const BLP::BLPVector<BLP::TextureEntry>& textures = package->m_Textures;
    const char* outside = nullptr;
    uint32_t outsideIndex = 0;
    // Index 1 without the big-data flag is handle 1 as it stands; with the flag it is the handle
    // of textures[1]. In a package of 3 textures a flagged index 5 gives handle 0.
    auto handle = [&](uint32_t index, bool bigData, const char* field) -> uint16_t {
        if (!bigData)
            return uint16_t(index); // a built-in texture
        if (index < textures.Size())
            return uint16_t(textures[index].m_hGraphicsHandle);
        // The first field that fails is kept, so a material with several bad indices still gives
        // one log line.
        if (outside == nullptr)
        {
            outside = field;
            outsideIndex = index;
        }
        return 0;
    };
    entry.m_hBaseColor = handle(material->nBaseColorTexIndex, material->bBaseColorIsBigData, "base colour texture");
    entry.m_hHeightmap = handle(material->nHeightmapTexIndex, material->bHeightmapIsBigData, "height map");
    entry.m_hSpecular = handle(material->nSpecTexIndex, material->bSpecIsBigData, "specular texture");
    entry.m_hFOWColor = handle(material->nFOWColorTexIndex, material->bFOWColorIsBigData, "fog-of-war colour texture");
    // The size comes from the package's texture at the base colour's index whatever the flag
    // says; an index past the textures gives 0 x 0.
    const bool sized = material->nBaseColorTexIndex < textures.Size();
    entry.m_nWidth = sized ? textures[material->nBaseColorTexIndex].m_nWidth : 0;
    entry.m_nHeight = sized ? textures[material->nBaseColorTexIndex].m_nHeight : 0;
    if (outside != nullptr)
        Platform::LogPrintf(kArtDefLog, " Route-decal material '%s': %s %u is outside its package; handle 0 used.\r\n",
                            material->m_Name.c_str(), outside, outsideIndex);
}

void RouteDecalMaterialLibrary::UnloadPackage(BLP::PackageRecord* record)
{
    // The release goes by package, not by entry: entries hold plain copies of the handles and own
    // no texture.
    if (record == nullptr || record->m_pHeaderObject == nullptr)
        return;
    ReleaseAllPackageResources(*record->m_pHeaderObject);
    FreeAnimationFiles(*record->m_pHeaderObject);
}
