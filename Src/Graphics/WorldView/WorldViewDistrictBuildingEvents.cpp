// District, building and wonder events: the landmark system's districts and buildings, the
// wonder-movie system's wonders, and the route and unit contexts' district plots.
#include "Graphics/WorldView/WorldViewEventHandlers.h"
#include "Graphics/WorldView/WorldViewEventRules.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Routes/WorldViewRoutes.h"
#include "Graphics/WorldView/Terrain/Clutter/WorldViewClutter.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/WorldView/WorldViewWonderMovies.h"
#include "Platform/Log.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "Graphics/WorldView/Map/WorldViewTranslate.h"

#include <vector>

using namespace WorldViewInternal;
using namespace WorldViewEvents;

namespace
{
// District records: the district id, the plot, the type and the city.
constexpr size_t kDistrictAt = 8;
// These are byte offsets into the event record, read through Field and PlotKeyAt. The plot, type
// and city sit at the same places in each district event handled below.
constexpr size_t kDistrictPlotAt = 16;
constexpr size_t kDistrictTypeAt = 24;
constexpr size_t kDistrictCityAt = 32;
// DistrictAddedToMap and DistrictBuildProgressChanged.
constexpr size_t kDistrictEraAt = 40;
// From offset 40 on, the meaning depends on the event: 44 is this value in an added record but the
// damage in a damage record. Use each constant only with the record type it is grouped under.
constexpr size_t kDistrictAurevantAt = 44;
constexpr size_t kDistrictPercentAt = 48;
constexpr size_t kDistrictExtraAt = 52;
constexpr size_t kDistrictPillagedAt = 56;
// Visibility blocks: the code, the revealer's x and y, the radius.
constexpr VisibilityFields kDistrictVisibility = {40, 44, 48, 52};
constexpr VisibilityFields kBuildingVisibility = {40, 44, 48, 52};
// DistrictDamageChanged.
constexpr size_t kDamageKindAt = 40;
constexpr size_t kDamageAt = 44;
constexpr size_t kDamageMaximumAt = 48;
constexpr uint32_t kDistrictDamageKind = 0x5e97d629u;
// DistrictBuildingRestore: the count and its entries {type, visibility, two values, percent,
// pillaged}.
constexpr size_t kRestoreCountAt = 40;
// Entries start right after the four-byte count and are 24 bytes apart. Entry 2 therefore starts
// at 44 + 2 * 24 = 92, with its percent at 108 and its pillaged byte at 112.
constexpr size_t kRestoreEntriesAt = 44;
constexpr size_t kRestoreEntrySize = 24;
constexpr size_t kRestorePercentIn = 16;
constexpr size_t kRestorePillagedIn = 20;
// Building records: the plot, the city, the type and what follows.
constexpr size_t kBuildingPlotAt = 8;
constexpr size_t kBuildingCityAt = 16;
constexpr size_t kBuildingTypeAt = 36;
// Offset 40 holds a percent in added and progress records, but a pillaged byte in changed and
// pillaged records. The constants share values without being interchangeable.
constexpr size_t kAddedPercentAt = 40;
constexpr size_t kAddedPillagedAt = 48;
constexpr size_t kProgressPercentAt = 40;
constexpr size_t kChangedPillagedAt = 40;
constexpr size_t kChangedPercentAt = 44;
constexpr size_t kPillagedFlagAt = 40;
// WonderCompleted: the player and the percent.
constexpr size_t kWonderPlayerAt = 40;
constexpr size_t kWonderPercentAt = 44;
// Feature-grid bit handed to the wonder.
constexpr uint32_t kWonderFeatureBit = 1u << 27;

const WorldViewTranslate& Translate()
{
    return WorldViewTranslate::Get();
}

bool CanAffectDistrict(int32_t building)
{
    bool canAffect = false, affected = false;
    // The lookup fills two flags and only the first is wanted here.
    // WorldView_RefreshDistrictBuildings uses the second one, so the two tests select buildings by
    // different criteria.
    Translate().GetBuildingDistrictFlags(building, canAffect, affected);
    return canAffect;
}

// Wonder progress through the plot's build range: (progress, third).
void WonderProgress(uint64_t key, int32_t percent, int32_t& progress, int32_t& third, bool remapThird)
{
    int32_t low = 0, high = 0;
    // One call yields the range ends and the third value, so it has to run before either remap.
    // The third value stays as delivered unless remapThird asks for it to go through the same
    // range as the percent.
    GetWorldViewState().wonderMovies.system.GetProgressSteps(key, low, high, third);
    progress = RemapWonderProgress(percent, low, high);
    if (remapThird)
        third = RemapWonderProgress(third, low, high);
}

// Common form of a single added building and a restore entry, so both events share PlaceBuilding.
// The handlers fill it by position in braces, so reordering the fields means changing both
// initialisers as well.
struct Placement
{
    uint64_t city;
    uint64_t key;
    int32_t type;
    int32_t percent;
    bool pillaged;
};

// A building appears: BuildingAddedToMap, and each entry of DistrictBuildingRestore (which
// applies the entry's visibility at once, plays nothing and remaps the wonder's third value).
void PlaceBuilding(uint32_t worker, const Placement& at, bool restore, uint32_t restoreCode)
{
    WorldViewState& state = GetWorldViewState();
    const uint32_t hash = Translate().GetBuildingNameHash(at.type);
    // A building counts as under construction up to 99 percent and as finished from 100 on.
    const bool building = at.percent < 100;
    switch (ClassifyBuilding(hash))
    {
    case BuildingClass::kWonder:
    {
        const uint32_t flag = (FeatureGridWord(at.key) & kWonderFeatureBit) != 0 ? 1u : 0u;
        // The wonder is added first because the state, progress and visibility calls that follow
        // name it by its plot key alone.
        state.wonderMovies.system.AddWonder(worker, at.city, at.key, hash, flag != 0);
        state.wonderMovies.system.SetBuildState(at.key, WonderStateCode(at.pillaged, building));
        int32_t progress = 0, third = 0;
        // The restore flag doubles as remapThird: a restored wonder gets its third value remapped,
        // a newly added one passes it on unchanged.
        WonderProgress(at.key, at.percent, progress, third, restore);
        state.wonderMovies.system.SetBuildProgress(at.key, progress);
        state.units.SetPlotWonderProgress(at.key, progress, third);
        state.units.SetPlotWonderFlag(at.key, true);
        // WorldView_OnBuildingRemovedFromMap makes this same call under the same test. Keep the
        // two conditions identical, or adding and removing a wonder no longer mirror each other in
        // the landmark system.
        if (CanAffectDistrict(at.type))
            state.landmarks.ToggleDistrictBuilding(at.city, at.key, hash);
        // The last two arguments are the places where the visibility handler passes fade and
        // delay. Wonders get 1.0 and 0.0 here, whereas walls and landmark buildings get 0.0 for
        // both.
        if (restore)
            state.wonderMovies.system.SetVisibility(at.key, restoreCode, 1.0f, 0.0f);
        else
            WorldView_PlayPlotEventEffect(worker, at.key, kEffectWonderCreated);
        // Leaving here keeps a wonder from also playing the building-created effect after the
        // switch.
        return;
    }
    case BuildingClass::kWall:
        state.landmarks.AddWallBuilding(at.city, at.key, hash);
        // Walls are addressed by city and plot, with the name hash needed only when adding them.
        // Landmark buildings below are addressed by city and name hash, without the plot.
        state.landmarks.SetWallState(at.city, at.key, static_cast<uint8_t>(BuildingStateCode(at.pillaged, building)));
        if (restore)
            state.landmarks.SetWallVisibility(at.city, at.key, restoreCode, 0.0f, 0.0f);
        break;
    case BuildingClass::kLandmark:
        state.landmarks.AddBuilding(at.city, at.key, hash);
        state.landmarks.SetBuildingState(at.city, hash, static_cast<uint8_t>(BuildingStateCode(at.pillaged, building)));
        if (restore)
            state.landmarks.SetBuildingVisibility(at.city, hash, restoreCode, 0.0f, 0.0f);
        break;
    }
    // Reached by walls and landmark buildings, since wonders have already returned. Restored
    // buildings stay silent.
    if (!restore)
        WorldView_PlayPlotEventEffect(worker, at.key, kEffectBuildingCreated);
}

// State 4 / 8 / 1 (wonders 4 / 2 / 1) by the building's class.
void SetClassState(uint64_t city, uint64_t key, uint32_t hash, bool pillaged, bool building)
{
    WorldViewState& state = GetWorldViewState();
    // Only the state changes here: no effect is played, and visibility and wonder progress are
    // left alone. The building must already have been added through PlaceBuilding for the state to
    // belong to something.
    switch (ClassifyBuilding(hash))
    {
    case BuildingClass::kWonder:
        state.wonderMovies.system.SetBuildState(key, WonderStateCode(pillaged, building));
        break;
    case BuildingClass::kWall:
        state.landmarks.SetWallState(city, key, static_cast<uint8_t>(BuildingStateCode(pillaged, building)));
        break;
    case BuildingClass::kLandmark:
        state.landmarks.SetBuildingState(city, hash, static_cast<uint8_t>(BuildingStateCode(pillaged, building)));
        break;
    }
}
} // namespace

void WorldView_SetBuildingState(uint32_t worker, uint64_t city, uint64_t plotKey, int32_t buildingType, bool pillaged,
                                bool underConstruction)
{
    (void)worker; // the state setters post nothing
    // Callers holding a building type come through here. Handlers that have already looked up the
    // name hash call SetClassState directly.
    SetClassState(city, plotKey, Translate().GetBuildingNameHash(buildingType), pillaged, underConstruction);
}

void WorldView_RefreshDistrictBuildings(uint32_t worker, uint64_t city, uint64_t district, uint64_t plotKey,
                                        int32_t districtType)
{
    // District types that cannot affect buildings leave before the host is asked for its lists.
    if (!Translate().GetDistrictCanAffectBuildings(districtType))
        return;
    std::vector<int16_t> built, inProgress;
    bool pillaged = false;
    // When the host cannot supply the lists, the building states stay as they were. The pillaged
    // flag filled in here is a single value for the district and is applied to each matching
    // building.
    if (!WorldView_GetHost().GetDistrictBuildings(city, district, built, inProgress, pillaged))
        return;
    const WorldViewState& state = GetWorldViewState();
    // Turns the plot key into a row-by-row plot index, wrapping x first so that it matches the
    // host's numbering. On a map 80 wide, x 3 and y 2 give 3 + 80 * 2 = 163. Widening before the
    // multiplication keeps the product from overflowing 32 bits.
    const int64_t plot = static_cast<int64_t>(WrapPlotX(PlotKeyX(plotKey), state.createInfo.mapWidth, state.wrapX)) +
                         static_cast<int64_t>(state.createInfo.mapWidth) * PlotKeyY(plotKey);
    // Both lists are indexed by building type and hold the plot index where that type stands. If
    // built[5] is 163, type 5 is finished on plot 163; the same value in inProgress[5] means it is
    // still being built there.
    const std::vector<int16_t>* lists[2] = {&built, &inProgress};
    for (int list = 0; list < 2; ++list)
        for (size_t type = 0; type < lists[list]->size(); ++type)
        {
            if ((*lists[list])[type] != plot)
                continue;
            bool canAffect = false, affected = false;
            Translate().GetBuildingDistrictFlags(static_cast<int32_t>(type), canAffect, affected);
            // The second list is the one under construction, hence list == 1. It runs last, so its
            // state would win if a type appeared for this plot in both lists.
            if (affected)
                WorldView_SetBuildingState(worker, city, plotKey, static_cast<int32_t>(type), pillaged, list == 1);
        }
}

void WorldView_OnDistrictAddedToMap(const GameCoreEvent::DistrictAddedToMap::Data* record)
{
    WorldViewState& state = GetWorldViewState();
    const uint32_t worker = CallerWorkerIndex();
    const uint64_t key = PlotKeyAt(record, kDistrictPlotAt);
    const int32_t type = Field<int32_t>(record, kDistrictTypeAt);
    const uint64_t city = Field<uint64_t>(record, kDistrictCityAt);
    const int32_t percent = Field<int32_t>(record, kDistrictPercentAt);
    // A zero landmark hash means the district has no art of its own, so the landmark, clutter and
    // effect steps are skipped. The route and unit updates below still run.
    if (const uint32_t art = Translate().GetDistrictLandmark(type))
    {
        const bool pillaged = Field<uint8_t>(record, kDistrictPillagedAt) != 0;
        // The district is added before its state, appeal and era are set, since those calls refer
        // to it by city and plot key.
        state.landmarks.AddDistrict(city, key, art);
        state.landmarks.SetDistrictState(city, key, static_cast<uint8_t>(BuildingStateCode(pillaged, percent < 100)));
        state.landmarks.SetDistrictAppeal(city, key, Field<int32_t>(record, kDistrictExtraAt));
        state.landmarks.SetDistrictEraAndCulture(
            city, key, Translate().GetEraLandmarkArtEra(Field<int32_t>(record, kDistrictEraAt)),
            Translate().GetAurevantNameHash(Field<int32_t>(record, kDistrictAurevantAt)));
        // Clutter on the plot is held back while the district stands. The removal handler passes
        // the same value 2 with false, so the two calls must keep matching arguments.
        state.clutter.SetSuppressed(PlotKeyX(key), PlotKeyY(key), 2, true);
        bool suppresses = false;
        // The effect needs both a successful query and an answer of not suppressed. If the host
        // cannot answer, nothing is played.
        if (WorldView_GetHost().GetPlotSuppressesDistrictEffect(PlotKeyX(key), PlotKeyY(key), suppresses) &&
            !suppresses)
            WorldView_PlayPlotEventEffect(worker, key, kEffectDistrictCreated);
    }
    state.routes.SetPlotDistrict(key, true);
    state.units.SetPlotDistrict(Translate().GetDistrictNameHash(type), key, percent, 0);
}

void WorldView_OnDistrictBuildProgressChanged(const GameCoreEvent::DistrictBuildProgressChanged::Data* record)
{
    const int32_t type = Field<int32_t>(record, kDistrictTypeAt);
    // Districts without landmark art also skip the building refresh at the end, not just their own
    // state.
    if (Translate().GetDistrictLandmark(type) == 0)
        return;
    const uint64_t key = PlotKeyAt(record, kDistrictPlotAt);
    const uint64_t city = Field<uint64_t>(record, kDistrictCityAt);
    const bool pillaged = Field<uint8_t>(record, kDistrictPillagedAt) != 0;
    // A percent of 60 passes true for under construction, and 100 passes false. The pillaged flag
    // travels separately and BuildingStateCode combines the two.
    GetWorldViewState().landmarks.SetDistrictState(
        city, key, static_cast<uint8_t>(BuildingStateCode(pillaged, Field<int32_t>(record, kDistrictPercentAt) < 100)));
    // The district's buildings are refreshed after its own state, so that those affected by the
    // district take on its current pillaged flag.
    WorldView_RefreshDistrictBuildings(CallerWorkerIndex(), city, Field<uint64_t>(record, kDistrictAt), key, type);
}

void WorldView_OnDistrictVisibilityChanged(const GameCoreEvent::DistrictVisibilityChanged::Data* record)
{
    if (Translate().GetDistrictLandmark(Field<int32_t>(record, kDistrictTypeAt)) == 0)
        return;
    const uint64_t key = PlotKeyAt(record, kDistrictPlotAt);
    const uint32_t code = VisibilityCode(Field<int32_t>(record, kDistrictVisibility.code));
    // The timing depends on the record's revealer position and radius as well as on the visibility
    // code, so the code is worked out first.
    const RevealTiming timing = RecordRevealTiming(record, key, code, kDistrictVisibility);
    GetWorldViewState().landmarks.SetDistrictVisibility(Field<uint64_t>(record, kDistrictCityAt), key, code,
                                                        timing.fade, timing.delay);
}

void WorldView_OnDistrictRemovedFromMap(const GameCoreEvent::DistrictRemovedFromMap::Data* record)
{
    WorldViewState& state = GetWorldViewState();
    const uint64_t key = PlotKeyAt(record, kDistrictPlotAt);
    // Undoes the landmark and clutter work under the same art test as the added handler. Routes
    // and units are cleared for each removed district, because they were also marked without art.
    if (Translate().GetDistrictLandmark(Field<int32_t>(record, kDistrictTypeAt)) != 0)
    {
        state.landmarks.RemoveDistrict(Field<uint64_t>(record, kDistrictCityAt), key);
        state.clutter.SetSuppressed(PlotKeyX(key), PlotKeyY(key), 2, false);
    }
    state.routes.SetPlotDistrict(key, false);
    // A zero name hash and zero percent clear what the added handler stored for this plot.
    state.units.SetPlotDistrict(0, key, 0, 0);
}

void WorldView_OnDistrictDamageChanged(const GameCoreEvent::DistrictDamageChanged::Data* record)
{
    // Damage records of another kind are dropped without touching the district.
    if (Field<uint32_t>(record, kDamageKindAt) != kDistrictDamageKind)
        return;
    GetWorldViewState().landmarks.SetDistrictDamage(
        Field<uint64_t>(record, kDistrictCityAt), Field<uint64_t>(record, kDistrictPlotAt),
        Field<int32_t>(record, kDamageAt), Field<int32_t>(record, kDamageMaximumAt));
}

void WorldView_OnDistrictBuildingRestore(const GameCoreEvent::DistrictBuildingRestore::Data* record)
{
    const uint32_t worker = CallerWorkerIndex();
    const uint64_t key = PlotKeyAt(record, kDistrictPlotAt);
    const uint64_t city = Field<uint64_t>(record, kDistrictCityAt);
    GetWorldViewState().routes.TouchPlot(key);
    // Number of whole entries that fit in the record after the header. A record of 300 bytes, for
    // example, would give (300 - 44) / 24 = 10, the remainder being dropped.
    constexpr uint32_t kCapacity = static_cast<uint32_t>(
        (sizeof(GameCoreEvent::DistrictBuildingRestore::Data) - kRestoreEntriesAt) / kRestoreEntrySize);
    // The count comes from the record itself, so it is capped to what the record can hold before
    // the loop uses it for offsets.
    const uint32_t count = CapRecordCount(__func__, Field<int32_t>(record, kRestoreCountAt), kCapacity);
    for (uint32_t i = 0; i < count; ++i)
    {
        const size_t entry = kRestoreEntriesAt + i * kRestoreEntrySize;
        const Placement at{city, key, Field<int32_t>(record, entry), Field<int32_t>(record, entry + kRestorePercentIn),
                           Field<uint8_t>(record, entry + kRestorePillagedIn) != 0};
        // The visibility value lies four bytes into the entry, directly after the building type.
        // Each entry carries its own visibility and pillaged flag, while city and plot are shared
        // by all of them.
        PlaceBuilding(worker, at, true, VisibilityCode(Field<int32_t>(record, entry + 4)));
    }
    // This has to follow the loop. PlaceBuilding sets states from each entry's own flag, and the
    // refresh then replaces them with the district's flag for the buildings it affects; the other
    // order would lose that.
    WorldView_RefreshDistrictBuildings(worker, city, Field<uint64_t>(record, kDistrictAt), key,
                                       Field<int32_t>(record, kDistrictTypeAt));
}

void WorldView_OnBuildingAddedToMap(const GameCoreEvent::BuildingAddedToMap::Data* record)
{
    const uint32_t worker = CallerWorkerIndex();
    const Placement at{Field<uint64_t>(record, kBuildingCityAt), PlotKeyAt(record, kBuildingPlotAt),
                       Field<int32_t>(record, kBuildingTypeAt), Field<int32_t>(record, kAddedPercentAt),
                       Field<uint8_t>(record, kAddedPillagedAt) != 0};
    GetWorldViewState().routes.TouchPlot(at.key);
    // The zero visibility code is not read when restore is false. Visibility for a newly added
    // building arrives through its own event.
    PlaceBuilding(worker, at, false, 0);
}

void WorldView_OnBuildingBuildProgressChanged(const GameCoreEvent::BuildingBuildProgressChanged::Data* record)
{
    WorldViewState& state = GetWorldViewState();
    const uint64_t key = PlotKeyAt(record, kBuildingPlotAt);
    const uint64_t city = Field<uint64_t>(record, kBuildingCityAt);
    const uint32_t hash = Translate().GetBuildingNameHash(Field<int32_t>(record, kBuildingTypeAt));
    const int32_t percent = Field<int32_t>(record, kProgressPercentAt);
    if (ClassifyBuilding(hash) == BuildingClass::kWonder)
    {
        int32_t progress = 0, third = 0;
        // The third value is remapped here, as in a restore, although the added event passes it on
        // as delivered.
        WonderProgress(key, percent, progress, third, true);
        state.wonderMovies.system.SetBuildProgress(key, progress);
        state.units.SetPlotWonderProgress(key, progress, third);
        state.units.SetPlotWonderFlag(key, true);
    }
    else if (percent >= 100)
        SetClassState(city, key, hash, false, false);
}

void WorldView_OnBuildingRemovedFromMap(const GameCoreEvent::BuildingRemovedFromMap::Data* record)
{
    WorldViewState& state = GetWorldViewState();
    const uint32_t worker = CallerWorkerIndex();
    const uint64_t key = PlotKeyAt(record, kBuildingPlotAt);
    const uint64_t city = Field<uint64_t>(record, kBuildingCityAt);
    const int32_t type = Field<int32_t>(record, kBuildingTypeAt);
    const uint32_t hash = Translate().GetBuildingNameHash(type);
    state.routes.TouchPlot(key);
    switch (ClassifyBuilding(hash))
    {
    case BuildingClass::kWonder:
        // Plot and city must both match, so removing one wonder does not end the movie of another.
        // The movie is stopped before the wonder it shows is removed.
        if (state.wonderMovies.IsPlaying() && state.wonderMovies.plotKey == key && state.wonderMovies.city == city)
            WorldView_StopWonderMovie(worker);
        state.wonderMovies.system.RemoveWonder(worker, key);
        if (CanAffectDistrict(type))
            state.landmarks.ToggleDistrictBuilding(city, key, hash);
        break;
    case BuildingClass::kWall:
        // Removal covers the plot's walls as a whole; the name hash of the removed building plays
        // no part.
        state.landmarks.RemoveWalls(city, key);
        break;
    case BuildingClass::kLandmark:
        state.landmarks.RemoveBuilding(city, hash);
        break;
    }
}

void WorldView_OnBuildingChanged(const GameCoreEvent::BuildingChanged::Data* record)
{
    // In this record the pillaged byte comes before the percent, the reverse of the added record.
    WorldView_SetBuildingState(CallerWorkerIndex(), Field<uint64_t>(record, kBuildingCityAt),
                               PlotKeyAt(record, kBuildingPlotAt), Field<int32_t>(record, kBuildingTypeAt),
                               Field<uint8_t>(record, kChangedPillagedAt) != 0,
                               Field<int32_t>(record, kChangedPercentAt) < 100);
}

void WorldView_OnBuildingPillaged(const GameCoreEvent::BuildingPillaged::Data* record)
{
    const uint32_t hash = Translate().GetBuildingNameHash(Field<int32_t>(record, kBuildingTypeAt));
    // Under construction is passed as false, so a cleared pillaged flag puts the building into its
    // finished state.
    SetClassState(Field<uint64_t>(record, kBuildingCityAt), PlotKeyAt(record, kBuildingPlotAt), hash,
                  Field<uint8_t>(record, kPillagedFlagAt) != 0, false);
}

void WorldView_OnBuildingVisibilityChanged(const GameCoreEvent::BuildingVisibilityChanged::Data* record)
{
    WorldViewState& state = GetWorldViewState();
    const uint64_t key = PlotKeyAt(record, kBuildingPlotAt);
    const uint64_t city = Field<uint64_t>(record, kBuildingCityAt);
    const uint32_t hash = Translate().GetBuildingNameHash(Field<int32_t>(record, kBuildingTypeAt));
    const uint32_t code = VisibilityCode(Field<int32_t>(record, kBuildingVisibility.code));
    // The same timing goes to whichever system owns the building. Wonders are found by plot, walls
    // by city and plot, landmark buildings by city and name hash.
    const RevealTiming t = RecordRevealTiming(record, key, code, kBuildingVisibility);
    switch (ClassifyBuilding(hash))
    {
    case BuildingClass::kWonder:
        state.wonderMovies.system.SetVisibility(key, code, t.fade, t.delay);
        break;
    case BuildingClass::kWall:
        state.landmarks.SetWallVisibility(city, key, code, t.fade, t.delay);
        break;
    case BuildingClass::kLandmark:
        state.landmarks.SetBuildingVisibility(city, hash, code, t.fade, t.delay);
        break;
    }
}

void WorldView_OnWonderCompleted(const GameCoreEvent::WonderCompleted::Data* record)
{
    const WorldViewHost& host = WorldView_GetHost();
    // Hot-seat games count: no movie in any game with several humans.
    if (host.IsAnyMultiplayer())
        return;
    // The movie needs the local player's own wonder at exactly 100 percent. Anything else is
    // logged with both player ids and ends here; the multiplayer exit above logs nothing.
    if (Field<int32_t>(record, kWonderPlayerAt) != host.GetLocalPlayerId() ||
        Field<int32_t>(record, kWonderPercentAt) != 100)
    {
        Platform::LogLinePrintf(
            u"Renderer.log", " Wonder completed by player %d at %d %%: no movie for local player %d\r\n",
            Field<int32_t>(record, kWonderPlayerAt), Field<int32_t>(record, kWonderPercentAt), host.GetLocalPlayerId());
        return;
    }
    // The class is checked last, and a building that does not classify as a wonder leaves without
    // a log line.
    if (ClassifyBuilding(Translate().GetBuildingNameHash(Field<int32_t>(record, kBuildingTypeAt))) !=
        BuildingClass::kWonder)
        return;
    // The record's sequence number is handed on with the movie request, together with the city and
    // plot that the removal handler later compares.
    WorldView_StartWonderMovie(CallerWorkerIndex(), Field<uint64_t>(record, kBuildingCityAt),
                               PlotKeyAt(record, kBuildingPlotAt), record->m_uSequence);
}
