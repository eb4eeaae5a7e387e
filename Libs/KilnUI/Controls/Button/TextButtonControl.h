#pragma once
// The text button ("TextButton"): four labels, one per visual state (normal, over, down,
// disabled), each with its own style and colour set; the button takes the size of the one
// it shows. Selected states show the normal text.
#include "KilnUI/Controls/Button/ButtonControlBase.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Manager/Colors.h"

namespace KilnUI
{
class TextButtonControl : public ButtonControlBase
{
public:
    static constexpr uint8_t kTypeCode = 19;
    enum TextIndex : int32_t
    {
        TEXT_NORMAL = 0,
        TEXT_OVER = 1,
        TEXT_DOWN = 2,
        TEXT_DISABLED = 3,
        kNumTexts = 4,
    };
    // Colour-given flags (own word), one per text.
    static constexpr uint32_t kColorGiven = 0x1;

    // An object from the class's cache, null when no memory is left.
    static TextButtonControl* Create();
    TextButtonControl();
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
    void GetCompoundChildren(Types::List<const ControlBase*>& list) const override;
    void SetVisState(int32_t state) override;
    // The control told when the text changes (the check box that embeds this button).
    virtual void SetCompoundParent(ControlBase* parent);

    // The four texts read the element, then the state styles, colour sets and "String".
    void BuildTextFromXML(const XML::Element& element, ContextBase* context);
    void SetText(const char* text);
    // Null without text.
    const char* GetText() const;
    TextControl& GetTextAt(int32_t index) { return m_Texts[index]; }
    TextControl* GetShownText() const { return m_pShown; }
    const ColorSet& GetColorSetAt(int32_t index) const { return m_ColorSets[index]; }
    uint32_t GetColorFlags() const { return m_uColorFlags; }

    static int lLocalizeAndSetText(lua_State* state);
    static int lSetColor(lua_State* state);

private:
    void FitShownText();

    ControlBase* m_pCompoundParent = nullptr;
    TextControl* m_pShown = nullptr;
    TextControl m_Texts[kNumTexts];
    ColorSet m_ColorSets[kNumTexts];
    uint32_t m_uColorFlags = 0;
};
} // namespace KilnUI
