/*
 * Builds library entries for wonder movies: a model entry extended with a camera model, two
 * animations, decals, decal behaviours, an obstruction view and attachment points. AllocateEntry
 * constructs an entry in a pool slot, and CreateEntry fills it from the package after the base
 * library has done the model part. The decal and binding arrays belong to the entry and are freed
 * through FreeArrays, both on Release and on FreeEntry. The other pointers set here are borrowed.
 */
#include "Graphics/Libraries/WonderMovieLibrary.h"

#include <new>

#include "BLP/Entries/EffectEntryReflection.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/Package.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Platform/Log.h"
#include "Platform/Memory.h"

namespace WonderMovieLibraryDetail
{
constexpr const char16_t* kArtDefLog = u"ArtDef.log";

// Gives null for a null entry, a missing type or an unrelated type, so callers can test the result
// alone.
const WonderMoviePackageEntry* AsWonderMovie(const BLP::PackageAssetEntry* entry)
{
    const Reflection::TypeInfo* type = entry != nullptr ? entry->GetTypeInfo() : nullptr;
    const Reflection::TypeInfo* kind = Serialization::GetTypeInfo<WonderMoviePackageEntry>();
    return type != nullptr && (type == kind || type->IsDerivedFrom(kind))
               ? static_cast<const WonderMoviePackageEntry*>(entry)
               : nullptr;
}

// The decals as the landmark library sets them up; a new array only when the count changes.
void BuildDecals(WonderMovieEntry& entry, const BLP::Package& package, const WonderMoviePackageEntry& source)
{
    const uint32_t count = source.m_DecalDescs.Size();
    if (count == 0)
        return;
    if (count != entry.m_nDecals)
    {
        Platform::Free(entry.m_pDecals);
        entry.m_pDecals = static_cast<LandmarkDecal*>(Platform::AllocateAligned(
            sizeof(LandmarkDecal) * size_t(count), alignof(LandmarkDecal), __FILE__, __LINE__));
        // The count follows the pointer, so a failed allocation leaves an empty array and a later
        // build tries again.
        entry.m_nDecals = entry.m_pDecals != nullptr ? count : 0;
        if (entry.m_pDecals == nullptr)
        {
            Platform::LogPrintf(kArtDefLog, " Wonder movie '%s': no memory for its %u decals.\r\n",
                                source.m_Name.c_str(), count);
            return;
        }
    }
    // The allocation is raw memory, and a reused array holds old decals; both need fresh
    // LandmarkDecal objects before ConvertDecals fills them.
    for (uint32_t i = 0; i < count; ++i)
        ::new (&entry.m_pDecals[i]) LandmarkDecal();
    ConvertDecals(&package, source.m_DecalDescs, entry.m_pDecals, count);
}

// Works like BuildDecals, but the bindings come from new[] because they have constructors and
// destructors to run. They must therefore go through delete[], not Platform::Free.
void BuildDecalBindings(WonderMovieEntry& entry, const BLP::Package& package, const WonderMoviePackageEntry& source)
{
    const uint32_t count = source.m_DecalBehaviorDescs.Size();
    if (count == 0)
        return;
    if (count != entry.m_nDecalBindings)
    {
        delete[] entry.m_pDecalBindings;
        // The nothrow form returns null on failure, which the check below turns into a log line
        // and a count of 0.
        entry.m_pDecalBindings = new (std::nothrow) ZhqModelFramework::BehaviorBinding[count];
        entry.m_nDecalBindings = entry.m_pDecalBindings != nullptr ? count : 0;
        if (entry.m_pDecalBindings == nullptr)
        {
            Platform::LogPrintf(kArtDefLog, " Wonder movie '%s': no memory for its %u decal behaviours.\r\n",
                                source.m_Name.c_str(), count);
            return;
        }
    }
    for (uint32_t i = 0; i < count; ++i)
        entry.m_pDecalBindings[i].Build(&package, source.m_DecalBehaviorDescs[i]);
}
} // namespace WonderMovieLibraryDetail

using namespace WonderMovieLibraryDetail;

// Each array is released by the counterpart of its allocator. Clearing pointers and counts lets
// Release and a later FreeEntry both call this without freeing anything twice.
void WonderMovieEntry::FreeArrays()
{
    Platform::Free(m_pDecals);
    m_pDecals = nullptr;
    m_nDecals = 0;
    delete[] m_pDecalBindings; // each binding releases itself
    m_pDecalBindings = nullptr;
    m_nDecalBindings = 0;
}

// The camera model and animations are only forgotten, as the entry does not own them. The base
// release comes last, after this class's additions are gone.
void WonderMovieEntry::Release(ModelLibrary& library)
{
    FreeArrays();
    m_pCameraModel = nullptr;
    m_pRevealAnimation = nullptr;
    m_pCameraAnimation = nullptr;
    ModelEntry::Release(library);
}

// Passes its own entry size to the base, because AllocateEntry constructs the larger
// WonderMovieEntry in slots of m_EntryPool.
WonderMovieLibrary::WonderMovieLibrary(const char* name) : ModelLibrary(name, sizeof(WonderMovieEntry))
{
}

WonderMovieLibrary& WonderMovieLibrary::Get()
{
    static WonderMovieLibrary s_Library;
    return s_Library;
}

BLP::PackageEntryRef* WonderMovieLibrary::AllocateEntry(BLP::PackageAssetEntry* entry)
{
    // Other types are refused before a slot is taken, so nothing has to be returned to the pool.
    if (AsWonderMovie(entry) == nullptr)
        return nullptr;
    void* slot = m_EntryPool.Allocate();
    if (slot == nullptr)
        return AssetLibrary::AllocateEntry(nullptr); // reports the pool's failure once
    return PlaceEntry(m_EntryPool, slot, ::new (slot) WonderMovieEntry(), entry);
}

void WonderMovieLibrary::FreeEntry(BLP::PackageEntryRef* reference)
{
    WonderMovieEntry* entry = WonderMovieEntry::FromHeader(reference);
    if (entry == nullptr)
        return;
    entry->FreeArrays();
    // The slot was filled with placement new, so the destructor is called explicitly and the
    // memory goes back to the pool only afterwards.
    entry->~WonderMovieEntry();
    m_EntryPool.Release(entry);
}

void WonderMovieLibrary::CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* source)
{
    WonderMovieEntry* entry = WonderMovieEntry::FromHeader(reference);
    const WonderMoviePackageEntry* wonder = AsWonderMovie(source);
    const BLP::Package* package =
        reference != nullptr && reference->m_pRecord ? reference->m_pRecord->m_pHeaderObject : nullptr;
    // All three are needed; if one is missing, even the base part is not created.
    if (entry == nullptr || wonder == nullptr || package == nullptr)
        return;
    ModelLibrary::CreateEntry(reference, source);
    // The base call above comes first, so what follows adds to an entry whose model part is
    // already set up.
    entry->m_pCameraModel = wonder->GetCameraModel();
    entry->m_pRevealAnimation =
        ZhqModelFramework::BehaviorBinding::FindPackageAnimation(*package, 0, wonder->m_nRevealAnimationBigDataID);
    entry->m_pCameraAnimation =
        ZhqModelFramework::BehaviorBinding::FindPackageAnimation(*package, 0, wonder->m_nCameraAnimationBigDataID);
    BuildDecalBindings(*entry, *package, *wonder);
    BuildDecals(*entry, *package, *wonder);
    ObstructionProfileGeometry::MakeView(entry->m_Obstruction, wonder->m_Obstruction);
    // Size and address refer to the cook data inside the source entry. Nothing is copied, so they
    // are usable only as long as that entry exists, and FreeArrays leaves them alone.
    entry->m_nAttachmentPoints = wonder->m_AttachmentPointCookData.Size();
    entry->m_pAttachmentPoints = wonder->m_AttachmentPointCookData.Data();
}
