#pragma once
// The textured button ("Button"): a face quad whose sampled region steps down the texture
// with the visual state (normal, over, down, disabled, then the selected states), optional
// mirroring and an owned text label drawn above the children.
#include "KilnUI/Controls/Button/ButtonControlBase.h"

namespace KilnUI
{
class TextControl;
class UIQuad;

class ButtonControl : public ButtonControlBase
{
public:
    static constexpr uint8_t kTypeCode = 1;
    // Face flags (own word).
    enum FaceFlags : uint32_t
    {
        HAS_TEXT = 0x1,
        NO_STATE_CHANGE = 0x2,
        NO_FACE_TEXTURE = 0x4,
        STATE_INCREMENT_GIVEN = 0x8,
        TEXT_ANCHOR_GIVEN = 0x10,
        LINEAR_SAMPLING = 0x20,
        FLIP_X = 0x40,
        FLIP_Y = 0x80,
    };

    // An object from the class's cache, null when no memory is left.
    static ButtonControl* Create();
    ButtonControl();
    ~ButtonControl() override;
    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void Initialize() override;
    uint32_t GetMemSize() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& scaleX,
                const float& scaleY) override;
    void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                    const float& scaleX, const float& scaleY, const AABB& clip) override;
    void SetColor(uint32_t color) override;
    void SetSizeVal(float x, float y) override;
    void GetCompoundChildren(Types::List<const ControlBase*>& list) const override;
    void SetVisState(int32_t state) override;

    void SetText(const char* text);
    // Null without a label.
    const char* GetText();
    // The label, created empty when there is none (null only when no memory is left).
    TextControl* GetTextControl();
    // False, changing nothing, when the UI manager has no such texture.
    bool SetTexture(const char* name);
    void SetTextureHandle(uint32_t handle);
    void SetTextureOffset(const ZhqVector2& offset) { SetTextureOffsetVal(offset.x, offset.y); }
    void SetTextureOffsetVal(float x, float y);
    // The face texture by name, as the "Texture" attribute gives it (region set at Initialize).
    void SetFaceTexture(const char* name);
    void SetFaceIcon(const XML::Element& element, const char* name);
    void SetNoStateChange(bool on)
    {
        m_uFaceFlags = on ? (m_uFaceFlags | NO_STATE_CHANGE) : (m_uFaceFlags & ~NO_STATE_CHANGE);
    }
    void FlipHorizontal(bool flip);
    void FlipVertical(bool flip);

    static int lLocalizeAndSetText(lua_State* state);
    static int lSetTexture(lua_State* state);

    uint32_t GetFaceFlags() const { return m_uFaceFlags; }
    UIQuad* GetFace() const { return m_pFace; }
    const ZhqVector2& GetTextureOffsetValue() const { return m_TextureOffset; }
    const ZhqVector2& GetStateOffsetIncrement() const { return m_StateOffsetIncrement; }
    TextControl* FindTextControl() const { return m_pText; }

private:
    UIQuad* Face();
    void AttachText();
    void PlaceText();

    ZhqVector2 m_TextureOffset;
    ZhqVector2 m_StateOffsetIncrement;
    ZhqVector2 m_TextOffset;
    ZhqVector2 m_FaceScale{1.0f, 1.0f};
    UIQuad* m_pFace = nullptr;
    TextControl* m_pText = nullptr;
    uint32_t m_uFaceFlags = 0;
    uint8_t m_uTextAnchor = 0;
};
} // namespace KilnUI
