/*
 * Opens and closes the program's Lua VM and connects it to native code. The constructor creates
 * the main state, publishes it with a new generation number and installs the script-side tables;
 * the destructor withdraws both before lua_close. Threads are made and destroyed by protected
 * calls in the main state that go through the Lua globals _CreateThread and _DestroyThread. The Vm
 * functions at the end use the generation and the registry's address to tell whether a state
 * belongs to the open VM.
 */
#include "LuaSystem/LuaScriptSystem.h"

#include "FileSystem/PathRedirector.h"
#include "LuaSystem/BaseExtensions.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/Exposure/GlobalRegistry.h"
#include "LuaSystem/Exposure/InstallTypes.h"
#include "LuaSystem/InternedNames.h"
#include "LuaSystem/LuaAllocator.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/PatternGuard.h"
#include "LuaSystem/Sandbox.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaSystem/ThreadEnvironment.h"
#include "Platform/Format.h"
#include "Platform/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace LuaSystem
{
namespace Vm::Detail
{
std::atomic<uint32_t> g_uLiveGeneration{0};
lua_State* g_pMainState = nullptr;
} // namespace Vm::Detail

namespace
{
LuaScriptSystem* g_pSystem = nullptr;
// Outlives each VM, so the next one gets a different number and handles from the closed one stay
// out of date.
uint32_t g_uLastGeneration = 0;
const void* g_pMainRegistry = nullptr;
using Vm::Detail::g_pMainState;
using Vm::Detail::g_uLiveGeneration;

const void* RegistryOf(lua_State* state)
{
    lua_pushvalue(state, LUA_REGISTRYINDEX);
    const void* registry = lua_topointer(state, -1);
    lua_pop(state, 1);
    return registry;
}

// Only reached by a Lua error outside every protected call, which our entries never allow.
int Panic(lua_State* state)
{
    const char* message = lua_tostring(state, -1);
    char line[kMessageCapacity];
    const int length = Platform::snprintf(line, sizeof line, "Lua panic: %s\n", message ? message : "?");
    Platform::LogWriteN(u"Lua.log", line, length > 0 ? uint32_t(length) : uint32_t(std::strlen(line)));
    std::fputs(line, stderr);
    // Lua 5.1 would call exit if this returned; abort ends the process without running static
    // destructors.
    std::abort();
}

int SetUpMainState(lua_State* state)
{
    luaL_openlibs(state);
    InstallNativeCaller(state);
    InstallInternedNames(state);
    InstallBaseExtensions(state);
    InstallThreadTables(state);
    InstallPatternGuard(state);
    InstallSandbox(state);
    TypeExposures::InstallGlobalFunctions(state);
    TypeExposures::InstallTypes(state, -1);
    return 0;
}

// Returning by value copies both words of the delegate under one lock, so a setter cannot leave
// the caller with the object of one listener and the function of another.
template <class Listener> Listener ReadListener(const Listener& listener)
{
    // Read under the lock, called outside it: a listener may take the UI lock, which comes
    // before the Lua lock.
    ScopedLock lock;
    return listener;
}

struct ThreadRequest
{
    lua_State* thread = nullptr;
    bool found = false;
};

// request->thread stays null when the script function fails or returns something other than a
// thread, and CreateThread passes that null on.
int CreateThreadInMain(lua_State* state)
{
    auto* request = static_cast<ThreadRequest*>(lua_touserdata(state, 1));
    lua_getglobal(state, "_CreateThread");
    if (ProtectedCall(state, 0, 1))
    {
        if (lua_type(state, -1) == LUA_TTHREAD)
            request->thread = lua_tothread(state, -1);
        lua_pop(state, 1);
    }
    return 0;
}

int DestroyThreadInMain(lua_State* state)
{
    auto* request = static_cast<ThreadRequest*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    lua_getglobal(state, "_DestroyThread");
    request->found = PushThreadEnvironment(state, request->thread);
    if (!request->found)
    {
        lua_settop(state, 0);
        return 0;
    }
    // The environment is emptied before _DestroyThread runs, and the full collection comes last,
    // when the values it held can be freed.
    LuaVM::PushNamedCClosure(state, &LuaClearTable, "pClearLuaEnv", 0);
    lua_insert(state, -2);
    lua_call(state, 1, 0); // empties the environment
    lua_call(state, 1, 0); // _DestroyThread(thread)
    lua_gc(state, LUA_GCCOLLECT, 0);
    return 0;
}
} // namespace

LuaScriptSystem::LuaScriptSystem(lua_Alloc allocator, int collectorPause, int collectorStepMultiplier)
{
    // Set before the VM exists, so Get() works during setup. Virtual calls made through it then
    // reach this class's versions, as the subclass is not yet constructed.
    g_pSystem = this;
    ScopedLock lock;
    m_pMainState = lua_newstate(allocator, nullptr);
    if (!m_pMainState)
    {
        ReportError("Unable to create the Lua state.");
        return;
    }
    lua_atpanic(m_pMainState, &Panic);
    lua_gc(m_pMainState, LUA_GCSETPAUSE, collectorPause);
    lua_gc(m_pMainState, LUA_GCSETSTEPMUL, collectorStepMultiplier);
    // Published before SetUpMainState runs, so handles made during setup already record the live
    // generation.
    g_pMainState = m_pMainState;
    g_pMainRegistry = RegistryOf(m_pMainState);
    // Zero means that no VM is open, so the counter skips it: 0xFFFFFFFF + 1 wraps to 0 and
    // becomes 1.
    g_uLastGeneration = g_uLastGeneration + 1 == 0 ? 1 : g_uLastGeneration + 1;
    g_uLiveGeneration.store(g_uLastGeneration);
    CProtectedCall(m_pMainState, &SetUpMainState, nullptr);
}

LuaScriptSystem::~LuaScriptSystem()
{
    // The listener runs while the VM is still open, before this destructor takes the Lua lock.
    if (const NotifyListener shutdown = ReadListener(m_ShutdownListener))
        shutdown.function(shutdown.object);
    {
        ScopedLock lock;
        if (m_pMainState)
        {
            ForgetLiveThreads();
            // Withdrawn before lua_close, which runs finalizers: a handle released there sees that
            // its generation is no longer current and leaves the state alone.
            g_uLiveGeneration.store(0);
            g_pMainRegistry = nullptr;
            g_pMainState = nullptr;
            lua_close(m_pMainState);
            m_pMainState = nullptr;
        }
        if (g_pSystem == this)
            g_pSystem = nullptr;
    }
}

LuaScriptSystem* LuaScriptSystem::Get()
{
    return g_pSystem;
}

lua_State* LuaScriptSystem::CreateThread()
{
    if (!m_pMainState)
        return nullptr;
    ScopedLock lock;
    ThreadRequest request;
    CProtectedCall(m_pMainState, &CreateThreadInMain, &request);
    return request.thread;
}

LuaThread* LuaScriptSystem::CreateContext(int32_t kind)
{
    return new LuaThread(kind);
}

// Both listeners are called even when the thread is null or no VM exists; the second runs after
// the lock is released.
void LuaScriptSystem::DestroyThread(lua_State* thread)
{
    if (const ThreadListener destroying = ReadListener(m_ThreadDestroyingListener))
        destroying.function(destroying.object, thread);
    if (m_pMainState && thread)
    {
        ScopedLock lock;
        ThreadRequest request{thread, false};
        CProtectedCall(m_pMainState, &DestroyThreadInMain, &request);
    }
    if (const NotifyListener destroyed = ReadListener(m_ThreadDestroyedListener))
        destroyed.function(destroyed.object);
}

void LuaScriptSystem::NotifyThreadReady(lua_State* thread)
{
    if (const ThreadListener ready = ReadListener(m_ThreadReadyListener); thread && ready)
        ready.function(ready.object, thread);
}

void LuaScriptSystem::InitializeContext(LuaThread* thread)
{
    if (!thread)
        return;
    thread->SetupEnvironment(1);
    thread->InstallEvents(0xFFFFFF);
}

bool LuaScriptSystem::ResolvePath(const char16_t* path, char16_t* out, uint32_t capacity)
{
    FileSystem::PathRedirector::Get()->Redirect(path, out, capacity);
    return true;
}

void LuaScriptSystem::WriteLog(const char* format, va_list args)
{
    char text[kMessageCapacity + 1];
    Platform::vsnprintf(text, kMessageCapacity, format, args);
    size_t length = std::strlen(text);
    // At most kMessageCapacity - 1 characters are formatted, so the added newline fits. It
    // overwrites the terminator, which is why the length is passed on. An empty text becomes a
    // single newline.
    if (length == 0 || text[length - 1] != '\n')
        text[length++] = '\n';
    Platform::LogWriteN(u"Lua.log", text, uint32_t(length));
}

void LuaScriptSystem::Log(const char* format, ...)
{
    if (m_iLogLevel <= 0 || !format || !*format)
        return;
    va_list args;
    va_start(args, format);
    WriteLog(format, args);
    va_end(args);
}

void LuaScriptSystem::LogFiltered(int32_t level, uint32_t channels, const char* format, ...)
{
    // With enabled channels 0x3, a mask of 0x4 is dropped, 0x6 passes through the shared bit 0x2,
    // and 0 passes without a test. A level above the current one is dropped first.
    if (m_iLogLevel <= 0 || m_iLogLevel < level || (channels != 0 && (channels & m_uLogChannels) == 0) || !format ||
        !*format)
        return;
    va_list args;
    va_start(args, format);
    WriteLog(format, args);
    va_end(args);
}

void LuaScriptSystem::DisableLogging()
{
    m_iLogLevel = 0;
}

int32_t LuaScriptSystem::GetLogLevel() const
{
    return m_iLogLevel;
}

void LuaScriptSystem::EnableLogChannels(uint32_t mask)
{
    m_uLogChannels |= mask;
}

void LuaScriptSystem::DisableLogChannels(uint32_t mask)
{
    m_uLogChannels &= ~mask;
}

uint32_t LuaScriptSystem::GetLogChannels() const
{
    return m_uLogChannels;
}

void LuaScriptSystem::EndFrame()
{
}

bool LuaScriptSystem::IsAvailable() const
{
    return true;
}

bool LuaScriptSystem::GetScriptFile(int32_t index, std::vector<std::u16string>& paths)
{
    (void)index;
    (void)paths;
    return false;
}

void LuaScriptSystem::SetThreadReadyListener(ThreadListener listener)
{
    ScopedLock lock;
    m_ThreadReadyListener = listener;
}

void LuaScriptSystem::SetPrintListener(PrintListener listener)
{
    ScopedLock lock;
    m_PrintListener = listener;
}

void LuaScriptSystem::SetThreadDestroyingListener(ThreadListener listener)
{
    ScopedLock lock;
    m_ThreadDestroyingListener = listener;
}

void LuaScriptSystem::SetThreadDestroyedListener(NotifyListener listener)
{
    ScopedLock lock;
    m_ThreadDestroyedListener = listener;
}

void LuaScriptSystem::SetShutdownListener(NotifyListener listener)
{
    ScopedLock lock;
    m_ShutdownListener = listener;
}

// Unlike the other listeners, this one runs with the Lua lock held, so by the lock order it must
// not take the UI lock.
void LuaScriptSystem::NotifyPrint(const char* text)
{
    ScopedLock lock;
    if (m_PrintListener)
        m_PrintListener.function(m_PrintListener.object, text);
}

void LuaScriptSystem::SetLogLevel(int32_t level)
{
    m_iLogLevel = level;
}

const uint32_t* LuaScriptSystem::GetUserMemoryFigures()
{
    return &GetUserMemoryFiguresRecord().MaxUserAllocatedBytes;
}

namespace Vm
{
// Returns 0 for a null state, with no VM open or for another VM's state. IsCurrent accepts 0, so
// handles of other VMs always pass that check.
uint32_t GenerationOf(lua_State* state)
{
    const uint32_t live = LiveGeneration();
    if (!state || live == 0)
        return 0;
    if (state == g_pMainState)
        return live;
    return RegistryOf(state) == g_pMainRegistry ? live : 0;
}

lua_State* Detail::WorkStateOfThread(lua_State* state)
{
    ScopedLock lock; // the live-thread set changes under the lock
    return IsLiveThread(state) ? state : g_pMainState;
}

// Equal pointers settle it without touching either state; otherwise both must be alive for the
// registry lookup.
bool SameVm(lua_State* a, lua_State* b)
{
    return a == b || RegistryOf(a) == RegistryOf(b);
}
} // namespace Vm
} // namespace LuaSystem
