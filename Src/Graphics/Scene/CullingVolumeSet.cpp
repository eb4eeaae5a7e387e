/*
 * Keeps convex volumes as normalised planes and answers box and sphere queries with one bit per
 * slot. SetPlanes and SetFromMatrix fill slots, Reset empties them, and the tests walk the slots
 * below count. A point at a negative distance from a plane is outside, and one failing plane
 * rejects the volume. An empty slot never sets its bit, while a filled slot with no planes accepts
 * everything.
 */
#include "Graphics/Scene/CullingVolumeSet.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <algorithm>
#include <cmath>

namespace
{
// Shifting a 32-bit value by 32 is undefined, so a full set takes its own branch; a count of 3
// gives 7, the bits of slots 0 to 2.
uint32_t LowBits(uint32_t count)
{
    return count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1u;
}
} // namespace

CullingVolumeSet& CullingVolumeSet::Reset()
{
    count = 0;
    for (CullingVolume& volume : volumes)
    {
        volume.planeCount = 0;
        volume.empty = 1;
    }
    return *this;
}

void CullingVolumeSet::SetPlanes(uint32_t slot, const ZhqPlane* planes, uint32_t planeCount)
{
    if (slot >= kMaxVolumes)
        return;
    // After a reset, setting slot 4 alone gives a count of 5; slots 0 to 3 are walked too but stay
    // marked empty.
    count = std::max(count, slot + 1);
    CullingVolume& volume = volumes[slot];
    volume.empty = 0;
    volume.planeCount = std::min(planeCount, CullingVolume::kMaxPlanes);
    for (uint32_t i = 0; i < volume.planeCount; ++i)
    {
        const ZhqPlane& in = planes[i];
        // Degenerate normals are not guarded: their distances are meaningless anyway.
        const float scale = 1.0f / std::sqrt(in.a * in.a + in.b * in.b + in.c * in.c);
        // The distance term takes the normal's scale, so the plane does not move: (0, 0, 2, 6)
        // becomes (0, 0, 1, 3). The sphere test compares these distances directly with a radius.
        volume.planes[i] = {in.a * scale, in.b * scale, in.c * scale, in.d * scale};
    }
}

void CullingVolumeSet::SetFromMatrix(uint32_t slot, const ZhqMatrixRow& matrix)
{
    ZhqPlane planes[6];
    ZhqMatrixRow::ExtractFrustumPlanes(planes, matrix);
    SetPlanes(slot, planes, 6);
}

// Conservative: a box that lies outside the volume but not wholly behind any single plane, as can
// happen near an edge, still keeps its bit.
uint32_t CullingVolumeSet::TestBox(const ZhqVector3& boxMin, const ZhqVector3& boxMax) const
{
    uint32_t mask = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const CullingVolume& volume = volumes[i];
        if (volume.empty)
            continue;
        bool outside = false;
        for (uint32_t p = 0; p < volume.planeCount && !outside; ++p)
        {
            const ZhqPlane& plane = volume.planes[p];
            // The corner farthest along the normal: outside that one, outside all.
            const ZhqVector3 corner(plane.a >= 0.0f ? boxMax.x : boxMin.x, plane.b >= 0.0f ? boxMax.y : boxMin.y,
                                    plane.c >= 0.0f ? boxMax.z : boxMin.z);
            outside = plane.Distance(corner) < 0.0f;
        }
        if (!outside)
            mask |= 1u << i;
    }
    return mask;
}

uint32_t CullingVolumeSet::TestBoxInside(const ZhqVector3& boxMin, const ZhqVector3& boxMax) const
{
    uint32_t mask = LowBits(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const CullingVolume& volume = volumes[i];
        if (volume.empty)
        {
            mask &= ~(1u << i);
            continue;
        }
        bool outside = false;
        for (uint32_t p = 0; p < volume.planeCount && !outside; ++p)
            for (uint32_t corner = 0; corner < 8 && !outside; ++corner)
            {
                // The bits of corner pick the axis ends: corner 5 is max x, min y, max z.
                const ZhqVector3 point((corner & 1) ? boxMax.x : boxMin.x, (corner & 2) ? boxMax.y : boxMin.y,
                                       (corner & 4) ? boxMax.z : boxMin.z);
                outside = volume.planes[p].Distance(point) < 0.0f;
            }
        if (outside)
            mask &= ~(1u << i);
    }
    return mask;
}

uint32_t CullingVolumeSet::TestSphere(const ZhqVector3& centre, float radius) const
{
    uint32_t mask = LowBits(count);
    for (uint32_t i = 0; i < count; ++i)
        if (!TestSphereInVolume(i, centre, radius))
            mask &= ~(1u << i);
    return mask;
}

bool CullingVolumeSet::TestSphereInVolume(uint32_t slot, const ZhqVector3& centre, float radius) const
{
    const CullingVolume& volume = volumes[slot];
    if (volume.empty)
        return false;
    // With radius 2, a centre at distance -1.5 still reaches past the plane, while one at -2.5 is
    // rejected.
    for (uint32_t p = 0; p < volume.planeCount; ++p)
        if (volume.planes[p].Distance(centre) < -radius)
            return false;
    return true;
}

namespace RenderViews
{
uint32_t BoxVisibilityMask(const CullingVolumeSet* views, const ZhqVector3& boxMin, const ZhqVector3& boxMax)
{
    const float values[6] = {boxMin.x, boxMin.y, boxMin.z, boxMax.x, boxMax.y, boxMax.z};
    // Must come before the ordering test: comparisons with NaN are false, so a NaN box would pass
    // as well formed.
    for (float value : values)
        if (!std::isfinite(value))
            return ~0u;
    if (!views || boxMax.x < boxMin.x || boxMax.y < boxMin.y || boxMax.z < boxMin.z)
        return ~0u;
    return views->TestBox(boxMin, boxMax);
}
} // namespace RenderViews
