/*
 * Passes plot lookups from Lua on to one process-wide reader function, which is null until a test
 * installs it.
 */
#include "App/GameCoreSupport/GameCore_DataQueryStandIn.h"

#include <atomic>

namespace GameCore
{
namespace
{
constinit std::atomic<PlotObjectReader> s_Reader{nullptr};
} // namespace

bool GetPlotPositionFromLua(lua_State* state, int index, int32_t& x, int32_t& y)
{
    // Zeroed first, so a caller gets 0, 0 when no reader is installed.
    x = 0;
    y = 0;
    if (PlotObjectReader reader = s_Reader.load())
        return reader(state, index, x, y);
    return false;
}

void SetPlotObjectReaderForTests(PlotObjectReader reader)
{
    s_Reader.store(reader);
}
} // namespace GameCore
