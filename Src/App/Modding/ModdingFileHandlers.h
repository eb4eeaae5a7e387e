#pragma once
// Component handlers that make a mod's files findable by name through the base file catalog:
// "UpdateARX" (pages and images of the device-lighting applet).
#include "Modding/Interfaces.h"

namespace App
{
Modding::IComponentHandler* CreateUpdateARXHandler();
} // namespace App
