// The screen passes' and the sky's reference behaviours (see ScreenPassReference.h): each
// builds clip-space triangles over what it covers and samples its texture at the pixel.
#include "ScreenPassReference.h"
#include "DepthResolveReference.h"
#include "GradingReference.h"
#include "ScreenPassParts.h"
#include "TerrainCacheReference.h"

namespace D3D12Internal
{
namespace
{
using namespace ScreenPass;
using Blob = D3D12ShaderBlob::Behaviour;

// The corners end the record: 80 + 16 corners x 16 bytes = 336, so one size check covers the reads
// of all of them.
constexpr uint32_t kSkyBytes = 336;
constexpr uint32_t kSourceRectAt = 16;
constexpr uint32_t kDestinationRectAt = 32;
constexpr uint32_t kAspectAt = 72;
constexpr uint32_t kFrameCornersAt = 80;
constexpr uint32_t kFrameCorners = 16;
constexpr uint32_t kMovieRowFloats = 16;
constexpr uint32_t kMoviePlanes = 4;

// Texture 0 at the pixel's viewport coordinates, mapped by scale and offset, times a factor on
// the colour channels.
class ScreenPixels final : public PixelProgram
{
public:
    // Keeps references, so the texture and the viewport mapping must outlive this object; the
    // callers declare them as locals before it.
    ScreenPixels(const TextureSource& texture, const ViewportUV& uv) : m_texture(texture), m_uv(uv) {}

    // A texture coordinate is offset + scale x viewport coordinate. The defaults spread the whole
    // texture once over the viewport.
    float scale[2] = {1.0f, 1.0f};
    float offset[2] = {0.0f, 0.0f};
    float factor = 1.0f;
    // Pixels outside [min, max) are left alone (target pixels); unbounded by default.
    int64_t minX = INT64_MIN, minY = INT64_MIN, maxX = INT64_MAX, maxY = INT64_MAX;

    // Ignores the interpolated values in the first parameter: the colour depends on the pixel's
    // position alone, so how the area is cut into triangles does not affect it.
    bool Shade(const float*, int64_t x, int64_t y, float out[4]) const override
    {
        if (x < minX || y < minY || x >= maxX || y >= maxY)
            return false;
        m_texture.Sample(offset[0] + scale[0] * m_uv.U(x), offset[1] + scale[1] * m_uv.V(y), out);
        // Alpha is left out, so exposure changes brightness and not coverage.
        for (int i = 0; i < 3; ++i)
            out[i] *= factor;
        return true;
    }

private:
    const TextureSource& m_texture;
    const ViewportUV& m_uv;
};

// The movie's planes at the pixel's viewport coordinates through the record's rows: RGB =
// Y x luma + Cr x Cr-row + Cb x Cb-row + constant, each plane's first channel; alpha from plane 3.
class MoviePixels final : public PixelProgram
{
public:
    // Holds references to the caller's arrays, with their lengths fixed by the type. Planes and
    // rows must stay alive until the drawing is done.
    MoviePixels(const TextureSource (&planes)[kMoviePlanes], const ViewportUV& uv, const float (&rows)[kMovieRowFloats])
        : m_planes(planes), m_uv(uv), m_rows(rows)
    {
    }

    bool Shade(const float*, int64_t x, int64_t y, float out[4]) const override
    {
        float sample[kMoviePlanes][4];
        for (uint32_t p = 0; p < kMoviePlanes; ++p)
            m_planes[p].Sample(m_uv.U(x), m_uv.V(y), sample[p]);
        // Row k starts at rows[4k] and channel i is its column; the fourth column is unused. With
        // Y 0.5 and luma 1, Cr 0.5 and factor 1.5, Cb 0 and constant -0.75, the channel is 0.5 +
        // 0.75 - 0.75 = 0.5.
        for (int i = 0; i < 3; ++i)
            out[i] = std::clamp(sample[0][0] * m_rows[i] + sample[1][0] * m_rows[4 + i] + sample[2][0] * m_rows[8 + i] +
                                    m_rows[12 + i],
                                0.0f, 1.0f);
        out[3] = sample[3][0];
        return true;
    }

private:
    const TextureSource (&m_planes)[kMoviePlanes];
    const ViewportUV& m_uv;
    const float (&m_rows)[kMovieRowFloats];
};

// The sky's pipeline as it draws: the far plane is inside the depth range whatever the
// rounding of the corners' weights (a real device's depth is exactly 1 there).
RasterProgram AtTheFarPlane(const RasterProgram& program)
{
    // Works on a copy, so the caller's pipeline keeps its depth clipping for other draws.
    RasterProgram sky = program;
    sky.raster.DepthClipEnable = 0;
    return sky;
}

// Serves three behaviours: copy, exposure and subrect. All of them need a readable record, even
// the copy, which uses none of its values. Every refusal comes before the first pixel is written.
bool DrawBlit(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Targets& targets, bool subrect,
              bool copy)
{
    Record r;
    const ViewportUV uv(entry.viewport);
    // Usable must hold before any pixel is shaded, since the viewport mapping divides by width and
    // height.
    if (!r.Read(entry, kBlitBytes) || !uv.Usable())
        return false;
    const TextureSource texture = FindTexture(program, entry, 0);
    ScreenPixels pixels(texture, uv);
    // For copy and subrect the record's exposure is not even read, so a non-finite value there
    // does not stop the draw.
    pixels.factor = copy || subrect ? 1.0f : r.F(kExposureAt);
    if (!std::isfinite(pixels.factor))
        return false;
    if (subrect)
    {
        // Both rectangles are fractions: of the source texture and of the viewport.
        float source[4], destination[4];
        for (uint32_t i = 0; i < 4; ++i)
        {
            source[i] = r.F(kSourceRectAt + 4 * i);
            destination[i] = r.F(kDestinationRectAt + 4 * i);
            if (!std::isfinite(source[i]) || !std::isfinite(destination[i]))
                return false;
        }
        // An empty or reversed destination is refused, which also keeps the divisions below away
        // from zero. A reversed source is allowed: it gives a negative scale and mirrors the
        // image.
        const double width = double(destination[2]) - destination[0];
        const double height = double(destination[3]) - destination[1];
        if (!(width > 0.0) || !(height > 0.0))
            return false;
        // A pixel belongs when its centre, x + 0.5, is at or past the edge, hence the 0.5 taken
        // off before rounding up. With a viewport at 0 of width 100 and a destination of 0.25 to
        // 0.5, the bounds are ceil(24.5) = 25 and ceil(49.5) = 50: pixels 25 to 49. Rectangles
        // sharing an edge neither overlap nor leave a gap.
        pixels.minX = int64_t(std::ceil(uv.x0 + destination[0] * uv.width - 0.5));
        pixels.minY = int64_t(std::ceil(uv.y0 + destination[1] * uv.height - 0.5));
        pixels.maxX = int64_t(std::ceil(uv.x0 + destination[2] * uv.width - 0.5));
        pixels.maxY = int64_t(std::ceil(uv.y0 + destination[3] * uv.height - 0.5));
        // Maps the destination's edges onto the source's. Source 0 to 0.5 and destination 0.25 to
        // 0.5 give scale 2 and offset -0.5, so viewport coordinate 0.25 samples 0 and 0.5 samples
        // 0.5.
        pixels.scale[0] = float((double(source[2]) - source[0]) / width);
        pixels.scale[1] = float((double(source[3]) - source[1]) / height);
        pixels.offset[0] = float(source[0] - destination[0] * pixels.scale[0]);
        pixels.offset[1] = float(source[1] - destination[1] * pixels.scale[1]);
    }
    // The row copy knows nothing of exposure or rectangles, so both are ruled out first. When it
    // declines, nothing has been written and the triangles below do the work.
    if (!subrect && pixels.factor == 1.0f && CopyRows(program, entry, texture, targets))
        return true;
    TriangleDrawer drawer(program, entry, targets, pixels, 0);
    // The subrect draws the full quad too; the bounds in the pixel program cut it down.
    DrawWholeViewport(drawer);
    return true;
}

bool DrawSky(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Targets& targets, bool frame)
{
    Record r;
    const ViewportUV uv(entry.viewport);
    if (!r.Read(entry, kSkyBytes) || !uv.Usable())
        return false;
    const TextureSource texture = FindTexture(program, entry, 0);
    ScreenPixels pixels(texture, uv);
    const float aspect = r.F(kAspectAt);
    // A zero, negative or non-finite aspect falls back to 1 instead of refusing the draw. Only u
    // is scaled.
    pixels.scale[0] = std::isfinite(aspect) && aspect > 0.0f ? aspect : 1.0f;
    const RasterProgram sky = AtTheFarPlane(program);
    TriangleDrawer drawer(sky, entry, targets, pixels, 0);
    if (!frame)
    {
        DrawWholeViewport(drawer, kSkyDepth);
        return true;
    }
    RasterVertex corners[kFrameCorners];
    // All sixteen corners are checked before any triangle is drawn, so one bad value can't leave
    // half a frame behind.
    for (uint32_t i = 0; i < kFrameCorners; ++i)
    {
        const float x = r.F(kFrameCornersAt + 16 * i), y = r.F(kFrameCornersAt + 16 * i + 4);
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        corners[i] = Corner(x, y, kSkyDepth);
    }
    // The corner order comes from the index buffer, so a draw without indices has no triangles to
    // take.
    if (entry.kind != D3D12Test::DrawLogEntry::DrawIndexed)
        return false;
    uint64_t indexBytes = 0;
    const uint8_t* indices = BufferBytes(entry.indexBuffer.BufferLocation, entry.indexBuffer.SizeInBytes, indexBytes);
    ForEachTriangle(entry, [&](const UINT* triangle) {
        RasterVertex v[3];
        for (int i = 0; i < 3; ++i)
        {
            const uint64_t index = VertexIndex(entry, indices, indexBytes, triangle[i]);
            // Leaving the lambda drops this triangle alone; the ones after it are still handled.
            if (index >= kFrameCorners)
                return; // an index past the frame's corners draws nothing
            v[i] = corners[index];
        }
        drawer.Draw(v[0], v[1], v[2]);
    });
    return true;
}
// The movie's texture over the viewport the blitter fitted it into; the bars round it are the
// set's clear.
bool DrawMovieBlit(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Targets& targets)
{
    // No record is read, so scale, offset and factor keep their defaults, which is what the row
    // copy stands for. A viewport smaller than the target, as with bars, is declined there and
    // drawn as triangles.
    const ViewportUV uv(entry.viewport);
    if (!uv.Usable())
        return false;
    const TextureSource texture = FindTexture(program, entry, 0);
    ScreenPixels pixels(texture, uv);
    if (CopyRows(program, entry, texture, targets))
        return true;
    TriangleDrawer drawer(program, entry, targets, pixels, 0);
    DrawWholeViewport(drawer);
    return true;
}

bool DrawMovieConversion(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Targets& targets)
{
    Record r;
    const ViewportUV uv(entry.viewport);
    // Four rows of four floats, 64 bytes, must be readable.
    if (!r.Read(entry, kMovieRowFloats * 4) || !uv.Usable())
        return false;
    float rows[kMovieRowFloats];
    for (uint32_t i = 0; i < kMovieRowFloats; ++i)
    {
        rows[i] = r.F(4 * i);
        // Checks all sixteen values, including the fourth column the shading does not use.
        if (!std::isfinite(rows[i]))
            return false;
    }
    // The order is fixed: planes 0 to 2 are paired with the luma, Cr and Cb rows, and plane 3
    // gives alpha.
    const TextureSource planes[kMoviePlanes] = {FindTexture(program, entry, 0), FindTexture(program, entry, 1),
                                                FindTexture(program, entry, 2), FindTexture(program, entry, 3)};
    MoviePixels pixels(planes, uv, rows);
    TriangleDrawer drawer(program, entry, targets, pixels, 0);
    DrawWholeViewport(drawer);
    return true;
}
} // namespace

// Has to accept what DrawScreenPass can dispatch. A new behaviour needs an entry here, directly or
// through one of the group tests, as well as a route there.
bool IsScreenPassBehaviour(uint8_t behaviour)
{
    return IsGradingBehaviour(behaviour) || IsDepthResolveBehaviour(behaviour) || behaviour == Blob::kScreenExposure ||
           behaviour == Blob::kScreenSubrect || behaviour == Blob::kSkyFrame || behaviour == Blob::kSkyFullScreen ||
           behaviour == Blob::kScreenCopy || behaviour == Blob::kMovieBlit || behaviour == Blob::kMovieConvert ||
           IsTerrainCacheBehaviour(behaviour);
}

bool DrawScreenPass(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Targets& targets)
{
    switch (program.behaviour)
    {
    case Blob::kScreenCopy:
        return DrawBlit(program, entry, targets, false, true);
    case Blob::kScreenExposure:
        return DrawBlit(program, entry, targets, false, false);
    case Blob::kScreenSubrect:
        return DrawBlit(program, entry, targets, true, false);
    case Blob::kSkyFrame:
        return DrawSky(program, entry, targets, true);
    case Blob::kSkyFullScreen:
        return DrawSky(program, entry, targets, false);
    case Blob::kMovieBlit:
        return DrawMovieBlit(program, entry, targets);
    case Blob::kMovieConvert:
        return DrawMovieConversion(program, entry, targets);
    // The groups are tested in turn and whatever remains goes to the grading pass, so ask
    // IsScreenPassBehaviour before calling this with an unknown behaviour.
    default:
        if (IsTerrainCacheBehaviour(program.behaviour))
            return DrawTerrainCache(program, entry, targets);
        if (IsDepthResolveBehaviour(program.behaviour))
            return DrawDepthResolve(program, entry, targets);
        return DrawGradingPass(program, entry, targets);
    }
}
} // namespace D3D12Internal
