#pragma once
// The terrain build's last map pass: on every tile it copies out what outlives the synthesis,
// the meshes of the terrain cells the tile's core covers (into the cell mesh pool, one bucket
// per tile job) and the heights under the core (into the height sampler's 32 x 32 blocks).
#include "Synthesis/HexGradientKernels.h"
#include "Synthesis/MapPass.h"
#include "Synthesis/TileExport.h"

#include <atomic>
#include <cstdint>

namespace Engine
{
class HeightGrid;
}
class TerrainCellMeshPool;

// What the build hands the export, in the order the build fills it.
struct TerrainExportParameters
{
    int32_t cellSize[2] = {0, 0}; // in synthesis cells, 2u each
    int32_t regionOffset[2] = {2, 2};
    int32_t regionSize[2] = {2, 18};
    uint32_t levelShift = 0;                // of the height samples
    uint32_t geometryLevels[3] = {0, 0, 0}; // lower, upper and their difference
    float exportValues[7] = {};
    float lowerBounds[7] = {};
    float upperBounds[7] = {};
    uint32_t materialLevels[3] = {0, 0, 0};
    uint32_t materialCount = 0;
    Synthesis::ExportMaterial materials[Synthesis::kMaterialSlots];
};

class TerrainContextExport final : public Synthesis::MapPass
{
public:
    // The pipeline releases the pass after the tiles; its job records live in the arena.
    TerrainContextExport() = default;
    ~TerrainContextExport() override = default;
    TerrainContextExport(const TerrainContextExport&) = delete;
    TerrainContextExport& operator=(const TerrainContextExport&) = delete;

    void Init(const TerrainExportParameters& parameters, TerrainCellMeshPool* meshes, Engine::HeightGrid* heights);

    void SetupGlobal(const Synthesis::Input& input, Synthesis::JobContext& context,
                     const Synthesis::AllocatorRef& persistent, const Synthesis::AllocatorRef& temporary) override;
    void SetupGlobalPost(const Synthesis::Input& input, Synthesis::JobContext& context,
                         const Synthesis::AllocatorRef& persistent, const Synthesis::AllocatorRef& temporary) override;
    void Release(const Synthesis::AllocatorRef& persistent, Synthesis::LogLines* log) override;
    void ProcessTile(Synthesis::JobContext& context, const Synthesis::Tile& tile, Synthesis::JobData& data) override;

    // The map's hexes (offset coordinates, inclusive corners), from the world rectangle.
    void GetHexRect(int32_t rect[4]) const;
    // What the tiles gave the pool; cells the pool refused are counted apart.
    uint32_t GetExportedCells() const { return m_uExportedCells.load(); }
    uint32_t GetRefusedCells() const { return m_uRefusedCells.load(); }

    // Geometry triangles are kept while their vertex rectangle is within this many hexes of
    // the map.
    static constexpr int32_t kHexRectMargin = 32;

private:
    struct JobRecord
    {
        Synthesis::ExportBuffers buffers;
        bool ready = false;
    };
    void ExportCell(Synthesis::JobContext& context, const Synthesis::Tile& tile, JobRecord& record, uint32_t index);
    void CopyHeights(const Synthesis::Tile& tile, const Synthesis::HeightSamples& samples);

    uint32_t m_uJobCount = 0;
    JobRecord* m_pJobs = nullptr;
    TerrainExportParameters m_Parameters;
    Synthesis::MaterialTables m_Tables;
    Synthesis::HexGradientKernels m_Kernels;
    TerrainCellMeshPool* m_pMeshes = nullptr;
    Engine::HeightGrid* m_pHeights = nullptr;
    int32_t m_HexRect[4] = {0, 0, -1, -1};
    std::atomic<uint32_t> m_uExportedCells{0};
    std::atomic<uint32_t> m_uRefusedCells{0};
};
