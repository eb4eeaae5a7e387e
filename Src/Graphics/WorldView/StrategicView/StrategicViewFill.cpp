/*
 * Fills the strategic view's grid and sprite lists from the game map, one plot at a time.
 * StrategicView_FillPlotTerrain drives the work: a plot's gameplay types are translated to art
 * name hashes, the hashes are looked up in the art, and the results go into the
 * StrategicViewState. The feature is resolved first, because it can replace the terrain name, hide
 * the terrain sprite and suppress cliffs. StrategicViewLoadedTerrainArt answers the lookups from
 * the loaded art, while the map interface supplies plots and neighbours and takes reports of
 * unknown types. Plot indices are y * width + x throughout, and directions run 0 to 5, so the
 * opposite of d is (d + 3) % 6.
 */
#include "Graphics/WorldView/StrategicView/StrategicViewFill.h"

#include "Graphics/Libraries/StrategicViewLibraries.h"
#include "Graphics/WorldView/StrategicView/StrategicViewState.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewBlendConsumers.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewSpriteConsumer.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTerrainTypes.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTranslateConsumer.h"
#include "Graphics/WorldView/StrategicView/Grid/StrategicViewCellGeometry.h"
#include "Platform/Log.h"

namespace StrategicView
{
namespace
{
constexpr const char16_t* kStrategicViewLog = u"StrategicView.log";
// Indexed by gameplay direction. Opposite directions hold neighbouring bits: 0 and 3 give 16 and
// 32, 1 and 4 give 1 and 2, 2 and 5 give 4 and 8.
constexpr uint32_t kEdgeBitOfDirection[6] = {16, 1, 4, 32, 2, 8};
// The cliff flags a plot holds, in the order they are read.
constexpr int32_t kCliffDirections[3] = {3, 1, 2};

// A feature that hides the terrain sprite also keeps cliffs off its plot's edges.
bool ShowsTerrain(const StrategicViewFeatureDef* feature)
{
    // A plot without feature art counts as showing its terrain, so callers may pass a failed
    // lookup straight in.
    return !feature || feature->renderTerrainSprite;
}

// Builds the record shared by feature and terrain sprites. The key depends on the plot alone, so
// both sprites of a plot have the same key and are told apart by the list they are in. The record
// points at the art definition instead of copying it, so the definition has to outlive the record.
SpriteRecord MakePlotSprite(const StrategicViewState& state, int32_t x, int32_t y, uint32_t layer, uint32_t type,
                            int32_t visibility, const StrategicViewSpriteDef& art)
{
    SpriteRecord record;
    record.placement = StrategicView_PlotCentre(x, y, state.GetCubeToWorld());
    record.key = StrategicView_SpritePlotCode(x, y);
    record.sortKey = StrategicView_SpriteSortKey(x, y, state.GetMapHeight(), layer, type);
    record.state = visibility;
    record.art = &art;
    record.flags = kSpriteDirty;
    record.artName = art.nameHash;
    return record;
}

// Turns a plot's cliff flags into edge bits on whichever side is land. Feature art that hides the
// terrain, on this plot or on the neighbour, drops the cliff between them.
void FillCliffs(StrategicViewState& state, IStrategicViewMapSource& map, const IStrategicViewTerrainArt& art, int32_t x,
                int32_t y, const StrategicViewMapPlot& plot, const StrategicViewFeatureDef* feature)
{
    if (plot.cliffDirections == 0 || !ShowsTerrain(feature))
        return;
    const int32_t width = state.GetMapWidth();
    const int32_t index = y * width + x;
    // The three directions are one of each opposite pair, so the edge between two plots is read
    // from one side only.
    for (const int32_t direction : kCliffDirections)
    {
        if (!(plot.cliffDirections & (1u << direction)))
            continue;
        const int32_t neighbourIndex = map.AdjacentPlotIndex(index, direction);
        // Covers the -1 for no neighbour as well as an index past the last plot, before the index
        // is split into a column and a row.
        if (neighbourIndex < 0 || neighbourIndex >= width * state.GetMapHeight())
            continue;
        const int32_t nx = neighbourIndex % width;
        const int32_t ny = neighbourIndex / width;
        StrategicViewMapPlot neighbour;
        if (!map.GetPlot(nx, ny, neighbour))
            continue;
        int32_t piece = -1;
        // The piece is not needed here, only whether the neighbour's terrain shows. This lookup
        // can also report a missing feature type on the neighbour's behalf.
        if (!ShowsTerrain(StrategicView_GetFeatureArt(nx, ny, neighbour, map, art, piece)))
            continue;
        // The bit always goes to the land side: the neighbour's edge toward this plot, or this
        // plot's edge toward the neighbour.
        if (plot.water)
            state.GetGrid().TogglePlotCliffs(MakePlotKey(nx, ny), kEdgeBitOfDirection[(direction + 3) % 6]);
        else
            state.GetGrid().TogglePlotCliffs(MakePlotKey(x, y), kEdgeBitOfDirection[direction]);
    }
}
} // namespace

const uint32_t* StrategicViewLoadedTerrainArt::TranslateTerrain(uint32_t terrainType) const
{
    return m_Translate.FindTerrain(terrainType);
}

const StrategicViewTerrainType* StrategicViewLoadedTerrainArt::FindTerrainType(uint32_t nameHash) const
{
    return m_TerrainTypes.Find(nameHash);
}

const std::array<uint32_t, 23>* StrategicViewLoadedTerrainArt::TranslateFeature(int32_t featureType) const
{
    // Negative types stop here, since the cast would turn -1 into a huge unsigned id.
    return featureType < 0 ? nullptr : m_Translate.FindFeature(uint32_t(featureType));
}

// Linear search in which the first definition with the hash wins. The pointer refers to the sprite
// art's own list.
const StrategicViewFeatureDef* StrategicViewLoadedTerrainArt::FindFeature(uint32_t nameHash) const
{
    for (const StrategicViewFeatureDef& definition : m_Sprites.Features())
        if (definition.nameHash == nameHash)
            return &definition;
    return nullptr;
}

const StrategicViewSpriteDef* StrategicViewLoadedTerrainArt::FindTerrainSprite(uint32_t nameHash) const
{
    for (const StrategicViewSpriteDef& definition : m_Sprites.Definitions(kSpriteTerrain))
        if (definition.nameHash == nameHash)
            return &definition;
    return nullptr;
}

const RouteEntry* StrategicViewLoadedTerrainArt::FindCliffArt(uint32_t entryName) const
{
    // Zero stands for no name and must not match an entry whose hash happens to be zero.
    if (entryName == 0)
        return nullptr;
    for (const StrategicViewTerrainBlendArt& blend : m_Blends.Blends())
        for (const RouteEntry* cliff : blend.cliffs)
            if (cliff && cliff->m_Header.m_nNameHash == entryName)
                return cliff;
    return nullptr;
}

bool StrategicView_SetFeatureCliffArt(StrategicViewState& state, int32_t x, int32_t y,
                                      const StrategicViewFeatureDef& feature, const IStrategicViewTerrainArt& art)
{
    // Having no assets at all is an ordinary case and is not logged, unlike a first asset that
    // matches no cliff art.
    if (feature.assets.empty() && feature.directedAssets.empty())
        return false;
    if (const RouteEntry* cliff = art.FindCliffArt(feature.firstAssetName))
    {
        state.GetGrid().SetPlotCliffArt(MakePlotKey(x, y), cliff);
        return true;
    }
    Platform::LogPrintf(kStrategicViewLog,
                        " Strategic view: feature art %08X at (%d, %d): its first asset (entry %08X) is no cliff art "
                        "of the terrain blends; the plot's cliffs keep their art.\r\n",
                        feature.nameHash, x, y, feature.firstAssetName);
    return false;
}

const StrategicViewFeatureDef* StrategicView_GetFeatureArt(int32_t x, int32_t y, const StrategicViewMapPlot& plot,
                                                           IStrategicViewMapSource& map,
                                                           const IStrategicViewTerrainArt& art, int32_t& piece)
{
    // Reset up front so that every early return leaves -1 and never a value from the caller's
    // previous plot.
    piece = -1;
    if (plot.featureType == -1)
        return nullptr;
    const StrategicViewFeatureShape shape =
        StrategicView_GetFeatureShape(y * map.GetMapWidth() + x, plot.featurePlots, map);
    const std::array<uint32_t, 23>* names = art.TranslateFeature(plot.featureType);
    if (!names)
    {
        map.ReportMissingFeature(plot.featureType);
        return nullptr;
    }
    // The shape indexes the 23 names unchecked, so it has to stay within 0 to 22.
    const uint32_t name = (*names)[size_t(shape.shape)];
    if (name == 0)
        return nullptr;
    // Set before the final lookup, so a piece of 0 or more does not prove that art was found;
    // callers test the pointer too.
    piece = shape.piece;
    return art.FindFeature(name);
}

// Counts, for each candidate, the neighbours whose own translated terrain equals it. Terrain that
// a neighbour's feature would substitute is not considered.
uint32_t StrategicView_PickDominantTerrain(const StrategicViewState& state, int32_t x, int32_t y,
                                           std::span<const uint32_t> candidates, IStrategicViewMapSource& map,
                                           const IStrategicViewTerrainArt& art)
{
    StrategicViewMapPlot plot;
    if (candidates.empty() || !map.GetPlot(x, y, plot))
        return 0;
    const int32_t width = state.GetMapWidth();
    const int32_t height = state.GetMapHeight();
    std::vector<uint32_t> counts(candidates.size(), 0);
    for (int32_t direction = 0; direction < 6; ++direction)
    {
        // Directions 2 and 3 lead to the row below and 0 and 5 to the row above, so without
        // vertical wrapping row 0 skips the first pair and the top row the second.
        if (!map.WrapsY() &&
            ((y == 0 && (direction == 2 || direction == 3)) || (y == height - 1 && (direction == 0 || direction == 5))))
            continue;
        if (!map.WrapsX() && ((x == 0 && direction >= 3) || (x == width - 1 && direction <= 2)))
            continue;
        const int32_t index = map.AdjacentPlotIndex(y * width + x, direction);
        if (index < 0 || index >= width * height)
            continue;
        StrategicViewMapPlot neighbour;
        if (!map.GetPlot(index % width, index / width, neighbour))
            continue;
        const uint32_t* translated = art.TranslateTerrain(neighbour.terrainType);
        if (!translated)
        {
            // An unknown terrain on a neighbour is reported but only loses its vote; the same on
            // the plot being filled ends the whole fill.
            map.ReportMissingTerrain(neighbour.terrainType);
            continue;
        }
        if (*translated == 0)
            continue;
        // Stops at the first match, so a terrain listed twice gathers its votes at its earlier
        // position only.
        for (size_t i = 0; i < candidates.size(); ++i)
            if (candidates[i] == *translated)
            {
                ++counts[i];
                break;
            }
    }
    size_t best = 0;
    uint32_t bestCount = 0;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        // The strict comparison keeps the earlier candidate on a tie and never lets a zero count
        // win. Counts of 2, 3, 3 pick the second candidate; all zeros leave best at 0, the first.
        if (counts[i] <= bestCount)
            continue;
        // With six neighbours at most, four votes leave no more than two for the others, so the
        // search can end.
        if (counts[i] > 3)
            return candidates[i];
        best = i;
        bestCount = counts[i];
    }
    return candidates[best];
}

uint32_t StrategicView_DirectionToEdgeBit(int32_t direction)
{
    // Out-of-range directions give 0, which adds no edge when combined with other bits.
    return direction >= 0 && direction < 6 ? kEdgeBitOfDirection[direction] : 0;
}

int32_t StrategicView_TerrainCategory(uint32_t category)
{
    // Passes the art's value through unchanged, which relies on the hills-to-ocean constants being
    // contiguous and matching the grid's numbering.
    return category >= kTerrainHills && category <= kTerrainOcean ? int32_t(category) : 0;
}

bool StrategicView_FillPlotTerrain(StrategicViewState& state, IStrategicViewMapSource& map,
                                   const IStrategicViewTerrainArt& art)
{
    // A disabled view counts as success, so the caller does not take it for a failed fill.
    if (state.IsDisabled())
        return true;
    StrategicViewCellGrid& grid = state.GetGrid();
    const int32_t width = state.GetMapWidth();
    for (int32_t y = state.GetMapHeight() - 1; y >= 0; --y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            StrategicViewMapPlot plot;
            // A position without a plot is skipped and does not fail the fill; it also takes no
            // variant draw.
            if (!map.GetPlot(x, y, plot))
                continue;
            const uint32_t* translated = art.TranslateTerrain(plot.terrainType);
            if (!translated)
            {
                map.ReportMissingTerrain(plot.terrainType);
                return false;
            }
            if (*translated == 0)
                return false;
            uint32_t terrainName = *translated;
            int32_t piece = -1;
            const StrategicViewFeatureDef* feature = StrategicView_GetFeatureArt(x, y, plot, map, art, piece);
            // Overrides apply only for a feature that is itself rendered. The name chosen here
            // then decides the type, variant and category below.
            if (feature && feature->render && !feature->terrainOverrides.empty())
            {
                const uint32_t dominant =
                    StrategicView_PickDominantTerrain(state, x, y, feature->terrainOverrides, map, art);
                if (dominant != 0)
                    terrainName = dominant;
            }
            // The piece must also have an entry in the feature art. A rendered feature that fails
            // this test draws no sprite and may supply cliff art instead.
            if (feature && feature->render && piece >= 0 && size_t(piece) < feature->entries.size())
            {
                SpriteList& features = state.GetSprites().List(kListFeature);
                features.Append(
                    MakePlotSprite(state, x, y, kLayerFeature, uint32_t(plot.featureType), plot.visibility, *feature));
                // MakePlotSprite sets only the dirty flag, so the piece is added once the record
                // is in the list. The dirty flag has to be repeated because this assignment
                // replaces all the flags.
                features.FindByKey(StrategicView_SpritePlotCode(x, y))->flags =
                    uint8_t((piece & kSpritePieceMask) | kSpriteDirty);
            }
            else if (feature && feature->render)
                StrategicView_SetFeatureCliffArt(state, x, y, *feature, art);
            const StrategicViewTerrainType* type = art.FindTerrainType(terrainName);
            if (!type)
                return false;
            // Draws follow plot order, so an added, dropped or moved draw can change the variants
            // of the plots after it. The result is used below as an index into entries.
            const uint32_t variant = state.DrawVariant(uint32_t(type->entries.size()));
            if (type->entries.empty())
            {
                // Nothing to pick from: refused like a missing name rather than read past the list.
                Platform::LogLinePrintf(kStrategicViewLog,
                                        " Strategic view: terrain 0x%08X has no entries (plot %d, %d)\r\n", terrainName,
                                        x, y);
                return false;
            }
            const StrategicViewTerrainTypeEntry& entry = type->entries[variant];
            // The terrain sprite is optional: with no hash, no definition or rendering off, the
            // plot still gets its grid terrain.
            if (entry.spriteHash != 0 && ShowsTerrain(feature))
            {
                const StrategicViewSpriteDef* sprite = art.FindTerrainSprite(entry.spriteHash);
                if (sprite && sprite->render)
                    state.GetSprites()
                        .List(kListTerrain)
                        .Append(MakePlotSprite(state, x, y, kLayerTerrain, 0, plot.visibility, *sprite));
            }
            const uint64_t key = MakePlotKey(x, y);
            grid.SetPlotTerrain(key, int32_t(terrainName), int32_t(variant), &entry.visible, &entry.revealed,
                                StrategicView_TerrainCategory(type->category));

            // Translates gameplay direction bits to grid edge bits. Rivers toward directions 0 and
            // 1 arrive as 1 | 2 = 3 and become 16 | 1 = 17.
            uint32_t rivers = 0;
            for (int32_t direction = 0; direction < 6; ++direction)
                if (plot.riverDirections & (1u << direction))
                    rivers |= StrategicView_DirectionToEdgeBit(direction);
            if (rivers != 0)
                grid.TogglePlotRivers(key, rivers);
            // For a water plot this writes to a neighbour that, except across a wrap, the loop has
            // yet to reach. The later writes for that neighbour must therefore leave its cliff
            // bits alone.
            FillCliffs(state, map, art, x, y, plot, feature);

            // The owner is checked first because it selects the player colours; -1 must not reach
            // those lookups.
            if (plot.owner >= 0 && !plot.ownerExcluded)
                grid.SetPlotOwner(key, plot.owner, state.GetPrimaryColor(plot.owner),
                                  state.GetSecondaryColor(plot.owner));
            grid.SetPlotVisibility(key, plot.visibility);
        }
    }
    return true;
}
} // namespace StrategicView
