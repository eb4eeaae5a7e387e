/*
 * Describes to the event system how a handle block is sized, initialised and destroyed, and takes
 * a collected handle off its event's listener list. InitialiseHandle starts a block unsubscribed,
 * with its thread and catalogue row.
 */
#include "App/Scripting/LuaEvents/AppLuaEventBaseHandle.h"

#include "App/Scripting/LuaEvents/Subscription.h"

#include "LuaSystem/Events/EventBinding.h"
#include "LuaSystem/NativeGuard.h"

#include <cstddef>

namespace LuaSystem
{
static_assert(offsetof(AppLuaEventBaseHandle, m_uDispatching) == kDispatchFlagsOffset &&
                  offsetof(AppLuaEventBaseHandle, m_uDirty) == kDispatchFlagsOffset + 1 &&
                  sizeof(AppLuaEventBaseHandle) >= kMinimumHandleBlockSize,
              "the handler table's flags sit where every handle block keeps them");

namespace
{
void InitialiseHandle(void* block, lua_State* thread, uint32_t row)
{
    auto* handle = static_cast<AppLuaEventBaseHandle*>(block);
    handle->m_pThread = thread;
    handle->m_bSubscribed = 0;
    handle->m_pListener = nullptr;
    // The field has 16 bits, so a row above 65535 would lose its high part.
    handle->m_uRow = static_cast<uint16_t>(row);
}
} // namespace

const EventHandleKind& AppEventHandleKind()
{
    static constexpr EventHandleKind kKind = {sizeof(AppLuaEventBaseHandle), &InitialiseHandle,
                                              &Guarded<lDestroyEventHandle>};
    return kKind;
}

int lDestroyEventHandle(lua_State* state)
{
    // Userdata type and exact block size are the whole test, so a changed struct size changes what
    // is accepted.
    if (lua_type(state, 1) != LUA_TUSERDATA || lua_objlen(state, 1) != sizeof(AppLuaEventBaseHandle))
        return 0;
    // The list must not keep the address of a freed block.
    LuaEvent::UnsubscribeHandle(lua_touserdata(state, 1));
    return 0;
}
} // namespace LuaSystem
