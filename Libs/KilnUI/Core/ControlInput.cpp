// Control input: the walk over the children, hit tests, mouse consumption and focus search.
#include "KilnUI/Context.h"
#include "KilnUI/Core/ChildList.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Core/ControlPass.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/ToolTipManager.h"
#include "KilnUI/Managers/TouchManager.h"
#include "LuaSystem/LuaLock.h"
#include "LuaVM/LuaVM.h"

namespace KilnUI
{
namespace
{
ZhqVector2 PointerPosition()
{
    const KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    return manager ? manager->GetMouseState().position : ZhqVector2();
}

bool IsButtonType(uint8_t type)
{
    return (type >= 13 && type <= 18) || type == 29;
}
} // namespace

// The children and the tooltip come first, the control's own consumption last, so a child can take
// the input before its parent does. `position` is the origin of the parent, and true ends the walk
// in all the callers above.
bool ControlBase::ProcessInput(const InputStruct& input, const ZhqVector2& position)
{
    if (BaseProcessInput(input, position))
        return true;
    // Destroyed by a callback of the walk: nothing of it is read again.
    if (WasDestroyedInPass(this))
        return true;
    return DoConsumeMouse(static_cast<uint8_t>(input.GetMessageType()), position);
}

// Gives true when a child took the input or when the walk must stop because the tree changed.
// After the children it handles the control's own tooltip and mouse-over request, neither of which
// consumes the input.
bool ControlBase::BaseProcessInput(const InputStruct& input, const ZhqVector2& parentOrigin)
{
    // While a tutorial runs, only highlighted controls and their subtrees react. The marker
    // says the walk is inside one; the control that set it resets it on every way out, so a
    // consumed input cannot leave it set for the next walk.
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    // Null outside tutorial mode, which switches off all the marker steps below.
    TutorialManager* tutorial =
        manager && (manager->flags & KilnUI_UIManager::kFlagTutorialMode) ? &manager->GetTutorialManager() : nullptr;
    // Tells a highlighted control inside another highlighted one from the outermost. For the inner
    // one the guard below holds null, so it leaves the marker set for the rest of the outer
    // subtree.
    const bool wasInside = tutorial && tutorial->insideHighlight;
    if (tutorial && (m_uFlags & TUTORIAL_HIGHLIGHT))
        tutorial->insideHighlight = true;
    struct ResetMarker
    {
        TutorialManager* tutorial;
        // Touches the tutorial manager and nothing of the control, so it may run after a callback
        // has destroyed the control.
        ~ResetMarker()
        {
            if (tutorial)
                tutorial->insideHighlight = false;
        }
    } reset{tutorial && !wasInside ? tutorial : nullptr};

    if (m_pChildren)
    {
        // Anchored offsets are relative to the parent, so they add up on the way down: an origin
        // of 100 and an offset of 10 give the children 110.
        const ZhqVector2 origin(parentOrigin.x + m_AnchoredOffset.x, parentOrigin.y + m_AnchoredOffset.y);
        const uint32_t count = m_pChildren->m_uCount;
        // Runs from the last child to the first, so the child added last is asked first. The count
        // was taken before the loop so that a change made by a handler shows up below.
        for (uint32_t i = count; i-- > 0;)
        {
            ControlBase* child = m_pChildren->m_ppData[i];
            // A hidden or skipped child takes its whole subtree out of the walk.
            if (!child || (child->m_uFlags & (HIDDEN | SKIPPED)))
                continue;
            if (child->ProcessInput(input, origin))
                return true;
            // A handler destroyed this control, or added or removed children: the walk
            // cannot go on safely.
            if (WasDestroyedInPass(this) || !m_pChildren || m_pChildren->m_uCount != count)
                return true;
        }
    }
    // A guard that holds the tutorial means that no control above is highlighted. The children
    // have been walked all the same, because a highlighted control may lie deeper down.
    if (reset.tutorial && !(m_uFlags & TUTORIAL_HIGHLIGHT))
        return false;

    // Only a tooltip or a mouse-over request needs the hit test.
    if (!(m_uFlags & TOOLTIP_ENABLED) && !(m_uMouseFlags & MOUSE_NEEDS_MOUSE_OVER))
        return false;
    // The test uses the manager's current pointer, not a position carried by the input.
    const ZhqVector2 pointer = PointerPosition();
    const bool hit = TestHit(pointer, parentOrigin);
    if (m_uFlags & TOOLTIP_ENABLED)
    {
        // Type 12 is tested at the pointer and type 28 at the touch manager's tooltip point. Both
        // pass on a point relative to the parent's origin, which is what StartRaisingToolTip
        // expects.
        if (hit && input.GetMessageType() == 12)
            StartRaisingToolTip(ZhqVector2(pointer.x - parentOrigin.x, pointer.y - parentOrigin.y));
        else if (input.GetMessageType() == 28)
        {
            const KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
            const TouchManager* touch = manager ? manager->GetTouchManager() : nullptr;
            if (touch && TestHit(touch->GetToolTipPoint(), parentOrigin))
            {
                const ZhqVector2 point = touch->GetToolTipPoint();
                StartRaisingToolTip(ZhqVector2(point.x - parentOrigin.x, point.y - parentOrigin.y));
            }
        }
    }
    // The callback may have destroyed this control.
    if (WasDestroyedInPass(this))
        return true;
    if ((m_uMouseFlags & MOUSE_NEEDS_MOUSE_OVER) && hit)
        if (KilnUI_UIManager* current = KilnUI_UIManager::GetGlobal())
            current->RequestMouseOver(this);
    return false;
}

namespace
{
ToolTipManager* CurrentToolTips()
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    return manager ? manager->GetToolTipManager() : nullptr;
}
} // namespace

// `localPoint` is relative to the parent's origin. The callback gets it relative to the control:
// with the pointer at 120, the origin at 100 and an offset of 15, the point is 20 and the callback
// sees 5.
void ControlBase::StartRaisingToolTip(const ZhqVector2& localPoint)
{
    if (!(m_uFlags & TOOLTIP_ENABLED))
        return;
    if (ToolTipManager* tips = CurrentToolTips())
        tips->RaiseCandidate(this);
    if (!m_MouseOverCallback.HasRef())
        return;
    // The slot is copied because the callback may destroy the control that holds it.
    const Lua::Function callback = m_MouseOverCallback;
    LuaSystem::ScopedLock lock;
    lua_State* state = callback.GetState();
    if (!state || !callback.IsFunction())
        return;
    const Lua::Object self = SelfObject(state);
    callback.Call({Lua::Argument(self), Lua::Argument(static_cast<double>(localPoint.x - m_AnchoredOffset.x)),
                   Lua::Argument(static_cast<double>(localPoint.y - m_AnchoredOffset.y))});
}

// A type wins over the text, and with neither the manager is told nothing. The callback runs in
// all these cases, and last, as it may destroy the control.
void ControlBase::ActivateToolTip()
{
    if (!(m_uFlags & TOOLTIP_ENABLED))
        return;
    if (ToolTipManager* tips = CurrentToolTips())
    {
        const char* text = GetToolTipString();
        if (m_uToolTipType != 0)
            tips->SelectType(m_uToolTipType);
        else if (text && *text)
            tips->SetToolTipString(text);
    }
    CallWithSelf(m_ToolTipCallback);
}

void ControlBase::RefreshToolTip()
{
    if (ToolTipManager* tips = CurrentToolTips())
        tips->RefreshControl(this);
}

// Both edges count, hence the 1 taken off: a width of 10 at 100 covers 100 to 109. A size of zero
// is never hit.
bool ControlBase::TestHit(const ZhqVector2& point, const ZhqVector2& position)
{
    const float left = position.x + m_AnchoredOffset.x;
    const float top = position.y + m_AnchoredOffset.y;
    return left <= point.x && point.x <= left + m_Size.x - 1.0f && top <= point.y && point.y <= top + m_Size.y - 1.0f;
}

bool ControlBase::ClipTestHit(const ZhqVector2& point, const ZhqVector2& position, const ZhqVector4& clip)
{
    // The clip holds left, right, top and bottom in that order, and its edges count as inside.
    if (point.x < clip.x || point.x > clip.y || point.y < clip.z || point.y > clip.w)
        return false;
    return TestHit(point, position);
}

bool ControlBase::DoConsumeMouse(uint8_t type, const ZhqVector2& parentOrigin)
{
    // A disabled control consumes nothing itself, but its children have already been asked by
    // ProcessInput.
    if (m_uFlags & DISABLED)
        return false;
    const bool wanted = ((m_uMouseFlags & MOUSE_CONSUME_BUTTON) && IsButtonType(type)) ||
                        ((m_uMouseFlags & MOUSE_CONSUME_MOVE) && (type == 12 || type == 28)) ||
                        ((m_uMouseFlags & MOUSE_CONSUME_WHEEL) && type == 22);
    return wanted && TestHit(PointerPosition(), parentOrigin);
}

// For callers that have done the hit test. Unlike the overload above it does not look at DISABLED,
// and it also takes type 30 with the buttons and type 37 with the wheel.
bool ControlBase::DoConsumeMouse(uint8_t type, bool hit) const
{
    const bool wanted = ((m_uMouseFlags & MOUSE_CONSUME_BUTTON) && (IsButtonType(type) || type == 30)) ||
                        ((m_uMouseFlags & MOUSE_CONSUME_MOVE) && (type == 12 || type == 28)) ||
                        ((m_uMouseFlags & MOUSE_CONSUME_WHEEL) && (type == 22 || type == 37));
    return wanted && hit;
}

// Looks at all the direct children before going deeper, so a focused child is found before a
// focused grandchild. The control itself is not tested.
ControlBase* ControlBase::FindCurrentFocus()
{
    if (!m_pChildren)
        return nullptr;
    for (uint32_t i = 0; m_pChildren && i < m_pChildren->m_uCount; ++i)
    {
        ControlBase* child = m_pChildren->m_ppData[i];
        if (child && child->HasFocus())
            return child;
    }
    for (uint32_t i = 0; m_pChildren && i < m_pChildren->m_uCount; ++i)
    {
        ControlBase* child = m_pChildren->m_ppData[i];
        if (ControlBase* found = child ? child->FindCurrentFocus() : nullptr)
            return found;
    }
    return nullptr;
}

namespace
{
// Finds the stop nearest to `current` in the chosen direction, carrying `best` through the
// recursion. With stops 2, 5 and 9 and `current` 5 it finds 9, or 2 backwards.
void SearchFocus(const ChildList* children, ControlBase*& best, int32_t current, bool backwards)
{
    if (!children)
        return;
    for (uint32_t i = 0; i < children->m_uCount; ++i)
    {
        ControlBase* child = children->m_ppData[i];
        if (!child)
            continue;
        if (!(child->GetFlags() & (ControlBase::DISABLED | ControlBase::HIDDEN)))
        {
            const int32_t stop = child->GetFocusStop();
            // A negative stop means the control takes no part. The strict compares below keep the
            // first control found when two share a stop.
            if (stop >= 0)
            {
                const bool better = backwards ? (stop < current && (!best || stop > best->GetFocusStop()))
                                              : (stop > current && (!best || stop < best->GetFocusStop()));
                if (better)
                    best = child;
            }
        }
        // Outside the test above, so the children of a disabled or hidden control are still
        // searched.
        SearchFocus(child->GetChildList(), best, current, backwards);
    }
}
} // namespace

ControlBase* ControlBase::FindNextFocus(int32_t current, bool backwards)
{
    ControlBase* best = nullptr;
    SearchFocus(m_pChildren, best, current, backwards);
    // Nothing lies further on, so the search wraps round: -1 lets the lowest stop win and the
    // largest int the highest. With stops 2, 5 and 9, going on from 9 gives 2. A lone stop is
    // found again.
    if (!best)
        SearchFocus(m_pChildren, best, backwards ? 0x7FFFFFFF : -1, backwards);
    return best;
}

} // namespace KilnUI

namespace KilnUI
{
namespace
{
// One counter for the program: an enter callback that grants the mouse-over to another
// control (a child, say) must not run a second grant inside the first. Main thread only.
int s_iGrantDepth = 0;

constexpr uint32_t kGroupBits =
    ControlBase::MOUSE_SHOW_ON_OUT | ControlBase::MOUSE_SHOW_ON_OVER | ControlBase::MOUSE_HIDE_ON_OVER;

// The state bit SKIPPED a group member has with the pointer over (or not over) its parent.
bool GroupHidden(uint32_t mouseFlags, bool over)
{
    // This bit decides when several are set. Either of the other two alone hides the control while
    // the pointer is over.
    if (mouseFlags & ControlBase::MOUSE_SHOW_ON_OVER)
        return !over;
    return over;
}
} // namespace

Lua::Object ControlBase::SelfObject(lua_State* state)
{
    // PushSelf leaves the control on top of the stack; the object has to be made from it before
    // the pop restores the stack.
    PushSelf(state);
    Lua::Object self(state, -1);
    lua_pop(state, 1);
    return self;
}

void ControlBase::CallWithSelf(const Lua::Function& slot)
{
    if (!slot.HasRef())
        return;
    // A copy: the callback may destroy this control, and its handles with it.
    const Lua::Function callback = slot;
    LuaSystem::ScopedLock lock;
    lua_State* state = callback.GetState();
    if (!state || !callback.IsFunction())
        return;
    const Lua::Object self = SelfObject(state);
    callback.Call({Lua::Argument(self)});
}

void ControlBase::GrantedMouseOver()
{
    // A nested grant is dropped whole: neither the state bit nor the enter callback happens for
    // that control.
    if (s_iGrantDepth != 0)
        return;
    ++s_iGrantDepth;
    m_uMouseFlags |= MOUSE_HAS_MOUSE_OVER;
    // A disabled control keeps its group as it is, yet still gets the state bit and the callback.
    if (!(m_uFlags & DISABLED))
    {
        if (m_uMouseFlags & kGroupBits)
            SetStateBit(SKIPPED, GroupHidden(m_uMouseFlags, true));
        for (uint32_t i = 0; m_pChildren && i < m_pChildren->m_uCount; ++i)
        {
            ControlBase* child = m_pChildren->m_ppData[i];
            if (child && (child->m_uMouseFlags & kGroupBits))
                child->SetStateBit(SKIPPED, GroupHidden(child->m_uMouseFlags, true));
        }
    }
    // Runs last because it may destroy the control. What follows touches only the counter, which
    // is not a member.
    CallWithSelf(m_MouseEnterCallback);
    --s_iGrantDepth;
}

// Not held back by the grant counter, so a loss can also be handled inside an enter callback.
void ControlBase::LostMouseOver()
{
    m_uMouseFlags &= ~MOUSE_HAS_MOUSE_OVER;
    if (!(m_uFlags & DISABLED))
    {
        if (m_uMouseFlags & kGroupBits)
            SetStateBit(SKIPPED, GroupHidden(m_uMouseFlags, false));
        ShowMouseOverChildren(false);
    }
    CallWithSelf(m_MouseExitCallback);
}

void ControlBase::ShowMouseOverChildren(bool over)
{
    for (uint32_t i = 0; m_pChildren && i < m_pChildren->m_uCount; ++i)
    {
        ControlBase* child = m_pChildren->m_ppData[i];
        if (!child || !(child->m_uMouseFlags & kGroupBits))
            continue;
        // The flags are compared so that the animations restart only for a child whose state
        // really changed when the pointer left, not on each repeated loss.
        const uint32_t before = child->m_uFlags;
        child->SetStateBit(SKIPPED, GroupHidden(child->m_uMouseFlags, over));
        if (!over && child->m_uFlags != before)
            child->BranchResetAnimation();
    }
}

} // namespace KilnUI
