#pragma once
// The world view's clutter: a pool of patches, the patches entered at each plot, the plots'
// visibility, and the per-frame update that regenerates changed patches in jobs
// ("Clutter_Update_Job", "Clutter_Blocker_Job") and applies the clutter's decal changes.
// Main thread only, except the patch jobs, which touch only their own patch.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisDrawDataModels.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterPatch.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterPatchJob.h"
#include "Graphics/WorldView/Terrain/DecalManager.h"
#include "Platform/Jobs/Job.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class BlockerDatabase;
class ClutterDefinitions;
class PlotVisibilityMap;
class TerrainDecalStoreList;
namespace Engine
{
class PlotMask;
class TerrainHeightSampler;
} // namespace Engine
namespace Graphics
{
class FOWMeshVisSystem;
class ModelVisSystem;
} // namespace Graphics

// What creation hands over: the map's grid and the world rectangle of the clutter's decals.
struct ClutterCreateInfo
{
    WorldGrid grid;
    DecalRect decalWorld = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t decalColumns = 0;
    int32_t decalRows = 0;
    TerrainDecalStoreList* decalStores = nullptr;
    const Engine::TerrainHeightSampler* heights = nullptr;
    const PlotVisibilityMap* fog = nullptr;
};

// Where sets are found without definitions (tests, tools).
using ClutterSetLookup = const FoliageSet* (*)(const void* user, uint32_t setId);

struct ClutterServices
{
    const ClutterDefinitions* definitions = nullptr;
    ClutterSetLookup lookup = nullptr;
    const void* lookupUser = nullptr;
    Graphics::ModelVisSystem* models = nullptr;
    Graphics::FOWMeshVisSystem* fogMeshes = nullptr;
    const BlockerDatabase* blockers = nullptr;
    const Engine::PlotMask* changes = nullptr;
    // Null: the model library's entries (DescribeClutterModel).
    ClutterModelQuery modelQuery = nullptr;
};

struct ClutterPlot
{
    int32_t x;
    int32_t y;
};

class ClutterSystem final : public IArtDefListener
{
public:
    ClutterSystem();
    ~ClutterSystem() override;
    ClutterSystem(const ClutterSystem&) = delete;
    ClutterSystem& operator=(const ClutterSystem&) = delete;

    void Init();
    void Create(const ClutterCreateInfo& info);
    // Links the context to the "Clutter" consumer's definitions and the world's systems; the
    // consumer's release (at the world view's unload) unlinks it.
    void Load(const ClutterServices& services);
    void Release();
    void Shutdown();
    bool IsCreated() const { return m_bCreated; }

    // The set with the id, or null (no definitions, or no such set).
    const FoliageSet* FindSet(uint32_t setId) const;
    // Null when no set has the id. plots[0] is the patch's own plot.
    ClutterPatch* CreatePatch(uint32_t setId, ClutterMode mode, const ClutterPatchShape& shape, uint32_t seed,
                              const ClutterPlot* plots, uint32_t plotCount);
    void RemovePatch(ClutterPatch& patch);
    void SetPatchEnabled(ClutterPatch& patch, bool enabled);
    // A new shape (edge mask) for a patch: its fades stop and it is generated again.
    void ReshapePatch(ClutterPatch& patch, const ClutterPatchShape& shape);
    void SchedulePatch(ClutterPatch& patch, bool dirty);

    void OnPlotVisibilityChanged(int32_t x, int32_t y, uint8_t visibility, float duration, float delay);
    void OnLocalPlayerChanged(uint8_t visibility);
    void SetDetail(uint8_t detail);
    void RebuildAll();
    // The "Clutter" definitions were configured again (on a worker): taken up by the next update.
    void OnArtDefsChanged(uint32_t workerIndex) override;
    void Update(float frameTime);

    // Reads for the patch jobs and tests.
    const WorldGrid& GetGrid() const { return m_Grid; }
    const ClutterHexGeometry& GetGeometry() const { return m_Geometry; }
    int32_t GetWidth() const { return m_iWidth; }
    int32_t GetHeight() const { return m_iHeight; }
    bool Wraps() const { return m_bWrap; }
    float GetMapSpan2() const { return m_fMapSpan2; }
    uint8_t GetDetail() const { return m_uDetail; }
    uint8_t GetVisibility(int32_t x, int32_t y) const;
    const ClutterCreateInfo& GetCreateInfo() const { return m_Create; }
    const ClutterServices& GetServices() const { return m_Services; }
    DecalManager& GetDecals() { return m_Decals; }
    // The plants' models as the model vises read them; cleared at shutdown.
    Graphics::ModelVisDrawDataModels& GetVisModels() { return m_VisModels; }
    uint32_t GetLiveCount() const { return m_uLive; }
    uint32_t GetPendingJobCount() const { return static_cast<uint32_t>(m_UpdateJobs.size()); }
    // Visits the live patches in pool order.
    template <typename F> void ForEachPatch(F&& visit) const
    {
        for (const std::unique_ptr<ClutterPatch[]>& chunk : m_Chunks)
            for (uint32_t i = 0; i < kPatchesPerChunk; ++i)
                if (!chunk[i].inPool)
                    visit(chunk[i]);
    }
    // The patches entered at a plot (x wrapped); none off the map.
    uint32_t GetPatchesAt(int32_t x, int32_t y, ClutterPatch** out, uint32_t capacity) const;
    // The plot index of (x, y) with x wrapped on a wrapping map; -1 off the map.
    int64_t PlotIndex(int64_t x, int64_t y) const;

    static constexpr uint32_t kPatchesPerChunk = 25;

private:
    struct IndexNode
    {
        ClutterPatch* patches[7];
        IndexNode* next;
    };
    static_assert(sizeof(IndexNode) == 64);
    static constexpr uint32_t kNodesPerBlock = 63;

    ClutterPatch* TakePatch();
    void ReturnPatch(ClutterPatch& patch);
    void Enter(int64_t plot, ClutterPatch* patch);
    IndexNode* TakeNode();
    void SweepRemoved();
    void MarkChangedPlots();
    void StartBlockerJobs();
    void FreeIndex();
    template <typename F> void ForEachAt(int64_t plot, F&& visit) const
    {
        for (const IndexNode* node = m_ppIndex ? m_ppIndex[plot] : nullptr; node; node = node->next)
            for (ClutterPatch* patch : node->patches)
                if (patch)
                    visit(*patch);
    }

    ClutterCreateInfo m_Create;
    ClutterServices m_Services;
    Graphics::ModelVisDrawDataModels m_VisModels;
    WorldGrid m_Grid;
    ClutterHexGeometry m_Geometry;
    int32_t m_iWidth = 0;
    int32_t m_iHeight = 0;
    bool m_bWrap = false;
    bool m_bRemovalPending = false;
    uint8_t m_uDetail = 1;
    float m_fMapSpan2 = 0.0f;
    std::atomic<bool> m_bDefinitionsChanged{false};
    uint32_t m_uBlockerVersion = 0;

    std::vector<std::unique_ptr<ClutterPatch[]>> m_Chunks;
    std::vector<ClutterPatch*> m_FreePatches;
    uint32_t m_uLive = 0;

    IndexNode** m_ppIndex = nullptr;
    std::vector<std::unique_ptr<IndexNode[]>> m_NodeBlocks;
    IndexNode* m_pFreeNode = nullptr;
    std::vector<uint8_t> m_Visibility;

    Platform::JobSet m_JobSet;
    std::vector<ClutterPatchJob*> m_UpdateJobs;
    std::vector<Platform::Job*> m_Spawn;
    std::vector<std::unique_ptr<ClutterPatchJob>> m_JobPool;
    std::vector<ClutterPatchJob*> m_FreeJobs;
    std::vector<std::unique_ptr<ClutterPatchJob>> m_BlockerJobs;
    DecalManager m_Decals;
    bool m_bCreated = false;
};
