#pragma once
// A preview slot's view of one frame and the view constants its passes read. The camera part
// is a UI model view (RenderView::InitFromCamera over the slot's bounds); the constants stay
// the previewer's own rows of four floats, matrices row by row, as its passes also read the
// slot's time, bounds and captured lighting there.
#include <cstddef>
#include <cstdint>

#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/WorldView_DynLightContext.h"
#include "Types/Math/ZhqMatrixRow.h"

namespace Graphics
{
struct UnitPreviewLighting;

// Rows of the view constants.
enum UnitPreviewConstantRow : uint32_t
{
    kPreviewRowViewProjection = 0, // main passes: the camera's; shadow passes: the light's
    kPreviewRowView = 4,
    kPreviewRowProjection = 8,
    kPreviewRowShadow = 12, // main passes: world to shadow map; shadow passes: the light's view
    kPreviewRowTime = 16,   // slot time, time step, 1 / width, 1 / height
    kPreviewRowSun = 17,    // sun vector, w 0
    kPreviewRowBounds = 18,
    kPreviewRowLightGrid = DynLightContext::kGridConstantSlot, // the slot's light grid constants
    kPreviewRowLighting = 33,                                  // the captured lighting constants, 17 rows
    kPreviewRowCount = 50,
};
constexpr uint32_t kUnitPreviewConstantBytes = kPreviewRowCount * 16;

struct UnitPreviewView
{
    float viewport[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float scale = 1.0f;
    // The camera's view, projection and all that derives from them.
    RenderView scene;
    // The shadow set-up: the light looks along the sun vector at the centre of the bounds and
    // its orthographic box holds them.
    ZhqMatrixRow shadowView = ZhqMatrixRow::Identity();
    ZhqMatrixRow shadowViewProjection = ZhqMatrixRow::Identity();
    double time = 0.0;
    float timeStep = 0.0f;
    float sun[3] = {0.0f, 0.0f, 1.0f};
    float bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const UnitPreviewLighting* lighting = nullptr;
    // The grid the slot's scene is lit through.
    DynLightGridRecord lightGrid;
};

// The shadow set-up of a view whose camera, sun, bounds and viewport are filled. A sun of
// length 0 looks straight down.
void UnitPreviewView_DeriveShadows(UnitPreviewView& view);

// Writes the view constants (main passes, or shadow passes with the light's matrices in rows
// 0-3 and 12-15) into at most size bytes; returns the bytes written.
size_t UnitPreviewView_WriteConstants(const UnitPreviewView& view, bool shadowPasses, uint8_t* bytes, size_t size);
} // namespace Graphics
