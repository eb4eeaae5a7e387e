#pragma once
// "Bar": a percent shown as a foreground colour box filled over an optional background box in
// one of four directions. A change of percent moves linearly through a private animation when
// the bar has a speed.
#include "KilnUI/Controls/Bar/AnimatedPercent.h"
#include "KilnUI/Controls/ColorBox/ColorBoxControl.h"

struct lua_State;

namespace KilnUI
{
class BarAnim;
struct AnimProgressRecord;

enum BarDirection : int32_t
{
    BAR_UP = 0,
    BAR_DOWN = 1,
    BAR_LEFT = 2,
    BAR_RIGHT = 3,
};

// Whole pixels, halves away from zero, in single precision.
float BarNearest(float value);
// The direction named by the first character of `text` (U, D, L in any case), else `current`.
int32_t ReadBarDirection(const char* text, int32_t current);

class BarControl : public ControlBase
{
public:
    static constexpr uint8_t kTypeCode = 15;
    static constexpr size_t kMaxBarAttribute = 260;
    static constexpr uint32_t kHasBackground = 0x10000;

    static BarControl* Create();
    BarControl();
    ~BarControl() override;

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
    void GetCompoundChildren(Types::List<const ControlBase*>& list) const override;

    // Shows `percent` at once; not clamped.
    virtual void ApplyPercent(float percent);
    virtual void OnAnimUpdate(const AnimProgressRecord* record);

    void SetAnimationSpeed(float speed) { m_Percent.Speed = speed; }
    void SetPercent(float percent);
    void SetFGColor(uint32_t color) { m_Foreground.SetColor(color); }
    void SetBGColor(uint32_t color);
    // The named colour set's first colour in front, its second behind (white on black when
    // the name is unknown); the background shows from then on.
    void SetColorByName(const char* name);

    int32_t GetDirection() const { return m_iDirection; }
    float GetShownPercent() const { return m_Percent.Shown; }
    float GetTargetPercent() const { return m_Percent.Target; }
    bool HasBackground() const { return (m_uFlags & kHasBackground) != 0; }
    const ColorBoxControl& GetForeground() const { return m_Foreground; }
    const ColorBoxControl& GetBackground() const { return m_Background; }
    BarAnim* GetInternalAnim() const { return m_Percent.Anim; }

    static int lSetFGColor(lua_State* state);
    static int lSetBGColor(lua_State* state);
    static int lSetColorByName(lua_State* state);

private:
    AnimatedPercent m_Percent;
    ColorBoxControl m_Foreground;
    ColorBoxControl m_Background;
    int32_t m_iDirection = BAR_RIGHT;
};

void RegisterBarLuaTypes();
} // namespace KilnUI
