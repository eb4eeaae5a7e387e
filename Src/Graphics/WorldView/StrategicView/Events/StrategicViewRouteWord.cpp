/*
 * Turns the game's 64-bit connection word into the grid's connection bits, reading it as no word,
 * a route end or direction pairs, and sets the bridge flag last.
 */
#include "Graphics/WorldView/StrategicView/Events/StrategicViewRouteWord.h"

#include "Graphics/WorldView/StrategicView/Grid/StrategicViewCellGrid.h"

namespace StrategicView
{
namespace
{
constexpr uint32_t kEdgeOfDirection[6] = {4, 0, 2, 5, 1, 3};
constexpr uint32_t kEveryEdge = 6;
} // namespace

uint32_t StrategicView_BuildRouteWord(uint64_t word, bool bridge)
{
    uint32_t result = 0;
    const uint32_t end = uint32_t(word >> 60) & 7u;
    if (word == 0)
        result = StrategicView_RouteConnectionBits(0, kEveryEdge);
    else if (end >= 1 && end <= 6)
        result = StrategicView_RouteConnectionBits(kEdgeOfDirection[end - 1], kEveryEdge);
    else
    {
        for (uint32_t g = 0; g < 6; ++g)
        {
            const uint32_t pairs = uint32_t(word >> (10 * g)) & 0x3FFu;
            for (uint32_t j = 0; j < 5; ++j)
            {
                if (!(pairs & (1u << (2 * j))))
                    continue;
                // The five partners leave out g itself: for g = 2, j = 2 gives direction 3, so
                // edges 2 and 5 are connected both ways.
                const uint32_t d = kEdgeOfDirection[j < g ? j : j + 1];
                result |= StrategicView_RouteConnectionBits(kEdgeOfDirection[g], d) |
                          StrategicView_RouteConnectionBits(d, kEdgeOfDirection[g]);
            }
        }
    }
    return StrategicView_SetRouteBridgeFlag(result, bridge);
}
} // namespace StrategicView
