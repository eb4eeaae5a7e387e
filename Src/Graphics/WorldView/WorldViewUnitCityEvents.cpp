// Unit and city events: the unit context and the landmark system's cities.
#include "Graphics/WorldView/WorldViewEventHandlers.h"
#include "Graphics/WorldView/WorldViewEventRules.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "Graphics/WorldView/Map/WorldViewTranslate.h"
#include "Graphics/WorldView/Units/UnitArtRecords.h"
#include "Platform/Log.h"
#include "Types/String/Global.h"

using namespace WorldViewInternal;
using namespace WorldViewEvents;

namespace
{
// Payload offsets of the game-core records read here.
constexpr size_t kObjectAt = 8;  // the unit or city id (64-bit)
// Shares offset 16 with kValueAt. The added-to-map records hold a 64-bit plot key there, the
// change records a 32-bit value, and the formation records a second 64-bit unit id.
constexpr size_t kPlotAt = 16;   // the plot key
constexpr size_t kValueAt = 16;  // the first 32-bit value after an id
constexpr size_t kSecondAt = 20; // the second
// Follows the 64-bit plot key, which takes up bytes 16 to 23.
constexpr size_t kCityThirdAt = 24;
// UnitAddedToMap's seven fields in record order, after the type index (24) and a zero (28).
constexpr size_t kUnitFieldsAt[7] = {32, 36, 40, 44, 48, 52, 56};
// CityProjectCompleted: the building type and the plot.
constexpr size_t kProjectBuildingAt = 16;
// Read as 64 bits, unlike the 32-bit building type at 16.
constexpr size_t kProjectPlotAt = 24;

uint64_t Id(const void* record, size_t at = kObjectAt)
{
    return Field<uint64_t>(record, at);
}

// The plot is asked of the host by unit id, not read from the record. If the host cannot give one,
// no effect is played.
void PlayFormationEffect(const void* record, uint32_t effect)
{
    int32_t x = 0, y = 0;
    if (WorldView_GetHost().GetUnitPlot(Id(record), x, y))
        WorldView_PlayPlotEventEffect(CallerWorkerIndex(), MakePlotKey(x, y), effect);
}
} // namespace

void WorldView_OnUnitAddedToMap(const GameCoreEvent::UnitAddedToMap::Data* record)
{
    const uint32_t worker = CallerWorkerIndex();
    int32_t f[7];
    for (int i = 0; i < 7; ++i)
        f[i] = Field<int32_t>(record, kUnitFieldsAt[i]);
    // In record order: primary and secondary art type, culture, era, damage, charges and
    // formation class.
    const auto hash = [&f](int i) { return static_cast<uint32_t>(f[i]); };
    const uint64_t unit = Id(record);
    const uint64_t key = Field<uint64_t>(record, kPlotAt);
    Graphics::UnitContext& units = GetWorldViewState().units;
    // AddUnit takes the damage, f[4], ahead of culture and era, so the arguments do not run in
    // record order. A result of -1 means that no visual was added.
    const int64_t artType = units.AddUnit(worker, unit, key, hash(0), hash(1), f[4], hash(2), hash(3), f[5], hash(6));
    const bool added = artType != -1;
    // The unit is looked up only after a successful add. When the id is already held, Find could
    // return the earlier unit's visual, and the log would report it as the new one.
    if (const UnitVisual* visual = added ? units.Find(unit) : nullptr)
        Platform::LogLinePrintf(u"Renderer.log", "Unit %llu visual: %s, %zu members\n",
                                static_cast<unsigned long long>(unit), visual->type->name.c_str(),
                                visual->members.size());
    else
        Platform::LogLinePrintf(u"Renderer.log",
                                "Unit %llu has no visual: its id is held or no art type and no "
                                "\"UNIT_WARRIOR\"\n",
                                static_cast<unsigned long long>(unit));
    // Audio and the creation effect follow even when no visual was added; the audio then receives
    // -1 as its art type.
    WorldView_GetHost().AddUnitAudio(unit, artType, record);
    WorldView_PlayPlotEventEffect(worker, key, kEffectUnitCreated);
}

void WorldView_OnUnitRemovedFromMap(const GameCoreEvent::UnitRemovedFromMap::Data* record)
{
    GetWorldViewState().units.RemoveUnit(CallerWorkerIndex(), Id(record), true);
}

void WorldView_OnUnitVisibilityChanged(const GameCoreEvent::UnitVisibilityChanged::Data* record)
{
    // Only the value 2 counts as visible; any other value hides the unit.
    GetWorldViewState().units.SetVisible(CallerWorkerIndex(), Id(record), Field<int32_t>(record, kValueAt) == 2);
}

void WorldView_OnUnitDamageChanged(const GameCoreEvent::UnitDamageChanged::Data* record)
{
    GetWorldViewState().units.SetDamage(CallerWorkerIndex(), Id(record), Field<int32_t>(record, kValueAt));
}

void WorldView_OnUnitEnterFormation(const GameCoreEvent::UnitEnterFormation::Data* record)
{
    const uint32_t worker = CallerWorkerIndex();
    GetWorldViewState().units.SetFormationState(worker, Id(record), 1);
    // The record names two units, the second by a 64-bit id at offset 16, and both must change
    // state together.
    GetWorldViewState().units.SetFormationState(worker, Id(record, kValueAt), 1);
}

void WorldView_OnUnitExitFormation(const GameCoreEvent::UnitExitFormation::Data* record)
{
    const uint32_t worker = CallerWorkerIndex();
    GetWorldViewState().units.SetFormationState(worker, Id(record), 0);
    // Mirrors the enter handler: both units go back to state 0, so neither is left marked as in
    // formation.
    GetWorldViewState().units.SetFormationState(worker, Id(record, kValueAt), 0);
}

void WorldView_OnUnitFormCorps(const GameCoreEvent::UnitFormCorps::Data* record)
{
    PlayFormationEffect(record, kEffectCorpsFormed);
}

void WorldView_OnUnitFormArmy(const GameCoreEvent::UnitFormArmy::Data* record)
{
    PlayFormationEffect(record, kEffectArmyFormed);
}

void WorldView_OnUnitChargesChanged(const GameCoreEvent::UnitChargesChanged::Data* record)
{
    // The two values are adjacent 32-bit fields, at 16 and 20, passed on in record order.
    GetWorldViewState().units.SetCharges(CallerWorkerIndex(), Id(record), Field<int32_t>(record, kValueAt),
                                         Field<int32_t>(record, kSecondAt));
}

void WorldView_OnUnitGreatPersonActivated(const GameCoreEvent::UnitGreatPersonActivated::Data* record)
{
    GetWorldViewState().units.PlayAnimationOnUnit(CallerWorkerIndex(), Id(record), "SPAWN", "IDLE");
}

void WorldView_OnCityAddedToMap(const GameCoreEvent::CityAddedToMap::Data* record)
{
    // Read once, since the landmark system and the creation effect must refer to the same plot.
    const uint64_t key = Field<uint64_t>(record, kPlotAt);
    GetWorldViewState().landmarks.AddCity(Id(record), key, Field<int32_t>(record, kCityThirdAt));
    WorldView_PlayPlotEventEffect(CallerWorkerIndex(), key, kEffectCityCreated);
}

void WorldView_OnCityRemovedFromMap(const GameCoreEvent::CityRemovedFromMap::Data* record)
{
    GetWorldViewState().landmarks.RemoveCity(Id(record));
}

// City visibility changes nothing here; the event is accepted and ignored.
void WorldView_OnCityVisibilityChanged(const GameCoreEvent::CityVisibilityChanged::Data* record)
{
    (void)record;
}

void WorldView_OnCityPopulationChanged(const GameCoreEvent::CityPopulationChanged::Data* record)
{
    GetWorldViewState().landmarks.SetCityPopulation(Id(record),
                                                    static_cast<uint32_t>(Field<int32_t>(record, kValueAt)));
}

// Starts the wonder movie only when three checks pass: the game is not network multiplayer, the
// city belongs to the local player, and the building is classed as a wonder. Any other completed
// project returns without effect.
void WorldView_OnCityProjectCompleted(const GameCoreEvent::CityProjectCompleted::Data* record)
{
    const WorldViewHost& host = WorldView_GetHost();
    if (host.IsNetworkMultiplayer())
        return;
    const uint64_t city = Id(record);
    // The city id's first 16 bits are its owner.
    const int32_t owner = static_cast<int16_t>(static_cast<uint16_t>(city));
    // With an id ending in 0x0002 the owner is 2; one ending in 0xFFFF gives -1, because the 16
    // bits are sign-extended before the comparison.
    if (owner != host.GetLocalPlayerId())
        return;
    const int32_t building = Field<int32_t>(record, kProjectBuildingAt);
    if (ClassifyBuilding(WorldViewTranslate::Get().GetBuildingNameHash(building)) != BuildingClass::kWonder)
        return;
    // The record's own sequence number is handed on with the city and the plot.
    WorldView_StartWonderMovie(CallerWorkerIndex(), city, Field<uint64_t>(record, kProjectPlotAt), record->m_uSequence);
}
