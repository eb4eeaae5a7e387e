/*
 * Puts a front-end UI context into a caller's slot and takes it out again; loading begins with
 * unloading, so one slot never holds two.
 */
#include "App/FrontEndContexts.h"

#include "KilnUI/Context.h"
#include "KilnUI/Manager/UIManager.h"

namespace App
{
void LoadRootContext(KilnUI::ContextBase*& slot, const char16_t* layout)
{
    UnloadRootContext(slot);
    KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal();
    if (!manager)
        return;
    KilnUI::ContextBase* context = manager->CreateContextBlock();
    if (!context)
        return;
    context->SetBaseFileName(layout);
    context->Initialize();
    manager->AddRootContext(context);
    // No world is drawn behind the front end: the UI clears the screen itself.
    manager->SetClearPrimaryTarget(true);
    // Set last, so an early return leaves the slot null.
    slot = context;
}

void UnloadRootContext(KilnUI::ContextBase*& slot)
{
    if (!slot)
        return;
    if (KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal())
    {
        manager->PopAllInterrupts();
        manager->SetClearPrimaryTarget(false);
        manager->RemoveRootContext(slot);
    }
    // Runs even without a manager, so the context is still destroyed.
    slot->Shutdown();
    slot->DestroyControl();
    slot = nullptr;
}
} // namespace App
