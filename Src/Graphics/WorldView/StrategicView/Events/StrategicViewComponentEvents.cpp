// Map-content events of the things on the plots: districts, buildings (with their chains),
// cities, national parks and fallout; and the plots' owners and visibility, and the local
// player.
#include "Graphics/WorldView/StrategicView/Events/StrategicViewEventHandlers.h"
#include "Graphics/WorldView/StrategicView/StrategicViewParks.h"
#include "Graphics/WorldView/StrategicView/StrategicViewState.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewArtConsumers.h"
#include "Graphics/WorldView/StrategicView/Sprites/StrategicViewSpriteChains.h"
#include "Graphics/WorldView/StrategicView/Sprites/StrategicViewSpriteList.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <memory>

using namespace StrategicView;

namespace
{
// District records: the district, the plot, the type, the percentage and the pillaged flag.
constexpr size_t kDistrictAt = 8;
// These are byte offsets into the event records, read with the type named at each use. The
// compiler does not compare them with the records' own members, so a change to a record's layout
// has to be carried over here by hand.
constexpr size_t kDistrictPlotAt = 16;
constexpr size_t kDistrictTypeAt = 24;
constexpr size_t kDistrictPercentAt = 48;
constexpr size_t kDistrictPillagedAt = 56;
constexpr size_t kDistrictStateAt = 40;
// DistrictBuildingRestore: the count and its entries {type, state, two values, percent,
// pillaged}.
constexpr size_t kRestoreCountAt = 40;
// Entry i starts at 44 + 24i. Entry 2 starts at 92, with its state at 96, its percentage at 108
// and its pillaged flag at 112.
constexpr size_t kRestoreEntriesAt = 44;
constexpr size_t kRestoreEntrySize = 24;
constexpr size_t kRestoreStateIn = 4;
constexpr size_t kRestorePercentIn = 16;
constexpr size_t kRestorePillagedIn = 20;
// Building records: the plot, the district, the type and what follows.
constexpr size_t kBuildingPlotAt = 8;
constexpr size_t kBuildingDistrictAt = 24;
constexpr size_t kBuildingTypeAt = 36;
constexpr size_t kAddedPercentAt = 40;
constexpr size_t kAddedPillagedAt = 48;
// Offset 40 means something else in each building event: the percentage when added, the pillaged
// flag when changed or pillaged, and the state when visibility changes. An offset must be used
// with its own event only.
constexpr size_t kChangedPillagedAt = 40;
constexpr size_t kChangedPercentAt = 44;
constexpr size_t kPillagedFlagAt = 40;
constexpr size_t kBuildingStateAt = 40;
// City records.
constexpr size_t kCityAt = 8;
constexpr size_t kCityPlotAt = 16;
constexpr size_t kCityOwnerAt = 24;
// The same bytes hold the plot in the added event, so a changed city has no plot to read there.
constexpr size_t kCityChangedEraAt = 16;
constexpr size_t kCityStateAt = 16;
// Parks, fallout, plots.
constexpr size_t kParkCountAt = 40;
constexpr size_t kParkKeysAt = 44;
constexpr size_t kRemovedCountAt = 4;
constexpr size_t kRemovedKeysAt = 8;
constexpr size_t kParkStateAt = 8;
constexpr size_t kParkVisibilityPlotAt = 32;
constexpr size_t kLeadPlotAt = 4;
constexpr size_t kFalloutFlagAt = 12;
constexpr size_t kFalloutStateAt = 12;
constexpr size_t kPlotAt = 8;
constexpr size_t kPlotStateAt = 16;
constexpr size_t kOwnerAt = 12;
// The size of the plot arrays that the park handlers keep on the stack, and so an upper limit for
// the count as well.
constexpr uint32_t kParkPlots = 32;
constexpr int32_t kParkArea = 2;
constexpr uint32_t kParkType = 1;

SpriteList& List(const StrategicViewEventTarget& target, uint32_t list)
{
    return target.state->GetSprites().List(list);
}

// A district's or city's visibility change: the state at stateAt marks the record of the id at idAt.
void MarkComponentState(const void* record, size_t idAt, size_t stateAt, uint32_t list)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    const uint64_t id = ComponentKey(RecordField<uint64_t>(record, idAt));
    // The id is checked as well as the target, because a record may name no district or city, and
    // no sprite should then be marked.
    if (target && !StrategicView_IsNoComponent(id))
        List(*target, list).MarkState(id, RecordField<int32_t>(record, stateAt));
}

// A district or city leaving the map takes every record of its id.
void RemoveComponent(const void* record, size_t idAt, uint32_t list)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    const uint64_t id = ComponentKey(RecordField<uint64_t>(record, idAt));
    if (target && !StrategicView_IsNoComponent(id))
        target->state->GetSprites().RemoveByKey(list, id);
}

// Does nothing when there is no game to tell. It is called for a type missing from the translation
// tables, not for a type of -1 or for art that cannot be drawn.
void ReportMissing(const StrategicViewEventTarget& target, int32_t kind, int32_t type)
{
    if (target.game)
        target.game->ReportMissingType(kind, type);
}

// From the record's percent and pillaged fields: 1 pillaged, else 2 under construction, else 0
// completed.
uint32_t StateIndex(const void* record, size_t percentAt, size_t pillagedAt)
{
    // The pillaged flag wins over the percentage: a pillaged record at 50 percent shows the ruin,
    // not the building site. Without the flag, 99 is still under construction and 100 is
    // completed.
    if (RecordField<uint8_t>(record, pillagedAt) != 0)
        return kStatePillaged;
    return RecordField<int32_t>(record, percentAt) < 100 ? kStateUnderConstruction : kStateCompleted;
}

// Gives null for a name of 0, for a name with no definition and for a definition that has nothing
// to render. Callers treat the three alike and leave the sprites as they are.
template <class Def> const Def* DrawnArt(const std::vector<Def>& definitions, uint32_t name)
{
    if (name == 0)
        return nullptr;
    const Def* art = FindByNameHash(definitions, name);
    return art && art->render ? art : nullptr;
}

// Goes from the type to its three names, and from the name of the wanted state to its definition.
// Since state indexes the three names directly, it must be 0, 1 or 2, as StateIndex gives it.
const StrategicViewSpriteDef* DistrictArtOf(const StrategicViewEventTarget& target, int32_t type, uint32_t state)
{
    // -1 stands for no type, so it ends here quietly and is not looked up as a large unsigned
    // number and reported as missing.
    if (type == -1 || !target.translate || !target.sprites)
        return nullptr;
    const StrategicViewTranslateConsumer::ThreeStateArt* names = target.translate->FindDistrict(uint32_t(type));
    if (!names)
    {
        ReportMissing(target, kTypeDistrict, type);
        return nullptr;
    }
    return DrawnArt(target.sprites->Definitions(kSpriteDistrict), (*names)[state]);
}

// The same two steps as for districts, but with the buildings' own names and definitions, which
// also carry what the chain updates need.
const StrategicViewBuildingDef* BuildingArtOf(const StrategicViewEventTarget& target, int32_t type, uint32_t state)
{
    if (type == -1 || !target.translate || !target.sprites)
        return nullptr;
    const StrategicViewTranslateConsumer::ThreeStateArt* names = target.translate->FindBuilding(uint32_t(type));
    if (!names)
    {
        ReportMissing(target, kTypeBuilding, type);
        return nullptr;
    }
    return DrawnArt(target.sprites->Buildings(), (*names)[state]);
}

// The era a new city is drawn in: its owner's, as the game tells it. A city whose owner the game
// does not know, or whose owner's era is none of the game's eras, is drawn in the first era
// rather than not at all.
int32_t OwnersEra(const StrategicViewEventTarget& target, int32_t owner)
{
    int32_t era = 0;
    if (!target.game || !target.game->GetPlayerEra(owner, era))
        return 0;
    // With no type catalogue the era cannot be checked against the count, so the first era is used
    // then too.
    const std::unique_ptr<WorldViewTypeCatalog> types = WorldView_GetHost().AcquireGameplayTypes();
    return types && era >= 0 && era < types->GetTypeCount(kTypeEra) ? era : 0;
}

// A city has one name per era and no three states. The era of a changed city comes straight from
// its record, without the check that OwnersEra makes, so an era without a name is reported here.
const StrategicViewSpriteDef* CityArtOf(const StrategicViewEventTarget& target, int32_t era)
{
    if (!target.translate || !target.sprites)
        return nullptr;
    const uint32_t* name = target.translate->FindCity(uint32_t(era));
    if (!name)
    {
        ReportMissing(target, kTypeEra, era);
        return nullptr;
    }
    return DrawnArt(target.sprites->Definitions(kSpriteCity), *name);
}

// Gathers what a chain update needs: the names, the district and building lists, and the map
// height for sort keys. The lists are pointers into the state, so the result is built for the
// event at hand and not kept.
SpriteChainLists ChainsOf(const StrategicViewEventTarget& target)
{
    SpriteChainLists lists;
    lists.translate = target.translate;
    lists.districts = &List(target, kListDistrict);
    lists.buildings = &List(target, kListBuilding);
    lists.mapHeight = target.state->GetMapHeight();
    // Set only when the target has one, so that otherwise the value that SpriteChainLists starts
    // with stays in place.
    if (target.typeHash)
        lists.typeHash = target.typeHash;
    if (target.typeIndex)
        lists.typeIndex = target.typeIndex;
    return lists;
}

// Built from the plot and the type without the district's id, so an event that carries no usable
// district can still find its building. Appending, marking and removing all have to use this same
// key.
uint64_t BuildingKey(EventPlot at, int32_t type)
{
    return StrategicView_BuildingSpriteKey(StrategicView_SpritePlotCode(at.x, at.y), uint32_t(type));
}

// The key is replaced after the sprite is made. Without that, MarkArt, MarkState and FindByKey,
// which look for BuildingKey, would not find the building again.
void AppendBuilding(const StrategicViewEventTarget& target, EventPlot at, int32_t type, int32_t state,
                    const StrategicViewBuildingDef& art)
{
    SpriteRecord record = MakeEventSprite(target, at.x, at.y, kLayerBuilding, uint32_t(type), state, art);
    record.key = BuildingKey(at, type);
    List(target, kListBuilding).Append(record);
}

// A district or building event on a plot of the map with an id and a type; no target when there
// is none to write or the event names no placed district or building.
struct PlacedComponent
{
    const StrategicViewEventTarget* target = nullptr;
    EventPlot at;
    uint64_t id = 0;
    int32_t type = -1;
};

// Puts the common checks in one place: a target to write to, a plot on the map, an id and a type.
// If one fails, the target comes back null although the other fields may be filled, so callers
// must test the target before they use anything else.
PlacedComponent PlacedComponentOf(const void* record, size_t plotAt, size_t idAt, size_t typeAt)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    if (!target)
        return {};
    const EventPlot at = RecordPlot(record, plotAt);
    const uint64_t id = ComponentKey(RecordField<uint64_t>(record, idAt));
    const int32_t type = RecordField<int32_t>(record, typeAt);
    const bool placed = IsPlotOnMap(*target, at.x, at.y) && !StrategicView_IsNoComponent(id) && type != -1;
    return {placed ? target : nullptr, at, id, type};
}

// The id taken here is that of the district the building stands in, which the chain updates need;
// the building's own sprite is found by plot and type.
PlacedComponent PlacedBuildingOf(const void* record)
{
    return PlacedComponentOf(record, kBuildingPlotAt, kBuildingDistrictAt, kBuildingTypeAt);
}

// A changed building's sprite takes its art, is redrawn and shown or hidden.
void MarkBuildingArt(const StrategicViewEventTarget& target, EventPlot at, int32_t type,
                     const StrategicViewBuildingDef* art, int32_t shown)
{
    SpriteList& buildings = List(target, kListBuilding);
    buildings.MarkArt(BuildingKey(at, type), art);
    // When no such building is in the list, nothing is shown or hidden and no sprite is made. The
    // dirty flag has to be set by hand because shown is written straight into the record.
    if (SpriteRecord* sprite = buildings.FindByKey(BuildingKey(at, type)))
    {
        sprite->flags |= kSpriteDirty;
        sprite->shown = shown;
    }
}

// Adding and changing share the checks and the choice of art, and part only at the end. When there
// is no art for the state, a district already on the map keeps the art it had.
void ChangeDistrict(const void* record, bool add)
{
    const auto [target, at, id, type] = PlacedComponentOf(record, kDistrictPlotAt, kDistrictAt, kDistrictTypeAt);
    if (!target)
        return;
    const StrategicViewSpriteDef* art =
        DistrictArtOf(*target, type, StateIndex(record, kDistrictPercentAt, kDistrictPillagedAt));
    if (!art)
        return;
    if (!add)
    {
        // A change swaps the art of the sprites with this id. Plot, sort key and visibility state
        // stay as they were.
        List(*target, kListDistrict).MarkArt(id, art);
        return;
    }
    // The district starts in state 0, and its visibility event sets the real state later. The id
    // becomes the key, because the visibility and removal events name the district by id.
    SpriteRecord sprite = MakeEventSprite(*target, at.x, at.y, kLayerDistrict, uint32_t(type), 0, *art);
    sprite.key = id;
    List(*target, kListDistrict).Append(sprite);
}

// The city's era art on its plot, or a change of art.
void ChangeCity(const void* record, bool add)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    if (!target)
        return;
    const uint64_t id = ComponentKey(RecordField<uint64_t>(record, kCityAt));
    if (StrategicView_IsNoComponent(id))
        return;
    // A new city takes its era from its owner, while a changed city brings its new era in the
    // record.
    const int32_t era = add ? OwnersEra(*target, RecordField<int32_t>(record, kCityOwnerAt))
                            : RecordField<int32_t>(record, kCityChangedEraAt);
    const StrategicViewSpriteDef* art = CityArtOf(*target, era);
    if (!art)
        return;
    if (!add)
    {
        List(*target, kListCity).MarkArt(id, art);
        return;
    }
    // The plot is read only on this path, since a changed city's record has the era at the same
    // offset.
    const EventPlot at = RecordPlot(record, kCityPlotAt);
    if (!IsPlotOnMap(*target, at.x, at.y))
        return;
    // The low 16 bits of the id order the sprite within its layer: an id of 0x30007 gives 7. The
    // key below keeps the whole id, so cities with equal low bits are still told apart.
    SpriteRecord sprite = MakeEventSprite(*target, at.x, at.y, kLayerCity, uint32_t(id & 0xFFFFu), 0, *art);
    sprite.key = id;
    List(*target, kListCity).Append(sprite);
}

// The plots of a park record, capped at what it holds and at the park limit.
template <typename Data>
uint32_t ParkPlots(const Data* record, const char* handler, size_t countAt, size_t keysAt,
                   EventPlot (&plots)[kParkPlots])
{
    // How many 8-byte plot keys fit between keysAt and the end of the record. The comparison comes
    // first because the subtraction is unsigned and would wrap to a huge number for a record
    // shorter than keysAt.
    const size_t room = sizeof(Data) > keysAt ? (sizeof(Data) - keysAt) / sizeof(uint64_t) : 0;
    const uint32_t capacity = uint32_t(std::min<size_t>(kParkPlots, room));
    const uint32_t count = CapEventCount(handler, RecordField<int32_t>(record, countAt), capacity);
    // Key i lies at keysAt + 8i, so with keys from byte 44 the fourth is at 68. Entries of plots
    // past the returned count are not filled and must not be read.
    for (uint32_t i = 0; i < count; ++i)
        plots[i] = RecordPlot(record, keysAt + i * sizeof(uint64_t));
    return count;
}

// Null when the sprites are not loaded or the effect has nothing to render; the caller then adds
// no fallout sprite.
const StrategicViewSpriteDef* FalloutArt(const StrategicViewEventTarget& target)
{
    constexpr uint32_t kNuclearFallout = Platform::HashStringConstexpr("NuclearFallout");
    return target.sprites ? DrawnArt(target.sprites->Definitions(kSpriteEffect), kNuclearFallout) : nullptr;
}
} // namespace

void StrategicView_OnDistrictAddedToMap(const GameCoreEvent::DistrictAddedToMap::Data* record)
{
    ChangeDistrict(record, true);
}

// Moves a district between building site, completed and pillaged art as its percentage and flag
// change. It does not add a district that is missing from the list.
void StrategicView_OnDistrictBuildProgressChanged(const GameCoreEvent::DistrictBuildProgressChanged::Data* record)
{
    ChangeDistrict(record, false);
}

void StrategicView_OnDistrictVisibilityChanged(const GameCoreEvent::DistrictVisibilityChanged::Data* record)
{
    MarkComponentState(record, kDistrictAt, kDistrictStateAt, kListDistrict);
}

void StrategicView_OnDistrictRemovedFromMap(const GameCoreEvent::DistrictRemovedFromMap::Data* record)
{
    RemoveComponent(record, kDistrictAt, kListDistrict);
}

// Brings back a district's buildings from one record, each through the same steps as a building
// added alone. The difference is the state: each entry carries its own, so no visibility event is
// needed to show it.
void StrategicView_OnDistrictBuildingRestore(const GameCoreEvent::DistrictBuildingRestore::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    if (!target)
        return;
    const uint64_t id = ComponentKey(RecordField<uint64_t>(record, kDistrictAt));
    const EventPlot at = RecordPlot(record, kDistrictPlotAt);
    if (!IsPlotOnMap(*target, at.x, at.y) || StrategicView_IsNoComponent(id))
        return;
    // The number of whole entries that fit in the record, which limits the count it claims to
    // hold.
    constexpr uint32_t kCapacity = uint32_t((sizeof(*record) - kRestoreEntriesAt) / kRestoreEntrySize);
    const uint32_t count = CapEventCount(__func__, RecordField<int32_t>(record, kRestoreCountAt), kCapacity);
    // Made once for the whole record: it points at the lists themselves, so buildings appended in
    // one round are there for the chain update of the next.
    const SpriteChainLists chains = ChainsOf(*target);
    for (uint32_t i = 0; i < count; ++i)
    {
        const size_t entry = kRestoreEntriesAt + i * kRestoreEntrySize;
        const int32_t type = RecordField<int32_t>(record, entry);
        // An entry without a type is passed over and does not end the list, so entries after it
        // are still read.
        if (type == -1)
            continue;
        const uint32_t state = StateIndex(record, entry + kRestorePercentIn, entry + kRestorePillagedIn);
        const StrategicViewBuildingDef* art = BuildingArtOf(*target, type, state);
        if (!art)
            continue;
        // The 0 takes the items below this one in its chain out of view, so that the district
        // shows the newer building in their place. This comes before the building itself is
        // appended.
        StrategicView_UpdateChainBelow(chains, art, type, at.x, at.y, id, 0, -1);
        AppendBuilding(*target, at, type, RecordField<int32_t>(record, entry + kRestoreStateIn), *art);
    }
}

// The checks and the art come first, so a building that cannot be drawn leaves the chain below it
// in view.
void StrategicView_OnBuildingAddedToMap(const GameCoreEvent::BuildingAddedToMap::Data* record)
{
    const auto [target, at, id, type] = PlacedBuildingOf(record);
    if (!target)
        return;
    const StrategicViewBuildingDef* art =
        BuildingArtOf(*target, type, StateIndex(record, kAddedPercentAt, kAddedPillagedAt));
    if (!art)
        return;
    StrategicView_UpdateChainBelow(ChainsOf(*target), art, type, at.x, at.y, id, 0, -1);
    AppendBuilding(*target, at, type, 0, *art);
}

// Used when percentage or flag change on a building that is already there. The items below are
// hidden again and the building itself is shown, even if it was hidden before.
void StrategicView_OnBuildingChanged(const GameCoreEvent::BuildingChanged::Data* record)
{
    const auto [target, at, id, type] = PlacedBuildingOf(record);
    if (!target)
        return;
    const StrategicViewBuildingDef* art =
        BuildingArtOf(*target, type, StateIndex(record, kChangedPercentAt, kChangedPillagedAt));
    if (!art)
        return;
    StrategicView_UpdateChainBelow(ChainsOf(*target), art, type, at.x, at.y, id, 0, -1);
    MarkBuildingArt(*target, at, type, art, 1);
}

void StrategicView_OnBuildingPillaged(const GameCoreEvent::BuildingPillaged::Data* record)
{
    const auto [target, at, id, type] = PlacedBuildingOf(record);
    if (!target)
        return;
    const bool pillaged = RecordField<uint8_t>(record, kPillagedFlagAt) != 0;
    // This record has a flag and no percentage, so the choice is between the ruin and the
    // completed art; the building site is not possible here.
    const StrategicViewBuildingDef* art = BuildingArtOf(*target, type, pillaged ? kStatePillaged : kStateCompleted);
    if (!art)
        return;
    // A pillaged building shows its ruin over the chain; a repaired one shows again only when
    // no higher item of its chain came back.
    int32_t shown = 1;
    if (pillaged)
        StrategicView_UpdateChainAbove(ChainsOf(*target), art, type, at.x, at.y, id, 0, -1);
    else if (StrategicView_UpdateChainAbove(ChainsOf(*target), art, type, at.x, at.y, id, 1, 1))
        shown = 0;
    // The art is set in both cases, so a repaired building that stays hidden behind a higher item
    // has its completed art ready when it is shown again.
    MarkBuildingArt(*target, at, type, art, shown);
}

// Finds the sprite by plot and type and does not ask for a district id, so it makes its own checks
// and does not go through PlacedBuildingOf.
void StrategicView_OnBuildingVisibilityChanged(const GameCoreEvent::BuildingVisibilityChanged::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    const EventPlot at = RecordPlot(record, kBuildingPlotAt);
    const int32_t type = RecordField<int32_t>(record, kBuildingTypeAt);
    if (target && type != -1 && IsPlotOnMap(*target, at.x, at.y))
        List(*target, kListBuilding).MarkState(BuildingKey(at, type), RecordField<int32_t>(record, kBuildingStateAt));
}

void StrategicView_OnBuildingRemovedFromMap(const GameCoreEvent::BuildingRemovedFromMap::Data* record)
{
    const auto [target, at, id, type] = PlacedBuildingOf(record);
    if (!target)
        return;
    const uint64_t key = BuildingKey(at, type);
    const SpriteRecord* sprite = List(*target, kListBuilding).FindByKey(key);
    // The sprite found must also have the sort key that this plot, layer and type give. If it does
    // not, neither the chain nor the list is touched.
    if (!sprite || sprite->sortKey != StrategicView_SpriteSortKey(at.x, at.y, target->state->GetMapHeight(),
                                                                  kLayerBuilding, uint32_t(type)))
        return;
    // The next item below comes back into view.
    const auto* art = static_cast<const StrategicViewBuildingDef*>(sprite->art);
    // The chain is updated while the sprite is still in the list, because its art tells which
    // chain to follow. After RemoveByKey the sprite pointer must not be used.
    if (art && art->render)
        StrategicView_UpdateChainBelow(ChainsOf(*target), art, type, at.x, at.y, id, 1, 1);
    target->state->GetSprites().RemoveByKey(kListBuilding, key);
}

void StrategicView_OnCityAddedToMap(const GameCoreEvent::CityAddedToMap::Data* record)
{
    ChangeCity(record, true);
}

void StrategicView_OnCityChanged(const GameCoreEvent::CityChanged::Data* record)
{
    ChangeCity(record, false);
}

void StrategicView_OnCityVisibilityChanged(const GameCoreEvent::CityVisibilityChanged::Data* record)
{
    MarkComponentState(record, kCityAt, kCityStateAt, kListCity);
}

// Cities are removed by id, so the record's plot is not needed.
void StrategicView_OnCityRemovedFromMap(const GameCoreEvent::CityRemovedFromMap::Data* record)
{
    RemoveComponent(record, kCityAt, kListCity);
}

void StrategicView_OnWMDFalloutChanged(const GameCoreEvent::WMDFalloutChanged::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    const EventPlot at = RecordPlot(record, kLeadPlotAt);
    if (!target || !IsPlotOnMap(*target, at.x, at.y))
        return;
    const uint64_t code = StrategicView_SpritePlotCode(at.x, at.y);
    // A flag of 0 means that the fallout is gone. This needs no art, so it is handled before the
    // art is looked up.
    if (RecordField<int32_t>(record, kFalloutFlagAt) == 0)
    {
        target->state->GetSprites().RemoveByKey(kListFallout, code);
        return;
    }
    const StrategicViewSpriteDef* art = FalloutArt(*target);
    SpriteList& fallout = List(*target, kListFallout);
    // Fallout may be reported again for a plot that already has it, with new values; the sort key
    // check keeps a second sprite from being laid over the first.
    if (!art ||
        HasSpriteWithSortKey(fallout, code,
                             StrategicView_SpriteSortKey(at.x, at.y, target->state->GetMapHeight(), kLayerFallout, 0)))
        return;
    // Starts in state 0, as the other added sprites do, and the fallout visibility event sets the
    // state by plot code.
    fallout.Append(MakeEventSprite(*target, at.x, at.y, kLayerFallout, 0, 0, *art));
}

void StrategicView_OnWMDFalloutVisibilityChanged(const GameCoreEvent::WMDFalloutVisibilityChanged::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    const EventPlot at = RecordPlot(record, kLeadPlotAt);
    if (target && IsPlotOnMap(*target, at.x, at.y))
        List(*target, kListFallout)
            .MarkState(StrategicView_SpritePlotCode(at.x, at.y), RecordField<int32_t>(record, kFalloutStateAt));
}

// A park covers several plots, and each gets an entry in the grid's park area and a sprite of its
// own. Plots off the map are passed over one by one, so the rest of the park still appears.
void StrategicView_OnNationalParkAdded(const GameCoreEvent::NationalParkAdded::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    if (!target)
        return;
    EventPlot plots[kParkPlots];
    const uint32_t count = ParkPlots(record, __func__, kParkCountAt, kParkKeysAt, plots);
    const StrategicViewSpriteDef* forest = target->sprites ? StrategicView_FindParkSprite(*target->sprites) : nullptr;
    SpriteList& parks = List(*target, kListPark);
    for (uint32_t i = 0; i < count; ++i)
    {
        const EventPlot at = plots[i];
        if (!IsPlotOnMap(*target, at.x, at.y))
            continue;
        // Set before the art is checked, so the grid knows the park's area even when there is no
        // forest sprite to draw.
        target->state->GetGrid().SetPlotArea(kParkArea, MakePlotKey(at.x, at.y), 0);
        const uint64_t code = StrategicView_SpritePlotCode(at.x, at.y);
        // A plot that already has its park sprite is skipped, so a repeated event does not stack
        // sprites.
        if (!forest || HasSpriteWithSortKey(parks, code,
                                            StrategicView_SpriteSortKey(at.x, at.y, target->state->GetMapHeight(),
                                                                        kLayerPark, kParkType)))
            continue;
        // Parks the game adds start unseen, until their visibility arrives.
        parks.Append(MakeEventSprite(*target, at.x, at.y, kLayerPark, kParkType, 0, *forest));
    }
}

// Undoes both parts of adding a park, the area in the grid and the sprite. The count and keys
// start earlier in this record, at 4 and 8, so it has its own offsets.
void StrategicView_OnNationalParkRemoved(const GameCoreEvent::NationalParkRemoved::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    if (!target)
        return;
    EventPlot plots[kParkPlots];
    const uint32_t count = ParkPlots(record, __func__, kRemovedCountAt, kRemovedKeysAt, plots);
    for (uint32_t i = 0; i < count; ++i)
    {
        const EventPlot at = plots[i];
        if (!IsPlotOnMap(*target, at.x, at.y))
            continue;
        // 255 takes back the 0 that was set when the park was added.
        target->state->GetGrid().SetPlotArea(kParkArea, MakePlotKey(at.x, at.y), 255);
        target->state->GetSprites().RemoveByKey(kListPark, StrategicView_SpritePlotCode(at.x, at.y));
    }
}

// Unlike adding and removing, this event names a single plot, so a park's sprites change state one
// at a time.
void StrategicView_OnNationalParkVisibilityChanged(const GameCoreEvent::NationalParkVisibilityChanged::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    const EventPlot at = RecordPlot(record, kParkVisibilityPlotAt);
    if (target && IsPlotOnMap(*target, at.x, at.y))
        List(*target, kListPark)
            .MarkState(StrategicView_SpritePlotCode(at.x, at.y), RecordField<int32_t>(record, kParkStateAt));
}

// The plot's state goes to the grid and to its terrain sprite, which must agree. Districts,
// buildings, cities and the rest have visibility events of their own and are not touched here.
void StrategicView_OnPlotVisibilityChanged(const GameCoreEvent::PlotVisibilityChanged::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    const EventPlot at = RecordPlot(record, kPlotAt);
    if (!target || !IsPlotOnMap(*target, at.x, at.y))
        return;
    const int32_t state = RecordField<int32_t>(record, kPlotStateAt);
    target->state->GetGrid().SetPlotVisibility(MakePlotKey(at.x, at.y), state);
    List(*target, kListTerrain).MarkState(StrategicView_SpritePlotCode(at.x, at.y), state);
    // The six yield markers of the plot, k from 0 to 5, follow a state other than 0 and only while
    // their layer is on. A plot that goes to state 0 leaves its markers as they are.
    if (state != 0 && StrategicView_IsYieldIconLayerOn())
        for (uint32_t k = 0; k < 6; ++k)
            StrategicView_SetLensEdgeMarkerState(at.x, at.y, kYieldIconsLayer, state, k, 6);
}

// Three outcomes: an owner that does not exist clears the plot, an excluded player leaves it
// unchanged, and any other player sets the owner and both colours.
void StrategicView_OnPlotOwnershipChanged(const GameCoreEvent::PlotOwnershipChanged::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    const EventPlot at = RecordPlot(record, kLeadPlotAt);
    if (!target || !IsPlotOnMap(*target, at.x, at.y))
        return;
    const int32_t owner = RecordField<int32_t>(record, kOwnerAt);
    const StrategicViewState& state = *target->state;
    // Without the game's answers a player is one the colour tables know.
    const bool exists =
        target->game ? target->game->HasPlayer(owner) : owner >= 0 && uint32_t(owner) < state.GetColorCount();
    const uint64_t key = MakePlotKey(at.x, at.y);
    if (!exists)
    {
        // Clearing writes owner -1 and zero for both colours, so no colour of the former owner
        // stays on the plot.
        const ZhqVector4 zero{0.0f, 0.0f, 0.0f, 0.0f};
        target->state->GetGrid().SetPlotOwner(key, -1, zero, zero);
    }
    else if (!target->game || !target->game->IsPlayerExcluded(owner))
        target->state->GetGrid().SetPlotOwner(key, owner, state.GetPrimaryColor(owner), state.GetSecondaryColor(owner));
}

void StrategicView_OnLocalPlayerChanged(const GameCoreEvent::LocalPlayerChanged::Data* record)
{
    (void)record;
    const StrategicViewEventTarget* target = EventTargetForWrite();
    if (!target)
        return;
    // What the former player saw no longer holds, so the grid goes back to 0 and later plot
    // visibility events fill it for the new player. The lists below are marked dirty because their
    // sprites were prepared for the old view.
    target->state->GetGrid().ResetVisibility(0);
    // Parks and fallout keep what they showed.
    for (uint32_t list : {kListTerrain, kListDistrict, kListBuilding, kListCity, kListFeature, kListImprovement,
                          kListLens, kListLensEdge, kListUnit})
        List(*target, list).MarkAllDirty();
}
