/*
 * Owns the one block that holds the UI event queue and descriptor table, and hands its parts to
 * the event core. Registration has to come before use, because it prepares the descriptor table
 * that Publish passes on. Each inclusion of UIEvents.def gives UI_EVENT a new meaning, so the
 * record size checks and both registration passes cover the same list.
 */
#include "KilnUI/Events/UIEventSystem.h"

#include "Events/Core/Dispatch.h"

#include <atomic>
#include <type_traits>

EventSystem_UI g_UIEventSystem;

// offsetof is unconditionally supported only for standard-layout types, so the offsets asserted
// next rest on this check.
static_assert(std::is_standard_layout_v<EventSystem_UI>);
static_assert(offsetof(EventSystem_UI, m_Queue) == 16 && offsetof(EventSystem_UI, m_aDescriptors) == 56 &&
                  offsetof(EventSystem_UI, m_uPublishLock) == 24640,
              "UI event block layout");

// A nonzero record size must be a multiple of 16 and hold 16 bytes ahead of the payload:
// DebugConsoleInput needs 260 + 16 = 276 bytes, which rounds up to 288.
#define UI_EVENT(number, name, bytes, data)                                                                            \
    static_assert(bytes == 0 || (bytes % 16 == 0 && sizeof(UIEvent::data) + 16 <= bytes), #name " record");
#include "KilnUI/Events/UIEvents.def"
#undef UI_EVENT
static_assert(UIEvent::SystemUpdateUI::kRecordSize == 816 && UIEvent::ForcedButtonUp::kRecordSize == 48 &&
              UIEvent::ContextLoaded::kRecordSize == 32 && UIEvent::DebugConsoleInput::kRecordSize == 288);

// Kept beside the registration, which the program always calls, so the export stays linked.
EventSystem_UI* EXP_GetUIEventSystem()
{
    return &g_UIEventSystem;
}

namespace Events
{
uint32_t& UISystem::RegistrationLock()
{
    static uint32_t s_uLock = 0;
    return s_uLock;
}
} // namespace Events

namespace KilnUI
{

void UIEventSystem::RegisterEvents()
{
    static std::atomic<bool> s_bRegistered{false};
    // exchange returns the previous value, so only the first call goes on.
    if (s_bRegistered.exchange(true))
        return;
    EventSystem_UI& block = g_UIEventSystem;
    const uint32_t saved = block.m_uCurrentInstance;
    // The table is prepared and filled with instance 0 current; the earlier instance is put back
    // afterwards.
    block.m_uCurrentInstance = 0;
    Events::PrepareDescriptorTable(block.Descriptors(), EventSystem_UI::kSlotsPerInstance);
#define UI_EVENT(number, name, bytes, data) Events::RegisterEvent<UIEvent::name>(UIEvent::name::kName);
#include "KilnUI/Events/UIEvents.def"
#undef UI_EVENT
    block.m_uCurrentInstance = saved;
    if (block.m_uSystemId == 0)
        block.m_uSystemId = kSystemId;
}

void UIEventSystem::Publish()
{
    EventSystem_UI& block = g_UIEventSystem;
    Events::PublishBufferedSystem(block.m_Queue, block.m_uPublishLock, block.m_Current, block.Descriptors(),
                                  EventSystem_UI::kSlotsPerInstance, Events::UISystem::kBlockName);
}

void UIEventSystem::Discard()
{
    Events::DiscardBufferedSystem(g_UIEventSystem.m_Queue, g_UIEventSystem.m_uPublishLock, g_UIEventSystem.m_Current);
}

void UIEventSystem::ResetForTests()
{
    RegisterEvents();
    Discard();
    EventSystem_UI& block = g_UIEventSystem;
    // Destroying the descriptors is what drops the listeners. RegisterEvents would now return
    // early, so the events are registered again directly.
    Events::DestroyDescriptorTable(block.Descriptors(), EventSystem_UI::kSlotsPerInstance);
    Events::PrepareDescriptorTable(block.Descriptors(), EventSystem_UI::kSlotsPerInstance);
#define UI_EVENT(number, name, bytes, data) Events::RegisterEvent<UIEvent::name>(UIEvent::name::kName);
#include "KilnUI/Events/UIEvents.def"
#undef UI_EVENT
}

} // namespace KilnUI
