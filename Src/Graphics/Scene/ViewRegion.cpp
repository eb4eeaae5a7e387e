/*
 * Holds the arithmetic behind visible rectangles, the light's projection and colour saturation.
 * Regions grow from an inverted start by adding points or other regions, and count as empty until
 * they have both width and height. For shadows, a light direction and a region give a projection;
 * snapping then returns a shifted region, which takes effect once a projection is fitted to it.
 * The functions keep no state between calls.
 */
#include "Graphics/Scene/ViewRegion.h"

#include "Types/Math/Round.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

ViewRegion ViewRegion::Inverted()
{
    return {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
}

void ViewRegion::Extend(float x, float y)
{
    // std::min and std::max keep their first argument when the second is NaN, so a NaN coordinate
    // is ignored. After a single point min equals max, and the region still counts as empty.
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
}

void ViewRegion::Union(const ViewRegion& other)
{
    minX = std::min(minX, other.minX);
    minY = std::min(minY, other.minY);
    maxX = std::max(maxX, other.maxX);
    maxY = std::max(maxY, other.maxY);
}

bool ViewRegion::IsEmpty() const
{
    const bool finite = std::isfinite(minX) && std::isfinite(minY) && std::isfinite(maxX) && std::isfinite(maxY);
    // The float limits are finite, so an untouched union start is caught by the order test.
    return !finite || !(minX < maxX && minY < maxY);
}

ZhqMatrixRow ClipToTextureMatrix()
{
    ZhqMatrixRow m = ZhqMatrixRow::Identity();
    m.mRow1.y = -1.0f;
    m.mRow2.z = 2.0f;
    // w becomes 2, so the later division halves x + 1 and 1 - y and undoes the doubled z: clip
    // (-1, 1) turns into texture (0, 0).
    m.mRow3 = {1.0f, 1.0f, 0.0f, 2.0f};
    return m;
}

ZhqVector3 SaturateColor(const ZhqVector3& colour, float saturation)
{
    const float k = saturation + 1.0f;
    const float luma = 0.299f * colour.x + 0.587f * colour.y + 0.114f * colour.z;
    // k = 0 gives the grey of equal brightness, k = 1 leaves the channel as it is, and a larger k
    // pushes it away from the grey until the clamp stops it.
    const auto channel = [&](float c) { return std::clamp(c * k + (1.0f - k) * luma, 0.0f, 1.0f); };
    return {channel(colour.x), channel(colour.y), channel(colour.z)};
}

ZhqVector3 QuantiseLightDirection(const ZhqVector3& direction)
{
    const auto step = [](float c) { return Math::Round(c * 512.0f) * (1.0f / 512.0f); };
    return ZhqVector3{step(direction.x), step(direction.y), step(direction.z)}.Normalized();
}

ZhqMatrixRow FitLightProjection(const ZhqVector3& d, const ViewRegion& region, float sceneMinZ, float sceneMaxZ,
                                float heightScale)
{
    const float n = sceneMinZ;
    const float f = sceneMaxZ * heightScale;
    // d.z must not be 0, as s and the widening below divide by it. s makes w equal (f - n) / |d|,
    // so for a unit d the depth f - z divides to 0 at the top and 1 at the floor.
    const float s = (f - n) / (d.Length() * d.z);
    ZhqMatrixRow oblique;
    oblique.mRow0 = {d.z * s, 0.0f, 0.0f, 0.0f};
    oblique.mRow1 = {0.0f, d.z * s, 0.0f, 0.0f};
    oblique.mRow2 = {-d.x * s, -d.y * s, -1.0f, 0.0f};
    oblique.mRow3 = {d.x * s * f, d.y * s * f, f, d.z * s};

    ViewRegion r = region;
    const float ox = std::fabs(d.x * (f - n) / d.z);
    const float oy = std::fabs(d.y * (f - n) / d.z);
    (d.x > 0.0f ? r.maxX += ox : r.minX -= ox);
    (d.y > 0.0f ? r.maxY += oy : r.minY -= oy);
    const float w = r.maxX - r.minX;
    const float h = r.maxY - r.minY;
    ZhqMatrixRow fit;
    fit.mRow0 = {2.0f / w, 0.0f, 0.0f, 0.0f};
    fit.mRow1 = {0.0f, 2.0f / h, 0.0f, 0.0f};
    fit.mRow2 = {0.0f, 0.0f, 1.0f, 0.0f};
    fit.mRow3 = {-(r.minX + r.maxX) / w, -(r.minY + r.maxY) / h, 0.0f, 1.0f};
    return ZhqMatrixRow::Multiply(oblique, fit);
}

ZhqMatrixRow BuildLightLookAt(const ZhqVector3& d, const ViewRegion& region, float sceneMinZ, float sceneMaxZ)
{
    const ZhqVector3 target = {(region.minX + region.maxX) * 0.5f, (region.minY + region.maxY) * 0.5f,
                               (sceneMinZ + sceneMaxZ) * 0.5f};
    const ZhqVector3 eye = target + d * 5000.0f;
    // Straight down the z axis the usual up vector would be parallel to the view.
    const ZhqVector3 up = d.x == 0.0f && d.y == 0.0f ? ZhqVector3{0.0f, 1.0f, 0.0f} : ZhqVector3{0.0f, 0.0f, 1.0f};
    ZhqMatrixRow out;
    ZhqMatrixRow::LookAt(out, eye, target, up);
    return out;
}

ViewRegion SnapLightRegion(const ViewRegion& region, const ZhqMatrixRow& lightMatrix, uint32_t shadowMapSize)
{
    const ZhqVector4 h = ZhqMatrixRow::TransformVector4(ZhqVector3{10.0f, 10.0f, 10.0f}, lightMatrix);
    // Clip space is 2 wide, so for a map of 2048 a texel is about 0.00098. The remainder tells how
    // far a fixed world point lies past a texel boundary; shifting the region by it puts the point
    // back on one.
    const float texel = 2.0f / static_cast<float>(shadowMapSize);
    const float cx = std::fmod(h.x / h.w, texel);
    const float cy = std::fmod(h.y / h.w, texel);
    ZhqMatrixRow inverse;
    ZhqMatrixRow::Inverse(inverse, lightMatrix);
    // The inverse takes homogeneous offsets back: the oblique light's w is not 1, so the clip
    // offset is scaled by it, or the region would move by a fraction of the remainder.
    const ZhqVector3 w = ZhqMatrixRow::TransformNormal({-cx * h.w, -cy * h.w, -0.0f}, inverse);
    // The edges shift together, because a changed size would change the texel size and undo the
    // snapping.
    return {region.minX - w.x, region.minY - w.y, region.maxX - w.x, region.maxY - w.y};
}

uint32_t WrapCopyCount(const WrapCopies& copies)
{
    // Unsigned subtraction wraps where the signed one could overflow, which would be undefined.
    const uint32_t count = static_cast<uint32_t>(copies.last) - static_cast<uint32_t>(copies.first) + 1u;
    return std::min(count, kMaxWrapCopies);
}

bool IsFiniteMatrix(const ZhqMatrixRow& m)
{
    for (const ZhqVector4* row : {&m.mRow0, &m.mRow1, &m.mRow2, &m.mRow3})
        if (!std::isfinite(row->x) || !std::isfinite(row->y) || !std::isfinite(row->z) || !std::isfinite(row->w))
            return false;
    return true;
}
