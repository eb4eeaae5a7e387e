#pragma once
// The natural wonders and river sources on the map as the local player sees them: one record
// per wonder, added while the terrain is built, pointed to by every plot it covers; plot
// visibility changes start the wonder's two fades (its models in or out, its fog-of-war mesh
// the other way), and each frame one "NaturalWonderUpdateJob" runs per changing wonder. The
// models are the attachments of the wonder's terrain asset: its own model instances and the
// assets placed at its attachment points, placed as model vis instances where the local player
// sees them and as fog-of-war meshes where it has seen them.
//
// Main thread, except the update jobs, which each touch only their own wonder and post their
// vis changes through the queues of their worker.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/Libraries/FOWMeshVisSystem_LibraryHelpers.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisDrawDataModels.h"
#include "Graphics/Scene/VisManager/VisManager.h"
#include "Graphics/WorldView/Terrain/FadeValue.h"
#include "Graphics/WorldView/Terrain/TerrainDatabases.h"
#include "Graphics/WorldView/Map/WorldInfo.h"
#include "Platform/Jobs/Job.h"

#include <atomic>
#include <cstdint>
#include <memory>

#include <vector>

struct TerrainChainDecalNode;
class TerrainDecalChainStore;
class TerrainDecalStoreList;
struct DecalRect;
class TerrainMaterialSet;
namespace BLP
{
struct PackageEntryRef;
}
namespace Engine
{
class TerrainHeightSampler;
}
namespace Graphics
{
class ModelVisSystem;
struct ModelVisDrawDataModel;
} // namespace Graphics
namespace ModelFramework
{
struct TerrainAssetModels;
}
namespace Graphics
{
class FOWMeshVisSystem;
struct VisHandle;
} // namespace Graphics

namespace WorldView
{
class NaturalWonderContext final : public TerrainWonderReceiver
{
public:
    static constexpr uint32_t kRecordsPerBlock = 15;
    static constexpr uint32_t kMaxPlots = 7;
    static constexpr uint32_t kMaxModelEntries = 65535;
    // Context flags.
    static constexpr uint8_t kCreated = 0x1, kActive = 0x2;
    // Record flags.
    static constexpr uint8_t kQueued = 0x1, kDecalsPlaced = 0x2, kRiverSource = 0x4;

    // One natural-wonder or river-source piece that has a terrain asset.
    struct ModelEntry
    {
        const BLP::PackageEntryRef* asset = nullptr;
        uint32_t nameHash = 0;
        uint32_t attachmentCount = 0;
        uint32_t firstAttachment = 0;
    };

    // One model an entry places: its model-space transform (rows; a point is a row vector),
    // the model, its index (the instance's place in the asset's list; 0 for a placed asset).
    static constexpr uint32_t kFollowTerrain = 0x1; // the model sits on the terrain at its pivot
    struct Attachment
    {
        float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const BLP::PackageEntryRef* model = nullptr;
        uint32_t index = 0;
        uint32_t flags = 0;
    };

    // A terrain asset's models, or null when its data says none.
    using ModelQuery = const ModelFramework::TerrainAssetModels* (*)(void* user, const BLP::PackageEntryRef* asset);
    // What an attachment's model is drawn with; null: nothing.
    using VisModelQuery = const Graphics::ModelVisDrawDataModel* (*)(void* user, const BLP::PackageEntryRef* model,
                                                                     uint32_t index);
    // The fog-of-war mesh drawn for an attachment's model under the fog of war; null: none.
    using FogMeshQuery = const ::FOWMeshVisSystem::FOWMeshDrawData* (*)(void* user, const BLP::PackageEntryRef* model);
    // What the update jobs place with; any may be null (nothing of that kind is placed).
    struct Services
    {
        Graphics::ModelVisSystem* models = nullptr;
        // Null: the model library entry's draw data.
        VisModelQuery visModel = nullptr;
        void* visModelUser = nullptr;
        Graphics::FOWMeshVisSystem* fogMeshes = nullptr;
        // Null: no fog-of-war meshes (the instances are kept for their fades).
        FogMeshQuery fogMesh = nullptr;
        void* fogMeshUser = nullptr;
        const Engine::TerrainHeightSampler* heights = nullptr;
        ModelQuery query = nullptr;
        void* queryUser = nullptr;
    };

    struct Plot
    {
        uint8_t current;
        uint8_t target;
        uint16_t x;
        uint16_t y;
    };

    struct Record;
    struct UpdateJob final : Platform::Job
    {
        void Execute(int32_t worker) override;
        NaturalWonderContext* owner = nullptr;
        Record* record = nullptr;
    };

    struct Record
    {
        int32_t model = -1; // index into the model list; -1 when no entry has the hash
        uint32_t nameHash = 0;
        Plot plots[kMaxPlots] = {};
        uint8_t plotCount = 0;
        uint8_t flags = 0;
        uint8_t rotation = 0; // sixths of a turn
        bool free = true;
        int16_t q = 0, r = 0; // the anchor hex
        FadeValue modelFade;
        FadeValue meshFade;
        float dt = 0.0f;
        UpdateJob job;
        // The vises placed last, and the tags of their instances that fade.
        Graphics::VisRef modelVis; // with its generation: a post after the vis went reaches no other
        Graphics::VisRef meshVis;
        TerrainChainDecalNode* decals = nullptr; // the head of its chain in the context's store
        std::vector<uint32_t> fadingModels;
        std::vector<uint32_t> modelIds; // of the model vis's instances: n << 16 | tag
        std::vector<uint32_t> fadingMeshes;
    };

    NaturalWonderContext();
    ~NaturalWonderContext();
    NaturalWonderContext(const NaturalWonderContext&) = delete;
    NaturalWonderContext& operator=(const NaturalWonderContext&) = delete;

    // Before Setup (the model list asks the query).
    void SetServices(const Services& services) { m_Services = services; }
    // The plot positions a wonder's model vis record holds: two runs of four (x, y) pairs.
    // False for a record of no wonder vis.
    static bool GetVisPlotPositions(const void* record, float out[2][8]);
    // The context's "NaturalWonders" decal store, in the terrain's list until Shutdown.
    void Create(TerrainDecalStoreList* stores, const DecalRect& world, int32_t columns, int32_t rows);
    const TerrainDecalChainStore* GetDecalStore() const { return m_pDecalStore.get(); }
    // The grids of both kinds from the map, and the model list from the material set (none
    // without one).
    void Setup(const WorldInfo& info, const TerrainMaterialSet* materials);
    // The natural-wonder pieces, then the river-source pieces, that have a terrain asset, with
    // the attachments of each asset's models (none without a query or models).
    static std::vector<ModelEntry> MakeModelList(const TerrainMaterialSet& materials, ModelQuery query = nullptr,
                                                 void* user = nullptr, std::vector<Attachment>* attachments = nullptr);
    // One asset's attachments, appended: an attachment per model instance, then one per
    // placement whose asset was found (at the first attachment point of the first instance's
    // models with the placement's name hash; without one, at the first instance's position,
    // following the terrain).
    static void AddAttachments(const BLP::PackageEntryRef* asset, const ModelFramework::TerrainAssetModels& models,
                               std::vector<Attachment>& attachments);
    void SetModelList(std::vector<ModelEntry> entries, std::vector<Attachment> attachments = {});
    void Shutdown();

    // TerrainWonderReceiver: keys pack the column low, the row high.
    void AddNaturalWonder(const uint64_t* plotKeys, uint32_t count, uint32_t rotation, uint32_t nameHash) override;
    void AddRiverSource(uint64_t plotKey, uint32_t rotation, uint32_t nameHash) override;
    // The same under the landmark extra-data registry's names: the records are the landmark
    // extra-data records, a definition id the piece's name hash.
    using LMExtraDataRecord = Record;
    void RegisterMultiPlotStructure(const uint64_t* plotKeys, uint32_t count, uint32_t orientation,
                                    uint32_t definitionId)
    {
        AddNaturalWonder(plotKeys, count, orientation, definitionId);
    }
    void RegisterSinglePlotStructure(uint64_t plotKey, uint32_t orientation, uint32_t definitionId)
    {
        AddRiverSource(plotKey, orientation, definitionId);
    }

    // visibility: 0 hidden, 1 revealed, 2 visible.
    void OnPlotVisibilityChanged(uint64_t plotKey, uint32_t visibility, float duration, float delay);
    void OnLocalPlayerChanged(uint32_t visibility);
    // The terrain art was reloaded: relink every wonder by name hash and show it afresh.
    void OnArtChanged();
    // The same from an art listener on a worker: done at the next update.
    void RequestArtRefresh() { m_bArtChanged.store(true, std::memory_order_release); }
    void Update(float dt);

    uint8_t GetFlags() const { return m_uFlags; }
    // Null off the map or where no wonder of the kind lies.
    const Record* GetWonderAt(int64_t x, int64_t y, bool riverSource = false) const;
    uint32_t GetActiveCount() const { return static_cast<uint32_t>(m_Active.size()); }
    uint32_t GetBlockCount() const { return static_cast<uint32_t>(m_Blocks.size()); }
    uint32_t GetRecordCount() const { return static_cast<uint32_t>(m_uUsed); }
    const std::vector<ModelEntry>& GetModelList() const { return m_Models; }
    const std::vector<Attachment>& GetAttachments() const { return m_Attachments; }
    // The models the natural wonders on the map place: the attachments of their model entries
    // (river sources not counted).
    uint32_t CountPlacedModels() const;
    // Of those, the ones that have something to draw with.
    uint32_t CountDrawnModels();
    // The world transform a wonder gives one of its attachments (the rotation, the anchor and
    // the height: the anchor's, or the terrain's under the pivot when it follows the terrain).
    void PlaceAttachment(const Record& record, const Attachment& attachment, float out[16]) const;
    // The wonder's plot nearest a world position (across the seam on wrapping maps).
    uint32_t NearestPlot(const Record& record, float x, float y) const;

private:
    Record* TakeRecord();
    Record** Cell(std::vector<Record*>& grid, int64_t x, int64_t y);
    Record* const* Cell(const std::vector<Record*>& grid, int64_t x, int64_t y) const;
    int32_t FindModel(uint32_t nameHash) const;
    Record* AddRecord(std::vector<Record*>& grid, const uint64_t* plotKeys, uint32_t count, uint32_t rotation,
                      uint32_t nameHash);
    void Queue(Record& record);
    void Visit(std::vector<Record*>& grid, uint64_t plotKey, uint32_t visibility, float duration, float delay);
    template <class F> void ForEachRecord(F&& f);
    void RunUpdate(Record& record, uint32_t worker);
    void DestroyVises(Record& record, uint32_t worker);
    void SetModelOpacity(Graphics::ModelVisSystem& models, const Record& w, uint32_t tag, float value, uint32_t worker);
    const Graphics::ModelVisDrawDataModel* VisModelOf(const Attachment& a);
    const ::FOWMeshVisSystem::FOWMeshDrawData* FogMeshOf(const Attachment& a) const;
    void PlaceVises(Record& record, uint32_t changedPlots, uint32_t worker);
    void PlaceDecals(Record& record);
    void RemoveDecals(Record& record);
    float HeightAt(float x, float y) const;
    // The world position of cube hex (q, r).
    void HexPosition(int32_t q, int32_t r, float& x, float& y) const;
    float WorldWidth() const;

    uint8_t m_uFlags = 0;
    int32_t m_iWidth = 0;
    int32_t m_iHeight = 0;
    bool m_bWrap = false;
    float m_fHexToWorld[4][4] = {};
    const TerrainMaterialSet* m_pMaterials = nullptr;
    std::vector<Record*> m_Wonders;
    std::vector<Record*> m_RiverSources;
    std::vector<Record*> m_Active;
    std::vector<ModelEntry> m_Models;
    std::vector<Attachment> m_Attachments;
    Services m_Services;
    Graphics::ModelVisDrawDataModels m_VisModels;
    std::unique_ptr<TerrainDecalChainStore> m_pDecalStore;
    TerrainDecalStoreList* m_pDecalStores = nullptr;
    std::vector<std::unique_ptr<Record[]>> m_Blocks;
    size_t m_uUsed = 0;
    Platform::JobSet m_Jobs;
    std::atomic<bool> m_bArtChanged{false};
};

// The context's "Terrain" art listener.
class NaturalWonderArtListener final : public IArtDefListener
{
public:
    explicit NaturalWonderArtListener(NaturalWonderContext& wonders) : m_Wonders(wonders) {}
    void OnArtDefsChanged(uint32_t) override { m_Wonders.RequestArtRefresh(); }

private:
    NaturalWonderContext& m_Wonders;
};
} // namespace WorldView
