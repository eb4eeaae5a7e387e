/*
 * Marks the plots of national parks in the grid and gives each visited park plot a sprite. The
 * walk asks the park source about every plot of the map, so a park's plots are marked again from
 * each of its members, with the same result. The state must be loaded first, since the walk takes
 * its size from there.
 */
#include "Graphics/WorldView/StrategicView/StrategicViewParks.h"

#include "Graphics/WorldView/StrategicView/StrategicViewState.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewSpriteConsumer.h"
#include "Graphics/WorldView/StrategicView/Grid/StrategicViewCellGeometry.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"

namespace StrategicView
{
namespace
{
constexpr const char16_t* kStrategicViewLog = u"StrategicView.log";
constexpr char kForestName[] = "NationalForest";
// sizeof counts the closing zero, so 15 - 1 = 14 characters are hashed.
constexpr uint32_t kForestHash = Platform::HashBytesFNV1aConstexpr(kForestName, sizeof kForestName - 1);
// The grid's area layer of national parks.
constexpr int32_t kParkAreaLayer = 2;
} // namespace

const StrategicViewSpriteDef* StrategicView_FindParkSprite(const StrategicViewSpriteConsumer& art)
{
    // The first definition with this hash decides: if it is not drawn, the result is null and
    // later ones are not tried.
    for (const StrategicViewSpriteDef& definition : art.Definitions(kSpritePark))
        if (definition.nameHash == kForestHash)
            return definition.render ? &definition : nullptr;
    return nullptr;
}

void StrategicView_PlaceNationalParks(StrategicViewState& state, IStrategicViewParkSource* parks,
                                      const StrategicViewSpriteDef* forest)
{
    if (state.IsDisabled() || !parks)
        return;
    const int32_t width = state.GetMapWidth();
    const int32_t height = state.GetMapHeight();
    // Widened before multiplying, so a large width and height cannot overflow 32 bits.
    const int64_t plotCount = int64_t{width} * height;
    StrategicViewCellGrid& grid = state.GetGrid();
    SpriteList& list = state.GetSprites().List(kListPark);
    uint32_t listsCut = 0;
    uint32_t plotsOutside = 0;
    std::vector<int32_t> plots;
    for (int32_t x = 0; x < width; ++x)
    {
        for (int32_t y = 0; y < height; ++y)
        {
            plots.clear();
            if (!parks->GetParkPlots(x, y, plots))
                continue;
            if (plots.size() > kParkPlotLimit)
            {
                ++listsCut;
                plots.resize(kParkPlotLimit);
            }
            for (const int32_t index : plots)
            {
                if (index < 0 || index >= plotCount)
                {
                    ++plotsOutside;
                    continue;
                }
                // Plot indices run row by row: with a width of 10, index 23 is x = 3, y = 2.
                grid.SetPlotArea(kParkAreaLayer, MakePlotKey(index % width, index / width), 0);
            }
            // Tested after the marking, so the areas are set even without forest art.
            if (!forest)
                continue;
            const uint64_t key = StrategicView_SpritePlotCode(x, y);
            const uint64_t sortKey = StrategicView_SpriteSortKey(x, y, height, kLayerPark, 0);
            // A sprite under this key stops the append only when its sort key matches too, so
            // placing the parks again does not double an unchanged sprite.
            const SpriteRecord* existing = list.FindByKey(key);
            if (existing && existing->sortKey == sortKey)
                continue;
            SpriteRecord record;
            record.placement = StrategicView_PlotCentre(x, y, state.GetCubeToWorld());
            record.key = key;
            record.sortKey = sortKey;
            record.state = 2;
            record.art = forest;
            record.flags = kSpriteDirty;
            record.artName = forest->nameHash;
            list.Append(record);
        }
    }
    // The counts are per visited plot, not per park: a park of 40 plots, listed in full at each of
    // them, adds 40 cut lists.
    if (listsCut != 0 || plotsOutside != 0)
        Platform::LogLinePrintf(kStrategicViewLog,
                                " Strategic view: national parks: %u plot lists cut to %u, %u plots outside the "
                                "map skipped\r\n",
                                listsCut, kParkPlotLimit, plotsOutside);
}
} // namespace StrategicView
