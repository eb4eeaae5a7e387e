// The reference rasteriser (see Rasterizer.h): a reference path for two stand-in programs, not
// a shader model. Plain and slow on purpose; only pipelines of the reference pair reach it.
#include "Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <unordered_map>

namespace D3D12Internal
{
namespace
{
struct Registry
{
    std::mutex lock;
    std::unordered_map<ID3D12PipelineState*, std::shared_ptr<const RasterProgram>> programs;
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

std::shared_ptr<const RasterProgram> FindProgram(ID3D12PipelineState* pipeline)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto found = registry.programs.find(pipeline);
    return found == registry.programs.end() ? nullptr : found->second;
}

// The slot-0 element of a semantic, with appended offsets resolved.
RasterElement FindElement(const D3D12_INPUT_LAYOUT_DESC& layout, const char* semantic, UINT index)
{
    UINT next = 0;
    for (UINT i = 0; i < layout.NumElements; ++i)
    {
        const D3D12_INPUT_ELEMENT_DESC& element = layout.pInputElementDescs[i];
        if (element.InputSlot != 0)
            continue;
        uint32_t bytes = 0, blockWidth = 0, blockHeight = 0;
        DXGIFormatElement(element.Format, bytes, blockWidth, blockHeight);
        const UINT offset = element.AlignedByteOffset == D3D12_APPEND_ALIGNED_ELEMENT ? next : element.AlignedByteOffset;
        next = offset + bytes;
        if (element.SemanticName && element.SemanticIndex == index && strcasecmp(element.SemanticName, semantic) == 0)
            return {offset, element.Format};
    }
    return {};
}

float DecodeSrgb(float value)
{
    return value <= 0.04045f ? value / 12.92f : std::pow((value + 0.055f) / 1.055f, 2.4f);
}

float EncodeSrgb(float value)
{
    return value <= 0.0031308f ? value * 12.92f : 1.055f * std::pow(value, 1.0f / 2.4f) - 0.055f;
}

float Saturate(float value)
{
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

uint32_t ToUnorm(float value, uint32_t maximum)
{
    return uint32_t(std::floor(Saturate(value) * float(maximum) + 0.5f));
}

bool IsSrgbFormat(DXGI_FORMAT format)
{
    return uint32_t(format) == 29 || uint32_t(format) == 91;
}

// Texel bytes of the colour formats the rasteriser reads and writes; 0 for others.
UINT ColorTexelBytes(DXGI_FORMAT format)
{
    switch (uint32_t(format))
    {
    case 2:
        return 16;
    case 10:
        return 8;
    case 24:
    case 28:
    case 29:
    case 87:
    case 91:
        return 4;
    default:
        return 0;
    }
}

// Bytes of a stored texel of any format with a layout (typeless resources viewed as one of the
// formats above included); 0 for block formats and formats without a layout.
UINT StoredTexelBytes(DXGI_FORMAT format)
{
    uint32_t bytes = 0, blockWidth = 0, blockHeight = 0;
    if (!DXGIFormatElement(format, bytes, blockWidth, blockHeight) || blockWidth != 1 || blockHeight != 1)
        return 0;
    return bytes;
}

// A texel as four floats, sRGB decoded to linear.
void ReadColor(DXGI_FORMAT format, const uint8_t* texel, float out[4])
{
    switch (uint32_t(format))
    {
    case 2:
        std::memcpy(out, texel, 16);
        return;
    case 10:
        for (int i = 0; i < 4; ++i)
        {
            uint16_t half;
            std::memcpy(&half, texel + 2 * i, 2);
            out[i] = HalfToFloat(half);
        }
        return;
    case 24:
    {
        uint32_t bits;
        std::memcpy(&bits, texel, 4);
        out[0] = float(bits & 0x3FF) / 1023.0f;
        out[1] = float((bits >> 10) & 0x3FF) / 1023.0f;
        out[2] = float((bits >> 20) & 0x3FF) / 1023.0f;
        out[3] = float(bits >> 30) / 3.0f;
        return;
    }
    case 87:
    case 91:
        out[0] = texel[2] / 255.0f;
        out[1] = texel[1] / 255.0f;
        out[2] = texel[0] / 255.0f;
        out[3] = texel[3] / 255.0f;
        break;
    default: // 28, 29
        for (int i = 0; i < 4; ++i)
            out[i] = texel[i] / 255.0f;
        break;
    }
    if (IsSrgbFormat(format))
        for (int i = 0; i < 3; ++i)
            out[i] = DecodeSrgb(out[i]);
}

void WriteColor(DXGI_FORMAT format, const float in[4], uint8_t* texel)
{
    switch (uint32_t(format))
    {
    case 2:
        std::memcpy(texel, in, 16);
        return;
    case 10:
        for (int i = 0; i < 4; ++i)
        {
            const uint16_t half = FloatToHalf(in[i]);
            std::memcpy(texel + 2 * i, &half, 2);
        }
        return;
    case 24:
    {
        const uint32_t bits = ToUnorm(in[0], 1023) | ToUnorm(in[1], 1023) << 10 | ToUnorm(in[2], 1023) << 20 |
                              ToUnorm(in[3], 3) << 30;
        std::memcpy(texel, &bits, 4);
        return;
    }
    default:
        break;
    }
    float c[4] = {in[0], in[1], in[2], in[3]};
    if (IsSrgbFormat(format))
        for (int i = 0; i < 3; ++i)
            c[i] = EncodeSrgb(Saturate(c[i]));
    const bool bgra = uint32_t(format) == 87 || uint32_t(format) == 91;
    texel[0] = uint8_t(ToUnorm(c[bgra ? 2 : 0], 255));
    texel[1] = uint8_t(ToUnorm(c[1], 255));
    texel[2] = uint8_t(ToUnorm(c[bgra ? 0 : 2], 255));
    texel[3] = uint8_t(ToUnorm(c[3], 255));
}

// A vertex element as four floats, missing components (0, 0, 0, 1); false for a format the
// rasteriser does not read.
bool ReadElement(DXGI_FORMAT format, const uint8_t* bytes, float out[4])
{
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    switch (uint32_t(format))
    {
    case 2:
        std::memcpy(out, bytes, 16);
        return true;
    case 6:
        std::memcpy(out, bytes, 12);
        return true;
    case 16:
        std::memcpy(out, bytes, 8);
        return true;
    case 41:
        std::memcpy(out, bytes, 4);
        return true;
    case 10:
    case 34:
        for (int i = 0; i < (uint32_t(format) == 10 ? 4 : 2); ++i)
        {
            uint16_t half;
            std::memcpy(&half, bytes + 2 * i, 2);
            out[i] = HalfToFloat(half);
        }
        return true;
    case 28:
    case 87:
        ReadColor(format, bytes, out);
        return true;
    default:
        return false;
    }
}

struct Vertex
{
    float position[4];
    float color[4];
    float texcoord[2];
};

// The input assembler: vertex `index` of the bound buffer; bytes past the view read as zero.
struct VertexSource
{
    const RasterProgram& program;
    const uint8_t* bytes = nullptr;
    uint64_t size = 0;
    UINT stride = 0;

    bool Fetch(uint64_t index, Vertex& out) const
    {
        float value[4];
        if (!Element(program.position, index, value))
            return false;
        std::memcpy(out.position, value, sizeof(out.position));
        out.color[0] = out.color[1] = out.color[2] = out.color[3] = 1.0f;
        if (program.color.format != DXGI_FORMAT_UNKNOWN && !Element(program.color, index, out.color))
            return false;
        out.texcoord[0] = out.texcoord[1] = 0.0f;
        if (program.texcoord.format != DXGI_FORMAT_UNKNOWN)
        {
            if (!Element(program.texcoord, index, value))
                return false;
            out.texcoord[0] = value[0];
            out.texcoord[1] = value[1];
        }
        return true;
    }
    bool Element(const RasterElement& element, uint64_t index, float out[4]) const
    {
        uint8_t zeros[16] = {};
        const uint64_t at = index * stride + element.offset;
        const uint8_t* source = at + 16 <= size ? bytes + at : zeros;
        if (source == zeros && at < size)
            std::memcpy(zeros, bytes + at, size - at);
        return ReadElement(element.format, source, out);
    }
};

// Texture 0 as the pixel shader samples it.
struct TextureSource
{
    const uint8_t* bytes = nullptr;
    SubresourceLayout layout{};
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    bool present = false; // false: a null view, every sample (0, 0, 0, 0)
    bool linear = false;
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

// Texture 0: the first entry of the pixel shader's texture table.
TextureSource FindTexture(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry)
{
    TextureSource texture;
    if (program.textureTable >= 8 || entry.tables[program.textureTable] == 0
        || !FindHeapOf(entry.tables[program.textureTable]))
        return texture;
    const Descriptor* descriptor = DescriptorAt(entry.tables[program.textureTable]);
    if (descriptor->kind != Descriptor::ShaderResourceView || descriptor->resource == 0)
        return texture;
    Resource* resource = FindResource(descriptor->resource);
    if (!resource)
        return texture;
    D3D12_SHADER_RESOURCE_VIEW_DESC view{};
    std::memcpy(&view, descriptor->view, sizeof(view));
    const D3D12_RESOURCE_DESC desc = resource->GetDesc();
    UINT mip = 0;
    if (view.ViewDimension == D3D12_SRV_DIMENSION_TEXTURE2D)
        mip = view.Texture2D.MostDetailedMip;
    texture.format = view.Format != DXGI_FORMAT_UNKNOWN ? view.Format : desc.Format;
    if (desc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE2D || ColorTexelBytes(texture.format) == 0
        || ColorTexelBytes(texture.format) != StoredTexelBytes(desc.Format)
        || !StoredSubresource(desc, mip, texture.layout) || texture.layout.samples != 1)
        return texture; // a texture the reference path cannot read samples as a null view
    texture.bytes = resource->Bytes() + texture.layout.offset;
    texture.present = true;
    if (program.hasSampler)
    {
        const D3D12_STATIC_SAMPLER_DESC& sampler = program.sampler;
        texture.linear = (uint32_t(sampler.Filter) & 0x4) != 0 || (uint32_t(sampler.Filter) & 0x40) != 0;
        texture.address[0] = sampler.AddressU;
        texture.address[1] = sampler.AddressV;
        const float alpha = sampler.BorderColor == D3D12_STATIC_BORDER_COLOR_TRANSPARENT_BLACK ? 0.0f : 1.0f;
        const float white = sampler.BorderColor == D3D12_STATIC_BORDER_COLOR_OPAQUE_WHITE ? 1.0f : 0.0f;
        texture.border[0] = texture.border[1] = texture.border[2] = white;
        texture.border[3] = alpha;
    }
    return texture;
}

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

float BlendFactor(D3D12_BLEND factor, const float src[4], const float dst[4], int channel)
{
    const bool alpha = channel == 3;
    switch (factor)
    {
    case D3D12_BLEND_ZERO:
        return 0.0f;
    case D3D12_BLEND_ONE:
        return 1.0f;
    case D3D12_BLEND_SRC_COLOR:
        return src[channel];
    case D3D12_BLEND_INV_SRC_COLOR:
        return 1.0f - src[channel];
    case D3D12_BLEND_SRC_ALPHA:
        return src[3];
    case D3D12_BLEND_INV_SRC_ALPHA:
        return 1.0f - src[3];
    case D3D12_BLEND_DEST_ALPHA:
        return dst[3];
    case D3D12_BLEND_INV_DEST_ALPHA:
        return 1.0f - dst[3];
    case D3D12_BLEND_DEST_COLOR:
        return dst[channel];
    case D3D12_BLEND_INV_DEST_COLOR:
        return 1.0f - dst[channel];
    case D3D12_BLEND_SRC_ALPHA_SAT:
        return alpha ? 1.0f : std::min(src[3], 1.0f - dst[3]);
    case D3D12_BLEND_BLEND_FACTOR:
        return 1.0f; // the list's blend factor is not recorded: its default, 1
    case D3D12_BLEND_INV_BLEND_FACTOR:
        return 0.0f;
    default:
        return 0.0f; // dual-source factors: the stand-in programs write one colour
    }
}

float BlendOp(D3D12_BLEND_OP op, float source, float dest)
{
    switch (op)
    {
    case D3D12_BLEND_OP_SUBTRACT:
        return source - dest;
    case D3D12_BLEND_OP_REV_SUBTRACT:
        return dest - source;
    case D3D12_BLEND_OP_MIN:
        return std::min(source, dest);
    case D3D12_BLEND_OP_MAX:
        return std::max(source, dest);
    default:
        return source + dest;
    }
}

bool Compare(D3D12_COMPARISON_FUNC function, double value, double stored)
{
    switch (function)
    {
    case D3D12_COMPARISON_FUNC_NEVER:
        return false;
    case D3D12_COMPARISON_FUNC_LESS:
        return value < stored;
    case D3D12_COMPARISON_FUNC_EQUAL:
        return value == stored;
    case D3D12_COMPARISON_FUNC_LESS_EQUAL:
        return value <= stored;
    case D3D12_COMPARISON_FUNC_GREATER:
        return value > stored;
    case D3D12_COMPARISON_FUNC_NOT_EQUAL:
        return value != stored;
    case D3D12_COMPARISON_FUNC_GREATER_EQUAL:
        return value >= stored;
    default:
        return true;
    }
}

struct ScreenVertex
{
    int64_t x, y;       // 1/256 pixel
    double z;           // depth after the viewport
    double invW;
    float color[4];     // divided by w
    float texcoord[2];  // divided by w
};

constexpr int64_t kSubpixel = 256;
constexpr double kGuardBand = 1 << 20; // pixels; triangles reaching past it are dropped

class TriangleDrawer
{
public:
    TriangleDrawer(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Targets& targets,
                   const TextureSource& texture)
        : m_program(program), m_entry(entry), m_targets(targets), m_texture(texture)
    {
        const D3D12_VIEWPORT& vp = entry.viewport;
        const D3D12_RECT& sc = entry.scissor;
        const double left = std::max<double>({0.0, double(sc.left), std::floor(vp.TopLeftX)});
        const double top = std::max<double>({0.0, double(sc.top), std::floor(vp.TopLeftY)});
        const double right = std::min<double>({double(targets.colorLayout.width), double(sc.right),
                                               std::ceil(double(vp.TopLeftX) + vp.Width)});
        const double bottom = std::min<double>({double(targets.colorLayout.height), double(sc.bottom),
                                                std::ceil(double(vp.TopLeftY) + vp.Height)});
        m_left = int64_t(left);
        m_top = int64_t(top);
        m_right = int64_t(std::max(left, right));
        m_bottom = int64_t(std::max(top, bottom));
    }

    void Draw(const Vertex& a, const Vertex& b, const Vertex& c)
    {
        ScreenVertex v[3];
        if (!ToScreen(a, v[0]) || !ToScreen(b, v[1]) || !ToScreen(c, v[2]))
            return;
        int64_t area = Edge(v[0], v[1], v[2].x, v[2].y);
        if (area == 0)
            return;
        // Positive area: clockwise on the screen.
        const bool front = (area > 0) != (m_program.raster.FrontCounterClockwise != 0);
        if ((m_program.raster.CullMode == D3D12_CULL_MODE_BACK && !front)
            || (m_program.raster.CullMode == D3D12_CULL_MODE_FRONT && front))
            return;
        if (area < 0)
        {
            std::swap(v[1], v[2]);
            area = -area;
        }
        const int64_t minX = std::max(m_left, (std::min({v[0].x, v[1].x, v[2].x}) - kSubpixel / 2) / kSubpixel - 1);
        const int64_t maxX = std::min(m_right - 1, (std::max({v[0].x, v[1].x, v[2].x})) / kSubpixel + 1);
        const int64_t minY = std::max(m_top, (std::min({v[0].y, v[1].y, v[2].y}) - kSubpixel / 2) / kSubpixel - 1);
        const int64_t maxY = std::min(m_bottom - 1, (std::max({v[0].y, v[1].y, v[2].y})) / kSubpixel + 1);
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
                Shade(v, double(w0) / double(area), double(w1) / double(area), double(w2) / double(area), x, y);
            }
        }
    }

private:
    static int64_t Edge(const ScreenVertex& a, const ScreenVertex& b, int64_t px, int64_t py)
    {
        return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
    }

    bool ToScreen(const Vertex& in, ScreenVertex& out) const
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
        for (int i = 0; i < 4; ++i)
            out.color[i] = float(in.color[i] * out.invW);
        for (int i = 0; i < 2; ++i)
            out.texcoord[i] = float(in.texcoord[i] * out.invW);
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
        float color[4], uv[2];
        for (int i = 0; i < 4; ++i)
            color[i] = float((b0 * v[0].color[i] + b1 * v[1].color[i] + b2 * v[2].color[i]) / invW);
        for (int i = 0; i < 2; ++i)
            uv[i] = float((b0 * v[0].texcoord[i] + b1 * v[1].texcoord[i] + b2 * v[2].texcoord[i]) / invW);
        if (m_program.textureTable != D3D12ShaderBlob::kNoTextureTable)
        {
            float sample[4];
            m_texture.Sample(uv[0], uv[1], sample);
            for (int i = 0; i < 4; ++i)
                color[i] *= sample[i];
        }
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
        const D3D12_RENDER_TARGET_BLEND_DESC& blend = m_program.blend;
        const UINT bytes = ColorTexelBytes(m_targets.colorFormat);
        uint8_t* texel = m_targets.color + uint64_t(y) * m_targets.colorLayout.rowBytes + uint64_t(x) * bytes;
        float dst[4];
        ReadColor(m_targets.colorFormat, texel, dst);
        float src[4];
        const bool floatTarget = uint32_t(m_targets.colorFormat) == 2 || uint32_t(m_targets.colorFormat) == 10;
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
        WriteColor(m_targets.colorFormat, out, texel);
    }

    const RasterProgram& m_program;
    const D3D12Test::DrawLogEntry& m_entry;
    const Targets& m_targets;
    const TextureSource& m_texture;
    int64_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0; // pixels that may be written
};

bool FindTargets(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, UINT targetMip,
                 DXGI_FORMAT targetFormat, Targets& targets)
{
    if (entry.targetCount == 0 || !entry.targets[0] || program.samples != 1)
        return false;
    auto* color = static_cast<Resource*>(entry.targets[0]);
    const D3D12_RESOURCE_DESC desc = color->GetDesc();
    switch (uint32_t(targetFormat))
    {
    case 10:
    case 24:
    case 28:
    case 29:
    case 87:
        break;
    default:
        return false;
    }
    if (desc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE2D
        || StoredTexelBytes(desc.Format) != ColorTexelBytes(targetFormat)
        || !StoredSubresource(desc, targetMip, targets.colorLayout) || targets.colorLayout.samples != 1)
        return false;
    targets.color = color->Bytes() + targets.colorLayout.offset;
    targets.colorFormat = targetFormat;
    if (entry.depth && program.depthStencil.DepthEnable)
    {
        auto* depth = static_cast<Resource*>(entry.depth);
        const uint32_t format = uint32_t(program.depthFormat);
        if ((format != 40 && format != 45) || !StoredSubresource(depth->GetDesc(), 0, targets.depthLayout)
            || targets.depthLayout.samples != 1 || targets.depthLayout.width < targets.colorLayout.width
            || targets.depthLayout.height < targets.colorLayout.height)
            return false;
        targets.depth = depth->Bytes() + targets.depthLayout.offset;
        targets.depth24 = format == 45;
    }
    return true;
}

// Index `i` of the draw: from the index buffer (out of range reads as 0, as D3D12 does) or
// the vertex number itself.
uint64_t VertexIndex(const D3D12Test::DrawLogEntry& entry, const uint8_t* indices, uint64_t indexBytes, UINT i)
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
const uint8_t* BufferBytes(D3D12_GPU_VIRTUAL_ADDRESS address, uint64_t size, uint64_t& available)
{
    available = 0;
    Resource* resource = address ? FindResource(address >> 32) : nullptr;
    if (!resource)
        return nullptr;
    const uint64_t offset = address & 0xFFFFFFFFu;
    const uint64_t storage = resource->GetStorageSize();
    if (offset >= storage)
        return nullptr;
    available = std::min(size, storage - offset);
    return resource->Bytes() + offset;
}
} // namespace

std::shared_ptr<const RasterProgram> MakeRasterProgram(const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc,
                                                       const D3D12ShaderBlob::Shader& vertex,
                                                       const D3D12ShaderBlob::Shader& pixel,
                                                       const D3D12Test::RootSignatureCopy& root)
{
    if (vertex.behaviour != D3D12ShaderBlob::kPassThroughVertex
        || pixel.behaviour != D3D12ShaderBlob::kColorTimesTexturePixel)
        return nullptr;
    auto program = std::make_shared<RasterProgram>();
    program->position = FindElement(desc.InputLayout, "POSITION", 0);
    if (program->position.format == DXGI_FORMAT_UNKNOWN)
        program->position = FindElement(desc.InputLayout, "SV_POSITION", 0);
    program->color = FindElement(desc.InputLayout, "COLOR", 0);
    program->texcoord = FindElement(desc.InputLayout, "TEXCOORD", 0);
    program->blend = desc.BlendState.RenderTarget[0];
    program->depthStencil = desc.DepthStencilState;
    program->raster = desc.RasterizerState;
    program->depthFormat = desc.DSVFormat;
    program->samples = std::max<UINT>(desc.SampleDesc.Count, 1);
    if (pixel.textureEntries & 1)
    {
        program->textureTable = pixel.textureTable;
        for (const D3D12_STATIC_SAMPLER_DESC& sampler : root.staticSamplers)
        {
            if (sampler.ShaderRegister == pixel.samplerRegister && sampler.RegisterSpace == 0)
            {
                program->hasSampler = true;
                program->sampler = sampler;
            }
        }
    }
    return program;
}

void RegisterRasterProgram(ID3D12PipelineState* pipeline, std::shared_ptr<const RasterProgram> program)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.programs[pipeline] = std::move(program);
}

void UnregisterRasterProgram(ID3D12PipelineState* pipeline)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.programs.erase(pipeline);
}

void Rasterize(const D3D12Test::DrawLogEntry& entry, UINT targetMip, DXGI_FORMAT targetFormat)
{
    const std::shared_ptr<const RasterProgram> program = FindProgram(entry.pipeline);
    if (!program || entry.kind == D3D12Test::DrawLogEntry::Dispatch)
        return;
    const D3D_PRIMITIVE_TOPOLOGY topology = entry.topology;
    if (topology != D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST && topology != D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP)
        return;
    if (program->position.format == DXGI_FORMAT_UNKNOWN)
        return;
    Targets targets;
    if (!FindTargets(*program, entry, targetMip, targetFormat, targets))
        return;
    VertexSource vertices{*program};
    uint64_t available = 0;
    vertices.bytes = BufferBytes(entry.vertexBuffer.BufferLocation, entry.vertexBuffer.SizeInBytes, available);
    vertices.size = available;
    vertices.stride = entry.vertexBuffer.StrideInBytes;
    uint64_t indexBytes = 0;
    const uint8_t* indices = entry.kind == D3D12Test::DrawLogEntry::DrawIndexed
                                 ? BufferBytes(entry.indexBuffer.BufferLocation, entry.indexBuffer.SizeInBytes,
                                               indexBytes)
                                 : nullptr;
    const TextureSource texture = FindTexture(*program, entry);
    TriangleDrawer drawer(*program, entry, targets, texture);
    const bool strip = topology == D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP;
    const UINT triangles = strip ? (entry.count >= 3 ? entry.count - 2 : 0) : entry.count / 3;
    for (UINT instance = 0; instance < entry.instanceCount; ++instance)
    {
        for (UINT t = 0; t < triangles; ++t)
        {
            UINT corners[3] = {strip ? t : 3 * t, strip ? t + 1 : 3 * t + 1, strip ? t + 2 : 3 * t + 2};
            if (strip && (t & 1))
                std::swap(corners[0], corners[1]); // every other triangle of a strip keeps the winding
            Vertex v[3];
            bool fetched = true;
            for (int i = 0; i < 3 && fetched; ++i)
                fetched = vertices.Fetch(VertexIndex(entry, indices, indexBytes, corners[i]), v[i]);
            if (fetched)
                drawer.Draw(v[0], v[1], v[2]);
        }
    }
}
} // namespace D3D12Internal
