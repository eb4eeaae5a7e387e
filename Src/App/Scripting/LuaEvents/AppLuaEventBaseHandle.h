#pragma once
// The handle of an event object: the block of its "event_handle" userdata. The event system
// knows a subscribed object by the block's address; the block never moves.
#include <cstddef>
#include <cstdint>

struct lua_State;

namespace LuaSystem
{
struct EventHandleKind;
}

struct AppLuaEventBaseHandle
{
    lua_State* m_pThread; // the object's callback thread; deliveries run in it
    void* m_pEvent;       // the record being delivered; null outside a delivery
    uint8_t m_bSubscribed;
    uint8_t m_uReserved;
    uint16_t m_uRow; // catalogue row: finds the event's system and id
    // The handler table's flags (LuaSystem::DispatchFlags): a dispatch of the table runs;
    // false entries may be present.
    uint8_t m_uDispatching;
    uint8_t m_uDirty;
    uint16_t m_uSpare;
    // What the event's listener list holds while subscribed: a native cell that outlives the
    // handle until no delivery on another thread can still hold it.
    void* m_pListener;
};

static_assert(offsetof(AppLuaEventBaseHandle, m_pThread) == 0 && offsetof(AppLuaEventBaseHandle, m_pEvent) == 8 &&
                  offsetof(AppLuaEventBaseHandle, m_bSubscribed) == 16 && sizeof(AppLuaEventBaseHandle) == 32,
              "the event system and the gameplay library see this layout");

namespace LuaSystem
{
// The handle kind of every bound event: block size, initialiser and "Handle::lDestroy".
const EventHandleKind& AppEventHandleKind();
// "__gc" of a handle: takes a subscribed handle's listener off its event. Anything other
// than a handle block is left alone.
int lDestroyEventHandle(lua_State* state);
} // namespace LuaSystem
