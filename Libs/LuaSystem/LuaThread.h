#pragma once
// A native handle on one script thread: made through the script system's CreateThread and
// destroyed with it.
#include <cstdint>

struct lua_State;

namespace LuaSystem
{
class LuaThread
{
public:
    LuaThread();
    explicit LuaThread(int32_t kind);
    // Destroys the thread through the script system, when one exists.
    virtual ~LuaThread();

    LuaThread(const LuaThread&) = delete;
    LuaThread& operator=(const LuaThread&) = delete;

    // Fills the environment for sandbox level 1 (restricted) or 2 (full); nothing otherwise.
    virtual void SetupEnvironment(int32_t level);
    // Empty here; the application's thread class installs the Events tables and GameCore.
    virtual void InstallEvents(uint32_t mask);
    virtual void InstallGameCore();

    // Sets the thread's global StateName; nothing without a thread.
    void SetStateName(const char* name);

    lua_State* GetThread() const { return m_pThread; }
    int32_t GetKind() const { return m_iKind; }

protected:
    lua_State* m_pThread = nullptr;
    int32_t m_iKind = 0;
};
} // namespace LuaSystem
