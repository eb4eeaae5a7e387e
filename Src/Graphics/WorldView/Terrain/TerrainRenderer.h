#pragma once
// Draws the terrain context's cells. A job culls every cell once against the view's map copies
// (the view volume and the shadow casters of each) and fills a draw list; the four passes (the
// ambient-occlusion depth, the shadows, the overlay and the cells themselves) then each record
// one command set per copy that replays their entries.
#include <cstdint>

namespace Graphics
{
class CommandStream;
class CommandStreamNode;
} // namespace Graphics
class PlotVisibilityMap;
class TerrainContext;
class TerrainCellGrid;
struct RenderView;
struct ZhqMatrixRow;

struct TerrainRenderSettings
{
    // Bit 4: draw with the plainer fog-of-war variant.
    uint8_t flags = 0;
    // The command stream's sets, rounded up to four.
    uint32_t commandSets = 64;
    uint16_t aoTargets[2] = {0, 0}; // colour (the receiver's normals and depth), depth
    uint16_t shadowDepth = 0;
    uint16_t mainColor = 0;
    uint16_t mainDepth = 0;
    const PlotVisibilityMap* fog = nullptr;
    // The frame's view constant block, the cells' second set (the instance keeps a reference).
    uint16_t viewConstants = 0;
};

// The map's ground as the cells' colour draws show it: a plot (x, y) centres at origin +
// (x columnStep + (y odd ? oddRowShift : 0), y rowStep); its byte is non-zero for water.
struct TerrainGroundMap
{
    const uint8_t* water = nullptr; // width x height bytes, row by row
    int32_t width = 0;
    int32_t height = 0;
    float origin[2] = {0.0f, 0.0f};
    float columnStep = 1.0f;
    float rowStep = 1.0f;
    float oddRowShift = 0.5f;
};

class TerrainRenderer
{
public:
    static constexpr uint8_t kFlagInitialised = 0x1, kFlagWireframe = 0x2, kFlagSourceMips = 0x4, kFlagDecalMips = 0x8,
                             kFlagPlainVariant = 0x10;
    // Pass kinds of the draw-list entries.
    static constexpr uint32_t kPassShadow = 1, kPassColour = 2, kPassAODepth = 4, kPassOverlay = 8;
    // States of the non-colour entries; colour entries use their fog-of-war variant.
    static constexpr uint32_t kStateShadow = 8, kStateAODepth = 9, kStateOverlay = 11;
    // Draw units a frame: a main-visible cell counts 2, a shadow-visible one 1.
    static constexpr uint32_t kMaxDrawUnits = 2048;
    // The ground colours (RGBA8): land and water plots.
    static constexpr uint8_t kLandColour[4] = {77, 140, 51, 255};
    static constexpr uint8_t kWaterColour[4] = {26, 64, 153, 255};
    // The colour entries' texture slot of the ground colours (0-15 are cache pages).
    static constexpr uint32_t kGroundTextureSlot = 16;
    // The colour entries' slots of the fog's mask, parchment and hatches (17-19), which the
    // fogged variants lay over the ground.
    static constexpr uint32_t kFogTextureSlot = 17;
    static constexpr uint32_t kFogTextureCount = 3;

    TerrainRenderer() = default;
    // A renderer still listed by its context leaves the list.
    ~TerrainRenderer();
    TerrainRenderer(const TerrainRenderer&) = delete;
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    // False, with nothing held, when the stream, the draw list or the shader sets cannot be had.
    bool Init(const TerrainRenderSettings& settings, TerrainContext& context);
    // The fog's mask target and the look's parchment and hatches the next draw lists bind (0:
    // none; a missing mask reads as no fog).
    void SetFogTextures(uint16_t mask, uint16_t parchment, uint16_t hatches)
    {
        m_uFogTextures[0] = mask, m_uFogTextures[1] = parchment, m_uFogTextures[2] = hatches;
    }
    // Whether the next draw lists hold the shadow, occluder depth and overlay passes' entries: a
    // frame whose shadow map, occluder depth or screen-space overlay nothing reads leaves them out
    // (all held by default).
    void SetPassesRead(bool shadow, bool occluder, bool overlay)
    {
        m_bShadowRead = shadow, m_bOccluderRead = occluder, m_bOverlayRead = overlay;
    }
    // The map's overlay ("PrimaryOverlay") the overlay pass lays over the cells from the next
    // draw list, and its coordinates of a world place: rows (a, b, c, 0), u = x a + y b + c, v
    // alike (0: none bound).
    void SetOverlaySource(uint16_t texture, const float rows[2][4]);
    void Release();
    bool IsInitialised() const { return (m_uFlags & kFlagInitialised) != 0; }

    // The ground colours the colour entries bind from the next frame; false (none bound) for
    // a map without plots or steps, or when the texture cannot be had. Release drops them.
    bool SetGroundColours(const TerrainGroundMap& map);
    uint16_t GetGroundTexture() const { return m_uGroundTexture; }

    // 0 regular, 1 base colour, 2 fog-of-war mask.
    void SetDebugView(int32_t mode) { m_iDebugView = mode; }
    int32_t GetDebugView() const { return m_iDebugView; }
    uint8_t GetFlags() const { return m_uFlags; }
    // Console switches: the wireframe, the cell mip view, the source-mip view and the plainer
    // variant.
    void ToggleFlags(uint8_t bits) { m_uFlags ^= static_cast<uint8_t>(bits & ~kFlagInitialised); }
    // The render globals' terrain draw state (the console's wireframe): added to the colour
    // passes' command-set flags.
    void SetDrawStateFlags(uint32_t flags) { m_uDrawStateFlags = flags; }
    uint32_t GetDrawStateFlags() const { return m_uDrawStateFlags; }

    // The "Terrain Render" job's body.
    void CullAndBuildDrawList(uint32_t worker, const RenderView& view, uint32_t flags);
    // The depth passes draw the cells' depth alone into their depth target (0: the settings'
    // own), seen through a view block of their own: the ambient-occlusion occluder's
    // view-projection, the view's light (its lightMatrix) for the shadow map.
    void RenderAODepth(const RenderView& view, const uint16_t* viewConstants, const ZhqMatrixRow& occluderView,
                       uint16_t depth = 0);
    void RenderShadows(const RenderView& view, const uint16_t* viewConstants, uint16_t depth = 0);
    // Into the screen-space overlay: the map's overlay where the cells lie, seen through the view.
    void RenderOverlay(const RenderView& view, const uint16_t* viewConstants, uint16_t target);
    // Into the frame's colour and depth targets (0: the settings' own).
    void RenderCells(const RenderView& view, const uint16_t* viewConstants, const uint16_t* copyResources,
                     uint16_t colour = 0, uint16_t depth = 0);

    // What the last culling did, for the frame's statistics.
    uint32_t GetDrawUnits() const { return m_uDrawUnits; }
    uint32_t GetTestedCells() const { return m_uTestedCells; }
    uint32_t GetDroppedCells() const { return m_uDroppedCells; }
    bool IsDualPass() const { return m_bDualPass; }
    Graphics::CommandStream* GetStream() const { return m_pStream; }
    Graphics::CommandStreamNode* GetDrawList() const { return m_pDrawList; }

private:
    struct PassDesc;
    void RecordPass(const PassDesc& pass, const RenderView& view, const uint16_t* viewConstants,
                    const uint16_t* copyResources, uint16_t target, uint16_t depth = 0);
    uint32_t ColourVariant(uint32_t cellIndex, uint32_t quadrant) const;
    // Adds the entry of one pass kind; false when the list refuses it.
    bool AddEntry(uint32_t pass, uint32_t state, uint32_t mask, uint32_t firstIndex, uint32_t triangles,
                  uint32_t cellIndex, const uint16_t* textures, uint16_t instance);
    // The view block of a pass's own instance (0 the shadow's, 1 the occluder's, 2 the overlay's)
    // holds the view-projection, the overlay's also the overlay's rows.
    void WriteViewBlock(uint32_t which, const ZhqMatrixRow& viewProjection) const;

    uint8_t m_uFlags = 0;
    int32_t m_iDebugView = 0;
    bool m_bDualPass = false;
    TerrainContext* m_pContext = nullptr;
    const TerrainCellGrid* m_pGrid = nullptr;
    TerrainRenderSettings m_Settings;
    uint32_t m_uDrawStateFlags = 0;
    Graphics::CommandStream* m_pStream = nullptr;
    Graphics::CommandStreamNode* m_pDrawList = nullptr;
    uint16_t m_uHandleSet = 0;
    uint16_t m_uInstance = 0;
    uint16_t m_uFrameConstants = 0;
    // The instances and view blocks of the passes that see the cells their own way: the
    // shadow's, the occluder's, the overlay's.
    uint16_t m_uPassInstances[3] = {};
    uint16_t m_uPassViews[3] = {};
    uint16_t m_uOverlayTexture = 0;
    bool m_bShadowRead = true;
    bool m_bOccluderRead = true;
    bool m_bOverlayRead = true;
    float m_fOverlayRows[2][4] = {};
    uint16_t m_uFogTextures[kFogTextureCount] = {};
    uint16_t m_uGroundTexture = 0;
    // World x, y to the ground texture's u and v: (a, b, c, 0) each, u = x a + y b + c.
    float m_fGroundRows[2][4] = {};
    uint32_t m_uDrawUnits = 0;
    uint32_t m_uDroppedCells = 0;
    uint32_t m_uTestedCells = 0;
};
