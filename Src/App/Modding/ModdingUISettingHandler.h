#pragma once
// The "ModArt" setting: a mod's art dependency (".dep") files, resolved into art packages by
// the art-definition provider; the art definitions reload when a package was taken.
#include "Modding/Interfaces.h"

namespace App
{
Modding::SettingHandler* CreateUISettingHandler();
} // namespace App
