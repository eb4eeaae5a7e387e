// Calls from the UI into a Lua context's handlers: show and hide, focus, the frame update
// (post-init, update, refresh) and input.
#include "KilnUI/Contexts/LuaContext.h"

#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/TouchManager.h"
#include "KilnUI/Managers/TutorialManager.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/LuaLock.h"

namespace KilnUI
{
bool LuaContext::CallHandler(const Lua::Function& handler, std::initializer_list<Lua::Argument> arguments)
{
    // A copy: the handler may shut the context down and release its handles.
    const Lua::Function call = handler;
    LuaSystem::ScopedLock lock;
    // Declared after the lock, so the result's reference is dropped while the lock is still held.
    const Lua::Object result = call.Call(arguments);
    lua_State* state = result.GetState();
    if (!state || !result.Push())
        return false;
    // Lua's own truth applies: 0 and an empty string count as true, only nil and false as false.
    // The pop balances the push above.
    const bool truth = lua_toboolean(state, -1) != 0;
    lua_pop(state, 1);
    return truth;
}

void LuaContext::CallShowHandler()
{
    ContextBase::CallShowHandler();
    // A show handler of its own takes precedence over the combined one. The combined handler
    // receives the hidden state first; its second argument is true only in the call made by
    // Initialize.
    if (m_LuaShow.HasRef())
        CallHandler(m_LuaShow, {});
    else if (m_LuaShowHide.HasRef())
        CallHandler(m_LuaShowHide, {Lua::Argument(false), Lua::Argument(false)});
}

void LuaContext::CallHideHandler()
{
    ContextBase::CallHideHandler();
    if (m_LuaHide.HasRef())
        CallHandler(m_LuaHide, {});
    else if (m_LuaShowHide.HasRef())
        CallHandler(m_LuaShowHide, {Lua::Argument(true), Lua::Argument(false)});
}

void LuaContext::CallAppLostFocusHandler()
{
    // The handler's result is not used, as with show and hide.
    if (m_LuaAppLostFocus.HasRef())
        CallHandler(m_LuaAppLostFocus, {});
}

void LuaContext::CallAppRegainedFocusHandler()
{
    if (m_LuaAppRegainedFocus.HasRef())
        CallHandler(m_LuaAppRegainedFocus, {});
}

void LuaContext::Update(float dt)
{
    if (m_bReloadRequested)
    {
        // Cleared before the reload so that it runs once. The rest of this frame is skipped, since
        // the handlers may have been replaced.
        m_bReloadRequested = false;
        Reload();
        return;
    }
    if ((m_uFlags & HAS_POST_INIT) && m_LuaPostInit.HasRef())
    {
        // Runs once, ahead of the first update. The handler is copied and released before the
        // call, so a post-init handler registered during the call is not wiped and runs on the
        // next update.
        const Lua::Function postInit = m_LuaPostInit;
        m_LuaPostInit.Release();
        m_uFlags &= ~HAS_POST_INIT;
        CallHandler(postInit, {});
    }
    // A handler may destroy this context (or an ancestor): its other handlers do not run.
    if (!IsDestroyPending() && (m_uFlags & HAS_UPDATE) && m_LuaUpdate.HasRef())
        CallHandler(m_LuaUpdate, {Lua::Argument(dt)});
    if (!IsDestroyPending() && m_bRefreshRequested && (m_uFlags & HAS_REFRESH) && m_LuaRefresh.HasRef())
    {
        // Cleared before the call, so a refresh requested by the handler itself is kept for the
        // next frame. Without a refresh handler the request stays pending.
        m_bRefreshRequested = false;
        CallHandler(m_LuaRefresh, {Lua::Argument(dt)});
    }
    if (IsDestroyPending())
        return;
    // The controls update last and so see what the script changed in this frame.
    ContextBase::Update(dt);
}

// Gives the script either the whole input record or three plain values: the message type and two
// that depend on it. The result tells whether the script consumed the input.
bool LuaContext::CallInputHandler(const InputStruct& input)
{
    if (m_bRawInput)
    {
        const Lua::Function call = m_LuaInput;
        // CallHandler takes the lock again while it is held here, so the lock has to allow nesting
        // on one thread.
        LuaSystem::ScopedLock lock;
        lua_State* state = call.GetState();
        if (!state)
            return false;
        // The record is reachable from Lua only for the length of the call.
        LuaSystem::LiveObjects::Register(&input, "InputStruct");
        TypeExposures::PushInstanceConst<InputStruct>(state, &input);
        // Takes its own reference to the record, after which the stack slot can be popped.
        const Lua::Object record(state, -1);
        lua_pop(state, 1);
        const bool consumed = CallHandler(call, {Lua::Argument(record)});
        LuaSystem::LiveObjects::UnregisterAll(&input);
        return consumed;
    }
    // Types 9 to 11 and those above 38 match no range and return false without reaching the
    // script.
    const uint32_t type = input.GetMessageType();
    if (type <= 8)
        return CallHandler(m_LuaInput,
                           {Lua::Argument(int(type)), Lua::Argument(double(input.GetKey())), Lua::Argument(0)});
    // The third value is the wheel movement for type 22 and 0 for the others: type 22 with wheel
    // -1 calls the handler with (22, flags, -1).
    if (type >= 12 && type <= 23)
        return CallHandler(m_LuaInput, {Lua::Argument(int(type)), Lua::Argument(int(input.GetFlags())),
                                        Lua::Argument(type == 22 ? input.GetWheel() : 0)});
    if (type >= 24 && type <= 38)
    {
        const KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
        const TouchManager* touch = manager ? manager->GetTouchManager() : nullptr;
        // Without a touch manager the script is told that no points are down.
        const int pointsDown = touch ? static_cast<int>(touch->GetTouchPointCount()) : 0;
        return CallHandler(m_LuaInput,
                           {Lua::Argument(int(type)), Lua::Argument(int(input.GetFlags())), Lua::Argument(pointsDown)});
    }
    return false;
}

bool LuaContext::ProcessInput(const InputStruct& input, const ZhqVector2& position)
{
    // The controls come first; the script hears only what they left unconsumed.
    if (ContextBase::ProcessInput(input, position))
        return true;
    if (!(m_uFlags & HAS_INPUT) || !m_LuaInput.HasRef())
        return false;
    // While a tutorial runs, only a context marked tutorial-active hears its script's input.
    if (!(m_uFlags & TUTORIAL_HIGHLIGHT))
    {
        KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
        if (manager && manager->GetTutorialManager().IsActive())
            return false;
    }
    return CallInputHandler(input);
}
} // namespace KilnUI
