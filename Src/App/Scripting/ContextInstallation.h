#pragma once
// What a new application script thread receives, and in which order: one table of rows.
// Each row installs one name into the thread in one of four ways:
//   ThreadTable     a table of the thread (the existing global, or a new one), filled in a
//                   protected call in the thread;
//   Library         a shared library of the main state, seen through a read-only proxy;
//   MainStateTable  a table built once as a main-state global, whose fields are copied into
//                   the thread's environment;
//   Installer       a function of its own.
// Every row runs protected: a failing row is reported and the later rows still run.
#include "LuaVM/LuaVM.h"

#include <cstddef>
#include <cstdint>

namespace LuaSystem
{
class LuaThread;
}

namespace App
{
enum class InstallKind : uint8_t
{
    ThreadTable,
    Library,
    MainStateTable,
    Installer,
};

// Fills the table on top of the stack.
using TableFiller = void (*)(lua_State* state);
using ContextInstaller = void (*)(lua_State* mainState, LuaSystem::LuaThread* thread);

struct InstallStep
{
    int32_t step; // several rows may belong to one step of the order
    const char* name;
    InstallKind kind;
    TableFiller fill = nullptr;         // ThreadTable, MainStateTable (may be null)
    lua_CFunction create = nullptr;     // Library
    ContextInstaller install = nullptr; // Installer
};

// The application's rows, in order.
const InstallStep* ContextInstallationSteps(size_t& count);
// What a gameplay script context receives, in order.
const InstallStep* GameplayContextInstallationSteps(size_t& count);
// Runs the rows for the thread under the Lua lock.
void RunContextInstallation(lua_State* mainState, LuaSystem::LuaThread* thread, const InstallStep* steps, size_t count);

// Told of every row just before it runs (tests follow the order). Null stops it.
using InstallationListener = void (*)(void* user, const InstallStep& step);
void SetInstallationListener(InstallationListener listener, void* user);
} // namespace App
