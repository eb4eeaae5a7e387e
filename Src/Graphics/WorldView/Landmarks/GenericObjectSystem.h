#pragma once
// Art assets placed on the map by scripts ("AssetPreview"): any model of the packages
// "CityBuildings", "Landmark", "HeroBuilding", "Unit" and "TileBase", any effect of "VFX" or
// light of "Light", at a plot or a world position, turned and scaled. Instances have running
// ids from 0 that are never reused. Models are drawn through the world's model vis system
// (landmark models with their ground decals), effects and lights through the visual effect
// system, which is told again every frame. The world view drives the life cycle: Init, Load,
// Create, GenericObjectSystem_Update each frame, Shutdown.
//
// Threads: scripts and the frame step run on the main thread; the art manager's jobs tell the
// system about reloaded art, so the instance list is behind one lock.
#include "Graphics/Scene/VisManager/VisManager.h"
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisDrawDataModels.h"
#include "Graphics/WorldView/Landmarks/LandmarkDecals.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class AssetLibrary;
class DecalManager;
class ModelEntry;
struct DecalSet;
struct WorldGrid;

namespace Graphics
{
class ModelVisSystem;
class VisualEffectSystem;
struct VisHandle;
} // namespace Graphics

namespace BLP
{
struct PackageEntryRef;
}

// The drawn transform of one sub-instance: x, y, z, orientation, scale, then three zeros.
struct GenericObjectTransform
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float orientation = 0.0f;
    float scale = 1.0f;
    float reserved[3] = {};
};
static_assert(sizeof(GenericObjectTransform) == 32, "eight floats");

struct GenericObject
{
    uint64_t id = 0;
    float position[3] = {};
    float orientation = 0.0f; // radians about the vertical axis
    float scale = 1.0f;
    float reserved[3] = {};
    uint32_t subInstanceCount = 1;
    GenericObjectTransform subInstance;
    uint32_t asset = 0;               // name hash
    ModelEntry* modelEntry = nullptr; // null for effects, lights and assets no package holds
    BLP::PackageEntryRef* modelReference = nullptr;
    const AssetLibrary* package = nullptr;
    Graphics::VisRef modelVis; // with its generation
    DecalSet* decalSet = nullptr;
    bool isEffect = false;
    bool isLight = false;
    bool dirty = false;
    bool created = false;
};

// How high the ground is under a point; 0 everywhere without one.
struct GenericObjectGround
{
    const void* object = nullptr;
    float (*heightAt)(const void* object, float x, float y) = nullptr;
    float At(float x, float y) const { return heightAt ? heightAt(object, x, y) : 0.0f; }
};

class GenericObjectSystem
{
public:
    static constexpr uint64_t kNoId = UINT64_MAX;
    static constexpr uint32_t kPackageCount = 7;
    static constexpr const char* kPackageNames[kPackageCount] = {"CityBuildings", "Landmark", "HeroBuilding", "Unit",
                                                                 "TileBase",      "VFX",      "Light"};

    GenericObjectSystem() = default;
    ~GenericObjectSystem();
    GenericObjectSystem(const GenericObjectSystem&) = delete;
    GenericObjectSystem& operator=(const GenericObjectSystem&) = delete;

    // ---- Life cycle.
    // Forgets the art consumer and the systems and destroys every instance.
    void Init();
    void Load(IArtDefConsumer* artConsumer, Graphics::ModelVisSystem* models, Graphics::VisualEffectSystem* effects);
    // The map's transforms, the ground, and the decal set-up of landmark models' decals (null:
    // models draw without their decals).
    void Create(const WorldGrid& grid, const GenericObjectGround& ground, DecalManager* decals);
    // Destroys every instance and lets go of the decal manager.
    void Shutdown(uint32_t worker);
    void Update(uint32_t worker);
    // A listened-to art definition was read again: the next rebuild makes every visual anew.
    void OnArtChanged();
    void RebuildVisuals(uint32_t worker);
    IArtDefListener& ArtListener() { return m_ArtListener; }
    IArtDefReloadCallback& PostLoad() { return m_PostLoad; }
    // The "GenericObject" art consumer: kept, it reads nothing.
    IArtDefConsumer& ArtConsumer() { return m_Consumer; }

    // ---- Instances. Non-finite coordinates create nothing (kNoId) and setters ignore them.
    uint64_t CreateInstance(const char* assetName, float x, float y, float z);
    uint64_t CreateInstance(uint32_t assetHash, float x, float y, float z);
    // z is the ground height there.
    uint64_t CreateInstanceOnGround(uint32_t assetHash, float x, float y);
    // At the plot's hex centre (column, row), on the ground.
    uint64_t CreateInstanceAtPlot(uint32_t assetHash, int32_t column, int32_t row);
    void DestroyInstance(uint32_t worker, uint64_t id);
    void DestroyAllInstances(uint32_t worker);
    // Every instance standing in the plot's hex.
    void DestroyInstancesAt(uint32_t worker, int32_t column, int32_t row);
    void SetInstanceOrientation(uint64_t id, float radians);
    void SetInstancePositionOnGround(uint64_t id, float x, float y);
    void SetInstancePosition(uint64_t id, float x, float y, float z);
    void SetInstanceScale(uint64_t id, float scale);

    // ---- Queries (copies: the list may change under the caller).
    uint32_t GetInstanceCount() const;
    bool GetInstanceByIndex(uint32_t index, GenericObject& out) const;
    bool FindInstance(uint64_t id, GenericObject& out) const;
    // Over the packages loaded now, in package order then entry order.
    uint32_t GetAssetCount();
    // "" when out of range or unknown.
    std::string GetAssetName(uint32_t index);
    std::string GetAssetNameByHash(uint32_t hash);
    uint64_t GetNextId() const;
    // Ids run on across games (the system lives as long as the program); tests start afresh:
    // every instance destroyed, ids from 0 again.
    void ResetForTests(uint32_t worker);

    // a - floor(a / 2 pi) x 2 pi above a turn; a negative angle gains exactly one turn.
    static float WrapAngle(float radians);

private:
    struct Listener final : IArtDefListener
    {
        explicit Listener(GenericObjectSystem& owner) : system(owner) {}
        void OnArtDefsChanged(uint32_t) override { system.OnArtChanged(); }
        GenericObjectSystem& system;
    };
    struct Rebuild final : IArtDefReloadCallback
    {
        explicit Rebuild(GenericObjectSystem& owner) : system(owner) {}
        void OnReload(uint32_t worker) override { system.RebuildVisuals(worker); }
        GenericObjectSystem& system;
    };
    struct NoArt final : IArtDefConsumer
    {
        void Configure(AssetObjects::ArtDefSet&) override {}
    };
    struct Found
    {
        const AssetLibrary* package = nullptr;
        BLP::PackageEntryRef* entry = nullptr;
    };

    void RefreshAssetPackages();
    Found FindAsset(uint32_t hash);
    uint64_t Add(uint32_t assetHash, float x, float y, float z);
    GenericObject* Find(uint64_t id);
    // Dirty from now on; the frame step visits it.
    void MarkDirty(GenericObject& object);
    void EraseAt(uint32_t worker, size_t index);
    void PlotCube(int32_t column, int32_t row, float out[3]) const;
    bool InHex(const GenericObject& object, const float cube[3]) const;

    // Visuals (GenericObjectVisuals.cpp).
    void CreateVisuals(uint32_t worker, GenericObject& object);
    void UpdateVisuals(uint32_t worker, GenericObject& object);
    void DestroyVisuals(uint32_t worker, GenericObject& object);
    void PostTransforms(uint32_t worker, GenericObject& object);
    void SubmitEffect(GenericObject& object);
    void LayDecals(uint32_t worker, GenericObject& object);
    const AssetLibrary* EffectPackage() const;
    const AssetLibrary* LightPackage() const;

    mutable std::recursive_mutex m_Lock;
    std::vector<const AssetLibrary*> m_Packages;
    std::vector<GenericObject> m_Instances;
    // Indices of the instances the next frame step visits (not created yet, or dirty), so a
    // frame costs what changed rather than every instance.
    std::vector<uint32_t> m_Work;
    uint64_t m_NextId = 0;
    IArtDefConsumer* m_pArtConsumer = nullptr;
    Graphics::VisualEffectSystem* m_pEffects = nullptr;
    Graphics::ModelVisSystem* m_pModels = nullptr;
    Graphics::ModelVisDrawDataModels m_VisModels;
    LandmarkVisuals::LandmarkDecalTemplates m_DecalTemplates;
    DecalManager* m_pDecals = nullptr;
    ZhqMatrixRow m_HexToWorld = ZhqMatrixRow::Identity();
    ZhqMatrixRow m_WorldToHex = ZhqMatrixRow::Identity();
    GenericObjectGround m_Ground;
    bool m_bReloadPending = false;
    Listener m_ArtListener{*this};
    Rebuild m_PostLoad{*this};
    NoArt m_Consumer;
};

// The world view's one system.
GenericObjectSystem& WorldView_GetGenericObjectSystem();
void GenericObjectSystem_Update(uint32_t worker);
