#pragma once
// The fog of war as the world view drives it: the core reaches the fog's look only through this
// face, which the game view fills in WorldViewSystems::fog at start-up. Null: the world view
// draws no fog.
#include "Graphics/Scene/WorldGrid.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cstddef>
#include <cstdint>

class PlotVisibilityMap;
struct RenderView;
namespace Engine
{
class SplineSet;
}

// What the fog is created from, once per map.
struct WorldViewFogCreateRecord
{
    PlotVisibilityMap* map = nullptr;
    const WorldGrid* grid = nullptr;
    bool wraps = false;
    float hexWidth = 0.0f; // world width of one plot column
    uint16_t primaryOverlay = 0;
    uint16_t terrainHeightMask = 0;
    uint16_t fogMask = 0;
    // The world view's per-plot flags (row-major, flagWidth x flagHeight; null: none set). A
    // grid of another size than the plot map is not read.
    const uint8_t* flagGrid = nullptr;
    int32_t flagWidth = 0;
    int32_t flagHeight = 0;
    // The coastlines of the map (kind 1 lines), read during the call only.
    const Engine::SplineSet* coastSplines = nullptr;
};

// The update step's frame: its seconds, flags (RenderView::kFlagNoWrap) and visible ground.
struct WorldViewFogFrame
{
    float elapsed = 0.0f;
    uint32_t flags = 0;
    float visibleMin[2] = {0.0f, 0.0f};
    float visibleMax[2] = {0.0f, 0.0f};
};

// What the fog-of-war render job renders from.
struct WorldViewFogRenderRecord
{
    static constexpr uint32_t kMaxCopies = 4;
    int32_t worker = -1;
    const RenderView* view = nullptr;
    ZhqMatrixRow maskProjection = ZhqMatrixRow::Identity();
    float visibleMin[2] = {0.0f, 0.0f};
    float visibleMax[2] = {0.0f, 0.0f};
    bool wraps = false;
    uint32_t copyCount = 1;
    float copyOffsets[kMaxCopies][2] = {};
    uint16_t colourTarget = 0;
    uint16_t depthTarget = 0;
    uint16_t viewConstants = 0;
};

class WorldViewFog
{
public:
    virtual ~WorldViewFog() = default;
    // Before a game's world view loads: what the last game left goes.
    virtual void Release() = 0;
    virtual bool Load() = 0;
    virtual bool Create(const WorldViewFogCreateRecord& record) = 0;
    virtual void Update(const WorldViewFogFrame& frame) = 0;
    // On the render job: reads the fog state, records into the fog's own streams.
    virtual void Render(const WorldViewFogRenderRecord& record) = 0;
    virtual void SubmitMask() = 0;
    virtual void SubmitDecorations() = 0;
    // After an art reload of "FOW".
    virtual void Rebuild() = 0;
    virtual void FillSceneConstants(uint8_t* sceneConstants, size_t size) const = 0;
    // The look's textures the world's fogged draws lay over the lit ground: the full fog's
    // parchment and the terrain's hatches (the default texture where the art has none).
    virtual void GetLookTextures(uint16_t& parchment, uint16_t& terrainHatches) const = 0;
    // The models' hatch array and parchment, the two values of the model draw settings; made
    // at load and replaced in place by each configure, so their handles last the game (left as
    // they are while the fog has none).
    virtual void GetModelLookTextures(uint16_t& hatches, uint16_t& parchment) const = 0;
    virtual void Shutdown() = 0;
    // The console's mask switch: off, the fog's targets are only cleared.
    virtual void SetMaskShown(bool shown) = 0;
    virtual bool IsMaskShown() const = 0;
};
