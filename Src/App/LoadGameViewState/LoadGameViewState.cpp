#include "App/LoadGameViewState/LoadGameViewState.h"

#include "App/Vlq6App.h"
#include "AppHost/AppHost.h"
#include "Events/Events_Base.h"

namespace App
{
void LoadGameViewState::Begin()
{
    WriteProfileMark("LoadGameViewState", "Begin");
    m_bReported = false;
    ViewState::Begin();
}

void LoadGameViewState::End()
{
    WriteProfileMark("LoadGameViewState", "End");
    AppHost::SetTickInterval(m_App.m_settings.tickInterval);
}

void LoadGameViewState::Tick(const GameViewFrameInfo& frame)
{
    (void)frame;
    if (m_bReported)
        return;
    if (auto done = Events::Queue<SequenceEvent::LoadGameViewStateDone>())
    {
        done->m_iResult = 0;
        m_bReported = true;
    }
}
} // namespace App
