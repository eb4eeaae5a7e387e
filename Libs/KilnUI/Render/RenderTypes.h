#pragma once
// Small records of the UI drawing pass: the clip box, external renderers and their requests,
// direct rendering of one control, and the source of the world camera's matrices.
#include <cstdint>

namespace Graphics
{
class CommandStream;
}
struct ZhqMatrixRow;

namespace KilnUI
{
class RenderControl;

// Screen pixels.
struct AABB
{
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
};

class UIQuad;

// One render control's drawing for an external renderer.
struct ExternalRenderRequest
{
    uint64_t texture = 0; // renderer texture handle in the low 16 bits
    uint64_t view = 0;    // what the renderer gave the control when it registered
    class IExternalRenderer* renderer = nullptr;
    const UIQuad* sourceQuad = nullptr; // the control's "Texture" quad, when it has one
};

// What draws into render controls: a view per control, then one call per frame with the
// requests of every control that uses it.
class IExternalRenderer
{
public:
    virtual ~IExternalRenderer() = default;
    // A non-zero view for a new control; 0 refuses it.
    virtual uint64_t RegisterView() = 0;
    // The control is going (0 when it never got a view).
    virtual void ReleaseView(uint64_t view) = 0;
    virtual void Render(const ExternalRenderRequest* requests, uint32_t count) = 0;
};

struct DirectRenderData
{
    Graphics::CommandStream* stream = nullptr;
    // In place of: the UI frame constants, the fourth UI constant buffer, the screen-matrix
    // buffer and the grid's frame constants.
    uint16_t resources[4] = {};
    uint16_t views[4] = {};
};

// The world camera's two matrices for the frame constants. The default gives identities.
class ICameraMatrixSource
{
public:
    virtual ~ICameraMatrixSource() = default;
    virtual void GetCameraMatrices(ZhqMatrixRow& matrixA, ZhqMatrixRow& matrixB) = 0;
};
} // namespace KilnUI
