/*
 * Creates the flow noise texture and the mask array, and records the passes that draw them. Build
 * sorts the hex centres of the surface by material into one point buffer per layer, and
 * RenderMasks then draws a full-screen quad into each layer with that buffer as input. The slice
 * index, the array layer and the material index are the same number throughout. CreateNoise must
 * precede RenderNoise and Build must precede RenderMasks, which also sets the extent that
 * GetExtent returns.
 */
#include "Graphics/WorldView/Terrain/Water/WaterMasks.h"

#include "Graphics/CommandRecords.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"

#include <cstring>

namespace WorldView
{
namespace
{
// The renderer's built-in full-screen quad.
constexpr uint32_t kQuadBuffers = 1;
constexpr uint32_t kQuadPrimitives = 2;
constexpr uint32_t kMaskArrayFlags = 4;
constexpr float kMaskRadiusScale = 0.9f;

// The state common to both passes; no texture is bound here, so the mask pass adds its point
// buffer itself.
Graphics::DrawState MaskQuadState(uint16_t technique)
{
    Graphics::DrawState state = {};
    state.shaderPackage = technique;
    state.primitiveCount = kQuadPrimitives;
    state.indexBuffer = kQuadBuffers;
    state.vertexBuffer = kQuadBuffers;
    return state;
}

// The points of every material below count in one pass over the cell grid: each plot row,
// and one column beyond the grid on each side (wrapped on wrapping maps, so the seam is
// covered from both sides).
std::vector<std::vector<WaterMaskPoint>> CollectMaskPoints(const WaterSurface& surface, uint32_t count)
{
    std::vector<std::vector<WaterMaskPoint>> points(count);
    const HexGrid<WaterCell>& cells = surface.GetCells();
    const int32_t ox = cells.GetOriginX(), oy = cells.GetOriginY();
    // A spacing of 10 gives every disk a radius of 9.
    const float radius = kMaskRadiusScale * surface.GetMapInfo().hexSpacing;
    // Plot coordinates start at minus the origin. With an origin of 2 and a width of 10 the grid
    // holds columns -2 to 7, and the inner loop walks -3 to 8.
    for (int32_t r = -oy; r < cells.GetHeight() - oy; ++r)
        for (int32_t c = -ox - 1; c <= cells.GetWidth() - ox; ++c)
        {
            const WaterCell* cell = cells.Find(c, r);
            if (cell == nullptr)
                continue;
            const int32_t material = cell->GetMaterialIndex();
            // Negative means no material. Indices at or above count are dropped too, which keeps
            // the access to points in range and lets CollectPoints ask for a shortened set of
            // lists.
            if (material < 0 || static_cast<uint32_t>(material) >= count)
                continue;
            float x, y;
            // The column goes in unwrapped, so a plot found through wrapping is placed beside the
            // edge being walked and not at its own column's position.
            surface.PlotCentre(c, r, x, y);
            points[static_cast<size_t>(material)].push_back({x, y, radius, 0.0f});
        }
    return points;
}
} // namespace

WaterMasks::~WaterMasks()
{
    Release();
}

bool WaterMasks::CreateNoise()
{
    // The old texture goes first, so calling this again replaces it, and a failed creation leaves
    // the handle at 0.
    if (m_Noise != 0)
        Graphics::Renderer::ReleaseTexture(m_Noise);
    Graphics::RenderTextureDesc desc;
    desc.width = kNoiseSize;
    desc.height = kNoiseSize;
    desc.mipCount = 0; // the full chain
    desc.format = kNoiseFormat;
    m_Noise = Graphics::Renderer::CreateRenderTexture(desc, "WaterNoise", 0);
    return m_Noise != 0;
}

void WaterMasks::ReleaseMask()
{
    // The layer views refer to the mask array, so they are released before it.
    for (const WaterMaskSlice& slice : m_Slices)
    {
        if (slice.renderTarget != 0)
            Graphics::Renderer::ReleaseTexture(slice.renderTarget);
        if (slice.pointBuffer != 0)
            Graphics::Renderer::ReleaseTexture(slice.pointBuffer);
    }
    m_Slices.clear();
    if (m_Mask != 0)
        Graphics::Renderer::ReleaseTexture(m_Mask);
    m_Mask = 0;
}

void WaterMasks::Release()
{
    // Handles are zeroed once released, so an explicit Release followed by the destructor's does
    // nothing twice.
    ReleaseMask();
    if (m_Noise != 0)
        Graphics::Renderer::ReleaseTexture(m_Noise);
    m_Noise = 0;
    m_Extent[0] = m_Extent[1] = 0.0f;
}

std::vector<WaterMaskPoint> WaterMasks::CollectPoints(const WaterSurface& surface, int32_t material)
{
    if (material < 0)
        return {};
    // Asking for one list more than the index makes the wanted one the last: material 2 collects
    // lists 0 to 2 and takes the back one.
    auto all = CollectMaskPoints(surface, static_cast<uint32_t>(material) + 1);
    return std::move(all.back());
}

bool WaterMasks::Build(const WaterSurface& surface, uint32_t materialCount)
{
    // Released before any check, so a false return never leaves the previous map's masks behind.
    ReleaseMask();
    if (materialCount == 0)
        return false;
    Graphics::RenderTextureDesc desc;
    desc.width = kMaskSize;
    desc.height = kMaskSize;
    desc.mipCount = 0;
    desc.arraySize = materialCount;
    desc.format = kMaskFormat;
    m_Mask = Graphics::Renderer::CreateRenderTexture(desc, "WaterMask", kMaskArrayFlags);
    if (m_Mask == 0)
        return false;
    const auto points = CollectMaskPoints(surface, materialCount);
    m_Slices.resize(materialCount);
    for (uint32_t j = 0; j < materialCount; ++j)
    {
        WaterMaskSlice& slice = m_Slices[j];
        slice.pointCount = static_cast<uint32_t>(points[j].size());
        // A material without plots gets no buffer but keeps its slice and layer, as skipping it
        // would shift the indices of the materials after it.
        if (!points[j].empty())
            slice.pointBuffer = Graphics::Renderer::CreateStructuredBuffer(0, sizeof(WaterMaskPoint), slice.pointCount,
                                                                           points[j].data(), 0);
        // Each view covers the top mip of a single layer; the smaller mips are filled by
        // GenerateMips after drawing.
        Graphics::TextureViewDesc view;
        view.firstSlice = j;
        view.sliceCount = 1;
        view.firstMip = 0;
        view.mipCount = 1;
        slice.renderTarget = Graphics::Renderer::CreateTextureView(m_Mask, view);
    }
    return true;
}

void WaterMasks::RenderNoise(Graphics::CommandStream& stream, uint16_t noiseSet, const WaterNoiseParams& params,
                             int32_t mapWidth, int32_t mapHeight) const
{
    const uint32_t state = stream.AddStateRecord(MaskQuadState(kNoiseTechnique));
    Graphics::CommandSetDesc desc = {};
    desc.pipelineTemplate = kNoiseCommandSet;
    desc.targetCount = 1;
    desc.targets = &m_Noise;
    // The state is tested first, so no command set is opened without something to draw. Leaving
    // here needs no EndCommandSet, since none was begun.
    if (state == 0 || stream.BeginCommandSet(desc, "CurlNoise") == Graphics::kNoRecord)
        return;
    // Room for four floats: scale, strength, map width and map height. If the stream has no space
    // the draw is dropped, but the open command set must still be closed below.
    if (uint8_t* constants = stream.AllocateConstantData(16))
    {
        const float values[4] = {params.scale, params.strength, static_cast<float>(mapWidth),
                                 static_cast<float>(mapHeight)};
        std::memcpy(constants, values, sizeof values);
        stream.Draw(state, noiseSet, 0);
    }
    stream.EndCommandSet();
    // The mips are derived from the top level, so this has to follow the pass that draws it.
    stream.GenerateMips(m_Noise);
}

void WaterMasks::RenderMasks(Graphics::CommandStream& stream, uint16_t maskSet, const float worldBounds[4], bool wrapX,
                             float hexSpacing)
{
    m_Extent[0] = worldBounds[2] - worldBounds[0];
    m_Extent[1] = worldBounds[3] - worldBounds[1];
    // Without wrapping the width grows by one spacing on the max x side: bounds of 0 to 100 with a
    // spacing of 10 cover 110, while a wrapping map keeps 100.
    if (!wrapX)
        m_Extent[0] += hexSpacing;
    for (const WaterMaskSlice& slice : m_Slices)
    {
        Graphics::DrawState draw = MaskQuadState(kMaskTechnique);
        draw.textureCount = 1;
        // May be 0 for a material without plots; its pass is still recorded, with a point count of
        // 0.
        draw.textures[0] = slice.pointBuffer;
        const uint32_t state = stream.AddStateRecord(draw);
        Graphics::CommandSetDesc desc = {};
        desc.pipelineTemplate = kMaskCommandSet;
        desc.targetCount = 1;
        desc.targets = &slice.renderTarget;
        // A slice that cannot be recorded is passed over and the remaining ones still get their
        // turn.
        if (state == 0 || stream.BeginCommandSet(desc, "MaskGeneration") == Graphics::kNoRecord)
            continue;
        if (uint8_t* constants = stream.AllocateConstantData(32))
        {
            // Layout the shader reads: min x, min y, width and height as floats in bytes 0 to 15,
            // then the point count as an integer in bytes 16 to 19. The last 12 bytes are padding,
            // kept at zero by building the block locally.
            uint8_t block[32] = {};
            const float values[4] = {worldBounds[0], worldBounds[1], m_Extent[0], m_Extent[1]};
            std::memcpy(block, values, sizeof values);
            std::memcpy(block + 16, &slice.pointCount, 4);
            std::memcpy(constants, block, sizeof block);
            stream.Draw(state, maskSet, 0);
        }
        stream.EndCommandSet();
        stream.GenerateMips(m_Mask);
    }
}
} // namespace WorldView
