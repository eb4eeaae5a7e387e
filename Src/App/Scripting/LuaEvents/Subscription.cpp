#include "App/Scripting/LuaEvents/Subscription.h"

#include "App/GameCoreSupport/Lua/LuaEventArgPushers.h"
#include "App/Scripting/LuaEvents/AppEventArgs.h"
#include "App/Scripting/LuaEvents/AppLuaEventBaseHandle.h"
#include "App/Scripting/LuaEvents/LuaEventCatalogue.h"
#include "Events/Core/Dispatch.h"
#include "Events/Core/ListenerList.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/EventSystem_Sequence.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaVM/LuaVM.h"

namespace LuaSystem
{
namespace LuaEvent
{
namespace
{
struct EventSlot
{
    Events::EventDescriptor* descriptor;
    uint32_t* lock;
};

template <typename System> EventSlot SlotIn(uint32_t id)
{
    return {System::Get().Descriptor(id), &System::RegistrationLock()};
}

EventSlot SlotOf(const LuaEventRow& row)
{
    switch (row.system)
    {
    case BoundEventSystem::GameCore:
        return SlotIn<Events::GameCoreSystem>(row.id);
    case BoundEventSystem::LocalMachine:
        return SlotIn<Events::LocalMachineSystem>(row.id);
    case BoundEventSystem::Serial:
        return SlotIn<Events::SerialSystem>(row.id);
    case BoundEventSystem::Sequence:
        return SlotIn<Events::SequencerSystem>(row.id);
    case BoundEventSystem::UI:
        return SlotIn<Events::UISystem>(row.id);
    }
    return {nullptr, nullptr};
}

// What one delivery hands into the protected call.
struct Delivery
{
    AppLuaEventBaseHandle* handle;
    const void* record;
};

// Puts back the record of an enclosing delivery however the call ends (Lua errors unwind
// through here as exceptions); a plain store, nothing that can raise.
struct RecordScope
{
    explicit RecordScope(AppLuaEventBaseHandle* handle, const void* record)
        : m_pHandle(handle), m_pPrevious(handle->m_pEvent)
    {
        handle->m_pEvent = const_cast<void*>(record);
    }
    ~RecordScope() { m_pHandle->m_pEvent = m_pPrevious; }
    RecordScope(const RecordScope&) = delete;
    RecordScope& operator=(const RecordScope&) = delete;

    AppLuaEventBaseHandle* m_pHandle;
    void* m_pPrevious;
};

int PushArguments(lua_State* state, const LuaEventRow& row, const void* record)
{
    if (!record)
        return 0;
    if (row.system != BoundEventSystem::GameCore)
        return PushAppEventArgs(state, row.signature, record, row.payloadSize);
    Lua::EventArgLayout layout;
    const char* name = row.luaName;
    if (!Lua::FindEventArgLayout(name, layout))
        return 0;
    return Lua::PushEventArgs(state, layout, record, row.payloadSize);
}

// Runs in the callback thread under the Lua lock: pushes the record's arguments and calls
// the object's Dispatch (the thread's `_Event`).
int DispatchCaller(lua_State* state)
{
    const auto* delivery = static_cast<const Delivery*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    AppLuaEventBaseHandle* handle = delivery->handle;
    RecordScope scope(handle, delivery->record);
    const LuaEventRow& row = GetLuaEventRow(handle->m_uRow);
    luaL_checkstack(state, 2, "event delivery");
    lua_getglobal(state, "_Event");
    lua_getfield(state, -1, "Dispatch");
    lua_remove(state, -2);
    const int count = PushArguments(state, row, delivery->record);
    lua_call(state, count, 0);
    return 0;
}
} // namespace

void OnEvent(void* object, const void* record)
{
    auto* handle = static_cast<AppLuaEventBaseHandle*>(object);
    // The UI lock first, so two deliveries on two threads never share the handle's record.
    KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal();
    if (manager)
        manager->GetLock();
    Delivery delivery = {handle, record};
    CProtectedCall(handle->m_pThread, &DispatchCaller, &delivery);
    if (manager && KilnUI::KilnUI_UIManager::GetGlobal() == manager)
        manager->ReleaseLock();
}

Events::ListenerDelegate HandleDelegate(void* handle)
{
    return Events::ListenerDelegate(handle, &OnEvent);
}

void SubscribeHandle(lua_State*, void* block)
{
    auto* handle = static_cast<AppLuaEventBaseHandle*>(block);
    // Add calls this after every store: one listener per handle.
    if (handle->m_bSubscribed)
        return;
    const LuaEventRow& row = GetLuaEventRow(handle->m_uRow);
    const EventSlot slot = SlotOf(row);
    const uint32_t index = slot.descriptor
                               ? Events::AddListener(*slot.descriptor, *slot.lock, HandleDelegate(handle))
                               : Events::ListenerList::END;
    if (index == Events::ListenerList::END)
    {
        ReportError("Event %s has no listener list; its handlers are not subscribed", row.eventName);
        return;
    }
    handle->m_bSubscribed = 1;
}

void UnsubscribeHandle(void* block)
{
    auto* handle = static_cast<AppLuaEventBaseHandle*>(block);
    if (!handle->m_bSubscribed)
        return;
    const EventSlot slot = SlotOf(GetLuaEventRow(handle->m_uRow));
    if (slot.descriptor)
        Events::RemoveListener(slot.descriptor, *slot.lock, HandleDelegate(handle));
    handle->m_bSubscribed = 0;
}
} // namespace LuaEvent
} // namespace LuaSystem
