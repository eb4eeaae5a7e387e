// The minimap's city blips, its selection and the event handlers that keep them and the
// map picture's dirty flag up to date. Handlers run on the main thread while events publish.
#include "Graphics/WorldView/Minimap/MinimapState.h"

#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Platform/Log.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace MinimapInternal
{
namespace
{
// Payload offsets: the object reference {player i16, second i16, id i32}, then the plot or
// the visibility; the selection records keep their flag at 8 and the plot at 24.
constexpr size_t kRefAt = 8;
// A plot is two i32 values side by side: x at 16 and y at 20.
constexpr size_t kPlotAt = 16;
// This shares its offset with kPlotAt because the two are read from different kinds of record.
constexpr size_t kVisibilityAt = 16;
constexpr size_t kSelectedAt = 8;
constexpr size_t kSelectionPlotAt = 24;
// Cities placed below this are not on the map (the game's "no plot" is -9999).
constexpr int32_t kLowestCoordinate = -9998;

// The flag stays set until Minimap_Render completes a frame, so many events between two frames
// cost one redraw. The counter still goes up on each call.
void MarkDirty()
{
    MinimapState& state = State();
    state.mapDirty = true;
    ++state.dirtyingEvents;
}

// Copying the bytes makes the read valid at any alignment and avoids aliasing trouble. Nothing
// checks the record's length, so it must reach at least offset + sizeof(T).
template <typename T> T Field(const void* record, size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}

// The reference's second i16, at offset 10, is left out, so two references that differ only there
// name the same city.
struct CityRef
{
    int16_t player;
    int32_t id;
    // The casts to unsigned stop sign extension: a negative player would otherwise fill the upper
    // bits and overwrite the id. Player 1 with id 7 gives 0x0000000700000001; player -2 becomes
    // 65534 in the low 16 bits.
    uint64_t Key() const { return uint64_t(uint16_t(player)) | uint64_t(uint32_t(id)) << 32; }
};

CityRef CityOf(const void* record)
{
    return {Field<int16_t>(record, kRefAt), Field<int32_t>(record, kRefAt + 4)};
}

// Plot (3, 2) gives 0x0000000200000003. DrawCityBlips turns each half back into a signed value, so
// negative coordinates survive the round trip.
uint64_t PlotKey(int32_t x, int32_t y)
{
    return uint64_t(uint32_t(x)) | uint64_t(uint32_t(y)) << 32;
}

// Before the map is known every plot counts; afterwards a city off the map gets no blip (its
// position would be drawn from a wrapped or garbage key), with one log line a run.
bool IsOnMap(int32_t x, int32_t y)
{
    MinimapState& state = State();
    if (state.mapColumns <= 0 || state.mapRows <= 0)
        return true;
    // Indices start at zero, so on a map of 10 columns x may be 0 to 9 and 10 is already off.
    if (x >= 0 && y >= 0 && x < state.mapColumns && y < state.mapRows)
        return true;
    if (!state.loggedOffMapCity)
        Platform::LogLinePrintf(u"Renderer.log", "Minimap: a city at (%d, %d) lies off the %dx%d map; no blip\r\n", x,
                                y, state.mapColumns, state.mapRows);
    // The flag is shared by all cities, so a second city off the map is refused without a line.
    state.loggedOffMapCity = true;
    return false;
}

void OnCityAddedToMap(const void* record)
{
    const CityRef city = CityOf(record);
    const int32_t x = Field<int32_t>(record, kPlotAt);
    const int32_t y = Field<int32_t>(record, kPlotAt + 4);
    // The tests run left to right, so a city without an owner or a plot never reaches IsOnMap and
    // cannot use up its single log line.
    if (city.player != -1 && x >= kLowestCoordinate && y >= kLowestCoordinate && IsOnMap(x, y))
        AddBlip(city.Key(), PlotKey(x, y));
    // The picture is marked even when the city got no blip.
    MarkDirty();
}

void OnCityRemovedFromMap(const void* record)
{
    const CityRef city = CityOf(record);
    if (city.player != -1 && city.id != -1)
        RemoveBlip(city.Key());
    MarkDirty();
}

// Any non-zero value means visible. A record for a city that has no blip yet is not remembered:
// the blip added later starts hidden and waits for the next visibility record.
void OnCityVisibilityChanged(const void* record)
{
    const CityRef city = CityOf(record);
    if (city.player != -1 && city.id != -1)
        SetBlipVisible(city.Key(), Field<int32_t>(record, kVisibilityAt) != 0);
    MarkDirty();
}

// The plot is stored even when the flag is clear, since the mode alone decides whether it is used.
// The picture is not marked dirty because the selection is drawn afresh over a copy of it in each
// frame.
void OnCitySelectionChanged(const void* record)
{
    MinimapState& state = State();
    state.selectedPlot[0] = Field<int32_t>(record, kSelectionPlotAt);
    state.selectedPlot[1] = Field<int32_t>(record, kSelectionPlotAt + 4);
    state.selectionMode = Field<uint8_t>(record, kSelectedAt) ? kSelectionCity : kSelectionNone;
}

void OnUnitSelectionChanged(const void* record)
{
    MinimapState& state = State();
    state.selectedPlot[0] = Field<int32_t>(record, kSelectionPlotAt);
    state.selectedPlot[1] = Field<int32_t>(record, kSelectionPlotAt + 4);
    state.selectionMode = Field<uint8_t>(record, kSelectedAt) ? kSelectionUnit : kSelectionNone;
    // The unit's reference starts at offset 0 in this record, while the move record keeps it at
    // kRefAt.
    state.selectedUnitPlayer = Field<int16_t>(record, 0);
    state.selectedUnitSecond = Field<int16_t>(record, 2);
    state.selectedUnitId = Field<int32_t>(record, 4);
}

void OnUnitMoveComplete(const void* record)
{
    MinimapState& state = State();
    // The mode is tested first because the remembered unit outlives its selection. All three parts
    // of the reference must match, so a move of unit 41 leaves the marker of unit 42 where it is.
    if (state.selectionMode != kSelectionUnit || Field<int16_t>(record, kRefAt) != state.selectedUnitPlayer ||
        Field<int16_t>(record, kRefAt + 2) != state.selectedUnitSecond ||
        Field<int32_t>(record, kRefAt + 4) != state.selectedUnitId)
        return;
    state.selectedPlot[0] = Field<int32_t>(record, kPlotAt);
    state.selectedPlot[1] = Field<int32_t>(record, kPlotAt + 4);
}

void OnLocalPlayerChanged(const void*)
{
    MinimapState& state = State();
    // The blips are hidden, not erased: they keep their plots, and a later visibility record can
    // show them again without a new add.
    for (MinimapBlip& blip : state.blips)
        blip.visible = 0;
    state.selectionMode = kSelectionNone;
    MarkDirty();
}

void OnMapChanged(const void*)
{
    MarkDirty();
}

// The handler's address is the listener's whole identity here: the same pointer goes to both
// calls, and no handle is kept between them.
struct HandlerRow
{
    uint32_t (*subscribe)(Events::ListenerDelegate);
    void (*unsubscribe)(Events::ListenerDelegate);
    void (*handler)(const void*);
};

// Both calls are taken from the same E, so a row cannot subscribe to one event and unsubscribe
// from another.
template <typename E> constexpr HandlerRow Row(void (*handler)(const void*))
{
    return {&Events::Subscribe<E>, &Events::Unsubscribe<E>, handler};
}

// Every listener of the minimap, one row each; subscribing and removing walk it. The district
// build progress is listened to twice, as the game's other map views do.
const HandlerRow kHandlers[] = {
    Row<GameCoreEvent::CityAddedToMap>(&OnCityAddedToMap),
    Row<GameCoreEvent::CityRemovedFromMap>(&OnCityRemovedFromMap),
    Row<GameCoreEvent::CityVisibilityChanged>(&OnCityVisibilityChanged),
    Row<SerialEvent::CitySelectionChanged>(&OnCitySelectionChanged),
    Row<SerialEvent::UnitSelectionChanged>(&OnUnitSelectionChanged),
    Row<GameCoreEvent::UnitMoveComplete>(&OnUnitMoveComplete),
    Row<GameCoreEvent::LocalPlayerChanged>(&OnLocalPlayerChanged),
    Row<GameCoreEvent::FeatureAddedToMap>(&OnMapChanged),
    Row<GameCoreEvent::FeatureChanged>(&OnMapChanged),
    Row<GameCoreEvent::FeatureVisibilityChanged>(&OnMapChanged),
    Row<GameCoreEvent::FeatureRemovedFromMap>(&OnMapChanged),
    Row<GameCoreEvent::RouteAddedToMap>(&OnMapChanged),
    Row<GameCoreEvent::RouteChanged>(&OnMapChanged),
    Row<GameCoreEvent::RouteVisibilityChanged>(&OnMapChanged),
    Row<GameCoreEvent::RouteRemovedFromMap>(&OnMapChanged),
    Row<GameCoreEvent::ImprovementAddedToMap>(&OnMapChanged),
    Row<GameCoreEvent::ImprovementChanged>(&OnMapChanged),
    Row<GameCoreEvent::ImprovementVisibilityChanged>(&OnMapChanged),
    Row<GameCoreEvent::ImprovementRemovedFromMap>(&OnMapChanged),
    Row<GameCoreEvent::DistrictAddedToMap>(&OnMapChanged),
    Row<GameCoreEvent::DistrictBuildProgressChanged>(&OnMapChanged),
    Row<GameCoreEvent::DistrictBuildProgressChanged>(&OnMapChanged),
    Row<GameCoreEvent::DistrictVisibilityChanged>(&OnMapChanged),
    Row<GameCoreEvent::DistrictRemovedFromMap>(&OnMapChanged),
    Row<GameCoreEvent::BuildingAddedToMap>(&OnMapChanged),
    Row<GameCoreEvent::BuildingChanged>(&OnMapChanged),
    Row<GameCoreEvent::BuildingPillaged>(&OnMapChanged),
    Row<GameCoreEvent::BuildingVisibilityChanged>(&OnMapChanged),
    Row<GameCoreEvent::BuildingRemovedFromMap>(&OnMapChanged),
    Row<GameCoreEvent::WMDFalloutChanged>(&OnMapChanged),
    Row<GameCoreEvent::WMDFalloutVisibilityChanged>(&OnMapChanged),
    Row<GameCoreEvent::PlotVisibilityChanged>(&OnMapChanged),
    Row<GameCoreEvent::PlotOwnershipChanged>(&OnMapChanged),
    Row<SerialEvent::HexHighlightChanged>(&OnMapChanged),
    Row<GameCoreEvent::TerrainTypeChanged>(&OnMapChanged),
};

// The pointer is good only until the list next grows or loses an entry.
MinimapBlip* FindLast(uint64_t key)
{
    std::vector<MinimapBlip>& blips = State().blips;
    // The index is tested before it is lowered, so the unsigned count stops at zero without
    // wrapping, and an empty list falls through to null.
    for (size_t i = blips.size(); i-- > 0;)
        if (blips[i].key == key)
            return &blips[i];
    return nullptr;
}
} // namespace

// A second add of a key changes nothing, so the first plot stays even if the new one differs.
void AddBlip(uint64_t key, uint64_t plot)
{
    if (FindLast(key))
        return;
    std::vector<MinimapBlip>& blips = State().blips;
    // Room grows by doubling, so a run of adds does not reallocate each time: 0 becomes 1, then 2,
    // 4 and 8. The size + 1 term covers the empty start, where doubling gives zero.
    if (blips.size() == blips.capacity())
        blips.reserve(std::max(blips.size() + 1, 2 * blips.capacity()));
    blips.push_back({key, plot, 0});
}

// The distance from data() turns the found pointer into the iterator erase needs. An unknown key
// leaves the list alone.
void RemoveBlip(uint64_t key)
{
    std::vector<MinimapBlip>& blips = State().blips;
    if (MinimapBlip* blip = FindLast(key))
        blips.erase(blips.begin() + (blip - blips.data()));
}

void SetBlipVisible(uint64_t key, bool visible)
{
    if (MinimapBlip* blip = FindLast(key))
        blip->visible = visible ? 1 : 0;
}

// A failed row does not stop the walk, so the others still get their listeners and the result
// tells how many were added.
uint32_t SubscribeHandlers()
{
    uint32_t added = 0;
    for (const HandlerRow& row : kHandlers)
        added += row.subscribe(Events::ListenerDelegate(row.handler)) != Events::ListenerList::END ? 1u : 0u;
    if (added != std::size(kHandlers))
        Platform::LogLinePrintf(u"Renderer.log", "Minimap: %u of its %zu event handlers could not be added\r\n",
                                unsigned(std::size(kHandlers) - added), std::size(kHandlers));
    return added;
}

// Delegates are built anew from the same handlers. An event listed in two rows is unsubscribed
// twice, once for each subscription.
void UnsubscribeHandlers()
{
    for (const HandlerRow& row : kHandlers)
        row.unsubscribe(Events::ListenerDelegate(row.handler));
}
} // namespace MinimapInternal
