#pragma once
// "Box" / "ColorBox": an untextured rectangle of one colour, the size of the control, drawn as
// one quad record straight into the stream, then the children. A colour whose alpha byte is 0
// or the "HideBox" switch leaves only the children.
#include "KilnUI/Core/ControlBase.h"

struct lua_State;

namespace KilnUI
{
class ColorBoxControl : public ControlBase
{
public:
    static constexpr uint8_t kTypeCode = 16;
    static constexpr size_t kMaxBoxAttribute = 260;
    static constexpr uint16_t kPlainVariant = 6;
    static constexpr uint16_t kClippedVariant = 17;
    // The box's own switch word.
    static constexpr uint32_t kHideBox = 0x1;

    // An object from the class's cache, null when no memory is left.
    static ColorBoxControl* Create();
    ColorBoxControl();

    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& scaleX,
                const float& scaleY) override;
    void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                    const float& scaleX, const float& scaleY, const AABB& clip) override;
    uint32_t GetMemSize() override;
    void SetColor(uint32_t color) override;

    // Style, "Color" and "HideBox"; the base attributes are read by BuildFromXML.
    void BuildCoreFromXML(const XML::Element& element, ContextBase* context);
    // Each channel x 255, truncated, low 8 bits; red in the low byte, alpha in the high one.
    void SetColorVal(float r, float g, float b, float a);
    uint32_t GetBoxColor() const { return m_uColor; }
    uint32_t GetBoxFlags() const { return m_uBoxFlags; }
    // The rectangle alone (no children), as the colour-box button draws its face.
    void DrawBox(Graphics::CommandStream* stream, const ZhqVector2& origin, float alpha, float valueA, float valueB,
                 const AABB* clip);

    static int lSetColor(lua_State* state);

    // Position and size written as they stand, without anchoring (the bar's boxes).
    void SetBoxRect(float x, float y, float width, float height)
    {
        m_Offset = m_AnchoredOffset = ZhqVector2(x, y);
        m_Size = ZhqVector2(width, height);
    }

private:
    uint32_t m_uColor = 0xFFFFFFFFu;
    uint32_t m_uBoxFlags = 0;
};

// The packing of SetColorVal, shared with the controls that take colours the same way.
uint32_t PackColorChannels(float r, float g, float b, float a);

void RegisterColorBoxLuaTypes();
} // namespace KilnUI
