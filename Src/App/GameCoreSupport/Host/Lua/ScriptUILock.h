#pragma once
// The UI lock for native code entering Lua, taken before the Lua lock: only when a UI manager
// exists, and not by a thread that holds the Lua lock without it (that would invert the order).
// Returns whether it was taken; hand that to the release.
namespace GameEvents
{
bool TakeUILockForScripts();
void ReleaseUILockForScripts(bool taken);
} // namespace GameEvents
