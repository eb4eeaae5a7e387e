#pragma once
// The world's point lights on the map plane: the lights effects add during a frame are binned
// into a 2D grid of cells, culled against the view's map copies and published as "LightingGrid"
// (one (first, end) texel per cell) and "FlattenedLightInfo" (the lights, cell by cell). Lights
// near the left or right edge are also entered, shifted by the grid width, on the other side,
// so that light crosses the seam of a wrapping map. No lock: adding and updating must not
// overlap.
#include "Types/Math/ZhqVector.h"

#include <cstdint>
#include <vector>

struct RenderView;

// One light, also the element pair of "FlattenedLightInfo".
struct DynLight
{
    float x, y, z, radius;
    float red, green, blue, param;
};
static_assert(sizeof(DynLight) == 32, "two 16-byte buffer elements");

// One light in one covered cell. Key bits 0-29: the cell; bit 30: shift the light left by the
// grid width; bit 31: shift it right. The light is a position in the frame's list.
struct LightCellEntry
{
    uint32_t key;
    uint32_t light;
};

// The grid's place on the map: what the shaders need to find a cell.
struct DynLightGridRecord
{
    float originX = 0.0f, originY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    float cellWidth = 0.0f, cellHeight = 0.0f;
};

struct DynLightDesc
{
    uint32_t lightCapacity = 2500;
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f; // the map's world rectangle
    float cellSize = 0.0f;                                    // half the plot spacing
};

// The world view's pair of handles.
struct DynLightResources
{
    uint16_t gridTexture = 0;
    uint16_t lightBuffer = 0;
};

class DynLightContext
{
public:
    static constexpr uint32_t kFlagShown = 0x1;   // the debug switch
    static constexpr uint32_t kFlagEnabled = 0x2; // the graphics option
    static constexpr uint32_t kFlagCreated = 0x4; // configured for a world
    static constexpr uint32_t kGridFormat = 17;   // R32G32_UINT
    static constexpr uint32_t kBufferUsage = 2;
    static constexpr uint32_t kGridConstantSlot = 32;
    static constexpr uint32_t kCellBits = 0x3FFFFFFFu;
    static constexpr uint32_t kShiftLeft = 0x40000000u;
    static constexpr uint32_t kShiftRight = 0x80000000u;
    // The renderer refuses buffers past 4 GB: the most lights "FlattenedLightInfo" can hold.
    static constexpr uint32_t kRendererLightLimit = 0xFFFFFFFFu / sizeof(DynLight);

    // How Update orders the kept entries; the comparison sort is the benchmark's baseline.
    enum class SortMethod
    {
        Counting,
        Comparison,
    };

    // False (no grid: nothing is ever added) for a cell size that is 0 or not finite, an empty
    // rectangle or more cells than the keys can name; one line in "Renderer.log" says why.
    bool Init(const DynLightResources& resources, const DynLightDesc& desc, bool enabled);
    bool CreateGridResources();
    void ShrinkResources();
    void Shutdown();
    // The graphics option, once configured: on builds the storage, off frees it.
    void SetEnabled(bool enabled);
    void SetShown(bool shown);

    void AddLight(float radius, float param, const float colour[3], const ZhqVector3& position);
    void Update(uint32_t worker, const RenderView& view);

    // (origin x, origin y, 1 / cell width, 1 / cell height) into slot 32 of a block of rows; a
    // cell size of 0 gives a reciprocal of 0.
    static void GetGridConstants(const DynLightGridRecord& grid, float (*rows)[4]);
    void GetGridConstants(float (*rows)[4]) const { GetGridConstants(m_Grid, rows); }

    uint32_t GetFlags() const { return m_nFlags; }
    uint32_t GetCellCount() const { return m_nCellCount; }
    int32_t GetCellsX() const { return m_iCellsX; }
    int32_t GetCellsY() const { return m_iCellsY; }
    uint32_t GetBufferCapacity() const { return m_nBufferCapacity; }
    const DynLightGridRecord& GetGrid() const { return m_Grid; }
    const std::vector<DynLight>& GetLights() const { return m_Lights; }
    const std::vector<LightCellEntry>& GetEntries() const { return m_Entries; }
    // The staging copies of the two resources after the last update.
    const std::vector<DynLight>& GetFlattenedLights() const { return m_Flattened; }
    const std::vector<uint32_t>& GetCellTable() const { return m_CellTable; } // (first, end) per cell
    const DynLightResources& GetResources() const { return m_Resources; }
    // Lights refused by AddLight and lights dropped past the buffer limit, since the last update.
    uint32_t GetRefusedLightCount() const { return m_nRefused; }
    uint32_t GetDroppedLightCount() const { return m_nDropped; }

    void SetSortMethod(SortMethod method) { m_eSort = method; }
    // Tests: a smaller buffer limit than the renderer's.
    void SetBufferLimit(uint32_t lights) { m_nBufferLimit = lights; }

private:
    bool HasGrid() const { return m_nCellCount != 0; }
    bool Active() const { return (m_nFlags & (kFlagShown | kFlagEnabled)) == (kFlagShown | kFlagEnabled); }
    void SortKeptEntries();
    void Flatten();
    void UploadGrid();
    void UploadLights();

    uint32_t m_nLightCapacity = 0;
    uint32_t m_nBufferCapacity = 0;
    uint32_t m_nCellCount = 0;
    int32_t m_iCellsX = 0;
    int32_t m_iCellsY = 0;
    DynLightGridRecord m_Grid;
    std::vector<DynLight> m_Lights;
    std::vector<DynLight> m_Flattened;
    std::vector<LightCellEntry> m_Entries;
    std::vector<LightCellEntry> m_Sorted;
    std::vector<uint32_t> m_CellTable;
    std::vector<uint32_t> m_CellCounts;
    std::vector<uint8_t> m_Visible;
    DynLightResources m_Resources;
    uint32_t m_nFlags = kFlagShown | kFlagEnabled;
    uint32_t m_nRefused = 0;
    uint32_t m_nDropped = 0;
    uint32_t m_nBufferLimit = kRendererLightLimit;
    // 16-byte elements "FlattenedLightInfo" was last made with: what a frame may write.
    uint64_t m_nBufferElements = 2;
    SortMethod m_eSort = SortMethod::Counting;
};

// Run when a game loads: "LightingGrid" 2 x 2 and "FlattenedLightInfo" of 2 elements.
bool DynLightContext_CreateResources(DynLightResources& resources);
void DynLightContext_ReleaseResources(DynLightResources& resources);
// Nothing without a context.
void DynLightContext_Init(const DynLightResources& resources, DynLightContext* context, const DynLightDesc& desc,
                          uint32_t enabled);
void DynLightContext_Shutdown(DynLightContext* context);
