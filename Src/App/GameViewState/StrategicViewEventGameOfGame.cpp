/*
 * Answers the strategic view's questions about plots and players from live game state, and keeps
 * two small lists of its own: excluded players and types already reported. Lookups that can fail
 * return false and leave the output argument untouched, so a caller has to check the result. Both
 * lists last until EndGame; without that call the next game would inherit them.
 */
#include "App/GameViewState/StrategicViewEventGameOfGame.h"

#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/GameCoreSupport.h"
#include "GameCore/GameContext.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Platform/Log.h"

#include <algorithm>

namespace App
{
StrategicViewEventGameOfGame& StrategicViewEventGameOfGame::Get()
{
    static StrategicViewEventGameOfGame s_Game;
    return s_Game;
}

bool StrategicViewEventGameOfGame::GetLocalVisibility(int32_t x, int32_t y, int32_t& visibility)
{
    if (GameCore::GetLocalPlayerOrObserverID() < 0)
        return false;
    // The visibility map holds the local player's view of every plot.
    const PlotVisibilityMap& map = PlotVisibilityMap::Get();
    const uint8_t* states = map.GetStates();
    if (!states || !map.Contains(x, y))
        return false;
    const uint8_t seen = states[size_t(x) + size_t(map.GetWidth()) * size_t(y)] & PlotVisibilityMap::kStateMask;
    // States of 2 and above fold into 2, so a caller sees only 0, 1 or 2.
    visibility = seen >= 2 ? 2 : seen;
    return true;
}

bool StrategicViewEventGameOfGame::HasPlayer(int32_t player)
{
    GameCore::IPlayers* players = GameCore::GetPlayersInterface();
    return players && player >= 0 && players->HasPlayer(player);
}

bool StrategicViewEventGameOfGame::GetPlayerEra(int32_t player, int32_t& era)
{
    GameCore::IPlayer* found = player >= 0 ? GameCore::GetPlayer(player) : nullptr;
    if (!found)
        return false;
    era = found->GetTypeIndex();
    // The value is copied out first, because found must not be used after its Release.
    found->Release();
    return true;
}

bool StrategicViewEventGameOfGame::IsPlayerExcluded(int32_t player)
{
    return std::find(m_Excluded.begin(), m_Excluded.end(), player) != m_Excluded.end();
}

void StrategicViewEventGameOfGame::ReportMissingType(int32_t kind, int32_t type)
{
    // Every event of the type asks: one line per kind and type and game.
    const std::pair<int32_t, int32_t> key{kind, type};
    if (std::find(m_Reported.begin(), m_Reported.end(), key) != m_Reported.end())
        return;
    m_Reported.push_back(key);
    Platform::LogPrintf(u"ArtDef.log", " Strategic view: type %d of kind %d has no strategic art.\r\n", type, kind);
}

void StrategicViewEventGameOfGame::EndGame()
{
    m_Excluded = {};
    m_Reported = {};
}
} // namespace App
