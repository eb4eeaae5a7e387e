// The terrain cache bake's material resolve on the reference path (TerrainCacheReference.h).
#include "TerrainCacheReference.h"
#include "ScreenPassParts.h"

namespace D3D12Internal
{
namespace
{
using namespace ScreenPass;

constexpr UINT kBaseEntry = 0, kWeightEntry = 3;
constexpr uint32_t kHalfFormat = 54;

// The texel a pixel shader's Load reads: exact, no sampler, 0 outside the texture.
FloatQuad Load(const TextureSource& texture, int64_t x, int64_t y)
{
    if (!texture.present || x < 0 || y < 0 || x >= int64_t(texture.layout.width) || y >= int64_t(texture.layout.height))
        return FloatQuad{0.0f, 0.0f, 0.0f, 0.0f};
    return texture.read(texture.bytes + uint64_t(y) * texture.layout.rowBytes + uint64_t(x) * texture.texelBytes);
}

// Straight alpha over the target: a pixel of weight 0 leaves the target as it is.
bool ZeroWeightKeepsTheTarget(const D3D12_RENDER_TARGET_BLEND_DESC& blend)
{
    return blend.BlendEnable && !blend.LogicOpEnable && blend.SrcBlend == D3D12_BLEND_SRC_ALPHA &&
           blend.DestBlend == D3D12_BLEND_INV_SRC_ALPHA && blend.BlendOp == D3D12_BLEND_OP_ADD &&
           (blend.SrcBlendAlpha == D3D12_BLEND_ONE || blend.SrcBlendAlpha == D3D12_BLEND_SRC_ALPHA ||
            blend.SrcBlendAlpha == D3D12_BLEND_ZERO) &&
           (blend.DestBlendAlpha == D3D12_BLEND_INV_SRC_ALPHA || blend.DestBlendAlpha == D3D12_BLEND_ONE) &&
           blend.BlendOpAlpha == D3D12_BLEND_OP_ADD;
}

// Whether any texel of the weight texture's first rows and columns (those under the target) is
// above zero: a bake whose cell has no material weight anywhere is common, and its full-size
// resolve would shade every texel of the page for nothing.
bool AnyWeight(const TextureSource& weight, uint64_t width, uint64_t height)
{
    if (!weight.present)
        return false;
    width = std::min<uint64_t>(width, weight.layout.width);
    height = std::min<uint64_t>(height, weight.layout.height);
    for (uint64_t y = 0; y < height; ++y)
    {
        const uint8_t* row = weight.bytes + y * weight.layout.rowBytes;
        for (uint64_t x = 0; x < width; ++x)
        {
            // The bake's half floats read raw: above zero and not NaN (which holds to 0).
            uint16_t half = 0;
            if (uint32_t(weight.format) == kHalfFormat)
                std::memcpy(&half, row + 2 * x, 2);
            if (uint32_t(weight.format) == kHalfFormat ? half != 0 && half <= 0x7C00
                                                       : Load(weight, int64_t(x), int64_t(y))[0] > 0.0f)
                return true;
        }
    }
    return false;
}

class ResolvePixels final : public PixelProgram
{
public:
    ResolvePixels(const TextureSource& base, const TextureSource& weight) : m_base(base), m_weight(weight) {}

    bool Shade(const float*, int64_t x, int64_t y, float out[4]) const override
    {
        const FloatQuad base = Load(m_base, x, y);
        out[0] = base[0];
        out[1] = base[1];
        out[2] = base[2];
        out[3] = Saturate(Load(m_weight, x, y)[0]);
        return true;
    }

private:
    const TextureSource& m_base;
    const TextureSource& m_weight;
};
} // namespace

bool IsTerrainCacheBehaviour(uint8_t behaviour)
{
    return behaviour == D3D12ShaderBlob::kTerrainCacheMaterialResolve;
}

bool DrawTerrainCacheResolve(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Targets& targets)
{
    if (!ViewportUV(entry.viewport).Usable())
        return false;
    const TextureSource base = FindTexture(program, entry, kBaseEntry);
    const TextureSource weight = FindTexture(program, entry, kWeightEntry);
    if (ZeroWeightKeepsTheTarget(program.blend) &&
        !AnyWeight(weight, targets.colorLayout.width, targets.colorLayout.height))
        return true;
    ResolvePixels pixels(base, weight);
    TriangleDrawer drawer(program, entry, targets, pixels, 0);
    DrawWholeViewport(drawer);
    return true;
}
} // namespace D3D12Internal
