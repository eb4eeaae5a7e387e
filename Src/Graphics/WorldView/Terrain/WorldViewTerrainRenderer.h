#pragma once
// The terrain renderer as the world view's core drives it: the core reaches the renderer only
// through this face (MakeWorldViewTerrainRenderer), in its create, frame, console and shutdown
// steps. Its records and flag bits stay in TerrainRenderer.h.
#include <cstdint>
#include <memory>

class TerrainContext;
class TerrainRenderer;
struct RenderView;
struct TerrainGroundMap;
struct TerrainRenderSettings;
struct ZhqMatrixRow;

class WorldViewTerrainRenderer
{
public:
    virtual ~WorldViewTerrainRenderer() = default;
    // Into the terrain context's renderer list (false when it cannot be initialised), and out.
    virtual bool AttachTo(TerrainContext& context, const TerrainRenderSettings& settings) = 0;
    virtual void DetachFrom(TerrainContext& context) = 0;

    virtual bool SetGroundColours(const TerrainGroundMap& map) = 0;
    virtual void SetFogTextures(uint16_t mask, uint16_t parchment, uint16_t hatches) = 0;
    virtual void SetDrawStateFlags(uint32_t flags) = 0;
    virtual uint32_t GetDrawStateFlags() const = 0;
    // The console's switches and debug views.
    virtual uint8_t GetFlags() const = 0;
    virtual void ToggleFlags(uint8_t bits) = 0;
    virtual void SetDebugView(int32_t mode) = 0;
    virtual int32_t GetDebugView() const = 0;

    virtual void CullAndBuildDrawList(uint32_t worker, const RenderView& view, uint32_t flags) = 0;
    // Which passes the next draw lists hold, and the map's overlay the overlay pass lays.
    virtual void SetPassesRead(bool shadow, bool occluder, bool overlay) = 0;
    virtual void SetOverlaySource(uint16_t texture, const float rows[2][4]) = 0;
    virtual void RenderAODepth(const RenderView& view, const uint16_t* viewConstants, const ZhqMatrixRow& occluderView,
                               uint16_t depth) = 0;
    virtual void RenderShadows(const RenderView& view, const uint16_t* viewConstants, uint16_t depth) = 0;
    virtual void RenderOverlay(const RenderView& view, const uint16_t* viewConstants, uint16_t target) = 0;
    virtual void RenderCells(const RenderView& view, const uint16_t* viewConstants, const uint16_t* copyResources,
                             uint16_t colour, uint16_t depth) = 0;
    virtual uint32_t GetTestedCells() const = 0;
};

std::unique_ptr<WorldViewTerrainRenderer> MakeWorldViewTerrainRenderer();
