/*
 * Expands the event list several times to make one counting listener per row, then adds and
 * removes those listeners as a group for each game. An event reaches its row's listener, which
 * counts the call and passes the typed record to that row's handler. Handlers ask for the current
 * target, which must be set with a loaded, enabled state before they may write, and use the
 * helpers at the end to bound plots and counts and to build sprites. Call counters run on across
 * games, so subscribing takes a baseline that removal subtracts for its log line.
 */
#include "Graphics/WorldView/StrategicView/Events/StrategicViewEvents.h"

#include "Graphics/WorldView/StrategicView/Events/StrategicViewEventHandlers.h"
#include "Graphics/WorldView/StrategicView/StrategicViewState.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewSpriteConsumer.h"
#include "Graphics/WorldView/StrategicView/Grid/StrategicViewCellGeometry.h"
#include "Graphics/WorldView/StrategicView/Sprites/StrategicViewSpriteList.h"
#include "Platform/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace
{
using namespace StrategicView;

constexpr const char16_t* kLog = u"StrategicView.log";

// Each row expands to +1, so three rows give 0 +1 +1 +1 = 3.
constexpr uint32_t kListenerCount = 0
#define STRATEGICVIEW_LISTENER(order, system, event, handler) +1
#include "Graphics/WorldView/StrategicView/Events/StrategicViewEventList.def"
#undef STRATEGICVIEW_LISTENER
    ;

// Index 0 is a filler because rows count from 1. Names sit by position in the list while counters
// are indexed by order, so the rows must stay in ascending order or the log pairs counts with the
// wrong names.
constexpr const char* kListenerNames[kListenerCount + 1] = {
    "",
#define STRATEGICVIEW_LISTENER(order, system, event, handler) #event,
#include "Graphics/WorldView/StrategicView/Events/StrategicViewEventList.def"
#undef STRATEGICVIEW_LISTENER
};

// Calls per listener, and the counts when this game's listeners were added, for the line the
// removal writes.
std::atomic<uint64_t> g_ListenerCalls[kListenerCount + 1];
uint64_t g_CallsAtSubscribe[kListenerCount + 1];
// Listeners added for the current game; 0 also tells the removal that there is nothing to do.
uint32_t g_uSubscribed = 0;

// The target lives in a function-local static: its matrix has no constant initialiser.
struct TargetSlot
{
    StrategicViewEventTarget target;
    bool set = false;
};
TargetSlot& Target()
{
    static TargetSlot slot;
    return slot;
}

// One plain-function listener per row: counts the call and hands the typed payload on.
#define STRATEGICVIEW_LISTENER(order, system, event, handler)                                                          \
    void Listener##order(const void* payload)                                                                          \
    {                                                                                                                  \
        static_assert(order >= 1 && order <= kListenerCount, "list order");                                            \
        /* Listeners run on the publishing thread only: no locked add needed. */                                       \
        g_ListenerCalls[order].store(g_ListenerCalls[order].load(std::memory_order_relaxed) + 1,                       \
                                     std::memory_order_relaxed);                                                       \
        handler(static_cast<const event::Data*>(payload));                                                             \
    }
#include "Graphics/WorldView/StrategicView/Events/StrategicViewEventList.def"
#undef STRATEGICVIEW_LISTENER

// The list's system column is pasted onto RemoveFrom to pick one of these two templates, so a new
// system value needs a template of that name.
template <typename E> void RemoveFromGameCore(PlainEventHandler handler)
{
    RemoveGameCoreHandler(E::kNumber, handler);
}
template <typename E> void RemoveFromSerial(PlainEventHandler handler)
{
    RemoveSerialHandler(E::kNumber, handler);
}
} // namespace

void StrategicView_SubscribeEvents()
{
    StrategicView_ResetLensState();
    uint32_t added = 0;
// Each comparison adds 1 or 0, so a listener that was refused shows up as a shortfall in the
// logged total.
#define STRATEGICVIEW_LISTENER(order, system, event, handler)                                                          \
    added += SubscribePlainHandler<event>(&Listener##order) != Events::ListenerList::END;
#include "Graphics/WorldView/StrategicView/Events/StrategicViewEventList.def"
#undef STRATEGICVIEW_LISTENER
    g_uSubscribed = added;
    // Counters are not zeroed between games: one at 40 here and at 55 on removal is reported as
    // 15.
    for (uint32_t i = 0; i <= kListenerCount; ++i)
        g_CallsAtSubscribe[i] = g_ListenerCalls[i].load(std::memory_order_relaxed);
    Platform::LogLinePrintf(kLog, " Strategic view events: %u of %u listeners subscribed\r\n", added, kListenerCount);
}

void StrategicView_UnsubscribeEvents()
{
    // Comes before the early return so the highlight list is emptied even when no listener was
    // added.
    StrategicView_ReleaseLensHighlights();
    // A game view that never subscribed (the world view alone) has nothing to remove.
    if (g_uSubscribed == 0)
        return;
// Covers every row, since only the number of successful additions is kept, not which rows they
// were.
#define STRATEGICVIEW_LISTENER(order, system, event, handler) RemoveFrom##system<event>(&Listener##order);
#include "Graphics/WorldView/StrategicView/Events/StrategicViewEventList.def"
#undef STRATEGICVIEW_LISTENER
    g_uSubscribed = 0;

    // What this game's events were, by name, so a run's log shows what reached the flat map.
    std::string heard;
    uint64_t total = 0;
    for (uint32_t i = 1; i <= kListenerCount; ++i)
    {
        const uint64_t calls = g_ListenerCalls[i].load(std::memory_order_relaxed) - g_CallsAtSubscribe[i];
        if (calls == 0)
            continue;
        total += calls;
        // A longer entry is cut to 95 characters by snprintf rather than overrunning the buffer.
        char part[96];
        std::snprintf(part, sizeof part, "%s%s %llu", heard.empty() ? "" : ", ", kListenerNames[i],
                      static_cast<unsigned long long>(calls));
        heard += part;
    }
    Platform::LogLinePrintf(kLog, " Strategic view events: listeners removed; %llu events handled%s%s%s\r\n",
                            static_cast<unsigned long long>(total), heard.empty() ? "" : " (", heard.c_str(),
                            heard.empty() ? "" : ")");
}

uint32_t StrategicView_GetEventListenerCount()
{
    return kListenerCount;
}

uint32_t StrategicView_GetSubscribedEventListeners()
{
    return g_uSubscribed;
}

namespace StrategicView
{
void RemoveGameCoreHandler(uint32_t number, PlainEventHandler handler)
{
    EventSystem_GameCore::RemoveListener(number, Events::ListenerDelegate(handler), &g_EventSystemGameCore);
}

void RemoveSerialHandler(uint32_t number, PlainEventHandler handler)
{
    SerialEventSystem::RemoveListener(number, Events::ListenerDelegate(handler), &g_EventSystemSerial);
}

// Keeps a copy, so the caller's struct may go away, but what its state member points to must stay
// alive while the target is set. Null resets the slot to defaults.
void StrategicView_SetEventTarget(const StrategicViewEventTarget* target)
{
    Target().set = target != nullptr;
    Target().target = target ? *target : StrategicViewEventTarget{};
}

// The pointer leads into the shared slot, so a later set call changes what it shows. A target
// without a state counts as none.
const StrategicViewEventTarget* StrategicView_GetEventTarget()
{
    const TargetSlot& slot = Target();
    return slot.set && slot.target.state ? &slot.target : nullptr;
}

const StrategicViewEventTarget* EventTargetForWrite()
{
    const StrategicViewEventTarget* target = StrategicView_GetEventTarget();
    if (!target || target->state->IsDisabled() || !target->state->IsLoaded())
        return nullptr;
    return target;
}

// Reads the state unchecked, so pass a target obtained from one of the getters. With a width of
// 80, x = 79 passes while 80 and -1 fail.
bool IsPlotOnMap(const StrategicViewEventTarget& target, int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && x < target.state->GetMapWidth() && y < target.state->GetMapHeight();
}

// Compares in 64 bits before narrowing, so a huge count cannot wrap to a small one. With room for
// 64, a count of 70 returns 64 and -3 returns 0.
uint32_t CapEventCount(const char* handler, int64_t count, uint32_t capacity)
{
    if (count < 0)
        return 0;
    if (count <= int64_t(capacity))
        return uint32_t(count);
    // Reached only when a count is cut, so ordinary calls take no lock.
    static std::mutex lock;
    static std::vector<std::string> logged;
    std::lock_guard<std::mutex> guard(lock);
    if (std::find(logged.begin(), logged.end(), handler) == logged.end())
    {
        logged.emplace_back(handler);
        Platform::LogLinePrintf(kLog, " %s: a record counts %lld entries, it holds %u; the rest is ignored\r\n",
                                handler, static_cast<long long>(count), capacity);
    }
    return capacity;
}

// The record keeps the address of art, so the definition must outlive it.
SpriteRecord MakeEventSprite(const StrategicViewEventTarget& target, int32_t x, int32_t y, uint32_t layer,
                             uint32_t type, int32_t state, const StrategicViewSpriteDef& art)
{
    SpriteRecord record;
    record.placement = StrategicView_PlotCentre(x, y, target.state->GetCubeToWorld());
    record.key = StrategicView_SpritePlotCode(x, y);
    record.sortKey = StrategicView_SpriteSortKey(x, y, target.state->GetMapHeight(), layer, type);
    record.state = state;
    record.art = &art;
    record.flags = kSpriteDirty;
    record.artName = art.nameHash;
    return record;
}

// Sprites on one plot share the plot code, so the sort key, built from layer and type too, tells
// them apart. Scans the whole list when nothing matches.
bool HasSpriteWithSortKey(const SpriteList& list, uint64_t key, uint64_t sortKey)
{
    for (const SpriteRecord& record : list.Records())
        if (record.key == key && record.sortKey == sortKey)
            return true;
    return false;
}

} // namespace StrategicView
