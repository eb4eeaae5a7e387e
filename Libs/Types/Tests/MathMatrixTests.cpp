/*
 * Checks the matrix, plane, bounds and vector types against hand-worked values, against each other
 * and against identities such as a matrix times its inverse. Points are row vectors: the
 * translation is in the fourth row and a product a x b applies a first. The helpers build random
 * matrices from fixed seeds, and the two Near functions compare within a tolerance. Exact
 * comparison is used where two forms of a call must give the same result, above all when the
 * destination is also a source.
 */
#include "Types/Math/Bounds.h"
#include "Types/Math/Hex.h"
#include "Types/Math/Matrix3x4.h"
#include "Types/Math/Round.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <type_traits>

namespace
{
constexpr float kMatrixPi = 3.14159265f;

::testing::AssertionResult Near(const ZhqVector3& a, const ZhqVector3& b, float tol = 1e-4f)
{
    // A NaN component makes its comparison false and so fails the check. A tolerance of zero asks
    // for equal values.
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

::testing::AssertionResult Near(const ZhqMatrixRow& a, const ZhqMatrixRow& b, float tol = 1e-4f)
{
    for (int r = 0; r < 4; ++r)
    {
        const ZhqVector4 x = a.Row(r), y = b.Row(r);
        const float d[4] = {x.x - y.x, x.y - y.y, x.z - y.z, x.w - y.w};
        // Written as a negated <= so that a NaN difference is reported. The plain test > tol would
        // let it pass.
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(d[c]) <= tol))
                return ::testing::AssertionFailure() << "differ at [" << r << "][" << c << "] by " << d[c];
    }
    return ::testing::AssertionSuccess();
}

ZhqMatrixRow Translate(float x, float y, float z)
{
    ZhqMatrixRow m;
    return ZhqMatrixRow::Translation(m, x, y, z);
}

// Well conditioned: a random rotation, scales in 0.5..2, a modest translation, plus a
// random perturbation small against the smallest scale.
ZhqMatrixRow RandomWellConditioned(std::mt19937& rng)
{
    // The offset of 1.5 on the axis's z below keeps that component at 0.5 or more, so the rotation
    // axis cannot have zero length.
    std::uniform_real_distribution<float> u(-1.0f, 1.0f), scale(0.5f, 2.0f);
    ZhqMatrixRow r, s, m;
    ZhqMatrixRow::RotationAxis(r, {u(rng), u(rng), u(rng) + 1.5f}, u(rng) * kMatrixPi);
    ZhqMatrixRow::Scaling(s, scale(rng), scale(rng), scale(rng));
    ZhqMatrixRow::Multiply(m, r, s);
    m.mRow3 = {u(rng) * 3.0f, u(rng) * 3.0f, u(rng) * 3.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
    {
        ZhqVector4& row = m.Row(i);
        // Every element moves by up to 0.1, the fourth column included. The matrix is therefore
        // not affine, and transformed points generally get a w other than 1. The reference is
        // needed, as a copy of the row would leave m unchanged.
        row = row + ZhqVector4(u(rng), u(rng), u(rng), u(rng)) * 0.1f;
    }
    return m;
}

// A rotation and a translation without scale, the form that InverseRigid requires. Adding 1.2 to
// the axis's y keeps that component at 0.2 or more, so the axis is never zero.
ZhqMatrixRow RandomRigid(std::mt19937& rng)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    ZhqMatrixRow r;
    ZhqMatrixRow::RotationAxis(r, {u(rng), u(rng) + 1.2f, u(rng)}, u(rng) * kMatrixPi);
    r.mRow3 = {u(rng) * 5.0f, u(rng) * 5.0f, u(rng) * 5.0f, 1.0f};
    return r;
}

// The camera stands at (3, 4, 10) and looks at (0, 1, 0), with depths from 0.5 to 50. Both frustum
// tests rely on these numbers for what lies inside, behind or beyond, so a change here affects
// their expected values.
ZhqMatrixRow CameraViewProjection()
{
    ZhqMatrixRow view, proj, vp;
    ZhqMatrixRow::LookAt(view, {3.0f, 4.0f, 10.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    ZhqMatrixRow::PerspectiveFov(proj, kMatrixPi / 3.0f, 1.5f, 0.5f, 50.0f);
    // The view matrix is on the left because row vectors meet the left factor first.
    return ZhqMatrixRow::Multiply(vp, view, proj);
}

TEST(MathMatrix, EdgeCases)
{
    struct Case
    {
        const char* name;
        std::function<ZhqVector3()> compute;
        ZhqVector3 expected;
    };
    // Each row carries its own small computation, which runs when the loop below reaches it. A
    // failure is reported under the row's name, and the other rows still run.
    const Case cases[] = {
        {"TransformCoord by a translation",
         [] {
             return ZhqMatrixRow::TransformCoord({1, 2, 3}, Translate(10, 20, 30));
         },
         {11, 22, 33}},
        {"TransformNormal ignores the translation",
         [] {
             return ZhqMatrixRow::TransformNormal({1, 2, 3}, Translate(10, 20, 30));
         },
         {1, 2, 3}},
        {"RotationZ(pi/2) turns x into y",
         [] {
             ZhqMatrixRow m;
             return ZhqMatrixRow::TransformCoord({1, 0, 0}, ZhqMatrixRow::RotationZ(m, kMatrixPi / 2));
         },
         {0, 1, 0}},
        {"PerspectiveFov near plane at depth 0",
         [] {
             ZhqMatrixRow m;
             ZhqMatrixRow::PerspectiveFov(m, kMatrixPi / 2, 1, 1, 100);
             // The camera looks along -z, so the near plane at distance 1 is z = -1. The
             // projecting form also divides by w, which a perspective matrix needs.
             return ZhqMatrixRow::TransformCoordProject({0, 0, -1}, m);
         },
         {0, 0, 0}},
        {"PerspectiveFov far plane at depth 1",
         [] {
             ZhqMatrixRow m;
             ZhqMatrixRow::PerspectiveFov(m, kMatrixPi / 2, 1, 1, 100);
             return ZhqMatrixRow::TransformCoordProject({0, 0, -100}, m);
         },
         {0, 0, 1}},
        {"LookAt puts the target ahead on -z",
         [] {
             ZhqMatrixRow m;
             ZhqMatrixRow::LookAt(m, {0, 0, 5}, {0, 0, 0}, {0, 1, 0});
             // The eye is 5 units from the origin, so the target appears 5 units ahead.
             return ZhqMatrixRow::TransformCoord({0, 0, 0}, m);
         },
         {0, 0, -5}},
        {"Round 0.5", [] { return ZhqVector3(Math::Round(0.5f), 0, 0); }, {1, 0, 0}},
        {"Round -0.5", [] { return ZhqVector3(Math::Round(-0.5f), 0, 0); }, {-1, 0, 0}},
        {"Round 1.49", [] { return ZhqVector3(Math::Round(1.49f), 0, 0); }, {1, 0, 0}},
        {"Round 2.5", [] { return ZhqVector3(Math::Round(2.5f), 0, 0); }, {3, 0, 0}},
        {"Parallel IntersectLinePlane leaves out unchanged",
         [] {
             ZhqPlane ground; // z = 0
             ground.c = 1.0f;
             ZhqVector3 out(7, 7, 7);
             // This line is not quite parallel: z rises by 0.001 while x moves by 5. It must still
             // count as parallel, so the function needs a tolerance and not a test for exactly
             // zero.
             const bool hit = Math::IntersectLinePlane(out, ground, {0, 0, 1}, {5, 3, 1.001f});
             // A reported hit becomes NaN, which Near rejects, so one comparison checks both the
             // return value and the untouched output.
             return hit ? ZhqVector3(NAN, NAN, NAN) : out;
         },
         {7, 7, 7}},
        {"CubeCoordinateRotation(0) keeps (1, -1, 0)",
         [] {
             return ZhqMatrixRow::TransformCoord({1, -1, 0}, Math::CubeCoordinateRotation(0));
         },
         {1, -1, 0}},
        {"CubeCoordinateRotation(pi/3) turns (1, -1, 0) into (1, 0, -1)",
         [] {
             return ZhqMatrixRow::TransformCoord({1, -1, 0}, Math::CubeCoordinateRotation(kMatrixPi / 3));
         },
         {1, 0, -1}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(c.compute(), c.expected, 1e-5f)) << c.name;
}

TEST(MathMatrix, InverseTimesMatrixIsIdentity)
{
    // The fixed seed gives the same matrices on each run, so the index in a failure message is
    // enough to find the matrix again.
    std::mt19937 rng(1234);
    const ZhqMatrixRow identity = ZhqMatrixRow::Identity();
    for (int i = 0; i < 1000; ++i)
    {
        const ZhqMatrixRow m = RandomWellConditioned(rng);
        ZhqMatrixRow inv;
        float det = 0.0f;
        ZhqMatrixRow::Inverse(inv, &det, m);
        // Both orders are checked, as rounding errors differ between inv * m and m * inv.
        ASSERT_TRUE(Near(inv * m, identity, 1e-4f)) << "matrix " << i;
        ASSERT_TRUE(Near(m * inv, identity, 1e-4f)) << "matrix " << i;
        // det(M) · det(M⁻¹) = 1 ties the determinant output to the inverse.
        float invDet = 0.0f;
        ZhqMatrixRow back;
        ZhqMatrixRow::Inverse(back, &invDet, inv);
        ASSERT_NEAR(det * invDet, 1.0f, 1e-3f);
    }

    ZhqMatrixRow s, inv;
    float det = 0.0f;
    ZhqMatrixRow::Inverse(inv, &det, ZhqMatrixRow::Scaling(s, 2, 3, 4));
    // The determinant of a scaling is the product of its factors: 2 * 3 * 4 = 24.
    EXPECT_FLOAT_EQ(det, 24.0f);
    // s is overwritten here with the reciprocal scale, after the inverse of its first value has
    // been taken.
    EXPECT_TRUE(Near(inv, ZhqMatrixRow::Scaling(s, 0.5f, 1.0f / 3, 0.25f), 1e-7f));

    // The source may be the destination.
    ZhqMatrixRow t = Translate(1, 2, 3);
    ZhqMatrixRow::Inverse(t, t);
    // A tolerance of zero is possible because inverting a translation by small whole numbers
    // involves no rounding.
    EXPECT_TRUE(Near(t, Translate(-1, -2, -3), 0.0f));
}

TEST(MathMatrix, MultiplyAliasing)
{
    std::mt19937 rng(99);
    const ZhqMatrixRow a = RandomWellConditioned(rng), b = RandomWellConditioned(rng);
    ZhqMatrixRow separate;
    // The result with a separate destination is the reference. Writing the destination before both
    // sources are fully read would make the aliased calls below differ from it.
    ZhqMatrixRow::Multiply(separate, a, b);

    ZhqMatrixRow dstIsA = a;
    ZhqMatrixRow::Multiply(dstIsA, dstIsA, b);
    ZhqMatrixRow dstIsB = b;
    ZhqMatrixRow::Multiply(dstIsB, a, dstIsB);
    ZhqMatrixRow inPlace = a;
    // The member form keeps the object as the left factor: inPlace becomes inPlace x b.
    inPlace.Multiply(b);
    ZhqMatrixRow viaPointers;
    // The pointer form returns its destination, so calls can be nested.
    ZhqMatrixRow* returned = ZhqMatrixRow::Multiply(&viaPointers, &a, &b);

    EXPECT_EQ(dstIsA, separate);
    EXPECT_EQ(dstIsB, separate);
    EXPECT_EQ(inPlace, separate);
    EXPECT_EQ(viaPointers, separate);
    EXPECT_EQ(ZhqMatrixRow::Multiply(a, b), separate);
    EXPECT_EQ(returned, &viaPointers);

    // a x b applies a first.
    const ZhqVector4 p(1, 2, 3, 1);
    const ZhqVector4 once = ZhqMatrixRow::Transform4(p, separate);
    // Transforming by a and then by b rounds differently from one transform by the product, so
    // these results are compared with a tolerance.
    const ZhqVector4 twice = ZhqMatrixRow::Transform4(ZhqMatrixRow::Transform4(p, a), b);
    EXPECT_TRUE(Near(once.XYZ(), twice.XYZ(), 1e-3f));
    EXPECT_NEAR(once.w, twice.w, 1e-3f);

    ZhqMatrixRow self = a;
    // The hardest case: the destination is both factors at once.
    ZhqMatrixRow::Multiply(self, self, self);
    EXPECT_EQ(self, a * a);
}

TEST(MathMatrix, InverseRigidEqualsInverseOnRigidMatrices)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 100; ++i)
    {
        const ZhqMatrixRow m = RandomRigid(rng);
        ZhqMatrixRow full, rigid, aliased = m;
        ZhqMatrixRow::Inverse(full, m);
        ZhqMatrixRow::InverseRigid(rigid, m);
        // InvertRigid is given the same matrix as source and destination and must equal
        // InverseRigid exactly.
        ZhqMatrixRow::InvertRigid(aliased, aliased);
        ASSERT_TRUE(Near(rigid, full, 1e-5f)) << i;
        ASSERT_EQ(aliased, rigid);
        // The fourth column is compared exactly: it must be written as 0 and 1 and not come out of
        // rounded arithmetic.
        EXPECT_EQ(rigid.mRow0.w, 0.0f);
        EXPECT_EQ(rigid.mRow3.w, 1.0f);
    }
}

TEST(MathMatrix, RotationsAgree)
{
    for (float angle : {-2.0f, -0.3f, 0.0f, 0.7f, kMatrixPi / 2, 3.0f})
    {
        ZhqMatrixRow axis, single;
        // The axes here and below have lengths 2, 0.5 and 1. The same rotation is expected as
        // about the unit axis, so RotationAxis must not depend on the length it is given.
        EXPECT_TRUE(
            Near(ZhqMatrixRow::RotationAxis(axis, {2, 0, 0}, angle), ZhqMatrixRow::RotationX(single, angle), 1e-6f));
        EXPECT_TRUE(
            Near(ZhqMatrixRow::RotationAxis(axis, {0, 0.5f, 0}, angle), ZhqMatrixRow::RotationY(single, angle), 1e-6f));
        EXPECT_TRUE(
            Near(ZhqMatrixRow::RotationAxis(axis, {0, 0, 1}, angle), ZhqMatrixRow::RotationZ(single, angle), 1e-6f));
        ZhqMatrixRow fromCosSin;
        // This overload takes the cosine before the sine. With the arguments swapped, an angle of
        // 0 would give a quarter turn.
        EXPECT_EQ(ZhqMatrixRow::RotationX(fromCosSin, std::cos(angle), std::sin(angle)),
                  ZhqMatrixRow::RotationX(single, angle));
    }

    // Positive angles turn counter-clockwise seen from the positive end of the axis.
    ZhqMatrixRow m;
    // A quarter turn about x takes y to z, and one about y takes z to x. This fixes the sign of
    // the sine terms, which a comparison between two of the library's own functions cannot do.
    EXPECT_TRUE(
        Near(ZhqMatrixRow::TransformCoord({0, 1, 0}, ZhqMatrixRow::RotationX(m, kMatrixPi / 2)), {0, 0, 1}, 1e-6f));
    EXPECT_TRUE(
        Near(ZhqMatrixRow::TransformCoord({0, 0, 1}, ZhqMatrixRow::RotationY(m, kMatrixPi / 2)), {1, 0, 0}, 1e-6f));

    const float yaw = 0.4f, pitch = -1.1f, roll = 2.2f;
    ZhqMatrixRow rz, rx, ry, expected, ypr, yprCosSin;
    // Roll about z is applied first, then pitch about x, then yaw about y. The arguments are named
    // in the opposite order: yaw, pitch, roll.
    ZhqMatrixRow::Multiply(expected, ZhqMatrixRow::RotationZ(rz, roll), ZhqMatrixRow::RotationX(rx, pitch));
    ZhqMatrixRow::Multiply(expected, expected, ZhqMatrixRow::RotationY(ry, yaw));
    ZhqMatrixRow::RotationYawPitchRoll(ypr, yaw, pitch, roll);
    ZhqMatrixRow::RotationYawPitchRoll(yprCosSin, std::cos(yaw), std::sin(yaw), std::cos(pitch), std::sin(pitch),
                                       std::cos(roll), std::sin(roll));
    EXPECT_TRUE(Near(ypr, expected, 1e-6f));
    EXPECT_EQ(ypr, yprCosSin);
}

TEST(MathMatrix, Projections)
{
    const float fov = 1.1f, aspect = 1.6f, zn = 0.3f, zf = 300.0f;
    // fov is the full vertical angle, so half of it gives the height of the near plane above the
    // axis. The aspect ratio is width over height.
    const float top = zn * std::tan(fov / 2), right = top * aspect;
    ZhqMatrixRow fovMatrix, offCenter;
    ZhqMatrixRow::PerspectiveFov(fovMatrix, fov, aspect, zn, zf);
    // A window symmetric about the axis must give the same matrix as the field of view form.
    ZhqMatrixRow::PerspectiveOffCenter(offCenter, -right, right, -top, top, zn, zf);
    EXPECT_TRUE(Near(offCenter, fovMatrix, 1e-5f));

    // The top right corner of the near plane lands on clip (1, 1, 0).
    EXPECT_TRUE(Near(ZhqMatrixRow::TransformCoordProject({right, top, -zn}, fovMatrix), {1, 1, 0}));

    ZhqMatrixRow ortho;
    ZhqMatrixRow::OrthoOffCenter(ortho, -2, 6, -1, 3, 1, 11);
    // The arguments are left, right, bottom, top, near and far. The left bottom corner at distance
    // 1 maps to (-1, -1, 0), and the right top corner at distance 11 to (1, 1, 1).
    EXPECT_TRUE(Near(ZhqMatrixRow::TransformCoord({-2, -1, -1}, ortho), {-1, -1, 0}));
    EXPECT_TRUE(Near(ZhqMatrixRow::TransformCoord({6, 3, -11}, ortho), {1, 1, 1}));
    // The centred form takes a width and a height, so 8 by 4 reaches from -4 to 4 and from -2 to
    // 2.
    ZhqMatrixRow::Ortho(ortho, 8, 4, 1, 11);
    EXPECT_TRUE(Near(ZhqMatrixRow::TransformCoord({4, -2, -11}, ortho), {1, -1, 1}));

    ZhqRect rect;
    rect.m_v2Min = {10, 20};
    rect.m_v2Max = {30, 60};
    ZhqMatrixRow ortho2d;
    ZhqMatrixRow::Ortho2D(ortho2d, rect);
    // The rectangle's minimum goes to (-1, -1) and its maximum to (1, 1), while z passes through
    // unchanged.
    EXPECT_TRUE(Near(ZhqMatrixRow::TransformCoord({10, 20, 0.5f}, ortho2d), {-1, -1, 0.5f}));
    EXPECT_TRUE(Near(ZhqMatrixRow::TransformCoord({30, 60, 0}, ortho2d), {1, 1, 0}));

    ZhqMatrixRow tex;
    ZhqMatrixRow::ClipToTexture(tex);
    // A clip point with w = 2 still divides to the right texture point.
    const ZhqVector4 clip = ZhqMatrixRow::Transform4({-2, 2, 1.2f, 2}, tex);
    // After division the input is (-1, 1, 0.6), the top left of the clip square. Texture
    // coordinates run downwards, so it becomes (0, 0), and depth is kept.
    EXPECT_TRUE(Near(clip.XYZ() * (1.0f / clip.w), {0, 0, 0.6f}, 1e-6f));
    EXPECT_TRUE(Near(ZhqMatrixRow::TransformCoordProject({1, -1, 0.25f}, tex), {1, 1, 0.25f}, 1e-6f));

    // Oblique projection: a point moves along v onto z = b.
    const ZhqVector3 v(0.5f, -0.25f, 1.0f);
    ZhqMatrixRow oblique;
    ZhqMatrixRow::ObliqueProjection(oblique, 1.0f, 4.0f, v);
    const ZhqVector3 p(2, 3, 1.5f);
    // Here the step along v is (4 - 1.5) / 1 = 2.5, which gives (3.25, 2.375) on the plane. Just x
    // and y are compared below; the depth of the result is left open.
    const ZhqVector3 onPlane = p + v * ((4.0f - p.z) / v.z);
    const ZhqVector3 projected = ZhqMatrixRow::TransformCoordProject(p, oblique);
    EXPECT_NEAR(projected.x, onPlane.x, 1e-5f);
    EXPECT_NEAR(projected.y, onPlane.y, 1e-5f);
}

TEST(MathMatrix, UnprojectInvertsViewProjection)
{
    ZhqMatrixRow view, proj, vp;
    ZhqMatrixRow::LookAt(view, {1, 2, 8}, {0, 0, 0}, {0, 1, 0});
    ZhqMatrixRow::PerspectiveFov(proj, 1.0f, 1.3f, 0.5f, 40.0f);
    ZhqMatrixRow::Multiply(vp, view, proj);
    const ZhqVector3 world(0.5f, -1.0f, 2.0f);
    const ZhqVector3 clip = ZhqMatrixRow::TransformCoordProject(world, vp);
    ZhqVector3 back;
    // Unproject takes the projection before the view, the reverse of the order in the product
    // above. The clip point has already been divided by w, so the function has to recover the
    // scale itself.
    ZhqMatrixRow::Unproject(back, clip, proj, view);
    EXPECT_TRUE(Near(back, world, 1e-3f));
}

TEST(MathMatrix, FrustumCornersAndPlanes)
{
    const ZhqMatrixRow vp = CameraViewProjection();
    ZhqVector3 corners[8];
    ZhqPlane planes[6];
    ZhqMatrixRow::FrustumCorners(corners, vp);
    ZhqMatrixRow::ExtractFrustumPlanes(planes, vp);

    // The order in which FrustumCorners must write its results: four near corners clockwise from
    // the top left, then the four far ones in the same order.
    const float clip[8][3] = {{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0},
                              {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}};
    // Names the index at which ExtractFrustumPlanes writes each plane. Near_ has an underscore
    // because a plain Near would hide the comparison function that is called in the loop below.
    enum
    {
        Far,
        Near_,
        Right,
        Left,
        Bottom,
        Top
    };
    for (int i = 0; i < 8; ++i)
    {
        const ZhqVector3 expected(clip[i][0], clip[i][1], clip[i][2]);
        EXPECT_TRUE(Near(ZhqMatrixRow::TransformCoordProject(corners[i], vp), expected, 1e-3f)) << i;

        // Each corner lies on its three planes and not outside any.
        const int onPlanes[3] = {clip[i][2] == 0 ? Near_ : Far, clip[i][0] > 0 ? Right : Left,
                                 clip[i][1] > 0 ? Top : Bottom};
        for (int p = 0; p < 6; ++p)
        {
            // The extracted planes need not have unit normals. Dividing by the normal's length
            // turns the value into a true distance, so one tolerance fits all six.
            const float scale = planes[p].Normal().Length();
            const float distance = planes[p].Distance(corners[i]) / scale;
            if (p == onPlanes[0] || p == onPlanes[1] || p == onPlanes[2])
                EXPECT_NEAR(distance, 0.0f, 2e-3f) << "corner " << i << " plane " << p;
            else
                EXPECT_GT(distance, -2e-3f) << "corner " << i << " plane " << p;
        }
    }

    // The look-at target is inside: positive for all six.
    for (const ZhqPlane& p : planes)
        EXPECT_GT(p.Distance({0, 1, 0}), 0.0f);
}

TEST(MathMatrix, BoxOutsideFrustum)
{
    const ZhqMatrixRow vp = CameraViewProjection();
    ZhqPlane planes[6];
    ZhqMatrixRow::ExtractFrustumPlanes(planes, vp);
    struct Case
    {
        ZhqVector3 min, max;
        bool outside;
    };
    // The second box has every corner outside the frustum and still overlaps it, so checking for
    // corners inside would give the wrong answer. The fourth starts more than 70 units from the
    // camera, past the far distance of 50.
    const Case cases[] = {
        {{-0.5f, 0.5f, -0.5f}, {0.5f, 1.5f, 0.5f}, false},   // around the target
        {{-100, -100, -100}, {100, 100, 100}, false},        // contains the whole frustum
        {{5.0f, 5.0f, 14.0f}, {7.0f, 7.0f, 16.0f}, true},    // behind the camera
        {{-1.0f, 0.0f, -80.0f}, {1.0f, 2.0f, -70.0f}, true}, // beyond the far plane
        {{40.0f, 0.0f, -1.0f}, {42.0f, 2.0f, 1.0f}, true},   // far off to the side
    };
    for (const Case& c : cases)
        EXPECT_EQ(Math::BoxOutsideFrustum(planes, c.min, c.max), c.outside)
            << c.min.x << "," << c.min.y << "," << c.min.z;
}

TEST(MathMatrix, TransformsAndArrays)
{
    std::mt19937 rng(5);
    const ZhqMatrixRow m = RandomWellConditioned(rng);

    ZhqVector4 data[6];
    for (int i = 0; i < 6; ++i)
        data[i] = {float(i), float(i * 2), float(-i), 1.0f};
    // The transform below overwrites its input, so the expected values are computed from this
    // copy.
    const ZhqVector4 original[6] = {data[0], data[1], data[2], data[3], data[4], data[5]};

    // Every second element, in place.
    ZhqMatrixRow::Transform4(data, 2, data, 2, m, 3);
    // Both strides are 2, counted in elements, and the count is 3. Elements 0, 2 and 4 change, and
    // 1, 3 and 5 must stay exactly as they were.
    for (int i = 0; i < 6; ++i)
    {
        const ZhqVector4 expected = i % 2 == 0 ? ZhqMatrixRow::Transform4(original[i], m) : original[i];
        EXPECT_EQ(data[i], expected) << i;
    }

    const ZhqVector3 p(1.5f, -2, 0.25f);
    const ZhqVector4 v4 = ZhqMatrixRow::TransformVector4(p, m);
    EXPECT_EQ(v4, ZhqMatrixRow::Transform4(ZhqVector4(p, 1.0f), m));
    // The division has an effect here because the perturbed fourth column of m gives a w other
    // than 1.
    EXPECT_TRUE(Near(ZhqMatrixRow::TransformCoordProject(p, m), v4.XYZ() * (1.0f / v4.w), 1e-6f));
    const ZhqVector2 p2 = ZhqMatrixRow::TransformCoord2({1.5f, -2}, m);
    const ZhqVector4 full = ZhqMatrixRow::Transform4({1.5f, -2, 0, 1}, m);
    // The 2D form takes z as 0 and w as 1 and does not divide by the resulting w, so it matches
    // the undivided x and y.
    EXPECT_FLOAT_EQ(p2.x, full.x);
    EXPECT_FLOAT_EQ(p2.y, full.y);

    const float r0[3] = {0, 1, 0}, r1[3] = {-1, 0, 0}, r2[3] = {5, 6, 1};
    const ZhqVector2 t = Math::TransformPoint2D({2, 3}, r0, r1, r2);
    EXPECT_EQ(t, ZhqVector2(2, 8)); // (x·0 + y·-1 + 5, x·1 + y·0 + 6)

    ZhqMatrixRow transposed, twice;
    ZhqMatrixRow::Transpose(transposed, m);
    EXPECT_EQ(transposed.mRow0.y, m.mRow1.x);
    EXPECT_EQ(ZhqMatrixRow::Transpose(twice, transposed), m);

    ZhqMatrixRow ids[3];
    ZhqMatrixRow::SetIdentityArray(ids, 3);
    for (const ZhqMatrixRow& id : ids)
        EXPECT_EQ(id, ZhqMatrixRow::Identity());
    ZhqMatrixRow us, s;
    EXPECT_EQ(ZhqMatrixRow::UniformScaling(us, 3), ZhqMatrixRow::Scaling(s, 3, 3, 3));

    // A default integer matrix is the identity, and the form with three numbers puts them in the
    // fourth row as a translation.
    const ZhqMatrixRowInt identity, moved(4, -5, 6);
    EXPECT_EQ(identity.m[2][2], 1);
    EXPECT_EQ(identity.m[3][0], 0);
    EXPECT_EQ(moved.m[3][0], 4);
    EXPECT_EQ(moved.m[3][1], -5);
    EXPECT_EQ(moved.m[3][3], 1);
    EXPECT_EQ(moved.m[1][1], 1);
}

TEST(MathMatrix, Matrix3x4)
{
    using Math::Matrix3x4;
    // The transpose of an affine ZhqMatrixRow: column vectors instead of rows.
    std::mt19937 rng(11);
    const ZhqMatrixRow a4 = RandomRigid(rng), b4 = RandomRigid(rng);
    // Turns row j of the 4x4 matrix into column j of the 3x4 one, so the translation ends up in
    // the last column. The w column is dropped, which loses nothing just because the inputs are
    // affine.
    auto toColumns = [](const ZhqMatrixRow& m) {
        Matrix3x4 r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j)
            {
                const ZhqVector4 row = m.Row(j);
                r.m[i][j] = i == 0 ? row.x : i == 1 ? row.y : row.z;
            }
        return r;
    };
    Matrix3x4 a = toColumns(a4), b = toColumns(b4);
    for (int i = 0; i < 3; ++i)
        a.m[i][3] = 0.0f; // a purely linear, so the product equals b after a.

    Matrix3x4 product;
    Matrix3x4::Multiply(product, a, b);
    const ZhqVector3 p(0.5f, 2, -1);
    EXPECT_TRUE(Near(product.TransformPoint(p), b.TransformPoint(a.TransformPoint(p)), 1e-5f));
    Matrix3x4 aliased = b;
    Matrix3x4::Multiply(aliased, a, aliased);
    // Compares the raw bytes, so even a difference in the sign of a zero would fail.
    EXPECT_EQ(0, std::memcmp(&aliased, &product, sizeof(product)));

    Matrix3x4 id;
    Matrix3x4::SetIdentity(id);
    EXPECT_TRUE(Near(id.TransformPoint(p), p, 0.0f));

    // The fourth component decides whether translation applies: 1 makes the first vector a point,
    // and 0 makes the second a direction.
    const ZhqVector4 in[2] = {{1, 2, 3, 1}, {4, 5, 6, 0}};
    ZhqVector3 out[4];
    Matrix3x4::Transform(out, 2, in, 1, b, 2);
    EXPECT_TRUE(Near(out[0], ZhqMatrixRow::TransformCoord({1, 2, 3}, b4), 1e-5f));
    EXPECT_TRUE(Near(out[2], ZhqMatrixRow::TransformNormal({4, 5, 6}, b4), 1e-5f));
    // With an output stride of 2 the results go to out[0] and out[2]. The element between them
    // must keep its default of zero.
    EXPECT_EQ(out[1], ZhqVector3());

    // Box transform in both forms agrees with the bounds of the eight transformed corners.
    const ZhqBoundBox box{{-1, 0, 2}, {3, 1, 5}};
    ZhqMatrixRow sheared = b4;
    // The shear makes the matrix more than a rotation, so a box transform that relied on
    // perpendicular unit axes would fail.
    sheared.mRow0.y += 0.3f;
    ZhqVector3 corners[8];
    // The three low bits of i choose the maximum or minimum for x, y and z. For i = 5, binary 101,
    // the corner is (3, 0, 5).
    for (int i = 0; i < 8; ++i)
        corners[i] =
            ZhqMatrixRow::TransformCoord({i & 1 ? box.m_v3Max.x : box.m_v3Min.x, i & 2 ? box.m_v3Max.y : box.m_v3Min.y,
                                          i & 4 ? box.m_v3Max.z : box.m_v3Min.z},
                                         sheared);
    ZhqBoundBox expected;
    ZhqBoundBox::FromPoints(expected, corners, 8);
    const ZhqBoundBox viaRow = ZhqBoundBox::Transform(box, sheared);
    const ZhqBoundBox via3x4 = ZhqBoundBox::Transform(box, toColumns(sheared));
    EXPECT_TRUE(Near(viaRow.m_v3Min, expected.m_v3Min, 1e-5f));
    EXPECT_TRUE(Near(viaRow.m_v3Max, expected.m_v3Max, 1e-5f));
    EXPECT_TRUE(Near(via3x4.m_v3Min, expected.m_v3Min, 1e-5f));
    EXPECT_TRUE(Near(via3x4.m_v3Max, expected.m_v3Max, 1e-5f));
}

TEST(MathBounds, PointsPlanesAndSpheres)
{
    const ZhqVector3 pts[4] = {{1, 5, -2}, {-3, 2, 0}, {4, -1, 7}, {0, 0, 1}};
    ZhqBoundBox box;
    ZhqBoundBox::FromPoints(box, pts, 4);
    // Minimum and maximum are taken for each component separately, so the box corners need not be
    // input points: -3, -1 and -2 come from three different ones.
    EXPECT_EQ(box.m_v3Min, ZhqVector3(-3, -1, -2));
    EXPECT_EQ(box.m_v3Max, ZhqVector3(4, 5, 7));
    ZhqBoundBox::FromPoints(box, nullptr, 0); // count 0: unchanged
    EXPECT_EQ(box.m_v3Max, ZhqVector3(4, 5, 7));

    const float xs[3] = {2, -1, 5}, ys[3] = {0, 3, -4};
    const ZhqVector2 pairs[3] = {{2, 0}, {-1, 3}, {5, -4}};
    ZhqRect fromArrays, fromPairs;
    ZhqRect::FromPoints(fromArrays, xs, ys, 3);
    ZhqRect::FromPoints(fromPairs, pairs, 3);
    EXPECT_EQ(fromArrays.m_v2Min, ZhqVector2(-1, -4));
    EXPECT_EQ(fromArrays.m_v2Max, ZhqVector2(5, 3));
    EXPECT_EQ(fromArrays, fromPairs);

    // Strided records: a position followed by a colour.
    struct Vertex
    {
        float pos[3];
        uint32_t colour;
    };
    const Vertex verts[3] = {{{0, 0, 0}, 1}, {{4, 0, 0}, 2}, {{2, 3, 0}, 3}};
    ZhqVector3 centre;
    float radius = 0.0f;
    // The stride is in bytes. Stepping by the size of the position alone would read the colour as
    // a coordinate.
    Math::BoundingSphere(verts, 3, sizeof(Vertex), centre, radius);
    EXPECT_TRUE(Near(centre, {2, 1, 0}, 1e-6f));
    // The centre is the average of the points, (6 / 3, 3 / 3) = (2, 1), and not the middle of
    // their box. The farthest points, (0, 0) and (4, 0), are sqrt(4 + 1) away; (2, 3) is just 2
    // away.
    EXPECT_FLOAT_EQ(radius, std::sqrt(5.0f));
    Math::BoundingSphere(pts, 0, centre, radius);
    // With no points the radius must be set to zero, replacing the value from the previous call.
    EXPECT_EQ(radius, 0.0f);

    const ZhqPlane plane = Math::PlaneFromPoints({0, 0, 2}, {1, 0, 2}, {0, 1, 2});
    EXPECT_TRUE(Near(plane.Normal(), {0, 0, 1}, 0.0f));
    // The plane equation is a*x + b*y + c*z + d = 0, so z = 2 gives d = -2. The points run
    // counter-clockwise seen from +z, which makes the normal point that way.
    EXPECT_EQ(plane.d, -2.0f);

    ZhqPlane px, py, pz;
    // This normal has length 2 on purpose: the intersection must not assume unit normals.
    px.a = 2, px.d = -2;           // x = 1
    py.b = 1, py.d = -2;           // y = 2
    pz.a = 1, pz.c = 1, pz.d = -4; // x + z = 4
    EXPECT_TRUE(Near(Math::IntersectThreePlanes(px, py, pz), {1, 2, 3}, 1e-6f));

    // The line, not the segment: the hit lies beyond p1.
    ZhqVector3 hit;
    ASSERT_TRUE(Math::IntersectLinePlane(hit, plane, {1, 1, 0}, {1, 1, 1}));
    EXPECT_TRUE(Near(hit, {1, 1, 2}, 1e-6f));
}

TEST(MathTypes, DefaultsAndLayouts)
{
    const ZhqVector2 v2;
    const ZhqVector3 v3;
    const ZhqRect rect;
    const ZhqBoundBox box;
    const TZhqInt2 i2;
    const TZhqUInt2 u2;
    EXPECT_EQ(v2, ZhqVector2(0, 0));
    EXPECT_EQ(v3, ZhqVector3(0, 0, 0));
    EXPECT_EQ(rect.m_v2Max, ZhqVector2(0, 0));
    EXPECT_EQ(box.m_v3Max, ZhqVector3(0, 0, 0));
    EXPECT_EQ(i2.j, 0);
    EXPECT_EQ(u2.j, 0u);
    // These two types stay trivial, so a local one holds no defined value until it is written. The
    // types declared above start at zero.
    static_assert(std::is_trivially_default_constructible_v<ZhqVector4>);
    static_assert(std::is_trivially_default_constructible_v<ZhqMatrixRow>);
    static_assert(std::is_trivially_copyable_v<ZhqBoundBox> && std::is_standard_layout_v<ZhqBoundBox>);

    EXPECT_FLOAT_EQ(ZhqVector3(3, 4, 0).Length(), 5.0f);
    // The zero vector has no direction. Normalizing it must return zero and not the NaN that
    // dividing by its length would give.
    EXPECT_EQ(ZhqVector3().Normalized(), ZhqVector3());
    EXPECT_EQ(ZhqVector3(1, 0, 0).Cross({0, 1, 0}), ZhqVector3(0, 0, 1));
}
} // namespace
