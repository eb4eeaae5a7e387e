/*
 * Sets the device lighting to one of two fixed colours or to a looked-up one; a packed 0x945C1A is
 * split into red 26, green 92 and blue 148. A null lookup changes nothing.
 */
#include "App/KeyboardLight.h"

#include "AppHost/Devices.h"

namespace App
{
void SetKeyboardLightDefault()
{
    AppHost::SetDeviceLighting(26, 92, 148);
}

void SetKeyboardLightAlert()
{
    AppHost::SetDeviceLighting(179, 0, 0);
}

void SetKeyboardLightPlayerColor(int32_t observer, PlayerColourLookup lookup, void* userData)
{
    if (observer == kNoObserver || observer == -1 || !lookup)
        return;
    const uint32_t colour = lookup(observer, userData);
    AppHost::SetDeviceLighting(static_cast<int32_t>(colour & 0xFF), static_cast<int32_t>((colour >> 8) & 0xFF),
                               static_cast<int32_t>((colour >> 16) & 0xFF));
}
} // namespace App
