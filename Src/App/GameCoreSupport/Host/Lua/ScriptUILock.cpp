/*
 * Lets a thread that already owns the UI lock take it again even while it holds the Lua lock, and
 * makes the release do nothing after a refused take.
 */
#include "App/GameCoreSupport/Host/Lua/ScriptUILock.h"

#include "KilnUI/Core/UILock.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/LuaLock.h"
#include "Platform/Thread.h"

namespace GameEvents
{
bool TakeUILockForScripts()
{
    if (!KilnUI::KilnUI_UIManager::GetGlobal())
        return false;
    if (LuaSystem::IsHeldByThisThread() &&
        KilnUI::GetUILockOwner() != static_cast<int32_t>(Platform::GetCurrentThreadId()))
        return false;
    KilnUI::GetUILock();
    return true;
}

void ReleaseUILockForScripts(bool taken)
{
    if (taken)
        KilnUI::ReleaseUILock();
}
} // namespace GameEvents
