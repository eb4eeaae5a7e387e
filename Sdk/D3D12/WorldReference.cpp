// The world mesh behaviour (see WorldReference.h): each corner placed in world space from its
// vertex, through the view's view-projection, coloured and handed to the triangle drawer.
#include "WorldReference.h"

#include "FogReference.h"
#include "StrategicReference.h"

#include <vector>

namespace D3D12Internal
{
namespace
{
using namespace Raster;

constexpr uint32_t kViewBlockRegister = 8;
constexpr uint32_t kLightAt = 144; // of the view block: sun colour and exposure
constexpr uint32_t kLitViewBlockBytes = 160;
constexpr uint32_t kRecordRegister = 0;
constexpr uint32_t kTerrainBlockRegister = 7;
constexpr uint32_t kMatrixBytes = 64;
constexpr uint32_t kCellRecordBytes = 40;    // what the terrain form reads of the record
constexpr uint32_t kTerrainBlockBytes = 112; // the matrix, then the two texture rows at 80 and 96
constexpr uint32_t kCopyOffsetAt = 32;       // of the record: the map copy's offset
constexpr uint32_t kPageRectAt = 48;         // of the record: the cell page's world rectangle
constexpr uint32_t kPagedRecordBytes = 64;
constexpr uint32_t kBakeRectAt = 16; // of the bake slot's block (b7)
constexpr uint32_t kBakeBlockBytes = 32;
constexpr UINT kGroundTextureEntry = 16;
constexpr uint32_t kSplineRecordBytes = 112;
constexpr uint32_t kSplineParamsAt = 80;
constexpr UINT kSplineTextureEntry = 22;
// The fog form's: the view block's fog rows from 160 (the mask's world minimum and 1 / extent,
// the hatch colour, the hatch and parchment UV transforms), the mask, parchment and hatches.
constexpr uint32_t kFogRowsAt = 160;
constexpr uint32_t kFoggedViewBlockBytes = 224;
// The overlay form's rows of the view block: the map's overlay coordinates of a world place.
constexpr uint32_t kOverlayRowsAt = 64, kOverlayViewBlockBytes = 96;
constexpr UINT kFogMaskEntry = 17, kFogParchmentEntry = 18, kFogHatchEntry = 19;
// The fog decorations' mask: their texture 2.
constexpr UINT kFogSpriteMaskEntry = 2;

// The coastlines' mask is their texture 0; the stripes' colour and count the view block's row at
// 224, which a block of 240 bytes holds.
constexpr UINT kFogCoastMaskEntry = 0;
constexpr uint32_t kFogStripeRowAt = 224;
constexpr uint32_t kCoastViewBlockBytes = 240;
constexpr float kCoastlineHeight = 0.1f;

// The fog forms that read the mask at each corner's world place (varyings 6 and 7).
bool IsFogSpriteBehaviour(uint8_t behaviour)
{
    return behaviour == D3D12ShaderBlob::kFogSpriteFullFog || behaviour == D3D12ShaderBlob::kFogSpriteMidFog ||
           behaviour == D3D12ShaderBlob::kFogCoastlines;
}

struct Matrix
{
    float m[4][4];

    void Read(const uint8_t* bytes) { std::memcpy(m, bytes, sizeof(m)); }
    // The row vector (x, y, z, 1) times the matrix.
    void Transform(const float p[3], float out[4]) const
    {
        for (int c = 0; c < 4; ++c)
            out[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
    }
};

// The view-projection the view constant block holds. The one place that knows the block's
// register and where the matrix sits in it.
bool ReadViewProjection(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, Matrix& out)
{
    constexpr uint32_t kViewProjectionOffset = 0;
    const uint8_t* block = ConstantBytes(program, entry, kViewBlockRegister, kViewProjectionOffset + kMatrixBytes);
    if (!block)
        return false;
    out.Read(block + kViewProjectionOffset);
    return true;
}

// The cache bake's decal placement: the bake rectangle (min x, min y, max x, max y of the world)
// of the slot's block onto the whole target, min y at its top row, as a matrix of the row-vector
// form. An empty or non-finite rectangle places nothing.
bool ReadBakeRect(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, Matrix& out)
{
    const uint8_t* block = ConstantBytes(program, entry, kTerrainBlockRegister, kBakeBlockBytes);
    if (!block)
        return false;
    float rect[4];
    std::memcpy(rect, block + kBakeRectAt, sizeof(rect));
    const float w = rect[2] - rect[0], h = rect[3] - rect[1];
    if (!(w > 0.0f) || !(h > 0.0f) || !std::isfinite(w) || !std::isfinite(h))
        return false;
    out = Matrix{};
    out.m[0][0] = 2.0f / w;
    out.m[1][1] = -2.0f / h;
    out.m[3][0] = -1.0f - 2.0f * rect[0] / w;
    out.m[3][1] = 1.0f + 2.0f * rect[1] / h;
    out.m[3][2] = 0.5f;
    out.m[3][3] = 1.0f;
    return true;
}

// The view's light: the sun's colour times its exposure, or white when the block has none (it
// is shorter, or its exposure is zero, which the lighting never gives).
void ReadLight(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, float out[3])
{
    out[0] = out[1] = out[2] = 1.0f;
    const uint8_t* block = ConstantBytes(program, entry, kViewBlockRegister, kLitViewBlockBytes);
    if (!block)
        return;
    float light[4];
    std::memcpy(light, block + kLightAt, sizeof(light));
    if (!(light[3] > 0.0f) || !std::isfinite(light[3]))
        return;
    for (int i = 0; i < 3; ++i)
        out[i] = std::isfinite(light[i]) ? std::max(light[i], 0.0f) * light[3] : 0.0f;
}

// A wall run's chain as the spline model form reads it: the floats of a buffer view of 32-bit
// floats (format 41) in the texture table.
struct SplineChain
{
    const float* floats = nullptr;
    uint64_t count = 0;
    float start = 0.0f, inverseLength = 0.0f, segments = 0.0f, first = 0.0f;

    bool Read(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const uint8_t* record)
    {
        float params[4];
        std::memcpy(params, record + kSplineParamsAt, sizeof(params));
        start = params[0], inverseLength = params[1], segments = params[2], first = params[3];
        for (float value : params)
            if (!std::isfinite(value))
                return false;
        if (!(segments >= 1.0f) || segments > 65536.0f || first < 0.0f || first > 1e9f)
            return false;
        floats = BufferFloats(program, entry, kSplineTextureEntry, count);
        if (!floats)
            return false;
        // Every point the parameters name lies in the view.
        return uint64_t(first) + (uint64_t(segments) * 2 + 1) * 3 <= count;
    }

    // The model-space (x across, y along, z up) vertex on the chain.
    void Bend(const float in[3], float out[3]) const
    {
        const float t = std::clamp(start + in[1] * inverseLength, 0.001f, 0.999f);
        const float a = t * segments;
        const float i = std::min(std::floor(a), segments - 1.0f);
        const float u = a - i;
        const float* p = floats + uint64_t(first) + uint64_t(i) * 6;
        float A[3], B[3];
        for (int c = 0; c < 3; ++c)
        {
            A[c] = p[c] + (p[3 + c] - p[c]) * u;
            B[c] = p[3 + c] + (p[6 + c] - p[3 + c]) * u;
        }
        float tx = B[0] - A[0], ty = B[1] - A[1];
        const float length = std::sqrt(tx * tx + ty * ty);
        if (length > 0.0f)
            tx /= length, ty /= length;
        else
            tx = 1.0f, ty = 0.0f;
        out[0] = A[0] + (B[0] - A[0]) * u + in[0] * ty;
        out[1] = A[1] + (B[1] - A[1]) * u - in[0] * tx;
        out[2] = A[2] + (B[2] - A[2]) * u + in[2];
    }
};

// Formats by number: 2, 6 and 16 are four, three and two floats; 38 two 16-bit signed
// integers; 42 one 32-bit word.
constexpr uint32_t kHexOffsetsFormat = 38, kPackedWordFormat = 42;

bool IsFloatPosition(DXGI_FORMAT format)
{
    return uint32_t(format) == 2 || uint32_t(format) == 6 || uint32_t(format) == 16;
}

// Corners in world space with their varyings: colour 0-3, texture coordinate 4-5.
class CornerSource
{
public:
    CornerSource(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry) : m_program(program)
    {
        m_vertices.Bind(entry);
    }

    // False when the vertex elements are not of the behaviour's form, or a block the form reads
    // is missing.
    bool Prepare(const D3D12Test::DrawLogEntry& entry)
    {
        const DXGI_FORMAT position = m_program.position.format;
        if (m_program.behaviour == D3D12ShaderBlob::kWorldParticle)
            return PrepareParticle();
        if (m_program.behaviour == D3D12ShaderBlob::kWorldModel ||
            m_program.behaviour == D3D12ShaderBlob::kWorldModelSpline)
        {
            const bool spline = m_program.behaviour == D3D12ShaderBlob::kWorldModelSpline;
            const uint8_t* record =
                ConstantBytes(m_program, entry, kRecordRegister, spline ? kSplineRecordBytes : kMatrixBytes);
            if (!record || !IsFloatPosition(position) || (spline && !m_spline.Read(m_program, entry, record)))
                return false;
            m_objectToWorld.Read(record);
            m_model = true;
            m_bent = spline;
            return true;
        }
        if (IsFloatPosition(position))
            return true;
        if (uint32_t(position) != kHexOffsetsFormat || uint32_t(m_program.texcoord.format) != kPackedWordFormat)
            return false;
        const uint8_t* record = ConstantBytes(m_program, entry, kRecordRegister, kCellRecordBytes);
        const uint8_t* terrain = ConstantBytes(m_program, entry, kTerrainBlockRegister, kTerrainBlockBytes);
        if (!record || !terrain)
            return false;
        int32_t origin[2];
        std::memcpy(origin, record + 8, sizeof(origin));
        m_origin[0] = double(origin[0]);
        m_origin[1] = double(origin[1]);
        std::memcpy(m_copyOffset, record + kCopyOffsetAt, sizeof(m_copyOffset));
        m_hexToWorld.Read(terrain);
        m_terrain = true;
        if (m_program.behaviour == D3D12ShaderBlob::kTerrainOverlay)
        {
            // The map's overlay at the corner's place, through the view block's rows.
            const uint8_t* view = ConstantBytes(m_program, entry, kViewBlockRegister, kOverlayViewBlockBytes);
            if (!view)
                return false;
            std::memcpy(m_groundRows, view + kOverlayRowsAt, sizeof(m_groundRows));
            m_overlay = true;
            return true;
        }
        std::memcpy(m_groundRows, terrain + 80, sizeof(m_groundRows));
        ReadPageRect(ConstantBytes(m_program, entry, kRecordRegister, kPagedRecordBytes));
        return true;
    }

    uint64_t VertexCount() const { return m_vertices.stride ? m_vertices.size / m_vertices.stride : 0; }
    // The table entry the corners' texture coordinates sample.
    UINT TextureEntry() const { return m_terrain && !m_overlay ? kGroundTextureEntry : 0; }
    // Whether the view's light falls on the corners: the ground and models are lit, the plain
    // world form and particles carry their own colour.
    bool Lit() const { return (m_terrain && !m_overlay) || m_model; }
    // Whether the cell's baked page (texture 0) lies over the ground colours.
    bool Paged() const { return m_paged; }

    bool Fetch(uint64_t index, float world[3], float varyings[8]) const
    {
        uint8_t raw[16];
        m_vertices.Copy(m_program.position, index, raw);
        if (m_terrain)
            return FetchCell(index, raw, world, varyings);
        float value[4];
        if (!ReadElement(m_program.position.format, raw, value))
            return false;
        std::memcpy(world, value, 3 * sizeof(float));
        if (m_program.behaviour == D3D12ShaderBlob::kFogCoastlines)
            world[2] = kCoastlineHeight;
        if (m_bent)
        {
            float bent[3];
            m_spline.Bend(value, bent);
            std::memcpy(value, bent, sizeof(bent));
        }
        if (m_model)
        {
            float placed[4];
            m_objectToWorld.Transform(value, placed);
            std::memcpy(world, placed, 3 * sizeof(float));
            if (!std::isfinite(world[0]) || !std::isfinite(world[1]) || !std::isfinite(world[2]))
                return false;
        }
        else if (m_particle && !MoveToCorner(index, world))
            return false;
        varyings[0] = varyings[1] = varyings[2] = varyings[3] = 1.0f;
        varyings[4] = varyings[5] = 0.0f;
        if (m_program.color.format != DXGI_FORMAT_UNKNOWN)
        {
            m_vertices.Copy(m_program.color, index, raw);
            if (!ReadElement(m_program.color.format, raw, varyings))
                return false;
        }
        if (m_particle && m_program.color1.format != DXGI_FORMAT_UNKNOWN)
        {
            float own[4];
            m_vertices.Copy(m_program.color1, index, raw);
            if (!ReadElement(m_program.color1.format, raw, own))
                return false;
            for (int i = 0; i < 4; ++i)
                varyings[i] *= own[i];
        }
        if (m_program.texcoord.format != DXGI_FORMAT_UNKNOWN)
        {
            m_vertices.Copy(m_program.texcoord, index, raw);
            if (!ReadElement(m_program.texcoord.format, raw, value))
                return false;
            varyings[4] = value[0];
            varyings[5] = value[1];
        }
        // A fog decoration reads the mask at its corner's place.
        if (IsFogSpriteBehaviour(m_program.behaviour))
        {
            varyings[6] = world[0];
            varyings[7] = world[1];
        }
        return true;
    }

private:
    // A record long enough to name its page's rectangle, of positive extent, lays the page over
    // the ground; a shorter one, or an empty rectangle, shows the ground alone.
    void ReadPageRect(const uint8_t* record)
    {
        if (!record)
            return;
        float rect[4];
        std::memcpy(rect, record + kPageRectAt, sizeof(rect));
        const float w = rect[2] - rect[0], h = rect[3] - rect[1];
        if (!(w > 0.0f) || !(h > 0.0f) || !std::isfinite(w) || !std::isfinite(h))
            return;
        m_pageRows[0] = 1.0f / w, m_pageRows[1] = -rect[0] / w;
        m_pageRows[2] = 1.0f / h, m_pageRows[3] = -rect[1] / h;
        m_paged = true;
    }

    bool PrepareParticle()
    {
        constexpr uint32_t kFloat4 = 2, kFloat3 = 6;
        const RasterProgram& p = m_program;
        if (uint32_t(p.position.format) != kFloat4 || p.texcoord1.format == DXGI_FORMAT_UNKNOWN ||
            uint32_t(p.tangent.format) != kFloat3 || uint32_t(p.binormal.format) != kFloat3)
            return false;
        m_particle = true;
        return true;
    }

    // A particle's corner: its centre plus cx times its right axis (BINORMAL) and cy times its
    // up axis (TANGENT), the offsets (cx, cy) the first two floats of TEXCOORD1.
    bool MoveToCorner(uint64_t index, float world[3]) const
    {
        uint8_t raw[16];
        float corner[4], up[4], right[4];
        m_vertices.Copy(m_program.texcoord1, index, raw);
        if (!ReadElement(m_program.texcoord1.format, raw, corner))
            return false;
        m_vertices.Copy(m_program.tangent, index, raw);
        ReadElement(m_program.tangent.format, raw, up);
        m_vertices.Copy(m_program.binormal, index, raw);
        ReadElement(m_program.binormal.format, raw, right);
        for (int i = 0; i < 3; ++i)
            world[i] += corner[0] * right[i] + corner[1] * up[i];
        return std::isfinite(world[0]) && std::isfinite(world[1]) && std::isfinite(world[2]);
    }

    bool FetchCell(uint64_t index, const uint8_t* raw, float world[3], float varyings[8]) const
    {
        int16_t offsets[2];
        std::memcpy(offsets, raw, sizeof(offsets));
        uint8_t packed[16];
        m_vertices.Copy(m_program.texcoord, index, packed);
        uint16_t half;
        std::memcpy(&half, packed, sizeof(half));
        const double q = m_origin[0] + offsets[0], r = m_origin[1] + offsets[1], s = q + r;
        const float(&m)[4][4] = m_hexToWorld.m;
        world[0] = float(q * m[0][0] + r * m[1][0] - s * m[2][0] + m[3][0]);
        world[1] = float(q * m[0][1] + r * m[1][1] - s * m[2][1] + m[3][1]);
        world[2] = HalfToFloat(half);
        varyings[0] = varyings[1] = varyings[2] = varyings[3] = 1.0f;
        // A map copy shows the map's own ground: the colours are looked up before the shift.
        // The fog form's colour is the ground's alone: its first two varyings carry the corner's
        // place in the view (after the shift), which the mask and the look's textures are read at.
        for (int i = 0; i < 2; ++i)
        {
            const float* row = m_groundRows[i];
            varyings[4 + i] = world[0] * row[0] + world[1] * row[1] + row[2];
        }
        varyings[6] = world[0] * m_pageRows[0] + m_pageRows[1];
        varyings[7] = world[1] * m_pageRows[2] + m_pageRows[3];
        world[0] += m_copyOffset[0];
        world[1] += m_copyOffset[1];
        if (m_program.behaviour == D3D12ShaderBlob::kWorldMeshFogged)
        {
            varyings[0] = world[0];
            varyings[1] = world[1];
        }
        return std::isfinite(world[0]) && std::isfinite(world[1]);
    }

    const RasterProgram& m_program;
    VertexBytes m_vertices;
    bool m_terrain = false;
    bool m_overlay = false; // the terrain form into the screen-space overlay
    bool m_model = false;
    bool m_bent = false;
    SplineChain m_spline;
    bool m_particle = false;
    Matrix m_objectToWorld{};
    double m_origin[2] = {0.0, 0.0};
    float m_copyOffset[2] = {0.0f, 0.0f};
    Matrix m_hexToWorld{};
    float m_groundRows[2][4] = {};
    bool m_paged = false;
    float m_pageRows[4] = {}; // u = x a + b, v = y c + d of the page
};

// A corner as the triangles that share it take it: placed on the screen, or not placeable.
struct PlacedCorner
{
    ScreenVertex screen;
    bool placed;
};

// The corners one draw placed, by vertex index; a slot counts only when its stamp is the draw's.
struct CornerCache
{
    std::vector<PlacedCorner> corners;
    std::vector<uint32_t> stamps;
    uint32_t stamp = 0;

    const PlacedCorner* Find(uint64_t index) const
    {
        return index < stamps.size() && stamps[index] == stamp ? &corners[index] : nullptr;
    }
    void Keep(uint64_t index, const PlacedCorner& corner)
    {
        if (index >= stamps.size())
            return;
        corners[index] = corner;
        stamps[index] = stamp;
    }
};

// The thread's cache, cleared for a draw of `vertices` vertices (none past a bound the cache keeps).
CornerCache& Cache(uint64_t vertices)
{
    constexpr uint64_t kMaxCached = uint64_t(1) << 19;
    thread_local CornerCache cache;
    const size_t size = size_t(std::min(vertices, kMaxCached));
    if (cache.stamps.size() < size)
    {
        cache.stamps.assign(size, 0);
        cache.corners.resize(size);
        cache.stamp = 0;
    }
    if (++cache.stamp == 0)
    {
        std::fill(cache.stamps.begin(), cache.stamps.end(), 0);
        cache.stamp = 1;
    }
    return cache;
}

// The fog form's look over the lit ground: the mask's place of a world point, the hatch colour
// and the two UV transforms (rows of the view block from 160), and the three textures.
struct FogLook
{
    float mask[4];        // world min x, min y, 1 / extent x, 1 / extent y
    float hatchColour[4]; // rgb, hatch count
    float hatchUV[4];     // u = (x, y) . (a, b), v = (x, y) . (c, d)
    float parchmentUV[4];
    TextureSource maskTexture, parchment, hatch;
    float light[3];

    // The mask (full fog, fog, ...) at world (x, y).
    void Mask(float x, float y, float m[4]) const
    {
        maskTexture.Sample((x - mask[0]) * mask[2], 1.0f - (y - mask[1]) * mask[3], m);
    }
    // The fogged colour of the lit colour `lit` at world (x, y), under the mask's full fog and
    // fog there. Where the full fog is whole only the parchment shows; where there is no fog, the
    // lit colour: neither reads what it does not show.
    void Apply(float x, float y, float fullFog, float fog, float lit[3]) const
    {
        float h[4] = {}, p[4] = {};
        if (fullFog < 1.0f && fog > 0.0f)
            hatch.Sample(x * hatchUV[0] + y * hatchUV[1], x * hatchUV[2] + y * hatchUV[3], h);
        if (fullFog > 0.0f)
            parchment.Sample(x * parchmentUV[0] + y * parchmentUV[1], x * parchmentUV[2] + y * parchmentUV[3], p);
        const float stroke = Saturate(h[0]);
        for (int i = 0; i < 3; ++i)
        {
            const float hatched = lit[i] + (hatchColour[i] - lit[i]) * stroke;
            const float mid = lit[i] + (hatched - lit[i]) * fog;
            lit[i] = fullFog >= 1.0f ? p[i] : mid + (p[i] - mid) * fullFog;
        }
    }
};

class WorldPixels final : public PixelProgram
{
public:
    const TextureSource* texture = nullptr; // null: the corner's colour alone
    const TextureSource* page = nullptr;    // a terrain cell's baked page, over the ground by its alpha
    const FogLook* fog = nullptr;           // the fog form's look (its colour varyings: the world place)
    const FogLook* spriteFog = nullptr;     // a fog decoration's mask (varyings 6 and 7: the world place)
    bool midFog = false;                    // the decoration shows with the mid fog, else the full fog
    const float* stripes = nullptr;         // the coastlines' stripe colour and count (null: a decoration)

    bool Shade(const float* varyings, int64_t, int64_t, float out[4]) const override
    {
        std::memcpy(out, varyings, 4 * sizeof(float));
        float fullFog = 0.0f, fogged = 0.0f;
        if (fog)
        {
            out[0] = fog->light[0], out[1] = fog->light[1], out[2] = fog->light[2], out[3] = 1.0f;
            float m[4];
            fog->Mask(varyings[0], varyings[1], m);
            fullFog = Saturate(m[0]), fogged = Saturate(m[1]);
        }
        if (texture)
        {
            float texel[4];
            texture->Sample(varyings[4], varyings[5], texel);
            // Under the whole full fog the baked page does not show.
            if (page && fullFog < 1.0f)
            {
                float baked[4];
                page->Sample(varyings[6], varyings[7], baked);
                const float a = Saturate(baked[3]);
                for (int i = 0; i < 3; ++i)
                    texel[i] += (baked[i] - texel[i]) * a;
            }
            for (int i = 0; i < 4; ++i)
                out[i] *= texel[i];
        }
        if (fog)
            fog->Apply(varyings[0], varyings[1], fullFog, fogged, out);
        if (spriteFog)
        {
            float m[4];
            spriteFog->Mask(varyings[6], varyings[7], m);
            if (stripes)
            {
                // Stripes across the coast's band, in the mid fog.
                const float count = std::max(stripes[3], 1.0f);
                const float band = m[2] * count;
                const bool stripe = m[2] > 0.0f && band - std::floor(band) < 0.5f;
                out[0] = stripes[0], out[1] = stripes[1], out[2] = stripes[2];
                out[3] = stripe ? Saturate(m[1] - m[0]) : 0.0f;
            }
            else
                out[3] *= midFog ? Saturate(m[1] - m[0]) : Saturate(m[0]);
        }
        return true;
    }
};

// The fog form's look; false, with nothing read, when the view block has no fog rows.
bool ReadFogLook(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, FogLook& look,
                 UINT maskEntry = kFogMaskEntry)
{
    const uint8_t* block = ConstantBytes(program, entry, kViewBlockRegister, kFoggedViewBlockBytes);
    if (!block)
        return false;
    std::memcpy(look.mask, block + kFogRowsAt, 4 * sizeof(look.mask));
    look.maskTexture = FindTexture(program, entry, maskEntry);
    look.maskTexture.linear = true;
    look.parchment = FindTexture(program, entry, kFogParchmentEntry);
    look.hatch = FindTexture(program, entry, kFogHatchEntry);
    for (TextureSource* wrapped : {&look.parchment, &look.hatch})
    {
        wrapped->linear = true;
        wrapped->address[0] = wrapped->address[1] = D3D12_TEXTURE_ADDRESS_MODE_WRAP;
    }
    return true;
}
} // namespace

const uint8_t* ConstantBytes(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, uint32_t reg,
                             uint32_t size)
{
    const RasterProgram::ConstantBufferSlot& slot = program.constantBuffers[reg];
    if (slot.parameter >= 8)
        return nullptr;
    D3D12_GPU_VIRTUAL_ADDRESS address = 0;
    uint64_t viewBytes = size;
    if (slot.entry < 0)
        address = entry.constantBuffers[slot.parameter];
    else
    {
        const uint64_t table = entry.tables[slot.parameter];
        const uint64_t handle = table + uint64_t(slot.entry) * sizeof(Descriptor);
        DescriptorHeapObject* heap = table ? FindHeapOf(table) : nullptr;
        if (!heap || FindHeapOf(handle) != heap)
            return nullptr;
        const Descriptor* descriptor = DescriptorAt(handle);
        if (descriptor->kind != Descriptor::ConstantBufferView)
            return nullptr;
        D3D12_CONSTANT_BUFFER_VIEW_DESC view{};
        std::memcpy(&view, descriptor->view, sizeof(view));
        address = view.BufferLocation;
        viewBytes = view.SizeInBytes;
    }
    uint64_t available = 0;
    const uint8_t* bytes = BufferBytes(address, std::min<uint64_t>(size, viewBytes), available);
    return bytes && available >= size ? bytes : nullptr;
}

const float* BufferFloats(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, UINT slot,
                          uint64_t& count)
{
    constexpr uint32_t kFloatFormat = 41;
    count = 0;
    D3D12_SHADER_RESOURCE_VIEW_DESC view{};
    Resource* resource = FindTextureView(program, entry, slot, view);
    if (!resource || view.ViewDimension != D3D12_SRV_DIMENSION_BUFFER || uint32_t(view.Format) != kFloatFormat)
        return nullptr;
    const uint64_t bytes = resource->GetDesc().Width;
    const uint64_t begin = view.Buffer.FirstElement * sizeof(float);
    if (begin > bytes)
        return nullptr;
    count = std::min<uint64_t>(view.Buffer.NumElements, (bytes - begin) / sizeof(float));
    return reinterpret_cast<const float*>(resource->Bytes() + begin);
}

bool IsWorldBehaviour(uint8_t behaviour)
{
    return behaviour == D3D12ShaderBlob::kWorldMesh || behaviour == D3D12ShaderBlob::kWorldModel ||
           behaviour == D3D12ShaderBlob::kWorldModelSpline || behaviour == D3D12ShaderBlob::kWorldParticle ||
           behaviour == D3D12ShaderBlob::kTerrainCacheDecal || behaviour == D3D12ShaderBlob::kWorldMeshFogged ||
           behaviour == D3D12ShaderBlob::kTerrainOverlay || IsFogSpriteBehaviour(behaviour) ||
           IsFogCoastBehaviour(behaviour) || IsFogMaskBehaviour(behaviour) || IsStrategicBehaviour(behaviour);
}

bool IsDepthOnlyBehaviour(uint8_t behaviour)
{
    return behaviour == D3D12ShaderBlob::kWorldMesh || behaviour == D3D12ShaderBlob::kWorldModel ||
           behaviour == D3D12ShaderBlob::kWorldModelSpline || behaviour == D3D12ShaderBlob::kWorldParticle;
}

bool DrawWorld(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Targets& targets)
{
    if (IsStrategicBehaviour(program.behaviour))
        return DrawStrategic(program, entry, targets);
    if (IsFogMaskBehaviour(program.behaviour))
        return DrawFogMask(program, entry, targets);
    if (IsFogCoastBehaviour(program.behaviour))
        return DrawFogCoast(program, entry, targets);
    const D3D_PRIMITIVE_TOPOLOGY topology = entry.topology;
    if (topology != D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST && topology != D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP)
        return false;
    Matrix viewProjection;
    CornerSource corners(program, entry);
    const bool placed = program.behaviour == D3D12ShaderBlob::kTerrainCacheDecal
                            ? ReadBakeRect(program, entry, viewProjection)
                            : ReadViewProjection(program, entry, viewProjection);
    if (!placed || !corners.Prepare(entry))
        return false;
    uint64_t indexBytes = 0;
    const uint8_t* indices =
        entry.kind == D3D12Test::DrawLogEntry::DrawIndexed
            ? BufferBytes(entry.indexBuffer.BufferLocation, entry.indexBuffer.SizeInBytes, indexBytes)
            : nullptr;
    const TextureSource texture = FindTexture(program, entry, corners.TextureEntry());
    WorldPixels pixels;
    if (program.textureTable != D3D12ShaderBlob::kNoTextureTable)
        pixels.texture = &texture;
    const TextureSource page = corners.Paged() ? FindTexture(program, entry, 0) : TextureSource{};
    if (pixels.texture && page.present)
        pixels.page = &page;
    float light[3] = {1.0f, 1.0f, 1.0f};
    if (corners.Lit())
        ReadLight(program, entry, light);
    // The fog form lights in its pixels: its corners' colour varyings carry their place.
    FogLook fog;
    const bool fogged = program.behaviour == D3D12ShaderBlob::kWorldMeshFogged;
    if (fogged)
    {
        std::memcpy(fog.light, light, sizeof(light));
        light[0] = light[1] = light[2] = 1.0f;
        // Without the fog rows nothing is read: the mask samples as no fog.
        ReadFogLook(program, entry, fog);
        pixels.fog = &fog;
    }
    // A fog decoration without the fog rows reads no mask: no fog, nothing shown.
    float stripes[4] = {};
    if (IsFogSpriteBehaviour(program.behaviour))
    {
        const bool coast = program.behaviour == D3D12ShaderBlob::kFogCoastlines;
        ReadFogLook(program, entry, fog, coast ? kFogCoastMaskEntry : kFogSpriteMaskEntry);
        pixels.spriteFog = &fog;
        pixels.midFog = program.behaviour == D3D12ShaderBlob::kFogSpriteMidFog;
        const uint8_t* block =
            coast ? ConstantBytes(program, entry, kViewBlockRegister, kCoastViewBlockBytes) : nullptr;
        if (block)
            std::memcpy(stripes, block + kFogStripeRowAt, sizeof(stripes));
        if (coast)
            pixels.stripes = stripes;
    }
    TriangleDrawer drawer(program, entry, targets, pixels, pixels.page || pixels.spriteFog ? 8 : 6);
    // Corners shared by several triangles (a mesh's usual case) are placed once a draw.
    CornerCache& cache = Cache(corners.VertexCount());
    ForEachTriangle(entry, [&](const UINT* at) {
        ScreenVertex v[3];
        for (int c = 0; c < 3; ++c)
        {
            const uint64_t index = VertexIndex(entry, indices, indexBytes, at[c]);
            if (const PlacedCorner* known = cache.Find(index))
            {
                if (!known->placed)
                    return;
                v[c] = known->screen;
                continue;
            }
            RasterVertex corner;
            float world[3];
            if (!corners.Fetch(index, world, corner.varyings))
                return;
            for (int i = 0; i < 3; ++i)
                corner.varyings[i] *= light[i];
            viewProjection.Transform(world, corner.position);
            PlacedCorner placed;
            placed.placed = drawer.Place(corner, placed.screen);
            cache.Keep(index, placed);
            if (!placed.placed)
                return;
            v[c] = placed.screen;
        }
        drawer.Draw(v[0], v[1], v[2]);
    });
    return true;
}
} // namespace D3D12Internal
