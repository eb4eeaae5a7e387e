#pragma once
// Sandbox levels of script threads. Level 1 (restricted) gives a thread a fixed list of base
// functions and read-only proxies of trimmed standard libraries; level 2 (full) gives it the
// main state's own libraries. Only native code asks for a level: every thread the program
// makes is level 1, and no script can reach level 2.
#include "LuaVM/LuaVM.h"

namespace LuaSystem
{
constexpr int kSandboxRestricted = 1;
constexpr int kSandboxFull = 2;

// Builds the shared trimmed libraries of level 1 and closes the VM-wide string metatable:
// its __index becomes a read-only proxy of the trimmed string library and __metatable false.
// Run once at VM creation, inside its protected set-up, after the base extensions and the
// pattern guard; raises on failure.
void InstallSandbox(lua_State* mainState);
// Fills the thread's environment for the level (nothing for other levels), in the main state
// as a protected call whose failure is not reported. The collector is stopped meanwhile.
void SetupSandbox(lua_State* mainState, lua_State* thread, int level);
} // namespace LuaSystem
