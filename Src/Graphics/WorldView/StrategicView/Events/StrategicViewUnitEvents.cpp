// The units on the map: one marker a unit (list kListUnit, keyed by the unit's component id),
// drawn once its player's view sees it and moved with each step the game reports. The marker
// is the "Units" art definition named as the unit's type, else the first one drawn.
#include "Graphics/WorldView/StrategicView/Art/StrategicViewSpriteConsumer.h"
#include "Graphics/WorldView/StrategicView/Events/StrategicViewEventHandlers.h"
#include "Graphics/WorldView/StrategicView/Grid/StrategicViewCellGeometry.h"
#include "Graphics/WorldView/StrategicView/StrategicViewState.h"
#include "Graphics/WorldView/StrategicView/Sprites/StrategicViewSpriteList.h"

using namespace StrategicView;

namespace
{
// Every unit record: the unit at 8, and (but the visibility's) the plot at 16.
constexpr size_t kUnitAt = 8;
constexpr size_t kUnitPlotAt = 16;
constexpr size_t kUnitNameAt = 32; // the type's name hash (UnitAddedToMap)
constexpr size_t kUnitStateAt = 16;

// Two units of one player may share a plot: the low bits of the unit's own id tell their
// entries apart.
uint32_t UnitSortType(uint64_t id)
{
    return uint32_t(id >> 32) & 0xFFFFu;
}

const StrategicViewSpriteDef* UnitArtOf(const StrategicViewEventTarget& target, uint32_t typeName)
{
    if (!target.sprites)
        return nullptr;
    const std::vector<StrategicViewSpriteDef>& units = target.sprites->Definitions(kSpriteUnit);
    if (const StrategicViewSpriteDef* named = FindByNameHash(units, typeName); named && named->render)
        return named;
    for (const StrategicViewSpriteDef& unit : units)
        if (unit.render)
            return &unit;
    return nullptr;
}

// The unit and the plot a record names, with the target to write to; false without a loaded
// game, for no unit or for a plot off the map.
struct PlacedUnit
{
    const StrategicViewEventTarget* target = nullptr;
    uint64_t id = 0;
    EventPlot at;
};
bool ReadPlacedUnit(const void* record, PlacedUnit& unit)
{
    unit.target = EventTargetForWrite();
    if (!unit.target)
        return false;
    unit.id = ComponentKey(RecordField<uint64_t>(record, kUnitAt));
    unit.at = RecordPlot(record, kUnitPlotAt);
    return !StrategicView_IsNoComponent(unit.id) && IsPlotOnMap(*unit.target, unit.at.x, unit.at.y);
}

// The unit's marker to the plot the record names; a plot off the map leaves it where it was.
void MoveUnit(const void* record)
{
    PlacedUnit unit;
    if (!ReadPlacedUnit(record, unit))
        return;
    StrategicViewState& state = *unit.target->state;
    state.GetSprites().MoveRecord(
        kListUnit, unit.id, StrategicView_PlotCentre(unit.at.x, unit.at.y, state.GetCubeToWorld()),
        StrategicView_SpriteSortKey(unit.at.x, unit.at.y, state.GetMapHeight(), kLayerUnit, UnitSortType(unit.id)));
}
} // namespace

void StrategicView_OnUnitAddedToMap(const GameCoreEvent::UnitAddedToMap::Data* record)
{
    PlacedUnit unit;
    if (!ReadPlacedUnit(record, unit))
        return;
    SpriteList& units = unit.target->state->GetSprites().List(kListUnit);
    // A unit is on the map once: added again, it stands where the last report put it.
    if (units.FindByKey(unit.id))
    {
        MoveUnit(record);
        return;
    }
    const StrategicViewSpriteDef* art = UnitArtOf(*unit.target, RecordField<uint32_t>(record, kUnitNameAt));
    if (!art)
        return;
    SpriteRecord sprite =
        MakeEventSprite(*unit.target, unit.at.x, unit.at.y, kLayerUnit, UnitSortType(unit.id), 0, *art);
    sprite.key = unit.id;
    units.Append(sprite);
}

void StrategicView_OnUnitVisibilityChanged(const GameCoreEvent::UnitVisibilityChanged::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    const uint64_t id = ComponentKey(RecordField<uint64_t>(record, kUnitAt));
    if (target && !StrategicView_IsNoComponent(id))
        target->state->GetSprites().List(kListUnit).MarkState(id, RecordField<int32_t>(record, kUnitStateAt));
}

void StrategicView_OnUnitMoved(const GameCoreEvent::UnitMoved::Data* record)
{
    MoveUnit(record);
}

void StrategicView_OnUnitMoveComplete(const GameCoreEvent::UnitMoveComplete::Data* record)
{
    MoveUnit(record);
}

void StrategicView_OnUnitTeleported(const GameCoreEvent::UnitTeleported::Data* record)
{
    MoveUnit(record);
}

void StrategicView_OnUnitRemovedFromMap(const GameCoreEvent::UnitRemovedFromMap::Data* record)
{
    const StrategicViewEventTarget* target = EventTargetForWrite();
    const uint64_t id = ComponentKey(RecordField<uint64_t>(record, kUnitAt));
    if (target && !StrategicView_IsNoComponent(id))
        target->state->GetSprites().RemoveByKey(kListUnit, id);
}
