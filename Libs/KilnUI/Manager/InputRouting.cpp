// Input routing of the UI manager: the keyboard focus, the pointer state and the walk that
// offers a translated record to the UI, in a fixed order: pre-processors, touch and the drag
// focus, the number pad, the top modal, the tutorial, the current popup, the root contexts
// oldest first, then the mouse-over update and the post-processors.
#include "KilnUI/Manager/UIManager.h"

#include "KilnUI/Context.h"
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Controls/EditBox/EditBoxControl.h"
#include "KilnUI/Core/ControlPass.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Input/KeyState.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Managers/DebugContext.h"
#include "KilnUI/Managers/ToolTipManager.h"
#include "KilnUI/Managers/TouchManager.h"
#include "Platform/NumberConversion.h"

#include <algorithm>

namespace KilnUI
{
namespace
{
constexpr uint8_t kMouseMove = 12;
constexpr uint8_t kPointerUpdate = 28;
constexpr uint8_t kPointerDown = 29;
constexpr uint8_t kPointerUp = 30;
constexpr float kHoverResendSeconds = 0.4f;

bool Contains(const std::vector<ControlBase*>& list, const ControlBase* control)
{
    return std::find(list.begin(), list.end(), control) != list.end();
}

// By index, so a processor may remove itself; the first that takes the input wins.
bool OfferTo(const std::vector<KilnUI_UIManager::InputDelegate>& list, const InputStruct& input)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        const KilnUI_UIManager::InputDelegate processor = list[i];
        if (processor && processor(input))
            return true;
    }
    return false;
}

void Unlink(std::vector<KilnUI_UIManager::InputDelegate>& list, const KilnUI_UIManager::InputDelegate& processor)
{
    list.erase(std::remove(list.begin(), list.end(), processor), list.end());
}
} // namespace

bool KilnUI_UIManager::ProcessInput(const InputStruct& input)
{
    // Controls destroyed by callbacks during the walk keep their memory until it ends.
    ControlPassScope pass;
    if (OfferTo(m_PreProcessors, input))
        return true;

    const uint8_t type = input.m_uMessageType;
    bool taken = false;
    if (type == kPointerUpdate || type == kPointerDown || type == kPointerUp)
    {
        if (m_pTouch)
        {
            if (type == kPointerUpdate)
                m_pTouch->OnTouchMove(input.GetTouchID(), input.GetX(), input.GetY());
            else if (type == kPointerDown)
                m_pTouch->OnTouchDown(input.GetTouchID(), input.GetX(), input.GetY());
            else
                m_pTouch->OnTouchUp(input.GetTouchID());
            taken = m_pTouch->ProcessInput(input);
        }
        if (type == kPointerDown && m_pKeyboardFocus)
            m_pKeyboardFocus->TestDropFocus();
        if (m_pDragFocus)
            taken = m_pDragFocus->ProcessInput(input, ControlBase::NO_OFFSET);
    }

    if (m_pKeyboardFocus && m_pNumpadContext && !m_pNumpadContext->IsHidden())
        taken = m_pNumpadContext->ProcessInput(input, ControlBase::NO_OFFSET);

    bool goOn = !taken;
    if (!m_ModalStack.empty() && !taken)
    {
        ControlBase* top = m_ModalStack.back();
        if (top->IsHidden())
        {
            goOn = true;
        }
        else
        {
            taken = top->ProcessInput(input, ControlBase::NO_OFFSET);
            // The top may be gone now (destroyed by its own handler): read it again.
            top = m_ModalStack.empty() ? nullptr : m_ModalStack.back();
            goOn = !taken && top && (top->GetMouseFlags() & ContextBase::MODAL_PASSES_INPUT);
        }
    }

    if (goOn)
    {
        TutorialManager* tutorial = GetTutorialManager().IsActive() ? &GetTutorialManager() : nullptr;
        ContextBase* popup = GetCurrentPopup();
        if (tutorial && tutorial->ProcessInput(input))
        {
            taken = true;
        }
        else if (popup && !popup->IsHidden() && !IsPopupQueueDisabled())
        {
            taken = popup->ProcessInput(input, ControlBase::NO_OFFSET);
        }
        else
        {
            ScopedUILock lock;
            // Oldest first (the list keeps the newest at the front). By index and re-checked
            // after every call: a handler may add or remove roots.
            for (size_t i = m_roots.size(); i > 0; --i)
            {
                if (i > m_roots.size())
                {
                    i = m_roots.size() + 1;
                    continue;
                }
                ContextBase* root = m_roots[i - 1];
                if (root && !root->IsHidden() && root->ProcessInput(input, ControlBase::NO_OFFSET))
                {
                    taken = true;
                    break;
                }
            }
        }
    }

    if (type == kMouseMove || type == kPointerUpdate)
    {
        // Both lists are checked again before each call: a callback may destroy controls,
        // which leave the lists at once.
        const std::vector<ControlBase*> losing = m_MouseOver;
        for (ControlBase* control : losing)
            if (Contains(m_MouseOver, control) && !Contains(m_MouseOverRequests, control))
                control->LostMouseOver();
        const std::vector<ControlBase*> gaining = m_MouseOverRequests;
        for (ControlBase* control : gaining)
            if (Contains(m_MouseOverRequests, control) && !Contains(m_MouseOver, control))
                control->GrantedMouseOver();
        m_MouseOver.swap(m_MouseOverRequests);
        m_MouseOverRequests.clear();

        const bool world = !taken;
        if (world != GetMouseOverWorld())
        {
            UIEvent::UIE_MouseOverWorldData data{world ? 1u : 0u};
            Events::Raise<UIEvent::MouseOverWorld>(data);
            SetFlag(kFlagMouseOverWorld, world);
        }
        if (m_pToolTips)
        {
            // Pointer updates show the tooltip only while the touch point is valid for one.
            const bool touchValid = m_pTouch && m_pTouch->IsInGesture(TouchManager::kToolTipValid);
            m_pToolTips->ProcessInput(type == kMouseMove || !m_pTouch ? m_Mouse.position : m_pTouch->GetToolTipPoint());
            ControlBase* root = m_pToolTips->GetRoot();
            if (root && (type == kMouseMove || touchValid))
                root->ClearFlags(ControlBase::SKIPPED);
            else if (root)
                root->SetFlags(ControlBase::SKIPPED);
        }
    }

    if (type == kPointerUp && (!m_pTouch || m_pTouch->GetTouchPointCount() == 0))
        SetMousePos(0.0f, 0.0f);

    if (taken)
        return true;
    if (OfferTo(m_PostProcessors, input))
        return true;
    // The console's answer does not change what the caller hears.
    if (m_pDebugContext)
        m_pDebugContext->FilterInput(input);
    return false;
}

void KilnUI_UIManager::AddInputPreProcessor(InputDelegate processor)
{
    m_PreProcessors.push_back(processor);
}

void KilnUI_UIManager::RemoveInputPreProcessor(InputDelegate processor)
{
    Unlink(m_PreProcessors, processor);
}

void KilnUI_UIManager::AddInputPostProcessor(InputDelegate processor)
{
    m_PostProcessors.push_back(processor);
}

void KilnUI_UIManager::RemoveInputPostProcessor(InputDelegate processor)
{
    Unlink(m_PostProcessors, processor);
}

void KilnUI_UIManager::RequestMouseOver(ControlBase* control)
{
    if (control && (control->GetMouseFlags() & ControlBase::MOUSE_NEEDS_MOUSE_OVER))
        m_MouseOverRequests.push_back(control);
}

void KilnUI_UIManager::RemoveMouseOver(ControlBase* control)
{
    if (!control)
        return;
    auto found = std::find(m_MouseOver.begin(), m_MouseOver.end(), control);
    if (found != m_MouseOver.end())
        m_MouseOver.erase(found);
}

void KilnUI_UIManager::HoverResend(float frameTime)
{
    m_fResendTimer += frameTime;
    if (m_fResendTimer < kHoverResendSeconds)
        return;
    m_fResendTimer = 0.0f;
    // The position is kept at every check, so a pointer that moved and then rests is re-sent
    // again (kept only at a re-send, one move would end the re-sends for good).
    const ZhqVector2 moved = m_Mouse.position - m_LastResendPosition;
    m_LastResendPosition = m_Mouse.position;
    if (moved.x * moved.x + moved.y * moved.y >= 1.0f || !(flags & kFlagMouseInput))
        return;
    uint8_t buttons = GetMouseButtonBits() | InputStruct::kHoverResend;
    AddModifierBits(buttons);
    InputStruct input =
        InputStruct::Pointer(kMouseMove, static_cast<int16_t>(Platform::WrapToInt32(m_Mouse.position.x)),
                             static_cast<int16_t>(Platform::WrapToInt32(m_Mouse.position.y)), buttons);
    // Kept as scripts see it: the normalized pair truncated to whole numbers.
    input.m_fNormalizedX = static_cast<float>(Platform::WrapToInt32(m_Mouse.normalized.x));
    input.m_fNormalizedY = static_cast<float>(Platform::WrapToInt32(m_Mouse.normalized.y));
    if (m_pDragFocus)
        m_pDragFocus->ProcessInput(input, ControlBase::NO_OFFSET);
    else
        ProcessInput(input);
}

void KilnUI_UIManager::SetKeyboardFocus(EditBoxControl* control)
{
    EditBoxControl* old = m_pKeyboardFocus;
    if (old == control)
        return;
    m_pKeyboardFocus = control;
    if (old)
        old->LostFocus();
}

void KilnUI_UIManager::SetMousePos(float x, float y)
{
    m_Mouse.position = ZhqVector2(x, y);
}

void KilnUI_UIManager::MoveMouseTo(const ZhqVector2& position)
{
    const ZhqVector2 old = m_Mouse.position;
    const ZhqVector2 oldNormalized = m_Mouse.normalized;
    m_Mouse.delta = old - position;
    m_Mouse.lastPosition = old;
    m_Mouse.position = position;
    // Before the first screen size there is no UI size to divide by.
    const ZhqVector2 size = m_Screen.GetScreenSizeF();
    m_Mouse.normalized =
        ZhqVector2(size.x != 0.0f ? position.x / size.x : 0.0f, size.y != 0.0f ? position.y / size.y : 0.0f);
    m_Mouse.normalizedDelta = m_Mouse.normalized - oldNormalized;
}
} // namespace KilnUI
