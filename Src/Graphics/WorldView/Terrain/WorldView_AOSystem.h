#pragma once
// Map-space ambient occlusion: an orthographic camera looks straight down on the world; other
// systems draw the occluders' depth and the receivers' normals into the two capture targets,
// and the system generates occlusion into "AO_Filter1" (pixel, compute or tiled compute
// path), optionally blurred through "AO_Filter2" and back. Its tuning comes from the "AOSystem"
// art ("GraphicsTweaks" of type "AO Tweaks"). Main thread, except Render (the AO render job).
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>
#include <vector>

struct RenderView;
struct GraphicsOptions;
namespace Graphics
{
class CommandStream;
}

struct AOTuning
{
    float power = 12.0f;
    float scale = 1.0f;
    float bias = 0.2f;
    float min = 0.101f;
    float directLightingInfluence = 0.0f;
};

// (projection[0][0] x 0.5, projection[1][1] x -0.5, 1 / depth range, depth range).
struct AOParams
{
    float values[4];
};

// A listed tile of the tiled path: column, row counted from the far edge, the map-copy mask.
struct AOTile
{
    uint32_t column;
    uint32_t row;
    uint32_t mask;
};

// The tiled path's selection: split when the view has near and far volumes per map copy.
struct AOTileSelection
{
    std::vector<AOTile> tiles;
    bool split = false;
    uint32_t nearMask = 0;
    uint32_t farMask = 0;
};

struct AOConstantsA
{
    float resolution[4];
    ZhqMatrixRow inverseViewProjection;
};
struct AOConstantsB
{
    ZhqMatrixRow view;
    float tuning[4];
    float params[4];
    float zero[4];
};
static_assert(sizeof(AOConstantsA) == 80 && sizeof(AOConstantsB) == 112, "the AO shaders' blocks");

class AOSystem final : public IArtDefConsumer
{
public:
    static constexpr uint32_t kOccluderFormat = 40; // D32_FLOAT
    static constexpr uint32_t kReceiverFormat = 10; // R16G16B16A16_FLOAT
    static constexpr uint32_t kFilterFormat = 61;   // R8_UNORM
    static constexpr uint32_t kNormalsFormat = 24;
    static constexpr uint32_t kMaxResolution = 4096;
    static constexpr uint32_t kTileTexels = 16;
    static constexpr uint32_t kTilesPerBlock = 256;

    // The tuning's last "AO Tweaks" element wins; fields it lacks read 0.0.
    void Configure(AssetObjects::ArtDefSet& art) override
    {
        Configure(static_cast<const AssetObjects::ArtDefSet&>(art));
    }
    void Configure(const AssetObjects::ArtDefSet& art);
    // Game art: configured again in each game.
    bool LoadsOnlyInGame() const override { return true; }
    void Init(const GraphicsOptions& options);
    void ResizeTargets();
    void SetHeightRange(float minZ, float maxZ);
    // rect: min x, min y, max x, max y.
    void SetBounds(float minZ, float maxZ, const float rect[4]);
    AOParams GetParams() const;
    void Render(uint32_t worker, const RenderView& view);
    void Submit();
    void Shutdown();

    void SelectTiles(const RenderView& view, AOTileSelection& selection) const;

    bool IsOn() const { return m_bOn; }
    void SetOn(bool on) { m_bOn = on; }
    // Each clamped to 1 .. 4,096.
    void SetResolutions(int32_t depth, int32_t render);
    void SetFilter(bool filter) { m_bFilter = filter; }
    void SetCompute(bool compute) { m_bCompute = compute; }
    void SetBlocks(bool blocks) { m_bBlocks = blocks; }
    bool IsCompute() const { return m_bCompute; }
    bool IsFilter() const { return m_bFilter; }
    bool IsBlocks() const { return m_bBlocks; }
    const AOTuning& GetTuning() const { return m_Tuning; }
    // The console's tweaks: power, scale, bias and minimum.
    void SetTweaks(float power, float scale, float bias, float min)
    {
        m_Tuning.power = power;
        m_Tuning.scale = scale;
        m_Tuning.bias = bias;
        m_Tuning.min = min;
    }
    uint32_t GetDepthResolution() const { return m_nDepthResolution; }
    uint32_t GetRenderResolution() const { return m_nRenderResolution; }
    uint16_t GetOccluderDepthTarget() const { return m_nOccluderDepth; }
    uint16_t GetOccluderDepthView() const { return m_nOccluderView; }
    uint16_t GetReceiverTarget() const { return m_nReceiver; }
    uint16_t GetFilter1() const { return m_nFilter1; }
    uint16_t GetFilter2() const { return m_nFilter2; }
    uint16_t GetRandomNormals() const { return m_nRandomNormals; }
    uint16_t GetConstantsA() const { return m_nConstantsA; }
    uint16_t GetConstantsB() const { return m_nConstantsB; }
    Graphics::CommandStream* GetCommandStream() const { return m_pStream; }
    const ZhqMatrixRow& GetView() const { return m_View; }
    const ZhqMatrixRow& GetProjection() const { return m_Projection; }
    const ZhqMatrixRow& GetViewProjection() const { return m_ViewProjection; }
    const ZhqMatrixRow& GetTextureViewProjection() const { return m_TextureViewProjection; }
    void FillConstants(AOConstantsA& a, AOConstantsB& b) const;

private:
    void CreateTargets();
    void ReleaseTargets();
    void RecordPixelPath();
    void RecordTiles(const RenderView& view);
    void RecordFilter();

    AOTuning m_Tuning;
    uint32_t m_nDepthResolution = 1;
    uint32_t m_nRenderResolution = 1;
    float m_fMinZ = 0.0f, m_fMaxZ = 0.0f;
    float m_fDepthRange = 0.0f;
    bool m_bOn = true;
    bool m_bFilter = true;
    bool m_bCompute = false;
    bool m_bBlocks = true;
    float m_Bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    ZhqMatrixRow m_View = ZhqMatrixRow::Identity();
    ZhqMatrixRow m_Projection = ZhqMatrixRow::Identity();
    ZhqMatrixRow m_ViewProjection = ZhqMatrixRow::Identity();
    ZhqMatrixRow m_TextureViewProjection = ZhqMatrixRow::Identity();
    uint16_t m_nRandomNormals = 0;
    uint16_t m_nOccluderView = 0;
    uint16_t m_nReceiver = 0;
    uint16_t m_nOccluderDepth = 0;
    uint16_t m_nFilter1 = 0;
    uint16_t m_nFilter2 = 0;
    Graphics::CommandStream* m_pStream = nullptr;
    uint16_t m_nConstantsA = 0;
    uint16_t m_nConstantsB = 0;
};
