#pragma once
// "SlideAnim": moves itself, and with it its children, from a begin to an end offset.
#include "KilnUI/Controls/Anim/AnimControl.h"

namespace KilnUI
{
class SlideAnim : public AnimControl
{
public:
    static constexpr uint8_t kTypeCode = 6;
    // From the "SlideAnim" cache, null when no memory is left.
    static SlideAnim* Create();
    SlideAnim();
    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void Initialize() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    uint32_t GetMemSize() override;
    void ApplyProgress(float value) override;

    // No repositioning of their own: the next ApplyProgress uses the new values.
    void SetBeginVal(float x, float y) { m_BeginVal = ZhqVector2(x, y); }
    void SetEndVal(float x, float y) { m_EndVal = ZhqVector2(x, y); }
    // End := the begin offset of this moment plus (dx, dy).
    void SetRelativeEndVal(float dx, float dy) { m_EndVal = ZhqVector2(m_BeginVal.x + dx, m_BeginVal.y + dy); }
    const ZhqVector2& GetBeginVal() const { return m_BeginVal; }
    const ZhqVector2& GetEndVal() const { return m_EndVal; }

private:
    ZhqVector2 m_BeginVal;
    ZhqVector2 m_EndVal;
};
} // namespace KilnUI
