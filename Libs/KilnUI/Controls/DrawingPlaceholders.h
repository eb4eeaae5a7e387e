#pragma once
// Placeholders that draw: the least the drawing pass needs until the image and render
// controls are built. "Image" reads Texture, TextureOffset and TextureSize and draws one quad
// of its size; "Render" holds what external rendering reads (texture, renderer, renderer data,
// camera block).
#include "KilnUI/Controls/Anim/FlipAnim.h"
#include "KilnUI/Core/ControlBase.h"

namespace KilnUI
{
class IExternalRenderer;
class UIQuad;
class UITextureInfo;

class ImageControl : public ControlBase
{
public:
    static constexpr uint8_t kTypeCode = 2;
    static ImageControl* Create();
    ImageControl();
    ~ImageControl() override;
    void DestroyControl() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                const float& scaleX, const float& scaleY) override;
    void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                    const float& scaleX, const float& scaleY, const AABB& clip) override;
    void SetSizeVal(float x, float y) override;
    // Takes a texture from the UI manager (one reference, released with the image).
    bool SetTexture(const char* path);
    // Draws the given texture record (owned: released with the image).
    bool SetTexture(UITextureInfo* texture, bool own);
    UIQuad* GetQuad() const { return m_pQuad; }

private:
    UIQuad* m_pQuad = nullptr;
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
