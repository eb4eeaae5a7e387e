/*
 * Turns package records into the runtime entries of three small libraries: still leader pictures,
 * light rigs and the game environment. Each AllocateEntry builds an entry in its pool slot through
 * Place, and CreateEntry then fills it once As has confirmed the type of the package record. Light
 * rigs and environments copy texture handles during CreateEntry, so a texture created afterwards
 * is not picked up. Pictures keep only a texture index there; MakeResident creates the texture on
 * demand and Evict gives it back.
 */
#include "Graphics/Libraries/LeaderScreenLibraries.h"

#include <new>

#include "BLP/Entries/EntryReflection.h"
#include "BLP/Entries/FOWTextureEntry.h"
#include "BLP/Entries/LeaderFallbackEntry.h"
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/Package.h"
#include "BLP/Package/ResourceEntries.h"
#include "Graphics/ArtDefs/PackageResourceItems.h"
#include "Graphics/ArtDefs/PackageResources.h"
#include "Platform/Log.h"
#include "Platform/Memory.h"
#include "Platform/TempHeap.h"

namespace LeaderScreenDetail
{
constexpr const char16_t* kArtDefLog = u"ArtDef.log";

// Null at any step, from reference to record to package, gives null, so callers need just one
// check.
BLP::Package* PackageOf(const BLP::PackageEntryRef* reference)
{
    return reference != nullptr && reference->m_pRecord != nullptr ? reference->m_pRecord->m_pHeaderObject : nullptr;
}

BLP::Package* PackageOf(BLP::PackageRecord* record)
{
    return record != nullptr ? record->m_pHeaderObject : nullptr;
}

// Checked downcast: the static_cast runs only when the entry's reflected type is T or derives from
// it. A null entry, missing type info or another type gives null.
template <class T> const T* As(const BLP::PackageAssetEntry* entry)
{
    const Reflection::TypeInfo* type = entry != nullptr ? entry->GetTypeInfo() : nullptr;
    const Reflection::TypeInfo* kind = Serialization::GetTypeInfo<T>();
    return type != nullptr && (type == kind || type->IsDerivedFrom(kind)) ? static_cast<const T*>(entry) : nullptr;
}

// Constructs the entry in raw pool memory and returns its header. FromHeader casts that pointer
// straight back to the entry, so m_Header must stay the first member of each entry type.
template <class Entry> BLP::PackageEntryRef* Place(AssetLibrary& library)
{
    void* slot = library.GetEntryPool().Allocate();
    // The qualified call bypasses virtual dispatch; an unqualified one would re-enter the override
    // that called Place and recurse.
    if (slot == nullptr)
        return library.AssetLibrary::AllocateEntry(nullptr); // reports the pool's failure once
    return &(::new (slot) Entry())->m_Header;
}

// An index past the table selects the built-in black cube: with 5 textures, index 4 gives that
// texture's handle and index 5 gives kBlackCube, 3. Handles are narrowed to 16 bits.
uint16_t TextureHandle(const BLP::Package& package, uint32_t index)
{
    return index < package.m_Textures.Size() ? uint16_t(package.m_Textures[index].m_hGraphicsHandle)
                                             : LeaderLightRigEntry::kBlackCube;
}
} // namespace LeaderScreenDetail

using namespace LeaderScreenDetail;

// ---- leader fallback

void LeaderFallbackEntry::MakeResident()
{
    // A second call while the picture is shown changes nothing; Evict clears the flag so that the
    // next call does the work again.
    if (m_bResident != 0)
        return;
    BLP::Package* package = PackageOf(&m_Header);
    // The index comes from package data and is checked here, at first use, because CreateEntry
    // stores it unchecked.
    if (package == nullptr || m_nTextureIndex >= package->m_Textures.Size())
    {
        Platform::LogPrintf(kArtDefLog, " Leader picture '%s': texture %u is not in its package; not shown.\r\n",
                            m_Header.m_pName ? m_Header.m_pName : "", m_nTextureIndex);
        return;
    }
    BLP::TextureEntry& texture = package->m_Textures[m_nTextureIndex];
    // A nonzero handle means the record already has its texture, so only the handle and size are
    // copied below.
    if (texture.m_hGraphicsHandle == 0)
    {
        // Read through the staged reader unless the bytes are in memory; staged bytes are
        // given back once the texture is made.
        Platform::TempHeapAllocator temp;
        // The block takes its memory from temp, so temp is declared first and therefore destroyed
        // last. One item is enough for one texture.
        PackageResourceItems::ItemBlock items(temp, 1);
        if (items.Append(&CreateTextureResource, texture, m_Header.m_pRecord))
            items.Run(temp);
    }
    // Read after Run, since creating the texture is what fills in the record's handle.
    m_hTexture = uint16_t(texture.m_hGraphicsHandle);
    m_nWidth = texture.m_nWidth;
    m_nHeight = texture.m_nHeight;
    m_bResident = 1;
}

// Does not test m_bResident, so it may be called on a picture that was never shown. The entry's
// fields are reset even when the package or texture cannot be found.
void LeaderFallbackEntry::Evict()
{
    BLP::Package* package = PackageOf(&m_Header);
    if (package != nullptr && m_nTextureIndex < package->m_Textures.Size())
        ReleaseTextureResource(nullptr, &package->m_Textures[m_nTextureIndex]);
    m_hTexture = 0;
    m_nWidth = 0;
    m_nHeight = 0;
    m_bResident = 0;
}

LeaderFallbackLibrary::LeaderFallbackLibrary(const char* name)
    : AssetLibrary(name, sizeof(LeaderFallbackEntry), alignof(LeaderFallbackEntry))
{
}

BLP::PackageEntryRef* LeaderFallbackLibrary::AllocateEntry(BLP::PackageAssetEntry*)
{
    return Place<LeaderFallbackEntry>(*this);
}

void LeaderFallbackLibrary::CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* source)
{
    const auto* fallback = As<LeaderFallbackPackage_Entry>(source);
    if (reference == nullptr || fallback == nullptr)
        return;
    LeaderFallbackEntry& entry = *LeaderFallbackEntry::FromHeader(reference);
    entry.m_nTextureIndex = fallback->h_tx;
    // Makes the next MakeResident look up the new index instead of returning early with an earlier
    // picture's handle.
    entry.m_bResident = 0;
}

void LeaderFallbackLibrary::UnloadPackage(BLP::PackageRecord* record)
{
    if (BLP::Package* package = PackageOf(record))
        ReleaseAllPackageResources(*package);
}

// ---- leader light rigs

LeaderLightRigLibrary::LeaderLightRigLibrary(const char* name)
    : AssetLibrary(name, sizeof(LeaderLightRigEntry), alignof(LeaderLightRigEntry))
{
}

BLP::PackageEntryRef* LeaderLightRigLibrary::AllocateEntry(BLP::PackageAssetEntry*)
{
    return Place<LeaderLightRigEntry>(*this);
}

// The light array is a separate allocation owned by the entry, so it is freed before the
// destructor runs and the slot returns to the pool.
void LeaderLightRigLibrary::FreeEntry(BLP::PackageEntryRef* reference)
{
    if (reference == nullptr)
        return;
    LeaderLightRigEntry* entry = LeaderLightRigEntry::FromHeader(reference);
    Platform::Free(entry->m_pLights);
    entry->~LeaderLightRigEntry();
    m_EntryPool.Release(entry);
}

void LeaderLightRigLibrary::LoadResources()
{
    LoadPackageResources(*this);
}

void LeaderLightRigLibrary::CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* source)
{
    const auto* rig = As<Leader_LightRig_PackageEntry>(source);
    const BLP::Package* package = PackageOf(reference);
    if (rig == nullptr || package == nullptr)
        return;
    LeaderLightRigEntry& entry = *LeaderLightRigEntry::FromHeader(reference);
    entry.m_hEnvironmentCube = TextureHandle(*package, rig->environment_cube_handle);
    entry.m_hIrradianceCube = TextureHandle(*package, rig->irradiance_cube_handle);
    entry.m_hStrandIrradianceCube = TextureHandle(*package, rig->strand_irradiance_cube_handle);

    // Zeroed before anything can fail, so the early return below leaves a rig with no lights
    // rather than the previous ones.
    entry.m_nLightCount = 0;
    const uint32_t count = rig->lights.Size();
    // The array only grows. After a rig of 4 lights, one of 2 reuses it with capacity still 4,
    // while one of 6 allocates a new array.
    if (count > entry.m_nLightCapacity)
    {
        auto* lights = static_cast<LeaderLightRigEntry::Light*>(
            Platform::AllocateAligned(sizeof(LeaderLightRigEntry::Light) * size_t(count), 16, __FILE__, __LINE__));
        if (lights == nullptr)
        {
            Platform::LogPrintf(kArtDefLog, " Light rig '%s': no memory for its %u lights; lit by none.\r\n",
                                rig->m_Name.c_str(), count);
            return;
        }
        // The old array goes only after the new one exists, so a failed allocation leaves pointer
        // and capacity matching. Its contents need no copying because the loop rewrites every
        // light in use.
        Platform::Free(entry.m_pLights);
        entry.m_pLights = lights;
        entry.m_nLightCapacity = count;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const Leader_LightRig_PackageEntry::Light& light = rig->lights[i];
        LeaderLightRigEntry::Light& copy = *::new (&entry.m_pLights[i]) LeaderLightRigEntry::Light();
        copy.dir = light.dir;
        copy.intensity = light.intensity;
        copy.casts_shadows = light.CastsShadows(); // the stored byte may be any value
    }
    // Set last, once all the lights counted are written.
    entry.m_nLightCount = count;
}

// Keeps the array and its capacity for a later CreateEntry; FreeEntry is what frees it.
void LeaderLightRigLibrary::ReleaseEntry(BLP::PackageEntryRef* reference)
{
    if (reference != nullptr)
        LeaderLightRigEntry::FromHeader(reference)->m_nLightCount = 0;
}

void LeaderLightRigLibrary::UnloadPackage(BLP::PackageRecord* record)
{
    if (BLP::Package* package = PackageOf(record))
        ReleaseAllPackageResources(*package);
}

// ---- game environment

GameEnvironmentLibrary::GameEnvironmentLibrary(const char* name)
    : AssetLibrary(name, sizeof(GameEnvironmentEntry), alignof(GameEnvironmentEntry))
{
}

BLP::PackageEntryRef* GameEnvironmentLibrary::AllocateEntry(BLP::PackageAssetEntry*)
{
    return Place<GameEnvironmentEntry>(*this);
}

void GameEnvironmentLibrary::LoadResources()
{
    LoadPackageResources(*this);
}

// Releases the resources in this earlier hook, where the other two libraries do it in
// UnloadPackage.
void GameEnvironmentLibrary::BeforePackageUnload(BLP::PackageRecord* record)
{
    if (BLP::Package* package = PackageOf(record))
        ReleaseAllPackageResources(*package);
}

void GameEnvironmentLibrary::CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* source)
{
    const auto* environment = As<GameEnvironmentPackageEntry>(source);
    const BLP::Package* package = PackageOf(reference);
    if (environment == nullptr || package == nullptr)
        return;
    GameEnvironmentEntry& entry = *GameEnvironmentEntry::FromHeader(reference);
    // Checked before m_pCube is followed below; an environment that fails keeps its sun and
    // harmonic lighting and loses only the cube.
    const bool own = environment->CheckIndices(*package);
    if (!own)
        Platform::LogPrintf(kArtDefLog, " Environment '%s': its cube is not a texture of its package; none used.\r\n",
                            environment->m_Name.c_str());
    const BLP::TextureEntry* cube = own ? environment->m_pCube.Get() : nullptr;
    // No cube is stored as 0 here, whereas light rigs fall back to kBlackCube.
    entry.m_hCube = cube != nullptr ? uint16_t(cube->m_hGraphicsHandle) : 0;
    entry.m_vSunDirection = environment->m_vSunDirection;
    entry.m_vSunIntensity = environment->m_vSunIntensity;
    entry.m_kSHCoeffs = environment->m_kSHCoeffs;
}

BLP::TextureEntry* GetEntryTextureRecord(const BLP::PackageEntryRef* reference)
{
    BLP::PackageAssetEntry* entry = reference != nullptr ? reference->Resolve() : nullptr;
    // As gives null on a type mismatch, so the tests fall through in turn. The first match ends
    // the search, even if its own texture pointer is null.
    if (const auto* fow = As<FOWTexturePackageEntry>(entry))
        return fow->m_pTexture.Get();
    if (const auto* key = As<ColorKeySystem::PackageEntry>(entry))
        return key->pTexture.Get();
    if (const auto* environment = As<GameEnvironmentPackageEntry>(entry))
        return environment->m_pCube.Get();
    return nullptr;
}
