#pragma once
// The water of the map: ocean, coast, lake and ice water as triangles between hex centres,
// rivers as ribbons along the river splines, and the masks and noise the water shader reads.
// One process-wide object (Get), filled when a map's world view is created and emptied at its
// shut-down; main thread only, except UpdateFades, which the "Water Update" job runs while
// nothing else touches the grids.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/WorldView/Map/HexGrid.h"
#include "Graphics/WorldView/Terrain/Water/RiverWaterMesh.h"
#include "Graphics/WorldView/Terrain/Water/WaterLibrary.h"
#include "Graphics/WorldView/Terrain/Water/WaterMasks.h"
#include "Graphics/WorldView/Terrain/Water/WaterSurface.h"
#include "Graphics/WorldView/Terrain/Water/WaterTypes.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>
#include <vector>

namespace Engine
{
class SplineSet;
}
namespace Graphics
{
class CommandStream;
struct DrawState;
} // namespace Graphics
class TerrainBlockReader;

// What the world view creates the water from.
struct WaterCreateInfo
{
    uint32_t settingsHash = 0;
    int32_t mapWidth = 0;
    int32_t mapHeight = 0;
    float hexSpacing = 0.0f;
    float riverValues[2] = {}; // the terrain's; the river texture length is 8 x the second
    const ZhqMatrixRow* hexToWorld = nullptr;
    const ZhqMatrixRow* worldToHex = nullptr;
    uint8_t lowQuality = 0;
    uint8_t wrapX = 0;
    const Engine::SplineSet* splines = nullptr;
};

// What the world view hands the render entries for one render view.
struct WaterRenderView
{
    float visible[4] = {}; // min x, min y, max x, max y
    float world[4] = {};   // max x = min x + the view's wrap period
    uint16_t viewConstants = 0;
    uint16_t primaryOverlay = 0;     // T0
    uint16_t screenSpaceOverlay = 0; // T1
    uint16_t fowMask = 0;            // T2
    uint16_t viewHandle = 0;
    // The lighting textures L0 to L3, the lighting handle L4 and the four lighting floats.
    uint16_t lightingTextures[4] = {};
    uint16_t lightingHandle = 0;
    float lighting[4] = {};
    uint16_t shared[4] = {}; // S0 to S3
    uint16_t sharedExtra = 0;
    float time = 0.0f;
    uint8_t unclipped = 1;
    uint8_t viewIndex = 0;
};

// The render view's targets: colour targets, depth target and two textures R0 and R1.
struct WaterTargets
{
    uint16_t colour = 0;
    uint16_t depth = 0;
    uint16_t textures[2] = {};
    uint16_t overlay = 0; // the overlay entry's target
};

// A constant block and the shader package instance that binds it.
struct WaterConstantBlock
{
    uint16_t set = 0;
    uint16_t instance = 0;
};

class WaterContext final : public IArtDefListener
{
public:
    // Flag bits.
    static constexpr uint32_t kFlagRegenerate = 0x1;
    static constexpr uint32_t kFlagRiverWireframe = 0x2;
    static constexpr uint32_t kFlagRivers = 0x4;
    static constexpr uint32_t kFlagOcean = 0x8;
    static constexpr uint32_t kFlagReflection = 0x10;
    static constexpr uint32_t kFlagOceanWaves = 0x20;
    static constexpr uint32_t kFlagFogMask = 0x40;
    static constexpr uint32_t kFlagLowQuality = 0x80;
    static constexpr uint32_t kFlagWrapX = 0x100;

    static WaterContext& Get();

    // The type grid's shape for a map, filled by the world view before Create.
    void PrepareTypeGrid(int32_t mapWidth, int32_t mapHeight, bool wrapX);
    // Writes one plot's cell; plots outside the grid are ignored.
    void SetPlotType(int64_t x, int64_t y, WaterTypeCell cell);
    WaterTypeCell GetPlotType(int64_t x, int64_t y) const;

    // False (and inert until the next successful create) for a refused map, no matching settings
    // entry, no noise texture or no water material.
    bool Create(const WaterCreateInfo& info, uint32_t frame);
    void Release();
    bool IsCreated() const { return m_bCreated; }

    // Art change of "Water" or "Terrain": materials and masks again when the entry still exists.
    void OnArtDefsChanged(uint32_t workerIndex) override;
    void OnArtChanged();
    void AssignMaterials(const WaterSettingsEntry& entry);
    WaterBodyType GetWaterTypeAt(float x, float y) const;
    // The plot under a world position: (column, row).
    void WorldToPlot(float x, float y, int64_t& column, int64_t& row) const;

    // Visibility of the local player (shown at once; a hide fades over `duration`).
    void SetPlotVisible(int64_t x, int64_t y, bool visible, float duration, float delay);
    void UpdateFades(float elapsed);

    // Rendering (recorded into the context's own two streams, submitted later in the frame).
    void Render(uint32_t frame, const WaterTargets& targets, const WaterRenderView& view);
    void RenderOverlaySurface(uint32_t frame, const WaterTargets& targets, const WaterRenderView& view);
    void SubmitMain();
    void SubmitOverlay();

    // Options and console words.
    void SetLowQuality(bool on);
    // "SSReflectPasses": 0 clears the reflection bit and keeps the count; otherwise the bit and
    // the count (also into the library).
    void SetReflectionPasses(int32_t passes);
    // The console's "ssr passes": the count alone.
    void SetReflectionPassCount(int32_t passes) { m_nReflectionPasses = passes; }
    void ToggleFlags(uint32_t bits) { m_uFlags ^= bits; }
    uint32_t GetFlags() const { return m_uFlags; }

    // Reader of the texture blocks (tests; null: the packages' reader).
    void SetBlockReader(TerrainBlockReader* reader) { m_pReader = reader; }

    // Read access.
    const std::vector<const BLP::PackageEntryRef*>& GetMaterials() const { return m_Materials; }
    const std::vector<uint32_t>& GetMaterialCounts() const { return m_MaterialCounts; }
    const std::vector<WaterMaterialParams>& GetMaterialParams() const { return m_Params; }
    const WorldView::HexGrid<WaterTypeCell>& GetTypeGrid() const { return m_TypeGrid; }
    const WorldView::WaterSurface& GetSurface() const { return m_Surface; }
    WorldView::WaterSurface& GetSurface() { return m_Surface; }
    const WorldView::WaterMasks& GetMasks() const { return m_Masks; }
    const WorldView::RiverWaterMesh& GetRivers() const { return m_Rivers; }
    // The material index of a plot (-1: none, or outside).
    int32_t GetPlotMaterial(int64_t x, int64_t y) const;
    const uint16_t* GetTextureArrays() const { return m_TextureArrays; }
    const WaterTextureList& GetTextureList(uint32_t array) const { return m_Lists[array]; }
    uint16_t GetNoiseTexture() const { return m_Masks.GetNoise(); }
    uint16_t GetMaskTexture() const { return m_Masks.GetMask(); }
    uint32_t GetSettingsHash() const { return m_uSettingsHash; }
    int32_t GetReflectionPasses() const { return m_nReflectionPasses; }
    Graphics::CommandStream* GetMainStream() const { return m_pMainStream; }
    // The constant sets behind the water constants and a bucket's material constants.
    uint16_t GetWaterConstantSet() const { return m_WaterConstants.set; }
    uint16_t GetBucketConstantSet(size_t bucket) const
    {
        return bucket < m_BucketConstants.size() ? m_BucketConstants[bucket].set : 0;
    }
    Graphics::CommandStream* GetOverlayStream() const { return m_pOverlayStream; }

    // Console-set values (the console reads and writes them directly).
    float parallaxScale = 0.0f;
    float parallaxOffset = 0.0f;
    float whitecapMin = 0.0f;
    float whitecapMax = 0.0f;
    float whitecapPower = 0.0f;

private:
    friend class WaterLibrary;
    enum : uint32_t
    {
        kArrayGradH,
        kArrayCovar,
        kArrayDark,
        kArrayScatter,
        kArrayCount
    };

    void ReleaseBuilt();
    void LoadMaterialTextures();
    void CopySettings(const WaterSettingsEntry& entry);
    void ReleaseTextures();
    // Buckets, their constants and the two command streams, sized by the buckets.
    bool BuildSurfaceDraws();
    void ReleaseSurfaceDraws();
    // Render helpers.
    void WriteWaterConstants(const WaterRenderView& view, bool overlayOnly);
    void FillMaterialConstants(uint32_t bucket, float worldWidth);
    struct RiverDraw
    {
        uint32_t range;
        int32_t copy;
    };
    void CollectRiverDraws(const WaterRenderView& view, std::vector<RiverDraw>& draws) const;
    // One river copy's shift constants and the state its passes share; false when the stream
    // has no constant space left.
    bool BeginRiverDraw(Graphics::CommandStream& stream, const RiverDraw& river, float worldWidth,
                        const WaterRenderView& view, Graphics::DrawState& draw) const;
    void DrawInstances(Graphics::CommandStream& stream, const WorldView::WaterTriangleBucket& list,
                       Graphics::DrawState& draw);

    uint32_t m_uFlags = 0;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    float m_fHexSpacing = 0.0f;
    float m_fRefractionScale = 0.0f;
    uint32_t m_uSettingsHash = 0;
    int32_t m_nReflectionPasses = 0;
    bool m_bDropTopMip = false;
    bool m_bCreated = false;
    ZhqMatrixRow m_HexToWorld = ZhqMatrixRow::Identity();
    ZhqMatrixRow m_WorldToHex = ZhqMatrixRow::Identity();

    WorldView::HexGrid<WaterTypeCell> m_TypeGrid;
    WorldView::WaterSurface m_Surface;
    WorldView::WaterMasks m_Masks;
    WorldView::RiverWaterMesh m_Rivers;
    // The material constants of each bucket, and of the all-water list.
    std::vector<WaterConstantBlock> m_BucketConstants;
    WaterConstantBlock m_AllWaterConstants;

    std::vector<const BLP::PackageEntryRef*> m_Materials;
    std::vector<uint32_t> m_MaterialCounts;
    std::vector<WaterMaterialParams> m_Params;
    WaterTextureList m_Lists[kArrayCount];
    uint16_t m_TextureArrays[kArrayCount] = {};
    uint32_t m_uSequentialIndices = 0;
    uint32_t m_uLargestInstances = 0;

    float fresnelF0 = 0.0f;
    float environmentFresnelExponent = 0.0f;
    float specExponentSun = 0.0f;
    float specExponentDynamic = 0.0f;
    float currentNoiseScale = 0.0f;
    float currentNoiseStrength = 0.0f;
    float overlayRipple[2] = {};
    float coastalHaze[3] = {};

    // River material: LEAN maps 0 and 1, dark map, scatter map; its LEAN info, the two leading
    // constants and the scroll speed.
    uint16_t m_RiverTextures[4] = {};
    float m_RiverLeanInfo[3] = {};
    float m_RiverConstHead[2] = {};
    float m_fRiverScrollSpeed = 0.0f;

    uint16_t m_Techniques[kWaterTechniqueCount] = {};
    // The shader package instances the technique sets name: what a draw is recorded with.
    uint16_t m_TechniqueInstances[kWaterTechniqueCount] = {};
    Graphics::CommandStream* m_pMainStream = nullptr;
    Graphics::CommandStream* m_pOverlayStream = nullptr;
    WaterConstantBlock m_WaterConstants;
    WaterLibrary* m_pLibrary = nullptr;
    uint32_t m_uRiverIndexBuffer = 0;
    TerrainBlockReader* m_pReader = nullptr;
};
