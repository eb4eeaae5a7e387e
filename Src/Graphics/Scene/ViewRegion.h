#pragma once
// The ground geometry of a rendered view: the region of the map a view-projection sees, the
// horizontal map copies a wrapping map shows, and the shadow light fitted over a region.
// Matrices are row-vector (p x M); clip space is x, y in [-1, 1], z in [0, 1].
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

struct WorldGrid;
struct ZhqPlane;

struct ViewRegion
{
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;

    // The start of a union: inverted at the float limits, so any rectangle replaces it.
    static ViewRegion Inverted();
    void Extend(float x, float y);
    void Union(const ViewRegion& other);
    // Inverted, without area, or not finite: no ground seen.
    bool IsEmpty() const;
};

// Clip x, y to texture u = (x + 1) / 2, v = (1 - y) / 2 after the division by w; depth kept.
ZhqMatrixRow ClipToTextureMatrix();

// Pushes a colour away from (saturation > 0) or towards (< 0) its luma, clamped to [0, 1].
ZhqVector3 SaturateColor(const ZhqVector3& colour, float saturation);

// Each component to the nearest 1/512 (halves away from zero), then normalised.
ZhqVector3 QuantiseLightDirection(const ZhqVector3& direction);

// Shadow map of a top-down scene between sceneMinZ and sceneMaxZ x heightScale: points move
// along the light direction (towards the light, z > 0) onto the scene's top, and the region,
// widened where shadows fall, fills the map.
ZhqMatrixRow FitLightProjection(const ZhqVector3& direction, const ViewRegion& region, float sceneMinZ, float sceneMaxZ,
                                float heightScale);
// Looks from 5000 units along the light at the region's centre, half-way up the scene.
ZhqMatrixRow BuildLightLookAt(const ZhqVector3& direction, const ViewRegion& region, float sceneMinZ, float sceneMaxZ);
// Moves the region by less than a texel so the shadow map's texels stay put in the world.
ViewRegion SnapLightRegion(const ViewRegion& region, const ZhqMatrixRow& lightMatrix, uint32_t shadowMapSize);

// The ground rectangle the view-projection sees over the grid and its copies. An unusable
// matrix (not finite) or a view that sees no hex gives an empty region (see IsEmpty).
ViewRegion ComputeVisibleRegion(const ZhqMatrixRow& viewProjection, const WorldGrid& grid);

// The part of the map copy offset by copyOffsetX that the frustum sees: hex boxes within the
// copy's radius of the centre point that no plane rejects.
ViewRegion AccumulateCopyRegion(const WorldGrid& grid, float copyOffsetX, const ViewRegion& bounds,
                                const ZhqVector2& centre, const ZhqPlane planes[6]);

struct WrapCopies
{
    int32_t first = 0;
    int32_t last = 0;
};
// A view never draws more map copies than this.
constexpr uint32_t kMaxWrapCopies = 4;

// The copies n whose span [(n - 1) W + X, n W + X] meets the visible region, X being the
// grid's maxX and W the wrap width. An empty region or a width that is not a positive finite
// number gives 0..0; the search stops after kMaxWrapCopies + 1 steps either way.
WrapCopies FindWrapCopies(const ViewRegion& visible, float wrapWidth, float gridMaxX);

// last - first + 1 compared unsigned, so an inverted range also counts as the most.
uint32_t WrapCopyCount(const WrapCopies& copies);

// The horizontal period of a wrapping map: columns x hex size, multiplied as unsigned 32-bit.
float WorldWrapWidth(const WorldGrid& grid);

// True when every entry is finite.
bool IsFiniteMatrix(const ZhqMatrixRow& m);
