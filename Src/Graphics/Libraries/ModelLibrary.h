#pragma once
// The model library: one entry per model package entry, holding per model its compiled draw
// data and behaviour binding, the package's bounding boxes and the fog-of-war draw data of its asset.
// Landmark and city-block libraries derive from it.
#include <cstdint>

#include "Graphics/ArtDefs/AssetLibrary.h"
#include "Graphics/Libraries/FOWMeshVisSystem_LibraryHelpers.h"
#include "Graphics/Libraries/ModelDrawSettings.h"
#include "Graphics/Libraries/ModelMaterialBinder.h"
#include "Graphics/Libraries/ModelRendererAdapter.h"
#include "Graphics/ArtDefs/PackageResources.h"
#include "Types/Math/Bounds.h"
#include "ZhqModelFramework/ModelLibraryModel.h"

namespace Platform
{
class Allocator;
}

class ModelLibrary;

// A model entry: its table, the library's entry header, then the models.
class ModelEntry
{
public:
    ModelEntry() = default;
    virtual ~ModelEntry() = default;
    // Gives back what the entry built (the fog-of-war draw data belongs to its asset).
    virtual void Release(ModelLibrary& library);

    static ModelEntry* FromHeader(BLP::PackageEntryRef* header);

    BLP::PackageEntryRef m_Header;
    ZhqModel::ModelDrawData* m_pDrawData = nullptr;
    ZhqModelFramework::ModelLibraryModel* m_pBindings = nullptr;
    const ZhqBoundBox* m_pBoundingBoxes = nullptr;
    uint32_t m_nModelCount = 0;
    const FOWMeshVisSystem::FOWMeshDrawData* m_pFOWDrawData = nullptr;
};
static_assert(sizeof(ModelEntry) == 72, "a model entry is 72 bytes");

class ModelLibrary : public AssetLibrary
{
public:
    using Model = ZhqModelFramework::ModelLibraryModel;
    static constexpr uint32_t kSceneHandleCount = 13;
    // The owner's delegates for deferred vertex buffers.
    using DeferredRelease = void (*)(void* user, BLP::BigDataEntry& record);

    explicit ModelLibrary(const char* name, uint32_t entrySize = sizeof(ModelEntry));
    ~ModelLibrary() override;

    BLP::PackageEntryRef* AllocateEntry(BLP::PackageAssetEntry* entry) override;
    void FreeEntry(BLP::PackageEntryRef* entry) override;
    void LoadResources() override;
    void FinishLoad() override;
    void CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* entry) override;
    void ReleaseEntry(BLP::PackageEntryRef* reference) override;
    void UnloadPackage(BLP::PackageRecord* record) override;
    void Clear() override;

    // The number of fog-of-war draw records of the entry; 0 without draw data.
    static uint32_t GetFOWDrawCount(const ModelEntry& entry);
    // The fog-of-war draw data of a reference that some model library loaded; null for any
    // other reference (it is then no model entry and must not be read as one) or one without.
    static const FOWMeshVisSystem::FOWMeshDrawData* FindFOWDrawData(const BLP::PackageEntryRef* reference);
    // The number of models of the entry (0 when empty).
    static uint32_t GetModelCount(const ModelEntry& entry) { return entry.m_nModelCount; }

    ModelMaterialBinder& GetBinder() { return m_Binder; }
    ModelRendererAdapter& GetAdapter() { return m_Adapter; }
    uint16_t* GetSceneHandles() { return m_SceneHandles; }
    const uint16_t* GetSceneHandles() const { return m_SceneHandles; }
    void SetReducedTextures(bool reduced) { m_bReducedTextures = reduced ? 1 : 0; }
    // The world view's settings: the block of scene handles and the reduced-texture switch the
    // entries created from now on are compiled with.
    void SetDrawSettings(const ModelDrawSettings& settings);
    ModelDrawSettings GetDrawSettings() const;
    void SetDeferredVertexDelegates(ResourceCreateFunction create, DeferredRelease release, void* user);
    // Tests make the entries' arrays fail.
    using ArrayAllocate = void* (*)(size_t size);
    void SetArrayAllocator(ArrayAllocate allocate) { m_pfnArrayAllocate = allocate; }

protected:
    // Takes the model arrays of `entry`, just built in `slot` of `pool`; on failure the entry is
    // destroyed, the slot given back and null returned.
    BLP::PackageEntryRef* PlaceEntry(AssetEntryPool& pool, void* slot, ModelEntry* entry,
                                     BLP::PackageAssetEntry* packageEntry);

private:
    bool BuildModels(ModelEntry& entry, const BLP::Package& package, const class ModelPackageEntry& source);

    ModelMaterialBinder m_Binder;
    ModelRendererAdapter m_Adapter;
    static_assert(kSceneHandleCount == ModelDrawSettings::kHandleCount, "the block is the settings' handles");
    uint16_t m_SceneHandles[kSceneHandleCount] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 4};
    ResourceCreateFunction m_pfnDeferredCreate = &CreateVertexBufferResource;
    DeferredRelease m_pfnDeferredRelease = nullptr;
    void* m_pDeferredUser = nullptr;
    uint8_t m_bReducedTextures = 0;
    ArrayAllocate m_pfnArrayAllocate = nullptr;
};
