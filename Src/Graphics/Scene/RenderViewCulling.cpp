/*
 * Builds the sets of planes that decide which objects a view draws and which can cast shadows into
 * it. BuildCullingVolumes walks the map copies and gives each four slots in the caller's set: 4i
 * and 4i + 1 for the view volume, 4i + 2 and 4i + 3 for its shadow casters, the odd ones being
 * filled only when the view is split. For the casters it derives a centre, a floor test and seven
 * view planes from the copy's matrix, then sweeps the view along the light.
 * BuildShadowCasterVolume runs the same steps for a single matrix.
 */
#include "Graphics/Scene/RenderViewCulling.h"

#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/ViewRegion.h"

#include "Graphics/RendererLog.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cmath>
#include <iterator>
#include <utility>

namespace RenderViewCulling
{
namespace
{
constexpr uint32_t kFloorPlane = 6;

// The view volume's edges: the line of planes A and B, cut at its ends by C and D. The last
// three run along the floor and only count when the floor cuts the volume.
struct Edge
{
    uint8_t a, b, c, d;
};
// An entry such as {3, 4, 1, 0} is the edge where planes 3 and 4 meet, running from its corner on
// plane 1 to its corner on plane 0. The floor entries must stay last, because kAlwaysExamined cuts
// the table after the first twelve.
constexpr Edge kEdges[] = {
    {3, 4, 1, 0}, {4, 2, 1, 0}, {2, 5, 1, 0}, {5, 3, 1, 0}, {1, 3, 4, 5}, {1, 2, 4, 5}, {1, 5, 3, 2}, {1, 4, 3, 2},
    {0, 3, 4, 5}, {0, 2, 4, 5}, {0, 5, 3, 2}, {0, 4, 3, 2}, {3, 6, 1, 0}, {6, 2, 1, 0}, {0, 6, 3, 2},
};
constexpr uint32_t kAlwaysExamined = 12;

// Row-major 4 x 4 in double, for the split planes.
struct Matrix4d
{
    double m[4][4];
};

// Gauss-Jordan with partial pivoting; false for a singular matrix.
bool InvertDouble(Matrix4d& out, const ZhqMatrixRow& in)
{
    double a[4][8];
    const ZhqVector4 rows[4] = {in.mRow0, in.mRow1, in.mRow2, in.mRow3};
    for (int r = 0; r < 4; ++r)
    {
        const double values[4] = {rows[r].x, rows[r].y, rows[r].z, rows[r].w};
        for (int c = 0; c < 4; ++c)
        {
            a[r][c] = values[c];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    }
    // Turns the left half into the identity while the right half becomes the inverse. Taking the
    // largest remaining entry of the column as pivot limits rounding error. Only an exact zero
    // counts as singular, and out is then left unwritten.
    for (int c = 0; c < 4; ++c)
    {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        if (a[pivot][c] == 0.0)
            return false;
        for (int k = 0; k < 8; ++k)
            std::swap(a[c][k], a[pivot][k]);
        const double scale = 1.0 / a[c][c];
        for (int k = 0; k < 8; ++k)
            a[c][k] *= scale;
        for (int r = 0; r < 4; ++r)
        {
            if (r == c)
                continue;
            // Read before the loop, which clears a[r][c] itself when k reaches c.
            const double f = a[r][c];
            for (int k = 0; k < 8; ++k)
                a[r][k] -= f * a[c][k];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = a[r][c + 4];
    return true;
}

struct Vector3d
{
    double x, y, z;
};

Vector3d UnprojectDouble(const Matrix4d& inverse, double x, double y, double z)
{
    double v[4];
    for (int c = 0; c < 4; ++c)
        v[c] = x * inverse.m[0][c] + y * inverse.m[1][c] + z * inverse.m[2][c] + inverse.m[3][c];
    return {v[0] / v[3], v[1] / v[3], v[2] / v[3]};
}

ZhqPlane PlaneThroughDouble(const Vector3d& p0, const Vector3d& p1, const Vector3d& p2)
{
    const Vector3d u{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const Vector3d v{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
    const Vector3d n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    // Scaled to a unit normal here, as the set would, so that the float keeps the digits.
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // Points on one line give a normal of length zero; the plane then comes out as all zeros.
    const double k = length > 0.0 ? 1.0 / length : 0.0;
    return {static_cast<float>(n.x * k), static_cast<float>(n.y * k), static_cast<float>(n.z * k),
            static_cast<float>(-(n.x * p0.x + n.y * p0.y + n.z * p0.z) * k)};
}

ZhqVector3 Unproject(const ZhqMatrixRow& inverse, float x, float y, float z)
{
    return ZhqMatrixRow::TransformCoordProject(ZhqVector3{x, y, z}, inverse);
}

// The middle of the view volume and whether its bottom edge dips below the floor at the far
// end while staying above it at the near end.
void ViewCentreAndFloorCut(ZhqVector3& centre, bool& floorCut, const ZhqMatrixRow& viewProjection, float floorZ)
{
    ZhqMatrixRow inverse;
    ZhqMatrixRow::Inverse(inverse, viewProjection);
    centre = Unproject(inverse, 0.0f, 0.0f, 0.5f);
    static constexpr float kClip[4][3] = {{-1, -1, 1}, {1, -1, 1}, {-1, -1, 0}, {1, -1, 0}};
    // Bits 0 and 1 are the far corners, bits 2 and 3 the near ones, so 0b1100 means both near
    // corners above the floor and neither far one. A corner exactly at floorZ counts as not above.
    uint32_t above = 0;
    for (uint32_t k = 0; k < 4; ++k)
    {
        if (Unproject(inverse, kClip[k][0], kClip[k][1], kClip[k][2]).z > floorZ)
            above |= 1u << k;
    }
    floorCut = above == 0b1100;
}

void ViewPlanesWithFloor(ZhqPlane viewPlanes[7], const ZhqMatrixRow& viewProjection, float floorZ)
{
    ZhqMatrixRow::ExtractFrustumPlanes(viewPlanes, viewProjection);
    viewPlanes[kFloorPlane] = {0.0f, 0.0f, 1.0f, -floorZ};
}
} // namespace

void SplitPlanes(ZhqPlane& a, ZhqPlane& b, const ZhqMatrixRow& copyViewProjection, float s)
{
    // In double: the points lie close together near the camera, and a float inverse and cross
    // product would lose the plane's last digits.
    Matrix4d inverse;
    if (!InvertDouble(inverse, copyViewProjection))
    {
        a = b = ZhqPlane{};
        return;
    }
    // With s = 0.05 the left half ends at clip x = 0.05 and the right half begins at -0.05. b
    // takes its last two points in swapped order, which turns its normal the other way.
    a = PlaneThroughDouble(UnprojectDouble(inverse, s, 0.0, 0.0), UnprojectDouble(inverse, s, 1.0, 0.0),
                           UnprojectDouble(inverse, s, 0.5, 0.5));
    b = PlaneThroughDouble(UnprojectDouble(inverse, -s, 0.0, 0.0), UnprojectDouble(inverse, -s, 0.5, 0.5),
                           UnprojectDouble(inverse, -s, 1.0, 0.0));
}

void SplitVolumes(CullingVolumeSet& volumes, uint32_t copy, const ZhqMatrixRow& copyViewProjection, float overlap)
{
    ZhqPlane planes[7];
    ZhqMatrixRow::ExtractFrustumPlanes(planes, copyViewProjection);
    ZhqPlane a, b;
    SplitPlanes(a, b, copyViewProjection, overlap);
    planes[6] = a;
    volumes.SetPlanes(4 * copy, planes, 7);
    planes[6] = b;
    volumes.SetPlanes(4 * copy + 1, planes, 7);
}

uint32_t ExtrudeShadowCasterPlanes(ZhqPlane out[kMaxPlanes], const ZhqMatrixRow& lightMatrix,
                                   const ZhqVector3& lightDirection, const ZhqVector3& centre,
                                   const ZhqPlane viewPlanes[7], bool floorCut)
{
    ZhqMatrixRow::ExtractFrustumPlanes(out, lightMatrix);
    uint32_t n = 6;
    bool facing[7];
    for (uint32_t k = 0; k < 7; ++k)
    {
        // View plane normals point inwards, so moving a point along lightDirection only raises its
        // distance to a plane with a positive dot product. Keeping just those planes bounds the
        // view volume yet leaves it open that way: for direction (0, 0, 1) the floor is kept.
        facing[k] = lightDirection.Dot(viewPlanes[k].Normal()) > 0.0f;
        if (facing[k] && n < kMaxPlanes)
            out[n++] = viewPlanes[k];
    }
    // At most 6 + 7 + 15 = 28 planes are written, which is below kMaxPlanes.
    const uint32_t edgeCount = floorCut ? uint32_t(std::size(kEdges)) : kAlwaysExamined;
    for (uint32_t e = 0; e < edgeCount && n < kMaxPlanes; ++e)
    {
        const Edge& edge = kEdges[e];
        // An edge is on the silhouette only when one of its planes was kept and the other dropped;
        // there the open volume needs a new side.
        if (facing[edge.a] == facing[edge.b])
            continue;
        const ZhqVector3 p1 = Math::IntersectThreePlanes(viewPlanes[edge.a], viewPlanes[edge.b], viewPlanes[edge.c]);
        const ZhqVector3 p2 = Math::IntersectThreePlanes(viewPlanes[edge.a], viewPlanes[edge.b], viewPlanes[edge.d]);
        const ZhqVector3 middle = (p1 + p2) * 0.5f;
        const ZhqVector3 q = middle + lightDirection * (p1 + p2).Length();
        // Unit vectors make the dot product below a cosine, so 0.99 means within about 8 degrees
        // of a straight line. Leaving a plane out only makes the volume larger.
        const ZhqVector3 u = (p1 - q).Normalized();
        const ZhqVector3 v = (p2 - q).Normalized();
        // The light runs along the edge: its two extruded sides do not make a plane.
        if (std::fabs(u.Dot(v)) > 0.99f)
            continue;
        // Flipped where needed to point towards centre. Its length is the sine of the angle
        // between u and v, not 1; the offset uses the same length, so the plane lies correctly but
        // distances to it are scaled.
        ZhqVector3 normal = u.Cross(v);
        if ((p1 - centre).Dot(normal) > 0.0f)
            normal = -normal;
        out[n++] = {normal.x, normal.y, normal.z, -normal.Dot(p1)};
    }
    return n;
}

uint32_t BuildShadowCasterVolume(ZhqPlane out[kMaxPlanes], const ZhqMatrixRow& lightMatrix,
                                 const ZhqVector3& lightDirection, const ZhqMatrixRow* viewMatrix, float floorZ)
{
    if (!viewMatrix)
    {
        ZhqMatrixRow::ExtractFrustumPlanes(out, lightMatrix);
        return 6;
    }
    ZhqVector3 centre;
    bool floorCut = false;
    ViewCentreAndFloorCut(centre, floorCut, *viewMatrix, floorZ);
    ZhqPlane viewPlanes[7];
    ViewPlanesWithFloor(viewPlanes, *viewMatrix, floorZ);
    return ExtrudeShadowCasterPlanes(out, lightMatrix, lightDirection, centre, viewPlanes, floorCut);
}
} // namespace RenderViewCulling

bool RenderView::BuildCullingVolumes(CullingVolumeSet& volumes, bool includeShadowCasters, float splitOverlap,
                                     bool splitRequested) const
{
    using namespace RenderViewCulling;
    // Compared unsigned, so a reversed range counts as past the limit.
    const uint32_t range = static_cast<uint32_t>(lastCopy - firstCopy + 1);
#ifndef NDEBUG
    // Views never report more than four copies; mark it (without stopping) when one does.
    static Graphics::RendererLog::Site site;
    if (range > kMaxWrapCopies)
        Graphics::RendererLog::Counted(site, "BuildCullingVolumes: %u map copies, culled for the first %u only", range,
                                       kMaxWrapCopies);
#endif
    const uint32_t count = range < kMaxWrapCopies ? range : kMaxWrapCopies;
    const bool split = (flags & kFlagMultiGpu) != 0 && splitRequested;
    volumes.Reset();
    const bool casters = includeShadowCasters && (flags & kFlagShadows) != 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The shift comes before the view projection, so objects are tested at their own
        // positions: with wrapWidth 100, copy -1 treats an object at x = 120 as standing at 20.
        // The light matrix needs the same shift to match.
        ZhqMatrixRow translation;
        ZhqMatrixRow::Translation(translation, static_cast<float>(firstCopy + static_cast<int32_t>(i)) * wrapWidth,
                                  0.0f, 0.0f);
        const ZhqMatrixRow copyViewProjection = ZhqMatrixRow::Multiply(translation, viewProjection);
        if (split)
            SplitVolumes(volumes, i, copyViewProjection, splitOverlap);
        else
            volumes.SetFromMatrix(4 * i, copyViewProjection);
        if (!casters)
            continue;
        const ZhqMatrixRow copyLight = ZhqMatrixRow::Multiply(translation, lightMatrix);
        ZhqVector3 centre;
        bool floorCut = false;
        ViewCentreAndFloorCut(centre, floorCut, copyViewProjection, sceneMin.z);
        ZhqPlane viewPlanes[7];
        ViewPlanesWithFloor(viewPlanes, copyViewProjection, sceneMin.z);
        ZhqPlane planes[kMaxPlanes];
        if (!split)
        {
            // The argument that fills planes is evaluated before SetPlanes starts, so the call
            // sees finished planes.
            volumes.SetPlanes(
                4 * i + 2, planes,
                ExtrudeShadowCasterPlanes(planes, copyLight, lightDirection, centre, viewPlanes, floorCut));
            continue;
        }
        ZhqPlane a, b;
        SplitPlanes(a, b, copyViewProjection, splitOverlap);
        // The split plane takes the place of a side plane, so the edge table works unchanged.
        // Plane 2 must be restored before plane 3 is replaced, or the second volume would cover
        // only the overlap band.
        const ZhqPlane right = viewPlanes[2];
        viewPlanes[2] = a;
        volumes.SetPlanes(4 * i + 2, planes,
                          ExtrudeShadowCasterPlanes(planes, copyLight, lightDirection, centre, viewPlanes, floorCut));
        viewPlanes[2] = right;
        viewPlanes[3] = b;
        volumes.SetPlanes(4 * i + 3, planes,
                          ExtrudeShadowCasterPlanes(planes, copyLight, lightDirection, centre, viewPlanes, floorCut));
    }
    return split;
}
