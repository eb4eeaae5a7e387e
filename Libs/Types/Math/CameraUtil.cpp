/*
 * Builds camera world matrices, reads direction and position back out of them, and inverts them
 * into view matrices. The inversion takes the transform to be rigid, which LookAt ensures by
 * producing unit, mutually perpendicular axes.
 */
#include "Types/Math/CameraUtil.h"

#include <cmath>

namespace CameraUtil
{
namespace
{
// Shorter vectors have no usable direction.
constexpr float kMinLength = 1e-6f;

bool Normalise(ZhqVector3& v)
{
    const float length = v.Length();
    // The negated comparison also rejects a NaN length.
    if (!(length >= kMinLength))
        return false;
    v *= 1.0f / length;
    return true;
}
} // namespace

void SetIdentity(ZhqMatrixRow& matrix)
{
    ZhqMatrixRow::SetIdentity(matrix);
}

void CopyMatrix(const ZhqMatrixRow& matrix, ZhqMatrixRow& out)
{
    out = matrix;
}

void ViewFromWorld(const ZhqMatrixRow& world, ZhqMatrixRow& view)
{
    ZhqMatrixRow::InvertRigid(view, world);
}

void ViewFromWorld(ZhqMatrixRow* view, const ZhqMatrixRow* world)
{
    if (view && world)
        ZhqMatrixRow::InvertRigid(*view, *world);
}

ZhqVector3 GetLookDirection(const ZhqMatrixRow& world)
{
    return -world.mRow2.XYZ();
}

ZhqVector3 GetPosition(const ZhqMatrixRow& world)
{
    return world.mRow3.XYZ();
}

bool LookAt(ZhqMatrixRow& out, const ZhqVector3& eye, const ZhqVector3& target, const ZhqVector3& up)
{
    ZhqVector3 back = eye - target;
    if (!Normalise(back))
        return false;
    ZhqVector3 right = up.Cross(back);
    if (!Normalise(right))
        return false;
    // Already unit length, as back and right are perpendicular unit vectors; back (0, 0, 1) with
    // right (1, 0, 0) gives (0, 1, 0).
    const ZhqVector3 newUp = back.Cross(right);
    out.mRow0 = ZhqVector4(right, 0.0f);
    out.mRow1 = ZhqVector4(newUp, 0.0f);
    out.mRow2 = ZhqVector4(back, 0.0f);
    out.mRow3 = ZhqVector4(eye, 1.0f);
    return true;
}

float ConvertFov(float angle, float ratio)
{
    // Angles are in radians: 1.5708 with ratio 16/9 gives 2 atan(0.5625), about 1.025.
    return 2.0f * std::atan(std::tan(angle * 0.5f) / ratio);
}
} // namespace CameraUtil
