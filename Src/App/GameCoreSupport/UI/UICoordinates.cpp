// The UI table's hex/grid conversions. The grid shifts every other row by half a plot, so a
// hex's grid x is x + (y >> 1); the shift is arithmetic so negative rows round down.
#include "App/GameCoreSupport/UI/UIArgs.h"
#include "App/GameCoreSupport/UI/UIFunctions.h"
#include "App/GameCoreSupport/UI/UIShared.h"
#include "LuaVM/LuaVM.h"

namespace App::UIFunctions
{
namespace
{
int PushCoordinatePair(lua_State* state, int32_t a, int32_t b)
{
    lua_pushnumber(state, a);
    lua_pushnumber(state, b);
    return 2;
}
} // namespace

int HexToGrid(lua_State* state)
{
    if (!UIShared::GameView())
        return PushCoordinatePair(state, 0, 0);
    const int32_t x = UIArgs::Integer(state, 1);
    const int32_t y = UIArgs::Integer(state, 2);
    return PushCoordinatePair(state, static_cast<int32_t>(static_cast<int64_t>(x) + (y >> 1)), y);
}

int GridToHex(lua_State* state)
{
    if (!UIShared::GameView())
        return PushCoordinatePair(state, 0, 0);
    const int32_t gx = UIArgs::Integer(state, 1);
    const int32_t gy = UIArgs::Integer(state, 2);
    return PushCoordinatePair(state, static_cast<int32_t>(static_cast<int64_t>(gx) - (gy >> 1)), gy);
}

int GetWorldZ(lua_State* state)
{
    lua_pushnumber(state, 0);
    return 1;
}
} // namespace App::UIFunctions
