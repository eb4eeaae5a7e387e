/*
 * Gives loaded terrain assets their slot numbers and models, and keeps the material table alive
 * around terrain builds. The library that LoadSetup registers passes its entry callbacks to the
 * manager, which records items in the slot table and models in a map that FindAssetModels reads.
 * BuildTerrain and ReleaseTerrain share a counter, so one table serves the builds alive at once.
 * LoadSetup has to come before the first build, since it sets the table's options and resets that
 * counter.
 */
#include "Graphics/WorldView/Terrain/TerrainAssetManager.h"

#include "BLP/Loader/PackageEntryRef.h"
#include "BLP/Package/BigDataStorage.h"
#include "BLP/Package/ResourceEntries.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/WorldView/Terrain/TerrainAssetModelData.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Platform/Log.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <string>

namespace
{
// The asset kinds the manager handles.
constexpr const char* kAssetKinds[] = {"TerrainAsset", "TerrainElement", "TerrainMaterial", "Terrain"};

// A handler entry: a model entry (its models, none for the kinds other than terrain assets),
// then the item it stands for.
struct HandlerEntry final : ModelEntry
{
    TerrainAssetItem item;
};

// Valid only for references from this handler: the cast is unchecked and relies on AllocateEntry
// having built a HandlerEntry in the slot.
HandlerEntry& EntryOf(BLP::PackageEntryRef* reference)
{
    return *static_cast<HandlerEntry*>(ModelEntry::FromHeader(reference));
}

// Marks a terrain build in progress, so a configure that comes during one is caught.
class BuildScope
{
public:
    explicit BuildScope(std::atomic<bool>& flag) : m_Flag(flag) { m_Flag.store(true); }
    ~BuildScope() { m_Flag.store(false); }

private:
    std::atomic<bool>& m_Flag;
};
} // namespace

// The library gets the size of the derived entry, since AllocateEntry places one in a pool slot.
// The owner's slot table and model maps are constructed after this member, so the reference may
// only be stored here.
TerrainAssetManager::Handler::Handler(TerrainAssetManager& owner)
    : ModelLibrary("Terrain", sizeof(HandlerEntry)), m_Owner(owner)
{
}

BLP::PackageEntryRef* TerrainAssetManager::Handler::AllocateEntry(BLP::PackageAssetEntry* entry)
{
    void* slot = m_EntryPool.Allocate();
    if (slot == nullptr)
        return AssetLibrary::AllocateEntry(nullptr); // reports the pool's failure once
    return PlaceEntry(m_EntryPool, slot, ::new (slot) HandlerEntry(), entry);
}

// After a ReleaseEntry the slot is 0 and the models are gone, so those two steps find nothing to
// do; they matter for an entry freed without one. The base call comes last because the entry is
// read until then.
void TerrainAssetManager::Handler::FreeEntry(BLP::PackageEntryRef* reference)
{
    if (reference == nullptr)
        return;
    // An entry freed while it still holds a slot gives the slot back first.
    if (EntryOf(reference).item.slot != 0)
        m_Owner.OnAssetReleased(EntryOf(reference).item);
    m_Owner.ReleaseAssetModels(reference);
    EntryOf(reference).Release(*this);
    ModelLibrary::FreeEntry(reference);
}

void TerrainAssetManager::Handler::CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* entry)
{
    if (reference == nullptr)
        return;
    ModelLibrary::CreateEntry(reference, entry);
    TerrainAssetItem& item = EntryOf(reference).item;
    // Set before OnAssetLoaded, which gives no slot to an item whose data is null.
    item.data = entry;
    m_Owner.OnAssetLoaded(item);
    m_Owner.LoadAssetModels(reference, entry);
}

void TerrainAssetManager::Handler::ReleaseEntry(BLP::PackageEntryRef* reference)
{
    if (reference == nullptr)
        return;
    m_Owner.ReleaseAssetModels(reference);
    m_Owner.OnAssetReleased(EntryOf(reference).item);
    ModelLibrary::ReleaseEntry(reference);
}

TerrainAssetManager& TerrainAssetManager::Get()
{
    static TerrainAssetManager s_Manager;
    return s_Manager;
}

TerrainAssetManager::TerrainAssetManager() : m_Handler(*this)
{
    // The registry is made first, so it outlives the process-wide manager that leaves it.
    (void)AssetLibraryRegistry::Get();
}

TerrainAssetManager::~TerrainAssetManager()
{
    // The registry was given the handler's address, so the handler has to leave before it is
    // destroyed.
    AssetLibraryRegistry::Get().UnregisterLibrary(&m_Handler);
}

uint32_t TerrainAssetManager::ResolutionShiftOfQuality(int32_t quality)
{
    // The largest cache page of quality levels 0 to 4 is 2^8, 2^8, 2^9, 2^10, 2^11 texels.
    static constexpr uint32_t kLargestPageExponent[] = {8, 8, 9, 10, 11};
    // Levels out of range take the nearest end: 7 counts as 4 and gives shift 0, -1 counts as 0
    // and gives shift 3. Level 3 gives 11 - 10 = 1.
    const int32_t level = std::clamp(quality, 0, 4);
    return 11 - kLargestPageExponent[level];
}

void TerrainAssetManager::Configure(AssetObjects::ArtDefSet& set)
{
    assert(!m_bBuilding.load() && "the terrain art is configured while no build runs");
    m_MaterialSet.Configure(set);
    m_fRiverChannelWidth = m_MaterialSet.Values().riverChannelWidth;
    m_fRiverValue = m_MaterialSet.GetConstantA();
}

bool TerrainAssetManager::LoadSetup(bool reducedMaterials, int32_t terrainQuality)
{
    m_MaterialSet.SetReducedMaterials(reducedMaterials);
    // Makes the next BuildTerrain build the table anew, with the options set here.
    m_nBuilds = 0;
    m_MaterialSet.SetResolutionShift(ResolutionShiftOfQuality(terrainQuality));
    AssetLibraryRegistry& registry = AssetLibraryRegistry::Get();
    for (const char* kind : kAssetKinds)
        registry.RegisterLibrary(kind, &m_Handler);
    return true;
}

bool TerrainAssetManager::BuildTerrain(TerrainContext& context, const TerrainBuildParameters& parameters,
                                       const TerrainBuildInput& input,
                                       std::vector<TerrainRiverSourcePlot>& riverSources, uint32_t worker)
{
    BuildScope building(m_bBuilding);
    // With two builds alive, the first finds 0 and makes the table, the second finds 1 and reuses
    // it. Their releases count 2 to 1, then 1 to 0, and the last one frees it.
    if (m_nBuilds == 0)
    {
        m_MaterialSet.BuildMaterialTable();
        Platform::LogLinePrintf(u"Renderer.log",
                                "Terrain material table built: %u records, %u materials, texture shift %u, "
                                "%llu texture bytes\r\n",
                                kTerrainMaterialRecordCount, m_MaterialSet.GetMaterialCount(),
                                m_MaterialSet.GetResolutionShift(),
                                static_cast<unsigned long long>(m_MaterialSet.GetTextureBytes()));
    }
    m_MaterialSet.LoadElementData(input.detailLevel);
    TerrainBuildMaterials materials;
    materials.materialSet = &m_MaterialSet;
    materials.records = m_MaterialSet.GetGPUMaterials();
    materials.slots = &m_Slots;
    materials.materialCount = m_MaterialSet.GetMaterialCount();
    const bool built = context.Build(parameters, materials, &riverSources, worker);
    m_MaterialSet.FreeElementData();
    // A failed build counts too, so it needs its ReleaseTerrain like any other.
    ++m_nBuilds;
    return built;
}

void TerrainAssetManager::ReleaseTerrain(TerrainContext& context, uint32_t worker)
{
    // The context goes first, as its build was handed pointers into the material set.
    context.Release(worker);
    // Without this, a release after LoadSetup's reset would wrap the unsigned counter.
    if (m_nBuilds == 0)
        return;
    if (--m_nBuilds == 0 && (m_MaterialSet.GetFlags() & TerrainMaterialSet::kFlagTableBuilt))
    {
        m_MaterialSet.ReleaseMaterialTable();
        Platform::LogLinePrintf(u"Renderer.log", "Terrain material table released\r\n");
    }
}

void TerrainAssetManager::OnAssetLoaded(TerrainAssetItem& item)
{
    Platform::ScopedCriticalSection lock(m_Slots.GetLock());
    // A slot without data counts as free: an item without data gets none, so no two items
    // ever share a slot.
    item.slot = item.data != nullptr ? m_Slots.Register(item.data, item.tag) : 0;
}

void TerrainAssetManager::OnAssetReleased(TerrainAssetItem& item)
{
    {
        // The slot is given back before the block's storage, so the table does not go on naming
        // released data. The inner scope ends the lock before the storage call.
        Platform::ScopedCriticalSection lock(m_Slots.GetLock());
        m_Slots.Release(item.slot);
    }
    if (item.block != nullptr && item.block->GetStorage() != nullptr)
        BLP::BigDataStorage::Release(*item.block);
    // FreeEntry takes 0 to mean already released.
    item.slot = 0;
}

void TerrainAssetManager::SetAssetModels(const BLP::PackageEntryRef* asset,
                                         const ModelFramework::TerrainAssetModels* models)
{
    std::lock_guard<std::mutex> guard(m_ModelsLock);
    if (models)
        m_AssetModels[asset] = models;
    else
        m_AssetModels.erase(asset);
}

const ModelFramework::TerrainAssetModels* TerrainAssetManager::FindAssetModels(const BLP::PackageEntryRef* asset) const
{
    // The lock covers the lookup alone; the returned pointer is good only as long as its owner
    // keeps the models.
    std::lock_guard<std::mutex> guard(m_ModelsLock);
    const auto found = m_AssetModels.find(asset);
    return found != m_AssetModels.end() ? found->second : nullptr;
}

void TerrainAssetManager::LoadAssetModels(const BLP::PackageEntryRef* asset, const BLP::PackageAssetEntry* entry)
{
    if (asset == nullptr)
        return;
    ReleaseAssetModels(asset); // a reload replaces what the entry had
    std::string refusal;
    // Read outside the lock. There are three results: a reason in refusal, null without a reason
    // when there are no models to place, or the models to keep.
    std::unique_ptr<TerrainAssetModelData> data = TerrainAssetModelData::FromEntry(entry, refusal);
    if (!refusal.empty())
    {
        Platform::LogLinePrintf(u"Renderer.log", "Terrain asset '%s' refused: %s; it places no models\r\n",
                                asset->m_pName != nullptr ? asset->m_pName : "(unnamed)", refusal.c_str());
        return;
    }
    if (data == nullptr)
        return;
    std::lock_guard<std::mutex> guard(m_ModelsLock);
    // The address is taken before the move empties data; the object itself stays where it is, so
    // the pointer remains valid.
    m_AssetModels[asset] = &data->Models();
    m_OwnedModels[asset] = std::move(data);
}

void TerrainAssetManager::ReleaseAssetModels(const BLP::PackageEntryRef* asset)
{
    // Declared before the guard so that it is destroyed after it: the models are freed once the
    // lock is open. That is why they are moved out before the erase below.
    std::unique_ptr<TerrainAssetModelData> owned;
    std::lock_guard<std::mutex> guard(m_ModelsLock);
    const auto found = m_OwnedModels.find(asset);
    // Models set through SetAssetModels alone are not owned here and stay in the map.
    if (found == m_OwnedModels.end())
        return;
    // Only the models this manager made: another owner's set for the entry stays theirs.
    const auto set = m_AssetModels.find(asset);
    if (set != m_AssetModels.end() && set->second == &found->second->Models())
        m_AssetModels.erase(set);
    owned = std::move(found->second);
    m_OwnedModels.erase(found);
}
