// The modal stack and the popup queue of the UI manager. A pushed control alone receives input
// until it is popped; popped controls stay on the stack, hidden, until the next Update. Popup
// contexts are queued by priority, and only the head is shown.
#include "KilnUI/Manager/UIManager.h"

#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Core/ControlBase.h"
#include "Platform/StandInTrace.h"

#include <algorithm>

namespace KilnUI
{
namespace
{
constexpr uint32_t kHeadPriority = 9999;  // goes to the head with the head's priority
constexpr uint32_t kZeroPriority = 10000; // counts as 0
} // namespace

void KilnUI_UIManager::PushModal(ControlBase* control, bool flag)
{
    (void)flag;
    if (!control)
        return;
    // A push cancels a pending pop.
    m_PendingModalPops.erase(std::remove(m_PendingModalPops.begin(), m_PendingModalPops.end(), control),
                             m_PendingModalPops.end());
    control->SetFlags(ControlBase::SKIPPED | ControlBase::MODAL);
    m_ModalStack.push_back(control);
    // The control and its hidden ancestors are shown, up to its context.
    for (ControlBase* walk = control; walk; walk = walk->GetParent())
    {
        if (walk != control)
        {
            const uint8_t type = walk->GetType();
            if (type == ControlBase::TYPE_CONTEXT || type == ControlBase::TYPE_LUA_CONTEXT)
                break;
        }
        if (walk->IsHidden())
            walk->SetHide(false);
    }
}

void KilnUI_UIManager::PopModal(ControlBase* control)
{
    if (!control)
        return;
    if (std::find(m_PendingModalPops.begin(), m_PendingModalPops.end(), control) != m_PendingModalPops.end())
        return;
    // Only controls on the stack are queued for removal: a pop of another control must not use
    // up the quota and leave a real modal on the stack for good.
    const bool onStack = std::find(m_ModalStack.begin(), m_ModalStack.end(), control) != m_ModalStack.end();
    if (onStack)
    {
        if (m_PendingModalPops.size() >= m_ModalStack.size())
            return;
        m_PendingModalPops.push_back(control);
    }
    control->SetFlags(ControlBase::HIDDEN);
    if (ContextBase* context = ContextBase::Cast(control))
        context->CallHideHandler();
    control->ClearFlags(ControlBase::SKIPPED | ControlBase::MODAL);
}

bool KilnUI_UIManager::IsModal(ControlBase* control)
{
    return control && std::find(m_ModalStack.begin(), m_ModalStack.end(), control) != m_ModalStack.end();
}

bool KilnUI_UIManager::IsTopModal(ControlBase* control)
{
    return !m_ModalStack.empty() && m_ModalStack.back() == control;
}

ContextBase* KilnUI_UIManager::GetCurrentPopup() const
{
    return m_bHasCurrentPopup && !m_PopupQueue.empty() ? m_PopupQueue.front().context : nullptr;
}

uint32_t KilnUI_UIManager::GetPopupPriority(const ContextBase* context) const
{
    for (const PopupEntry& entry : m_PopupQueue)
        if (entry.context == context)
            return entry.priority;
    return 0;
}

void KilnUI_UIManager::ShowPopupHead()
{
    m_bHasCurrentPopup = true;
    ContextBase* head = m_PopupQueue.front().context;
    head->SetFlags(ControlBase::SKIPPED);
    head->SetHide(false);
}

void KilnUI_UIManager::QueuePopup(ContextBase* context, uint32_t priority)
{
    if (!context)
        return;
    uint32_t effective = priority;
    size_t insertAt = 0;
    if (priority == kHeadPriority)
    {
        effective = m_PopupQueue.empty() ? 0 : m_PopupQueue.front().priority;
    }
    else
    {
        if (priority == kZeroPriority)
            effective = 0;
        insertAt = m_PopupQueue.size();
        for (size_t i = 0; i < m_PopupQueue.size(); ++i)
        {
            // Re-queuing never lowers a popup's priority.
            if (m_PopupQueue[i].context == context && effective < m_PopupQueue[i].priority)
                return;
            if (m_PopupQueue[i].priority <= effective)
            {
                insertAt = i;
                break;
            }
        }
    }
    ContextBase* previous = GetCurrentPopup();
    context->SetFlags(ContextBase::IN_POPUP_QUEUE);
    m_PopupQueue.insert(m_PopupQueue.begin() + static_cast<std::ptrdiff_t>(insertAt), PopupEntry{context, effective});
    if (insertAt == 0)
    {
        if (previous)
        {
            previous->ClearFlags(ControlBase::SKIPPED);
            previous->SetHide(true);
        }
        ShowPopupHead();
    }
    // A popup is queued once: drop its old entry (after the new one).
    for (size_t i = 0; i < m_PopupQueue.size(); ++i)
    {
        if (i != insertAt && m_PopupQueue[i].context == context)
        {
            m_PopupQueue.erase(m_PopupQueue.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
}

void KilnUI_UIManager::DequeuePopup(ContextBase* context)
{
    if (!context)
        return;
    auto found = std::find_if(m_PopupQueue.begin(), m_PopupQueue.end(),
                              [context](const PopupEntry& entry) { return entry.context == context; });
    if (found != m_PopupQueue.end())
    {
        context->ClearFlags(ContextBase::IN_POPUP_QUEUE);
        if (found == m_PopupQueue.begin() && m_bHasCurrentPopup)
            m_bHasCurrentPopup = false;
        context->ClearFlags(ControlBase::SKIPPED);
        context->SetHide(true);
        // The hide handler may have changed the queue: look the entry up again.
        found = std::find_if(m_PopupQueue.begin(), m_PopupQueue.end(),
                             [context](const PopupEntry& entry) { return entry.context == context; });
        if (found != m_PopupQueue.end())
            m_PopupQueue.erase(found);
    }
    if (!m_bHasCurrentPopup && !m_PopupQueue.empty())
        ShowPopupHead();
}

bool KilnUI_UIManager::IsInPopupQueue(ContextBase* context)
{
    return context && std::any_of(m_PopupQueue.begin(), m_PopupQueue.end(),
                                  [context](const PopupEntry& entry) { return entry.context == context; });
}

void KilnUI_UIManager::PopAllInterrupts()
{
    Platform::StandInTrace::Record("UIManager", "PopAllInterrupts");
    // A copy: an exit callback may change the list.
    const std::vector<ControlBase*> over = m_MouseOver;
    m_MouseOver.clear();
    for (ControlBase* control : over)
        if (control)
            control->LostMouseOver();
    m_MouseOver.clear();
    m_ModalStack.clear();
    m_PendingModalPops.clear();
    ContextBase* current = GetCurrentPopup();
    m_bHasCurrentPopup = false;
    m_PopupQueue.clear();
    if (current)
    {
        current->ClearFlags(ControlBase::SKIPPED);
        current->SetHide(true);
    }
}

} // namespace KilnUI
