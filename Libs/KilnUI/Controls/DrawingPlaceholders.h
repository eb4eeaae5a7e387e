#pragma once
// Placeholders that draw: the least the drawing pass needs until the render controls are
// built. "Render" holds what external rendering reads (texture, renderer, renderer data,
// camera block).
#include "KilnUI/Controls/Anim/FlipAnim.h"
#include "KilnUI/Controls/Image/ImageControl.h"
#include "KilnUI/Core/ControlBase.h"

namespace KilnUI
{
class IExternalRenderer;
class UIQuad;
class UITextureInfo;

class RenderControl : public ControlBase
{
public:
    static constexpr uint8_t kTypeCode = 32;
    static RenderControl* Create();
    RenderControl();
    void DestroyControl() override;

    uint64_t textureHandle = 0; // low 16 bits
    IExternalRenderer* renderer = nullptr;
    void* rendererData = nullptr;
    bool cameraFlag = false;
    float camera[32] = {};
};
} // namespace KilnUI
