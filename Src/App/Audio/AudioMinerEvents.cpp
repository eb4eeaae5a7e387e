// The map miner's thirteen map events: the camera, the render view, units leaving the map or
// moving on it, goody-hut rewards, resources and improvements.
#include "App/Audio/AudioGameQueries.h"
#include "App/Audio/AudioMinerState.h"
#include "Audio/LLAudio.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "GameCore/GameCore_Hash.h"

#include <cstdio>
#include <cstring>

namespace AudioMiner
{
namespace Detail
{
namespace
{
// Records arrive as untyped bytes, so each handler reads its fields by byte offset. Copying with
// memcpy makes the read valid at any alignment, which a pointer cast would not. Nothing checks the
// size: offset plus the size of T must lie within the record.
template <typename T> T Field(const void* record, size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}

// Takes eight bytes: player at offset, kind two bytes on, id four bytes on. With offset 8, as for
// a removed unit, these are bytes 8, 10 and 12.
UnitKey KeyAt(const void* record, size_t offset)
{
    return {Field<int16_t>(record, offset), Field<int16_t>(record, offset + 2), Field<int32_t>(record, offset + 4)};
}

// The object is the State pointer that SubscribeEvents puts into every delegate, so the cast holds
// only for handlers registered through that table.
State& Of(void* object)
{
    return *static_cast<State*>(object);
}

// Keeps an event in the subscription table without any effect on the miner's state.
void Nothing(void*, const void*)
{
}

// The zoom is written without a lock, which relies on handlers running only while the audio job
// does not.
void OnCameraSetZoom(void* object, const void* record)
{
    Of(object).zoom = Field<float>(record, 4);
    MarkDirty();
}

void OnCameraUpdated(void*, const void*)
{
    MarkDirty();
}

// A change of render view ends the ambience at once here rather than leaving it to the next
// Update.
void OnSetWorldRenderView(void* object, const void*)
{
    MarkDirty();
    StopEveryLoop(Of(object));
}

// The unit's entry is not erased here; it only gets a countdown, so its game object outlives the
// event. A second removal event starts the countdown at 30 again.
void OnUnitRemovedFromMap(void* object, const void* record)
{
    const UnitKey key = KeyAt(record, 8);
    // The player is a signed 16-bit value used as an array index, so both ends are checked before
    // the table is touched.
    if (key.player < 0 || key.player >= kPlayerSlots)
        return;
    auto& table = Of(object).units[key.player];
    if (const auto found = table.find(key.id); found != table.end())
        found->second.removalCountdown = kRemovalUpdates;
}

// The unit type's name without its first five characters ("UNIT_"); false without the unit.
bool UnitSuffix(const UnitKey& key, char* out, size_t capacity)
{
    char name[256];
    if (!GameAudio::QueryUnitTypeName(key.Packed(), name, sizeof name))
        return false;
    // "UNIT_WARRIOR" gives "WARRIOR". A name of five characters or fewer gives an empty suffix,
    // and the result is still true.
    const size_t length = std::strlen(name);
    std::snprintf(out, capacity, "%s", length > 5 ? name + 5 : "");
    return true;
}

// Works in two stages: the position is passed on for any player's unit, then the stop sound and
// the end of the moving state follow only for the local player's unit, and only when byte 21 is
// set.
void OnUnitSimPositionChanged(void* object, const void* record)
{
    State& state = Of(object);
    const UnitKey key = KeyAt(record, 0);
    if (key.player == -1 || key.id == -1 || Field<uint8_t>(record, 20) == 0)
        return;
    // The simulation's own point, which the unit's visual takes at the world view's next update:
    // in a slow run that update may come after this event (a new visual's first update takes no
    // point), so the visual's point read here could still be the one it had before.
    const float x = Field<float>(record, 8), y = Field<float>(record, 12);
    const TZhqInt2 plot = GameAudio::QueryWorldToPlot(x, y);
    if (plot.i >= -9998 && plot.j >= -9998)
        UpdateUnitPosition(key, plot.i, plot.j, x, y);
    if (key.player != GameAudio::QueryLocalPlayer() || Field<uint8_t>(record, 21) == 0)
        return;
    // The render view decides only about the stop sound; the moving state below is cleared in
    // either case.
    if (GameAudio::QueryRenderView() == 1)
    {
        const uint32_t emitter = GetUnitEmitter(key.player, key.id);
        if (emitter != LLAudio::kInvalidId)
        {
            // A unit with a switch value shares one stop event, since its game object already
            // carries the unit's switch. Without one, the event is found by name from the unit
            // type, as in "Stop_Unit_Move_2D_WARRIOR".
            if (GetUnitSwitchValue(key.player, key.id) != -1)
            {
                LLAudio::PostEvent(emitter, state.ids.stopUnitMove2D);
            }
            else
            {
                char suffix[256];
                // Large enough for the longest name: 18 characters of prefix, at most 250 of
                // suffix and the terminator make 269.
                char name[300];
                if (UnitSuffix(key, suffix, sizeof suffix))
                {
                    std::snprintf(name, sizeof name, "Stop_Unit_Move_2D_%s", suffix);
                    LLAudio::PostEvent(emitter, LLAudio::GetIDFromString(name));
                }
            }
        }
    }
    SetUnitMoving(key.player, key.id, key.Packed(), false);
}

// Looks for the exact reward first and falls back to the "DEFAULT" entry only if there is none.
// The loops do not stop at a match, so among duplicates the last entry wins. With neither entry,
// nothing plays.
void OnGoodyHutReward(void* object, const void* record)
{
    State& state = Of(object);
    if (Field<int16_t>(record, 8) != GameAudio::QueryLocalPlayer())
        return;
    const auto rewards = GameAudio::FindGoodyHutEntries(Field<uint32_t>(record, 16));
    if (!rewards)
        return;
    const uint32_t reward = Field<uint32_t>(record, 20);
    const uint32_t fallback = GameCore::MakeHash("DEFAULT");
    const GameAudio::GoodyHutXrefItem* chosen = nullptr;
    for (const GameAudio::GoodyHutXrefItem& item : *rewards)
        if (item.subTypeHash == reward)
            chosen = &item;
    if (!chosen)
        for (const GameAudio::GoodyHutXrefItem& item : *rewards)
            if (item.subTypeHash == fallback)
                chosen = &item;
    if (chosen)
        LLAudio::PostEvent(state.cameraObject, chosen->id);
}

void OnResourceAddedToMap(void* object, const void* record)
{
    State& state = Of(object);
    const int32_t type = Field<int32_t>(record, 12);
    if (type == -1)
        return;
    const int32_t x = Field<int32_t>(record, 4), y = Field<int32_t>(record, 8);
    // Looked up before the lock is taken, which keeps the locked section short. A type without an
    // audio entry is stored as -1, replacing whatever resource the plot had.
    const bool known = GameAudio::FindResourceEntry(static_cast<uint32_t>(type)).has_value();
    {
        std::lock_guard<std::mutex> guard(state.gridLock);
        if (!CoverPlot(state, x, y))
            return;
        RecordAt(state, x, y).resource = known ? type : -1;
    }
    MarkDirty();
}

void OnResourceRemovedFromMap(void* object, const void* record)
{
    State& state = Of(object);
    const int32_t x = Field<int32_t>(record, 4), y = Field<int32_t>(record, 8);
    {
        std::lock_guard<std::mutex> guard(state.gridLock);
        // Removal only tests the grid and does not extend it: a plot without a record has nothing
        // to clear.
        if (!InsideGrid(state, x, y))
            return;
        RecordAt(state, x, y).resource = -1;
    }
    MarkDirty();
}

// Decides by the terrain's audio entry, not its game type. A failed plot query, a missing entry or
// an invalid id all count as not water.
bool IsWaterTerrain(int32_t x, int32_t y)
{
    int32_t terrain = -1, feature = -1;
    if (!GameAudio::QueryPlotTypes(x, y, terrain, feature))
        return false;
    const auto entry = GameAudio::FindTerrainEntry(static_cast<uint32_t>(terrain));
    return entry && entry->id != LLAudio::kInvalidId &&
           (entry->id == LLAudio::GetIDFromString("Ocean") || entry->id == LLAudio::GetIDFromString("Coast"));
}

// The lock is taken twice, first to make sure the plot has a record, then to store the ids. The
// terrain queries, the post and the name hashing run between the two, outside the lock.
void OnImprovementAddedToMap(void* object, const void* record)
{
    State& state = Of(object);
    const int32_t type = Field<int32_t>(record, 24);
    if (!GameAudio::QueryGameViewRunning() || type == -1)
        return;
    const auto entry = GameAudio::FindImprovementEntry(static_cast<uint32_t>(type));
    if (!entry)
        return;
    const int32_t x = Field<int32_t>(record, 8), y = Field<int32_t>(record, 12);
    {
        std::lock_guard<std::mutex> guard(state.gridLock);
        if (!CoverPlot(state, x, y))
            return;
    }
    if (IsWaterTerrain(x, y))
    {
        const uint32_t emitter = GetPlotEmitter(MakePlotKey(x, y));
        LLAudio::PostEvent(emitter, state.ids.buildOnWater);
    }
    // An entry without the "WW_" prefix keeps its own id and has no stop event, so the stop id
    // stays -1.
    int32_t play = static_cast<int32_t>(entry->id);
    int32_t stop = -1;
    // The prefix marks a pair of events named after the rest: "WW_Mill" gives the id of "Mill" to
    // play and of "Mill_Stop" to stop.
    if (std::strncmp(entry->name, "WW_", 3) == 0)
    {
        char name[384];
        std::snprintf(name, sizeof name, "%s", entry->name + 3);
        play = static_cast<int32_t>(LLAudio::GetIDFromString(name));
        std::snprintf(name, sizeof name, "%s_Stop", entry->name + 3);
        stop = static_cast<int32_t>(LLAudio::GetIDFromString(name));
    }
    {
        std::lock_guard<std::mutex> guard(state.gridLock);
        PlotRecord& plot = RecordAt(state, x, y);
        plot.improvementPlayId = play;
        plot.improvementStopId = stop;
    }
    MarkDirty();
}

void OnImprovementRemovedFromMap(void* object, const void* record)
{
    State& state = Of(object);
    const int32_t x = Field<int32_t>(record, 4), y = Field<int32_t>(record, 8);
    {
        std::lock_guard<std::mutex> guard(state.gridLock);
        if (!InsideGrid(state, x, y))
            return;
        RecordAt(state, x, y).improvementPlayId = -1;
    }
    MarkDirty();
}

// Both conditions must hold: the local player's activation and this one value. The sound goes to
// the camera object, so it has no place on the map.
void OnImprovementActivated(void* object, const void* record)
{
    constexpr uint32_t kGoldBoost = 0x8ec30f1au;
    if (Field<int16_t>(record, 16) == GameAudio::QueryLocalPlayer() && Field<uint32_t>(record, 24) == kGoldBoost)
        LLAudio::PostEvent(Of(object).cameraObject, Of(object).ids.receiveGoldBoost);
}

// Subscribe and Unsubscribe are templates on the event type, so each row holds them as plain
// function pointers, and one loop can serve all events.
struct Subscription
{
    void (*subscribe)(Events::ListenerDelegate listener);
    void (*unsubscribe)(Events::ListenerDelegate listener);
    Events::ListenerDelegate::Function handler;
};

// The lambdas capture nothing, which lets them convert to function pointers and the table be built
// at compile time.
template <typename E> constexpr Subscription Row(Events::ListenerDelegate::Function handler)
{
    return {[](Events::ListenerDelegate listener) { Events::Subscribe<E>(listener); },
            [](Events::ListenerDelegate listener) { Events::Unsubscribe<E>(listener); }, handler};
}

// Both loops below walk this table, so a row added here is subscribed and unsubscribed together.
// The handler must fit the row's event, because offsets differ between records: an added
// improvement has its x at byte 8, a removed one at byte 4.
constexpr Subscription kSubscriptions[] = {
    Row<LocalMachineEvent::Camera_SetZoom>(&OnCameraSetZoom),
    Row<LocalMachineEvent::Camera_Updated>(&OnCameraUpdated),
    Row<LocalMachineEvent::SetWorldRenderView>(&OnSetWorldRenderView),
    Row<GameCoreEvent::UnitRemovedFromMap>(&OnUnitRemovedFromMap),
    Row<SerialEvent::UnitSimPositionChanged>(&OnUnitSimPositionChanged),
    Row<GameCoreEvent::GoodyHutReward>(&OnGoodyHutReward),
    Row<GameCoreEvent::ResourceAddedToMap>(&OnResourceAddedToMap),
    Row<GameCoreEvent::ResourceChanged>(&Nothing),
    Row<GameCoreEvent::ResourceRemovedFromMap>(&OnResourceRemovedFromMap),
    Row<GameCoreEvent::ImprovementAddedToMap>(&OnImprovementAddedToMap),
    Row<GameCoreEvent::ImprovementRemovedFromMap>(&OnImprovementRemovedFromMap),
    Row<GameCoreEvent::ImprovementActivated>(&OnImprovementActivated),
    Row<GameCoreEvent::TechBoostTriggered>(&Nothing),
};
} // namespace

void SubscribeEvents(State& state)
{
    for (const Subscription& row : kSubscriptions)
        row.subscribe(Events::ListenerDelegate(&state, row.handler));
    state.subscribed = true;
}

// Builds the same delegates again from state and handler, so it needs the very State object that
// was subscribed. The flag makes a second call, or one without a subscription, do nothing.
void UnsubscribeEvents(State& state)
{
    if (!state.subscribed)
        return;
    for (const Subscription& row : kSubscriptions)
        row.unsubscribe(Events::ListenerDelegate(&state, row.handler));
    state.subscribed = false;
}
} // namespace Detail
} // namespace AudioMiner
