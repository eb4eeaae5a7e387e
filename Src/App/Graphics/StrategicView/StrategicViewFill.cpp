/*
 * Fills the strategic view's cell grid from the map, plot by plot. A plot's terrain type is
 * translated to a name hash, the hash finds the loaded terrain type, and one of that type's
 * entries is drawn as the variant; rivers, owner and visibility follow. The first plot whose
 * terrain cannot be resolved ends the fill with false, and the plots written before it stay in the
 * grid.
 */
#include "App/Graphics/StrategicView/StrategicViewFill.h"

#include "App/Graphics/StrategicView/StrategicViewState.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTerrainTypes.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTranslateConsumer.h"
#include "Platform/Log.h"

namespace StrategicView
{
namespace
{
constexpr const char16_t* kStrategicViewLog = u"StrategicView.log";
// Indexed by direction; the six bits are distinct, so no two directions share an edge.
constexpr uint32_t kEdgeBitOfDirection[6] = {16, 1, 4, 32, 2, 8};
} // namespace

const uint32_t* StrategicViewLoadedTerrainArt::TranslateTerrain(uint32_t terrainType) const
{
    return m_Translate.FindTerrain(terrainType);
}

const StrategicViewTerrainType* StrategicViewLoadedTerrainArt::FindTerrainType(uint32_t nameHash) const
{
    return m_TerrainTypes.Find(nameHash);
}

uint32_t StrategicView_DirectionToEdgeBit(int32_t direction)
{
    // An out-of-range direction gives 0, which adds no edge when combined with others.
    return direction >= 0 && direction < 6 ? kEdgeBitOfDirection[direction] : 0;
}

int32_t StrategicView_TerrainCategory(uint32_t category)
{
    // Relies on the categories from kTerrainHills to kTerrainOcean being contiguous; a value
    // outside them becomes 0.
    return category >= kTerrainHills && category <= kTerrainOcean ? int32_t(category) : 0;
}

bool StrategicView_FillPlotTerrain(StrategicViewState& state, IStrategicViewMapSource& map,
                                   const IStrategicViewTerrainArt& art)
{
    if (state.IsDisabled())
        return true;
    StrategicViewCellGrid& grid = state.GetGrid();
    const int32_t width = state.GetMapWidth();
    // Rows run from the highest y down, and variants are drawn in this order, so a different walk
    // would hand the draws to other plots.
    for (int32_t y = state.GetMapHeight() - 1; y >= 0; --y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            StrategicViewMapPlot plot;
            // A plot the map does not supply is skipped and its cell left alone; it does not fail
            // the fill.
            if (!map.GetPlot(x, y, plot))
                continue;
            const uint32_t* translated = art.TranslateTerrain(plot.terrainType);
            if (!translated)
            {
                map.ReportMissingTerrain(plot.terrainType);
                return false;
            }
            // A translation that exists but is 0 also refuses the map, though without the report a
            // missing one gets.
            if (*translated == 0)
                return false;
            const StrategicViewTerrainType* type = art.FindTerrainType(*translated);
            if (!type)
                return false;
            const uint32_t variant = state.DrawVariant(uint32_t(type->entries.size()));
            if (type->entries.empty())
            {
                // Nothing to pick from: refused like a missing name rather than read past the list.
                Platform::LogLinePrintf(kStrategicViewLog,
                                        " Strategic view: terrain 0x%08X has no entries (plot %d, %d)\r\n",
                                        *translated, x, y);
                return false;
            }
            const StrategicViewTerrainTypeEntry& entry = type->entries[variant];
            const uint64_t key = MakePlotKey(x, y);
            // The variant index goes in beside the name hash, as an art reload finds a slot's
            // textures again by terrain and variant.
            grid.SetPlotTerrain(key, int32_t(*translated), int32_t(variant), &entry.visible, &entry.revealed,
                                StrategicView_TerrainCategory(type->category));

            // Directions are renumbered to edge bits: riverDirections 9 (directions 0 and 3) gives
            // 16 | 32 = 48.
            uint32_t rivers = 0;
            for (int32_t direction = 0; direction < 6; ++direction)
                if (plot.riverDirections & (1u << direction))
                    rivers |= StrategicView_DirectionToEdgeBit(direction);
            if (rivers != 0)
                grid.TogglePlotRivers(key, rivers);

            // The owner test also keeps a negative player number out of the colour lookups.
            if (plot.owner >= 0 && !plot.ownerExcluded)
                grid.SetPlotOwner(key, plot.owner, state.GetPrimaryColor(plot.owner),
                                  state.GetSecondaryColor(plot.owner));
            grid.SetPlotVisibility(key, plot.visibility);
        }
    }
    return true;
}
} // namespace StrategicView
