#pragma once
// "TextureBar": a percent shown as the matching part of a bar texture, with an optional shadow
// fill of the same texture beneath it in its own colour and percent. The percent moves through
// a private animation like the plain bar's.
#include "KilnUI/Controls/Bar/BarControl.h"
#include "KilnUI/Render/UIQuad.h"

namespace KilnUI
{
class TextureBarControl : public ControlBase
{
public:
    static constexpr uint8_t kTypeCode = 26;
    static constexpr size_t kMaxTextureBarAttribute = 256;
    static constexpr uint32_t kHasShadow = 0x10000;

    static TextureBarControl* Create();
    TextureBarControl();
    ~TextureBarControl() override;

    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void Initialize() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void Update(float dt) override;
    void Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& scaleX,
                const float& scaleY) override;
    void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                    const float& scaleX, const float& scaleY, const AABB& clip) override;
    uint32_t GetMemSize() override;
    // The bar quad's colour; the shadow keeps its own.
    void SetColor(uint32_t color) override { m_BarQuad.SetColor(color); }

    virtual void ApplyPercent(float percent);
    virtual void OnAnimUpdate(const AnimProgressRecord* record);

    void SetAnimationSpeed(float speed) { m_Percent.Speed = speed; }
    void SetPercent(float percent);
    // Clamped to [0, 1]; 0 hides the shadow.
    void SetShadowPercent(float percent);
    void SetPercents(float percent, float shadow);
    // The last percent set, not the one shown during a move.
    float GetPercent() { return m_Percent.Target; }
    void SetShadowColor(uint32_t color) { m_ShadowQuad.SetColor(color); }
    // False, changing nothing, when the manager has no such texture.
    bool SetTexture(const char* name);
    void SetTextureOffset(const ZhqVector2& offset) { SetTextureOffsetVal(offset.x, offset.y); }
    void SetTextureOffsetVal(float x, float y);

    int32_t GetDirection() const { return m_iDirection; }
    float GetShownPercent() const { return m_Percent.Shown; }
    float GetShadowPercent() const { return m_fShadowPercent; }
    bool HasShadow() const { return (m_uFlags & kHasShadow) != 0; }
    const UIQuad& GetBarQuad() const { return m_BarQuad; }
    const UIQuad& GetShadowQuad() const { return m_ShadowQuad; }
    const ZhqVector2& GetBarDrawOffset() const { return m_BarDrawOffset; }
    const ZhqVector2& GetShadowDrawOffset() const { return m_ShadowDrawOffset; }
    const ZhqVector2& GetTextureOffsetValue() const { return m_TextureOffset; }

    static int lSetTexture(lua_State* state);

private:
    // Binds `texture` to both quads, each owning one reference.
    void BindTexture(UITextureInfo* texture);
    void DrawFills(Graphics::CommandStream* stream, const ZhqVector2& origin, float alpha, float scaleX, float scaleY,
                   const AABB* clip);

    float m_fShadowPercent = 0.0f;
    UIQuad m_BarQuad;
    UIQuad m_ShadowQuad;
    ZhqVector2 m_TextureOffset{0.0f, 0.0f};
    ZhqVector2 m_BarDrawOffset{0.0f, 0.0f};
    ZhqVector2 m_ShadowDrawOffset{0.0f, 0.0f};
    int32_t m_iDirection = BAR_RIGHT;
    AnimatedPercent m_Percent;
};
} // namespace KilnUI
