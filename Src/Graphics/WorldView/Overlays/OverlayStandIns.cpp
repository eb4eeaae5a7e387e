/*
 * Searches the held arrow keys one by one; an empty list gives false.
 */
#include "Graphics/WorldView/Overlays/OverlayStandIns.h"

namespace WorldViewStandIn
{
bool RangeArrows::HasArrow(uint32_t key) const
{
    for (uint32_t held : arrowKeys)
        if (held == key)
            return true;
    return false;
}

} // namespace WorldViewStandIn
