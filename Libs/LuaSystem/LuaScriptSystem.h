#pragma once
// The program's one Lua virtual machine: the main state on the counting allocator, script
// threads with a global table each, "Lua.log", and the listeners the tuning tool follows.
// Exactly one exists at a time; the application creates its subclass during GUI start-up.
#include "LuaVM/LuaVM.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

namespace LuaSystem
{
class LuaThread;

// Listener delegates: invoked when either word is set.
struct ThreadListener
{
    void* object = nullptr;
    void (*function)(void* object, lua_State* thread) = nullptr;
    explicit operator bool() const { return object || function; }
};
struct NotifyListener
{
    void* object = nullptr;
    void (*function)(void* object) = nullptr;
    explicit operator bool() const { return object || function; }
};
struct PrintListener
{
    void* object = nullptr;
    void (*function)(void* object, const char* text) = nullptr;
    explicit operator bool() const { return object || function; }
};

class LuaScriptSystem
{
public:
    // Creates the VM: the main state on `allocator`, the collector's pause and step
    // multiplier, the standard libraries and the base extensions.
    LuaScriptSystem(lua_Alloc allocator, int collectorPause, int collectorStepMultiplier);
    // Calls the shutdown listener, then closes the main state.
    virtual ~LuaScriptSystem();

    LuaScriptSystem(const LuaScriptSystem&) = delete;
    LuaScriptSystem& operator=(const LuaScriptSystem&) = delete;

    // A new script thread with its own empty global table; null on failure.
    virtual lua_State* CreateThread();
    virtual LuaThread* CreateContext(int32_t kind);
    // Empties the thread's global table (even while scripts still hold it), forgets the
    // thread and runs a full collection, between the destroying and destroyed listeners.
    virtual void DestroyThread(lua_State* thread);
    virtual void NotifyThreadReady(lua_State* thread);
    virtual void InitializeContext(LuaThread* thread);
    // Passes the path through the path redirector; true.
    virtual bool ResolvePath(const char16_t* path, char16_t* out, uint32_t capacity);
    // Appends to "Lua.log" while the log level is above 0.
    virtual void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // As Log, when the level reaches `level` and a non-zero mask shares a bit with the
    // enabled channels (a zero mask always passes).
    virtual void LogFiltered(int32_t level, uint32_t channels, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    virtual void DisableLogging();
    virtual int32_t GetLogLevel() const;
    virtual void EnableLogChannels(uint32_t mask);
    virtual void DisableLogChannels(uint32_t mask);
    virtual uint32_t GetLogChannels() const;
    virtual void EndFrame();
    virtual bool IsAvailable() const;
    // Lists script files for `include`; false ends the listing.
    virtual bool GetScriptFile(int32_t index, std::vector<std::u16string>& paths);

    void SetThreadReadyListener(ThreadListener listener);
    void SetPrintListener(PrintListener listener);
    void SetThreadDestroyingListener(ThreadListener listener);
    void SetThreadDestroyedListener(NotifyListener listener);
    void SetShutdownListener(NotifyListener listener);
    // Passes the text to the print listener (print and the default error sink use it).
    void NotifyPrint(const char* text);
    void SetLogLevel(int32_t level);

    // Max, then Current, as two adjacent 32-bit figures.
    static const uint32_t* GetUserMemoryFigures();

    // True when the file exists; with `resolve` the path goes through ResolvePath first.
    bool ScriptFileExists(const char16_t* path, bool resolve);
    // Runs LoadFile in a protected call on the thread; false when it failed (reported).
    bool RunFile(lua_State* thread, const char16_t* path);
    // Loads and runs the file in `state`; raises a Lua error on failure, so it runs inside a
    // protected call. 1 when the chunk ran.
    int LoadFile(lua_State* state, const char16_t* path, bool include);

    lua_State* GetMainState() const { return m_pMainState; }

    // The process-wide script system, null when none exists.
    static LuaScriptSystem* Get();

protected:
    int32_t m_iLogLevel = 1;
    uint32_t m_uLogChannels = 0xFFFFFFFFu;
    lua_State* m_pMainState = nullptr;

private:
    void WriteLog(const char* format, va_list args);

    ThreadListener m_ThreadDestroyingListener;
    ThreadListener m_ThreadReadyListener;
    NotifyListener m_ThreadDestroyedListener;
    PrintListener m_PrintListener;
    NotifyListener m_ShutdownListener;
    LuaVM::HksStateSettings m_Settings;
};

// The VM's identity, for value handles: a handle remembers the generation of the VM it was
// made in and forgets its reference, without touching any state, once that VM has closed.
namespace Vm
{
namespace Detail
{
// Read on every handle operation, so the checks below are inline.
extern std::atomic<uint32_t> g_uLiveGeneration;
extern lua_State* g_pMainState;
lua_State* WorkStateOfThread(lua_State* state);
} // namespace Detail

// Non-zero while the script system's VM is open; a new number for every VM.
inline uint32_t LiveGeneration()
{
    return Detail::g_uLiveGeneration.load(std::memory_order_acquire);
}
// The generation a handle made in `state` records: LiveGeneration() when the state belongs
// to the script system's VM, 0 for a state of any other VM.
uint32_t GenerationOf(lua_State* state);
// True when `generation` is 0 or the VM it names is still open.
inline bool IsCurrent(uint32_t generation)
{
    return generation == 0 || generation == LiveGeneration();
}
// The state to work in for a value of the script system's VM: the given one when it is the
// main state or a live script thread, else the main state (a coroutine or destroyed thread
// may already be freed). States of other VMs are returned unchanged.
inline lua_State* WorkState(lua_State* state, uint32_t generation)
{
    if (generation == 0 || state == Detail::g_pMainState)
        return state;
    return Detail::WorkStateOfThread(state);
}
// Same VM (the registry is shared by all threads of one VM).
bool SameVm(lua_State* a, lua_State* b);
} // namespace Vm
} // namespace LuaSystem
