#pragma once
// Component handlers that hand a mod's files to the application modding object for later use:
// "ImportFiles" (files that override the game's own by name), "GameplayScripts" (the one Lua
// script a component names) and "UserInterface" (UI contexts by the component's "Context").
#include "Modding/Interfaces.h"

namespace App
{
Modding::IComponentHandler* CreateImportFilesHandler();
Modding::IComponentHandler* CreateGameplayScriptsHandler();
Modding::IComponentHandler* CreateUserInterfaceHandler();
} // namespace App
