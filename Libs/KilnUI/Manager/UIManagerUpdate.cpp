// The UI manager's frame update and its periodic reports to the UI log.
#include "KilnUI/Manager/UIManager.h"

#include "KilnUI/Context.h"
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Core/ControlPass.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Managers/ToolTipManager.h"
#include "Platform/Log.h"
#include "Platform/StandInTrace.h"
#include "Platform/Time.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace KilnUI
{
namespace
{
constexpr float kPartialReportSeconds = 300.0f;
constexpr float kFullReportSeconds = 900.0f;
} // namespace

void KilnUI_UIManager::PublishEvents()
{
    UIEventSystem::Publish();
}

void KilnUI_UIManager::PublishFrameGlobalsUpdated()
{
    Events::Raise<UIEvent::FrameGlobalsUpdated>();
}

bool KilnUI_UIManager::GetIconIndexByName(const char*, size_t, uint32_t& index) const
{
    index = 0;
    return true;
}

bool KilnUI_UIManager::GetIconIndexByName(const char* name, uint32_t& index) const
{
    return GetIconIndexByName(name, name ? std::strlen(name) : 0, index);
}

void KilnUI_UIManager::WriteReportHeader(const char* kind)
{
    char line[96];
    std::snprintf(line, sizeof(line), "[%lld] (%s) ===============================\r\n",
                  static_cast<long long>(Platform::GetSystemTimeMs(true, true)), kind);
    Platform::LogWrite(u"UserInterface.log", line);
}

// Runs the frame in a fixed order: events, timed reports, pending modal pops, then global
// controls, modals, popup, roots and tooltips. Events go out first, so what their handlers change
// is seen by the updates of the same frame.
void KilnUI_UIManager::Update(float frameTime)
{
    Platform::StandInTrace::Record("UIManager", "Update");
    TypeExposures::BeginReportFrame();
    if (!(flags & kFlagMouseInput) && m_pNumpadContext)
        m_pNumpadContext->Update(frameTime);
    PublishEvents();

    // The timers stand still while the flag is clear, so the wait goes on from where it stopped.
    if (flags & kFlagLogMemory)
    {
        m_fPartialReportTimer -= frameTime;
        if (m_fPartialReportTimer <= 0.0f)
        {
            // Adding the period rather than setting it carries the overshoot over: a timer at -0.5
            // restarts at 299.5, so the reports do not drift later.
            m_fPartialReportTimer += kPartialReportSeconds;
            WriteReportHeader("auto-partial");
            WriteAllocationReport();
        }
        m_fFullReportTimer -= frameTime;
        if (m_fFullReportTimer <= 0.0f)
        {
            m_fFullReportTimer += kFullReportSeconds;
            WriteReportHeader("auto-full");
            WriteAllocationReport();
            WriteControlReport();
        }
    }

    // Controls destroyed by callbacks during the update keep their memory until it ends.
    ControlPassScope pass;
    // Queued pops take effect here, before the modals update. A control no longer on the stack is
    // skipped, and one entry removes one occurrence, so a control pushed twice needs two pops.
    for (ControlBase* control : m_PendingModalPops)
    {
        auto found = std::find(m_ModalStack.begin(), m_ModalStack.end(), control);
        if (found != m_ModalStack.end())
            m_ModalStack.erase(found);
    }
    m_PendingModalPops.clear();

    // By index: an update may register further controls.
    for (size_t i = 0; i < m_GlobalUpdate.size(); ++i)
        m_GlobalUpdate[i]->Update(frameTime);

    // Hidden modals stay on the stack without being updated. Indexing keeps the loop valid if an
    // update pushes another modal.
    for (size_t i = 0; i < m_ModalStack.size(); ++i)
        if (!m_ModalStack[i]->IsHidden())
            m_ModalStack[i]->Update(frameTime);

    if (ContextBase* popup = GetCurrentPopup())
        if (!IsPopupQueueDisabled())
            popup->Update(frameTime);

    // The lock covers the whole walk, so the roots' updates run with it held.
    GetLock();
    for (size_t i = 0; i < m_roots.size(); ++i)
        if (!m_roots[i]->IsHidden())
            m_roots[i]->Update(frameTime);
    ReleaseLock();
    if (m_pToolTips)
        m_pToolTips->Update(frameTime);
    HoverResend(frameTime);
    if (m_pWorldCursorAnim)
        m_pWorldCursorAnim->Update(frameTime);
}
} // namespace KilnUI
