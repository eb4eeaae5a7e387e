/*
 * Keeps the models of loaded packages ready to draw. AllocateEntry takes a pool slot and, through
 * PlaceEntry, arrays sized for the entry's models; CreateEntry then compiles each model into them
 * with the material binder and the renderer adapter. ReleaseEntry empties the entry and FreeEntry
 * destroys it. GPU resources follow the package instead: LoadResources makes them and
 * UnloadPackage gives them back. The scene handles and the reduced-texture switch are read while
 * loading and compiling, so a change does not reach models already built.
 */
#include "Graphics/Libraries/ModelLibrary.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <new>

#include "BLP/Entries/ModelPackageReflection.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/Package.h"
#include "BLP/Package/ResourceEntries.h"
#include "Platform/Allocator.h"
#include "Platform/Log.h"
#include "Platform/Memory.h"
#include "Platform/TempHeap.h"

namespace
{
constexpr const char16_t* kArtDefLog = u"ArtDef.log";
// Arrays keep their element count in the 16 bytes ahead of the first element.
constexpr size_t kCountBytes = 16;

void* DefaultArrayAllocate(size_t size)
{
    return Platform::AllocateAligned(size, 16, __FILE__, __LINE__);
}

// Builds the elements in place behind the count. The memory must suit Platform::Free, since
// DeleteArray frees with that whatever allocator was passed in here. Null when the allocation
// fails.
template <class T> T* NewArray(ModelLibrary::ArrayAllocate allocate, uint32_t count)
{
    auto* block = static_cast<uint8_t*>(allocate(kCountBytes + sizeof(T) * size_t(count)));
    if (block == nullptr)
        return nullptr;
    *reinterpret_cast<uint64_t*>(block) = count;
    T* first = reinterpret_cast<T*>(block + kCountBytes);
    for (uint32_t i = 0; i < count; ++i)
        ::new (&first[i]) T();
    return first;
}

// Destroyed from the last element to the first, then freed.
template <class T> void DeleteArray(T*& first)
{
    if (first == nullptr)
        return;
    // The count lies 16 bytes before the first element, where NewArray wrote it, and the block
    // starts there too: freeing `first` itself would pass an address that was never allocated.
    uint8_t* block = reinterpret_cast<uint8_t*>(first) - kCountBytes;
    for (uint64_t i = *reinterpret_cast<uint64_t*>(block); i-- > 0;)
        first[i].~T();
    Platform::Free(block);
    first = nullptr;
}

// The type itself or one derived from it.
bool IsKind(const Reflection::TypeInfo* type, const Reflection::TypeInfo* kind)
{
    return type != nullptr && (type == kind || type->IsDerivedFrom(kind));
}

bool IsModelPackage(const BLP::Package& package)
{
    return IsKind(package.GetTypeInfo(), Serialization::GetTypeInfo<ModelPackage>());
}

const ModelPackageEntry* AsModelEntry(const BLP::PackageAssetEntry* entry)
{
    if (entry == nullptr || !IsKind(entry->GetTypeInfo(), Serialization::GetTypeInfo<ModelPackageEntry>()))
        return nullptr;
    return static_cast<const ModelPackageEntry*>(entry);
}

uint32_t ModelCount(const ModelPackageEntry& entry)
{
    // Both vectors come from the file: only models with a description and a behaviour count.
    const uint32_t behaviours = entry.m_BehaviorDesc.Size();
    const uint32_t models = entry.m_ModelDesc.Size();
    // With 3 descriptions and 2 behaviours the entry has 2 models, so one index is good for both
    // vectors.
    return behaviours < models ? behaviours : models;
}

// One line for each fault a compile met, naming the entry.
void ReportCompile(const ZhqModel::ModelDrawBuilder::CompileReport& report, uint32_t model, const char* entry)
{
    // The faults are independent, so one model can give several lines.
    if (!report.bValid)
        Platform::LogPrintf(
            kArtDefLog,
            " Model %u of entry '%s': mesh, group or material indices outside their arrays; drawn empty.\r\n", model,
            entry);
    if (report.bNoMemory)
        Platform::LogPrintf(kArtDefLog, " Model %u of entry '%s': no memory for its draw data; drawn empty.\r\n", model,
                            entry);
    if (report.nCutPasses != 0)
        Platform::LogPrintf(kArtDefLog, " Model %u of entry '%s': %u passes past the eighth of a group left out.\r\n",
                            model, entry, report.nCutPasses);
    if (report.nSkippedPasses != 0)
        Platform::LogPrintf(
            kArtDefLog, " Model %u of entry '%s': %u passes over the material-data or constant limits left out.\r\n",
            model, entry, report.nSkippedPasses);
}
} // namespace

void ModelEntry::Release(ModelLibrary&)
{
    // The null checks matter for an entry whose arrays were only partly allocated. In that case
    // PlaceEntry has not set the count yet, so both loops are skipped and only the arrays are
    // freed.
    for (uint32_t i = 0; i < m_nModelCount && m_pDrawData != nullptr; ++i)
        m_pDrawData[i].Release();
    for (uint32_t i = 0; i < m_nModelCount && m_pBindings != nullptr; ++i)
        m_pBindings[i].Release();
    DeleteArray(m_pDrawData); // plain records, released above
    DeleteArray(m_pBindings);
    // Not owned: the boxes lie in the package entry's own vector, so the pointer is only dropped.
    m_pBoundingBoxes = nullptr;
    m_nModelCount = 0;
    m_pFOWDrawData = nullptr;
}

ModelEntry* ModelEntry::FromHeader(BLP::PackageEntryRef* header)
{
    if (header == nullptr)
        return nullptr;
    // The header follows the entry's table pointer.
    return reinterpret_cast<ModelEntry*>(reinterpret_cast<uint8_t*>(header) - sizeof(void*));
}

// A derived library may ask for larger entries; a size below ModelEntry is raised to it, because
// AllocateEntry builds one in the slot.
ModelLibrary::ModelLibrary(const char* name, uint32_t entrySize)
    : AssetLibrary(name, entrySize < sizeof(ModelEntry) ? uint32_t(sizeof(ModelEntry)) : entrySize, 8),
      m_pfnArrayAllocate(&DefaultArrayAllocate)
{
}

ModelLibrary::~ModelLibrary() = default;

void ModelLibrary::SetDeferredVertexDelegates(ResourceCreateFunction create, DeferredRelease release, void* user)
{
    // Passing no create function restores the default one; passing no release function means none
    // is called at unload.
    m_pfnDeferredCreate = create != nullptr ? create : &CreateVertexBufferResource;
    m_pfnDeferredRelease = release;
    m_pDeferredUser = user;
}

void ModelLibrary::SetDrawSettings(const ModelDrawSettings& settings)
{
    std::copy(std::begin(settings.handles), std::end(settings.handles), m_SceneHandles);
    SetReducedTextures(settings.reducedAssetTextures);
}

ModelDrawSettings ModelLibrary::GetDrawSettings() const
{
    ModelDrawSettings settings;
    std::copy(std::begin(m_SceneHandles), std::end(m_SceneHandles), settings.handles);
    settings.reducedAssetTextures = m_bReducedTextures != 0;
    return settings;
}

BLP::PackageEntryRef* ModelLibrary::AllocateEntry(BLP::PackageAssetEntry* packageEntry)
{
    void* slot = m_EntryPool.Allocate();
    if (slot == nullptr)
        return AssetLibrary::AllocateEntry(nullptr); // reports the pool's failure once
    return PlaceEntry(m_EntryPool, slot, ::new (slot) ModelEntry(), packageEntry);
}

BLP::PackageEntryRef* ModelLibrary::PlaceEntry(AssetEntryPool& pool, void* slot, ModelEntry* entry,
                                               BLP::PackageAssetEntry* packageEntry)
{
    // The arrays are taken here, so that an entry without memory for them is not created.
    const ModelPackageEntry* source = AsModelEntry(packageEntry);
    // A source of another type, or one without models, still gives a valid entry with no arrays
    // and a count of 0.
    const uint32_t count = source != nullptr ? ModelCount(*source) : 0;
    if (count != 0)
    {
        entry->m_pDrawData = NewArray<ZhqModel::ModelDrawData>(m_pfnArrayAllocate, count);
        entry->m_pBindings = NewArray<Model>(m_pfnArrayAllocate, count);
        if (entry->m_pDrawData == nullptr || entry->m_pBindings == nullptr)
        {
            Platform::LogPrintf(kArtDefLog,
                                " Model entry '%s' of library '%s': no memory for its %u models; not created.\r\n",
                                packageEntry->m_Name.c_str(), GetName(), count);
            // Release copes with one array being null, then the destructor runs, and only then is
            // the slot returned, as the pool may hand it out again.
            entry->Release(*this);
            entry->~ModelEntry();
            pool.Release(slot);
            return nullptr;
        }
        // Set only once both arrays exist, so a count above 0 guarantees them to CreateEntry.
        entry->m_nModelCount = count;
    }
    return &entry->m_Header;
}

void ModelLibrary::FreeEntry(BLP::PackageEntryRef* reference)
{
    ModelEntry* entry = ModelEntry::FromHeader(reference);
    if (entry == nullptr)
        return;
    entry->~ModelEntry();
    m_EntryPool.Release(entry);
}

void ModelLibrary::LoadResources()
{
    LoadSharedResources(*this, m_bReducedTextures != 0);
    Platform::TempHeapAllocator temp;
    const ResourceCallbackTable table = MakeModelResourceCallbacks(m_bReducedTextures != 0);
    // The deferred-vertex flag is handed to the general pass; the deferred buffers are made
    // afterwards through the owner's create delegate.
    CreatePackageResources(temp, *this, kResourceDeferredVertex, &table);
    CreateDeferredVertexBuffers(temp, *Platform::GetDefaultAllocator(), *this, m_pfnDeferredCreate);
    LoadAnimations(temp, *this);
}

void ModelLibrary::FinishLoad()
{
    m_Binder.ReleaseCaches(m_Adapter);
}

void ModelLibrary::CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* packageEntry)
{
    ModelEntry* entry = ModelEntry::FromHeader(reference);
    const ModelPackageEntry* source = AsModelEntry(packageEntry);
    BLP::Package* package =
        reference != nullptr && reference->m_pRecord ? reference->m_pRecord->m_pHeaderObject : nullptr;
    if (entry == nullptr || source == nullptr || package == nullptr)
        return;
    // The count comes from PlaceEntry, which took the smaller of the two vector sizes, so index i
    // is in range in both vectors and both arrays. A model that fails to compile is reported and
    // the loop goes on.
    for (uint32_t i = 0; i < entry->m_nModelCount; ++i)
    {
        const ZhqModel::ModelDrawBuilder::CompileReport report =
            m_Binder.Compile(m_Adapter, package, this, source->m_ModelDesc[i], entry->m_pDrawData[i]);
        ReportCompile(report, i, source->m_Name.c_str());
        entry->m_pBindings[i].Build(package, source->m_BehaviorDesc[i]);
    }
    entry->m_pBoundingBoxes = entry->m_nModelCount != 0 ? source->m_ModelAABBs.Data() : nullptr;

    FOWMeshVisSystem::PackageAsset* asset = source->m_pFOWAsset.Get();
    if (asset != nullptr && IsModelPackage(*package))
    {
        auto& models = static_cast<ModelPackage&>(*package);
        const uint16_t* block = m_SceneHandles;
        // The order is the fog's, not the block's: mesh handle set, fog mask, model hatches, model
        // parchment, screen-space overlay, primary overlay, as ModelDrawSettings::Handle numbers
        // them.
        const FOWMeshVisSystem::FOWSceneHandles scene{{block[5], block[6], block[11], block[12], block[10], block[9]}};
        entry->m_pFOWDrawData = FOWMeshVisSystem::GetFOWDrawData(models, models.m_FOWPackage, *asset, scene);
    }
}

void ModelLibrary::ReleaseEntry(BLP::PackageEntryRef* reference)
{
    if (ModelEntry* entry = ModelEntry::FromHeader(reference))
        entry->Release(*this);
}

void ModelLibrary::UnloadPackage(BLP::PackageRecord* record)
{
    BLP::Package* package = record != nullptr ? record->m_pHeaderObject : nullptr;
    if (package == nullptr)
        return;
    // The fog resources are given back first, before the package's shared and own resources go.
    if (IsModelPackage(*package))
        FOWMeshVisSystem::ReleaseFOWDrawResources(static_cast<ModelPackage&>(*package).m_FOWPackage);
    ReleaseSharedResources(*this, *record);
    ReleasePackageResources(*package, kResourceDeferredVertex);
    for (BLP::VertexBufferEntry& buffer : package->m_VBs)
    {
        // These buffers are left to the owner's delegate, with the user pointer it registered.
        if ((buffer.m_mFlags & kResourceDeferredVertex) != 0 && m_pfnDeferredRelease != nullptr)
            m_pfnDeferredRelease(m_pDeferredUser, buffer);
    }
    FreeAnimationFiles(*package);
}

void ModelLibrary::Clear()
{
    AssetLibrary::Clear();
    m_Binder.ReleaseCaches(m_Adapter);
}

uint32_t ModelLibrary::GetFOWDrawCount(const ModelEntry& entry)
{
    return entry.m_pFOWDrawData != nullptr ? entry.m_pFOWDrawData->nDrawRecords : 0;
}

const FOWMeshVisSystem::FOWMeshDrawData* ModelLibrary::FindFOWDrawData(const BLP::PackageEntryRef* reference)
{
    // The record's library is tested before the entry is touched: a LightEntry, for instance,
    // starts with its header, so stepping back over a table pointer would read outside it.
    if (!reference || !reference->m_pRecord || !dynamic_cast<ModelLibrary*>(reference->m_pRecord->m_pLibrary))
        return nullptr;
    const ModelEntry* entry = ModelEntry::FromHeader(const_cast<BLP::PackageEntryRef*>(reference));
    // Draw data without records counts as none.
    return GetFOWDrawCount(*entry) != 0 ? entry->m_pFOWDrawData : nullptr;
}
