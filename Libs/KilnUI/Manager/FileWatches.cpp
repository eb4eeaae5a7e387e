// File-change watches of the UI manager and the span of a context's hot reload.
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/DebugContext.h"

#include "FileSystem/FileWatcher.h"

#include <vector>

namespace KilnUI
{
void KilnUI_UIManager::AddFileChangedWatch(const char16_t* path, fastdelegate::FastDelegate1<const char16_t*> watch)
{
    if (!path || !*path)
        return;
    if (!m_pWatcher)
        m_pWatcher = std::make_unique<FileSystem::FileWatcher>();
    m_pWatcher->AddWatch(path, watch);
}

void KilnUI_UIManager::RemoveFileChangedWatch(const char16_t* path)
{
    if (m_pWatcher && path)
        m_pWatcher->RemoveWatch(path);
}

void KilnUI_UIManager::UpdateWatcher()
{
    if (m_pWatcher)
        m_pWatcher->Update();
}

uint32_t KilnUI_UIManager::GetWatchCount() const
{
    return m_pWatcher ? m_pWatcher->GetWatchCount() : 0;
}

void KilnUI_UIManager::ContextReloadBegin(ContextBase* context)
{
    (void)context;
    GetLock(); // held until ContextReloadEnd
    flags &= ~kFlagTutorialMode;
    flags |= kFlagHotLoad;
    m_Styles.CheckStylesReload(1.1f);
    // The context's identifier labels go; the others stay (and keep their table entries).
    const uint32_t key = DebugContext::LabelKey(context);
    m_pDebugContext->RemoveDebugLabels(key);
    std::erase_if(m_DebugLabels, [key](const DebugLabelEntry& entry) { return entry.contextHash == key; });
}

void KilnUI_UIManager::ContextReloadEnd()
{
    flags &= ~kFlagHotLoad;
    ReleaseLock();
}
} // namespace KilnUI
