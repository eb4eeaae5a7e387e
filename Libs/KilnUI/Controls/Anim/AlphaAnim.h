#pragma once
// "AlphaAnim": fades its own alpha, and with it its optional texture and all its children,
// between a begin and an end value.
#include "KilnUI/Controls/Anim/AnimControl.h"

namespace KilnUI
{
class UIQuad;
class UITextureInfo;

class AlphaAnim : public AnimControl
{
public:
    static constexpr uint8_t kTypeCode = 7;
    static AlphaAnim* Create();
    AlphaAnim();
    ~AlphaAnim() override;
    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void Initialize() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& scaleX,
                const float& scaleY) override;
    void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                    const float& scaleX, const float& scaleY, const AABB& clip) override;
    uint32_t GetMemSize() override;
    void SetSizeVal(float x, float y) override;
    void ApplyProgress(float value) override;

    // Binds the named texture (owned); false when the UI manager has none of that name.
    bool SetTexture(const char* name);
    // Pixel offset into the texture; only with a texture.
    void SetTextureOffsetVal(float x, float y);
    void SetTextureOffset(ZhqVector2 offset) { SetTextureOffsetVal(offset.x, offset.y); }
    void SetSizeVector(ZhqVector2 size) { SetSize(size); }
    void SetAlphaRange(float begin, float end) { m_fAlphaBegin = begin, m_fAlphaEnd = end; }
    float GetAlphaBegin() const { return m_fAlphaBegin; }
    float GetAlphaEnd() const { return m_fAlphaEnd; }
    UIQuad* GetQuad() const { return m_pQuad; }

private:
    UIQuad* m_pQuad = nullptr;
    float m_fAlphaBegin = 0.0f;
    float m_fAlphaEnd = 1.0f;
};

// Looks a texture up for `requester` through the UI manager; null when there is none.
UITextureInfo* FindAnimTexture(const char* name, ControlBase* requester);
} // namespace KilnUI
