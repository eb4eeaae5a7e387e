#pragma once
// What the reference behaviours share (Rasterizer.cpp, UIReference.cpp): texel formats,
// texture sampling, the targets a draw writes, and the triangle drawer with its depth test
// and blending. Positions are clip space; each behaviour hands the drawer its own varyings
// and a pixel program that turns them into a colour.
#include "Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace D3D12Internal::Raster
{
float Saturate(float value);
// Texel bytes of the colour formats the rasteriser reads and writes; 0 for others.
UINT ColorTexelBytes(DXGI_FORMAT format);
// Bytes of a stored texel of any format with a layout; 0 for block formats and others.
UINT StoredTexelBytes(DXGI_FORMAT format);
// A texel as four floats, sRGB decoded to linear; one-channel formats read (r, 0, 0, 1) or,
// for A8, (0, 0, 0, a).
void ReadColor(DXGI_FORMAT format, const uint8_t* texel, float out[4]);
void WriteColor(DXGI_FORMAT format, const float in[4], uint8_t* texel);
float BlendFactor(D3D12_BLEND factor, const float src[4], const float dst[4], int channel);
float BlendOp(D3D12_BLEND_OP op, float source, float dest);
bool Compare(D3D12_COMPARISON_FUNC function, double value, double stored);

// Texture 0 as the pixel shader samples it.
struct TextureSource
{
    const uint8_t* bytes = nullptr;
    SubresourceLayout layout{};
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    bool present = false; // false: a null view, every sample (0, 0, 0, 0)
    bool linear = false;
    D3D12_TEXTURE_ADDRESS_MODE address[2] = {D3D12_TEXTURE_ADDRESS_MODE_CLAMP,
                                             D3D12_TEXTURE_ADDRESS_MODE_CLAMP};
    float border[4] = {};

    // Addressing of an integer coordinate; -1 for the border.
    static int64_t Address(int64_t i, int64_t size, D3D12_TEXTURE_ADDRESS_MODE mode)
    {
        switch (mode)
        {
        case D3D12_TEXTURE_ADDRESS_MODE_WRAP:
            return ((i % size) + size) % size;
        case D3D12_TEXTURE_ADDRESS_MODE_MIRROR:
        {
            const int64_t period = ((i % (2 * size)) + 2 * size) % (2 * size);
            return period < size ? period : 2 * size - 1 - period;
        }
        case D3D12_TEXTURE_ADDRESS_MODE_MIRROR_ONCE:
            return std::clamp<int64_t>(i < 0 ? -1 - i : i, 0, size - 1);
        case D3D12_TEXTURE_ADDRESS_MODE_BORDER:
            return i < 0 || i >= size ? -1 : i;
        default:
            return std::clamp<int64_t>(i, 0, size - 1);
        }
    }
    void Texel(int64_t x, int64_t y, float out[4]) const
    {
        x = Address(x, layout.width, address[0]);
        y = Address(y, layout.height, address[1]);
        if (x < 0 || y < 0)
        {
            std::memcpy(out, border, sizeof(border));
            return;
        }
        ReadColor(format, bytes + uint64_t(y) * layout.rowBytes + uint64_t(x) * ColorTexelBytes(format), out);
    }
    void Sample(float u, float v, float out[4]) const
    {
        if (!present)
        {
            out[0] = out[1] = out[2] = out[3] = 0.0f;
            return;
        }
        if (std::isnan(u))
            u = 0.0f;
        if (std::isnan(v))
            v = 0.0f;
        // Far-off coordinates stay in range of the integer arithmetic.
        u = std::clamp(u, -65536.0f, 65536.0f);
        v = std::clamp(v, -65536.0f, 65536.0f);
        const float x = u * float(layout.width), y = v * float(layout.height);
        if (!linear)
        {
            Texel(int64_t(std::floor(x)), int64_t(std::floor(y)), out);
            return;
        }
        const float fx = x - 0.5f, fy = y - 0.5f;
        const int64_t x0 = int64_t(std::floor(fx)), y0 = int64_t(std::floor(fy));
        const float ax = fx - float(x0), ay = fy - float(y0);
        float t00[4], t10[4], t01[4], t11[4];
        Texel(x0, y0, t00);
        Texel(x0 + 1, y0, t10);
        Texel(x0, y0 + 1, t01);
        Texel(x0 + 1, y0 + 1, t11);
        for (int i = 0; i < 4; ++i)
            out[i] = (t00[i] * (1 - ax) + t10[i] * ax) * (1 - ay) + (t01[i] * (1 - ax) + t11[i] * ax) * ay;
    }
};

// Entry `slot` of the pixel shader's texture table, sampled with its static sampler.
// Slice `arraySlice` of an array view (past the view's slices: a null view).
TextureSource FindTexture(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, UINT slot = 0,
                          UINT arraySlice = 0);

// Render target 0 and the depth target as the draw writes them.
struct Targets
{
    uint8_t* color = nullptr;
    SubresourceLayout colorLayout{};
    DXGI_FORMAT colorFormat = DXGI_FORMAT_UNKNOWN;
    uint8_t* depth = nullptr;
    SubresourceLayout depthLayout{};
    bool depth24 = false; // D24S8, else D32
};

// Render target 0 (its view's mip and format) and the depth target; false when the draw's
// targets are not ones the path writes.
bool FindTargets(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, UINT targetMip,
                 DXGI_FORMAT targetFormat, Targets& targets);
// Index `i` of the draw: from the index buffer (out of range reads as 0, as D3D12 does) or
// the vertex number itself.
uint64_t VertexIndex(const D3D12Test::DrawLogEntry& entry, const uint8_t* indices, uint64_t indexBytes,
                     UINT i);
// The bytes behind a GPU address (resource id in the high half) and how many of them a view
// of `size` bytes may read.
const uint8_t* BufferBytes(D3D12_GPU_VIRTUAL_ADDRESS address, uint64_t size, uint64_t& available);

// A vertex element as four floats, missing components (0, 0, 0, 1); false for a format the
// rasteriser does not read.
bool ReadElement(DXGI_FORMAT format, const uint8_t* bytes, float out[4]);

// The draw's bound vertex buffer (slot 0) as the input assembler reads it.
struct VertexBytes
{
    const uint8_t* bytes = nullptr;
    uint64_t size = 0;
    UINT stride = 0;

    void Bind(const D3D12Test::DrawLogEntry& entry)
    {
        bytes = BufferBytes(entry.vertexBuffer.BufferLocation, entry.vertexBuffer.SizeInBytes, size);
        stride = entry.vertexBuffer.StrideInBytes;
    }
    // The 16 bytes of an element of vertex `index`; bytes past the view read as zero.
    void Copy(const RasterElement& element, uint64_t index, uint8_t out[16]) const
    {
        std::memset(out, 0, 16);
        const uint64_t at = index * stride + element.offset;
        if (bytes && at < size)
            std::memcpy(out, bytes + at, std::min<uint64_t>(16, size - at));
    }
};

// A shaded colour written into a target texel through the blend state.
inline void BlendInto(const D3D12_RENDER_TARGET_BLEND_DESC& blend, DXGI_FORMAT format, const float color[4],
                      uint8_t* texel)
{
    float dst[4];
    ReadColor(format, texel, dst);
    float src[4];
    const bool floatTarget = uint32_t(format) == 2 || uint32_t(format) == 10;
    for (int i = 0; i < 4; ++i)
        src[i] = floatTarget ? color[i] : Saturate(color[i]);
    float out[4];
    if (blend.BlendEnable)
    {
        for (int i = 0; i < 4; ++i)
        {
            const bool alpha = i == 3;
            const float sf = BlendFactor(alpha ? blend.SrcBlendAlpha : blend.SrcBlend, src, dst, i);
            const float df = BlendFactor(alpha ? blend.DestBlendAlpha : blend.DestBlend, src, dst, i);
            const D3D12_BLEND_OP op = alpha ? blend.BlendOpAlpha : blend.BlendOp;
            out[i] = op == D3D12_BLEND_OP_MIN || op == D3D12_BLEND_OP_MAX ? BlendOp(op, src[i], dst[i])
                                                                         : BlendOp(op, src[i] * sf, dst[i] * df);
        }
    }
    else
        std::memcpy(out, src, sizeof(out));
    for (int i = 0; i < 4; ++i)
        if ((blend.RenderTargetWriteMask & (1u << i)) == 0)
            out[i] = dst[i];
    WriteColor(format, out, texel);
}

// The corner numbers of each triangle of a triangle list or strip draw, for every instance
// alike; every other triangle of a strip is turned so the strip keeps its winding.
template <typename Visit> void ForEachTriangle(const D3D12Test::DrawLogEntry& entry, Visit&& visit)
{
    const bool strip = entry.topology == D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP;
    const UINT triangles = strip ? (entry.count >= 3 ? entry.count - 2 : 0) : entry.count / 3;
    for (UINT instance = 0; instance < entry.instanceCount; ++instance)
        for (UINT t = 0; t < triangles; ++t)
        {
            UINT corners[3] = {strip ? t : 3 * t, strip ? t + 1 : 3 * t + 1, strip ? t + 2 : 3 * t + 2};
            if (strip && (t & 1))
                std::swap(corners[0], corners[1]);
            visit(corners);
        }
}

constexpr uint32_t kVaryings = 8;

struct RasterVertex
{
    float position[4]; // clip space
    float varyings[kVaryings];
};

// A behaviour's pixel shader: the colour of pixel (x, y) from its interpolated varyings;
// false discards the pixel.
class PixelProgram
{
public:
    virtual bool Shade(const float* varyings, int64_t x, int64_t y, float out[4]) const = 0;

protected:
    ~PixelProgram() = default;
};

struct ScreenVertex
{
    int64_t x, y; // 1/256 pixel
    double z;     // depth after the viewport
    double invW;
    float varyings[kVaryings]; // divided by w
};

constexpr int64_t kSubpixel = 256;
constexpr double kGuardBand = 1 << 20; // pixels; triangles reaching past it are dropped

class TriangleDrawer
{
public:
    TriangleDrawer(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Targets& targets,
                   const PixelProgram& pixel, uint32_t varyingCount)
        : m_program(program), m_entry(entry), m_targets(targets), m_pixel(pixel),
          m_varyingCount(std::min(varyingCount, kVaryings))
    {
        const D3D12_VIEWPORT& vp = entry.viewport;
        const D3D12_RECT& sc = entry.scissor;
        const double left = std::max<double>({0.0, double(sc.left), std::floor(vp.TopLeftX)});
        const double top = std::max<double>({0.0, double(sc.top), std::floor(vp.TopLeftY)});
        const double right = std::min<double>(
            {double(targets.colorLayout.width), double(sc.right), std::ceil(double(vp.TopLeftX) + vp.Width)});
        const double bottom = std::min<double>({double(targets.colorLayout.height), double(sc.bottom),
                                                std::ceil(double(vp.TopLeftY) + vp.Height)});
        m_left = int64_t(left);
        m_top = int64_t(top);
        m_right = int64_t(std::max(left, right));
        m_bottom = int64_t(std::max(top, bottom));
        m_texelBytes = ColorTexelBytes(targets.colorFormat);
        const D3D12_RENDER_TARGET_BLEND_DESC& blend = program.blend;
        m_overwrites = !blend.BlendEnable && !blend.LogicOpEnable && (blend.RenderTargetWriteMask & 0xF) == 0xF;
    }

    void Draw(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
    {
        ScreenVertex v[3];
        if (!ToScreen(a, v[0]) || !ToScreen(b, v[1]) || !ToScreen(c, v[2]))
            return;
        int64_t area = Edge(v[0], v[1], v[2].x, v[2].y);
        if (area == 0)
            return;
        // Positive area: clockwise on the screen.
        const bool front = (area > 0) != (m_program.raster.FrontCounterClockwise != 0);
        if ((m_program.raster.CullMode == D3D12_CULL_MODE_BACK && !front) ||
            (m_program.raster.CullMode == D3D12_CULL_MODE_FRONT && front))
            return;
        if (area < 0)
        {
            std::swap(v[1], v[2]);
            area = -area;
        }
        // The pixels whose centres (x + 1/2) lie inside the triangle's bounds.
        const int64_t minX = std::max(m_left, CeilDiv(std::min({v[0].x, v[1].x, v[2].x}) - kSubpixel / 2, kSubpixel));
        const int64_t maxX =
            std::min(m_right - 1, FloorDiv(std::max({v[0].x, v[1].x, v[2].x}) - kSubpixel / 2, kSubpixel));
        const int64_t minY = std::max(m_top, CeilDiv(std::min({v[0].y, v[1].y, v[2].y}) - kSubpixel / 2, kSubpixel));
        const int64_t maxY =
            std::min(m_bottom - 1, FloorDiv(std::max({v[0].y, v[1].y, v[2].y}) - kSubpixel / 2, kSubpixel));
        // Top-left rule: a centre on an edge belongs to the triangle only for top and left edges.
        int64_t bias[3];
        for (int i = 0; i < 3; ++i)
        {
            const ScreenVertex& from = v[(i + 1) % 3];
            const ScreenVertex& to = v[(i + 2) % 3];
            const bool topEdge = from.y == to.y && to.x > from.x;
            const bool leftEdge = to.y < from.y;
            bias[i] = topEdge || leftEdge ? 0 : -1;
        }
        for (int64_t y = minY; y <= maxY; ++y)
        {
            const int64_t py = y * kSubpixel + kSubpixel / 2;
            for (int64_t x = minX; x <= maxX; ++x)
            {
                const int64_t px = x * kSubpixel + kSubpixel / 2;
                const int64_t w0 = Edge(v[1], v[2], px, py), w1 = Edge(v[2], v[0], px, py),
                              w2 = Edge(v[0], v[1], px, py);
                if (w0 + bias[0] < 0 || w1 + bias[1] < 0 || w2 + bias[2] < 0)
                    continue;
                Shade(v, double(w0) / double(area), double(w1) / double(area), double(w2) / double(area), x,
                      y);
            }
        }
    }

private:
    static int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
    static int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }
    static int64_t Edge(const ScreenVertex& a, const ScreenVertex& b, int64_t px, int64_t py)
    {
        return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
    }

    bool ToScreen(const RasterVertex& in, ScreenVertex& out) const
    {
        const double w = in.position[3];
        if (!(w > 0.0))
            return false;
        const D3D12_VIEWPORT& vp = m_entry.viewport;
        const double x = vp.TopLeftX + (in.position[0] / w + 1.0) * 0.5 * vp.Width;
        const double y = vp.TopLeftY + (1.0 - in.position[1] / w) * 0.5 * vp.Height;
        if (!(std::fabs(x) < kGuardBand) || !(std::fabs(y) < kGuardBand))
            return false;
        out.x = std::llround(x * kSubpixel);
        out.y = std::llround(y * kSubpixel);
        out.z = in.position[2] / w;
        out.invW = 1.0 / w;
        for (uint32_t i = 0; i < m_varyingCount; ++i)
            out.varyings[i] = float(in.varyings[i] * out.invW);
        return true;
    }

    void Shade(const ScreenVertex* v, double b0, double b1, double b2, int64_t x, int64_t y)
    {
        const D3D12_VIEWPORT& vp = m_entry.viewport;
        const double ndcZ = b0 * v[0].z + b1 * v[1].z + b2 * v[2].z;
        if (m_program.raster.DepthClipEnable && (ndcZ < 0.0 || ndcZ > 1.0))
            return;
        const double depth = std::clamp(vp.MinDepth + ndcZ * (double(vp.MaxDepth) - vp.MinDepth),
                                        double(std::min(vp.MinDepth, vp.MaxDepth)),
                                        double(std::max(vp.MinDepth, vp.MaxDepth)));
        if (m_targets.depth && m_program.depthStencil.DepthEnable && !DepthPasses(depth, x, y))
            return;
        const double invW = b0 * v[0].invW + b1 * v[1].invW + b2 * v[2].invW;
        float varyings[kVaryings];
        for (uint32_t i = 0; i < m_varyingCount; ++i)
            varyings[i] =
                float((b0 * v[0].varyings[i] + b1 * v[1].varyings[i] + b2 * v[2].varyings[i]) / invW);
        float color[4];
        if (!m_pixel.Shade(varyings, x, y, color))
            return;
        WritePixel(color, x, y);
    }

    bool DepthPasses(double depth, int64_t x, int64_t y)
    {
        uint8_t* texel = m_targets.depth + uint64_t(y) * m_targets.depthLayout.rowBytes + uint64_t(x) * 4;
        const bool write = m_program.depthStencil.DepthWriteMask == D3D12_DEPTH_WRITE_MASK_ALL;
        if (m_targets.depth24)
        {
            uint32_t stored;
            std::memcpy(&stored, texel, 4);
            const uint32_t value = uint32_t(std::lround(std::clamp(depth, 0.0, 1.0) * 0xFFFFFF));
            if (!Compare(m_program.depthStencil.DepthFunc, value, stored & 0xFFFFFFu))
                return false;
            if (write)
            {
                stored = (stored & 0xFF000000u) | value;
                std::memcpy(texel, &stored, 4);
            }
            return true;
        }
        float stored;
        std::memcpy(&stored, texel, 4);
        const float value = float(depth);
        if (!Compare(m_program.depthStencil.DepthFunc, value, stored))
            return false;
        if (write)
            std::memcpy(texel, &value, 4);
        return true;
    }

    void WritePixel(const float color[4], int64_t x, int64_t y)
    {
        uint8_t* texel = m_targets.color + uint64_t(y) * m_targets.colorLayout.rowBytes + uint64_t(x) * m_texelBytes;
        if (!m_overwrites)
        {
            BlendInto(m_program.blend, m_targets.colorFormat, color, texel);
            return;
        }
        // An opaque write of the colour before costs a copy of its bytes.
        if (!m_lastKnown || std::memcmp(color, m_lastColor, sizeof(m_lastColor)) != 0)
        {
            BlendInto(m_program.blend, m_targets.colorFormat, color, texel);
            std::memcpy(m_lastColor, color, sizeof(m_lastColor));
            std::memcpy(m_lastBytes, texel, m_texelBytes);
            m_lastKnown = true;
            return;
        }
        std::memcpy(texel, m_lastBytes, m_texelBytes);
    }

    const RasterProgram& m_program;
    const D3D12Test::DrawLogEntry& m_entry;
    const Targets& m_targets;
    const PixelProgram& m_pixel;
    uint32_t m_varyingCount;
    int64_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0; // pixels that may be written
    UINT m_texelBytes = 0;
    // Unblended writes of every channel: the texel is the colour alone.
    bool m_overwrites = false;
    bool m_lastKnown = false;
    float m_lastColor[4] = {};
    uint8_t m_lastBytes[16] = {};
};
} // namespace D3D12Internal::Raster
