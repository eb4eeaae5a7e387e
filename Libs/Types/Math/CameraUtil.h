#pragma once
// Camera-matrix helpers for every camera (free, game, leader screen, world view). A camera
// world matrix holds the right axis in row 0, the up axis in row 1, the back axis in row 2
// (the camera looks along -row 2) and the position in row 3 with w = 1.
#include "Types/Math/ZhqMatrixRow.h"

namespace CameraUtil
{
void SetIdentity(ZhqMatrixRow& matrix);
void CopyMatrix(const ZhqMatrixRow& matrix, ZhqMatrixRow& out);
// The view matrix of a camera: the inverse of its rigid world transform.
void ViewFromWorld(const ZhqMatrixRow& world, ZhqMatrixRow& view);
// The same with the output first.
void ViewFromWorld(ZhqMatrixRow* view, const ZhqMatrixRow* world);
ZhqVector3 GetLookDirection(const ZhqMatrixRow& world);
ZhqVector3 GetPosition(const ZhqMatrixRow& world);
// A camera at eye looking at target with the given world up. False, with out unchanged,
// when the eye is on the target or up is parallel to the view (no rotation exists).
bool LookAt(ZhqMatrixRow& out, const ZhqVector3& eye, const ZhqVector3& target, const ZhqVector3& up);
// 2 atan(tan(angle / 2) / ratio): a field of view across the other screen axis.
float ConvertFov(float angle, float ratio);
} // namespace CameraUtil
