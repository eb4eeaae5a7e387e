#pragma once
// Component handlers that make a mod's files findable by name through the base file catalog:
// "UpdateARX" (pages and images of the device-lighting applet) and "UpdateAudio" (sound banks,
// their tables, and bank lists appended to the audio engine's lists).
#include "Modding/Interfaces.h"

namespace App
{
Modding::IComponentHandler* CreateUpdateARXHandler();
Modding::IComponentHandler* CreateUpdateAudioHandler();
} // namespace App
