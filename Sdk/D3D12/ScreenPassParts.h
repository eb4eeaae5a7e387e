#pragma once
// What the screen passes' reference behaviours share: the draw's record, the viewport's pixel
// coordinates and the quad over the whole viewport.
#include "RasterCore.h"

namespace D3D12Internal::ScreenPass
{
using namespace Raster;

// The blitter's record and where its exposure lies.
inline constexpr uint32_t kBlitBytes = 96, kExposureAt = 56;

// A record of root constant buffer 0, read whole or not at all.
struct Record
{
    const uint8_t* bytes = nullptr;

    bool Read(const D3D12Test::DrawLogEntry& entry, uint32_t size)
    {
        uint64_t available = 0;
        bytes = BufferBytes(entry.constantBuffers[0], size, available);
        return bytes && available >= size;
    }
    float F(uint32_t offset) const
    {
        float value;
        std::memcpy(&value, bytes + offset, 4);
        return value;
    }
    uint32_t U(uint32_t offset) const
    {
        uint32_t value;
        std::memcpy(&value, bytes + offset, 4);
        return value;
    }
};

// Pixel (x, y) of the viewport as texture coordinates: (0, 0) its top-left corner.
struct ViewportUV
{
    double x0, y0, width, height;

    explicit ViewportUV(const D3D12_VIEWPORT& viewport)
        : x0(viewport.TopLeftX), y0(viewport.TopLeftY), width(viewport.Width), height(viewport.Height)
    {
    }
    bool Usable() const { return width > 0.0 && height > 0.0 && std::isfinite(width) && std::isfinite(height); }
    float U(int64_t x) const { return float((double(x) + 0.5 - x0) / width); }
    float V(int64_t y) const { return float((double(y) + 0.5 - y0) / height); }
};

// The blits lie at the near plane, the sky at the far one.
inline constexpr float kBlitDepth = 0.0f, kSkyDepth = 1.0f;

inline RasterVertex Corner(float x, float y, float z = kBlitDepth)
{
    RasterVertex v{};
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.position[3] = 1.0f;
    return v;
}

// Clip space -1..1 both ways, as two triangles.
inline void DrawWholeViewport(TriangleDrawer& drawer, float z = kBlitDepth)
{
    const RasterVertex a = Corner(-1, 1, z), b = Corner(1, 1, z), c = Corner(-1, -1, z), d = Corner(1, -1, z);
    drawer.Draw(a, b, c);
    drawer.Draw(c, b, d);
}
// A whole-target copy at unit exposure between textures of one size and format, unblended:
// the rows as they are, which is what the pixel loop would write (point sampling at texel
// centres). The final blit of every frame takes this path.
inline bool CopyRows(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const TextureSource& texture,
                     const Targets& targets)
{
    const D3D12_RENDER_TARGET_BLEND_DESC& blend = program.blend;
    const D3D12_VIEWPORT& vp = entry.viewport;
    const D3D12_RECT& sc = entry.scissor;
    const uint64_t width = targets.colorLayout.width, height = targets.colorLayout.height;
    const UINT texel = ColorTexelBytes(targets.colorFormat);
    const bool plain = !blend.BlendEnable && !blend.LogicOpEnable && (blend.RenderTargetWriteMask & 0xF) == 0xF &&
                       (!targets.depth || !program.depthStencil.DepthEnable);
    const bool whole = vp.TopLeftX == 0.0f && vp.TopLeftY == 0.0f && vp.Width == float(width) &&
                       vp.Height == float(height) && sc.left <= 0 && sc.top <= 0 && sc.right >= int64_t(width) &&
                       sc.bottom >= int64_t(height);
    if (!plain || !whole || texel == 0 || !texture.present || texture.format != targets.colorFormat ||
        texture.layout.width != width || texture.layout.height != height)
        return false;
    for (uint64_t y = 0; y < height; ++y)
        std::memcpy(targets.color + y * targets.colorLayout.rowBytes, texture.bytes + y * texture.layout.rowBytes,
                    width * texel);
    return true;
}
} // namespace D3D12Internal::ScreenPass
