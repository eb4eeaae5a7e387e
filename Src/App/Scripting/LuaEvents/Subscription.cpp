#include "App/Scripting/LuaEvents/Subscription.h"

#include "App/GameCoreSupport/Host/Lua/LuaEventArgPushers.h"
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
#include "LuaSystem/Events/EventHandlers.h"
#include "LuaSystem/InternedNames.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaVM/LuaVM.h"

#include <iterator>
#include <new>

namespace LuaSystem
{
namespace LuaEvent
{
namespace
{
struct GameCoreSignature
{
    uint32_t signature;
    Lua::EventArgLayout layout;
    uint32_t block;
};

constexpr GameCoreSignature kGameCoreSignatures[] = {
#define GAMECORE_EVENT_SIGNATURE(signature, layout, block) {signature, Lua::EventArgLayout::layout, block},
#include "App/Scripting/LuaEvents/EventSignatures.def"
};
constexpr uint32_t kFirstGameCoreSignature = 31;

constexpr uint32_t kAppSignatureBlocks[] = {
#define EVENT_SIGNATURE(signature, list, block) block,
#include "App/Scripting/LuaEvents/EventSignatures.def"
};

constexpr bool GameCoreSignaturesInOrder()
{
    uint32_t expected = kFirstGameCoreSignature;
    for (const GameCoreSignature& row : kGameCoreSignatures)
    {
        if (row.signature != expected++ || (row.block != 0 && row.block != 4 && row.block != 8))
            return false;
    }
    return expected == 80 && std::size(kAppSignatureBlocks) == kFirstGameCoreSignature;
}
static_assert(GameCoreSignaturesInOrder(), "one row per signature 31..79, in order, blocks 0/4/8");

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

// The object a subscribed handle's listener names. The handle is a Lua userdata that the
// collector frees right after its __gc; a dispatch on another thread may already have read
// the listener and wait for the Lua lock, so it reaches this cell instead, which lives on
// until no dispatch of its event runs.
struct ListenerCell
{
    AppLuaEventBaseHandle* handle; // null once the handle is collected
    EventSlot slot;
    ListenerCell* nextRetired;
    // A game-core row's argument list, looked up once at subscription rather than by name
    // at every delivery.
    bool hasGameCoreLayout;
    Lua::EventArgLayout gameCoreLayout;
};

// Cells of collected handles; changed only under the Lua lock.
ListenerCell* g_pRetiredCells = nullptr;

void FreeIdleRetiredCells()
{
    ListenerCell** link = &g_pRetiredCells;
    while (ListenerCell* cell = *link)
    {
        if (Events::IsDispatching(cell->slot.descriptor, *cell->slot.lock))
        {
            link = &cell->nextRetired;
            continue;
        }
        *link = cell->nextRetired;
        delete cell;
    }
}

// What one delivery hands into the protected call.
struct Delivery
{
    AppLuaEventBaseHandle* handle;
    const ListenerCell* cell;
    const void* record;
    void* handleBlock; // the own handler table's block, found before the call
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

int PushArguments(lua_State* state, const LuaEventRow& row, const ListenerCell& cell, const void* record)
{
    if (!record)
        return 0;
    if (row.system != BoundEventSystem::GameCore)
        return PushAppEventArgs(state, row.signature, record, row.payloadSize);
    if (!cell.hasGameCoreLayout)
        return 0;
    return Lua::PushEventArgs(state, cell.gameCoreLayout, record, row.payloadSize);
}

// Runs in the callback thread under the Lua lock: pushes the record's arguments and calls
// the object's Dispatch (the thread's `_Event`), found by ordinary lookups.
int PushAndDispatch(lua_State* state, void* context)
{
    const auto* delivery = static_cast<const Delivery*>(context);
    lua_settop(state, 0);
    AppLuaEventBaseHandle* handle = delivery->handle;
    RecordScope scope(handle, delivery->record);
    const LuaEventRow& row = GetLuaEventRow(handle->m_uRow);
    luaL_checkstack(state, 3, "event delivery");
    GetInternedField(state, LUA_GLOBALSINDEX, InternedName::Event);
    GetInternedField(state, -1, InternedName::Dispatch);
    lua_remove(state, -2);
    // The row's own Dispatch closure runs here, over its handler table (its one upvalue),
    // inside this protected call; anything a script put in its place is called.
    if (lua_tocfunction(state, -1) == LuaEventDispatchFunction(handle->m_uRow) && lua_getupvalue(state, -1, 1))
    {
        const int handlers = lua_gettop(state);
        void* block = FindHandleBlock(state, handlers);
        PushArguments(state, row, *delivery->cell, delivery->record);
        return DispatchLuaEventRow(state, handle->m_uRow, handlers, handlers + 1, block);
    }
    const int count = PushArguments(state, row, *delivery->cell, delivery->record);
    lua_call(state, count, 0);
    return 0;
}

// The handler table of the thread's `_Event.Dispatch` when that is the row's own dispatch
// closure, and its handle block, found by raw reads alone: nothing is allocated and no
// metamethod runs, so nothing can raise outside a protected call, and a value found raw is
// what an ordinary lookup finds too. Pushes the table and returns its block, or leaves the
// stack as it was and returns null.
void* PushOwnHandlerTable(lua_State* state, size_t row)
{
    const int top = lua_gettop(state);
    if (!PushInstalledName(state, InternedName::Event))
        return nullptr;
    lua_rawget(state, LUA_GLOBALSINDEX);
    void* block = nullptr;
    if (lua_type(state, -1) == LUA_TTABLE && PushInstalledName(state, InternedName::Dispatch))
    {
        lua_rawget(state, -2);
        if (lua_tocfunction(state, -1) == LuaEventDispatchFunction(row) && lua_getupvalue(state, -1, 1) &&
            lua_type(state, -1) == LUA_TTABLE && PushInstalledName(state, InternedName::EventHandle))
        {
            lua_rawget(state, -2);
            block = HandleBlockAt(state, -1);
            lua_pop(state, 1);
        }
    }
    if (!block)
    {
        lua_settop(state, top);
        return nullptr;
    }
    lua_replace(state, top + 1);
    lua_settop(state, top + 1);
    return block;
}

// Runs in the callback thread under the Lua lock, inside the delivery's one protected call,
// over the own handler table (argument 1) and its block.
int PushAndDispatchOwn(lua_State* state, void* context)
{
    const auto* delivery = static_cast<const Delivery*>(context);
    AppLuaEventBaseHandle* handle = delivery->handle;
    RecordScope scope(handle, delivery->record);
    PushArguments(state, GetLuaEventRow(handle->m_uRow), *delivery->cell, delivery->record);
    return DispatchLuaEventRow(state, handle->m_uRow, 1, 2, delivery->handleBlock);
}

// One protected call per delivery, the handlers called unprotected inside it. When the
// thread's `_Event.Dispatch` is the row's own, its table and block are found before that call
// by raw reads and handed in; anything else takes the looked-up path.
void Deliver(lua_State* thread, Delivery& delivery)
{
    // The table (the call's argument) and the native caller's two values.
    constexpr int kRoom = 5;
    const int top = lua_gettop(thread);
    if (top + kRoom <= LUA_MINSTACK || lua_checkstack(thread, kRoom))
    {
        delivery.handleBlock = PushOwnHandlerTable(thread, delivery.handle->m_uRow);
        if (delivery.handleBlock)
        {
            CallNativeHoldingLock(thread, &PushAndDispatchOwn, &delivery, 1, 0);
            lua_settop(thread, top);
            return;
        }
    }
    CallNativeHoldingLock(thread, &PushAndDispatch, &delivery, 0, 0);
}
} // namespace

void OnEvent(void* object, const void* record)
{
    auto* cell = static_cast<ListenerCell*>(object);
    if (!cell)
        return;
    // The UI lock first, so two deliveries on two threads never share the handle's record.
    KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal();
    if (manager)
        manager->GetLock();
    {
        // The cell's handle is cleared under this lock when the handle is collected.
        ScopedLock lock;
        if (AppLuaEventBaseHandle* handle = cell->handle)
        {
            // A protected call that allocates no closure, under the lock already held; errors
            // are reported as by CProtectedCall ("Runtime Error: ..."), none goes on into the
            // event system.
            Delivery delivery = {handle, cell, record, nullptr};
            Deliver(handle->m_pThread, delivery);
        }
    }
    if (manager && KilnUI::KilnUI_UIManager::GetGlobal() == manager)
        manager->ReleaseLock();
}

Events::ListenerDelegate CellDelegate(void* cell)
{
    return Events::ListenerDelegate(cell, &OnEvent);
}

void SubscribeHandle(lua_State*, void* block)
{
    auto* handle = static_cast<AppLuaEventBaseHandle*>(block);
    // Add calls this after every store: one listener per handle.
    if (handle->m_bSubscribed)
        return;
    FreeIdleRetiredCells();
    const LuaEventRow& row = GetLuaEventRow(handle->m_uRow);
    const EventSlot slot = SlotOf(row);
    auto* cell = slot.descriptor ? new (std::nothrow) ListenerCell{handle, slot, nullptr, false, {}} : nullptr;
    if (cell && row.system == BoundEventSystem::GameCore)
        cell->hasGameCoreLayout = FindSignatureLayout(row.signature, cell->gameCoreLayout);
    // Never waits: the caller holds the Lua lock, which a listener of another thread's running
    // dispatch of this event may be waiting for. Added then, the listener joins after it.
    if (!cell || !Events::AddListenerNoWait(slot.descriptor, *slot.lock, CellDelegate(cell)))
    {
        delete cell;
        ReportError("Event %s has no listener list; its handlers are not subscribed", row.eventName);
        return;
    }
    handle->m_pListener = cell;
    handle->m_bSubscribed = 1;
}

void UnsubscribeHandle(void* block)
{
    auto* handle = static_cast<AppLuaEventBaseHandle*>(block);
    if (!handle->m_bSubscribed)
        return;
    handle->m_bSubscribed = 0;
    auto* cell = static_cast<ListenerCell*>(handle->m_pListener);
    handle->m_pListener = nullptr;
    if (!cell)
        return;
    ScopedLock lock;
    cell->handle = nullptr;
    Events::RemoveListenerNoWait(cell->slot.descriptor, *cell->slot.lock, CellDelegate(cell));
    cell->nextRetired = g_pRetiredCells;
    g_pRetiredCells = cell;
    FreeIdleRetiredCells();
}

bool FindSignatureLayout(uint32_t signature, Lua::EventArgLayout& layout)
{
    if (signature < kFirstGameCoreSignature || signature - kFirstGameCoreSignature >= std::size(kGameCoreSignatures))
        return false;
    layout = kGameCoreSignatures[signature - kFirstGameCoreSignature].layout;
    return true;
}

uint32_t SignatureBlockOffset(uint32_t signature)
{
    if (signature < kFirstGameCoreSignature)
        return kAppSignatureBlocks[signature];
    const uint32_t index = signature - kFirstGameCoreSignature;
    return index < std::size(kGameCoreSignatures) ? kGameCoreSignatures[index].block : 0;
}

size_t RetiredListenerCount()
{
    ScopedLock lock;
    size_t count = 0;
    for (const ListenerCell* cell = g_pRetiredCells; cell; cell = cell->nextRetired)
        ++count;
    return count;
}
} // namespace LuaEvent
} // namespace LuaSystem
