/*
 * Turns the one or two Lua values that name a plot into x and y, choosing the form purely by how
 * many values remain once the trailing arguments are set aside.
 */
#include "App/GameCoreSupport/Host/Lua/LuaPlotArgument.h"

#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/GameCore_DataQuery.h"
#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"

namespace Lua
{
bool ReadPlotArgument(lua_State* state, int firstIndex, int trailingCount, int32_t& x, int32_t& y, int& nextIndex)
{
    nextIndex = firstIndex;
    // With top 5, firstIndex 2 and two trailing arguments this is 5 - 2 + 1 - 2 = 2, so the plot
    // was given as x, y.
    const int count = lua_gettop(state) - firstIndex + 1 - trailingCount;
    if (firstIndex < 1 || (count != 1 && count != 2))
        return false;
    if (count == 2)
    {
        x = Platform::WrapToInt32(lua_tonumber(state, firstIndex));
        y = Platform::WrapToInt32(lua_tonumber(state, firstIndex + 1));
        nextIndex = firstIndex + 2;
        return true;
    }
    if (!GameCore::GetPlotPositionFromLua(state, firstIndex, x, y))
        GameCore::PlotIndexToXY(Platform::WrapToInt32(lua_tonumber(state, firstIndex)), x, y);
    nextIndex = firstIndex + 1;
    return true;
}
} // namespace Lua
