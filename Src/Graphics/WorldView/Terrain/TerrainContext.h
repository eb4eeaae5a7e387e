#pragma once
// The world view's one owner of the rendered terrain: the cell grid, the fixed and view caches
// the cells are baked into, the height sampler and feature lines other visuals read, and the
// per-frame choice of which cells to bake. One process-wide object, filled by the build at
// world-view creation and emptied at shut-down; every per-frame call on an empty one does
// nothing.
#include "App/Engine/GameSplineDatabase.h"
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "App/Engine/TerrainHeightSampler.h"
#include "Terrain/AssetSlotTable.h"
#include "Terrain/TerrainCacheBaker.h"
#include "Terrain/TerrainCacheSet.h"
#include "Terrain/TerrainDecalStore.h"
#include "Terrain/Terrain_Cell.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Synthesis
{
struct AllocatorRef;
struct HexMap;
struct LogLines;
} // namespace Synthesis
namespace Engine
{
class HeightGrid;
}
namespace Graphics
{
class CommandStream;
class CommandStreamNode;
} // namespace Graphics
class TerrainCellMeshPool;
class TerrainContextExport;
struct TerrainExportParameters;

struct RenderView;
class TerrainRenderer;
struct TerrainRenderSettings;
struct TerrainBuildMaterials;
struct TerrainRiverSourcePlot;
class TerrainWonderReceiver;

// One cell bake of a frame: the cell, the level it went to (0: the fixed cache only) and the
// set-to-set copies made to find it a view-cache set.
struct TerrainBakeRecord
{
    uint64_t cellKey;
    int32_t level;
    uint32_t copies;
    bool operator==(const TerrainBakeRecord&) const = default;
};

// What the world view hands the terrain build.
struct TerrainBuildParameters
{
    // 7: synthesis grid to world; 2: plot cube coordinates to world; 6: world to synthesis
    // grid; the others are handed on to the passes.
    ZhqMatrixRow matrices[8];
    float worldRect[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // lower x, y, upper x, y
    uint32_t texelReference = 1024;
    uint32_t maxBakesPerFrame = 1;
    uint32_t maxBakesPerPostLoad = 8;
    uint32_t cacheQuality = 0; // larger than 4 counts as 4
    int32_t origin[3] = {0, 0, 0};
    int32_t mapSize[2] = {0, 0};
    const Synthesis::HexMap* hexMap = nullptr;
    uint32_t unitsPerHex = 64;
    uint32_t mountainValue = 2;
    uint32_t detailLimits[4] = {0, 4, 0, 4}; // lower and upper limit of each pair
    uint32_t levelShift = 1;
    float exportValue = 0.8f;
    // The map's water level: the height sampler's water height, which units stand no lower than.
    float waterHeight = 0.0f;
    // Who shows the natural wonders and river sources the build places (none: not handed on).
    TerrainWonderReceiver* wonders = nullptr;
    // Scratch arenas of one build; tests use small ones.
    uint64_t persistentArenaBytes = 209715200;
    uint64_t temporaryArenaBytes = 20971520;

    TerrainBuildParameters();
    // Derives plot cube coordinates to the grid through the world (matrix 0, and the
    // structures' matrix 5) and back (matrix 1) from matrices 2, 6 and 7.
    void SetPlotMatrices();
};

// The synthesis grid a map of w x h plots makes at u units per hex.
struct TerrainGridSize
{
    int64_t width = 0;
    int64_t height = 0;
};
// Height: h (u - u/4) raised to the next multiple of 2u above it, a whole 2u more when it is
// one already.
TerrainGridSize ComputeTerrainGridSize(int32_t mapWidth, int32_t mapHeight, uint32_t unitsPerHex);

// The listener of the "Terrain" art: a reload marks every cell for a rebake.
class TerrainContext final : public IArtDefListener
{
public:
    static TerrainContext& Get();

    TerrainContext();
    ~TerrainContext() override;
    TerrainContext(const TerrainContext&) = delete;
    TerrainContext& operator=(const TerrainContext&) = delete;

    static constexpr uint8_t kFlagBuilt = 0x1, kFlagSourceMips = 0x2, kFlagCellWireframe = 0x4, kFlagDecalMips = 0x8;
    static constexpr uint32_t kMaxBakes = 8;
    static constexpr uint32_t kMaxVisibleCells = 2048;

    // Map type 1 wraps in x.
    void SetMapInfo(int32_t width, int32_t height, int32_t mapType);
    // False, with the context left empty and a "SynthesisLog.log" line saying why, when the map
    // is out of range or an arena, the synthesis, a buffer or a cache cannot be had.
    bool Build(const TerrainBuildParameters& parameters, const TerrainBuildMaterials& materials,
               std::vector<TerrainRiverSourcePlot>* riverSources, uint32_t worker);
    void Release(uint32_t worker);
    // Picks the visible cells, lends view-cache sets by wanted level and bakes the dirtiest and
    // nearest cells within the frame's budget.
    void Update(uint32_t worker, const RenderView& view);
    // After a load: bakes dirty cells into the fixed cache, a few a call; true when one was.
    bool PostLoadUpdate(uint32_t worker);
    // The bakes of the last update or post-load call, in order.
    const std::vector<TerrainBakeRecord>& GetLastBakes() const { return m_LastBakes; }
    // The async-compute mode the last bakes were given.
    int16_t GetLastBakeAsyncMode() const { return m_iLastBakeAsyncMode; }
    uint32_t GetVisibleCellCount() const { return static_cast<uint32_t>(m_Visible.size()); }
    bool IsBuilt() const { return (m_uFlags & kFlagBuilt) != 0; }

    void ResetBakeCount()
    {
        m_uBakeCount = 0;
        m_uCopyCount = 0;
    }
    void MarkAllCellsForRebake();
    void OnArtChanged() { MarkAllCellsForRebake(); }
    // Runs on an art manager worker: the cells are marked by the next update or post-load step
    // on the main thread, which owns them.
    void OnArtDefsChanged(uint32_t) override { m_bArtChanged.store(true, std::memory_order_release); }
    void SetDecalDebugFlags(uint8_t value);

    // A renderer initialised for this context is listed and drawn; false lists nothing.
    bool AddRenderer(TerrainRenderer& renderer, const TerrainRenderSettings& settings);
    // Releases the renderer when it is listed.
    void RemoveRenderer(TerrainRenderer& renderer);
    const std::vector<TerrainRenderer*>& GetRenderers() const { return m_Renderers; }

    // Console operations. The two mip views exclude each other.
    void ToggleSourceMipView();
    void ToggleDecalMipView();
    void ToggleCellWireframe();
    void CycleAsyncComputeMode();

    // The highest bake level of a cache quality: 8, 8, 9, 10, 11 for 0 to 4.
    static int32_t GetMaxCacheLevel(uint32_t quality);
    // The hexes under the points and those of their neighbours nearer than the radius, each
    // once, at most capacity; points are two floats every stride floats.
    static uint32_t CollectHexesNearPoints(uint64_t* hexes, uint32_t capacity, const ZhqMatrixRow& worldToHex,
                                           float radius, const float* points, uint32_t count, uint32_t stride);

    // Read by the world view.
    uint8_t GetFlags() const { return m_uFlags; }
    uint8_t GetDecalLayerMask() const { return m_uDecalLayerMask; }
    int16_t GetAsyncComputeMode() const { return m_iAsyncMode; }
    uint32_t GetBakeCount() const { return m_uBakeCount; }
    uint32_t GetCopyCount() const { return m_uCopyCount; }
    bool BakedThisFrame() const { return m_bBakedThisFrame; }
    // Cells dropped this frame because the renderer's constants ran out.
    uint32_t GetDroppedCellCount() const { return m_uDroppedCells; }
    void AddDroppedCells(uint32_t count) { m_uDroppedCells += count; }
    void GetWorldBounds(float bounds[4]) const;
    const ZhqMatrixRow& GetGridToWorld() const { return m_GridToWorld; }
    // The bake rectangle's offset from each cell's box, in cell units.
    const float* GetBakeOffset() const { return m_fOffsets; }
    const ZhqMatrixRow& GetPlotToWorld() const { return m_PlotToWorld; }
    const TerrainCellGrid& GetCellGrid() const { return m_CellGrid; }
    TerrainCellGrid& GetCellGrid() { return m_CellGrid; }
    const TerrainViewCachePool& GetViewCache() const { return m_ViewCache; }
    // The stores whose decals every bake draws; the world view's decal systems list theirs.
    TerrainDecalStoreList& GetDecalStores() { return m_DecalStores; }
    Graphics::CommandStream* GetCommandStream() const { return m_pStream; }
    const TerrainCacheBaker& GetBaker() const { return m_Baker; }
    // The bake slots' shader instances: bake k of a frame uses slot k.
    const TerrainBakeSlot& GetBakeSlot(uint32_t k) const { return m_BakeSlots[k]; }
    uint32_t GetMaxBakesPerFrame() const { return m_uMaxBakesPerFrame; }
    uint32_t GetMaxBakesPerPostLoad() const { return m_uMaxBakesPerPostLoad; }
    int32_t GetFixedLevel() const { return m_iFixedLevel; }
    uint64_t GetScanCursor() const { return m_uScanCursor; }
    int32_t GetMapWidth() const { return m_iMapWidth; }
    int32_t GetMapHeight() const { return m_iMapHeight; }
    bool WrapsX() const { return m_bWrapX; }
    Engine::TerrainHeightSampler& GetHeightSampler() { return m_HeightSampler; }
    Engine::TerrainFeaturelineDatabase& GetFeatureLines() { return m_FeatureLines; }
    Engine::GameSplineDatabase& GetEdgeDatabase() { return m_EdgeDatabase; }

    // The plots over each quarter of a cell: four starts, then four counts, per cell.
    struct CellPlotList
    {
        uint32_t start[4];
        uint32_t count[4];
    };
    const std::vector<CellPlotList>& GetCellPlotLists() const { return m_CellPlotLists; }
    const std::vector<uint64_t>& GetCellPlotKeys() const { return m_CellPlotKeys; }
    void BuildCellPlotLists();

    // The export pass of a build: its name, parameters and the two places it writes to.
    static void InitExportPass(TerrainContextExport& pass, const TerrainExportParameters& parameters,
                               TerrainCellMeshPool* meshes, Engine::HeightGrid* heights);
    // Drops the vertices (8 bytes each) no triangle uses, moving the rest down in order and
    // renumbering the indices; the number kept.
    static uint32_t CompactMesh(uint64_t* vertices, uint16_t* indices, uint32_t vertexCount, uint32_t triangleCount,
                                const Synthesis::AllocatorRef& reference);

private:
    struct VisibleCell
    {
        TerrainCell* cell;
        uint64_t key;
        float distance;
        int32_t wanted;
    };
    void CollectVisibleCells(const RenderView& view);
    void AssignWantedLevels();
    void BakeCell(uint64_t key, int32_t level, uint32_t bakeIndex, int16_t asyncMode, uint32_t worker);
    // The baker's request for a cell and its three wrapped neighbours.
    void RecordBake(TerrainCell* cell, uint32_t bakeIndex, int16_t asyncMode, uint32_t worker);
    // Decal stores committed, the decal pool's frame opened and the cache frame begun.
    void BeginBakeFrame(uint32_t worker);
    bool CreateBakeResources(uint32_t worker);
    void ReleaseBakeResources();
    TerrainCacheSet* AcquireViewSet(int32_t level, std::vector<TerrainSetCopy>& copies, uint32_t depth);
    bool IsVisible(const TerrainCell* cell) const;
    // The cyclic walk from the scan cursor: each cell with bake-needed (or decal-dirty when
    // asked) until the budget is met.
    void WalkDirtyCells(uint32_t budget, bool decalDirtyToo, std::vector<uint64_t>& chosen);
    bool BuildCaches(const TerrainBuildMaterials& materials, uint32_t quality, uint32_t texelReference,
                     Synthesis::LogLines& log);

    uint8_t m_uFlags = 0;
    uint8_t m_uDecalLayerMask = 0;
    uint32_t m_uMaxBakesPerFrame = 0;
    uint32_t m_uMaxBakesPerPostLoad = 0;
    float m_fWorldBounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_fCellEdge[2] = {0.0f, 0.0f};
    float m_fOffsets[2] = {0.0f, 0.0f};
    float m_fMaterialConstant = 0.0f;
    ZhqMatrixRow m_GridToWorld;
    ZhqMatrixRow m_PlotToWorld;
    ZhqMatrixRow m_ThirdMatrix;
    int32_t m_iMapWidth = 0;
    int32_t m_iMapHeight = 0;
    bool m_bWrapX = false;
    uint64_t m_uScanCursor = 0;
    Engine::TerrainHeightSampler m_HeightSampler;
    Engine::TerrainFeaturelineDatabase m_FeatureLines;
    Engine::GameSplineDatabase m_EdgeDatabase;
    TerrainCellGrid m_CellGrid;
    TerrainCacheSet* m_pFixedSets = nullptr;
    uint32_t m_uFixedSetCount = 0;
    int32_t m_iFixedLevel = 0;
    TerrainViewCachePool m_ViewCache;
    std::vector<CellPlotList> m_CellPlotLists;
    std::vector<uint64_t> m_CellPlotKeys;
    uint32_t m_uBakeCount = 0;
    std::atomic<bool> m_bArtChanged{false};
    uint32_t m_uCopyCount = 0;
    uint32_t m_uDroppedCells = 0;
    bool m_bBakedThisFrame = false;
    int16_t m_iAsyncMode = 2;
    int16_t m_iLastBakeAsyncMode = 0;
    std::vector<VisibleCell> m_Visible;
    std::vector<uint8_t> m_VisibilityGrid;
    std::vector<TerrainBakeRecord> m_LastBakes;
    std::vector<TerrainRenderer*> m_Renderers;
    TerrainCacheBaker m_Baker;
    Graphics::CommandStream* m_pStream = nullptr;
    Graphics::CommandStreamNode* m_pDrawList = nullptr;
    TerrainBakeSlot m_BakeSlots[kMaxBakes] = {};
    TerrainDecalStoreList m_DecalStores;
    // The terrain asset manager's table, or the context's own when the build was given none.
    AssetSlotTable* m_pAssetSlots = nullptr;
    AssetSlotTable m_OwnAssetSlots;
    std::vector<TerrainSetCopy> m_Copies;
};
