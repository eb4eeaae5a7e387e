#pragma once
// Light bounced off the ground onto the models standing on it: each plot gets a bounce colour
// from its terrain, feature and improvement art, resolved once when the grid is built; models
// sample the grid bilinearly, scaled each frame by the scene light. No locks: colours are
// written only at build and art refresh, the frame update writes the multiplier.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Types/HashTable.h"
#include "Types/Math/SphericalHarmonics.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>
#include <vector>

namespace AssetObjects
{
class ArtDefCollection;
}

struct BounceColor
{
    float r, g, b, a;
};

struct IndirectColor
{
    float r, g, b;
};

// The name hashes of a plot's terrain, feature and improvement types (also the names of the
// matching art elements).
struct IndirectPlotTypes
{
    uint32_t terrain, feature, improvement;
};
using IndirectPlotTypesFunction = IndirectPlotTypes (*)(int32_t x, int32_t y);

struct IndirectGridSize
{
    int32_t width, height;
};

struct IndirectGridDesc
{
    ZhqMatrixRow toGrid;                 // world position to (column, row) before the hex skew
    IndirectPlotTypesFunction plotTypes; // null: every plot takes the default colour
    const IndirectGridSize* mapSize;
};

// What the frame's lighting gives the grid: the scene colour and its scale, and the sky.
struct IndirectSceneLight
{
    float color[3];
    float scale;
    Types::SHQuadratic_RGB sky;
};
static_assert(48 + sizeof(IndirectSceneLight) <= 272, "the scene light fits the frame's lighting block");

class IndirectGridSystem;

class IndirectGrid
{
public:
    IndirectGrid() = default;
    ~IndirectGrid();
    IndirectGrid(const IndirectGrid&) = delete;
    IndirectGrid& operator=(const IndirectGrid&) = delete;

    void Init(IndirectGridSystem& system, const IndirectGridDesc& desc);
    // After an art change: the system's intensity again, then the colours.
    void Refresh();
    void RebuildColors();
    void Update(const IndirectSceneLight& light);
    // Black at non-finite positions and on a grid of no plots.
    IndirectColor Sample(float x, float y) const;
    // Frees the colours and zeroes the size.
    void ReleaseColors();

    IndirectGridSize GetSize() const { return m_Size; }
    const IndirectColor* GetColors() const { return m_pColors; }
    const IndirectColor& GetLightMultiplier() const { return m_LightMultiplier; }
    float GetIntensity() const { return m_fIntensity; }
    // Kept for a later reader: the downward sky irradiance is subtracted every frame.
    const Types::SHQuadratic_RGB& GetHarmonics() const { return m_Harmonics; }
    // Colour of every plot when there is no plot-types function.
    IndirectColor defaultColor = {0.0f, 0.0f, 0.0f};

private:
    const IndirectColor& At(int64_t column, int64_t row) const;

    IndirectGridSize m_Size = {0, 0};
    ZhqMatrixRow m_ToGrid = ZhqMatrixRow::Identity();
    IndirectColor* m_pColors = nullptr;
    Types::SHQuadratic_RGB m_Harmonics = {};
    IndirectColor m_LightMultiplier = {0.0f, 0.0f, 0.0f};
    float m_fIntensity = 1.0f;
    IndirectGridSystem* m_pSystem = nullptr;
    IndirectPlotTypesFunction m_pPlotTypes = nullptr;
};

// The art consumer "IndirectGrid": the bounce colours by element name hash and the bounce
// intensity, and the grids to refresh when the art changes (told at the end of the pass that
// configured it again).
class IndirectGridSystem final : public IArtDefConsumer, public IArtDefListener
{
public:
    using ColorMap = Types::HashTable<BounceColor>;

    // Fills the three maps and the intensity from the consumer's merged art.
    void Configure(AssetObjects::ArtDefSet& art) override
    {
        Configure(static_cast<const AssetObjects::ArtDefSet&>(art));
    }
    void Configure(const AssetObjects::ArtDefSet& art);
    // Game art: configured again in each game.
    bool LoadsOnlyInGame() const override { return true; }
    void OnArtDefsChanged(uint32_t) override { NotifyGrids(); }
    // Reads each element's "Lighting" entries into the map; nothing when the collection is absent.
    static void ReadBounceColors(const AssetObjects::ArtDefCollection* collection, ColorMap& map);
    IndirectColor LookupBounce(uint32_t terrain, uint32_t feature, uint32_t improvement) const;

    bool AddGrid(IndirectGrid& grid, const IndirectGridDesc& desc);
    void RemoveGrid(IndirectGrid& grid);
    void ReleaseGrid(IndirectGrid& grid);
    // Art changed: every listed grid refreshes.
    void NotifyGrids();
    // Unloaded: no grids, empty maps, intensity 1.0 again.
    void Release();

    float GetIntensity() const { return m_fIntensity; }
    uint32_t GetGridCount() const { return static_cast<uint32_t>(m_Grids.size()); }
    const ColorMap& GetTerrainColors() const { return m_TerrainColors; }
    const ColorMap& GetFeatureColors() const { return m_FeatureColors; }
    const ColorMap& GetImprovementColors() const { return m_ImprovementColors; }

private:
    float m_fIntensity = 1.0f;
    std::vector<IndirectGrid*> m_Grids;
    ColorMap m_TerrainColors;
    ColorMap m_FeatureColors;
    ColorMap m_ImprovementColors;
};
