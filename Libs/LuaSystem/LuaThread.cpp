/*
 * Ties one lua_State to a C++ handle: the constructor asks the script system for it, the
 * destructor gives it back, and the methods in between act on it through the main state. A handle
 * built while no system exists holds a null thread, and the later calls here then do nothing.
 */
#include "LuaSystem/LuaThread.h"

#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaSystem/Sandbox.h"
#include "LuaSystem/ThreadEnvironment.h"

namespace LuaSystem
{
LuaThread::LuaThread() : LuaThread(0)
{
}

LuaThread::LuaThread(int32_t kind) : m_iKind(kind)
{
    if (LuaScriptSystem* system = LuaScriptSystem::Get())
        m_pThread = system->CreateThread();
}

LuaThread::~LuaThread()
{
    if (LuaScriptSystem* system = LuaScriptSystem::Get(); system && m_pThread)
        system->DestroyThread(m_pThread);
    m_pThread = nullptr;
}

void LuaThread::SetupEnvironment(int32_t level)
{
    if (LuaScriptSystem* system = LuaScriptSystem::Get(); system && m_pThread)
        SetupSandbox(system->GetMainState(), m_pThread, level);
}

void LuaThread::InstallEvents(uint32_t mask)
{
    (void)mask;
}

void LuaThread::InstallGameCore()
{
}

void LuaThread::SetStateName(const char* name)
{
    LuaScriptSystem* system = LuaScriptSystem::Get();
    if (!m_pThread || !system || !system->GetMainState())
        return;
    // The captureless lambda gets its inputs through this struct, which can live on the stack
    // because CallNative returns after the body has finished.
    struct Context
    {
        lua_State* thread;
        const char* name;
    } context{m_pThread, name};
    CallNative(
        system->GetMainState(),
        [](lua_State* state, void* data) {
            const auto* context = static_cast<const Context*>(data);
            if (!PushThreadEnvironment(state, context->thread))
                return 0;
            lua_pushliteral(state, "StateName");
            // A null name stores nil, which removes StateName from the environment.
            if (context->name)
                lua_pushstring(state, context->name);
            else
                lua_pushnil(state);
            lua_rawset(state, -3);
            return 0;
        },
        &context, 0, 0);
}
} // namespace LuaSystem
