/*
 * Brings a loaded map in line with art that has been loaded again, editing the state in place. The
 * terrain pass walks each cell's three slots, looks up the slot's type and variant in the new art,
 * then replaces the textures and the terrain sprite of the plot behind the slot. The blend pass
 * repeats the random choice of cell art. Both do nothing while the view is disabled or the grid is
 * empty, and both leave the rebuilding to the cells' dirty marks.
 */
#include "Graphics/WorldView/StrategicView/StrategicViewArtReload.h"

#include "Graphics/WorldView/StrategicView/StrategicViewFill.h"
#include "Graphics/WorldView/StrategicView/StrategicViewState.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewSpriteConsumer.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTerrainTypes.h"
#include "Graphics/WorldView/StrategicView/Grid/StrategicViewCellGeometry.h"

namespace StrategicView
{
void StrategicView_ReresolveTerrainArt(StrategicViewState& state, const IStrategicViewTerrainArt& art)
{
    StrategicViewCellGrid& grid = state.GetGrid();
    if (state.IsDisabled() || grid.IsEmpty())
        return;
    const int32_t width = state.GetMapWidth();
    const int32_t height = state.GetMapHeight();
    SpriteBuilder& sprites = state.GetSprites();
    for (int32_t y = 0; y < grid.GetHeight(); ++y)
        for (int32_t x = 0; x < grid.GetWidth(); ++x)
        {
            StrategicViewCell& cell = *grid.GetCell(x, y);
            const StrategicViewCellPlots plots = StrategicView_CellPlots(x, y);
            for (int slot = 0; slot < 3; ++slot)
            {
                // Type 0 marks a slot without terrain; its textures and any sprite stay as they
                // are.
                if (cell.m_nTerrainType[slot] == 0)
                    continue;
                const StrategicViewTerrainType* type = art.FindTerrainType(uint32_t(cell.m_nTerrainType[slot]));
                // Checked for below zero before the cast, since -1 as size_t would be a huge
                // index. With three entries, variants 0 to 2 resolve, while -1 and 3 leave the
                // slot without textures.
                const int32_t variant = cell.m_nTerrainEntry[slot];
                // The old textures went with the old art: a terrain or variant the reload lost
                // leaves the slot without any rather than pointing into freed entries.
                const StrategicViewTerrainTypeEntry* entry =
                    type && variant >= 0 && size_t(variant) < type->entries.size() ? &type->entries[size_t(variant)]
                                                                                   : nullptr;
                // These point into the art's own entries, so they hold only until that list
                // changes and this pass has to run again.
                cell.m_pVisibleSprite[slot] = entry ? &entry->visible : nullptr;
                cell.m_pRevealedSprite[slot] = entry ? &entry->revealed : nullptr;

                // Slots past the map's top and bottom rows stand for no plot of their own.
                const int64_t py = plots.slot[slot].y;
                if (py < 0 || py >= height)
                    continue;
                // Columns wrap around the map and rows do not. The second modulo handles negative
                // values: with width 10, x -1 becomes 9 and x 10 becomes 0.
                const int32_t px = int32_t(((plots.slot[slot].x % width) + width) % width);
                const uint64_t key = StrategicView_SpritePlotCode(px, py);
                // Removal comes before the art checks, so a plot whose new terrain has no sprite
                // also loses its old one. It also keeps a plot reached through several slots down
                // to one record.
                sprites.RemoveByKey(kListTerrain, key);
                if (!entry || entry->spriteHash == 0)
                    continue;
                const StrategicViewSpriteDef* sprite = art.FindTerrainSprite(entry->spriteHash);
                if (!sprite || !sprite->render)
                    continue;
                SpriteRecord record;
                record.placement = StrategicView_PlotCentre(px, int32_t(py), state.GetCubeToWorld());
                record.key = key;
                record.sortKey = StrategicView_SpriteSortKey(px, py, height, kLayerTerrain, 0);
                // A negative visibility is stored as state 0.
                record.state = cell.m_nVisibility[slot] < 0 ? 0 : cell.m_nVisibility[slot];
                record.art = sprite;
                record.flags = kSpriteDirty;
                record.artName = sprite->nameHash;
                sprites.List(kListTerrain).Append(record);
            }
            // Set for each cell, even one whose slots were all skipped.
            cell.m_uDirty |= kDirtyPlotData;
        }
}

void StrategicView_ReassignBlendArt(StrategicViewState& state, const std::vector<StrategicViewTerrainBlendArt>& blends,
                                    const std::vector<const BlendCornersEntry*>& corners)
{
    if (state.IsDisabled() || state.GetGrid().IsEmpty())
        return;
    // A new generator with the fixed seed on each call makes the picks repeatable. One kept
    // between reloads would carry on its sequence and change the map's look each time.
    Math::TinyMT random(StrategicViewState::kSeed);
    state.GetGrid().AssignCellArt(blends, corners, random, StrategicViewState::kSeed);
    state.GetGrid().MarkAllDirty();
}
} // namespace StrategicView
