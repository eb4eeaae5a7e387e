#pragma once
// What the strategic view's event handlers ask of the running game: the local player's view of
// a plot (the plot visibility map), whether a player exists, whether an owner stays off the
// flat map, and where a type the art does not know is reported. One object for the run.
#include "Graphics/WorldView/StrategicView/Events/StrategicViewEvents.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace App
{
class StrategicViewEventGameOfGame final : public StrategicView::IStrategicViewEventGame
{
public:
    static StrategicViewEventGameOfGame& Get();

    bool GetLocalVisibility(int32_t x, int32_t y, int32_t& visibility) override;
    bool HasPlayer(int32_t player) override;
    bool GetPlayerEra(int32_t player, int32_t& era) override;
    bool IsPlayerExcluded(int32_t player) override;
    void ReportMissingType(int32_t kind, int32_t type) override;

    // The gameplay library has no exclusion query: no owner is excluded unless set here.
    void SetExcludedPlayers(std::vector<int32_t> players) { m_Excluded = std::move(players); }
    // A game's end: exclusions and the types already reported are forgotten.
    void EndGame();

private:
    std::vector<int32_t> m_Excluded;
    std::vector<std::pair<int32_t, int32_t>> m_Reported;
};
} // namespace App
