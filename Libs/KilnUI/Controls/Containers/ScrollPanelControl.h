#pragma once
// "ScrollPanel": scrolls its children along one axis. It measures the content, shifts the
// children by a scroll offset, clips them to its frame and keeps an up button, a down button
// and a scroll bar (its own parts, not children) in step with the value, from 0 (start of the
// content) to 1 (end). Scripts hear of every change and of either end being reached.
#include "KilnUI/Core/ControlBase.h"

struct lua_State;

namespace KilnUI
{
class ButtonControl;
class SliderControl;

class ScrollPanelControl : public ControlBase
{
public:
    static constexpr uint8_t kTypeCode = TYPE_SCROLL_PANEL;
    // Bits of the flag word.
    static constexpr uint32_t kVertical = 0x10000;
    static constexpr uint32_t kAutoScrollBar = 0x20000;
    static constexpr uint32_t kScrollBarAutoHidden = 0x40000;
    static constexpr uint32_t kHideScrollBar = 0x80000;
    static constexpr uint32_t kHasOutsideChildren = 0x100000;
    static constexpr uint32_t kFullClip = 0x200000;
    // Text values this long or longer are ignored.
    static constexpr size_t kMaxPanelAttribute = 128;

    // An object from the class's cache, null when no memory is left.
    static ScrollPanelControl* Create();
    ScrollPanelControl();
    ~ScrollPanelControl() override;
    // The parts are owned: a copy would destroy them twice.
    ScrollPanelControl(const ScrollPanelControl&) = delete;
    ScrollPanelControl& operator=(const ScrollPanelControl&) = delete;

    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void Initialize() override;
    void RegisterTreeToContext(ContextBase* context) override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void ProcessAnchoring() override;
    bool ProcessInput(const InputStruct& input, const ZhqVector2& position) override;
    void Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& scaleX,
                const float& scaleY) override;
    void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                    const float& scaleX, const float& scaleY, const AABB& clip) override;
    uint32_t GetMemSize() override;
    void ExposeTree(Lua::Table& table, bool registerNames) override;
    void SetSizeVal(float x, float y) override;
    void GetCompoundChildren(Types::List<const ControlBase*>& list) const override;
    // The parts anchor to the visible frame.
    bool IsCompoundChild(const ControlBase* child) const override;

    // Style, own attributes and the three parts.
    void BuildCoreFromXML(const XML::Element& element, ContextBase* context);
    // Measures the content: ratio, step, the scroll bar and whether the parts show.
    void CalculateInternalSize();
    // Sizes the scroll bar and re-applies the current value.
    void UpdateScrollBar();
    // End callbacks for values at or past an end, then the value (clamped), the offset, the
    // scroll bar and the scroll callback.
    void SetScrollValue(float value);
    // Where `child` sits relative to the panel's parent: the panel's position plus the scroll
    // offset (the position alone for a child anchored outside). False, outputs untouched, for
    // a stranger.
    bool GetOffsetForChild(const ControlBase* child, float& x, float& y) const;
    void HideScrollBar(bool hide);
    void RegisterScrollCallback(const Lua::Function& callback) { m_ScrollCallback = callback; }
    void RegisterUpEndCallback(const Lua::Function& callback) { m_UpEndCallback = callback; }
    void RegisterDownEndCallback(const Lua::Function& callback) { m_DownEndCallback = callback; }
    // The hooks of the parts: a click on a button, a new value of the scroll bar.
    void OnUpButton() { SetScrollValue(m_fScrollValue - m_fStep); }
    void OnDownButton() { SetScrollValue(m_fScrollValue + m_fStep); }
    void OnScrollBarValue(float value) { SetScrollValue(value); }

    float GetScrollValue() { return m_fScrollValue; }
    float GetRatio() { return m_fRatio; }
    float GetStep() const { return m_fStep; }
    float GetScrollStart() const { return m_fScrollStart; }
    float GetScrollEnd() const { return m_fScrollEnd; }
    float GetWheelSteps() const { return m_fWheelSteps; }
    const ZhqVector2& GetScrollOffset() const { return m_ScrollOffset; }
    const ZhqVector2& GetInternalSize() const { return m_InternalSize; }
    bool IsVertical() const { return (m_uFlags & kVertical) != 0; }
    // The parts are neither drawn nor given input (auto-hidden or HideScrollBar).
    bool ArePartsHidden() const { return (m_uFlags & (kScrollBarAutoHidden | kHideScrollBar)) != 0; }
    ButtonControl* GetUpButton() { return m_pUpButton; }
    ButtonControl* GetDownButton() { return m_pDownButton; }
    SliderControl* GetScrollBar() { return m_pScrollBar; }

private:
    void AdoptPart(ControlBase* part);
    // Screen position of the panel (handed-down position plus its anchored position).
    ZhqVector2 ScreenPosition(const ZhqVector2& position) const { return position + m_AnchoredOffset; }
    bool IsSkipped(const ControlBase& child) const;
    void DrawChildren(Graphics::CommandStream* stream, const ZhqVector2& position, float alpha, const float& scaleX,
                      const float& scaleY, const AABB* incoming);
    void CallEnd(const Lua::Function& callback);

    ZhqVector2 m_InternalSize;
    float m_fContentMinX = 0.0f;
    float m_fContentMaxX = 0.0f;
    float m_fContentMinY = 0.0f;
    float m_fContentMaxY = 0.0f;
    ZhqVector2 m_ScrollOffset;
    float m_fScrollValue = 0.0f;
    float m_fRatio = 1.0f;
    float m_fScrollStart = 0.0f;
    float m_fScrollEnd = 0.0f;
    float m_fStep = 0.0f;
    float m_fWheelSteps = 0.0f; // handed to the scroll bar
    Lua::Function m_ScrollCallback;
    Lua::Function m_UpEndCallback;
    Lua::Function m_DownEndCallback;
    ButtonControl* m_pUpButton = nullptr;
    ButtonControl* m_pDownButton = nullptr;
    SliderControl* m_pScrollBar = nullptr;
};
} // namespace KilnUI
