#pragma once
// The UI event system: fourteen numbered events in a block shared with the gameplay library
// (EXP_GetUIEventSystem), a double-buffered queue published once per frame by the UI
// manager, and events raised at once. Subscriptions may come from any thread; posts,
// raises and the publish happen on the main thread.
//   Events::Subscribe<UIEvent::ContextLoaded>(delegate);
//   if (auto record = Events::Queue<UIEvent::DebugConsoleInput>()) record->m_uWordCount = 1;
//   Events::Raise<UIEvent::ToggleDebugUI>();
#include <cstdint>

#include "Events/Core/EventSystem.h"
#include "Events/Core/EventTemplate.h"
#include "Events/Queues/BufferedEventQueue.h"
#include "KilnUI/Events/UIEventPayloads.h"

struct EventSystem_UI : Events::EventSystem<512, Events::WalkSlot, Events::BufferedEventQueue>
{
};

extern EventSystem_UI g_UIEventSystem;
extern "C" __attribute__((visibility("default"))) EventSystem_UI* EXP_GetUIEventSystem();

namespace KilnUI
{
struct UIEventSystem
{
    static constexpr uint32_t kSystemId = 25;
    // Registers the events once (the UI manager's constructor); later calls do nothing.
    static void RegisterEvents();
    // Delivers the records queued so far, in post order. A publish from inside a listener
    // returns at once; what listeners post goes out at the next publish.
    static void Publish();
    // Drops the unpublished records.
    static void Discard();
    // Tests: drops the queue and every listener.
    static void ResetForTests();
};
} // namespace KilnUI

namespace Events
{
struct UISystem
{
    static constexpr const char* kBlockName = "g_UIEventSystem";
    static EventSystem_UI& Get() { return g_UIEventSystem; }
    static uint32_t& RegistrationLock();
    static Reservation<void> Reserve(uint32_t recordSize, uint32_t type)
    {
        return g_UIEventSystem.m_Queue.Append(g_UIEventSystem.m_uPublishLock, recordSize, type);
    }
};
} // namespace Events

namespace UIEvent
{
#define UI_EVENT(number, name, bytes, data)                                                                            \
    struct name : ::Events::EventTemplate<::Events::UISystem, number, bytes, data>                                     \
    {                                                                                                                  \
        static constexpr const char* kName = "UIEvent::" #name;                                                        \
    };
#include "KilnUI/Events/UIEvents.def"
#undef UI_EVENT
} // namespace UIEvent
