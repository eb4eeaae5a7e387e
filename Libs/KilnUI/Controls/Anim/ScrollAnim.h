#pragma once
// "ScrollAnim": scrolls a texture vertically, one full texture height per run, under an
// optional fixed mask.
#include "KilnUI/Controls/Anim/AnimControl.h"

namespace KilnUI
{
class UIQuad;

class ScrollAnim : public AnimControl
{
public:
    static constexpr uint8_t kTypeCode = 4;
    static ScrollAnim* Create();
    ScrollAnim();
    ~ScrollAnim() override;
    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void Initialize() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& scaleX,
                const float& scaleY) override;
    void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                    const float& scaleX, const float& scaleY, const AABB& clip) override;
    uint32_t GetMemSize() override;
    void ApplyProgress(float value) override;

    // Each binds the named texture (owned); false when not found.
    bool SetTexture(const char* name);
    bool SetMask(const char* name);
    // False, binding nothing, when the texture is not found; the mask only when found.
    bool SetTextureAndMask(const char* texture, const char* mask);
    void SetTextureOffsetVal(float x, float y);
    void SetTextureOffset(ZhqVector2 offset) { SetTextureOffsetVal(offset.x, offset.y); }
    UIQuad* GetQuad() const { return m_pQuad; }

private:
    UIQuad* m_pQuad = nullptr;
};
} // namespace KilnUI
