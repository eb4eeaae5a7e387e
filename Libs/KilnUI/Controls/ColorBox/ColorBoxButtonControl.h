#pragma once
// "BoxButton": a button whose face is an embedded colour box covering the button from its
// top-left corner. Visual states change no colour; the box draws under the children.
#include "KilnUI/Controls/Button/ButtonControlBase.h"
#include "KilnUI/Controls/ColorBox/ColorBoxControl.h"

namespace KilnUI
{
class ColorBoxButtonControl : public ButtonControlBase
{
public:
    static constexpr uint8_t kTypeCode = 17;

    static ColorBoxButtonControl* Create();
    ColorBoxButtonControl();

    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void Initialize() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& scaleX,
                const float& scaleY) override;
    void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                    const float& scaleX, const float& scaleY, const AABB& clip) override;
    uint32_t GetMemSize() override;
    void SetColor(uint32_t color) override;
    void GetCompoundChildren(Types::List<const ControlBase*>& list) const override;
    bool IsCompoundChild(const ControlBase* child) const override;

    ColorBoxControl& GetBox() { return m_Box; }
    const ColorBoxControl& GetBox() const { return m_Box; }

    static int lSetColor(lua_State* state);

private:
    ColorBoxControl m_Box;
};
} // namespace KilnUI
