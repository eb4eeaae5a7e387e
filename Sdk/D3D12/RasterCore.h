#pragma once
// What the reference behaviours share (Rasterizer.cpp, UIReference.cpp): texel formats,
// texture sampling, the targets a draw writes, and the triangle drawer with its depth test
// and blending. Positions are clip space; each behaviour hands the drawer its own varyings
// and a pixel program that turns them into a colour.
#include "D3D12/BlockFormats.h"
#include "Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace D3D12Internal::Raster
{
inline float Saturate(float value)
{
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}
// std::llround for |value| below 2^52, without the library call: the fraction left by the
// truncation is exact there.
inline int64_t RoundHalfAway(double value)
{
    int64_t whole = int64_t(value);
    const double fraction = value - double(whole);
    if (fraction >= 0.5)
        ++whole;
    else if (fraction <= -0.5)
        --whole;
    return whole;
}
// The 11-11-10 format's channels: unsigned floats with a half's five exponent bits and the
// top `mantissa` bits of its mantissa (6, 6, 5). Below 0 and NaN become 0; past the largest
// value, it.
uint32_t FloatToSmallFloat(float value, int mantissa);
float SmallFloatToFloat(uint32_t bits, int mantissa);
uint32_t PackR11G11B10(const float in[3]);
// Texel bytes of the colour formats the rasteriser reads and writes; 0 for others.
UINT ColorTexelBytes(DXGI_FORMAT format);
// Float targets keep what a shader writes above 1 (the 11-11-10 floats drop what is below 0).
inline bool IsFloatColorFormat(DXGI_FORMAT format)
{
    return uint32_t(format) == 2 || uint32_t(format) == 10 || uint32_t(format) == 26 || uint32_t(format) == 34 ||
           uint32_t(format) == 54;
}
// Bytes of a stored texel of any format with a layout; 0 for block formats and others.
UINT StoredTexelBytes(DXGI_FORMAT format);
// A texel as four floats, sRGB decoded to linear; one-channel formats read (r, 0, 0, 1) or,
// for A8, (0, 0, 0, a).
void ReadColor(DXGI_FORMAT format, const uint8_t* texel, float out[4]);
void WriteColor(DXGI_FORMAT format, const float in[4], uint8_t* texel);
// Four floats in one register: a colour read whole after being written whole does not stall
// the way four separate stores read back by one wide load do.
using FloatQuad = float __attribute__((vector_size(16)));
// ReadColor and WriteColor of one format, chosen once for a draw's many texels.
using TexelReader = FloatQuad (*)(const uint8_t* texel);
using TexelWriter = void (*)(const float in[4], uint8_t* texel);
TexelReader TexelReaderFor(DXGI_FORMAT format);
TexelWriter TexelWriterFor(DXGI_FORMAT format);
float BlendFactor(D3D12_BLEND factor, const float src[4], const float dst[4], int channel);
float BlendOp(D3D12_BLEND_OP op, float source, float dest);
bool Compare(D3D12_COMPARISON_FUNC function, double value, double stored);

// Texture 0 as the pixel shader samples it.
struct TextureSource
{
    const uint8_t* bytes = nullptr;
    SubresourceLayout layout{};
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    TexelReader read = nullptr; // of the format, set with `present`
    UINT texelBytes = 0;
    bool present = false; // false: a null view, every sample (0, 0, 0, 0)
    bool linear = false;
    // A block-compressed texture is read where its blocks lie (`bytes`, rows of blocks
    // `layout.rowBytes` apart), each texel decoded as it is read: keeping decodes of the
    // terrain cache's pages took more memory than the pages themselves. `read` then reads the
    // decoded texel's bytes as a format of the block's channels.
    D3D12BlockFormats::Kind blocks = D3D12BlockFormats::Kind::None;
    UINT blockBytes = 0;
    D3D12_TEXTURE_ADDRESS_MODE address[2] = {D3D12_TEXTURE_ADDRESS_MODE_CLAMP, D3D12_TEXTURE_ADDRESS_MODE_CLAMP};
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
    // The four bytes (red, green, blue, alpha) texel (x, y) of a block texture decodes to.
    void BlockTexel(uint64_t x, uint64_t y, uint8_t out[4]) const
    {
        D3D12BlockFormats::DecodeTexel(blocks, bytes + (y >> 2) * layout.rowBytes + (x >> 2) * blockBytes,
                                       uint32_t((y & 3) * 4 + (x & 3)), out);
    }
    FloatQuad Texel(int64_t x, int64_t y) const
    {
        x = Address(x, layout.width, address[0]);
        y = Address(y, layout.height, address[1]);
        if (x < 0 || y < 0)
        {
            FloatQuad out;
            std::memcpy(&out, border, sizeof(border));
            return out;
        }
        if (blocks != D3D12BlockFormats::Kind::None)
        {
            uint8_t texel[4];
            BlockTexel(uint64_t(x), uint64_t(y), texel);
            return read(texel);
        }
        return read(bytes + uint64_t(y) * layout.rowBytes + uint64_t(x) * texelBytes);
    }
    FloatQuad Sample(float u, float v) const
    {
        if (!present)
            return FloatQuad{0.0f, 0.0f, 0.0f, 0.0f};
        if (std::isnan(u))
            u = 0.0f;
        if (std::isnan(v))
            v = 0.0f;
        // Far-off coordinates stay in range of the integer arithmetic.
        u = std::clamp(u, -65536.0f, 65536.0f);
        v = std::clamp(v, -65536.0f, 65536.0f);
        const float x = u * float(layout.width), y = v * float(layout.height);
        if (!linear)
            return Texel(int64_t(std::floor(x)), int64_t(std::floor(y)));
        const float fx = x - 0.5f, fy = y - 0.5f;
        const int64_t x0 = int64_t(std::floor(fx)), y0 = int64_t(std::floor(fy));
        const float ax = fx - float(x0), ay = fy - float(y0);
        const FloatQuad t00 = Texel(x0, y0), t10 = Texel(x0 + 1, y0), t01 = Texel(x0, y0 + 1),
                        t11 = Texel(x0 + 1, y0 + 1);
        return (t00 * (1 - ax) + t10 * ax) * (1 - ay) + (t01 * (1 - ax) + t11 * ax) * ay;
    }
    void Sample(float u, float v, float out[4]) const
    {
        const FloatQuad sample = Sample(u, v);
        std::memcpy(out, &sample, sizeof(sample));
    }
};

// A volume texture (a colour key's table) as the pixel shader samples it: trilinear between
// texel centres, clamped at the edges.
struct VolumeSource
{
    const uint8_t* bytes = nullptr;
    SubresourceLayout layout{};
    TexelReader read = nullptr;
    UINT texelBytes = 0;
    bool present = false; // false: a null view, every sample (0, 0, 0, 0)

    FloatQuad Texel(int64_t x, int64_t y, int64_t z) const
    {
        x = std::clamp<int64_t>(x, 0, layout.width - 1);
        y = std::clamp<int64_t>(y, 0, layout.height - 1);
        z = std::clamp<int64_t>(z, 0, layout.depth - 1);
        const uint64_t slice = layout.rowBytes * layout.rows;
        return read(bytes + uint64_t(z) * slice + uint64_t(y) * layout.rowBytes + uint64_t(x) * texelBytes);
    }
    // Normalised coordinates, texel centres at (i + 1/2) / size.
    FloatQuad Sample(float u, float v, float w) const
    {
        if (!present)
            return FloatQuad{0.0f, 0.0f, 0.0f, 0.0f};
        const float at[3] = {u, v, w};
        const UINT sizes[3] = {layout.width, layout.height, layout.depth};
        int64_t low[3];
        float fraction[3];
        for (int i = 0; i < 3; ++i)
        {
            const float texel = std::clamp(std::isnan(at[i]) ? 0.0f : at[i], -1.0f, 2.0f) * float(sizes[i]) - 0.5f;
            low[i] = int64_t(std::floor(texel));
            fraction[i] = texel - float(low[i]);
        }
        FloatQuad out = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int corner = 0; corner < 8; ++corner)
        {
            float weight = 1.0f;
            int64_t index[3];
            for (int i = 0; i < 3; ++i)
            {
                const bool high = (corner >> i) & 1;
                index[i] = low[i] + (high ? 1 : 0);
                weight *= high ? fraction[i] : 1.0f - fraction[i];
            }
            if (weight != 0.0f)
                out += Texel(index[0], index[1], index[2]) * weight;
        }
        return out;
    }
};

// Entry `slot` of the pixel shader's texture table as a volume; a null view for anything else.
VolumeSource FindVolume(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, UINT slot);

// A block-compressed subresource read through a view of `format` (of its kind), its texels
// decoded as they are read; false for anything else (BlockKernels.cpp).
bool ReadBlockTexture(Resource& resource, UINT subresource, DXGI_FORMAT format, TextureSource& texture);

// The resource and view of entry `slot` of the pixel shader's texture table; null for none.
Resource* FindTextureView(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, UINT slot,
                          D3D12_SHADER_RESOURCE_VIEW_DESC& view);
// Entry `slot` of the pixel shader's texture table, sampled with its static sampler.
// Slice `arraySlice` of an array view (past the view's slices: a null view).
TextureSource FindTexture(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, UINT slot = 0,
                          UINT arraySlice = 0);

// Render target 0 and the depth target as the draw writes them. A depth-only draw has no
// colour (null), its layout the depth target's.
struct Targets
{
    uint8_t* color = nullptr;
    SubresourceLayout colorLayout{};
    DXGI_FORMAT colorFormat = DXGI_FORMAT_UNKNOWN;
    uint8_t* depth = nullptr;
    SubresourceLayout depthLayout{};
    bool depth24 = false; // D24S8
    bool depth16 = false; // D16; neither: D32
};

// Render target 0 (its view's mip and format) and the depth target, or the depth target alone
// for a draw with no colour target; false when the draw's targets are not ones the path writes.
bool FindTargets(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, UINT targetMip,
                 DXGI_FORMAT targetFormat, Targets& targets);
// Render target `index` alone (no depth) at the mip, read as `targetFormat`: what a behaviour
// that writes more than render target 0 draws its further targets with.
bool FindColorTarget(const D3D12Test::DrawLogEntry& entry, UINT index, UINT targetMip, DXGI_FORMAT targetFormat,
                     Targets& targets);
// Index `i` of the draw: from the index buffer (out of range reads as 0, as D3D12 does) or
// the vertex number itself.
inline uint64_t VertexIndex(const D3D12Test::DrawLogEntry& entry, const uint8_t* indices, uint64_t indexBytes, UINT i)
{
    if (entry.kind != D3D12Test::DrawLogEntry::DrawIndexed)
        return uint64_t(entry.start) + i;
    const bool wide = entry.indexBuffer.Format == DXGI_FORMAT_R32_UINT;
    const uint64_t at = (uint64_t(entry.start) + i) * (wide ? 4 : 2);
    uint32_t index = 0;
    if (indices && at + (wide ? 4 : 2) <= indexBytes)
        std::memcpy(&index, indices + at, wide ? 4 : 2);
    return uint64_t(int64_t(index) + entry.baseVertex);
}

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
    float src[4];
    const bool floatTarget = IsFloatColorFormat(format);
    for (int i = 0; i < 4; ++i)
        src[i] = floatTarget ? color[i] : Saturate(color[i]);
    // An unblended write of every channel does not read the target.
    if (!blend.BlendEnable && (blend.RenderTargetWriteMask & 0xF) == 0xF)
    {
        WriteColor(format, src, texel);
        return;
    }
    float dst[4];
    ReadColor(format, texel, dst);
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

// Two doubles worked lane by lane: the same IEEE arithmetic as two scalars, half the divisions.
using DoublePair = double __attribute__((vector_size(16)));

struct ScreenVertex
{
    int64_t x, y; // 1/256 pixel
    double z;     // depth after the viewport
    double invW;
    DoublePair varyings[kVaryings / 2]; // divided by w (and rounded to float), in pairs
};

constexpr int64_t kSubpixel = 256;
constexpr double kGuardBand = 1 << 20; // pixels; triangles reaching past it are dropped

// Runs band(first, last) over [top, bottom) cut into bands of rows, on the platform's job
// threads when they run (the calling thread helps), else on the calling thread alone. Each row
// is in one band; the bands may run in any order (RasterBands.cpp).
void RunRowBands(int64_t top, int64_t bottom, void (*band)(void* context, int64_t first, int64_t last), void* context);
// The job threads a large batch of triangles is shared among; 1 when none run.
int32_t RasterThreadCount();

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
        const double bottom = std::min<double>(
            {double(targets.colorLayout.height), double(sc.bottom), std::ceil(double(vp.TopLeftY) + vp.Height)});
        m_left = int64_t(left);
        m_top = int64_t(top);
        m_right = int64_t(std::max(left, right));
        m_bottom = int64_t(std::max(top, bottom));
        m_texelBytes = ColorTexelBytes(targets.colorFormat);
        m_readTarget = TexelReaderFor(targets.colorFormat);
        m_writeTarget = TexelWriterFor(targets.colorFormat);
        m_floatTarget = IsFloatColorFormat(targets.colorFormat);
        const D3D12_RENDER_TARGET_BLEND_DESC& blend = program.blend;
        m_overwrites = !blend.BlendEnable && !blend.LogicOpEnable && (blend.RenderTargetWriteMask & 0xF) == 0xF;
        m_straightAlpha = StraightAlpha(blend, m_sourceAlphaFactor);
    }
    // The triangles kept for a batch are drawn before the drawer goes (a held drawer's by
    // DrawHeldDraws).
    ~TriangleDrawer()
    {
        if (!m_held)
            Flush();
    }
    TriangleDrawer(const TriangleDrawer&) = delete;
    TriangleDrawer& operator=(const TriangleDrawer&) = delete;

    // Triangles are set up at once and drawn in batches, in order: each pixel sees the
    // triangles covering it one after the other, whichever thread draws its row.
    void Draw(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
    {
        Triangle t;
        if (ToScreen(a, t.v[0]) && ToScreen(b, t.v[1]) && ToScreen(c, t.v[2]))
            DrawPlaced(t);
    }
    // A corner placed on the screen once for the triangles that share it; false when the
    // triangles with it are dropped (behind the eye or past the guard band).
    bool Place(const RasterVertex& corner, ScreenVertex& out) const { return ToScreen(corner, out); }
    void Draw(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c)
    {
        Triangle t;
        t.v[0] = a;
        t.v[1] = b;
        t.v[2] = c;
        DrawPlaced(t);
    }

    // The triangles wait for DrawHeldDraws, which draws them with other draws' (see HeldDraw).
    void Hold() { m_held = true; }
    uint64_t Pixels() const { return m_pixels; }
    int64_t Top() const { return m_top; }
    int64_t Bottom() const { return m_bottom; }
    // A held drawer's pixels in rows [first, last).
    void DrawHeldRows(int64_t first, int64_t last) const { DrawRows(first, last); }

    // Draws the kept triangles: across the job threads when they cover enough pixels.
    void Flush()
    {
        if (m_triangles.empty())
            return;
        if (m_pixels >= kSharedPixels && m_bottom - m_top > 1 && RasterThreadCount() > 1)
            RunRowBands(m_top, m_bottom, &TriangleDrawer::DrawBand, this);
        else
            DrawRows(m_top, m_bottom);
        m_triangles.clear();
        m_rows.clear();
        m_pixels = 0;
    }

    // Pixels of a batch's bounds from which its rows are shared among the job threads.
    static constexpr uint64_t kSharedPixels = 16384;

private:
    static constexpr size_t kBatchTriangles = 4096;
    static constexpr int64_t kNarrowSpan = 16; // pixels of a triangle's bounds

    struct Triangle
    {
        ScreenVertex v[3];
        int64_t area;
        int64_t bias[3];
        int64_t minX, maxX, minY, maxY;
    };

    // A triangle of placed corners (t.v) set up and kept for the batch.
    void DrawPlaced(Triangle& t)
    {
        if (!Setup(t))
            return;
        m_pixels += uint64_t(t.maxX - t.minX + 1) * uint64_t(t.maxY - t.minY + 1);
        m_triangles.push_back(t);
        m_rows.push_back({t.minY, t.maxY});
        if (m_triangles.size() >= kBatchTriangles && !m_held)
            Flush();
    }

    // What one band of rows keeps while it draws: its last opaque colour and the bytes it gave.
    struct LastWrite
    {
        bool known = false;
        float color[4] = {};
        uint8_t bytes[16] = {};
    };

    static int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
    static int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }
    static int64_t Edge(const ScreenVertex& a, const ScreenVertex& b, int64_t px, int64_t py)
    {
        return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
    }

    bool Setup(Triangle& t) const
    {
        ScreenVertex* v = t.v;
        int64_t area = Edge(v[0], v[1], v[2].x, v[2].y);
        if (area == 0)
            return false;
        // Positive area: clockwise on the screen.
        const bool front = (area > 0) != (m_program.raster.FrontCounterClockwise != 0);
        if ((m_program.raster.CullMode == D3D12_CULL_MODE_BACK && !front) ||
            (m_program.raster.CullMode == D3D12_CULL_MODE_FRONT && front))
            return false;
        if (area < 0)
        {
            std::swap(v[1], v[2]);
            area = -area;
        }
        t.area = area;
        // The pixels whose centres (x + 1/2) lie inside the triangle's bounds.
        t.minX = std::max(m_left, CeilDiv(std::min({v[0].x, v[1].x, v[2].x}) - kSubpixel / 2, kSubpixel));
        t.maxX = std::min(m_right - 1, FloorDiv(std::max({v[0].x, v[1].x, v[2].x}) - kSubpixel / 2, kSubpixel));
        t.minY = std::max(m_top, CeilDiv(std::min({v[0].y, v[1].y, v[2].y}) - kSubpixel / 2, kSubpixel));
        t.maxY = std::min(m_bottom - 1, FloorDiv(std::max({v[0].y, v[1].y, v[2].y}) - kSubpixel / 2, kSubpixel));
        if (t.minX > t.maxX || t.minY > t.maxY)
            return false;
        // Top-left rule: a centre on an edge belongs to the triangle only for top and left edges.
        for (int i = 0; i < 3; ++i)
        {
            const ScreenVertex& from = v[(i + 1) % 3];
            const ScreenVertex& to = v[(i + 2) % 3];
            const bool topEdge = from.y == to.y && to.x > from.x;
            const bool leftEdge = to.y < from.y;
            t.bias[i] = topEdge || leftEdge ? 0 : -1;
        }
        return true;
    }

    static void DrawBand(void* self, int64_t first, int64_t last)
    {
        static_cast<TriangleDrawer*>(self)->DrawRows(first, last);
    }

    // Every kept triangle's pixels in rows [first, last).
    void DrawRows(int64_t first, int64_t last) const
    {
        LastWrite lastWrite;
        // A band passes over the triangles outside it by their rows alone.
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].maxY >= first && m_rows[i].minY < last)
            {
                const Triangle& t = m_triangles[i];
                DrawTriangleRows(t, std::max(first, t.minY), std::min(last - 1, t.maxY), lastWrite);
            }
    }

    // Edge i's value at pixel centres steps by a constant per pixel and per row; the row's
    // pixels inside are where all three are at least their bias, found by exact division.
    void DrawTriangleRows(const Triangle& t, int64_t minY, int64_t maxY, LastWrite& lastWrite) const
    {
        if (minY > maxY)
            return;
        const ScreenVertex* v = t.v;
        const int64_t px = t.minX * kSubpixel + kSubpixel / 2, py = minY * kSubpixel + kSubpixel / 2;
        int64_t row[3] = {Edge(v[1], v[2], px, py), Edge(v[2], v[0], px, py), Edge(v[0], v[1], px, py)};
        int64_t stepX[3], stepY[3];
        for (int i = 0; i < 3; ++i)
        {
            const ScreenVertex& from = v[(i + 1) % 3];
            const ScreenVertex& to = v[(i + 2) % 3];
            stepX[i] = -(to.y - from.y) * kSubpixel;
            stepY[i] = (to.x - from.x) * kSubpixel;
        }
        const int64_t span = t.maxX - t.minX;
        const double area = double(t.area);
        for (int64_t y = minY; y <= maxY; ++y)
        {
            // Pixels k = 0..span of the row: inside edge i while row[i] + bias[i] + k * stepX[i] >= 0.
            int64_t from = 0, to = span;
            if (span < kNarrowSpan)
            {
                // A narrow row: its first and last pixels inside, tested one by one, cost less
                // than the divisions.
                const auto inside = [&](int64_t k) {
                    return row[0] + t.bias[0] + k * stepX[0] >= 0 && row[1] + t.bias[1] + k * stepX[1] >= 0 &&
                           row[2] + t.bias[2] + k * stepX[2] >= 0;
                };
                while (from <= to && !inside(from))
                    ++from;
                while (to >= from && !inside(to))
                    --to;
            }
            for (int i = 0; i < 3 && from <= to && span >= kNarrowSpan; ++i)
            {
                const int64_t start = row[i] + t.bias[i];
                if (stepX[i] == 0)
                {
                    if (start < 0)
                        to = -1;
                }
                else if (stepX[i] > 0)
                    from = std::max(from, start >= 0 ? 0 : CeilDiv(-start, stepX[i]));
                else
                    to = std::min(to, start < 0 ? -1 : FloorDiv(start, -stepX[i]));
            }
            if (from <= to)
            {
                int64_t w[3] = {row[0] + from * stepX[0], row[1] + from * stepX[1], row[2] + from * stepX[2]};
                const DoublePair areas = {area, area};
                for (int64_t k = from; k <= to; ++k)
                {
                    const DoublePair b = DoublePair{double(w[0]), double(w[1])} / areas;
                    Shade(v, b[0], b[1], double(w[2]) / area, t.minX + k, y, lastWrite);
                    w[0] += stepX[0];
                    w[1] += stepX[1];
                    w[2] += stepX[2];
                }
            }
            row[0] += stepY[0];
            row[1] += stepY[1];
            row[2] += stepY[2];
        }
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
        out.x = RoundHalfAway(x * kSubpixel);
        out.y = RoundHalfAway(y * kSubpixel);
        out.z = in.position[2] / w;
        out.invW = 1.0 / w;
        for (uint32_t i = 0; i < kVaryings / 2; ++i)
            out.varyings[i] = DoublePair{0.0, 0.0};
        for (uint32_t i = 0; i < m_varyingCount; ++i)
            out.varyings[i / 2][i % 2] = double(float(in.varyings[i] * out.invW));
        return true;
    }

    void Shade(const ScreenVertex* v, double b0, double b1, double b2, int64_t x, int64_t y, LastWrite& lastWrite) const
    {
        const D3D12_VIEWPORT& vp = m_entry.viewport;
        const double ndcZ = b0 * v[0].z + b1 * v[1].z + b2 * v[2].z;
        if (m_program.raster.DepthClipEnable && (ndcZ < 0.0 || ndcZ > 1.0))
            return;
        const double depth =
            std::clamp(vp.MinDepth + ndcZ * (double(vp.MaxDepth) - vp.MinDepth),
                       double(std::min(vp.MinDepth, vp.MaxDepth)), double(std::max(vp.MinDepth, vp.MaxDepth)));
        if (m_targets.depth && m_program.depthStencil.DepthEnable && !DepthPasses(depth, x, y))
            return;
        // Depth alone: the depth test has written what the draw leaves.
        if (!m_targets.color)
            return;
        const double invW = b0 * v[0].invW + b1 * v[1].invW + b2 * v[2].invW;
        float varyings[kVaryings];
        const DoublePair p0 = {b0, b0}, p1 = {b1, b1}, p2 = {b2, b2}, w = {invW, invW};
        // Whole fours stored at once (pixel programs read them as one), then the pairs left.
        const uint32_t quads = m_varyingCount / 4, pairs = 2 * quads + (m_varyingCount % 4 + 1) / 2;
        for (uint32_t i = 0; i < quads; ++i)
        {
            const DoublePair* a = v[0].varyings + 2 * i;
            const DoublePair* b = v[1].varyings + 2 * i;
            const DoublePair* c = v[2].varyings + 2 * i;
            const DoublePair low = (p0 * a[0] + p1 * b[0] + p2 * c[0]) / w;
            const DoublePair high = (p0 * a[1] + p1 * b[1] + p2 * c[1]) / w;
            const FloatQuad four = {float(low[0]), float(low[1]), float(high[0]), float(high[1])};
            std::memcpy(varyings + 4 * i, &four, sizeof(four));
        }
        for (uint32_t i = 2 * quads; i < pairs; ++i)
        {
            const DoublePair value = (p0 * v[0].varyings[i] + p1 * v[1].varyings[i] + p2 * v[2].varyings[i]) / w;
            varyings[2 * i] = float(value[0]);
            varyings[2 * i + 1] = float(value[1]);
        }
        float color[4];
        if (!m_pixel.Shade(varyings, x, y, color))
            return;
        WritePixel(color, x, y, lastWrite);
    }

    bool DepthPasses(double depth, int64_t x, int64_t y) const
    {
        const bool write = m_program.depthStencil.DepthWriteMask == D3D12_DEPTH_WRITE_MASK_ALL;
        if (m_targets.depth16)
        {
            uint8_t* texel = m_targets.depth + uint64_t(y) * m_targets.depthLayout.rowBytes + uint64_t(x) * 2;
            uint16_t stored;
            std::memcpy(&stored, texel, 2);
            const uint32_t value = uint32_t(RoundHalfAway(std::clamp(depth, 0.0, 1.0) * 0xFFFF));
            if (!Compare(m_program.depthStencil.DepthFunc, value, uint32_t(stored)))
                return false;
            if (write)
            {
                stored = uint16_t(value);
                std::memcpy(texel, &stored, 2);
            }
            return true;
        }
        uint8_t* texel = m_targets.depth + uint64_t(y) * m_targets.depthLayout.rowBytes + uint64_t(x) * 4;
        if (m_targets.depth24)
        {
            uint32_t stored;
            std::memcpy(&stored, texel, 4);
            const uint32_t value = uint32_t(RoundHalfAway(std::clamp(depth, 0.0, 1.0) * 0xFFFFFF));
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

    void WritePixel(const float color[4], int64_t x, int64_t y, LastWrite& last) const
    {
        uint8_t* texel = m_targets.color + uint64_t(y) * m_targets.colorLayout.rowBytes + uint64_t(x) * m_texelBytes;
        // An opaque write of the colour before costs a copy of its bytes.
        if (m_overwrites && last.known && std::memcmp(color, last.color, sizeof(last.color)) == 0)
        {
            std::memcpy(texel, last.bytes, m_texelBytes);
            return;
        }
        if (m_straightAlpha && !m_floatTarget)
        {
            BlendStraightAlpha(color, texel);
            return;
        }
        if (!m_overwrites)
        {
            BlendInto(m_program.blend, m_targets.colorFormat, color, texel);
            return;
        }
        float src[4];
        for (int i = 0; i < 4; ++i)
            src[i] = m_floatTarget ? color[i] : Saturate(color[i]);
        m_writeTarget(src, texel);
        std::memcpy(last.color, color, sizeof(last.color));
        std::memcpy(last.bytes, texel, m_texelBytes);
        last.known = true;
    }

    // The usual see-through blend, colour times its alpha over the target times one minus it,
    // with every channel written: BlendInto's arithmetic without its choices per texel.
    // `sourceAlpha` tells the source alpha's factor (1, 0 or the alpha itself: -1).
    static bool StraightAlpha(const D3D12_RENDER_TARGET_BLEND_DESC& blend, float& sourceAlpha)
    {
        if (!blend.BlendEnable || blend.LogicOpEnable || (blend.RenderTargetWriteMask & 0xF) != 0xF ||
            blend.SrcBlend != D3D12_BLEND_SRC_ALPHA || blend.DestBlend != D3D12_BLEND_INV_SRC_ALPHA ||
            blend.BlendOp != D3D12_BLEND_OP_ADD || blend.DestBlendAlpha != D3D12_BLEND_INV_SRC_ALPHA ||
            blend.BlendOpAlpha != D3D12_BLEND_OP_ADD)
            return false;
        switch (blend.SrcBlendAlpha)
        {
        case D3D12_BLEND_ONE:
            sourceAlpha = 1.0f;
            return true;
        case D3D12_BLEND_ZERO:
            sourceAlpha = 0.0f;
            return true;
        case D3D12_BLEND_SRC_ALPHA:
            sourceAlpha = -1.0f;
            return true;
        default:
            return false;
        }
    }
    void BlendStraightAlpha(const float color[4], uint8_t* texel) const
    {
        FloatQuad src;
        for (int i = 0; i < 4; ++i)
            src[i] = Saturate(color[i]);
        const FloatQuad dst = m_readTarget(texel);
        const float sf = src[3], df = 1.0f - src[3];
        const float alpha = src[3] * (m_sourceAlphaFactor < 0.0f ? sf : m_sourceAlphaFactor) + dst[3] * df;
        FloatQuad out = src * sf + dst * df;
        out[3] = alpha;
        float written[4];
        std::memcpy(written, &out, sizeof(out));
        m_writeTarget(written, texel);
    }

    const RasterProgram& m_program;
    const D3D12Test::DrawLogEntry& m_entry;
    const Targets& m_targets;
    const PixelProgram& m_pixel;
    uint32_t m_varyingCount;
    int64_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0; // pixels that may be written
    UINT m_texelBytes = 0;
    TexelReader m_readTarget = nullptr;
    TexelWriter m_writeTarget = nullptr;
    bool m_floatTarget = false;
    // Unblended writes of every channel: the texel is the colour alone.
    bool m_overwrites = false;
    bool m_straightAlpha = false;
    float m_sourceAlphaFactor = 1.0f;
    struct Rows
    {
        int64_t minY, maxY;
    };
    std::vector<Triangle> m_triangles;
    std::vector<Rows> m_rows; // each kept triangle's, for the bands to look through
    uint64_t m_pixels = 0;    // of the kept triangles' bounds
    bool m_held = false;
};

// A draw whose triangles wait, with those of the draws after it into the same targets, to be
// drawn together: many small draws (the UI's) then share their rows among the job threads as
// one large draw does, and each pixel still sees the draws in their order.
class HeldDraw
{
public:
    virtual ~HeldDraw() = default;
    virtual const TriangleDrawer& Drawer() const = 0;
    virtual const Targets& DrawTargets() const = 0;
};

// What a held draw keeps: copies of the draw and its targets, the parts its pixel program
// reads (the program among them), and the drawer over them.
template <class Parts> class KeptDraw final : public HeldDraw
{
public:
    KeptDraw(const D3D12Test::DrawLogEntry& entry, const Targets& targets) : m_entry(entry), m_targets(targets) {}

    Parts parts;

    TriangleDrawer& Start(const RasterProgram& program, const PixelProgram& pixels, uint32_t varyingCount)
    {
        m_drawer.emplace(program, m_entry, m_targets, pixels, varyingCount);
        m_drawer->Hold();
        return *m_drawer;
    }
    const TriangleDrawer& Drawer() const override { return *m_drawer; }
    const Targets& DrawTargets() const override { return m_targets; }

private:
    D3D12Test::DrawLogEntry m_entry;
    Targets m_targets;
    std::optional<TriangleDrawer> m_drawer;
};

// Keeps a started draw after the held ones (drawn first when their targets differ), and the
// program it draws with until then (RasterBands.cpp).
void HoldDraw(std::unique_ptr<HeldDraw> draw, std::shared_ptr<const RasterProgram> program);
// Draws the held draws in their order and lets them go: at the end of a run of draws, and
// before any draw that is not held.
void DrawHeldDraws();
} // namespace D3D12Internal::Raster
