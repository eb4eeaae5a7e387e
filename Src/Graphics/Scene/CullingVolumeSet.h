#pragma once
// Up to 32 convex volumes of up to 32 planes each, tested all at once: every test returns a
// mask with bit i for volume i. A plain value of fixed size; filled by one thread, then read
// by any number (the tests do not write).
#include "Types/Math/Bounds.h"
#include "Types/Math/ZhqVector.h"

#include <cstdint>

struct ZhqMatrixRow;

struct CullingVolume
{
    static constexpr uint32_t kMaxPlanes = 32;
    uint32_t planeCount = 0;
    uint8_t empty = 1;
    // The first planeCount, normalised so that (a, b, c) has length 1.
    ZhqPlane planes[kMaxPlanes];
};

struct CullingVolumeSet
{
    static constexpr uint32_t kMaxVolumes = 32;
    // One more than the highest slot set since the last reset.
    uint32_t count = 0;
    CullingVolume volumes[kMaxVolumes];

    CullingVolumeSet& Reset();
    // A slot above 31 is ignored; planes past 32 are dropped.
    void SetPlanes(uint32_t slot, const ZhqPlane* planes, uint32_t planeCount);
    // The six frustum planes of the matrix (far, near, right, left, bottom, top).
    void SetFromMatrix(uint32_t slot, const ZhqMatrixRow& matrix);

    // Volumes the box touches / wholly contain it.
    uint32_t TestBox(const ZhqVector3& boxMin, const ZhqVector3& boxMax) const;
    uint32_t TestBoxInside(const ZhqVector3& boxMin, const ZhqVector3& boxMax) const;
    // Volumes the sphere is not wholly behind a plane of.
    uint32_t TestSphere(const ZhqVector3& centre, float radius) const;
    // The slot must be below 32.
    bool TestSphereInVolume(uint32_t slot, const ZhqVector3& centre, float radius) const;
};

namespace RenderViews
{
// The mask of the render views (the set's volumes) that the box reaches. Every view when there
// is no set, or when the box is empty or not finite: such a box cannot be culled soundly.
uint32_t BoxVisibilityMask(const CullingVolumeSet* views, const ZhqVector3& boxMin, const ZhqVector3& boxMax);
} // namespace RenderViews
