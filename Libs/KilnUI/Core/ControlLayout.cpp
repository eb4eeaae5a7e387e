// Anchoring and sizing of controls inside their parents, auto-size from the children, and the
// visibility box.
#include "KilnUI/Controls/Containers/ScrollPanelControl.h"
#include "KilnUI/Controls/Containers/StackControl.h"
#include "KilnUI/Core/ChildList.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Manager/ScreenMetrics.h"
#include "KilnUI/Manager/UIManager.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace KilnUI
{
namespace
{
// Bits of m_uLayoutFlags, three anchoring bits for each axis and then the size and fraction modes.
// ControlBuild.cpp writes the anchoring and size bits as plain numbers, so the values must stay
// equal in both files.
constexpr uint32_t kAnchorCentreX = 0x1;
constexpr uint32_t kAnchorRight = 0x2;
constexpr uint32_t kOutsideX = 0x4;
constexpr uint32_t kAnchorCentreY = 0x8;
constexpr uint32_t kAnchorBottom = 0x10;
constexpr uint32_t kOutsideY = 0x20;
constexpr uint32_t kFullWidth = 0x40;
constexpr uint32_t kFullHeight = 0x80;
constexpr uint32_t kParentWidth = 0x100;
constexpr uint32_t kParentHeight = 0x200;
constexpr uint32_t kFractionX = 0x400;
constexpr uint32_t kFractionY = 0x800;
constexpr uint32_t kSizeBits = kFullWidth | kFullHeight | kParentWidth | kParentHeight;
constexpr uint32_t kAutoSize = ControlBase::AUTO_SIZE_X | ControlBase::AUTO_SIZE_Y;
constexpr uint32_t kMouseShowOnMouseOut = 0x1;
constexpr uint32_t kMouseOverBits = 0x1 | 0x2 | 0x4;
constexpr uint32_t kMouseNeedsMouseOver = 0x40;

// Rounds halves away from zero, exactly as std::round does (signed zero included), without
// the library call: a re-layout rounds twice per centred control. Below 2^23 adding and
// taking away 2^23 gives the nearest whole number with halves to even; a half that went
// down is moved up. From 2^23 on every float is whole.
[[gnu::always_inline]] inline float RoundHalfAway(float x)
{
    constexpr float kWhole = 8388608.0f;
    const float a = std::fabs(x);
    // Written as a negation so that NaN, which fails every compare, also returns here.
    if (!(a < kWhole))
        return x; // whole already, infinite or NaN
    // At 2^23 neighbouring floats are 1 apart, so the sum drops the fraction: 2.5 becomes 2,
    // differs from it by 0.5 and is raised to 3. The two steps must not be folded into one by
    // relaxed floating-point options.
    float r = (a + kWhole) - kWhole;
    if (a - r == 0.5f) // a half rounded down to even
        r += 1.0f;
    return std::copysign(r, x);
}

// One axis of the anchoring rules; `offset` is the anchored offset before the step.
[[gnu::always_inline]] inline float Anchor(uint32_t flags, uint32_t centre, uint32_t far, uint32_t outside,
                                           uint32_t fraction, float area, float origin, float size, float offset,
                                           float fractionValue)
{
    // The order of the tests is the rule: far wins over centre, and centre over outside. Take an
    // area of 200, origin 10, size 50 and offset 5. Far and outside give 215, just past the far
    // edge.
    if ((flags & far) && (flags & outside))
        return origin + area + offset;
    // The offset counts inwards from the far edge: 200 - 50 + 10 - 5 = 155. As a fraction of 0.1
    // it takes 20 off the 150 of free room, giving 140.
    if (flags & far)
        return (flags & fraction) ? RoundHalfAway((area - size) - area * fractionValue) + origin
                                  : (area - size + origin) - offset;
    // Half the free room is 75, so the result is 75 + 10 + 5 = 90. Rounding keeps an odd amount of
    // free room from giving half pixels.
    if (flags & centre)
        return (flags & fraction) ? RoundHalfAway((area - size) * 0.5f + area * fractionValue) + origin
                                  : RoundHalfAway((area - size) * 0.5f) + origin + offset;
    // Places the control before the near edge: -5 - (10 + 50) = -65.
    if (flags & outside)
        return -offset - (origin + size);
    if (flags & fraction)
        return RoundHalfAway(area * fractionValue) + origin;
    return origin + offset;
}

ZhqVector2 ScreenSize()
{
    return GetScreenMetrics().GetScreenSizeF();
}

// std::fmin/std::fmax with their NaN rule (a NaN operand loses), written out: the library
// calls they compile to were a sixth of a whole re-layout.
inline float MinOf(float a, float b)
{
    return (b < a || a != a) ? b : a;
}

inline float MaxOf(float a, float b)
{
    return (b > a || a != a) ? b : a;
}

bool SameVector(const ZhqVector2& a, float x, float y)
{
    return a.x == x && a.y == y;
}

// Writes only changed bits, so a repeated re-layout leaves the controls' memory clean.
[[gnu::always_inline]] inline void StoreIfDifferent(ZhqVector2& slot, float x, float y)
{
    // Compared as bits, so -0.0 over 0.0 is stored, while a NaN with the same bits is not written
    // again.
    if (std::bit_cast<uint32_t>(slot.x) != std::bit_cast<uint32_t>(x))
        slot.x = x;
    if (std::bit_cast<uint32_t>(slot.y) != std::bit_cast<uint32_t>(y))
        slot.y = y;
}
} // namespace

// Starts at `control` itself and settles each axis on its own. If the first is 300 high and sizes
// only its width, and its parent is a fixed 800 by 600, the result is 800 by 300, before inner
// padding is taken off.
ZhqVector2 ControlBase::GetSizeOfNextParentWhoDoesNotAutosize(const ControlBase* control) const
{
    // Walked as a loop: the tree may be deep.
    ZhqVector2 result;
    bool haveX = false, haveY = false;
    for (const ControlBase* p = control; p; p = p->m_pParent)
    {
        // A control with no size yet cannot serve as a measure, so the walk passes it by.
        if (p->m_Size.x == 0.0f && p->m_Size.y == 0.0f)
            continue;
        const float w = p->m_Size.x - p->m_InnerPadding.x;
        const float h = p->m_Size.y - p->m_InnerPadding.y;
        // A control that does not auto-size ends the walk; it fills only the axes that nothing
        // nearer has settled.
        if (!(p->m_uFlags & kAutoSize))
        {
            if (!haveX)
                result.x = w;
            if (!haveY)
                result.y = h;
            return result;
        }
        if (!(p->m_uFlags & AUTO_SIZE_X) && w > 0.0f)
        {
            if (!haveX)
                result.x = w;
            haveX = true;
        }
        else if (!(p->m_uFlags & AUTO_SIZE_Y) && h > 0.0f)
        {
            if (!haveY)
                result.y = h;
            haveY = true;
        }
        if (haveX && haveY)
            return result;
    }
    // The top was reached: the screen stands in for each axis still open.
    const ZhqVector2 screen = ScreenSize();
    if (!haveX)
        result.x = screen.x;
    if (!haveY)
        result.y = screen.y;
    return result;
}

// The relative size is an amount added to the parent's, so -20 in a parent of 400 gives 380 and 0
// fills it.
void ControlBase::ApplyParentSizing(const ZhqVector2& parentSize)
{
    if (m_uLayoutFlags & kParentWidth)
        m_Size.x = parentSize.x + m_ParentRelativeSize.x;
    if (m_uLayoutFlags & kParentHeight)
        m_Size.y = parentSize.y + m_ParentRelativeSize.y;
}

// The room the control asks of an auto-sizing parent: an offset of -10 and a width of 50 need 60.
// A fractional offset is left out, since it depends on the very size being worked out.
ZhqVector2 ControlBase::CalcTotalSize() const
{
    return ZhqVector2(((m_uLayoutFlags & kFractionX) ? 0.0f : std::fabs(m_Offset.x)) + m_Size.x,
                      ((m_uLayoutFlags & kFractionY) ? 0.0f : std::fabs(m_Offset.y)) + m_Size.y);
}

ZhqVector2 ControlBase::GetParentRelativeOffset() const
{
    if (!m_pParent)
        return ZhqVector2();
    ZhqVector2 offset = m_pParent->m_AnchoredOffset;
    // Stacks and scroll panels place their children themselves.
    if (m_pParent->m_eType == TYPE_STACK)
        static_cast<const StackControl*>(m_pParent)->GetOffsetForChild(this, offset.x, offset.y);
    else if (m_pParent->m_eType == TYPE_SCROLL_PANEL)
        static_cast<const ScrollPanelControl*>(m_pParent)->GetOffsetForChild(this, offset.x, offset.y);
    return offset;
}

// Works out the position relative to the parent, not to the screen. The control's own size has to
// be settled first, because the far, centre and outside cases use it. Children are not touched;
// ReprocessAnchoring does the whole subtree.
void ControlBase::ProcessAnchoring()
{
    ControlBase* parent = m_pParent;
    if (!parent)
    {
        StoreIfDifferent(m_AnchoredOffset, m_Offset.x, m_Offset.y);
        return;
    }
    ZhqVector2 area, origin;
    // A compound child anchors against the whole parent and ignores its inner padding and offset.
    if (parent->IsCompoundChild(this))
        area = parent->m_Size;
    else
    {
        area = ZhqVector2(parent->m_Size.x - parent->m_InnerPadding.x, parent->m_Size.y - parent->m_InnerPadding.y);
        origin = parent->m_InnerOffset;
        // Scroll-panel content anchors inside the content area, not the visible frame.
        if (parent->m_eType == TYPE_SCROLL_PANEL && !(m_uLayoutFlags & (kOutsideX | kOutsideY)))
            area = static_cast<const ScrollPanelControl*>(parent)->GetInternalSize() - parent->m_InnerPadding;
    }
    // The size may come from a control further up than the direct parent, because an auto-sizing
    // parent takes its own size from its children. The anchoring area is still that of the direct
    // parent.
    if (m_uLayoutFlags & (kParentWidth | kParentHeight))
        ApplyParentSizing(GetSizeOfNextParentWhoDoesNotAutosize(parent));
    if (m_uLayoutFlags & (kFullWidth | kFullHeight))
    {
        const ZhqVector2 screen = ScreenSize();
        if (m_uLayoutFlags & kFullWidth)
            m_Size.x = screen.x + m_ParentRelativeSize.x;
        if (m_uLayoutFlags & kFullHeight)
            m_Size.y = screen.y + m_ParentRelativeSize.y;
    }
    // The offset is passed twice, once as pixels and once as a fraction; kFractionX tells Anchor
    // which reading holds.
    const float x = Anchor(m_uLayoutFlags, kAnchorCentreX, kAnchorRight, kOutsideX, kFractionX, area.x, origin.x,
                           m_Size.x, m_Offset.x, m_Offset.x);
    const float y = Anchor(m_uLayoutFlags, kAnchorCentreY, kAnchorBottom, kOutsideY, kFractionY, area.y, origin.y,
                           m_Size.y, m_Offset.y, m_Offset.y);
    StoreIfDifferent(m_AnchoredOffset, x, y);
}

void ControlBase::ReprocessAnchoring()
{
    ProcessAnchoring();
    // A control that sizes itself from its children must know its size before they anchor
    // against it. Any other control's box only gathers the children's boxes, so it is taken
    // after them, while their boxes are still in the cache; the result is the same.
    const bool sizesFromChildren = (m_uFlags & kAutoSize) || m_eType == TYPE_TEXT;
    if (sizesFromChildren)
        CalculateVisibilityBox();
    for (uint32_t i = 0; m_pChildren && i < m_pChildren->m_uCount; ++i)
        m_pChildren->m_ppData[i]->ReprocessAnchoring();
    if (!sizesFromChildren)
        CalculateVisibilityBox();
}

// Sizes only the axes that auto-size, or both when neither bit is set, as for text controls. A
// widest child of 100, a padding of 4 and an inner padding of 10 give 100 + 8 + 10 = 118.
void ControlBase::CalculateSize()
{
    const uint32_t mode = m_uFlags & kAutoSize;
    const bool both = mode == 0 || mode == kAutoSize;
    const bool doX = both || (mode & AUTO_SIZE_X);
    const bool doY = both || (mode & AUTO_SIZE_Y);
    if (doX)
        m_Size.x = 0.0f;
    if (doY)
        m_Size.y = 0.0f;
    for (uint32_t i = 0; m_pChildren && i < m_pChildren->m_uCount; ++i)
    {
        const ControlBase* child = m_pChildren->m_ppData[i];
        // Outside and hidden children do not stretch the parent.
        if ((child->m_uLayoutFlags & (kOutsideX | kOutsideY)) || (child->m_uFlags & HIDDEN))
            continue;
        const ZhqVector2 extent = child->CalcTotalSize();
        if (doX && extent.x > m_Size.x)
            m_Size.x = extent.x;
        if (doY && extent.y > m_Size.y)
            m_Size.y = extent.y;
    }
    // The padding is per side and so counts twice; the inner padding is already the total of both
    // sides.
    if (doX)
        m_Size.x += 2.0f * m_Padding.x + m_InnerPadding.x;
    if (doY)
        m_Size.y += 2.0f * m_Padding.y + m_InnerPadding.y;
    // The minimum holds for both axes, including one that does not auto-size.
    m_Size.x = MaxOf(m_Size.x, m_MinSize.x);
    m_Size.y = MaxOf(m_Size.y, m_MinSize.y);
}

void ControlBase::DoAutoSize()
{
    CalculateSize();
    SetSizeVal(m_Size.x, m_Size.y);
}

// Joins the control's own box with those of its children, as left, top, right and bottom. The
// children's boxes are already relative to this control. With a size of 100, a child reaching to
// 130 and an anchored offset of 30, the stored box runs from 30 to 160.
void ControlBase::CalculateVisibilityBox()
{
    if ((m_uFlags & kAutoSize) || m_eType == TYPE_TEXT)
        CalculateSize();
    float box[4] = {0.0f, 0.0f, m_Size.x, m_Size.y};
    const uint32_t count = m_pChildren ? m_pChildren->m_uCount : 0;
    ControlBase* const* children = m_pChildren ? m_pChildren->m_ppData : nullptr;
    if (m_Size.x == m_Size.x && m_Size.y == m_Size.y)
    {
        // With no NaN in the box, MinOf/MaxOf are one compare each (a NaN child value is
        // passed over by both forms), which the compiler does without branches.
        for (uint32_t i = 0; i < count; ++i)
        {
            const float* child = children[i]->m_VisibilityBox;
            box[0] = child[0] < box[0] ? child[0] : box[0];
            box[1] = child[1] < box[1] ? child[1] : box[1];
            box[2] = child[2] > box[2] ? child[2] : box[2];
            box[3] = child[3] > box[3] ? child[3] : box[3];
        }
    }
    else
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            const float* child = children[i]->m_VisibilityBox;
            box[0] = MinOf(box[0], child[0]);
            box[1] = MinOf(box[1], child[1]);
            box[2] = MaxOf(box[2], child[2]);
            box[3] = MaxOf(box[3], child[3]);
        }
    }
    bool changed = false;
    auto update = [&changed](float& slot, float value) {
        // Not written as an inequality of bits: equal numbers count as unchanged, but a NaN always
        // counts as a change.
        if (!(value == slot))
        {
            slot = value;
            changed = true;
        }
    };
    update(m_VisibilityBox[0], m_AnchoredOffset.x);
    update(m_VisibilityBox[1], m_AnchoredOffset.y);
    update(m_VisibilityBox[2], m_AnchoredOffset.x + std::fabs(box[2] - box[0]));
    update(m_VisibilityBox[3], m_AnchoredOffset.y + std::fabs(box[3] - box[1]));
    // The change climbs until an ancestor's box stays the same. It only goes upwards, so it ends
    // at the root at the latest.
    if (changed && m_pParent)
        m_pParent->CalculateVisibilityBox();
}

void ControlBase::Initialize()
{
    m_uFlags |= INITIALIZED;
    // Only a control whose size follows the screen or a parent listens for resizes. The marker
    // keeps a second Initialize from subscribing twice.
    if ((m_uLayoutFlags & kSizeBits) && !m_bScreenListener)
    {
        Events::Subscribe<UIEvent::SystemUpdateUI, &ControlBase::OnSystemUpdateUI>(this);
        m_bScreenListener = true;
    }
    if (m_pParent)
    {
        // Done before the children are initialized, since they may take their size from this
        // control.
        if (m_uLayoutFlags & (kParentWidth | kParentHeight))
            ApplyParentSizing(GetSizeOfNextParentWhoDoesNotAutosize(m_pParent));
        const uint32_t parentDebug = m_pParent->m_uDebugFlags;
        // The bits 0x10 and 0x80 are copied along with what they pass on, so the flags reach every
        // level below: 0x10 carries the low three bits and 0x80 carries 0x40.
        if (parentDebug & 0x10)
            m_uDebugFlags |= (parentDebug & 0x7) | 0x10;
        if (parentDebug & 0x80)
            m_uDebugFlags |= parentDebug & (0x40 | 0x80);
    }
    for (uint32_t i = 0; m_pChildren && i < m_pChildren->m_uCount; ++i)
    {
        ControlBase* child = m_pChildren->m_ppData[i];
        child->Initialize();
        if (m_pChildren && i < m_pChildren->m_uCount && m_pChildren->m_ppData[i] == child &&
            (child->m_uMouseFlags & kMouseShowOnMouseOut))
            child->m_uFlags |= SKIPPED;
    }
    // The parent's mouse-over switches this control, so the parent has to request it.
    // BaseProcessInput skips the hit test without this bit.
    if ((m_uMouseFlags & kMouseOverBits) && m_pParent)
        m_pParent->m_uMouseFlags |= kMouseNeedsMouseOver;
    if (m_uFlags & GLOBAL_UPDATE)
        if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
            manager->RegisterForGlobalUpdate(this);
    if (m_uFlags & kAutoSize)
    {
        // Comes after the loop because the size is taken from children that must be initialized by
        // then.
        CalculateSize();
        SetSizeVal(m_Size.x, m_Size.y);
        ReprocessAnchoring();
    }
    else
    {
        ProcessAnchoring();
        CalculateVisibilityBox();
    }
}

void ControlBase::OnSystemUpdateUI(const void* record)
{
    const auto* data = static_cast<const UIEvent::UIE_SystemUpdateUIData*>(record);
    if (!data || data->m_iKind != UIEvent::SCREEN_RESIZE)
        return;
    if (m_pParent && (m_uLayoutFlags & (kParentWidth | kParentHeight)))
        ApplyParentSizing(GetSizeOfNextParentWhoDoesNotAutosize(m_pParent));
    else if (!(m_uLayoutFlags & (kFullWidth | kFullHeight)))
        SetSizeVal(m_Size.x, m_Size.y);
    else
    {
        const ZhqVector2 screen = ScreenSize();
        if (m_uLayoutFlags & kFullWidth)
            m_Size.x = screen.x + m_ParentRelativeSize.x;
        if (m_uLayoutFlags & kFullHeight)
            m_Size.y = screen.y + m_ParentRelativeSize.y;
    }
}

// Cut towards zero, so -3.7 becomes -3. The children need no new anchoring, as their positions are
// relative to this control.
void ControlBase::SetOffsetVal(float x, float y)
{
    x = std::trunc(x);
    y = std::trunc(y);
    if (SameVector(m_Offset, x, y))
        return;
    m_Offset = ZhqVector2(x, y);
    ProcessAnchoring();
    CalculateVisibilityBox();
}

void ControlBase::SetSizeVal(float x, float y)
{
    // A fixed size ends the screen and parent modes, which would otherwise overwrite it at the
    // next anchoring. An auto-sized control keeps them, because DoAutoSize and Initialize also
    // come through here.
    if (!(m_uFlags & kAutoSize))
        m_uLayoutFlags &= ~kSizeBits;
    m_Size = ZhqVector2(std::trunc(x), std::trunc(y));
    // The whole subtree is redone, since the children anchor against this size. On an axis that
    // auto-sizes, the given value is replaced by the one worked out from the children.
    ReprocessAnchoring();
    CalculateVisibilityBox();
}

// Both axes now follow the parent; ProcessAnchoring works out the new m_Size before it places the
// control.
void ControlBase::SetParentRelativeSizeVal(float x, float y)
{
    m_uLayoutFlags |= kParentWidth | kParentHeight;
    m_ParentRelativeSize = ZhqVector2(std::trunc(x), std::trunc(y));
    ProcessAnchoring();
    CalculateVisibilityBox();
}

// The height keeps its own mode and amount.
void ControlBase::SetParentRelativeSizeX(float x)
{
    m_uLayoutFlags |= kParentWidth;
    m_ParentRelativeSize.x = std::trunc(x);
    ProcessAnchoring();
    CalculateVisibilityBox();
}

void ControlBase::SetParentRelativeSizeY(float y)
{
    m_uLayoutFlags |= kParentHeight;
    m_ParentRelativeSize.y = std::trunc(y);
    ProcessAnchoring();
    CalculateVisibilityBox();
}

// Leaves m_InnerOffset as it is, whereas the InnerPadding attribute also derives the offset from
// the padding.
void ControlBase::SetInnerPaddingVal(float x, float y)
{
    x = std::trunc(x);
    y = std::trunc(y);
    if (SameVector(m_InnerPadding, x, y))
        return;
    m_InnerPadding = ZhqVector2(x, y);
    ProcessAnchoring();
    CalculateVisibilityBox();
}

void ControlBase::SetInnerOffsetVal(float x, float y)
{
    x = std::trunc(x);
    y = std::trunc(y);
    if (SameVector(m_InnerOffset, x, y))
        return;
    // Moves the origin for the children, which read it the next time they are anchored themselves.
    m_InnerOffset = ZhqVector2(x, y);
    ProcessAnchoring();
    CalculateVisibilityBox();
}

// Changes only the flags, so the control moves at the next anchoring. The outside bits are kept.
void ControlBase::SetAnchor(const char* text)
{
    m_uLayoutFlags &= ~(kAnchorCentreX | kAnchorRight | kAnchorCentreY | kAnchorBottom);
    m_uLayoutFlags |= LoadAnchorFlags(text);
}
} // namespace KilnUI
