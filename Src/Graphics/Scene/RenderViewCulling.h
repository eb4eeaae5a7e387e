#pragma once
// The convex volumes a frame's objects are culled against: per map copy, the view volume
// (split in two halves for split-screen multi-GPU) and the volume of everything that can cast
// a shadow into it. Plain plane arithmetic over fixed arrays; callable from any thread on the
// caller's own set.
#include "Types/Math/Bounds.h"
#include "Types/Math/ZhqVector.h"

#include <cstdint>

struct CullingVolumeSet;
struct ZhqMatrixRow;

namespace RenderViewCulling
{
constexpr uint32_t kMaxPlanes = 32;

// Slots 4i and 4i + 1: the left and right halves of copy i's view volume, overlapping by the
// band -s <= clip x <= s.
void SplitVolumes(CullingVolumeSet& volumes, uint32_t copy, const ZhqMatrixRow& copyViewProjection, float overlap);
// The planes A (left half's right side) and B (right half's left side) of SplitVolumes.
void SplitPlanes(ZhqPlane& a, ZhqPlane& b, const ZhqMatrixRow& copyViewProjection, float overlap);

// The light's six frustum planes, the view planes facing the light and the silhouette planes
// extruded along it; viewPlanes holds the six frustum planes and the floor. Returns the count.
uint32_t ExtrudeShadowCasterPlanes(ZhqPlane out[kMaxPlanes], const ZhqMatrixRow& lightMatrix,
                                   const ZhqVector3& lightDirection, const ZhqVector3& centre,
                                   const ZhqPlane viewPlanes[7], bool floorCut);

// The shadow casters of one view matrix above floorZ; without a view matrix the light's six
// frustum planes.
uint32_t BuildShadowCasterVolume(ZhqPlane out[kMaxPlanes], const ZhqMatrixRow& lightMatrix,
                                 const ZhqVector3& lightDirection, const ZhqMatrixRow* viewMatrix, float floorZ);
} // namespace RenderViewCulling
