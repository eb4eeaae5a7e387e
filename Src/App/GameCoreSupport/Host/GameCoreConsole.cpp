// The controller's debug console commands.
#include "App/GameCoreSupport/Host/GameCoreController.h"

#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "GameCore/GameContext.h"
#include "KilnUI/Managers/UILog.h"

#include <strings.h>

// Matches a console line, ignoring case, against three fixed commands and prints the help or
// changes the local player's view of the whole map. Other text, extra spaces included, does
// nothing. Both map commands run through RevealAllPlots and differ only in whether the plots stay
// visible.
void GameCoreController::OnConsoleInput(const char* line)
{
    if (!line)
        return;
    if (strcasecmp(line, "help") == 0)
    {
        static constexpr const char* kHelp[] = {
            "----------------------------------------------------------------------",
            "GameCoreController CONSOLE COMMANDS",
            "----------------------------------------------------------------------",
            "   explore all -- mark all terrain as explored.\n",
            "   reveal all -- mark all terrain as revealed.\n",
        };
        for (const char* text : kHelp)
            KilnUI::UILogF(nullptr, "%s", text);
    }
    else if (strcasecmp(line, "reveal all") == 0)
    {
        RevealAllPlots(false);
    }
    else if (strcasecmp(line, "explore all") == 0)
    {
        RevealAllPlots(true);
    }
}

void GameCoreController::RevealAllPlots(bool exploreOnly)
{
    // The visibility data is changed from this thread, so an update in flight must end first.
    WaitForGameCoreIdle();
    if (!m_pContext)
        return;
    GameCore::IVisibility* visibility = m_pContext->GetVisibility();
    if (!visibility)
        return;
    // An observer's view is used when there is no local player, but the general observer id and no
    // player at all change nothing.
    int32_t player = m_pContext->GetLocalPlayerId();
    if (player == GameCore::kNoPlayer)
        player = m_pContext->GetLocalObserverId();
    if (player != GameCore::kNoPlayer && player != GameCore::kObserverPlayer)
    {
        const int32_t plots = static_cast<int32_t>(GameCore::GetPlotCount());
        for (int32_t plot = 0; plot < plots; ++plot)
        {
            visibility->ChangeVisibility(player, plot, 1);
            // Seen once, then hidden again: the plot stays explored but not visible.
            if (exploreOnly)
                visibility->ChangeVisibility(player, plot, -1);
        }
    }
    // Reached on the path that changed nothing too, so the interface obtained above is given back
    // either way.
    visibility->Release();
}
