#pragma once
// "GridButton": a button whose background is an embedded grid that shows the visual state by
// shifting its texture regions, with an optional label that can switch to a selected colour
// and that the button can size itself to. Grid and label are drawn by the button, not children.
#include "KilnUI/Controls/Button/ButtonControlBase.h"
#include "KilnUI/Controls/Grid/GridControl.h"

namespace KilnUI
{
class TextControl;

class GridButtonControl : public ButtonControlBase
{
public:
    static constexpr uint8_t kTypeCode = 23;
    static constexpr size_t kMaxGridButtonAttribute = 128;
    // The grid button's own word.
    enum GridButtonFlags : uint32_t
    {
        HAS_TEXT = 0x1,
        SELECTED_COLOR_GIVEN = 0x2,
        SIZE_TO_TEXT = 0x4,
        TEXT_ANCHOR_GIVEN = 0x8,
    };

    static GridButtonControl* Create();
    GridButtonControl();
    ~GridButtonControl() override;

    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void Initialize() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void ProcessAnchoring() override;
    void Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& scaleX,
                const float& scaleY) override;
    void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                    const float& scaleX, const float& scaleY, const AABB& clip) override;
    uint32_t GetMemSize() override;
    void CalculateSize() override;
    void SetColor(uint32_t color) override;
    void SetSizeVal(float x, float y) override;
    void GetCompoundChildren(Types::List<const ControlBase*>& list) const override;
    bool IsCompoundChild(const ControlBase* child) const override;
    void SetVisState(int32_t state) override;

    void BuildCoreFromXML(const XML::Element& element, ContextBase* context);
    void SetText(const char* text);
    // Null without a label.
    const char* GetText();
    // The label, created empty when there is none (null only when no memory is left).
    TextControl* GetTextControl();
    void SetSizeToText(float x, float y);
    // Another owner's texture for the grid (no reference taken).
    void SetTexture(UITextureInfo* texture) { m_Grid.SetTexturePointer(texture); }
    void SetTextureOffset(const ZhqVector2& offset);
    void SetTextureOffsetVal(float x, float y);

    GridControl& GetGrid() { return m_Grid; }
    TextControl* FindTextControl() const { return m_pText; }
    uint32_t GetGridButtonFlags() const { return m_uGridButtonFlags; }
    uint8_t GetTextAnchor() const { return m_uTextAnchor; }
    bool WasGridDataRead() const { return m_bGridDataRead; }
    bool WereGridAttributesRead() const { return m_bGridAttributesRead; }
    uint32_t GetNormalTextColor() const { return m_uNormalTextColor; }
    uint32_t GetSelectedTextColor() const { return m_uSelectedTextColor; }

    static int lLocalizeAndSetText(lua_State* state);

private:
    bool CreateText();
    void AttachText();
    void PlaceText();
    void ApplyTextWidth(float width);

    bool m_bGridDataRead = false;
    bool m_bGridAttributesRead = false;
    int32_t m_iStyleDepth = 0;
    TextControl* m_pText = nullptr;
    GridControl m_Grid;
    uint32_t m_uNormalTextColor = 0;
    uint32_t m_uSelectedTextColor = 0;
    ZhqVector2 m_SizeToTextPadding;
    ZhqVector2 m_TextOffset;
    uint32_t m_uGridButtonFlags = 0;
    uint8_t m_uTextAnchor = 0;
};
} // namespace KilnUI
