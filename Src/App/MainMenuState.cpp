#include "App/MainMenuState.h"

#include "App/Vlq6App.h"

namespace App
{
void MainMenuState::Begin()
{
    WriteProfileMark("MainMenuState", "Begin");
    m_App.ApplyUserOptions();
    ViewState::Begin();
}

void MainMenuState::End()
{
    WriteProfileMark("MainMenuState", "End");
}
} // namespace App
