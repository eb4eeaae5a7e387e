// The UI table's queries of where the program is and of the game view: render view, look-at
// time scale, cursor, screen/world/hex conversions and the minimap's rectangle. Outside the
// game view they answer the defaults (-9999 for a hex, -1 for an edge, zeros for a point).
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/GameViewServices.h"
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"
#include "App/GameCoreSupport/UI/UIArgs.h"
#include "App/GameCoreSupport/UI/UIFunctions.h"
#include "App/GameCoreSupport/UI/UIShared.h"
#include "Graphics/Scene/GameCamera.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/Minimap/Minimap.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaVM/LuaVM.h"

namespace App::UIFunctions
{
namespace
{
// The Push helpers return the number of values they pushed, which is what a Lua C function must
// return, so callers can return their result directly.
int PushBoolean(lua_State* state, bool value)
{
    lua_pushboolean(state, value);
    return 1;
}

int PushPair(lua_State* state, double a, double b)
{
    lua_pushnumber(state, a);
    lua_pushnumber(state, b);
    return 2;
}

int PushPoint(lua_State* state, const ZhqVector3& point)
{
    lua_pushnumber(state, point.x);
    lua_pushnumber(state, point.y);
    lua_pushnumber(state, point.z);
    return 3;
}
} // namespace

// Needs the game view to be the current view state; one that merely exists behind another view
// answers false.
int IsInGame(lua_State* state)
{
    return PushBoolean(state, UIShared::CurrentGameView() != nullptr);
}

int IsInFrontEnd(lua_State* state)
{
    const ApplicationServices* app = ApplicationServices::Get();
    const bool current = app && app->IsInMainMenu();
    return PushBoolean(state, current);
}

int IsFinalRelease(lua_State* state)
{
    return PushBoolean(state, true);
}

int IsMovementPathOn(lua_State* state)
{
    const GameCoreUIManager* manager = UIShared::Manager();
    return PushBoolean(state, manager && manager->IsMovementPathOn());
}

// Looks at the game view even when it is not the current view state, so its selection can still be
// read then; 1 is the answer when there is no game view at all.
int GetWorldRenderView(lua_State* state)
{
    const GameViewServices* view = UIShared::GameView();
    lua_pushnumber(state, view ? view->GetRenderViewSelection() : 1);
    return 1;
}

// Only the value 1 counts as on; any other mode value, or no manager, answers false.
int IsFixedTiltModeOn(lua_State* state)
{
    const GameCoreUIManager* manager = UIShared::Manager();
    return PushBoolean(state, manager && manager->GetFixedTiltMode() == 1);
}

// Works on the game view's camera whether or not that view is current. Without a game view the
// value is not kept anywhere, and GetLookAtTimeScale goes on answering 1.
int SetLookAtTimeScale(lua_State* state)
{
    const float scale = UIArgs::Float(state, 1);
    if (GameViewServices* view = UIShared::GameView())
        view->GetCamera().SetLookAtTimeScale(scale);
    return 0;
}

int GetLookAtTimeScale(lua_State* state)
{
    GameViewServices* view = UIShared::GameView();
    lua_pushnumber(state, view ? view->GetCamera().GetLookAtTimeScale() : 1.0f);
    return 1;
}

// The manager fills coordinates and plot index together and only the index is used here;
// GetCursorPlotCoord makes the same call for the other two. The starting values are the answer
// when there is no manager.
int GetCursorPlotID(lua_State* state)
{
    int32_t x = GameCore::kNoPlotCoordinate, y = GameCore::kNoPlotCoordinate, plot = -1;
    if (const GameCoreUIManager* manager = UIShared::Manager())
        manager->GetCursorPlot(x, y, plot);
    lua_pushnumber(state, plot);
    return 1;
}

int GetCursorPlotCoord(lua_State* state)
{
    // The map's coordinate operation is the identity until the library names it.
    int32_t x = GameCore::kNoPlotCoordinate, y = GameCore::kNoPlotCoordinate, plot = -1;
    if (const GameCoreUIManager* manager = UIShared::Manager())
        manager->GetCursorPlot(x, y, plot);
    return PushPair(state, x, y);
}

// Goes from mouse to world position to hex, and asks for a direction only when that hex lies on
// the map; otherwise the answer stays -1.
int GetCursorNearestPlotEdge(lua_State* state)
{
    const GameViewServices* view = UIShared::CurrentGameView();
    const KilnUI::KilnUI_UIManager* ui = KilnUI::KilnUI_UIManager::GetGlobal();
    int32_t direction = -1;
    if (view)
    {
        // Without a UI manager the point (0, 0) is used as the mouse position, so a direction may
        // still be answered.
        const ZhqVector2 mouse = ui ? ui->GetMouseState().normalized : ZhqVector2{0.0f, 0.0f};
        const ZhqVector3 world = view->WrapWorldPosition(mouse.x, mouse.y);
        const TZhqInt2 hex = view->WorldToHex(world);
        const WorldGrid& grid = view->GetWorldGrid();
        // Valid indices run from 0 to one below the size: with 80 columns, 79 is on the map and 80
        // is not. The sign is tested before the cast to unsigned, which would turn -1 into
        // 4294967295.
        const bool onMap = hex.i >= 0 && hex.j >= 0 && static_cast<uint32_t>(hex.i) < grid.columns &&
                           static_cast<uint32_t>(hex.j) < grid.rows;
        if (onMap)
            direction = view->GetHexDirectionAt(world);
    }
    lua_pushnumber(state, direction);
    return 1;
}

int GetPlotCoordFromNormalizedScreenPos(lua_State* state)
{
    const float x = UIArgs::Float(state, 1);
    const float y = UIArgs::Float(state, 2);
    const GameViewServices* view = UIShared::CurrentGameView();
    if (!view)
        return PushPair(state, GameCore::kNoPlotCoordinate, GameCore::kNoPlotCoordinate);
    // The hex is returned as computed, without the grid bounds test that GetCursorNearestPlotEdge
    // makes, so a caller that needs a plot on the map has to check it.
    const TZhqInt2 hex = view->WorldToHex(view->WrapWorldPosition(x, y));
    return PushPair(state, hex.i, hex.j);
}

// Uses the wrapped position, the same one the hex queries above start from; the _NoWrap variant
// returns the plain screen-to-world result.
int GetWorldFromNormalizedScreenPos(lua_State* state)
{
    const float x = UIArgs::Float(state, 1);
    const float y = UIArgs::Float(state, 2);
    const GameViewServices* view = UIShared::CurrentGameView();
    return PushPoint(state, view ? view->WrapWorldPosition(x, y) : ZhqVector3{0.0f, 0.0f, 0.0f});
}

int GetWorldFromNormalizedScreenPos_NoWrap(lua_State* state)
{
    const float x = UIArgs::Float(state, 1);
    const float y = UIArgs::Float(state, 2);
    const GameViewServices* view = UIShared::CurrentGameView();
    return PushPoint(state, view ? view->ScreenToWorld(x, y) : ZhqVector3{0.0f, 0.0f, 0.0f});
}

int GetPlotCoordFromWorld(lua_State* state)
{
    const float x = UIArgs::Float(state, 1);
    const float y = UIArgs::Float(state, 2);
    const GameViewServices* view = UIShared::CurrentGameView();
    if (!view)
        return PushPair(state, GameCore::kNoPlotCoordinate, GameCore::kNoPlotCoordinate);
    // Only x and y come from the script; the height is taken as 0. The position goes to the
    // conversion as given, with no wrapping step.
    const TZhqInt2 hex = view->WorldToHex(ZhqVector3{x, y, 0.0f});
    return PushPair(state, hex.i, hex.j);
}

// Returns x and y of the camera's target focus, also while another view state is current; (0, 0)
// without a game view, which a script cannot tell from a real focus there.
int GetMapLookAtWorldTarget(lua_State* state)
{
    GameViewServices* view = UIShared::GameView();
    if (!view)
        return PushPair(state, 0.0, 0.0);
    const ZhqVector2 target = view->GetCamera().GetTargetFocus();
    return PushPair(state, target.x, target.y);
}

int GetMinimapWorldRect(lua_State* state)
{
    float rectangle[4];
    Minimap_GetViewRect(rectangle);
    // The four values are pushed in array order, so the script receives them in the order
    // Minimap_GetViewRect writes them.
    for (const float value : rectangle)
        lua_pushnumber(state, value);
    return 4;
}
} // namespace App::UIFunctions
