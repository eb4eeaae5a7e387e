// Map-content events that edit the plots themselves: rivers, cliffs, terrain, features,
// routes and improvements.
#include "Graphics/WorldView/StrategicView/Events/StrategicViewEventHandlers.h"
#include "Graphics/WorldView/StrategicView/Events/StrategicViewRouteWord.h"
#include "Graphics/WorldView/StrategicView/StrategicViewFill.h"
#include "Graphics/WorldView/StrategicView/StrategicViewState.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewArtConsumers.h"
#include "Graphics/WorldView/StrategicView/Sprites/StrategicViewSpriteList.h"
#include "Platform/Log.h"
#include "Types/Math/TinyMT.h"

#include <atomic>

using namespace StrategicView;

namespace
{
// Rivers and cliffs: plot A, its direction, plot B, its direction.
constexpr size_t kEdgePlotAAt = 4;
// A plot takes eight bytes, x then y as int32, so plot A at 4 ends where its direction starts at
// 12, and B at 16 ends at 24.
constexpr size_t kEdgeDirectionAAt = 12;
constexpr size_t kEdgePlotBAt = 16;
constexpr size_t kEdgeDirectionBAt = 24;
// Records whose plot comes first, then a type (features, terrain) or nothing.
constexpr size_t kLeadPlotAt = 4;
constexpr size_t kLeadTypeAt = 12;
// Visibility records: the plot, then the state.
constexpr size_t kPlotAt = 8;
constexpr size_t kPlotStateAt = 16;
// Routes: the type, the connection word and the district (E), pillaged and bridge flags.
constexpr size_t kRouteTypeAt = 16;
constexpr size_t kRouteWordAt = 24;
// Read as one byte, and consulted only when a route is added: a changed route is judged by its
// connection word alone.
constexpr size_t kRouteFlagEAt = 40;
constexpr size_t kRoutePillagedAt = 42;
constexpr size_t kRouteBridgeAt = 43;
// Improvements.
constexpr size_t kImprovementTypeAt = 24;
constexpr size_t kImprovementPillagedAt = 48;
constexpr size_t kImprovementStateAt = 56;
// The grid edge of each gameplay direction.
constexpr uint32_t kEdgeOfDirection[6] = {4, 0, 2, 5, 1, 3};
// Each reassignment starts a new generator from this one seed, so its random draws repeat from
// call to call instead of drifting with the number of edits.
constexpr uint32_t kCellArtSeed = 42;

StrategicViewCellGrid& Grid(const StrategicViewEventTarget& target)
{
    return target.state->GetGrid();
}
SpriteList& List(const StrategicViewEventTarget& target, uint32_t list)
{
    return target.state->GetSprites().List(list);
}

// Takes no plot: the art is assigned through the grid as a whole, from whatever it holds at that
// moment. Callers therefore finish their grid edits first. Without both blend tables the edit
// stays in the grid and the art is left as it was.
void ReassignCellArt(const StrategicViewEventTarget& target)
{
    if (!target.blends || !target.blendCorners)
        return;
    Math::TinyMT random{kCellArtSeed};
    Grid(target).AssignCellArt(*target.blends, *target.blendCorners, random, kCellArtSeed);
}

void ReportMissing(const StrategicViewEventTarget& target, int32_t kind, int32_t type)
{
    if (target.game)
        target.game->ReportMissingType(kind, type);
}

// Answers false both for land and for a plot that cannot be read or a target without a map.
// ChangeCliff then keeps the record's first plot as the land side.
bool IsWater(const StrategicViewEventTarget& target, int32_t x, int32_t y)
{
    StrategicViewMapPlot plot;
    return target.map && target.map->GetPlot(x, y, plot) && plot.water;
}

// River and cliff edges, as the record names them from both sides.
struct EdgeRecord
{
    EventPlot a, b;
    uint32_t bitA, bitB;
};
// Vets only side A: its plot must be on the map and its direction must give an edge bit. Side B is
// filled in but not judged, so a caller must test bitB and plot B before writing there.
bool ReadEdge(const StrategicViewEventTarget& target, const void* record, EdgeRecord& edge)
{
    edge.a = RecordPlot(record, kEdgePlotAAt);
    edge.b = RecordPlot(record, kEdgePlotBAt);
    edge.bitA = StrategicView_DirectionToEdgeBit(RecordField<int32_t>(record, kEdgeDirectionAAt));
    edge.bitB = StrategicView_DirectionToEdgeBit(RecordField<int32_t>(record, kEdgeDirectionBAt));
    return IsPlotOnMap(target, edge.a.x, edge.a.y) && edge.bitA != 0;
}

// Shared by the add and remove handlers; the flag is the state the river should have afterwards.
// The grid is edited by toggling, so the present state has to be read before anything is written.
void ChangeRiver(const void* record, bool add)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    EdgeRecord edge;
    if (!target || !ReadEdge(*target, record, edge))
        return;
    StrategicViewCellGrid& grid = Grid(*target);
    const uint64_t a = MakePlotKey(edge.a.x, edge.a.y);
    // Equal means the edge already is as asked. Adding a river whose bit is set gives true == true
    // and returns; toggling there would erase it. Side A alone decides this for both sides.
    if (((grid.GetPlotRivers(a) & edge.bitA) != 0) == add)
        return;
    grid.TogglePlotRivers(a, edge.bitA);
    // The same river is stored again on the neighbour under its own edge bit. At the map border
    // there may be no such plot, and then side A carries the river alone.
    if (edge.bitB != 0 && IsPlotOnMap(*target, edge.b.x, edge.b.y))
        grid.TogglePlotRivers(MakePlotKey(edge.b.x, edge.b.y), edge.bitB);
    // Must follow both toggles, since the art is chosen from the grid's contents; the cells are
    // marked dirty once they hold their final art.
    ReassignCellArt(*target);
    grid.MarkAllDirty();
}

// Unlike a river, a cliff is written on one plot only. The land side is chosen first, and the test
// for an edge that already is as asked is then made on that plot.
void ChangeCliff(const void* record, bool add)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    EdgeRecord edge;
    if (!target || !ReadEdge(*target, record, edge))
        return;
    // Cliffs are stored on the land side.
    EventPlot land = edge.a;
    uint32_t bit = edge.bitA;
    if (IsWater(*target, edge.a.x, edge.a.y))
    {
        // Plot and bit move together, because the same edge has a different bit when seen from the
        // other plot. B is not itself tested for water.
        land = edge.b;
        bit = edge.bitB;
    }
    // ReadEdge has checked only side A, so this is the first test of B's bit and plot when the
    // sides were swapped.
    if (bit == 0 || !IsPlotOnMap(*target, land.x, land.y))
        return;
    StrategicViewCellGrid& grid = Grid(*target);
    const uint64_t key = MakePlotKey(land.x, land.y);
    // As with rivers, the toggle runs only on a real change: removing a cliff whose bit is clear
    // gives false == false and returns before touching the grid.
    if (((grid.GetPlotCliffs(key) & bit) != 0) == add)
        return;
    grid.TogglePlotCliffs(key, bit);
    ReassignCellArt(*target);
    grid.MarkAllDirty();
}

// The plot's feature art for the event's feature type; null when it has none or is not drawn.
const StrategicViewFeatureDef* FeatureArtOf(const StrategicViewEventTarget& target, EventPlot at, int32_t type,
                                            int32_t& piece)
{
    // Set before the first return, so a caller sees -1 and not an old value when the lookup ends
    // early.
    piece = -1;
    if (type == -1 || !target.map || !target.terrainArt)
        return nullptr;
    StrategicViewMapPlot plot;
    if (!target.map->GetPlot(at.x, at.y, plot))
        return nullptr;
    // The event's type replaces the one in this local copy, so the art is chosen for the feature
    // the record names even if the map reports another. The map itself is not changed.
    plot.featureType = type;
    const StrategicViewFeatureDef* art =
        StrategicView_GetFeatureArt(at.x, at.y, plot, *target.map, *target.terrainArt, piece);
    return art && art->render ? art : nullptr;
}

// The route art of a type for the pillaged state, or null (a missing translation reported).
const StrategicViewRouteArt* RouteArtOf(const StrategicViewEventTarget& target, int32_t type, bool pillaged)
{
    // Returns without a report, since nothing can be said about the type when the tables
    // themselves are absent. Only a translation table that lacks the type counts as missing.
    if (!target.translate || !target.routes)
        return nullptr;
    const StrategicViewTranslateConsumer::TwoStateArt* names = target.translate->FindRoute(uint32_t(type));
    if (!names)
    {
        ReportMissing(target, kTypeRoute, type);
        return nullptr;
    }
    // Slot 0 names the whole state and slot 1 the pillaged one. A zero name means that state has
    // no art, which is not reported.
    const uint32_t name = (*names)[pillaged ? 1 : 0];
    return name == 0 ? nullptr : target.routes->Find(name);
}

// Serves both added and changed routes. Every check comes before the grid is touched, so a record
// that is refused leaves the plot's present route standing.
void AddRoute(const StrategicViewEventTarget& target, const void* record, EventPlot at, bool replace)
{
    const int32_t type = RecordField<int32_t>(record, kRouteTypeAt);
    const uint64_t word = RecordField<uint64_t>(record, kRouteWordAt);
    if (type == -1 || !IsPlotOnMap(target, at.x, at.y))
        return;
    // Word 0 is refused for a change. For an addition it is refused only when flag E is set;
    // otherwise it goes on to StrategicView_BuildRouteWord, where 0 means every edge.
    if (replace ? word == 0 : (RecordField<uint8_t>(record, kRouteFlagEAt) != 0 && word == 0))
        return;
    if (StrategicView_RouteWordHasNoEdge(word))
    {
        // No edge has the number 7: the word names nothing to draw.
        static std::atomic<bool> logged{false};
        // The exchange returns the earlier value, so exactly one caller sees false and writes the
        // line, even if several threads arrive together. Later routes of this kind are dropped
        // without a log entry.
        if (!logged.exchange(true))
            Platform::LogLinePrintf(u"StrategicView.log",
                                    " Strategic view: route at %d, %d names edge 7; no route piece added\r\n", at.x,
                                    at.y);
        return;
    }
    const StrategicViewRouteArt* art = RouteArtOf(target, type, RecordField<uint8_t>(record, kRoutePillagedAt) != 0);
    if (!art)
        return;
    const uint64_t key = MakePlotKey(at.x, at.y);
    // The clear waits until the new art is known. Done earlier, a type without art would wipe the
    // old route and put nothing in its place.
    if (replace)
        Grid(target).ClearPlotRoute(key);
    Grid(target).AddPlotRoute(key, art->route, art->bridge,
                              StrategicView_BuildRouteWord(word, RecordField<uint8_t>(record, kRouteBridgeAt) != 0));
}

// The improvement art of a type for its pillaged state, drawn; else null.
const StrategicViewImprovementDef* ImprovementArtOf(const StrategicViewEventTarget& target, int32_t type, bool pillaged)
{
    // A type of -1 means no improvement and must be caught before the cast to unsigned below,
    // which would turn it into 4294967295 and have it reported as a missing type.
    if (type == -1 || !target.translate || !target.sprites)
        return nullptr;
    const StrategicViewTranslateConsumer::TwoStateArt* names = target.translate->FindImprovement(uint32_t(type));
    if (!names)
    {
        ReportMissing(target, kTypeImprovement, type);
        return nullptr;
    }
    const uint32_t name = (*names)[pillaged ? 1 : 0];
    if (name == 0)
        return nullptr;
    // The name can be translated and still have no definition here, or one that is not to be
    // drawn; both give null without a report.
    const StrategicViewImprovementDef* art = FindByNameHash(target.sprites->Improvements(), name);
    return art && art->render ? art : nullptr;
}

// Sprite lists are keyed by this code, while the grid's rivers, cliffs, routes and terrain are
// keyed by MakePlotKey. Use each with its own container.
uint64_t PlotCodeOf(EventPlot at)
{
    return StrategicView_SpritePlotCode(at.x, at.y);
}

// Improvements drawn as one piece per plot join their equal neighbours edge to edge: the new
// record (the list's last) and each neighbour's record of the same improvement get the bit of
// their shared edge.
void ConnectImprovement(const StrategicViewEventTarget& target, EventPlot at, int32_t type)
{
    SpriteList& list = List(target, kListImprovement);
    if (!target.map || list.Empty())
        return;
    // Relies on being called straight after the append: the last record is taken to be the new
    // one. The reference stays valid because nothing below adds to or removes from the list.
    SpriteRecord& own = list[list.Size() - 1];
    const int32_t width = target.state->GetMapWidth();
    const int32_t height = target.state->GetMapHeight();
    for (int32_t direction = 0; direction < 6; ++direction)
    {
        // Plots are numbered row by row. On a map 8 wide, plot (3, 2) is 2 * 8 + 3 = 19, and below
        // 19 % 8 = 3 and 19 / 8 = 2 lead back to it.
        const int32_t index = target.map->AdjacentPlotIndex(at.y * width + at.x, direction);
        // An index out of range means there is no neighbour on this side, as at the map's edge.
        if (index < 0 || index >= width * height)
            continue;
        const int32_t nx = index % width;
        const int32_t ny = index / width;
        const uint64_t code = StrategicView_SpritePlotCode(nx, ny);
        // The type is part of the sort key, so comparing it as well as the plot code admits only a
        // neighbour of the same improvement type.
        const uint64_t sortKey = StrategicView_SpriteSortKey(nx, ny, height, kLayerImprovement, uint32_t(type));
        for (SpriteRecord& neighbour : list.Records())
        {
            if (&neighbour == &own || neighbour.key != code || neighbour.sortKey != sortKey)
                continue;
            // The shared edge has a different number on each side, and the two differ in the
            // lowest bit. Direction 0 is edge 4 here and 4 ^ 1 = 5 there, which is the edge of the
            // opposite direction 3. Or-ing keeps the joins made for other neighbours.
            own.flags |= uint8_t(kSpriteDirty | 1u << kEdgeOfDirection[direction]);
            neighbour.flags |= uint8_t(kSpriteDirty | 1u << (kEdgeOfDirection[direction] ^ 1u));
            // One match per direction is enough; a further record with the same plot and type
            // would not be joined.
            break;
        }
    }
}

// One generator lives across calls, unlike the one ReassignCellArt makes anew. The variant a
// changed terrain gets therefore depends on how many draws came before it.
Math::TinyMT& TerrainChangeRandom()
{
    static Math::TinyMT random{StrategicViewState::kSeed};
    return random;
}
} // namespace

void StrategicView_OnRiverAddedToMap(const GameCoreEvent::RiverAddedToMap::Data* record)
{
    ChangeRiver(record, true);
}

void StrategicView_OnRiverRemovedFromMap(const GameCoreEvent::RiverRemovedFromMap::Data* record)
{
    ChangeRiver(record, false);
}

void StrategicView_OnCliffAddedToMap(const GameCoreEvent::CliffAddedToMap::Data* record)
{
    ChangeCliff(record, true);
}

void StrategicView_OnCliffRemovedFromMap(const GameCoreEvent::CliffRemovedFromMap::Data* record)
{
    ChangeCliff(record, false);
}

// Replaces both halves of a plot's terrain: the sprite in the terrain list and the entry in the
// grid. All lookups come first, so an unknown type or one without art leaves the old terrain
// complete.
void StrategicView_OnTerrainTypeChanged(const GameCoreEvent::TerrainTypeChanged::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    const EventPlot at = RecordPlot(record, kLeadPlotAt);
    int32_t visibility = 0;
    if (!target || !target->terrainArt || !target->game || !IsPlotOnMap(*target, at.x, at.y) ||
        !target->game->GetLocalVisibility(at.x, at.y, visibility))
        return;
    // States 1 and 2 pass through, and every other value counts as 0, so the new sprite starts
    // with one of three known states.
    const int32_t state = visibility == 2 || visibility == 1 ? visibility : 0;
    const uint32_t type = RecordField<uint32_t>(record, kLeadTypeAt);
    const IStrategicViewTerrainArt& art = *target->terrainArt;
    const uint32_t* name = art.TranslateTerrain(type);
    // No translation at all is reported as a missing type. A translation to the zero name, or to
    // one without a definition, is passed over quietly.
    if (!name)
    {
        ReportMissing(*target, kTypeTerrain, int32_t(type));
        return;
    }
    const StrategicViewTerrainType* terrain = *name ? art.FindTerrainType(*name) : nullptr;
    if (!terrain)
        return;
    // The draw is taken before the test for entries, so a terrain without entries still moves the
    // shared generator on.
    const uint32_t variant =
        StrategicViewState::PickVariant(TerrainChangeRandom().NextFloat(), uint32_t(terrain->entries.size()));
    // Guards the index below: with no entries there is no variant to look up.
    if (terrain->entries.empty())
        return;
    const StrategicViewTerrainTypeEntry& entry = terrain->entries[variant];
    // The old sprite goes before the new one is added, because both are filed under the same plot
    // code. It also goes when the new entry names no drawable sprite; the grid is still given the
    // new terrain.
    target->state->GetSprites().RemoveByKey(kListTerrain, PlotCodeOf(at));
    if (entry.spriteHash != 0)
        if (const StrategicViewSpriteDef* sprite = art.FindTerrainSprite(entry.spriteHash); sprite && sprite->render)
            List(*target, kListTerrain).Append(MakeEventSprite(*target, at.x, at.y, kLayerTerrain, 0, state, *sprite));
    Grid(*target).SetPlotTerrain(MakePlotKey(at.x, at.y), int32_t(*name), int32_t(variant), &entry.visible,
                                 &entry.revealed, StrategicView_TerrainCategory(terrain->category));
    // The cell art has to be assigned after SetPlotTerrain, so that it is chosen with the new
    // terrain in place.
    ReassignCellArt(*target);
}

void StrategicView_OnFeatureAddedToMap(const GameCoreEvent::FeatureAddedToMap::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    const EventPlot at = RecordPlot(record, kLeadPlotAt);
    if (!target || !IsPlotOnMap(*target, at.x, at.y))
        return;
    const int32_t type = RecordField<int32_t>(record, kLeadTypeAt);
    int32_t piece = -1;
    const StrategicViewFeatureDef* art = FeatureArtOf(*target, at, type, piece);
    if (!art)
        return;
    // A piece past the art's entries draws no sprite: its first asset is the plot's cliff art.
    if (piece < 0 || size_t(piece) >= art->entries.size())
    {
        // The terrain art can be dereferenced without a test, since FeatureArtOf returns null when
        // the target has none.
        StrategicView_SetFeatureCliffArt(*target->state, at.x, at.y, *art, *target->terrainArt);
        return;
    }
    SpriteList& list = List(*target, kListFeature);
    list.Append(MakeEventSprite(*target, at.x, at.y, kLayerFeature, uint32_t(type), 0, *art));
    // The piece is stored in the record's flags under its mask, next to the dirty bit. This is an
    // assignment, so flags set when the sprite was made are replaced. The lookup needs the append
    // above to have filed a record under this plot code.
    list.FindByKey(PlotCodeOf(at))->flags = uint8_t((piece & kSpritePieceMask) | kSpriteDirty);
}

// Swaps the art of the record already on the plot and adds none. The piece found by the lookup is
// not used, and when there is no drawable art the record is left alone.
void StrategicView_OnFeatureChanged(const GameCoreEvent::FeatureChanged::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    const EventPlot at = RecordPlot(record, kLeadPlotAt);
    if (!target || !IsPlotOnMap(*target, at.x, at.y))
        return;
    int32_t piece = -1;
    if (const StrategicViewFeatureDef* art =
            FeatureArtOf(*target, at, RecordField<int32_t>(record, kLeadTypeAt), piece))
        List(*target, kListFeature).MarkArt(PlotCodeOf(at), art);
}

void StrategicView_OnFeatureVisibilityChanged(const GameCoreEvent::FeatureVisibilityChanged::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    // Visibility records hold the plot at 8, while the records that add, change or remove a
    // feature hold it at 4. The wrong offset would still yield two integers, so keep the constants
    // matched to the event.
    const EventPlot at = RecordPlot(record, kPlotAt);
    if (target && IsPlotOnMap(*target, at.x, at.y))
        List(*target, kListFeature).MarkState(PlotCodeOf(at), RecordField<int32_t>(record, kPlotStateAt));
}

void StrategicView_OnFeatureRemovedFromMap(const GameCoreEvent::FeatureRemovedFromMap::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    const EventPlot at = RecordPlot(record, kLeadPlotAt);
    if (target && IsPlotOnMap(*target, at.x, at.y))
        target->state->GetSprites().RemoveByKey(kListFeature, PlotCodeOf(at));
}

void StrategicView_OnRouteAddedToMap(const GameCoreEvent::RouteAddedToMap::Data* record)
{
    if (const StrategicViewEventTarget* target = EventTargetForWrite())
        AddRoute(*target, record, RecordPlot(record, kPlotAt), false);
}

// The plot's old route is cleared and the new one added, so connections that are missing from the
// new word do not linger.
void StrategicView_OnRouteChanged(const GameCoreEvent::RouteChanged::Data* record)
{
    if (const StrategicViewEventTarget* target = EventTargetForWrite())
        AddRoute(*target, record, RecordPlot(record, kPlotAt), true);
}

void StrategicView_OnRouteVisibilityChanged(const GameCoreEvent::RouteVisibilityChanged::Data* record)
{
    // Routes follow the plot's visibility in the grid; their own visibility changes nothing.
    (void)record;
}

void StrategicView_OnRouteRemovedFromMap(const GameCoreEvent::RouteRemovedFromMap::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    // A removal holds its plot at 4, not at 8 as the add and change records of a route do.
    const EventPlot at = RecordPlot(record, kLeadPlotAt);
    if (target && IsPlotOnMap(*target, at.x, at.y))
        Grid(*target).ClearPlotRoute(MakePlotKey(at.x, at.y));
}

void StrategicView_OnImprovementAddedToMap(const GameCoreEvent::ImprovementAddedToMap::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    const EventPlot at = RecordPlot(record, kPlotAt);
    if (!target || !IsPlotOnMap(*target, at.x, at.y))
        return;
    const int32_t type = RecordField<int32_t>(record, kImprovementTypeAt);
    const StrategicViewImprovementDef* art =
        ImprovementArtOf(*target, type, RecordField<uint8_t>(record, kImprovementPillagedAt) != 0);
    if (!art)
        return;
    // The append must come before ConnectImprovement, which treats the last record of the list as
    // the new one.
    List(*target, kListImprovement)
        .Append(MakeEventSprite(*target, at.x, at.y, kLayerImprovement, uint32_t(type), 0, *art));
    // Only art with a tile count of zero is joined to its neighbours. In the tests Fence states no
    // count and joins, while Farm has a count of 1 and does not.
    if (art->tileCount == 0)
        ConnectImprovement(*target, at, type);
}

void StrategicView_OnImprovementChanged(const GameCoreEvent::ImprovementChanged::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    const EventPlot at = RecordPlot(record, kPlotAt);
    if (!target || !IsPlotOnMap(*target, at.x, at.y))
        return;
    // Finds the art for the record's type and pillaged state and gives it to the existing record.
    // If that state has no art, the improvement keeps its former look.
    if (const StrategicViewImprovementDef* art =
            ImprovementArtOf(*target, RecordField<int32_t>(record, kImprovementTypeAt),
                             RecordField<uint8_t>(record, kImprovementPillagedAt) != 0))
        List(*target, kListImprovement).MarkArt(PlotCodeOf(at), art);
}

void StrategicView_OnImprovementVisibilityChanged(const GameCoreEvent::ImprovementVisibilityChanged::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    const EventPlot at = RecordPlot(record, kPlotAt);
    if (target && IsPlotOnMap(*target, at.x, at.y))
        List(*target, kListImprovement).MarkState(PlotCodeOf(at), RecordField<int32_t>(record, kImprovementStateAt));
}

void StrategicView_OnImprovementRemovedFromMap(const GameCoreEvent::ImprovementRemovedFromMap::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    const EventPlot at = RecordPlot(record, kLeadPlotAt);
    if (target && IsPlotOnMap(*target, at.x, at.y))
        target->state->GetSprites().RemoveByKey(kListImprovement, PlotCodeOf(at));
}
