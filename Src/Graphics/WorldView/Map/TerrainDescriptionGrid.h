#pragma once
// The map as the terrain, clutter, water and feature systems are built from it: a padded grid
// of terrain classes with river and cliff edges, per-plot feature-grid flags and the water
// plot map.
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Types/ArrayMap.h"

#include <cstdint>
#include <vector>

class GameplayTypes;
class WorldViewTranslate;

enum TerrainClass : int32_t
{
    kClassFlat = 0,
    kClassHill = 1,
    kClassMountain = 2,
    kClassShallows = 3,
    kClassOcean = 4,
};

struct TerrainDescriptionCell
{
    int32_t terrainClass = kClassOcean;
    int32_t subClass = 10;
    int32_t featureHash = 0;
    uint8_t riverEdges = 0; // bit d: a river along the edge toward direction d
    uint8_t cliffEdges = 0;
    uint8_t flags = 0; // bit 0 lake
};

// What the terrain art knows of a feature: its class (-1 unknown) and lake bit, and whether
// it is a natural wonder.
class TerrainFeatureArt
{
public:
    virtual ~TerrainFeatureArt() = default;
    virtual int32_t GetFeatureClass(uint32_t featureHash, bool& lake) const
    {
        (void)featureHash;
        lake = false;
        return -1;
    }
    virtual bool IsNaturalWonder(uint32_t featureHash) const
    {
        (void)featureHash;
        return false;
    }
};

struct TerrainMapInput
{
    int32_t width = 0;
    int32_t height = 0;
    bool wrapX = false;
    // Row-major, width x height.
    const std::vector<WorldViewPlotInfo>* plots = nullptr;
    const GameplayTypes* types = nullptr;
    const TerrainFeatureArt* art = nullptr;
};

class TerrainDescriptionGrid
{
public:
    // Steps up to the terrain build: cells, margins, the first feature pass and sub-class 9.
    void Build(const TerrainMapInput& input);
    // After the terrain build: water classes of the feature art.
    void ApplyWaterFeatureClasses(const TerrainMapInput& input);

    int32_t Width() const { return m_Width; }
    int32_t Height() const { return m_Height; }
    int32_t MarginX() const { return m_MarginX; }
    static constexpr int32_t kMarginY = 2;
    bool WrapsX() const { return m_WrapX; }
    const TerrainDescriptionCell* Cell(int32_t cx, int32_t cy) const;
    TerrainDescriptionCell* Cell(int32_t cx, int32_t cy);
    // The cell of map plot (x, y).
    const TerrainDescriptionCell* PlotCell(int32_t x, int32_t y) const { return Cell(x + m_MarginX, y + kMarginY); }
    bool IsMapCell(int32_t cx, int32_t cy) const;
    bool CellNeighbour(int32_t cx, int32_t cy, int32_t direction, int32_t& nx, int32_t& ny) const;
    // A water plot (class 3 or 4) that is not ice itself with an ice cell (sub-class 11) next
    // to it: it shows ice clutter.
    bool NeedsIceClutter(int32_t x, int32_t y) const;
    // Plots whose feature is ice (row-major, map size).
    const std::vector<uint8_t>& IcePlots() const { return m_Ice; }
    void Release();

private:
    void SetPlot(int32_t x, int32_t y, const WorldViewPlotInfo& plot, const TerrainMapInput& input);
    void FillMargins();
    void FirstFeaturePass(const TerrainFeatureArt& art);
    void LandNextToSubClass8();

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_MarginX = 0;
    int32_t m_MapWidth = 0;
    int32_t m_MapHeight = 0;
    bool m_WrapX = false;
    std::vector<TerrainDescriptionCell> m_Cells;
    std::vector<uint8_t> m_Ice;
};

// The answers of the two gameplay-database queries, by type hash.
struct TerrainTypeFacts
{
    Types::ArrayMap<int32_t, int32_t, 16> mountain;
    Types::ArrayMap<int32_t, int32_t, 16> water;
    Types::ArrayMap<int32_t, int32_t, 16> freshWater; // by feature hash
};

// One word and one byte per plot for the feature grid.
struct FeatureGridFlags
{
    std::vector<uint32_t> words;
    std::vector<uint8_t> second; // cliff bits
};

void BuildFeatureGridFlags(const TerrainMapInput& input, const TerrainTypeFacts& facts,
                           const WorldViewTranslate& translate, FeatureGridFlags& out);

// Reads the two queries' rows into the facts (a missing type reads as false).
void ReadTerrainTypeFacts(const GameplayQueryRows& terrains, const GameplayQueryRows& features,
                          TerrainTypeFacts& facts);
inline constexpr const char* kTerrainFactsQuery = "SELECT Make_Hash(TerrainType),Mountain,Water from Terrains";
inline constexpr const char* kFeatureFactsQuery = "SELECT Make_Hash(FeatureType),AddsFreshWater from Features";
