/*
 * Builds, multiplies, inverts and applies 4 x 4 matrices for row vectors. A builder either writes
 * the four rows of dst directly or fills a local M44 and hands it to Store as its last step.
 * Multiply, the inverses and Transpose first Load their sources into locals, which is what lets
 * dst be one of the sources. The larger routines are chains of these: yaw-pitch-roll multiplies
 * three axis rotations, while Unproject and FrustumCorners invert a matrix and then divide by w.
 * No state is kept between calls.
 */
#include "Types/Math/ZhqMatrixRow.h"

#include "Types/Math/Bounds.h"

#include <cmath>
#include <cstring>

namespace
{
// Plain 4 x 4 arrays make the index-heavy algorithms readable; the copies are free once
// the compiler has seen through them.
struct M44
{
    // Indexed [row][column], so m[3][0] is mRow3.x. Load and Store copy raw bytes, so this order
    // must stay the same as the member order of ZhqMatrixRow.
    float m[4][4];
};

M44 Load(const ZhqMatrixRow& src)
{
    M44 r;
    std::memcpy(&r, &src, sizeof(r));
    return r;
}

// Callers finish all their reads before this single write to dst.
ZhqMatrixRow& Store(ZhqMatrixRow& dst, const M44& src)
{
    std::memcpy(&dst, &src, sizeof(dst));
    return dst;
}

// M44 has no initialisers, so builders start here and then set just the cells that are not zero.
M44 Zero()
{
    M44 r;
    std::memset(&r, 0, sizeof(r));
    return r;
}

// Component j of p x M is the dot product of p with column j, which makes columns the raw material
// for clip planes.
ZhqVector4 Column(const M44& a, int j)
{
    return {a.m[0][j], a.m[1][j], a.m[2][j], a.m[3][j]};
}

// The plane value at a point is a*x + b*y + c*z + d, that is, the vector dotted with (x, y, z, 1).
ZhqPlane PlaneOf(const ZhqVector4& v)
{
    ZhqPlane p;
    p.a = v.x;
    p.b = v.y;
    p.c = v.z;
    p.d = v.w;
    return p;
}
} // namespace

ZhqMatrixRow& ZhqMatrixRow::SetIdentity(ZhqMatrixRow& dst)
{
    dst.mRow0 = {1.0f, 0.0f, 0.0f, 0.0f};
    dst.mRow1 = {0.0f, 1.0f, 0.0f, 0.0f};
    dst.mRow2 = {0.0f, 0.0f, 1.0f, 0.0f};
    dst.mRow3 = {0.0f, 0.0f, 0.0f, 1.0f};
    return dst;
}

void ZhqMatrixRow::SetIdentityArray(ZhqMatrixRow* dst, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        SetIdentity(dst[i]);
}

ZhqMatrixRow ZhqMatrixRow::Identity()
{
    ZhqMatrixRow r;
    return SetIdentity(r);
}

ZhqMatrixRow& ZhqMatrixRow::Scaling(ZhqMatrixRow& dst, float sx, float sy, float sz)
{
    M44 r = Zero();
    r.m[0][0] = sx;
    r.m[1][1] = sy;
    r.m[2][2] = sz;
    r.m[3][3] = 1.0f;
    return Store(dst, r);
}

ZhqMatrixRow& ZhqMatrixRow::UniformScaling(ZhqMatrixRow& dst, float s)
{
    return Scaling(dst, s, s, s);
}

// With t = (10, 0, 0) the point (1, 2, 3) becomes (11, 2, 3), because its implicit w of 1 picks up
// row 3 once.
ZhqMatrixRow& ZhqMatrixRow::Translation(ZhqMatrixRow& dst, float tx, float ty, float tz)
{
    SetIdentity(dst);
    dst.mRow3 = {tx, ty, tz, 1.0f};
    return dst;
}

ZhqMatrixRow& ZhqMatrixRow::Translation(ZhqMatrixRow& dst, const ZhqVector3& t)
{
    return Translation(dst, t.x, t.y, t.z);
}

// Angles are in radians. A quarter turn (c = 0, s = 1) takes +y to +z; the sines would swap signs
// for column vectors.
ZhqMatrixRow& ZhqMatrixRow::RotationX(ZhqMatrixRow& dst, float angle)
{
    return RotationX(dst, std::cos(angle), std::sin(angle));
}

ZhqMatrixRow& ZhqMatrixRow::RotationX(ZhqMatrixRow& dst, float c, float s)
{
    M44 r = Zero();
    r.m[0][0] = 1.0f;
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    r.m[3][3] = 1.0f;
    return Store(dst, r);
}

// A quarter turn takes +z to +x and +x to -z, so the minus sign sits in row 0 here, not in the
// lower row as for X and Z.
ZhqMatrixRow& ZhqMatrixRow::RotationY(ZhqMatrixRow& dst, float angle)
{
    return RotationY(dst, std::cos(angle), std::sin(angle));
}

ZhqMatrixRow& ZhqMatrixRow::RotationY(ZhqMatrixRow& dst, float c, float s)
{
    M44 r = Zero();
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[1][1] = 1.0f;
    r.m[2][0] = s;
    r.m[2][2] = c;
    r.m[3][3] = 1.0f;
    return Store(dst, r);
}

// A quarter turn takes +x to +y.
ZhqMatrixRow& ZhqMatrixRow::RotationZ(ZhqMatrixRow& dst, float angle)
{
    return RotationZ(dst, std::cos(angle), std::sin(angle));
}

ZhqMatrixRow& ZhqMatrixRow::RotationZ(ZhqMatrixRow& dst, float c, float s)
{
    M44 r = Zero();
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    r.m[2][2] = 1.0f;
    r.m[3][3] = 1.0f;
    return Store(dst, r);
}

// Rodrigues' formula laid out for row vectors. For the axis (0, 0, 1) it reduces to RotationZ: t *
// z * z + c becomes 1 and the s * z terms remain. The axis must not be zero: it would normalise to
// zero and leave cos(angle) times the identity in the upper 3 x 3.
ZhqMatrixRow& ZhqMatrixRow::RotationAxis(ZhqMatrixRow& dst, const ZhqVector3& axis, float angle)
{
    const ZhqVector3 n = axis.Normalized();
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float x = n.x, y = n.y, z = n.z;

    M44 r = Zero();
    r.m[0][0] = t * x * x + c;
    r.m[0][1] = t * x * y + s * z;
    r.m[0][2] = t * x * z - s * y;
    r.m[1][0] = t * x * y - s * z;
    r.m[1][1] = t * y * y + c;
    r.m[1][2] = t * y * z + s * x;
    r.m[2][0] = t * x * z + s * y;
    r.m[2][1] = t * y * z - s * x;
    r.m[2][2] = t * z * z + c;
    r.m[3][3] = 1.0f;
    return Store(dst, r);
}

ZhqMatrixRow& ZhqMatrixRow::RotationYawPitchRoll(ZhqMatrixRow& dst, float yaw, float pitch, float roll)
{
    return RotationYawPitchRoll(dst, std::cos(yaw), std::sin(yaw), std::cos(pitch), std::sin(pitch), std::cos(roll),
                                std::sin(roll));
}

ZhqMatrixRow& ZhqMatrixRow::RotationYawPitchRoll(ZhqMatrixRow& dst, float cosYaw, float sinYaw, float cosPitch,
                                                 float sinPitch, float cosRoll, float sinRoll)
{
    ZhqMatrixRow roll, pitch, yaw;
    RotationZ(roll, cosRoll, sinRoll);
    RotationX(pitch, cosPitch, sinPitch);
    RotationY(yaw, cosYaw, sinYaw);
    // dst serves as the intermediate product, which works because Multiply reads its sources
    // before writing.
    Multiply(dst, roll, pitch);
    return Multiply(dst, dst, yaw);
}

// The camera axes go into the columns, giving the inverse (transpose) of the camera's rotation,
// and row 3 moves the eye to the origin. With eye (0, 0, 5), target at the origin and up (0, 1,
// 0), row 3 is (0, 0, -5, 1), so the target lands at z = -5, in front of the viewer. An up vector
// parallel to the view direction gives a zero cross product and a collapsed matrix.
ZhqMatrixRow& ZhqMatrixRow::LookAt(ZhqMatrixRow& dst, const ZhqVector3& eye, const ZhqVector3& target,
                                   const ZhqVector3& up)
{
    // Points from the target back to the eye, since the view looks down -z.
    const ZhqVector3 z = (eye - target).Normalized();
    const ZhqVector3 x = up.Cross(z).Normalized();
    // Needs no normalising: z and x are already unit length and perpendicular.
    const ZhqVector3 y = z.Cross(x);
    dst.mRow0 = {x.x, y.x, z.x, 0.0f};
    dst.mRow1 = {x.y, y.y, z.y, 0.0f};
    dst.mRow2 = {x.z, y.z, z.z, 0.0f};
    dst.mRow3 = {-x.Dot(eye), -y.Dot(eye), -z.Dot(eye), 1.0f};
    return dst;
}

// Depth is (z + zNear) / (zNear - zFar). With planes 1 and 101, z = -1 gives 0 and z = -101 gives
// 1. Width and height must not be zero and the two planes must differ.
ZhqMatrixRow& ZhqMatrixRow::Ortho(ZhqMatrixRow& dst, float width, float height, float zNear, float zFar)
{
    M44 r = Zero();
    r.m[0][0] = 2.0f / width;
    r.m[1][1] = 2.0f / height;
    r.m[2][2] = 1.0f / (zNear - zFar);
    r.m[3][2] = zNear / (zNear - zFar);
    r.m[3][3] = 1.0f;
    return Store(dst, r);
}

ZhqMatrixRow& ZhqMatrixRow::OrthoOffCenter(ZhqMatrixRow& dst, float left, float right, float bottom, float top,
                                           float zNear, float zFar)
{
    M44 r = Zero();
    r.m[0][0] = 2.0f / (right - left);
    r.m[1][1] = 2.0f / (top - bottom);
    r.m[2][2] = 1.0f / (zNear - zFar);
    // Recentres the box: for left 0 and right 800 the scale is 0.0025 and the offset -1, so x = 0
    // maps to -1 and x = 800 to 1.
    r.m[3][0] = -(left + right) / (right - left);
    r.m[3][1] = -(top + bottom) / (top - bottom);
    r.m[3][2] = zNear / (zNear - zFar);
    r.m[3][3] = 1.0f;
    return Store(dst, r);
}

// fovY is the full vertical angle in radians and aspect is width over height. At 90 degrees h is
// 1, so a point at z = -10 touches the top edge when y = 10.
ZhqMatrixRow& ZhqMatrixRow::PerspectiveFov(ZhqMatrixRow& dst, float fovY, float aspect, float zNear, float zFar)
{
    const float h = 1.0f / std::tan(fovY * 0.5f);
    M44 r = Zero();
    r.m[0][0] = h / aspect;
    r.m[1][1] = h;
    r.m[2][2] = zFar / (zNear - zFar);
    // Makes the output w equal to -z, the distance in front of the eye, so the later divide
    // shrinks far objects. m[3][3] must stay 0 for this.
    r.m[2][3] = -1.0f;
    r.m[3][2] = zNear * zFar / (zNear - zFar);
    return Store(dst, r);
}

// The four extents are measured on the near plane, hence the factor zNear.
ZhqMatrixRow& ZhqMatrixRow::PerspectiveOffCenter(ZhqMatrixRow& dst, float left, float right, float bottom, float top,
                                                 float zNear, float zFar)
{
    M44 r = Zero();
    r.m[0][0] = 2.0f * zNear / (right - left);
    r.m[1][1] = 2.0f * zNear / (top - bottom);
    // Positive, unlike the offsets in OrthoOffCenter, because it is multiplied by a negative view
    // z.
    r.m[2][0] = (left + right) / (right - left);
    r.m[2][1] = (top + bottom) / (top - bottom);
    r.m[2][2] = zFar / (zNear - zFar);
    r.m[2][3] = -1.0f;
    r.m[3][2] = zNear * zFar / (zNear - zFar);
    return Store(dst, r);
}

ZhqMatrixRow& ZhqMatrixRow::Ortho2D(ZhqMatrixRow& dst, const ZhqRect& rect)
{
    const ZhqVector2& lo = rect.m_v2Min;
    const ZhqVector2& hi = rect.m_v2Max;
    M44 r = Zero();
    r.m[0][0] = 2.0f / (hi.x - lo.x);
    r.m[1][1] = 2.0f / (hi.y - lo.y);
    // Passes z through, so callers supply depths that are already in 0..1.
    r.m[2][2] = 1.0f;
    r.m[3][0] = -(lo.x + hi.x) / (hi.x - lo.x);
    r.m[3][1] = -(lo.y + hi.y) / (hi.y - lo.y);
    r.m[3][3] = 1.0f;
    return Store(dst, r);
}

// Doubles w in place of halving x and y: (x + w, w - y, 2z, 2w). The clip corner (-1, 1) with w =
// 1 becomes (0, 0) over 2, the top left of the texture, and z / w is unchanged.
ZhqMatrixRow& ZhqMatrixRow::ClipToTexture(ZhqMatrixRow& dst)
{
    dst.mRow0 = {1.0f, 0.0f, 0.0f, 0.0f};
    dst.mRow1 = {0.0f, -1.0f, 0.0f, 0.0f};
    dst.mRow2 = {0.0f, 0.0f, 2.0f, 0.0f};
    dst.mRow3 = {1.0f, 1.0f, 0.0f, 2.0f};
    return dst;
}

ZhqMatrixRow& ZhqMatrixRow::ObliqueProjection(ZhqMatrixRow& dst, float a, float b, const ZhqVector3& v)
{
    const float k = (b - a) / (v.Length() * v.z);
    const float kz = k * v.z;
    dst.mRow0 = {kz, 0.0f, 0.0f, 0.0f};
    dst.mRow1 = {0.0f, kz, 0.0f, 0.0f};
    dst.mRow2 = {-k * v.x, -k * v.y, -1.0f, 0.0f};
    dst.mRow3 = {b * k * v.x, b * k * v.y, b, kz};
    return dst;
}

// The other Multiply overloads and operator* all end up here.
ZhqMatrixRow& ZhqMatrixRow::Multiply(ZhqMatrixRow& dst, const ZhqMatrixRow& a, const ZhqMatrixRow& b)
{
    // Both sources are read completely before dst is written, so dst may alias either.
    const M44 x = Load(a);
    const M44 y = Load(b);
    M44 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = x.m[i][0] * y.m[0][j] + x.m[i][1] * y.m[1][j] + x.m[i][2] * y.m[2][j] + x.m[i][3] * y.m[3][j];
    return Store(dst, r);
}

// The twelve 2 x 2 minors are shared by all sixteen cofactors: columns 0 and 1 of the result use
// the lower ones, columns 2 and 3 the upper ones. The digits in a minor's name are its two
// columns.
ZhqMatrixRow& ZhqMatrixRow::Inverse(ZhqMatrixRow& dst, float* determinant, const ZhqMatrixRow& src)
{
    const M44 s = Load(src);
    const float(&a)[4][4] = s.m;

    // 2 x 2 minors of the lower two rows and of the upper two rows.
    const float l01 = a[2][0] * a[3][1] - a[2][1] * a[3][0];
    const float l02 = a[2][0] * a[3][2] - a[2][2] * a[3][0];
    const float l03 = a[2][0] * a[3][3] - a[2][3] * a[3][0];
    const float l12 = a[2][1] * a[3][2] - a[2][2] * a[3][1];
    const float l13 = a[2][1] * a[3][3] - a[2][3] * a[3][1];
    const float l23 = a[2][2] * a[3][3] - a[2][3] * a[3][2];
    const float u01 = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    const float u02 = a[0][0] * a[1][2] - a[0][2] * a[1][0];
    const float u03 = a[0][0] * a[1][3] - a[0][3] * a[1][0];
    const float u12 = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    const float u13 = a[0][1] * a[1][3] - a[0][3] * a[1][1];
    const float u23 = a[0][2] * a[1][3] - a[0][3] * a[1][2];

    M44 r;
    // Adjugate (transposed cofactors).
    r.m[0][0] = a[1][1] * l23 - a[1][2] * l13 + a[1][3] * l12;
    r.m[0][1] = -a[0][1] * l23 + a[0][2] * l13 - a[0][3] * l12;
    r.m[0][2] = a[3][1] * u23 - a[3][2] * u13 + a[3][3] * u12;
    r.m[0][3] = -a[2][1] * u23 + a[2][2] * u13 - a[2][3] * u12;
    r.m[1][0] = -a[1][0] * l23 + a[1][2] * l03 - a[1][3] * l02;
    r.m[1][1] = a[0][0] * l23 - a[0][2] * l03 + a[0][3] * l02;
    r.m[1][2] = -a[3][0] * u23 + a[3][2] * u03 - a[3][3] * u02;
    r.m[1][3] = a[2][0] * u23 - a[2][2] * u03 + a[2][3] * u02;
    r.m[2][0] = a[1][0] * l13 - a[1][1] * l03 + a[1][3] * l01;
    r.m[2][1] = -a[0][0] * l13 + a[0][1] * l03 - a[0][3] * l01;
    r.m[2][2] = a[3][0] * u13 - a[3][1] * u03 + a[3][3] * u01;
    r.m[2][3] = -a[2][0] * u13 + a[2][1] * u03 - a[2][3] * u01;
    r.m[3][0] = -a[1][0] * l12 + a[1][1] * l02 - a[1][2] * l01;
    r.m[3][1] = a[0][0] * l12 - a[0][1] * l02 + a[0][2] * l01;
    r.m[3][2] = -a[3][0] * u12 + a[3][1] * u02 - a[3][2] * u01;
    r.m[3][3] = a[2][0] * u12 - a[2][1] * u02 + a[2][2] * u01;

    // Expands along row 0 of the source, reusing cofactors already in column 0 of r. Scaling by
    // (2, 4, 5) gives 2 * 20 = 40, and r.m[0][0] ends as 20 / 40 = 0.5.
    const float det = a[0][0] * r.m[0][0] + a[0][1] * r.m[1][0] + a[0][2] * r.m[2][0] + a[0][3] * r.m[3][0];
    if (determinant)
        *determinant = det;
    const float inv = 1.0f / det;
    for (auto& row : r.m)
        for (float& v : row)
            v *= inv;
    return Store(dst, r);
}

// Valid only when the upper 3 x 3 is a pure rotation: a scale of 2 would stay 2, not become 0.5.
// The source's last column is ignored and written as (0, 0, 0, 1).
ZhqMatrixRow& ZhqMatrixRow::InverseRigid(ZhqMatrixRow& dst, const ZhqMatrixRow& src)
{
    const M44 s = Load(src);
    const ZhqVector3 t(s.m[3][0], s.m[3][1], s.m[3][2]);
    M44 r;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = s.m[j][i];
        r.m[i][3] = 0.0f;
        // Component i of the old translation times the transposed rotation is its dot product with
        // source row i; the minus sign undoes the move.
        r.m[3][i] = -t.Dot({s.m[i][0], s.m[i][1], s.m[i][2]});
    }
    r.m[3][3] = 1.0f;
    return Store(dst, r);
}

ZhqMatrixRow& ZhqMatrixRow::Transpose(ZhqMatrixRow& dst, const ZhqMatrixRow& src)
{
    const M44 s = Load(src);
    M44 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = s.m[j][i];
    return Store(dst, r);
}

// Each input is copied before its output is written, so working in place is fine with equal
// strides. In place with a larger outStride, later inputs would be overwritten before they are
// read.
void ZhqMatrixRow::Transform4(ZhqVector4* out, size_t outStride, const ZhqVector4* in, size_t inStride,
                              const ZhqMatrixRow& m, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const ZhqVector4 v = *in;
        Transform4(*out, v, m);
        out += outStride;
        in += inStride;
    }
}

// The matrix applied last is passed first: for a view followed by a projection, a is the
// projection and b the view. Their product must be invertible, as no determinant is checked.
ZhqVector3& ZhqMatrixRow::Unproject(ZhqVector3& out, const ZhqVector3& point, const ZhqMatrixRow& a,
                                    const ZhqMatrixRow& b)
{
    ZhqMatrixRow ba, inv;
    Multiply(ba, b, a);
    Inverse(inv, nullptr, ba);
    return TransformCoordProject(out, point, inv);
}

// A point is inside when -w <= x <= w, -w <= y <= w and 0 <= z <= w in clip space. Each bound
// becomes a plane in the matrix's input space: w - x >= 0 is column 3 minus column 0. Near needs
// column 2 alone because depth starts at 0.
void ZhqMatrixRow::ExtractFrustumPlanes(ZhqPlane planes[6], const ZhqMatrixRow& viewProjection)
{
    const M44 m = Load(viewProjection);
    const ZhqVector4 c0 = Column(m, 0);
    const ZhqVector4 c1 = Column(m, 1);
    const ZhqVector4 c2 = Column(m, 2);
    const ZhqVector4 c3 = Column(m, 3);
    planes[0] = PlaneOf(c3 - c2); // far
    planes[1] = PlaneOf(c2);      // near
    planes[2] = PlaneOf(c3 - c0); // right
    planes[3] = PlaneOf(c3 + c0); // left
    planes[4] = PlaneOf(c3 + c1); // bottom
    planes[5] = PlaneOf(c3 - c1); // top
}

// Pulls the corners of the clip box back through one shared inverse. The divide by w is essential,
// since inverting a perspective matrix gives points whose w is not 1.
void ZhqMatrixRow::FrustumCorners(ZhqVector3 corners[8], const ZhqMatrixRow& viewProjection)
{
    static constexpr float kClip[8][3] = {
        {-1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {-1.0f, -1.0f, 0.0f},
        {-1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, -1.0f, 1.0f}, {-1.0f, -1.0f, 1.0f},
    };
    ZhqMatrixRow inv;
    Inverse(inv, nullptr, viewProjection);
    for (int i = 0; i < 8; ++i)
        TransformCoordProject(corners[i], {kClip[i][0], kClip[i][1], kClip[i][2]}, inv);
}
