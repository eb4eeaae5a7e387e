#pragma once
// The world view's fog of war: per game it owns the decoration sprites, the coast mesh, the
// compass lines, the mask buffers and two command streams; each frame it advances the plots'
// fades (main thread) and records the mask, coastline mask, coastlines, sprites and compass
// lines (render job, reading only).
#include "Graphics/WorldView/FogOfWar/FOWCoastMesh.h"
#include "Graphics/WorldView/FogOfWar/FOWCompassLines.h"
#include "Graphics/WorldView/FogOfWar/FOWMask.h"
#include "Graphics/WorldView/FogOfWar/FOWSpriteField.h"
#include "Graphics/WorldView/FogOfWar/FOWSystem.h"
#include "Graphics/WorldView/FogOfWar/WorldViewFog.h"

#include <memory>
#include <string>
#include <vector>

namespace Graphics
{
class CommandStream;
}

class FOWContext final : public WorldViewFog
{
public:
    explicit FOWContext(FOWSystem& look) : m_Look(look) {}
    ~FOWContext() override;

    void Release() override;
    bool Load() override;
    bool Create(const WorldViewFogCreateRecord& record) override;
    void Update(const WorldViewFogFrame& frame) override;
    void Render(const WorldViewFogRenderRecord& record) override;
    void SubmitMask() override;
    void SubmitDecorations() override;
    void Rebuild() override;
    void FillSceneConstants(uint8_t* sceneConstants, size_t size) const override;
    void GetLookTextures(uint16_t& parchment, uint16_t& terrainHatches) const override;
    void GetModelLookTextures(uint16_t& hatches, uint16_t& parchment) const override;
    void Shutdown() override;
    void SetMaskShown(bool shown) override { m_bMaskShown = shown; }
    bool IsMaskShown() const override { return m_bMaskShown; }

    // Tests: the load fails at step n (0: never), releasing what it made.
    uint16_t GetMaskInstance() const { return m_MaskInstance; }
    void FailLoadAtStepForTests(int32_t step) { m_iFailStep = step; }
    uint32_t GetSpriteSeed() const { return m_uSeed; }
    const FOWSpriteField& GetSprites() const { return m_Sprites; }
    const FOWCompassLines& GetCompassLines() const { return m_CompassLines; }
    const FOWMaskFrame& GetLastMask() const { return m_Mask; }
    const FOWCoastMesh& GetCoastMesh() const { return m_Coast; }
    Graphics::CommandStream* GetMaskStream() const { return m_pMaskStream; }
    Graphics::CommandStream* GetDecorationStream() const { return m_pDecorationStream; }
    bool IsLoaded() const { return m_pMaskStream != nullptr; }
    // The names of the sets the last frame submitted, mask stream first.
    const std::vector<std::string>& GetSubmittedSets() const { return m_SubmittedSets; }

private:
    void PlaceSprites();
    void BuildCoast();
    void BuildCompassLines();
    void RenderMask(const WorldViewFogRenderRecord& record);
    void RenderCoastlines(const WorldViewFogRenderRecord& record);
    void RenderSprites(const WorldViewFogRenderRecord& record);
    void RenderCompassLines(const WorldViewFogRenderRecord& record);
    // A program's instance over the look's line block and the view's constants (b8), made for
    // the first view and again when the view's constants change.
    struct ViewInstance
    {
        uint16_t program = 0;
        uint16_t view = 0;
        uint16_t instance = 0;
        uint16_t For(uint16_t viewConstants, uint16_t lineConstants);
        void Release();
    };
    bool Step(int32_t step) const { return m_iFailStep != step; }

    FOWSystem& m_Look;
    FOWSpriteField m_Sprites;
    FOWCompassLines m_CompassLines;
    FOWCoastMesh m_Coast;
    FOWCoastGeometry m_CoastGeometry;
    FOWMaskFrame m_Mask;
    uint32_t m_uSeed = 0;
    uint16_t m_LineSet = 0;
    uint16_t m_PrimaryOverlay = 0;
    uint16_t m_HeightMask = 0;
    uint16_t m_FogMask = 0;
    uint16_t m_WeightBuffer = 0;
    uint16_t m_MaskConstants = 0;
    uint16_t m_MaskInstance = 0; // the mask program's, over the mask constants and the line block
    ViewInstance m_Decorations{11};
    ViewInstance m_Coastlines{35};
    uint16_t m_CoastInstance = 0; // the coast mask program's, over the coast and mask constants
    uint32_t m_SpriteVertices = 0;
    Graphics::CommandStream* m_pMaskStream = nullptr;
    Graphics::CommandStream* m_pDecorationStream = nullptr;
    PlotVisibilityMap* m_pMap = nullptr;
    const uint8_t* m_pFlags = nullptr;
    WorldGrid m_Grid;
    bool m_bWraps = false;
    float m_fHexWidth = 0.0f;
    float m_fWorldWidth = 0.0f;
    float m_Rect[4] = {};
    int32_t m_iWidth = 0, m_iHeight = 0;
    bool m_bEnabled = false;
    bool m_bMaskShown = true;
    bool m_bLoggedFirstFrame = false;
    bool m_bRecordedLook = false; // the last render recorded the fog's passes, not the clears alone
    std::vector<std::string> m_SubmittedSets;
    int32_t m_iFailStep = 0;
};

// The plots' water bits and starting visibility from the game: the map is sized first.
class FOWMapGameSource
{
public:
    virtual ~FOWMapGameSource() = default;
    // The plot's terrain type index (-1: none).
    virtual int32_t GetTerrainIndex(int32_t x, int32_t y) const = 0;
    // The local observer's view of the plot: 2 visible, 1 revealed, 0 neither.
    virtual int32_t GetVisibility(int32_t x, int32_t y) const = 0;
};
void FOWMap_InitFromGame(PlotVisibilityMap& map, const WorldGrid& grid, const FOWMapGameSource& game);
