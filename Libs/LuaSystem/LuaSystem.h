#pragma once
// Stand-in for the Lua system's global lock, replaced by the Lua scripting host: every Lua
// state of the program is touched only while the lock is held. The main thread holds it
// whenever it runs scripts; workers (the garbage-collection job) only try it and skip their
// step when it is busy. Recursive, so a script calling back into native code that locks
// again does not deadlock.
namespace LuaSystem
{
void Lock();
// True when taken (the caller then calls Unlock).
bool TryLock();
void Unlock();
} // namespace LuaSystem
