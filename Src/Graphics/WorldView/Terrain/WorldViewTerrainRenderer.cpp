/*
 * Puts one TerrainRenderer, held by value, behind the world view's renderer interface. Attaching
 * hands that renderer to a terrain context's list, and detaching takes the same object out again.
 * In a frame, the passes to be read are chosen before the draw list is built, and the render calls
 * then draw their passes into the targets the caller names.
 */
#include "Graphics/WorldView/Terrain/WorldViewTerrainRenderer.h"

#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/TerrainRenderer.h"

namespace
{
class TerrainRendererFace final : public WorldViewTerrainRenderer
{
public:
    bool AttachTo(TerrainContext& context, const TerrainRenderSettings& settings) override
    {
        // The context is given the face's own member, not a new renderer, and its false on failure
        // goes back to the caller unchanged.
        return context.AddRenderer(m_Renderer, settings);
    }
    // Nothing here detaches on destruction, so call this with the context used in AttachTo before
    // letting the face go.
    void DetachFrom(TerrainContext& context) override { context.RemoveRenderer(m_Renderer); }

    bool SetGroundColours(const TerrainGroundMap& map) override { return m_Renderer.SetGroundColours(map); }
    void SetFogTextures(uint16_t mask, uint16_t parchment, uint16_t hatches) override
    {
        m_Renderer.SetFogTextures(mask, parchment, hatches);
    }
    void SetDrawStateFlags(uint32_t flags) override { m_Renderer.SetDrawStateFlags(flags); }
    uint32_t GetDrawStateFlags() const override { return m_Renderer.GetDrawStateFlags(); }
    uint8_t GetFlags() const override { return m_Renderer.GetFlags(); }
    void ToggleFlags(uint8_t bits) override { m_Renderer.ToggleFlags(bits); }
    void SetDebugView(int32_t mode) override { m_Renderer.SetDebugView(mode); }
    int32_t GetDebugView() const override { return m_Renderer.GetDebugView(); }

    void CullAndBuildDrawList(uint32_t worker, const RenderView& view, uint32_t flags) override
    {
        m_Renderer.CullAndBuildDrawList(worker, view, flags);
    }
    // Affects the draw lists built afterwards, so set it before CullAndBuildDrawList for the same
    // frame.
    void SetPassesRead(bool shadow, bool occluder, bool overlay) override
    {
        m_Renderer.SetPassesRead(shadow, occluder, overlay);
    }
    // rows arrives as a pointer to rows of four floats: the compiler checks the 4 but not the 2,
    // so the caller must supply both rows.
    void SetOverlaySource(uint16_t texture, const float rows[2][4]) override
    {
        m_Renderer.SetOverlaySource(texture, rows);
    }
    void RenderAODepth(const RenderView& view, const uint16_t* viewConstants, const ZhqMatrixRow& occluderView,
                       uint16_t depth) override
    {
        m_Renderer.RenderAODepth(view, viewConstants, occluderView, depth);
    }
    void RenderShadows(const RenderView& view, const uint16_t* viewConstants, uint16_t depth) override
    {
        m_Renderer.RenderShadows(view, viewConstants, depth);
    }
    void RenderOverlay(const RenderView& view, const uint16_t* viewConstants, uint16_t target) override
    {
        m_Renderer.RenderOverlay(view, viewConstants, target);
    }
    void RenderCells(const RenderView& view, const uint16_t* viewConstants, const uint16_t* copyResources,
                     uint16_t colour, uint16_t depth) override
    {
        // Both targets are plain uint16_t handles, so swapping colour and depth would compile
        // without complaint.
        m_Renderer.RenderCells(view, viewConstants, copyResources, colour, depth);
    }
    uint32_t GetTestedCells() const override { return m_Renderer.GetTestedCells(); }

private:
    // Its address stays the same while the face lives, even when the owning unique_ptr is moved.
    TerrainRenderer m_Renderer;
};
} // namespace

std::unique_ptr<WorldViewTerrainRenderer> MakeWorldViewTerrainRenderer()
{
    return std::make_unique<TerrainRendererFace>();
}
