#pragma once
// The farm system: one pooled record per farm plot. Game events write pending values; the
// synchronous step turns changed farms into layout jobs, which the world view's asynchronous
// pass runs before routes (and clears of routes after them); the next synchronous step
// replaces the farm's visuals and frees removed farms. Fades run only for farms in the fade
// list. The layout itself and the visuals belong to the farm layout context.
#include "Graphics/Scene/VisManager/VisManager.h"
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/WorldView/Landmarks/FarmTileGrid.h"
#include "Graphics/WorldView/Terrain/FadeValue.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisDrawDataModels.h"
#include "Graphics/WorldView/Landmarks/LandmarkDecals.h"
#include "Graphics/WorldView/Terrain/DecalManager.h"
#include "Platform/Jobs/Job.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class PlotGrid;
class BlockerDatabase;
class FeatureGrid;
class FOWVisibilityGrid;
class LandmarkEntry;
struct Blocker;
struct BlockerQuery;
class TerrainDecalStoreList;

namespace Engine
{
class TerrainHeightSampler;
}

namespace Graphics
{
class ModelVisSystem;
class FOWMeshVisSystem;
struct VisHandle;
} // namespace Graphics

namespace Platform
{
class Allocator;
}

namespace WorldView
{
class FarmArtDefinitions;
struct FarmRecord;
struct FarmBlockedCells;
struct FarmFittedShapes;

enum class FarmJobMode : uint32_t
{
    Layout = 0,
    RouteClearance = 1,
};

// One placed model: cells of the farm grid; bit 0 attached, bit 1 hidden by a route, bit 2
// farmstead, bits 3-15 the asset entry.
struct FarmInstance
{
    int16_t cellX = 0;
    int16_t cellY = 0;
    uint16_t packed = 0;
};

enum FarmFlags : uint8_t
{
    kFarmVisibilityMask = 0x0F,
    kFarmRemoved = 0x10,
    kFarmQueued = 0x20, // pending: in the dirty list; snapshot: a job carries the farm
};

struct FarmValues
{
    uint32_t improvement = 0;
    uint32_t resource = 0;
    uint32_t era = 0;
    uint32_t owner = 0;
    uint8_t state = 0;
    uint8_t flags = 0;
};

struct FarmRecord
{
    static constexpr uint32_t kMaxInstances = 128;
    uint64_t plotKey = 0; // links the free list while the record is free
    uint8_t instanceCount = 0;
    // Of the last layout: the fields fitted and whether one of them is the farmstead.
    uint8_t fieldCount = 0;
    uint8_t hasFarmstead = 0;
    FarmInstance instances[kMaxInstances];
    FarmValues snapshot; // read by the jobs
    FadeValue modelFade;
    FadeValue fogMeshFade;
    FarmValues pending; // written by the entry points
    DecalSet* decals = nullptr;
    Blocker* blocker = nullptr;
    Graphics::VisRef modelVis; // with its generation
    Graphics::VisRef fogMeshVis;
    uint8_t inFadeList = 0;
    uint8_t free = 0;
};

// One instance as the road test and the visuals place it: its world transform (row-major,
// translation in the last row) and its asset entry's model.
struct FarmInstanceTransform
{
    float world[16];
    const void* model;
};

// The map, the tile grid and the services the layout jobs and the visual building use. The
// hook lets tests watch the jobs.
struct FarmLayoutContext
{
    int32_t width = 0;
    int32_t height = 0;
    bool wrapsX = false;
    // Rows 0-2: the world (x, y) step of the three cube axes; row 3: the world origin.
    float hexToWorld[4][4] = {};
    // World (x, y) to fractional cube coordinates.
    ZhqMatrixRow worldToHex = ZhqMatrixRow::Identity();
    // The edge of one pattern tile; a cell is a twelfth of it.
    float plotSize = 0.0f;
    // The world position of cell (0, 0)'s corner.
    float cellOrigin[2] = {0.0f, 0.0f};
    FarmTileGrid tiles;
    const FarmArtDefinitions* art = nullptr;
    PlotGrid* plotGrid = nullptr;
    Graphics::ModelVisSystem* modelVis = nullptr;
    Graphics::FOWMeshVisSystem* fogMeshVis = nullptr;
    BlockerDatabase* blockers = nullptr;
    const Engine::TerrainHeightSampler* heights = nullptr;
    // Null: every position counts as visible.
    const FOWVisibilityGrid* visibility = nullptr;
    const FeatureGrid* featureGrid = nullptr;
    // The farm's own ground decals; null: none are laid.
    DecalManager* decals = nullptr;
    LandmarkVisuals::LandmarkDecalTemplates* decalTemplates = nullptr;
    Graphics::ModelVisDrawDataModels* visModels = nullptr;
    // The landmark model behind an asset entry's model; null reads the entry as the landmark
    // library's package entry.
    const LandmarkEntry* (*landmarkOf)(const void* model) = nullptr;
    // Called with each blocker query the layout makes (benchmarks replay them).
    void (*queryHook)(void* data, const BlockerQuery& query) = nullptr;
    void* queryHookData = nullptr;
    // Called from the jobs (any worker) with the record and the mode.
    void (*jobHook)(void* data, const FarmRecord& farm, FarmJobMode mode, int32_t worker) = nullptr;
    void* jobHookData = nullptr;

    void LayoutFarm(FarmRecord& farm, int32_t worker) const;
    // Fits the shape at the cell into the list, splitting it round blocked cells; the area
    // covered.
    static float FitShape(uint32_t shape, int32_t cellX, int32_t cellY, const FarmBlockedCells& blocked,
                          FarmFittedShapes& fitted, const FarmLayoutContext& context);
    void ClearRoutes(FarmRecord& farm, int32_t worker) const;
    // Up to limit records, one per instance in order; returns how many were written.
    uint32_t ComputeInstanceTransforms(FarmInstanceTransform* out, uint32_t limit, const FarmRecord& farm) const;
    void BuildVisuals(FarmRecord& farm, uint32_t worker) const;
    void ReleaseVisuals(FarmRecord& farm, uint32_t worker) const;
    // Advances the running fades, writing the weights to the vises; a vis faded out to 0 goes.
    void AdvanceFades(FarmRecord& farm, uint32_t worker, float seconds) const;

    // The geometry the layout and the visuals share.
    ZhqVector2 PlotCentre(int32_t x, int32_t y) const;
    bool InsidePlot(float worldX, float worldY, int32_t x, int32_t y) const;
    float CellSize() const { return plotSize / 12.0f; }
    const LandmarkEntry* LandmarkOf(const void* model) const;
};

class FarmJob final : public Platform::Job
{
public:
    FarmJob(FarmRecord& farm, const FarmLayoutContext& context) : farm(&farm), context(&context)
    {
        m_descriptor.name = "<Null Job Name>";
    }
    void Execute(int32_t workerIndex) override;

    FarmJobMode mode = FarmJobMode::Layout;
    FarmRecord* farm;
    const FarmLayoutContext* context;
};

struct FarmMapInfo
{
    int32_t width = 0;
    int32_t height = 0;
    bool wrapsX = false;
    float plotSize = 64.0f;
    ZhqMatrixRow hexToWorld = ZhqMatrixRow::Identity();
    ZhqMatrixRow worldToHex = ZhqMatrixRow::Identity();
    float cellOrigin[2] = {0.0f, 0.0f};
};

// What the layout and the visuals read besides the map; each may be absent.
struct FarmServices
{
    const Engine::TerrainHeightSampler* heights = nullptr;
    const FOWVisibilityGrid* visibility = nullptr;
    const FeatureGrid* featureGrid = nullptr;
    // The farms' ground decals go into this list while the world exists; none: no decals.
    TerrainDecalStoreList* decalStores = nullptr;
    DecalRect decalWorld = {};
    int32_t decalColumns = 1;
    int32_t decalRows = 1;
};

// What one game's farms came to, for the world view's log line.
struct FarmTotals
{
    uint32_t built = 0;
    uint32_t fields = 0; // fitted, with or without a model
    uint32_t farmsteads = 0;
    uint32_t hiddenByRoutes = 0;
};

class FarmSystem final : public IArtDefListener
{
public:
    static constexpr uint32_t kRecordsPerBlock = 17;
    static constexpr uint64_t kDescriptorWord = 18;

    FarmSystem();
    ~FarmSystem() override;
    FarmSystem(const FarmSystem&) = delete;
    FarmSystem& operator=(const FarmSystem&) = delete;

    void Reset();
    void Load(const FarmArtDefinitions* art, Graphics::ModelVisSystem* modelVis, Graphics::FOWMeshVisSystem* fogMeshVis,
              BlockerDatabase* blockers);
    // False (nothing created) for a map whose size is not positive.
    bool Create(const FarmMapInfo& map, PlotGrid* plotGrid, Platform::Allocator* allocator = nullptr);
    bool Create(const FarmMapInfo& map, PlotGrid* plotGrid, const FarmServices& services,
                Platform::Allocator* allocator = nullptr);
    void Shutdown(uint32_t worker);

    void AddFarm(uint32_t worker, uint64_t plotKey, uint32_t improvementHash);
    void RemoveFarm(uint32_t worker, uint64_t plotKey);
    bool HasFarm(uint64_t plotKey) const { return Find(plotKey) != nullptr; }
    void SetOwner(uint32_t worker, uint64_t plotKey, uint32_t player);
    void SetResource(uint32_t worker, uint64_t plotKey, uint32_t resourceHash);
    void SetState(uint32_t worker, uint64_t plotKey, uint8_t state);
    void SetEra(uint32_t worker, uint64_t plotKey, uint32_t era);
    void SetVisibility(uint32_t worker, uint64_t plotKey, uint32_t visibility, float duration, float delay);
    void SetAllVisibility(uint32_t worker, uint32_t visibility);
    void SetEraForPlayer(uint32_t worker, uint32_t player, uint32_t era);

    void RunLayoutJobs();
    void RunRouteClearanceJobs();
    void SyncUpdate(uint32_t worker, float seconds);
    bool HasPendingJobs() const { return !m_Jobs.empty(); }
    void RefreshAll(uint32_t worker);
    void OnArtDefsChanged(uint32_t workerIndex) override { RefreshAll(workerIndex); }

    // Views for the world view's log line and for tests.
    const FarmRecord* Find(uint64_t plotKey) const;
    uint32_t LiveCount() const { return m_LiveCount; }
    uint32_t AddedCount() const { return m_AddedCount; }
    uint32_t BlockCount() const { return m_BlockCount; }
    const FarmTotals& Totals() const { return m_Totals; }
    const std::vector<FarmRecord*>& DirtyList() const { return m_Dirty; }
    const std::vector<FarmRecord*>& FadeList() const { return m_Fades; }
    const std::vector<std::unique_ptr<FarmJob>>& Jobs() const { return m_Jobs; }
    FarmLayoutContext& Context() { return m_Context; }
    const FarmLayoutContext& Context() const { return m_Context; }

private:
    struct Block;
    // The table slot of a key on the map, or -1.
    int64_t Slot(uint64_t plotKey) const;
    FarmRecord* FindRecord(uint64_t plotKey) const;
    FarmRecord* TakeRecord();
    void FreeRecord(FarmRecord& farm);
    void Queue(FarmRecord& farm);
    void CancelFades(FarmRecord& farm);
    void StartVisibilityFade(FarmRecord& farm, uint32_t visibility, float duration, float delay);
    template <class Value> void SetPending(uint64_t plotKey, Value FarmValues::*field, Value value);
    void PushJobs(const char* name);
    void CountBuilt(const FarmRecord& farm);
    void DestroyJobs();

    std::vector<FarmRecord*> m_Dirty;
    std::vector<std::unique_ptr<FarmJob>> m_Jobs;
    std::vector<FarmRecord*> m_Fades;
    FarmLayoutContext m_Context;
    DecalManager m_Decals;
    LandmarkVisuals::LandmarkDecalTemplates m_DecalTemplates;
    Graphics::ModelVisDrawDataModels m_VisModels;
    FarmTotals m_Totals;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    bool m_WrapsX = false;
    // Read by the asynchronous pass while the main thread adds and removes farms.
    std::atomic<FarmRecord*>* m_Plots = nullptr;
    uint32_t m_LiveCount = 0;
    uint32_t m_AddedCount = 0;
    Block* m_Blocks = nullptr;
    FarmRecord* m_FreeList = nullptr;
    uint32_t m_BlockCount = 0;
    Platform::Allocator* m_Allocator = nullptr;
    int32_t m_JobList = 0;
    Platform::JobSet m_JobSet;
};
} // namespace WorldView
