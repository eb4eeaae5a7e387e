#pragma once
// The farm system: one pooled record per farm plot. Game events write pending values; the
// synchronous step turns changed farms into layout jobs, which the world view's asynchronous
// pass runs before routes (and clears of routes after them); the next synchronous step
// replaces the farm's visuals and frees removed farms. Fades run only for farms in the fade
// list. The layout itself and the visuals belong to the farm layout context.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/WorldView/Landmarks/FarmTileGrid.h"
#include "Graphics/WorldView/Terrain/FadeValue.h"
#include "Platform/Jobs/Job.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class PlotGrid;

namespace Platform
{
class Allocator;
}

namespace WorldView
{
class FarmArtDefinitions;
struct FarmRecord;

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
    FarmInstance instances[kMaxInstances];
    FarmValues snapshot; // read by the jobs
    FadeValue modelFade;
    FadeValue fogMeshFade;
    FarmValues pending; // written by the entry points
    void* decals = nullptr;
    void* blocker = nullptr;
    void* modelVis = nullptr;
    void* fogMeshVis = nullptr;
    uint8_t inFadeList = 0;
    uint8_t free = 0;
};

// The map, the tile grid and the services the layout jobs and the visual building use. The
// layout, route clearance and visuals are the next step of the farm work; until then their
// bodies are empty and the hooks let tests watch the jobs.
struct FarmLayoutContext
{
    int32_t width = 0;
    int32_t height = 0;
    bool wrapsX = false;
    float plotSize = 0.0f;
    FarmTileGrid tiles;
    const FarmArtDefinitions* art = nullptr;
    PlotGrid* plotGrid = nullptr;
    void* modelVis = nullptr;
    void* fogMeshVis = nullptr;
    void* blockers = nullptr;
    // Called from the jobs (any worker) with the record and the mode.
    void (*jobHook)(void* data, const FarmRecord& farm, FarmJobMode mode, int32_t worker) = nullptr;
    void* jobHookData = nullptr;

    void LayoutFarm(FarmRecord& farm, int32_t worker) const;
    void ClearRoutes(FarmRecord& farm, int32_t worker) const;
    void BuildVisuals(FarmRecord& farm, uint32_t worker) const;
    void ReleaseVisuals(FarmRecord& farm, uint32_t worker) const;
    // Advances the running fades; a fade at its end stops.
    void AdvanceFades(FarmRecord& farm, float seconds) const;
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
    void Load(const FarmArtDefinitions* art, void* modelVis, void* fogMeshVis, void* blockers);
    // False (nothing created) for a map whose size is not positive.
    bool Create(const FarmMapInfo& map, PlotGrid* plotGrid, Platform::Allocator* allocator = nullptr);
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
    void DestroyJobs();

    std::vector<FarmRecord*> m_Dirty;
    std::vector<std::unique_ptr<FarmJob>> m_Jobs;
    std::vector<FarmRecord*> m_Fades;
    FarmLayoutContext m_Context;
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
