/*
 * Scrolls a list of children along one axis, with an optional bar and two optional buttons.
 * CalculateInternalSize measures the children into a start, an end, a ratio and a step;
 * SetScrollValue turns a value from 0 to 1 into m_ScrollOffset, which drawing, input and
 * GetOffsetForChild then share. The bar and buttons live in their own pointers and not in the
 * child list, so code that walks the children has to name them separately. Lua callbacks can
 * destroy the panel in the middle of a call, which is why WasDestroyedInPass is asked before
 * members are used again.
 */
#include "KilnUI/Controls/Containers/ScrollPanelControl.h"

#include "KilnUI/Controls/Button/ButtonCallbacks.h"
#include "KilnUI/Controls/Button/ButtonControl.h"
#include "KilnUI/Controls/Containers/ScrollMath.h"
#include "KilnUI/Controls/Slider/SliderControl.h"
#include "KilnUI/Core/ChildList.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/ControlPass.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/ScreenMetrics.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/Diagnostics.h"
#include "KilnUI/Managers/TouchManager.h"
#include "KilnUI/Render/RenderTypes.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/LuaLock.h"
#include "Types/List.h"
#include "XMLSerialization/Element.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace KilnUI
{
namespace
{
// Either layout bit takes a child out of the content: it is not measured, does not move with the
// scroll value and is not clipped to the panel.
constexpr uint32_t kOutside = 0x4 | 0x20;
constexpr uint32_t kParentSized = 0x100 | 0x200;
constexpr uint32_t kHiddenBits = ControlBase::HIDDEN | ControlBase::SKIPPED;
constexpr uint32_t kMouseMove = 12;
constexpr uint32_t kMouseWheel = 22;
constexpr uint32_t kPointerUpdate = 28;
constexpr uint32_t kPointerDown = 29;
constexpr uint32_t kPointerUp = 30;
constexpr uint32_t kPointerLeave = 33;

bool IsOutside(const ControlBase& child)
{
    return (child.GetLayoutFlags() & kOutside) != 0;
}

// What the panel asks of its scroll bar.
void ScrollBarThumbRatio(SliderControl* bar, float ratio)
{
    bar->SetThumbRatio(ratio);
}

void ScrollBarWheelSteps(SliderControl* bar, float steps)
{
    bar->SetWheelSteps(steps);
}

void ScrollBarValue(SliderControl* bar, float value)
{
    bar->SetValue(value);
}

void ScrollBarChanged(void* object, const SliderControl::CallbackRecord* record)
{
    static_cast<ScrollPanelControl*>(object)->OnScrollBarValue(record->m_fValue);
}

void ScrollBarHook(SliderControl* bar, ScrollPanelControl* panel)
{
    bar->SetNativeSliderCallback(panel, &ScrollBarChanged);
}

void ScrollBarLength(SliderControl* bar, float length)
{
    bar->SetLength(length);
}

void UpButtonClicked(void* target, const ButtonCallbackData*)
{
    static_cast<ScrollPanelControl*>(target)->OnUpButton();
}

void DownButtonClicked(void* target, const ButtonCallbackData*)
{
    static_cast<ScrollPanelControl*>(target)->OnDownButton();
}

// A null control counts as length 0, so UpdateScrollBar can subtract buttons that do not exist.
float AxisLength(const ControlBase* control, bool vertical)
{
    return control ? (vertical ? control->GetSizeY() : control->GetSizeX()) : 0.0f;
}
} // namespace

ScrollPanelControl* ScrollPanelControl::Create()
{
    void* memory = GetClassCache(CacheId::ScrollPanelControl).Take(sizeof(ScrollPanelControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) ScrollPanelControl();
    control->SetFlags(POOLED);
    return control;
}

ScrollPanelControl::ScrollPanelControl()
{
    m_eType = kTypeCode;
    // Automatic mode is the default; "AutoScrollBar" set to false in XML clears it.
    m_uFlags |= kAutoScrollBar;
    LuaSystem::LiveObjects::Register(this, "ScrollPanelControl");
}

ScrollPanelControl::~ScrollPanelControl()
{
    ControlBase* parts[] = {m_pUpButton, m_pDownButton, m_pScrollBar};
    // The members are cleared before the parts are destroyed, so code that reaches back into the
    // panel finds no dying part, and each parent link is cut first so that a part does not turn to
    // a panel already being torn down.
    m_pUpButton = m_pDownButton = nullptr;
    m_pScrollBar = nullptr;
    for (ControlBase* part : parts)
        if (part)
        {
            part->ClearParentLink();
            part->DestroyControl();
        }
    m_ScrollCallback.Release();
    m_UpEndCallback.Release();
    m_DownEndCallback.Release();
}

void ScrollPanelControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::ScrollPanelControl));
}

void ScrollPanelControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<ScrollPanelControl>(state, this);
}

uint32_t ScrollPanelControl::GetMemSize()
{
    // Parts are missing from the child list, so their sizes are added by hand.
    uint32_t size = GetChildMemSize() + static_cast<uint32_t>(sizeof(ScrollPanelControl));
    for (ControlBase* part : {static_cast<ControlBase*>(m_pScrollBar), static_cast<ControlBase*>(m_pUpButton),
                              static_cast<ControlBase*>(m_pDownButton)})
        if (part)
            size += part->GetMemSize();
    return size;
}

void ScrollPanelControl::GetCompoundChildren(Types::List<const ControlBase*>& list) const
{
    if (m_pScrollBar)
        list.PushBack(m_pScrollBar);
    if (m_pUpButton)
        list.PushBack(m_pUpButton);
    if (m_pDownButton)
        list.PushBack(m_pDownButton);
}

bool ScrollPanelControl::IsCompoundChild(const ControlBase* child) const
{
    return child && (child == m_pScrollBar || child == m_pUpButton || child == m_pDownButton);
}

void ScrollPanelControl::AdoptPart(ControlBase* part)
{
    // The parts know the panel as their parent but are not in its child list.
    ControlBase::AddChild(part);
    if (m_pChildren)
    {
        // AddChild is used for the parent link it sets. Left in the list, a part would be
        // measured, scrolled and drawn as content, and a lone stack would no longer be the single
        // child that CalculateInternalSize looks for.
        const int32_t at = m_pChildren->Find(part);
        if (at >= 0)
            m_pChildren->RemoveAt(static_cast<uint32_t>(at));
    }
}

void ScrollPanelControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    BuildCoreFromXML(element, context);
    ControlBase::BuildFromXML(element, context);
}

void ScrollPanelControl::BuildCoreFromXML(const XML::Element& element, ContextBase* context)
{
    BuildFromStyle(element, context);
    m_pContext = context;
    char value[kMaxAttributeLength];
    // A missing or overlong attribute keeps the bit as it is; one that is present sets or clears
    // it.
    auto flag = [&](const char* name, uint32_t bit) {
        if (ReadAttribute(element, name, value) && std::strlen(value) < kMaxPanelAttribute)
            m_uFlags = ParseBool(value) ? (m_uFlags | bit) : (m_uFlags & ~bit);
    };
    flag("AutoScrollBar", kAutoScrollBar);
    flag("HideScrollBar", kHideScrollBar);
    flag("Vertical", kVertical);
    flag("FullClip", kFullClip);

    XML::Element part;
    auto buildButton = [&](const char* name, ButtonControl*& slot) {
        // A button that exists is kept, so building the panel a second time does not replace it.
        if (slot || !element.FindChild(part, name))
            return;
        slot = ButtonControl::Create();
        if (!slot)
            return;
        slot->BuildFromXML(part, context);
        AdoptPart(slot);
    };
    buildButton("UpButton", m_pUpButton);
    buildButton("DownButton", m_pDownButton);
    if (!m_pScrollBar && element.FindChild(part, "ScrollBar"))
    {
        m_pScrollBar = SliderControl::Create();
        if (m_pScrollBar)
        {
            m_pScrollBar->BuildFromXML(part, context);
            AdoptPart(m_pScrollBar);
        }
    }
    m_InternalSize = m_Size;
}

void ScrollPanelControl::RegisterTreeToContext(ContextBase* context)
{
    for (ControlBase* part : {static_cast<ControlBase*>(m_pScrollBar), static_cast<ControlBase*>(m_pUpButton),
                              static_cast<ControlBase*>(m_pDownButton)})
        if (part)
            part->RegisterTreeToContext(context);
    ControlBase::RegisterTreeToContext(context);
}

void ScrollPanelControl::ExposeTree(Lua::Table& table, bool registerNames)
{
    for (ControlBase* part : {static_cast<ControlBase*>(m_pScrollBar), static_cast<ControlBase*>(m_pUpButton),
                              static_cast<ControlBase*>(m_pDownButton)})
        if (part)
            part->ExposeTree(table, registerNames);
    ControlBase::ExposeTree(table, registerNames);
}

// Order matters: the panel's own size comes from the parent first, since measuring starts from
// m_Size; parts are initialized before their callbacks are hooked; the base class runs before
// CalculateInternalSize, which reads the children's sizes; anchoring and the bar follow once the
// content is known.
void ScrollPanelControl::Initialize()
{
    if (m_pParent && (m_uLayoutFlags & kParentSized))
        ApplyParentSizing(GetSizeOfNextParentWhoDoesNotAutosize(m_pParent));
    if (m_pUpButton)
    {
        m_pUpButton->Initialize();
        m_pUpButton->SetNativeCallback(BUTTON_eLClick, ButtonCallback{this, &UpButtonClicked});
    }
    if (m_pDownButton)
    {
        m_pDownButton->Initialize();
        m_pDownButton->SetNativeCallback(BUTTON_eLClick, ButtonCallback{this, &DownButtonClicked});
    }
    if (m_pScrollBar)
    {
        m_pScrollBar->Initialize();
        ScrollBarHook(m_pScrollBar, this);
    }
    ControlBase::Initialize();
    CalculateInternalSize();
    ReprocessAnchoring();
    UpdateScrollBar();
}

void ScrollPanelControl::ProcessAnchoring()
{
    ControlBase::ProcessAnchoring();
    // The parts are outside the child list and are anchored here, after the panel they sit in.
    for (ControlBase* part : {static_cast<ControlBase*>(m_pUpButton), static_cast<ControlBase*>(m_pDownButton),
                              static_cast<ControlBase*>(m_pScrollBar)})
        if (part)
            part->ReprocessAnchoring();
}

void ScrollPanelControl::SetSizeVal(float x, float y)
{
    // An explicit size ends sizing by the parent; with the bits left set, Initialize would
    // overwrite it. Fractions are cut: 100.9 becomes 100.
    m_uLayoutFlags &= ~kParentSized;
    m_Size = ZhqVector2(ToPixels(x, PixelRule::Truncate), ToPixels(y, PixelRule::Truncate));
    ProcessAnchoring();
    CalculateVisibilityBox();
    UpdateScrollBar();
}

// Content starts as the panel's own rectangle and can only grow, so it is never shorter than the
// panel and the scroll end is 0 or negative. A vertical panel 300 high with children reaching 1200
// gets ratio 0.25, step 0.025, 40 wheel steps and a scroll range from 0 to -900.
void ScrollPanelControl::CalculateInternalSize()
{
    m_fContentMinX = 0.0f;
    m_fContentMinY = 0.0f;
    m_fContentMaxX = m_Size.x;
    m_fContentMaxY = m_Size.y;
    for (uint32_t i = 0; m_pChildren && i < m_pChildren->m_uCount; ++i)
    {
        const ControlBase* child = m_pChildren->m_ppData[i];
        if (!child || child->IsHidden())
            continue;
        // Outside children add no length, but the flag makes ProcessInput give them their own
        // pass.
        if (IsOutside(*child))
        {
            m_uFlags |= kHasOutsideChildren;
            continue;
        }
        const ZhqVector2 total = child->CalcTotalSize();
        m_fContentMaxX = std::max(m_fContentMaxX, total.x);
        m_fContentMaxY = std::max(m_fContentMaxY, total.y);
    }
    const bool vertical = IsVertical();
    float content, visible;
    if (vertical)
    {
        m_fScrollStart = m_fContentMinY;
        m_fScrollEnd = m_Size.y - m_fContentMaxY;
        m_InternalSize = ZhqVector2(m_Size.x, m_fContentMaxY - m_fContentMinY);
        content = m_fContentMaxY - m_fContentMinY;
        visible = m_Size.y;
    }
    else
    {
        m_fScrollStart = m_fContentMinX;
        m_fScrollEnd = m_Size.x - m_fContentMaxX;
        m_InternalSize = ZhqVector2(m_fContentMaxX - m_fContentMinX, m_Size.y);
        content = m_fContentMaxX - m_fContentMinX;
        visible = m_Size.x;
    }
    const ScrollMeasure measure = MeasureScroll(visible, content);
    m_fRatio = measure.ratio;
    m_fStep = measure.step;
    m_fWheelSteps = ScrollWheelSteps(m_fStep);
    if (m_pScrollBar)
    {
        ScrollBarThumbRatio(m_pScrollBar, m_fRatio);
        ScrollBarWheelSteps(m_pScrollBar, m_fWheelSteps);
    }
    // A single stack keeps the panel where its anchoring points: the end for a bottom (or
    // right) stack, the middle for a centred one.
    if (m_pChildren && m_pChildren->m_uCount == 1 && m_pChildren->m_ppData[0]->GetType() == TYPE_STACK)
    {
        // Runs at each measuring, so a panel with a lone stack anchored this way drops the value
        // it had. The middle bit is tested first and wins when both are set.
        const uint32_t anchor = m_pChildren->m_ppData[0]->GetLayoutFlags();
        const uint32_t middle = vertical ? 0x8u : 0x1u;
        const uint32_t far = vertical ? 0x10u : 0x2u;
        if (anchor & middle)
            m_fScrollValue = 0.5f;
        else if (anchor & far)
            m_fScrollValue = 1.0f;
    }
    const bool fits = ScrollFits(m_fRatio);
    // Automatic mode hides the bar when the content fits; without it, the buttons and the bar stay
    // and are disabled instead.
    if (m_uFlags & kAutoScrollBar)
    {
        if (fits)
            m_uFlags |= kScrollBarAutoHidden;
        else
            m_uFlags &= ~kScrollBarAutoHidden;
        if (m_pScrollBar)
            m_pScrollBar->SetHide(fits);
    }
    else
        for (ControlBase* part : {static_cast<ControlBase*>(m_pUpButton), static_cast<ControlBase*>(m_pDownButton),
                                  static_cast<ControlBase*>(m_pScrollBar)})
            if (part)
                part->SetDisabled(fits);
    // The new range reaches m_ScrollOffset through the SetScrollValue call at the end of
    // UpdateScrollBar.
    UpdateScrollBar();
}

void ScrollPanelControl::UpdateScrollBar()
{
    if (m_pScrollBar)
    {
        const bool vertical = IsVertical();
        // The bar takes what the buttons leave: 300 less two buttons of 20 is 260.
        if (m_uFlags & kAutoScrollBar)
            ScrollBarLength(m_pScrollBar, AxisLength(this, vertical) - AxisLength(m_pUpButton, vertical) -
                                              AxisLength(m_pDownButton, vertical));
        else if (m_pScrollBar->GetLayoutFlags() & kParentSized)
        {
            m_pScrollBar->ApplyParentSizing(m_Size);
            m_pScrollBar->SetSizeVal(m_pScrollBar->GetSizeX(), m_pScrollBar->GetSizeY());
        }
    }
    // Setting the same value again recomputes the offset from the present range. The callbacks run
    // as well, so a layout pass at value 0 calls the up-end callback if one is set.
    SetScrollValue(m_fScrollValue);
}

void ScrollPanelControl::CallEnd(const Lua::Function& slot)
{
    CallWithSelf(slot);
}

// End callbacks are judged on the raw value and run before it is stored, so they still see the old
// position: from 0.99 a step of 0.025 asks for 1.015, calls the down-end callback and is then
// clamped to 1. NaN meets neither test and is stored as 0.
void ScrollPanelControl::SetScrollValue(float value)
{
    if (value >= 1.0f && m_DownEndCallback.HasRef())
        CallEnd(m_DownEndCallback);
    else if (value <= 0.0f && m_UpEndCallback.HasRef())
        CallEnd(m_UpEndCallback);
    // An end callback may have destroyed the panel.
    if (WasDestroyedInPass(this))
        return;
    m_fScrollValue = ClampScrollValue(value);
    const float offset = ScrollOffsetFor(m_fScrollValue, m_fScrollStart, m_fScrollEnd);
    if (IsVertical())
        m_ScrollOffset.y = offset;
    else
        m_ScrollOffset.x = offset;
    if (m_pScrollBar)
        ScrollBarValue(m_pScrollBar, value);
    if (m_ScrollCallback.HasRef())
    {
        // A copy: the callback may destroy the panel, and its handles with it.
        const Lua::Function callback = m_ScrollCallback;
        const float current = m_fScrollValue;
        LuaSystem::ScopedLock lock;
        lua_State* state = callback.GetState();
        if (state && callback.IsFunction())
        {
            const Lua::Object self = SelfObject(state);
            callback.Call({Lua::Argument(self), Lua::Argument(current)});
        }
    }
}

bool ScrollPanelControl::GetOffsetForChild(const ControlBase* child, float& x, float& y) const
{
    // A control not in the list, the bar and the buttons included, gives false and leaves x and y
    // untouched.
    if (!child || !m_pChildren || m_pChildren->Find(child) < 0)
        return false;
    x = m_AnchoredOffset.x;
    y = m_AnchoredOffset.y;
    if (!IsOutside(*child))
    {
        x += m_ScrollOffset.x;
        y += m_ScrollOffset.y;
    }
    return true;
}

void ScrollPanelControl::HideScrollBar(bool hide)
{
    m_uFlags = hide ? (m_uFlags | kHideScrollBar) : (m_uFlags & ~kHideScrollBar);
    if (m_pScrollBar)
        m_pScrollBar->SetHide(hide);
}

bool ScrollPanelControl::IsSkipped(const ControlBase& child) const
{
    return (child.GetFlags() & kHiddenBits) != 0;
}

// Goes through the panel's own scrolling and parts, then outside children, then the scrolled
// children if the pointer is over the panel, and last the panel itself. True means the event is
// used up, or that the panel was destroyed or its children changed on the way.
bool ScrollPanelControl::ProcessInput(const InputStruct& input, const ZhqVector2& position)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    const ZhqVector2 pointer = manager ? manager->GetMouseState().position : ZhqVector2();
    const bool over = TestHit(pointer, position);
    const uint32_t type = input.GetMessageType();
    const bool vertical = IsVertical();
    const ZhqVector2 screen = ScreenPosition(position);
    bool handled = false;
    // Content that fits gives a ratio of exactly 1, the length divided by itself; wheel, drag and
    // parts are then left out, while the children can still get the event.
    if (!IsDisabled() && m_fRatio != 1.0f)
    {
        const TouchManager* touch = manager ? manager->GetTouchManager() : nullptr;
        const uint32_t touches = touch ? touch->GetTouchPointCount() : 0;
        const bool holding = manager && manager->GetDragFocus() == this;
        if (type == kMouseWheel && over)
        {
            // One notch per event, whatever the delta.
            SetScrollValue(input.GetWheel() > 0 ? m_fScrollValue - m_fStep : m_fScrollValue + m_fStep);
            // Not returned yet: outside children are still offered the event, though the scrolled
            // ones are not.
            handled = true;
        }
        else if (type == kPointerDown && manager && !manager->GetDragFocus() && over && touches == 2)
        {
            // A drag needs two touches, the pointer over the panel and a free drag focus. Holding
            // the focus is what marks it as running, until a release with a touch count other than
            // two or a pointer leave.
            manager->SetDragFocus(this);
            return true;
        }
        else if (holding && ((type == kPointerUp && touches != 2) || type == kPointerLeave))
        {
            manager->SetDragFocus(nullptr);
            return true;
        }
        else if (holding && type == kPointerUpdate)
        {
            if (m_fRatio < 1.0f)
            {
                const float delta = vertical ? manager->GetMouseState().delta.y : manager->GetMouseState().delta.x;
                const float content = vertical ? m_fContentMaxY - m_fContentMinY : m_fContentMaxX - m_fContentMinX;
                const float visible = AxisLength(this, vertical);
                // The value spans content minus visible: with 1200 and 300, a delta of 90 adds 90
                // / 900 = 0.1. The ratio test above keeps the divisor from being 0.
                SetScrollValue(m_fScrollValue + delta / (content - visible));
            }
            return true;
        }
        else if (!ArePartsHidden())
        {
            for (ControlBase* part : {static_cast<ControlBase*>(m_pUpButton), static_cast<ControlBase*>(m_pDownButton),
                                      static_cast<ControlBase*>(m_pScrollBar)})
                if (part && part->ProcessInput(input, screen))
                {
                    handled = true;
                    break;
                }
        }
        // The scroll callback or a part's handler may have destroyed the panel, so this comes
        // before m_uFlags and m_pChildren are read.
        if (WasDestroyedInPass(this))
            return true;
    }
    if ((m_uFlags & kHasOutsideChildren) && m_pChildren)
    {
        const uint32_t count = m_pChildren->m_uCount;
        // Backwards, since DrawChildren goes forwards and the last child drawn lies on top. The
        // decrement in the condition lets the unsigned index stop at 0, and with a count of 0 the
        // body does not run.
        for (uint32_t i = count; i-- > 0;)
        {
            ControlBase* child = m_pChildren->m_ppData[i];
            if (!child || IsSkipped(*child) || !IsOutside(*child))
                continue;
            if (child->ProcessInput(input, screen))
                return true;
            // A handler destroyed the panel or changed its children: stop here.
            if (WasDestroyedInPass(this) || !m_pChildren || m_pChildren->m_uCount != count)
                return true;
        }
    }
    if (handled)
        return true;
    // Past this point the pointer must be over the panel, so content scrolled beyond its edge and
    // clipped away gets no input.
    if (!over)
        return false;
    if (m_pChildren)
    {
        const uint32_t count = m_pChildren->m_uCount;
        // The same offset DrawChildren adds, so a scrolled child is hit where it is drawn.
        const ZhqVector2 scrolled = screen + m_ScrollOffset;
        for (uint32_t i = count; i-- > 0;)
        {
            ControlBase* child = m_pChildren->m_ppData[i];
            if (!child || IsSkipped(*child))
                continue;
            if (child->ProcessInput(input, scrolled))
                return true;
            if (WasDestroyedInPass(this) || !m_pChildren || m_pChildren->m_uCount != count)
                return true;
        }
    }
    // Other messages that no child took are reported as unused; move and pointer update go on to
    // the panel's own mouse handling.
    if (type != kMouseMove && type != kPointerUpdate)
        return false;
    if ((m_uFlags & TOOLTIP_ENABLED) && type == kMouseMove)
        StartRaisingToolTip(ZhqVector2(pointer.x - position.x, pointer.y - position.y));
    if (WasDestroyedInPass(this))
        return true;
    if ((m_uMouseFlags & MOUSE_NEEDS_MOUSE_OVER) && manager)
        manager->RequestMouseOver(this);
    return DoConsumeMouse(static_cast<uint8_t>(type), position);
}

// Serves both Render and ClipRender; `incoming` is null when no outer clip applies.
void ScrollPanelControl::DrawChildren(Graphics::CommandStream* stream, const ZhqVector2& position, float alpha,
                                      const float& scaleX, const float& scaleY, const AABB* incoming)
{
    const ZhqVector2 screen = ScreenPosition(position);
    const ZhqVector2 full = GetScreenMetrics().GetScreenSizeF();
    AABB clip;
    if (m_uFlags & kFullClip)
    {
        clip = AABB{screen.x, screen.y, screen.x + m_Size.x, screen.y + m_Size.y};
        if (incoming)
            clip = AABB{std::max(clip.minX, incoming->minX), std::max(clip.minY, incoming->minY),
                        std::min(clip.maxX, incoming->maxX), std::min(clip.maxY, incoming->maxY)};
    }
    else if (IsVertical())
    {
        // Without full clip the panel cuts along the scroll axis alone, and content may spill
        // sideways up to the screen's edge: a panel at y 100, 300 high, clips y to 100..400, and
        // an incoming 150..500 narrows that to 150..400.
        clip = AABB{0.0f, screen.y, full.x, screen.y + m_Size.y};
        if (incoming)
        {
            clip.minY = std::max(clip.minY, incoming->minY);
            clip.maxY = std::min(clip.maxY, incoming->maxY);
        }
    }
    else
    {
        clip = AABB{screen.x, 0.0f, screen.x + m_Size.x, full.y};
        if (incoming)
        {
            clip.minX = std::max(clip.minX, incoming->minX);
            clip.maxX = std::min(clip.maxX, incoming->maxX);
        }
    }
    const float childAlpha = alpha * m_fAlpha;
    const ZhqVector2 scrolled = screen + m_ScrollOffset;
    for (uint32_t i = 0; m_pChildren && i < m_pChildren->m_uCount; ++i)
    {
        ControlBase* child = m_pChildren->m_ppData[i];
        if (!child || IsSkipped(*child))
            continue;
        // Outside children take the unscrolled position and just the caller's clip, so they can
        // show beyond the panel.
        if (!IsOutside(*child))
            child->ClipRender(stream, scrolled, childAlpha, scaleX, scaleY, clip);
        else if (incoming)
            child->ClipRender(stream, screen, childAlpha, scaleX, scaleY, *incoming);
        else
            child->Render(stream, screen, childAlpha, scaleX, scaleY);
    }
    if (ArePartsHidden())
        return;
    // After the children, so the parts lie on top, unscrolled and free of the panel's own clip.
    for (ControlBase* part : {static_cast<ControlBase*>(m_pUpButton), static_cast<ControlBase*>(m_pDownButton),
                              static_cast<ControlBase*>(m_pScrollBar)})
    {
        if (!part || part->IsHidden())
            continue;
        if (incoming)
            part->ClipRender(stream, screen, childAlpha, scaleX, scaleY, *incoming);
        else
        {
            const float one = 1.0f, zero = 0.0f;
            part->Render(stream, screen, childAlpha, one, zero);
        }
    }
}

void ScrollPanelControl::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                                const float& scaleX, const float& scaleY)
{
    Diagnostics::DrawDebugFrame(*this, position);
    DrawChildren(stream, position, alpha, scaleX, scaleY, nullptr);
}

void ScrollPanelControl::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                                    const float& scaleX, const float& scaleY, const AABB& clip)
{
    Diagnostics::DrawDebugFrame(*this, position);
    DrawChildren(stream, position, alpha, scaleX, scaleY, &clip);
}
} // namespace KilnUI
