#pragma once
// "Image": one region of one texture (or an icon of the icon atlas) drawn by one quad, kept in
// step with the control's size, stretch mode, rotation, flips and sampling. The quad is rebuilt
// when something that changes it happens, never while drawing.
#include "KilnUI/Controls/Image/ImageStretch.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Render/UIQuad.h"

#include <string>

struct lua_State;

namespace KilnUI
{
class UITextureInfo;

class ImageControl : public ControlBase
{
public:
    static constexpr uint8_t kTypeCode = 2;
    // Image flag bits (the image's own word).
    static constexpr uint32_t kDirectUV = 1u << 16;
    static constexpr uint32_t kLinearSampler = 1u << 17;
    static constexpr uint32_t kLinearColor = 1u << 18;
    static constexpr uint32_t kFlippedX = 1u << 19;
    static constexpr uint32_t kFlippedY = 1u << 20;
    // Values at or above this many characters are ignored.
    static constexpr size_t kMaxImageAttribute = 128;

    static ImageControl* Create();
    ImageControl();
    ~ImageControl() override;

    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void Initialize() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void ProcessAnchoring() override;
    void Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& scaleX,
                const float& scaleY) override;
    void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                    const float& scaleX, const float& scaleY, const AABB& clip) override;
    void PerspectiveRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                           const ZhqVector3& eye, const float& depth) override;
    uint32_t GetMemSize() override;
    void SetColor(uint32_t color) override;
    void SetSizeVal(float x, float y) override;

    void BuildCoreFromXML(const XML::Element& element, ContextBase* context);
    void UpdateQuad();

    // Null is ignored. `own`: the quad releases it when replaced or destroyed.
    bool SetTexture(UITextureInfo* texture, bool own);
    // Through the UI manager; false (texture kept) when it does not know the name.
    bool SetTexture(const char* name);
    bool SetTexture(const char16_t* name);
    void SetTextureSizeVal(float width, float height);
    void SetTextureOffset(const ZhqVector2& offset) { m_Quad.SetTextureOffset(offset); }
    void SetTextureOffsetVal(float x, float y) { m_Quad.SetTextureOffsetVal(x, y); }
    // Cell `index` of the texture seen as rows of cells of the control's size.
    void SetAtlasIndex(uint8_t index);
    uint16_t GetTextureHandle() const;
    bool HasTexture() const { return m_Quad.HasTexture(); }
    bool IsTextureLoaded() { return m_Quad.HasTexture(); }
    void ReleaseTexture() { m_Quad.ReleaseTexture(); }
    void UnloadTexture() { m_Quad.ReleaseAndUnloadTexture(); }
    void Resize(float width, float height) { SetSizeVal(width, height); }
    void Rotate(float degrees);
    void Scale(float factor);
    void FlipHorizontal(bool on);
    void FlipVertical(bool on);
    bool IsFlippedHorizontal() const { return (m_uImageFlags & kFlippedX) != 0; }
    void SetLinearColor(bool on);
    // The icon's atlas cell at `size` pixels (0: the control's width); false, nothing changed,
    // when there is no such icon.
    bool SetIcon(const char* name, uint32_t size);

    bool SetMaskTexture(UITextureInfo* mask);
    bool SetMaskTexture(const char* name);
    void SetMaskOffset(const ZhqVector2& offset) { SetMaskOffsetVal(offset.x, offset.y); }
    void SetMaskOffsetVal(float x, float y);
    void SetMaskSize(const ZhqVector2& size) { SetMaskSizeVal(size.x, size.y); }
    void SetMaskSizeVal(float width, float height);
    void SetMaskAtlasIndex(uint8_t index);

    UIQuad* GetQuad() { return &m_Quad; }
    const UIQuad* GetQuad() const { return &m_Quad; }
    ImageStretchMode GetStretchMode() const { return m_eStretch; }
    void SetStretchMode(ImageStretchMode mode) { m_eStretch = mode; }
    const ZhqVector2& GetTextureSize() const { return m_TextureSize; }
    float GetAngle() const { return m_fAngle; }
    uint32_t GetImageFlags() const { return m_uImageFlags; }

    // Lua: the methods that read their own arguments.
    static int lSetIcon(lua_State* state);
    static int lSetTexture(lua_State* state);
    static int lSetMaskTexture(lua_State* state);

private:
    void SetImageFlag(uint32_t flag, bool on);
    // The drawn size alone, texture-unit size kept.
    void SetQuadSize(const ZhqVector2& size);
    // Pixel size of the quad's texture, 1 x 1 without one.
    ZhqVector2 TextureDimensions() const;

    UIQuad m_Quad;
    ImageStretchMode m_eStretch = ImageStretchMode::NotSet;
    ZhqVector2 m_TextureSize{0.0f, 0.0f};
    float m_fScale = 1.0f;
    float m_fAngle = 0.0f;
    uint32_t m_uIconSize = 0;
    std::string m_IconName;
    uint32_t m_uImageFlags = 0;
};

void RegisterImageControlLuaType();
} // namespace KilnUI
