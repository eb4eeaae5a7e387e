// The fog mask's behaviour (see FogReference.h): each hex's six triangles placed round its
// centre through the mask projection, each pixel the hex spline blend of the hex's entries.
#include "FogReference.h"

#include "WorldReference.h"

#include <cmath>

namespace D3D12Internal
{
namespace
{
using namespace Raster;

constexpr uint32_t kRecordRegister = 0;
constexpr uint32_t kBlockRegister = 7;
constexpr uint32_t kBlockBytes = 112;
constexpr uint32_t kHexesAt = 16;
constexpr uint32_t kMaxHexes = 250;
constexpr uint32_t kEntryFloats = 5;
constexpr uint32_t kMixedFloats = 36, kUniformFloats = 6;
constexpr UINT kLUTEntry = 0, kWeightsEntry = 1;
constexpr int64_t kLUTSide = 256;
constexpr uint32_t kHeightMaskFormat = 49; // R8G8_UNORM

constexpr float kCorners[6][2] = {{2.0f / 3, -1.0f / 3}, {1.0f / 3, 1.0f / 3},   {-1.0f / 3, 2.0f / 3},
                                  {-2.0f / 3, 1.0f / 3}, {-1.0f / 3, -1.0f / 3}, {1.0f / 3, -2.0f / 3}};
// The neighbours in the order a turn by a sixth takes them ((1, 0), (0, 1), (-1, 1), (-1, 0),
// (0, -1), (1, -1)), as entry numbers; the table's sixth weighs positions 0, 1 and 5.
constexpr uint32_t kRing[6] = {5, 1, 6, 2, 4, 3};

// The table's texel of a hex point (q, r): the inverse of the texel-to-hex transform the table
// was made with (a translation, a scale, a turn by 30 degrees, the row scale and shear).
void HexToTexel(float q, float r, int64_t& x, int64_t& y)
{
    const float ry = r / 1.1547344f, rx = (q + 0.49999997f * r) / 1.1547344f;
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    const float px = rx * c + ry * s, py = -rx * s + ry * c;
    x = std::clamp<int64_t>(int64_t(std::floor(px / 0.0020833334f + 7.998046875f + 0.5f)), 0, kLUTSide - 1);
    y = std::clamp<int64_t>(int64_t(std::floor(py / 0.0024056968f + 127.998046875f + 0.5f)), 0, kLUTSide - 1);
}

class MaskPixels final : public PixelProgram
{
public:
    const TextureSource* lut = nullptr;
    const float* weights = nullptr;
    uint32_t offset = 0;
    uint32_t hexFloats = 0;
    uint32_t entryStride = 0; // 0: one entry stands for all seven
    // The entry values blended into the target's first channels, the rest (0, 0, 0, 1): the
    // fog mask takes values 0-3, the height mask value 4.
    uint32_t firstValue = 0, valueCount = 4;

    bool Shade(const float* varyings, int64_t, int64_t, float out[4]) const override
    {
        const uint32_t hex = uint32_t(std::lround(std::clamp(varyings[2], 0.0f, float(kMaxHexes - 1))));
        const float* first = weights + offset + hexFloats * hex + firstValue;
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        // A uniform hex's seven entries are one: the weighed mean of them is that entry.
        if (entryStride == 0)
        {
            std::memcpy(out, first, valueCount * sizeof(float));
            return true;
        }
        float p[3] = {varyings[0], varyings[1], -varyings[0] - varyings[1]};
        uint32_t turns = 0;
        for (int i = 0; i < 5; ++i)
            if (!(p[0] >= p[1] && p[1] >= p[2]))
            {
                const float q = -p[2], r = -p[0], s = -p[1];
                p[0] = q, p[1] = r, p[2] = s;
                ++turns;
            }
        // The table reaches the sixth's corner (2/3, -1/3) less far than its corner (1/3, 1/3):
        // the half towards the first is mirrored onto the second, across the sixth's middle,
        // which swaps its two outer neighbours.
        const bool mirrored = p[1] < 0.0f;
        if (mirrored)
        {
            const float q = -p[2], r = -p[1], s = -p[0];
            p[0] = q, p[1] = r, p[2] = s;
        }
        int64_t tx, ty;
        HexToTexel(p[0], p[1], tx, ty);
        const FloatQuad w = lut->Texel(tx, ty);
        const uint32_t outer[2] = {kRing[(turns + 1) % 6], kRing[(turns + 5) % 6]};
        const uint32_t entries[4] = {0, kRing[turns % 6], outer[mirrored ? 1 : 0], outer[mirrored ? 0 : 1]};
        // The stored weights are rounded down to bytes: their sum, not 1, is the whole.
        const float sum = w[0] + w[1] + w[2] + w[3];
        for (uint32_t c = 0; c < valueCount; ++c)
        {
            out[c] = 0.0f;
            for (int k = 0; k < 4; ++k)
                out[c] += w[k] * first[entryStride * entries[k] + c];
            out[c] = sum > 0.0f ? out[c] / sum : 0.0f;
        }
        return true;
    }
};

// Each hex's six triangles round its centre, through the mask projection, into one target.
void DrawMaskHexes(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Targets& targets,
                   const MaskPixels& pixels, const uint8_t* record, const float (&projection)[4][4],
                   const float (&rows)[3][4], uint32_t hexes)
{
    TriangleDrawer drawer(program, entry, targets, pixels, 3);
    for (uint32_t h = 0; h < hexes; ++h)
    {
        float centre[2];
        std::memcpy(centre, record + kHexesAt + 16 * h, sizeof(centre));
        RasterVertex corners[7];
        for (int c = 0; c < 7; ++c)
        {
            const float q = c == 0 ? 0.0f : kCorners[c - 1][0], r = c == 0 ? 0.0f : kCorners[c - 1][1];
            const float s = -q - r;
            const float x = centre[0] + q * rows[0][0] + r * rows[1][0] + s * rows[2][0];
            const float y = centre[1] + q * rows[0][1] + r * rows[1][1] + s * rows[2][1];
            RasterVertex& v = corners[c];
            v = RasterVertex{};
            for (int k = 0; k < 4; ++k)
                v.position[k] = x * projection[0][k] + y * projection[1][k] + projection[3][k];
            v.varyings[0] = q;
            v.varyings[1] = r;
            v.varyings[2] = float(h);
        }
        for (int t = 0; t < 6; ++t)
        {
            ScreenVertex v[3];
            if (drawer.Place(corners[0], v[0]) && drawer.Place(corners[1 + t], v[1]) &&
                drawer.Place(corners[1 + (t + 1) % 6], v[2]))
                drawer.Draw(v[0], v[1], v[2]);
        }
    }
}
} // namespace

bool IsFogMaskBehaviour(uint8_t behaviour)
{
    return behaviour == D3D12ShaderBlob::kFogMaskMixed || behaviour == D3D12ShaderBlob::kFogMaskUniform;
}

bool DrawFogMask(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Targets& targets)
{
    if (entry.topology != D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST || !targets.color)
        return false;
    const bool mixed = program.behaviour == D3D12ShaderBlob::kFogMaskMixed;
    const uint64_t vertices = uint64_t(entry.count) * std::max<UINT>(entry.instanceCount, 1);
    const uint32_t hexes = uint32_t(std::min<uint64_t>(entry.count / 18, kMaxHexes));
    const uint8_t* record = ConstantBytes(program, entry, kRecordRegister, kHexesAt + 16 * std::max(hexes, 1u));
    const uint8_t* block = ConstantBytes(program, entry, kBlockRegister, kBlockBytes);
    uint64_t floatCount = 0;
    const float* weights = BufferFloats(program, entry, kWeightsEntry, floatCount);
    const TextureSource lut = FindTexture(program, entry, kLUTEntry);
    if (!record || !block || !weights || !lut.present || lut.layout.width != kLUTSide ||
        lut.layout.height != kLUTSide || vertices == 0)
        return false;
    MaskPixels pixels;
    pixels.lut = &lut;
    pixels.weights = weights;
    std::memcpy(&pixels.offset, record, sizeof(pixels.offset));
    pixels.hexFloats = mixed ? kMixedFloats : kUniformFloats;
    pixels.entryStride = mixed ? kEntryFloats : 0;
    if (uint64_t(pixels.offset) + uint64_t(pixels.hexFloats) * hexes > floatCount)
        return false;
    float projection[4][4], rows[3][4];
    std::memcpy(projection, block, sizeof(projection));
    std::memcpy(rows, block + 64, sizeof(rows));
    DrawMaskHexes(program, entry, targets, pixels, record, projection, rows, hexes);
    // The height mask (render target 1) takes each pixel's blended "seen and not hidden" value.
    Targets heightMask;
    if (FindColorTarget(entry, 1, 0, DXGI_FORMAT(kHeightMaskFormat), heightMask))
    {
        pixels.firstValue = 4;
        pixels.valueCount = 1;
        DrawMaskHexes(program, entry, heightMask, pixels, record, projection, rows, hexes);
    }
    return true;
}

namespace
{
constexpr uint32_t kCoastBlockRegister = 7;
constexpr uint32_t kCoastMaskRegister = 8;
constexpr uint32_t kExtrudeAt = 12;

class BandPixels final : public PixelProgram
{
public:
    bool Shade(const float* varyings, int64_t, int64_t, float out[4]) const override
    {
        out[0] = out[1] = out[3] = 0.0f;
        out[2] = varyings[0];
        return true;
    }
};

struct CoastPoints
{
    const float* floats = nullptr;
    uint64_t count = 0; // points

    bool Get(uint64_t i, float p[2]) const
    {
        if (i >= count)
            return false;
        p[0] = floats[2 * i], p[1] = floats[2 * i + 1];
        return std::isfinite(p[0]) && std::isfinite(p[1]);
    }
    // The unit left normal of the way from point a to point b (zero for a way of no length).
    bool LeftNormal(uint64_t a, uint64_t b, float n[2]) const
    {
        float p[2], q[2];
        if (!Get(a, p) || !Get(b, q))
            return false;
        const float dx = q[0] - p[0], dy = q[1] - p[1], length = std::sqrt(dx * dx + dy * dy);
        n[0] = length > 0.0f ? -dy / length : 0.0f;
        n[1] = length > 0.0f ? dx / length : 0.0f;
        return true;
    }
};

// Corner v of a segment or join: its place and band; false past the points.
bool CoastCorner(const CoastPoints& points, bool joins, uint64_t v, float extrude, float out[2], float& band)
{
    float n[2] = {0.0f, 0.0f};
    if (!joins)
    {
        const uint64_t i = v / 4, k = v % 4;
        if (!points.Get(k >= 2 ? i + 1 : i, out) || !points.LeftNormal(i, i + 1, n))
            return false;
        const bool moved = (k & 1) != 0;
        band = moved ? 0.0f : 1.0f;
        if (moved)
            out[0] += n[0] * extrude, out[1] += n[1] * extrude;
        return true;
    }
    const uint64_t j = v / 8, k = v % 8;
    float before[2], after[2];
    if (!points.Get(j + 1, out) || !points.LeftNormal(j, j + 1, before) || !points.LeftNormal(j + 1, j + 2, after))
        return false;
    band = k == 0 ? 1.0f : 0.0f;
    if (k == 0)
        return true;
    float middle[2] = {before[0] + after[0], before[1] + after[1]};
    const float length = std::sqrt(middle[0] * middle[0] + middle[1] * middle[1]);
    if (length > 0.0f)
        middle[0] /= length, middle[1] /= length;
    else
        middle[0] = before[0], middle[1] = before[1];
    const float* way = k == 1 ? before : k == 6 ? after : middle;
    out[0] += way[0] * extrude, out[1] += way[1] * extrude;
    return true;
}
} // namespace

bool IsFogCoastBehaviour(uint8_t behaviour)
{
    return behaviour == D3D12ShaderBlob::kFogCoastSegments || behaviour == D3D12ShaderBlob::kFogCoastJoins;
}

bool DrawFogCoast(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Targets& targets)
{
    if (entry.topology != D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST || entry.kind != D3D12Test::DrawLogEntry::DrawIndexed ||
        !targets.color)
        return false;
    const uint8_t* record = ConstantBytes(program, entry, kRecordRegister, 16);
    const uint8_t* coast = ConstantBytes(program, entry, kCoastBlockRegister, 16);
    const uint8_t* block = ConstantBytes(program, entry, kCoastMaskRegister, 64);
    CoastPoints points;
    uint64_t floats = 0;
    points.floats = BufferFloats(program, entry, 0, floats);
    points.count = floats / 2;
    if (!record || !coast || !block || !points.floats)
        return false;
    float offset[2], extrude, projection[4][4];
    std::memcpy(offset, record, sizeof(offset));
    std::memcpy(&extrude, coast + kExtrudeAt, sizeof(extrude));
    std::memcpy(projection, block, sizeof(projection));
    if (!std::isfinite(extrude))
        return false;
    const bool joins = program.behaviour == D3D12ShaderBlob::kFogCoastJoins;
    uint64_t indexBytes = 0;
    const uint8_t* indices = BufferBytes(entry.indexBuffer.BufferLocation, entry.indexBuffer.SizeInBytes, indexBytes);
    BandPixels pixels;
    TriangleDrawer drawer(program, entry, targets, pixels, 1);
    ForEachTriangle(entry, [&](const UINT* at) {
        RasterVertex v[3];
        for (int c = 0; c < 3; ++c)
        {
            float p[2], band = 0.0f;
            if (!CoastCorner(points, joins, VertexIndex(entry, indices, indexBytes, at[c]), extrude, p, band))
                return;
            p[0] += offset[0], p[1] += offset[1];
            v[c] = RasterVertex{};
            for (int k = 0; k < 4; ++k)
                v[c].position[k] = p[0] * projection[0][k] + p[1] * projection[1][k] + projection[3][k];
            v[c].varyings[0] = band;
        }
        drawer.Draw(v[0], v[1], v[2]);
    });
    return true;
}
} // namespace D3D12Internal
