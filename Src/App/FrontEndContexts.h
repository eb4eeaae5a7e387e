#pragma once
// Loading and unloading the root UI context of a front-end screen (init screen, start-up
// screen, main menu).
namespace KilnUI
{
class ContextBase;
}

namespace App
{
// Unloads what the slot holds, then takes a context from the UI manager, builds it from the
// layout and adds it as a root that clears the screen. The slot stays null when the UI
// manager has no context to give.
void LoadRootContext(KilnUI::ContextBase*& slot, const char16_t* layout);
// Closes the interrupts, stops clearing the screen, removes, shuts down and destroys the
// context; nothing when the slot is null.
void UnloadRootContext(KilnUI::ContextBase*& slot);
} // namespace App
