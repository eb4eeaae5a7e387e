// Map-content events: features, resources, improvements (farms and great walls), routes,
// plot visibility, ownership and appeal, eras and borders, the local player, fallout and
// national parks. Most keep the plot landmark grid current and let it re-derive the plot.
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/WorldView/WorldViewEventHandlers.h"
#include "Graphics/WorldView/WorldViewEventRules.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Graphics/WorldView/Landmarks/WorldViewFencing.h"
#include "Graphics/WorldView/Landmarks/WorldViewGreatWall.h"
#include "Graphics/WorldView/Landmarks/WorldViewFarms.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Overlays/CultureBordersOverlay.h"
#include "Graphics/WorldView/Overlays/LensModels/LensModelContext.h"
#include "Graphics/WorldView/Overlays/LensModels/WorldViewLensModels.h"
#include "Graphics/WorldView/Overlays/OneTurnBorderOverlay.h"
#include "Graphics/WorldView/Overlays/ReligionBorderOverlay.h"
#include "Graphics/WorldView/Routes/WorldViewRoutes.h"
#include "Graphics/WorldView/Terrain/Clutter/WorldViewClutter.h"
#include "Graphics/WorldView/Terrain/WorldViewFallout.h"
#include "Graphics/WorldView/Terrain/WorldViewNaturalWonders.h"
#include "Graphics/WorldView/Terrain/Water/WaterContext.h"
#include "Graphics/WorldView/Terrain/Water/WorldViewWater.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/WorldView/WorldViewWonderMovies.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "Graphics/WorldView/Map/WorldViewTranslate.h"

#include <algorithm>

using namespace WorldViewInternal;
using namespace WorldViewEvents;

namespace
{
// Records whose plot comes first (features, resources, routes removed, fallout, ownership).
constexpr size_t kLeadPlotAt = 4;
// The plot takes the eight bytes from 4 to 11, so the field after it starts at 12. Features and
// resources keep their type there; ownership, appeal and fallout records keep their own value at
// the same offset.
constexpr size_t kLeadTypeAt = 12;
// Visibility records: the plot, then the visibility block.
constexpr size_t kPlotAt = 8;
// Shared by the plot, feature, resource and route visibility records, where the block starts right
// behind the plot at 8 to 15. Improvement and park records place the same four fields elsewhere,
// so a handler must pass the set that belongs to its own record.
constexpr VisibilityFields kPlotVisibility = {16, 20, 24, 28};
constexpr VisibilityFields kImprovementVisibility = {56, 60, 64, 68};
// Park records turn the usual order round: the block covers 8 to 23 and the plot comes after it,
// at 32.
constexpr VisibilityFields kParkVisibility = {8, 12, 16, 20};
constexpr size_t kParkVisibilityPlotAt = 32;
// Improvement records.
constexpr size_t kImprovementTypeAt = 24;
constexpr size_t kImprovementOwnerAt = 28;
constexpr size_t kImprovementEraAt = 32;
constexpr size_t kImprovementAurevantAt = 36;
constexpr size_t kImprovementResourceAt = 40;
constexpr size_t kImprovementValueAt = 44;
constexpr size_t kImprovementPillagedAt = 48;
constexpr size_t kImprovementSecondAt = 49;
// Route records: a 32-bit value, a 64-bit value and four bytes (the second unread).
constexpr size_t kRoute32At = 16;
constexpr size_t kRoute64At = 24;
// In order: district, pillaged, bridge. The gap between 40 and 42 is the unread byte, so these
// offsets can't be replaced by a running index.
constexpr size_t kRouteBytesAt[3] = {40, 42, 43};
// Player records.
constexpr size_t kPlayerAt = 4;
constexpr size_t kPlayerEraAt = 8;
constexpr size_t kOwnershipOwnerAt = 12;
constexpr size_t kAppealAt = 12;
constexpr size_t kFalloutFlagAt = 12;
// National parks: NationalParkAdded {owner, count, keys}; NationalParkRemoved {count, keys}.
constexpr size_t kParkOwnerAt = 8;
constexpr size_t kParkCountAt = 40;
// The keys follow the four-byte count at 40 directly. 44 is not a multiple of eight, so the
// handler copies the keys one at a time through Field into a local array instead of pointing into
// the record.
constexpr size_t kParkKeysAt = 44;
constexpr size_t kRemovedCountAt = 4;
constexpr size_t kRemovedKeysAt = 8;
// Sizes the local arrays of the park code as well as limiting its loops. A count above 32 would
// run past keys and plots, so each park function that takes a list clamps its count to this.
constexpr uint32_t kMaxParkPlots = 32;

constexpr int32_t kClutterFeatureLayer = 1;
constexpr int32_t kClutterResourceLayer = 2;
// Single bits that the handlers OR into renderFlags, so raising one leaves the others as they
// were.
constexpr uint8_t kRenderFlagLocalPlayer = 0x2;
constexpr uint8_t kRenderFlagPlotVisibility = 0x4;

const WorldViewTranslate& Translate()
{
    return WorldViewTranslate::Get();
}

// Folds the two condition bytes into one value, with pillaged taking precedence: pillaged 1 and
// second 1 give 4, pillaged 0 and second 1 give 1, and both 0 give 2. Farms, great walls and the
// plot's record are all given this same value.
uint32_t ConditionOf(const void* record)
{
    if (Field<uint8_t>(record, kImprovementPillagedAt) != 0)
        return 4;
    return Field<uint8_t>(record, kImprovementSecondAt) != 0 ? 1u : 2u;
}

// The feature layer's clutter, then the resource layer's, as the plot's record wants them.
void ReconcileClutter(uint64_t key)
{
    // Works from the stored record and not from the event, so a handler must write the new type
    // before calling this. A plot without a record keeps whatever clutter it has.
    const PlotLandmarkState* plot = LandmarkRecordOf(key);
    if (!plot)
        return;
    // Both lookups take terrain, feature and resource together, so a change to the feature alone
    // can also change the resource layer's clutter. That is why both layers are settled after
    // either kind of event.
    WorldView_SetPlotClutter(Translate().GetFeatureClutter(plot->terrainType, plot->featureType, plot->resourceType),
                             key, kClutterFeatureLayer, 1);
    WorldView_SetPlotClutter(Translate().GetResourceClutter(plot->terrainType, plot->featureType, plot->resourceType),
                             key, kClutterResourceLayer, 1);
}

// After a layer changed: the landmark of the shown layer and the fence follow the visibility.
void ShowLayerAndFence(uint64_t key, int32_t layer, uint32_t code, float fade, float delay)
{
    // Looked up anew here because shownLayer and shownFence are results of the refresh. Callers
    // refresh the plot first; called earlier, this would test the layer shown before the event.
    const PlotLandmarkState* plot = LandmarkRecordOf(key);
    if (!plot)
        return;
    WorldViewState& state = GetWorldViewState();
    // A layer that is present but not the one shown is left alone. A visibility event for a
    // resource, for instance, does not touch the landmark while the plot shows its feature.
    if (plot->shownLayer == layer)
        state.landmarks.SetLandmarkVisibility(key, code, delay, fade);
    if (plot->shownFence != 0)
        state.fencing.SetFenceVisibility(key, plot->shownFence, code, delay, fade);
}

// A null visibility keeps the stored one, which is what a change of type needs; adding and
// removing pass a pointer to 0 to hide the resource. Without a record for the plot nothing is
// stored.
void StoreResource(uint64_t key, int32_t type, const int32_t* visibility)
{
    if (PlotLandmarkState* plot = LandmarkRecordOf(key))
    {
        plot->resourceType = type;
        if (visibility)
            plot->resourceVisibility = *visibility;
    }
}

// The district, pillaged and bridge flags follow the connections and the route type.
WorldView::RouteEventData RouteOf(const void* record)
{
    // Value-initialised, so a field of the route data that is not set below is zero and not left
    // undefined.
    WorldView::RouteEventData route{};
    route.connections = Field<uint64_t>(record, kRoute64At);
    route.routeType = Field<int32_t>(record, kRoute32At);
    route.district = Field<uint8_t>(record, kRouteBytesAt[0]);
    route.pillaged = Field<uint8_t>(record, kRouteBytesAt[1]);
    route.bridge = Field<uint8_t>(record, kRouteBytesAt[2]);
    return route;
}
} // namespace

// Brings one clutter layer of a plot to the wanted type, where 0 stands for none. With 7 present
// and 9 wanted, 7 is removed and then 9 added; with 0 wanted, 7 is only removed.
void WorldView_SetPlotClutter(uint32_t wanted, uint64_t plotKey, int32_t layer, int32_t flag)
{
    WorldViewClutter& clutter = GetWorldViewState().clutter;
    const int64_t x = PlotKeyX(plotKey), y = PlotKeyY(plotKey);
    const uint32_t current = clutter.GetClutter(x, y, layer);
    // An unchanged type returns early, so the clutter is not torn down and added again and keeps
    // its enabled state. Handlers can therefore reconcile after any event without checking whether
    // the type moved.
    if (current == wanted)
        return;
    if (current != 0)
        clutter.RemoveClutter(x, y, layer);
    if (wanted != 0)
        clutter.AddClutter(x, y, wanted, layer, flag != 0);
}

void WorldView_UpdatePlotClutterVisibility(uint64_t plotKey, int32_t visibility, int32_t layer)
{
    WorldViewClutter& clutter = GetWorldViewState().clutter;
    const int64_t x = PlotKeyX(plotKey), y = PlotKeyY(plotKey);
    // Visibility 1 leaves the layer as it last was, enabled or not. Otherwise 2 enables it and
    // every other value disables it, so going 2, 1, 0 gives enabled, still enabled, disabled.
    if (clutter.GetClutter(x, y, layer) == 0 || visibility == 1)
        return;
    clutter.SetEnabled(x, y, layer, visibility == 2);
}

void WorldView_OnFeatureAddedToMap(const GameCoreEvent::FeatureAddedToMap::Data* record)
{
    const uint64_t key = PlotKeyAt(record, kLeadPlotAt);
    if (PlotLandmarkState* plot = LandmarkRecordOf(key))
    {
        plot->featureType = Field<int32_t>(record, kLeadTypeAt);
        plot->featureVisibility = 2;
    }
    // The order matters: the type is stored first, the refresh then derives the plot from it, and
    // only after that can the shown layer be compared with the feature layer.
    RefreshPlotAndNeighbours(key);
    // Visible at once: the code is 2, with neither fade nor delay.
    ShowLayerAndFence(key, kLayerFeature, 2, 0.0f, 0.0f);
    ReconcileClutter(key);
}

// A type of -1 means no feature. The reconcile afterwards drops feature clutter that is no longer
// wanted and may swap the resource's clutter, since that lookup also reads the feature type.
void WorldView_OnFeatureRemovedFromMap(const GameCoreEvent::FeatureRemovedFromMap::Data* record)
{
    const uint64_t key = PlotKeyAt(record, kLeadPlotAt);
    if (PlotLandmarkState* plot = LandmarkRecordOf(key))
        plot->featureType = -1;
    RefreshPlotAndNeighbours(key);
    ReconcileClutter(key);
}

void WorldView_OnFeatureVisibilityChanged(const GameCoreEvent::FeatureVisibilityChanged::Data* record)
{
    const uint64_t key = PlotKeyAt(record, kPlotAt);
    const int32_t visibility = Field<int32_t>(record, kPlotVisibility.code);
    WorldView_UpdatePlotClutterVisibility(key, visibility, kClutterFeatureLayer);
    // The timing comes from the event's real code, although the landmark is then shown with code
    // 2. An event with visibility 0 thus disables the clutter, while the landmark and fence get
    // code 2 with that event's fade and delay.
    const RevealTiming t = RecordRevealTiming(record, key, VisibilityCode(visibility), kPlotVisibility);
    // The feature's landmark stays shown whatever the event says; only its clutter follows.
    if (PlotLandmarkState* plot = LandmarkRecordOf(key))
        plot->featureVisibility = 2;
    RefreshPlotAndNeighbours(key);
    ShowLayerAndFence(key, kLayerFeature, 2, t.fade, t.delay);
}

void WorldView_OnResourceAddedToMap(const GameCoreEvent::ResourceAddedToMap::Data* record)
{
    const uint64_t key = PlotKeyAt(record, kLeadPlotAt);
    const int32_t hidden = 0;
    // A new resource starts hidden, unlike a new feature, which starts at 2. A later visibility
    // event raises it.
    StoreResource(key, Field<int32_t>(record, kLeadTypeAt), &hidden);
    ReconcileClutter(key);
    RefreshPlotAndNeighbours(key);
}

void WorldView_OnResourceChanged(const GameCoreEvent::ResourceChanged::Data* record)
{
    const uint64_t key = PlotKeyAt(record, kLeadPlotAt);
    // Only the type is replaced. The null pointer keeps the resource as visible as it was, so a
    // change does not hide one the player already sees.
    StoreResource(key, Field<int32_t>(record, kLeadTypeAt), nullptr);
    ReconcileClutter(key);
    RefreshPlotAndNeighbours(key);
}

void WorldView_OnResourceRemovedFromMap(const GameCoreEvent::ResourceRemovedFromMap::Data* record)
{
    const uint64_t key = PlotKeyAt(record, kLeadPlotAt);
    const int32_t hidden = 0;
    // Type and visibility are cleared together, so a resource added to this plot later does not
    // inherit the old visibility.
    StoreResource(key, -1, &hidden);
    ReconcileClutter(key);
    RefreshPlotAndNeighbours(key);
}

void WorldView_OnResourceVisibilityChanged(const GameCoreEvent::ResourceVisibilityChanged::Data* record)
{
    const uint64_t key = PlotKeyAt(record, kPlotAt);
    const int32_t visibility = Field<int32_t>(record, kPlotVisibility.code);
    // The clutter takes the raw value because its rule treats 1 and 2 differently; the landmark
    // and fence below take the converted code.
    WorldView_UpdatePlotClutterVisibility(key, visibility, kClutterResourceLayer);
    const uint32_t code = VisibilityCode(visibility);
    const RevealTiming t = RecordRevealTiming(record, key, code, kPlotVisibility);
    // The raw value is stored, not the code.
    if (PlotLandmarkState* plot = LandmarkRecordOf(key))
        plot->resourceVisibility = visibility;
    RefreshPlotAndNeighbours(key);
    ShowLayerAndFence(key, kLayerResource, code, t.fade, t.delay);
}

// Farms and great walls have systems of their own, so they are set up there first. The plot's
// record is filled for every improvement, whichever kind it is, and the refresh comes once all its
// fields are in place.
void WorldView_OnImprovementAddedToMap(const GameCoreEvent::ImprovementAddedToMap::Data* record)
{
    WorldViewState& state = GetWorldViewState();
    const uint32_t worker = CallerWorkerIndex();
    const uint64_t key = PlotKeyAt(record, kPlotAt);
    const int32_t type = Field<int32_t>(record, kImprovementTypeAt);
    const int32_t owner = Field<int32_t>(record, kImprovementOwnerAt);
    const int32_t era = Field<int32_t>(record, kImprovementEraAt);
    const uint32_t condition = ConditionOf(record);
    state.routes.TouchPlot(key);

    const uint32_t hash = GameplayTypeHash(kKindImprovements, type);
    if (state.farms.IsFarm(hash))
    {
        // The farm has to be added before its owner, era, resource and state are set, as those
        // calls find it by the plot key.
        state.farms.AddFarm(worker, key, hash);
        state.farms.SetOwner(worker, key, static_cast<uint32_t>(owner));
        state.farms.SetEra(worker, key, Translate().GetEraLandmarkArtEra(era));
        state.farms.SetResource(worker, key,
                                GameplayTypeHash(kKindResources, Field<int32_t>(record, kImprovementResourceAt)));
        state.farms.SetState(worker, key, static_cast<uint8_t>(condition));
        // Clutter is suppressed under farms and walls until the removal handler passes false with
        // the same arguments.
        state.clutter.SetSuppressed(PlotKeyX(key), PlotKeyY(key), 2, true);
    }
    // Zero means the type is not a wall. This test is independent of the farm test above, so
    // neither branch excludes the other.
    if (const uint32_t wall = Translate().GetImprovementGreatWall(type))
    {
        state.greatWall.AddWall(key, wall);
        state.greatWall.SetOwner(key, static_cast<uint32_t>(owner));
        state.greatWall.SetState(key, static_cast<uint8_t>(condition));
        state.clutter.SetSuppressed(PlotKeyX(key), PlotKeyY(key), 2, true);
    }
    if (PlotLandmarkState* plot = LandmarkRecordOf(key))
    {
        plot->improvementAurevant = Field<int32_t>(record, kImprovementAurevantAt);
        plot->improvementEra = era;
        plot->improvementOwner = owner;
        plot->improvementType = type;
        plot->improvementValue = Field<int32_t>(record, kImprovementValueAt);
        plot->improvementCondition = static_cast<int32_t>(condition);
    }
    RefreshPlotAndNeighbours(key);
    WorldView_PlayPlotEventEffect(worker, key, kEffectImprovementCreated);
}

// Updates what the added event set up and neither creates nor removes anything. Type and value in
// the plot's record stay as they are, so a different improvement on the plot has to arrive as a
// removal and an addition.
void WorldView_OnImprovementChanged(const GameCoreEvent::ImprovementChanged::Data* record)
{
    WorldViewState& state = GetWorldViewState();
    const uint64_t key = PlotKeyAt(record, kPlotAt);
    const int32_t owner = Field<int32_t>(record, kImprovementOwnerAt);
    const uint32_t condition = ConditionOf(record);
    state.routes.TouchPlot(key);
    // Asks whether the plot holds a farm now instead of testing the improvement type, so a plot
    // that never got one is skipped. The great wall test below works the same way.
    if (state.farms.HasFarm(key))
    {
        const uint32_t worker = CallerWorkerIndex();
        state.farms.SetOwner(worker, key, static_cast<uint32_t>(owner));
        state.farms.SetResource(worker, key,
                                GameplayTypeHash(kKindResources, Field<int32_t>(record, kImprovementResourceAt)));
        state.farms.SetState(worker, key, static_cast<uint8_t>(condition));
    }
    if (state.greatWall.HasWall(key))
    {
        state.greatWall.SetOwner(key, static_cast<uint32_t>(owner));
        state.greatWall.SetState(key, static_cast<uint8_t>(condition));
    }
    if (PlotLandmarkState* plot = LandmarkRecordOf(key))
    {
        plot->improvementAurevant = Field<int32_t>(record, kImprovementAurevantAt);
        plot->improvementEra = Field<int32_t>(record, kImprovementEraAt);
        plot->improvementOwner = owner;
        plot->improvementCondition = static_cast<int32_t>(condition);
    }
    RefreshPlotAndNeighbours(key);
}

// Reads the plot at 4, where the added and changed records have it at 8. The offsets are not
// interchangeable between these events.
void WorldView_OnImprovementRemovedFromMap(const GameCoreEvent::ImprovementRemovedFromMap::Data* record)
{
    WorldViewState& state = GetWorldViewState();
    const uint64_t key = PlotKeyAt(record, kLeadPlotAt);
    state.routes.TouchPlot(key);
    // Done for every removed improvement, without asking whether it was a farm or a wall; for
    // others there was no suppression from this code to lift.
    state.clutter.SetSuppressed(PlotKeyX(key), PlotKeyY(key), 2, false);
    if (state.farms.HasFarm(key))
        state.farms.RemoveFarm(CallerWorkerIndex(), key);
    if (state.greatWall.HasWall(key))
        state.greatWall.RemoveWall(key);
    // The type alone marks the improvement as gone. Owner, era, condition and the rest keep their
    // old values until the next added event overwrites them, so they mean nothing while the type
    // is -1.
    if (PlotLandmarkState* plot = LandmarkRecordOf(key))
        plot->improvementType = -1;
    RefreshPlotAndNeighbours(key);
}

void WorldView_OnImprovementVisibilityChanged(const GameCoreEvent::ImprovementVisibilityChanged::Data* record)
{
    WorldViewState& state = GetWorldViewState();
    const uint64_t key = PlotKeyAt(record, kPlotAt);
    const int32_t visibility = Field<int32_t>(record, kImprovementVisibility.code);
    const uint32_t code = VisibilityCode(visibility);
    const RevealTiming t = RecordRevealTiming(record, key, code, kImprovementVisibility);
    if (state.farms.HasFarm(key))
        state.farms.SetVisibility(CallerWorkerIndex(), key, code, t.fade, t.delay);
    if (state.greatWall.HasWall(key))
        state.greatWall.SetVisibility(key, code, t.fade, t.delay);
    // The record is only tested for existence here. The landmark grid receives the raw visibility,
    // while farms and walls above receive the converted code, so the two must not be swapped.
    if (LandmarkRecordOf(key))
        state.plotLandmarks.SetPlotLayerVisibility(PlotKeyX(GridKey(key)), PlotKeyY(key), kLayerImprovement, visibility,
                                                   t.fade, t.delay);
}

void WorldView_OnRouteAddedToMap(const GameCoreEvent::RouteAddedToMap::Data* record)
{
    GetWorldViewState().routes.OnRouteAdded(PlotKeyAt(record, kPlotAt), RouteOf(record));
}

void WorldView_OnRouteChanged(const GameCoreEvent::RouteChanged::Data* record)
{
    GetWorldViewState().routes.OnRouteChanged(PlotKeyAt(record, kPlotAt), RouteOf(record));
}

void WorldView_OnRouteRemovedFromMap(const GameCoreEvent::RouteRemovedFromMap::Data* record)
{
    GetWorldViewState().routes.OnRouteRemoved(PlotKeyAt(record, kLeadPlotAt));
}

void WorldView_OnRouteVisibilityChanged(const GameCoreEvent::RouteVisibilityChanged::Data* record)
{
    const uint64_t key = PlotKeyAt(record, kPlotAt);
    const uint32_t code = VisibilityCode(Field<int32_t>(record, kPlotVisibility.code));
    const RevealTiming t = RecordRevealTiming(record, key, code, kPlotVisibility);
    GetWorldViewState().routes.OnRouteVisibilityChanged(key, static_cast<int32_t>(code), t.fade, t.delay);
}

// The field is a flag here, not an amount: any value other than zero adds fallout, and only zero
// removes it.
void WorldView_OnWMDFalloutChanged(const GameCoreEvent::WMDFalloutChanged::Data* record)
{
    const uint64_t key = PlotKeyAt(record, kLeadPlotAt);
    if (Field<int32_t>(record, kFalloutFlagAt) != 0)
        GetWorldViewState().fallout.AddFallout(key);
    else
        GetWorldViewState().fallout.RemoveFallout(key);
}

void WorldView_OnWMDFalloutVisibilityChanged(const GameCoreEvent::WMDFalloutVisibilityChanged::Data* record)
{
    (void)record;
}

// The era is translated once to its art era, and both landmarks and the player's farms use that
// result, so they change style together. Eras already stored in plot records are not touched.
void WorldView_OnPlayerEraChanged(const GameCoreEvent::PlayerEraChanged::Data* record)
{
    WorldViewState& state = GetWorldViewState();
    const int32_t player = Field<int32_t>(record, kPlayerAt);
    const uint32_t eraArt = Translate().GetEraLandmarkArtEra(Field<int32_t>(record, kPlayerEraAt));
    state.landmarks.SetPlayerEra(player, eraArt);
    state.farms.SetEraForPlayer(CallerWorkerIndex(), static_cast<uint32_t>(player), eraArt);
}

// Passes one plot's new visibility to each system that keeps its own copy. A system that tracks
// visibility per plot has to be added here and in WorldView_OnLocalPlayerChanged, or it will be
// left with stale state after a change of player.
void WorldView_OnPlotVisibilityChanged(const GameCoreEvent::PlotVisibilityChanged::Data* record)
{
    WorldViewState& state = GetWorldViewState();
    const uint64_t key = PlotKeyAt(record, kPlotAt);
    const uint32_t code = VisibilityCode(Field<int32_t>(record, kPlotVisibility.code));
    const RevealTiming t = RecordRevealTiming(record, key, code, kPlotVisibility);
    state.naturalWonders.OnPlotVisibilityChanged(key, code, t.fade, t.delay);
    state.clutter.OnPlotVisibilityChanged(PlotKeyX(key), PlotKeyY(key), static_cast<uint8_t>(code), t.fade, t.delay);
    state.renderFlags |= kRenderFlagPlotVisibility;
    // The shared map may be absent, hence the test. It is indexed with the grid key, while the
    // visibility grid below takes the plot key as it came.
    if (state.shared.plotVisibility)
        state.shared.plotVisibility->SetVisibility(static_cast<uint8_t>(code), GridKey(key));
    state.visibilityGrid.SetPlotState(static_cast<uint8_t>(code), key);
    // The water fades out over its own half second, whatever the reveal's timing.
    state.water.SetPlotVisible(static_cast<int32_t>(key & 0xFFFFFFFFu), static_cast<int32_t>(key >> 32), code == 2,
                               0.5f, 0.0f);
    state.wonderMovies.system.SetVisibility(key, code, t.fade, t.delay);
    state.lensModels.SetPlotVisibility(LensModels::PlotOfKey(key), code, 4);
}

void WorldView_OnPlotOwnershipChanged(const GameCoreEvent::PlotOwnershipChanged::Data* record)
{
    WorldViewState& state = GetWorldViewState();
    const uint64_t key = PlotKeyAt(record, kLeadPlotAt);
    // An owner of -1 becomes 4294967295 when cast, and the culture and religion borders are all
    // handed that same value.
    const int32_t owner = Field<int32_t>(record, kOwnershipOwnerAt);
    // A negative owner is no owner: as unsigned it is above every slot.
    state.cultureBorders.SetPlotOwner(key, static_cast<uint32_t>(owner));
    for (ReligionBorderOverlay* overlay : {&state.religionBorder1, &state.religionBorder3})
        overlay->SetPlotOwner(key, static_cast<uint32_t>(owner));
}

void WorldView_OnPlotAppealChanged(const GameCoreEvent::PlotAppealChanged::Data* record)
{
    GetWorldViewState().landmarks.SetPlotAppeal(PlotKeyAt(record, kLeadPlotAt), Field<int32_t>(record, kAppealAt));
}

void WorldView_OnPlayerBordersChanged(const GameCoreEvent::PlayerBordersChanged::Data* record)
{
    WorldView_RefreshPlayerBorders(Field<int32_t>(record, kPlayerAt));
}

void WorldView_OnLocalPlayerChanged(const GameCoreEvent::LocalPlayerChanged::Data* record)
{
    (void)record;
    WorldViewState& state = GetWorldViewState();
    const uint32_t worker = CallerWorkerIndex();
    // Everything starts hidden for the new player, whatever it sees.
    if (state.shared.plotVisibility)
        state.shared.plotVisibility->SetAll(0);
    // The visibility grid is cleared whether or not the shared map exists, so the two agree
    // whenever both are there. Plots the new player can see come back through later visibility
    // events.
    state.visibilityGrid.SetAll(0);
    state.units.SetAllVisible(worker, false);
    state.landmarks.ResetLandmarkVisibility(0);
    state.landmarks.ResetDistrictVisibility(0);
    state.landmarks.ResetBuildingVisibility(0);
    state.landmarks.ResetWallVisibility(0);
    state.farms.SetAllVisibility(worker, 0);
    state.naturalWonders.OnLocalPlayerChanged(0);
    state.clutter.OnLocalPlayerChanged(0);
    state.wonderMovies.system.SetAllVisibility(0);
    state.lensModels.SetLayerVisibility(0, 4);
    // The record is not read; the new player's id comes from the host. The host must already
    // report the new player when this event is handled, or the borders of the old one are
    // refreshed.
    WorldView_RefreshPlayerBorders(WorldView_GetHost().GetLocalPlayerId());
    state.renderFlags |= kRenderFlagLocalPlayer;
}

// Fences every plot of a park and turns one of them, the anchor, into the landmark plot that
// carries the park. The caller's array is sorted in place, so its order is not kept.
void WorldView_BuildNationalParkFences(uint64_t* plotKeys, uint32_t count, int32_t owner)
{
    WorldViewState& state = GetWorldViewState();
    count = std::min(count, kMaxParkPlots);
    state.nationalParksBorder.AssignPlots(plotKeys, count, 0);
    for (uint32_t i = 0; i < count; ++i)
        state.fencing.AddFence(plotKeys[i], kNationalParkFence, kDefaultVariant, 1, 0, 0.0f, 0.0f);
    // Ascending order makes the choice of anchor independent of the order in the event. With keys
    // 30, 10 and 20, where 20 and 30 carry an anchor word, 20 is chosen.
    std::sort(plotKeys, plotKeys + count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint64_t key = plotKeys[i];
        PlotLandmarkState* plot = LandmarkRecordOf(key);
        // Plots without a record are passed over too. If no plot qualifies, the park has its
        // border and fences but no landmark.
        if (!plot || !IsNationalParkAnchorWord(FeatureGridWord(key)))
            continue;
        // This mark is what WorldView_SetNationalParkPlotVisibility later looks for. Only the
        // anchor gets it, because the function returns after the first match.
        plot->specialHash = kNationalPark;
        plot->improvementEra = -1;
        plot->improvementAurevant = -1;
        plot->improvementOwner = owner;
        plot->improvementVisibility = 2;
        plot->improvementCondition = 1;
        plot->improvementValue = 0;
        RefreshPlotAndNeighbours(key);
        // Reads the layer after the refresh through the same record pointer. Another layer may
        // still win on the plot, and then its landmark must not be altered.
        if (plot->shownLayer == kLayerNationalPark)
            state.landmarks.SetLandmarkVisibility(key, 2, 0.0f, 0.0f);
        return;
    }
}

void WorldView_RemoveNationalPark(const uint64_t* plotKeys, uint32_t count)
{
    WorldViewState& state = GetWorldViewState();
    count = std::min(count, kMaxParkPlots);
    state.nationalParksBorder.ReleasePlots(plotKeys, count);
    // Left uninitialised, so only the first count pairs hold coordinates. The anchor removal
    // therefore gets the count along with the array.
    int32_t plots[kMaxParkPlots][2];
    for (uint32_t i = 0; i < count; ++i)
    {
        state.fencing.RemoveFence(plotKeys[i], kNationalParkFence);
        plots[i][0] = PlotKeyX(plotKeys[i]);
        plots[i][1] = PlotKeyY(plotKeys[i]);
    }
    // The anchor is not known here, so all the park's plots are handed over with the feature grid
    // words. This follows the loop because the loop fills the coordinates.
    state.plotLandmarks.RemoveNationalParkAnchor(plots, static_cast<int32_t>(count), state.featureGridFlags.words);
}

// Every park plot has a fence to update, but only the anchor has a landmark. For the other plots
// the work ends at the specialHash test, after the fence has changed.
void WorldView_SetNationalParkPlotVisibility(uint64_t plotKey, uint32_t code, float blendStart, float blendLength)
{
    WorldViewState& state = GetWorldViewState();
    state.fencing.SetFenceVisibility(plotKey, kNationalParkFence, code, blendStart, blendLength);
    PlotLandmarkState* plot = LandmarkRecordOf(plotKey);
    if (!plot || plot->specialHash != kNationalPark)
        return;
    plot->improvementVisibility = static_cast<int32_t>(code);
    // The stored visibility must be written before this refresh, and the shown layer read after
    // it, so that both the refresh and the test see the new state.
    RefreshPlotAndNeighbours(plotKey);
    if (plot->shownLayer == kLayerNationalPark)
        state.landmarks.SetLandmarkVisibility(plotKey, code, blendLength, blendStart);
}

void WorldView_OnNationalParkAdded(const GameCoreEvent::NationalParkAdded::Data* record)
{
    // The lower of the local array's size and the number of whole keys that fit in the record. For
    // a record of 204 bytes this would be (204 - 44) / 8 = 20, which keeps reads inside the record
    // as well as writes inside the array.
    constexpr uint32_t kCapacity = static_cast<uint32_t>(std::min<size_t>(
        kMaxParkPlots, (sizeof(GameCoreEvent::NationalParkAdded::Data) - kParkKeysAt) / sizeof(uint64_t)));
    const uint32_t count = CapRecordCount(__func__, Field<int32_t>(record, kParkCountAt), kCapacity);
    // A local copy is needed because the record is const and WorldView_BuildNationalParkFences
    // sorts the keys it is given.
    uint64_t keys[kMaxParkPlots] = {};
    for (uint32_t i = 0; i < count; ++i)
        keys[i] = Field<uint64_t>(record, kParkKeysAt + i * sizeof(uint64_t));
    WorldView_BuildNationalParkFences(keys, count, Field<int32_t>(record, kParkOwnerAt));
}

void WorldView_OnNationalParkRemoved(const GameCoreEvent::NationalParkRemoved::Data* record)
{
    // Keys start at 8 here, with no owner in front, so this capacity has to be worked out from its
    // own offset. The cap of 32 still applies, since the keys go into a local array of that size.
    constexpr size_t kHeld = (sizeof(GameCoreEvent::NationalParkRemoved::Data) - kRemovedKeysAt) / sizeof(uint64_t);
    constexpr uint32_t kCapacity = static_cast<uint32_t>(std::min<size_t>(kMaxParkPlots, kHeld));
    const uint32_t count = CapRecordCount(__func__, Field<int32_t>(record, kRemovedCountAt), kCapacity);
    uint64_t keys[kMaxParkPlots] = {};
    for (uint32_t i = 0; i < count; ++i)
        keys[i] = Field<uint64_t>(record, kRemovedKeysAt + i * sizeof(uint64_t));
    WorldView_RemoveNationalPark(keys, count);
}

void WorldView_OnNationalParkVisibilityChanged(const GameCoreEvent::NationalParkVisibilityChanged::Data* record)
{
    // One event covers one plot, not the whole park, so a park can be partly revealed.
    const uint64_t key = Field<uint64_t>(record, kParkVisibilityPlotAt);
    const uint32_t code = VisibilityCode(Field<int32_t>(record, kParkVisibility.code));
    const RevealTiming t = RecordRevealTiming(record, key, code, kParkVisibility);
    // Blend start and length are the delay and the fade.
    WorldView_SetNationalParkPlotVisibility(key, code, t.delay, t.fade);
}
