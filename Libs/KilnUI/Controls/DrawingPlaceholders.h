#pragma once
// Placeholders that draw: the least the drawing pass needs until the render controls are
// built. "Render" holds what external rendering reads (texture, renderer, renderer data,
// camera block); "FlipAnim" keeps the frame values the world cursor gives it.
#include "KilnUI/Controls/Image/ImageControl.h"
#include "KilnUI/Core/ControlBase.h"

namespace KilnUI
{
class IExternalRenderer;
class UIQuad;
class UITextureInfo;

class FlipAnim : public ControlBase
{
public:
    static constexpr uint8_t kTypeCode = 5;
    static FlipAnim* Create();
    FlipAnim();
    void DestroyControl() override;

    UITextureInfo* texture = nullptr; // not owned
    uint32_t lastFrame = 0;
    float frameTime = 0.0f;
};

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
