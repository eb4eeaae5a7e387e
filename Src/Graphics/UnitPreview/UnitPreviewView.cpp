/*
 * Fits an orthographic light camera around a view's bounds and packs the view into the rows of
 * floats its passes read. UnitPreviewView_DeriveShadows has to run first, because
 * UnitPreviewView_WriteConstants copies the shadow matrices it leaves in the view. Neither keeps
 * state between calls.
 */
#include "Graphics/UnitPreview/UnitPreviewView.h"

#include "Graphics/UnitPreview/UnitPreviewRenderer.h"

#include <cmath>
#include <cstring>

namespace Graphics
{
namespace
{
void PutMatrix(float (&rows)[kPreviewRowCount][4], uint32_t first, const ZhqMatrixRow& matrix)
{
    for (int r = 0; r < 4; ++r)
    {
        const ZhqVector4& row = matrix.Row(r);
        rows[first + r][0] = row.x;
        rows[first + r][1] = row.y;
        rows[first + r][2] = row.z;
        rows[first + r][3] = row.w;
    }
}
} // namespace

void UnitPreviewView_DeriveShadows(UnitPreviewView& view)
{
    float sun[3] = {view.sun[0], view.sun[1], view.sun[2]};
    const float length = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
    // The negated comparison also catches a NaN length, which compares false with everything.
    if (!(length > 0.0f) || !std::isfinite(length))
    {
        sun[0] = 0.0f;
        sun[1] = 0.0f;
        sun[2] = 1.0f;
    }
    else
    {
        for (float& axis : sun)
            axis /= length;
    }
    const float centre[2] = {(view.bounds[0] + view.bounds[2]) * 0.5f, (view.bounds[1] + view.bounds[3]) * 0.5f};
    const float halfX = std::fabs(view.bounds[2] - view.bounds[0]) * 0.5f;
    const float halfY = std::fabs(view.bounds[3] - view.bounds[1]) * 0.5f;
    // Half the diagonal, so the bounds fit whichever way the sun turns: -64 to 64 on both axes
    // gives about 90.5. The minimum of 1 keeps the box from collapsing on empty bounds.
    const float radius = std::fmax(std::sqrt(halfX * halfX + halfY * halfY), 1.0f);
    // The light stands a radius beyond the bounds towards the sun; straight down, up is +y.
    const ZhqVector3 at(centre[0], centre[1], 0.0f);
    const ZhqVector3 eye(centre[0] + sun[0] * 2.0f * radius, centre[1] + sun[1] * 2.0f * radius,
                         sun[2] * 2.0f * radius);
    // Near the z axis, a z up vector would be almost parallel to the line of sight and leave
    // LookAt no stable sideways axis.
    const bool vertical = std::fabs(sun[2]) > 0.99f;
    const ZhqVector3 up = vertical ? ZhqVector3(0.0f, 1.0f, 0.0f) : ZhqVector3(0.0f, 0.0f, 1.0f);
    ZhqMatrixRow::LookAt(view.shadowView, eye, at, up);
    ZhqMatrixRow ortho;
    // With the eye two radii from the centre, the bounds lie one to three radii away, within the
    // depth range of 0.5 to 4.
    ZhqMatrixRow::Ortho(ortho, 2.0f * radius, 2.0f * radius, radius * 0.5f, radius * 4.0f);
    ZhqMatrixRow::Multiply(view.shadowViewProjection, view.shadowView, ortho);
}

size_t UnitPreviewView_WriteConstants(const UnitPreviewView& view, bool shadowPasses, uint8_t* bytes, size_t size)
{
    if (!bytes || size == 0)
        return 0;
    float rows[kPreviewRowCount][4] = {};
    PutMatrix(rows, kPreviewRowViewProjection, shadowPasses ? view.shadowViewProjection : view.scene.viewProjection);
    PutMatrix(rows, kPreviewRowView, view.scene.view);
    PutMatrix(rows, kPreviewRowProjection, view.scene.projection);
    PutMatrix(rows, kPreviewRowShadow, shadowPasses ? view.shadowView : view.shadowViewProjection);
    rows[kPreviewRowTime][0] = static_cast<float>(view.time);
    rows[kPreviewRowTime][1] = view.timeStep;
    rows[kPreviewRowTime][2] = view.viewport[2] > 0.0f ? 1.0f / view.viewport[2] : 0.0f;
    rows[kPreviewRowTime][3] = view.viewport[3] > 0.0f ? 1.0f / view.viewport[3] : 0.0f;
    for (int axis = 0; axis < 3; ++axis)
        rows[kPreviewRowSun][axis] = view.sun[axis];
    for (int i = 0; i < 4; ++i)
        rows[kPreviewRowBounds][i] = view.bounds[i];
    if (view.lighting)
        std::memcpy(rows[kPreviewRowLighting], view.lighting->vectors, sizeof(view.lighting->vectors));
    DynLightContext::GetGridConstants(view.lightGrid, rows);
    // The whole block is 50 rows of 16 bytes, 800 in all; a 256-byte buffer gets rows 0 to 15, the
    // four matrices.
    const size_t written = size < sizeof(rows) ? size : sizeof(rows);
    std::memcpy(bytes, rows, written);
    return written;
}
} // namespace Graphics
