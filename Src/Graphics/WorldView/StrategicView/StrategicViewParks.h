#pragma once
// National parks at load: every plot the game reports as part of a park gets its park area
// layer set and one "NationalForest" sprite.
#include <cstdint>
#include <vector>

namespace StrategicView
{
class StrategicViewState;
class StrategicViewSpriteConsumer;
struct StrategicViewSpriteDef;

// The game's national-park interface as the load reads it.
class IStrategicViewParkSource
{
public:
    // The plot indices of the park at (x, y) into plots; false when no park is there.
    virtual bool GetParkPlots(int32_t x, int32_t y, std::vector<int32_t>& plots) = 0;

protected:
    ~IStrategicViewParkSource() = default;
};

// Plots of one park marked from one visited plot.
inline constexpr uint32_t kParkPlotLimit = 32;

// The park list's "NationalForest" definition when it is drawn, else null.
const StrategicViewSpriteDef* StrategicView_FindParkSprite(const StrategicViewSpriteConsumer& art);

// Columns west to east, each from y = 0 up. A park's first kParkPlotLimit plots have their area
// layer set to 0; plots outside the map are skipped. The visited plot gets a park sprite (state
// 2, seen whatever the visibility) unless it has one; none without forest art. Lists cut at the
// limit and plots skipped are counted in one log line. No source: nothing placed.
void StrategicView_PlaceNationalParks(StrategicViewState& state, IStrategicViewParkSource* parks,
                                      const StrategicViewSpriteDef* forest);
} // namespace StrategicView
