#include "App/GameCoreSupport/GameCore_DataQueryStandIn.h"

namespace GameCore
{
bool GetPlotPositionFromLua(lua_State* /*state*/, int /*index*/, int32_t& x, int32_t& y)
{
    x = 0;
    y = 0;
    return false;
}
} // namespace GameCore
