// Whole-UI changes broadcast to controls and contexts as SystemUpdateUI events: a reload of
// every layout, re-anchoring, and hiding or showing all UI.
#include "KilnUI/Manager/UIManager.h"

#include "KilnUI/Events/UIEventSystem.h"

#include <cstring>

namespace KilnUI
{
namespace
{
void PostSystemUpdate(UIEvent::SystemUpdateKind kind)
{
    // The reserved record comes zeroed.
    if (auto record = Events::Queue<UIEvent::SystemUpdateUI>())
        record->m_iKind = kind;
}
} // namespace

void KilnUI_UIManager::RequestReloadUI()
{
    // Listeners see the unload first and the post-reload last.
    PostSystemUpdate(UIEvent::UNLOAD);
    PostSystemUpdate(UIEvent::PRE_RELOAD);
    PostSystemUpdate(UIEvent::RELOAD_UI);
    PostSystemUpdate(UIEvent::POST_RELOAD);
}

void KilnUI_UIManager::ImmediateReloadUI()
{
    UIEvent::UIE_SystemUpdateUIData record;
    std::memset(&record, 0, sizeof(record));
    record.m_iKind = UIEvent::RELOAD_UI;
    Events::Raise<UIEvent::SystemUpdateUI>(record);
}

void KilnUI_UIManager::RequestReprocessAnchoring()
{
    PostSystemUpdate(UIEvent::REPROCESS_ANCHORING);
}

void KilnUI_UIManager::HideAll(bool hide)
{
    SetFlag(kFlagHideAll, hide);
    PostSystemUpdate(hide ? UIEvent::HIDE_ALL : UIEvent::SHOW_ALL);
}
} // namespace KilnUI
