#include "App/StartupState.h"

#include "App/Vlq6App.h"
#include "Events/Events_Base.h"

namespace App
{
StartupState::~StartupState()
{
    Unsubscribe();
}

void StartupState::Begin()
{
    WriteProfileMark("StartupState", "Begin");
    if (!m_bSubscribed)
    {
        Events::Subscribe<LocalMachineEvent::UserAcceptsEULA, &StartupState::OnUserAcceptsEULA>(this);
        Events::Subscribe<LocalMachineEvent::UserRequestClose, &StartupState::OnUserRequestClose>(this);
        m_bSubscribed = true;
    }
    ViewState::Begin();
}

void StartupState::End()
{
    Unsubscribe();
    WriteProfileMark("StartupState", "End");
}

void StartupState::Unsubscribe()
{
    if (!m_bSubscribed)
        return;
    Events::Unsubscribe<LocalMachineEvent::UserAcceptsEULA>(
        Events::ListenerDelegate::Bind<&StartupState::OnUserAcceptsEULA>(this));
    Events::Unsubscribe<LocalMachineEvent::UserRequestClose>(
        Events::ListenerDelegate::Bind<&StartupState::OnUserRequestClose>(this));
    m_bSubscribed = false;
}

void StartupState::OnUserAcceptsEULA(const void* data)
{
    (void)data;
    // Several acceptances may arrive before the switch; one move is enough.
    if (m_App.GetCurrentState() != this || m_App.GetPendingState() != nullptr)
        return;
    m_App.GoToMainMenu();
    m_App.SaveAppOptions();
}

void StartupState::OnUserRequestClose(const void* data)
{
    (void)data;
    Events::Queue<LocalMachineEvent::UserConfirmedClose>();
}
} // namespace App
