/*
 * Expands a single listener list again and again to build the counters, names, listener functions,
 * subscription, removal and lookup, so that they share one numbering. A published event enters its
 * row's generated function, which counts the call and passes the payload on to the row's handler.
 * Subscribing saves the counters and unsubscribing logs how far they have moved since, so the two
 * belong together as a pair around each game.
 */
#include "Graphics/WorldView/WorldViewEvents.h"

#include "Graphics/WorldView/WorldViewEventHandlers.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "Platform/Log.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace
{
// Each row of the list expands to +1, so the sum is the number of rows.
constexpr uint32_t kListenerCount = 0
#define WORLDVIEW_LISTENER(order, system, event, handler) +1
#include "Graphics/WorldView/WorldViewEventList.def"
#undef WORLDVIEW_LISTENER
    ;

// Indexed by list order, which starts at 1, so slot 0 stays unused. The counts are not reset
// between games.
std::atomic<uint64_t> g_ListenerCalls[kListenerCount + 1];
// The counts when the game's listeners were added, for the closing log line.
uint64_t g_CallsAtSubscribe[kListenerCount + 1];

// Names are filled in by position in the list while the counters go by order number. Rows must
// therefore stand in the order 1, 2, 3 without gaps, or the log would put a count beside the wrong
// event. The empty string fills slot 0.
constexpr const char* kListenerNames[kListenerCount + 1] = {
    "",
#define WORLDVIEW_LISTENER(order, system, event, handler) #event,
#include "Graphics/WorldView/WorldViewEventList.def"
#undef WORLDVIEW_LISTENER
};

// One plain-function listener per row: counts the call and hands the payload to the handler.
#define WORLDVIEW_LISTENER(order, system, event, handler)                                                              \
    void Listener##order(const void* payload)                                                                          \
    {                                                                                                                  \
        static_assert(order >= 1 && order <= kListenerCount, "list order");                                            \
        /* Listeners run on the publishing thread only: no locked add needed. */                                       \
        g_ListenerCalls[order].store(g_ListenerCalls[order].load(std::memory_order_relaxed) + 1,                       \
                                     std::memory_order_relaxed);                                                       \
        handler(static_cast<const event::Data*>(payload));                                                             \
    }
#include "Graphics/WorldView/WorldViewEventList.def"
#undef WORLDVIEW_LISTENER

// Removal through each event system's own remove-listener operation.
template <typename E> void RemoveFromGameCore(Events::ListenerDelegate listener)
{
    // The global event system object is handed over explicitly, as in the next two functions; only
    // the UI variant goes through the typed Unsubscribe.
    EventSystem_GameCore::RemoveListener(E::kNumber, listener, &g_EventSystemGameCore);
}
template <typename E> void RemoveFromSerial(Events::ListenerDelegate listener)
{
    SerialEventSystem::RemoveListener(E::kNumber, listener, &g_EventSystemSerial);
}
template <typename E> void RemoveFromLocalMachine(Events::ListenerDelegate listener)
{
    EventSystem_LocalMachine::RemoveListener(E::kNumber, listener, &g_EventSystemLocalMachine);
}
template <typename E> void RemoveFromUI(Events::ListenerDelegate listener)
{
    Events::Unsubscribe<E>(listener);
}
} // namespace

void WorldView_SubscribeEvents()
{
    uint32_t added = 0;
// Subscribe returns END when the listener was not added, so each success adds 1. A failure lowers
// the total and the remaining rows are still tried.
#define WORLDVIEW_LISTENER(order, system, event, handler)                                                              \
    added += Events::Subscribe<event>(Events::ListenerDelegate(&Listener##order)) != Events::ListenerList::END;
#include "Graphics/WorldView/WorldViewEventList.def"
#undef WORLDVIEW_LISTENER
    WorldViewInternal::GetWorldViewState().subscribedHandlers = static_cast<int32_t>(added);
    // The counters run on across games, so their present values are the baseline for this one.
    for (uint32_t i = 0; i <= kListenerCount; ++i)
        g_CallsAtSubscribe[i] = g_ListenerCalls[i].load(std::memory_order_relaxed);
    Platform::LogLinePrintf(u"Renderer.log", " World view events: %u of %u listeners subscribed\r\n", added,
                            kListenerCount);
}

void WorldView_UnsubscribeEvents()
{
// The system column is pasted into the function name, so a system new to the list needs its own
// RemoveFrom function above. The removal covers all rows, using the same function addresses that
// were subscribed.
#define WORLDVIEW_LISTENER(order, system, event, handler)                                                              \
    RemoveFrom##system<event>(Events::ListenerDelegate(&Listener##order));
#include "Graphics/WorldView/WorldViewEventList.def"
#undef WORLDVIEW_LISTENER
    WorldViewInternal::GetWorldViewState().subscribedHandlers = 0;

    // What this game's events were, for the log: the events heard, by name.
    std::string heard;
    uint64_t total = 0;
    for (uint32_t i = 1; i <= kListenerCount; ++i)
    {
        // A counter saved at 120 that now stands at 150 gives 30 calls for this game. Events not
        // heard are left out of the line.
        const uint64_t calls = g_ListenerCalls[i].load(std::memory_order_relaxed) - g_CallsAtSubscribe[i];
        if (calls == 0)
            continue;
        total += calls;
        char part[96];
        // The separator depends on the text gathered so far, so the first entry gets none.
        // snprintf cuts a part that would not fit the buffer instead of writing past it.
        std::snprintf(part, sizeof part, "%s%s %llu", heard.empty() ? "" : ", ", kListenerNames[i],
                      static_cast<unsigned long long>(calls));
        heard += part;
    }
    Platform::LogLinePrintf(u"Renderer.log", " World view events: listeners removed; %llu events handled%s%s%s\r\n",
                            static_cast<unsigned long long>(total), heard.empty() ? "" : " (", heard.c_str(),
                            heard.empty() ? "" : ")");
}

uint32_t WorldView_GetEventListenerCount()
{
    return kListenerCount;
}

uint32_t WorldView_GetSubscribedEventListeners()
{
    // Zero again after WorldView_UnsubscribeEvents, and below the list's count when a subscription
    // failed.
    return static_cast<uint32_t>(WorldViewInternal::GetWorldViewState().subscribedHandlers);
}

namespace WorldViewEvents
{
Events::ListenerDelegate GetListener(uint32_t order)
{
    switch (order)
    {
// Order numbers become case labels, so two rows with the same number do not compile.
#define WORLDVIEW_LISTENER(order, system, event, handler)                                                              \
    case order:                                                                                                        \
        return Events::ListenerDelegate(&Listener##order);
#include "Graphics/WorldView/WorldViewEventList.def"
#undef WORLDVIEW_LISTENER
    default:
        return {};
    }
}

uint64_t GetListenerCalls(uint32_t order)
{
    // Order 0 and numbers past the list report 0 and do not touch the array.
    return order >= 1 && order <= kListenerCount ? g_ListenerCalls[order].load(std::memory_order_relaxed) : 0;
}
} // namespace WorldViewEvents
