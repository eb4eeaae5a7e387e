#pragma once
// What the screen passes' reference behaviours share: the draw's record, the viewport's pixel
// coordinates and the quad over the whole viewport.
#include "RasterCore.h"

namespace D3D12Internal::ScreenPass
{
using namespace Raster;

// The blitter's record and where its exposure lies.
inline constexpr uint32_t kBlitBytes = 96, kExposureAt = 56;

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
} // namespace D3D12Internal::ScreenPass
