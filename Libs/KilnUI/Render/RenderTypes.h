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

// One render control's drawing for an external renderer.
struct ExternalRenderRequest
{
    uint64_t texture = 0; // renderer texture handle in the low 16 bits
    void* rendererData = nullptr;
    class IExternalRenderer* renderer = nullptr;
    const void* camera = nullptr; // the control's camera block when its camera flag is set
};

class IExternalRenderer
{
public:
    virtual ~IExternalRenderer() = default;
    // Called once per frame with every request of this renderer.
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
