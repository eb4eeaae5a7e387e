// The terrain cache bake's material passes and material resolve on the reference path
// (TerrainCacheReference.h).
#include "TerrainCacheReference.h"
#include "ScreenPassParts.h"
#include "WorldReference.h"

namespace D3D12Internal
{
namespace
{
using namespace ScreenPass;
namespace Blob = D3D12ShaderBlob;

constexpr uint32_t kRecordRegister = 0, kLevelBlockRegister = 7;
constexpr uint32_t kRecordBytes = 32, kLevelBlockBytes = 112;
constexpr uint32_t kBorderAt = 20, kInnerShareAt = 40, kMatrixAt = 48;
constexpr uint32_t kHalfFormat = 54;
constexpr uint32_t kHexOffsetsFormat = 38;
constexpr UINT kBaseColourEntry = 0, kHeightEntry = 1;
constexpr UINT kResolveBaseEntry = 0, kResolveWeightEntry = 3;

// The texel a pixel shader's Load reads: exact, no sampler, 0 outside the texture.
FloatQuad Load(const TextureSource& texture, int64_t x, int64_t y)
{
    if (!texture.present || x < 0 || y < 0 || x >= int64_t(texture.layout.width) || y >= int64_t(texture.layout.height))
        return FloatQuad{0.0f, 0.0f, 0.0f, 0.0f};
    return texture.read(texture.bytes + uint64_t(y) * texture.layout.rowBytes + uint64_t(x) * texture.texelBytes);
}

// A zero source leaves the target as it is: what lets a resolve without weights be skipped.
bool ZeroSourceKeepsTheTarget(const D3D12_RENDER_TARGET_BLEND_DESC& blend)
{
    const auto keeps = [](D3D12_BLEND factor) {
        return factor == D3D12_BLEND_ONE || factor == D3D12_BLEND_INV_SRC_ALPHA || factor == D3D12_BLEND_INV_SRC_COLOR;
    };
    return blend.BlendEnable && !blend.LogicOpEnable && blend.BlendOp == D3D12_BLEND_OP_ADD &&
           blend.BlendOpAlpha == D3D12_BLEND_OP_ADD && keeps(blend.DestBlend) && keeps(blend.DestBlendAlpha);
}

// Whether any texel of the weights under the target (from the border on) is above zero: a bake
// whose cell has no material weight anywhere is common, and its full-size resolve would shade
// every texel of the page for nothing.
bool AnyWeight(const TextureSource& weight, int64_t border, uint64_t width, uint64_t height)
{
    if (!weight.present)
        return false;
    const uint64_t x0 = uint64_t(border), y0 = uint64_t(border);
    const uint64_t x1 = std::min<uint64_t>(x0 + width, weight.layout.width);
    const uint64_t y1 = std::min<uint64_t>(y0 + height, weight.layout.height);
    for (uint64_t y = y0; y < y1; ++y)
    {
        const uint8_t* row = weight.bytes + y * weight.layout.rowBytes;
        for (uint64_t x = x0; x < x1; ++x)
        {
            // The bake's half floats read raw: above zero and not NaN.
            if (uint32_t(weight.format) == kHalfFormat)
            {
                uint16_t half = 0;
                std::memcpy(&half, row + 2 * x, 2);
                if (half != 0 && half <= 0x7C00)
                    return true;
            }
            else if (Load(weight, int64_t(x), int64_t(y))[0] > 0.0f)
                return true;
        }
    }
    return false;
}

// The border of the bake level's height targets, 0 without the block (or a border no target has).
int64_t ReadBorder(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry)
{
    const uint8_t* block = ConstantBytes(program, entry, kLevelBlockRegister, kLevelBlockBytes);
    int32_t border = 0;
    if (block)
        std::memcpy(&border, block + kBorderAt, sizeof(border));
    return border >= 0 && border <= 4096 ? border : 0;
}

class ResolvePixels final : public PixelProgram
{
public:
    ResolvePixels(const TextureSource& base, const TextureSource& weight, int64_t border)
        : m_base(base), m_weight(weight), m_border(border)
    {
    }

    bool Shade(const float*, int64_t x, int64_t y, float out[4]) const override
    {
        const float sum = Load(m_weight, x + m_border, y + m_border)[0];
        const float a = Saturate(sum);
        const float scale = a > 0.0f ? a / sum : 0.0f;
        const FloatQuad base = Load(m_base, x, y);
        for (int c = 0; c < 3; ++c)
            out[c] = base[c] * scale;
        out[3] = a;
        return true;
    }

private:
    const TextureSource& m_base;
    const TextureSource& m_weight;
    int64_t m_border;
};

bool DrawResolve(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Targets& targets)
{
    if (!ViewportUV(entry.viewport).Usable())
        return false;
    const int64_t border = ReadBorder(program, entry);
    const TextureSource base = FindTexture(program, entry, kResolveBaseEntry);
    const TextureSource weight = FindTexture(program, entry, kResolveWeightEntry);
    if (ZeroSourceKeepsTheTarget(program.blend) &&
        !AnyWeight(weight, border, targets.colorLayout.width, targets.colorLayout.height))
        return true;
    ResolvePixels pixels(base, weight, border);
    TriangleDrawer drawer(program, entry, targets, pixels, 0);
    DrawWholeViewport(drawer);
    return true;
}

// Varyings of a material corner: its world place (0, 1) and its weight for the material (2).
constexpr uint32_t kMaterialVaryings = 3;

// What a material pass's pixel takes: the base colour, the height or the weight.
enum class MaterialOutput
{
    BaseColour,
    Height,
    Weight,
};

class MaterialPixels final : public PixelProgram
{
public:
    MaterialPixels(MaterialOutput output, const TextureSource& base, const TextureSource& height, const float scale[2])
        : m_output(output), m_base(base), m_height(height), m_scale{scale[0], scale[1]}
    {
    }

    bool Shade(const float* v, int64_t, int64_t, float out[4]) const override
    {
        const float u = v[0] * m_scale[0], t = v[1] * m_scale[1];
        const float weight = std::max(v[2], 0.0f);
        out[0] = out[1] = out[2] = out[3] = 0.0f;
        if (m_output == MaterialOutput::BaseColour)
        {
            const FloatQuad base = m_base.Sample(u, t);
            for (int c = 0; c < 3; ++c)
                out[c] = base[c] * weight;
            out[3] = weight;
            return true;
        }
        // A material without a base colour lays nothing.
        const float share = m_base.present ? weight : 0.0f;
        out[0] = m_output == MaterialOutput::Weight ? share : m_height.Sample(u, t)[0] * share;
        return true;
    }

private:
    MaterialOutput m_output;
    const TextureSource& m_base;
    const TextureSource& m_height;
    float m_scale[2];
};

// A material draw's corners from its record and the bake level's block.
struct MaterialPlacement
{
    int32_t origin[2];
    float offset[2]; // (-sx, sy) in cells
    float scale[2];  // the texel scale
    int32_t material;
    float start[2];  // (-2u - 1, 2v + 1)
    float share = 1; // the height targets' inner share
    float m[4][4];   // hex-to-world rows
    float extent[2]; // the cell's world extent

    bool Read(const uint8_t* record, const uint8_t* block, bool bordered)
    {
        std::memcpy(origin, record, 8);
        std::memcpy(offset, record + 8, 8);
        std::memcpy(scale, record + 16, 8);
        std::memcpy(&material, record + 24, 4);
        std::memcpy(start, block, 8);
        float edge[2];
        std::memcpy(edge, block + 8, 8);
        if (bordered)
            std::memcpy(&share, block + kInnerShareAt, 4);
        std::memcpy(m, block + kMatrixAt, 64);
        const float e = 2.0f / edge[0], f = -2.0f / edge[1];
        float cell[2];
        Linear(e, f - e / 2, cell);
        extent[0] = cell[0], extent[1] = cell[1];
        for (float value : {offset[0], offset[1], scale[0], scale[1], start[0], start[1], share, e, f})
            if (!std::isfinite(value))
                return false;
        return std::isfinite(extent[0]) && std::isfinite(extent[1]) && extent[0] != 0.0f && extent[1] != 0.0f &&
               share > 0.0f;
    }
    // The matrix's linear part at hex offsets (dq, dr).
    void Linear(double dq, double dr, float out[2]) const
    {
        for (int c = 0; c < 2; ++c)
            out[c] = float(dq * (m[0][c] - m[2][c]) + dr * (m[1][c] - m[2][c]));
    }
    void Place(int16_t dq, int16_t dr, RasterVertex& corner) const
    {
        float local[2];
        Linear(dq, dr, local);
        const double q = double(origin[0]) + dq, r = double(origin[1]) + dr, s = q + r;
        for (int c = 0; c < 2; ++c)
            corner.varyings[c] = float(q * m[0][c] + r * m[1][c] - s * m[2][c] + m[3][c]);
        corner.position[0] = (2.0f * local[0] / extent[0] + 2.0f * offset[0] + start[0]) * share;
        corner.position[1] = (-2.0f * local[1] / extent[1] + 2.0f * offset[1] + start[1]) * share;
        corner.position[2] = 0.0f;
        corner.position[3] = 1.0f;
    }
};

bool DrawMaterials(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Targets& targets)
{
    const bool heightPass = program.behaviour == Blob::kTerrainCacheMaterialHeight;
    const uint8_t* record = ConstantBytes(program, entry, kRecordRegister, kRecordBytes);
    const uint8_t* block = ConstantBytes(program, entry, kLevelBlockRegister, kLevelBlockBytes);
    MaterialPlacement placement;
    if (!record || !block || uint32_t(program.position.format) != kHexOffsetsFormat ||
        program.texcoord.format == DXGI_FORMAT_UNKNOWN || program.texcoord1.format == DXGI_FORMAT_UNKNOWN ||
        !placement.Read(record, block, heightPass))
        return false;
    const D3D_PRIMITIVE_TOPOLOGY topology = entry.topology;
    if (topology != D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST && topology != D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP)
        return false;
    VertexBytes vertices;
    vertices.Bind(entry);
    uint64_t indexBytes = 0;
    const uint8_t* indices =
        entry.kind == D3D12Test::DrawLogEntry::DrawIndexed
            ? BufferBytes(entry.indexBuffer.BufferLocation, entry.indexBuffer.SizeInBytes, indexBytes)
            : nullptr;
    // Material layers tile: their textures wrap whatever the sampler says.
    TextureSource base = FindTexture(program, entry, kBaseColourEntry);
    // A material without a base colour weighs nothing: added, its draw changes no texel (the
    // run's sample materials have no textures, and each of their draws covers the whole page).
    if (!base.present && ZeroSourceKeepsTheTarget(program.blend))
        return true;
    TextureSource height = heightPass ? FindTexture(program, entry, kHeightEntry) : TextureSource{};
    for (TextureSource* texture : {&base, &height})
        texture->address[0] = texture->address[1] = D3D12_TEXTURE_ADDRESS_MODE_WRAP;

    const auto corner = [&](uint64_t index, RasterVertex& out) {
        uint8_t raw[16];
        vertices.Copy(program.position, index, raw);
        int16_t offsets[2];
        std::memcpy(offsets, raw, sizeof(offsets));
        uint8_t present[16], materials[16];
        vertices.Copy(program.texcoord, index, present);
        vertices.Copy(program.texcoord1, index, materials);
        const bool primary = present[0] != 0 && materials[0] == placement.material;
        const bool secondary = present[1] != 0 && materials[1] == placement.material;
        out = RasterVertex{};
        placement.Place(offsets[0], offsets[1], out);
        out.varyings[2] = primary || secondary ? 1.0f : 0.0f;
    };
    // The height pass writes the heights into render target 0 and the weights into target 1.
    struct Pass
    {
        MaterialOutput output;
        const Targets* targets;
    };
    Targets weights;
    Pass passes[2] = {{heightPass ? MaterialOutput::Height : MaterialOutput::BaseColour, &targets}, {}};
    uint32_t passCount = 1;
    if (heightPass && FindColorTarget(entry, 1, 0, DXGI_FORMAT(kHalfFormat), weights))
        passes[passCount++] = {MaterialOutput::Weight, &weights};
    for (uint32_t p = 0; p < passCount; ++p)
    {
        MaterialPixels pixels(passes[p].output, base, height, placement.scale);
        TriangleDrawer drawer(program, entry, *passes[p].targets, pixels, kMaterialVaryings);
        ForEachTriangle(entry, [&](const UINT* at) {
            RasterVertex v[3];
            for (int c = 0; c < 3; ++c)
                corner(VertexIndex(entry, indices, indexBytes, at[c]), v[c]);
            drawer.Draw(v[0], v[1], v[2]);
        });
    }
    return true;
}
} // namespace

bool IsTerrainCacheBehaviour(uint8_t behaviour)
{
    return behaviour == Blob::kTerrainCacheMaterialBase || behaviour == Blob::kTerrainCacheMaterialResolve ||
           behaviour == Blob::kTerrainCacheMaterialHeight;
}

bool DrawTerrainCache(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Targets& targets)
{
    if (program.behaviour == Blob::kTerrainCacheMaterialResolve)
        return DrawResolve(program, entry, targets);
    return DrawMaterials(program, entry, targets);
}
} // namespace D3D12Internal
