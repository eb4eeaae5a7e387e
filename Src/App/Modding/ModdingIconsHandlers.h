#pragma once
// "Icons" as a component and as a setting: a mod's icon definition files join the UI's icon
// manager at the mods' priority (the content runs remove them and rebuild the manager).
#include "Modding/Interfaces.h"

#include <cstdint>

namespace App
{
// The priority of the icon files mods add.
constexpr int32_t kModIconPriority = 10;

Modding::IComponentHandler* CreateIconsHandler();
Modding::SettingHandler* CreateIconsSettingHandler();
} // namespace App
