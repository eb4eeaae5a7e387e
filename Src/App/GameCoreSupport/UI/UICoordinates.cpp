// The UI table's hex/grid conversions. The grid shifts every other row by half a plot, so a
// hex's grid x is x + (y >> 1); the shift is arithmetic so negative rows round down.
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Context/GameViewServices.h"
#include "App/GameCoreSupport/UI/UIArgs.h"
#include "App/GameCoreSupport/UI/UIFunctions.h"
#include "App/GameCoreSupport/UI/UIShared.h"
#include "Graphics/Scene/WorldGrid.h"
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

// The world centre of a hex as four numbers: the translation row of the grid's transform.
// Zeros until a map's world view is loaded (the game view itself exists from start-up, its
// grid only once a map is set up).
int PushHexWorld(lua_State* state, int32_t x, int32_t y)
{
    ZhqVector4 row{0.0f, 0.0f, 0.0f, 0.0f};
    const GameViewServices* view = UIShared::GameView();
    if (view && view->GetWorldGrid().columns != 0)
    {
        ZhqMatrixRow transform;
        WorldGrid::GetHexTransform(view->GetWorldGrid(), {x, y}, transform);
        row = transform.mRow3;
    }
    lua_pushnumber(state, row.x);
    lua_pushnumber(state, row.y);
    lua_pushnumber(state, row.z);
    lua_pushnumber(state, row.w);
    return 4;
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

int HexToWorld(lua_State* state)
{
    return PushHexWorld(state, UIArgs::Integer(state, 1), UIArgs::Integer(state, 2));
}

// The plot is (x, y) with exactly two arguments, else a plot object or a plot index; a plot
// that cannot be read is the grid plot (-9999, -9999).
int GridToWorld(lua_State* state)
{
    int32_t gx = GameCore::kNoPlotCoordinate;
    int32_t gy = GameCore::kNoPlotCoordinate;
    if (lua_gettop(state) == 2)
    {
        gx = UIArgs::Integer(state, 1);
        gy = UIArgs::Integer(state, 2);
    }
    else
    {
        int32_t px = 0;
        int32_t py = 0;
        bool read = UIArgs::PlotObject(state, 1, px, py);
        if (!read && lua_type(state, 1) == LUA_TNUMBER)
        {
            GameCore::PlotIndexToXY(UIArgs::Integer(state, 1), px, py);
            read = true;
        }
        if (read)
        {
            gx = px;
            gy = py;
        }
    }
    const int32_t x = static_cast<int32_t>(static_cast<int64_t>(gx) - (gy >> 1));
    return PushHexWorld(state, x, gy);
}
} // namespace App::UIFunctions
