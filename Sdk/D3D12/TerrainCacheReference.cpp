// The terrain cache bake's material resolve on the reference path (TerrainCacheReference.h).
#include "TerrainCacheReference.h"
#include "ScreenPassParts.h"

namespace D3D12Internal
{
namespace
{
using namespace ScreenPass;

constexpr UINT kBaseEntry = 0, kWeightEntry = 3;

// The texel a pixel shader's Load reads: exact, no sampler, 0 outside the texture.
FloatQuad Load(const TextureSource& texture, int64_t x, int64_t y)
{
    if (!texture.present || x < 0 || y < 0 || x >= int64_t(texture.layout.width) || y >= int64_t(texture.layout.height))
        return FloatQuad{0.0f, 0.0f, 0.0f, 0.0f};
    return texture.read(texture.bytes + uint64_t(y) * texture.layout.rowBytes + uint64_t(x) * texture.texelBytes);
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
    ResolvePixels pixels(base, weight);
    TriangleDrawer drawer(program, entry, targets, pixels, 0);
    DrawWholeViewport(drawer);
    return true;
}
} // namespace D3D12Internal
