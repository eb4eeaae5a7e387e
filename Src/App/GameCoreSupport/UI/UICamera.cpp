// The UI table's camera requests: look-at, zoom with the zoom curve, pan, drag, spin, focus,
// fixed tilt, grid, movement path and world render view. Each posts a local-machine record
// that the camera (or the game view) takes at the next publish.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "App/GameCoreSupport/Context/GameViewServices.h"
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"
#include "App/GameCoreSupport/UI/UIArgs.h"
#include "App/GameCoreSupport/UI/UIFunctions.h"
#include "App/GameCoreSupport/UI/UIPost.h"
#include "App/GameCoreSupport/UI/UIShared.h"
#include "Graphics/Scene/GameCamera.h"
#include "LuaVM/LuaVM.h"

namespace App::UIFunctions
{
namespace
{
using UIShared::CameraRequest;

// Local-machine type of the movement-path toggle: no name and no listener; the movement path
// display reads the manager's flag.
constexpr uint32_t kToggleMovementPathType = 36;
constexpr uint32_t kLocalMachineRecordSize = 128;

// Posted as raw bytes, so the order and size of the fields are part of the contract with the
// receiver. The leading field is sent as 0.
struct ZoomPayload
{
    uint32_t unused;
    float zoom;
    float valueA;
    float valueB;
};
// Stops the build if a change to the struct moves the zoom or the last value.
static_assert(offsetof(ZoomPayload, zoom) == 4 && offsetof(ZoomPayload, valueB) == 12);

float Clamp(float value, float low, float high)
{
    return std::clamp(value, low, high);
}

// The request keeps its coordinates in unsigned integers, so a world position travels as its bit
// pattern: 1.0 becomes 0x3F800000. A numeric cast would drop the fraction.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Disarms a stored restore zoom. It is called wherever a new zoom is requested, so that a later
// RestoreMapZoom does not undo that zoom.
void ClearRestoreZoom()
{
    if (GameCoreUIManager* manager = UIShared::Manager())
        manager->ClearFlags(GameCoreUIManager::kRestoreZoomArmed);
}

// Takes the script's zoom from 0 to 1 and sends the matching value of the zoom curve. An input of
// 1.5 is treated as 1; the two other values pass unchanged.
void PostZoom(float zoom, float valueA, float valueB)
{
    ClearRestoreZoom();
    const ZoomPayload payload{0, UIShared::ZoomCurveValue(Clamp(zoom, 0.0f, 1.0f)), valueA, valueB};
    UIPost::Post<LocalMachineEvent::Camera_SetZoom>(&payload, sizeof payload);
}

// The field of the table at index 1, pushed; metamethods run, so a raising __index reaches
// the script before anything is posted.
int PushField(lua_State* state, const char* name)
{
    // The returned index is absolute, so it stays valid while more fields are pushed on top. The
    // caller has to remove the values. A missing field pushes nil.
    lua_getfield(state, 1, name);
    return lua_gettop(state);
}

// Tells a given number from a missing one. Float alone would read a missing field as 0, and LookAt
// would take that for a real request.
bool IsNumberAt(lua_State* state, int index)
{
    return lua_type(state, index) == LUA_TNUMBER ||
           (lua_type(state, index) == LUA_TSTRING && lua_isnumber(state, index));
}

float ScreenOffset(float value)
{
    // Maps a screen fraction to the range around the centre: 0 gives -1, 0.5 gives 0 and 1 gives
    // 1.
    return 2.0f * value - 1.0f;
}

// LookAtPlot and LookAtPlotScreenPosition.
int LookAtPlotWith(lua_State* state, bool screenPosition)
{
    int32_t x = 0;
    int32_t y = 0;
    // Index of the first argument after the plot: 2 after a plot object, 3 after separate x and y.
    // For x and y with a screen position, the offsets are at 3 and 4, zoom at 5, lift at 6 and
    // instant at 7.
    int next = 2;
    if (!UIArgs::PlotObject(state, 1, x, y))
    {
        if (lua_gettop(state) < 2)
            return 0;
        x = UIArgs::Integer(state, 1);
        y = UIArgs::Integer(state, 2);
        next = 3;
    }
    // The no-plot coordinate on either axis ends the call before anything is posted.
    if (x == GameCore::kNoPlotCoordinate || y == GameCore::kNoPlotCoordinate)
        return 0;
    CameraRequest request{};
    request.flags = UIShared::kPosition;
    request.x = static_cast<uint32_t>(x);
    request.y = static_cast<uint32_t>(y);
    if (screenPosition)
    {
        // These offsets are not clamped, unlike those of LookAt, and a missing one reads as 0 and
        // so becomes -1.
        request.screenX = ScreenOffset(UIArgs::Float(state, next));
        request.screenY = ScreenOffset(UIArgs::Float(state, next + 1));
        next += 2;
    }
    if (UIArgs::IsPresent(state, next))
    {
        const float zoom = UIArgs::Float(state, next);
        // Zero or less leaves the zoom alone and the restore zoom armed. Scripts can pass 0 here
        // to reach the lift and instant arguments, which are read only when a zoom argument is
        // present.
        if (zoom > 0.0f)
        {
            request.zoom = UIShared::ZoomCurveValue(zoom);
            request.flags |= UIShared::kZoom;
            ClearRestoreZoom();
        }
        if (UIArgs::IsPresent(state, next + 1))
        {
            const float lift = UIArgs::Float(state, next + 1);
            if (lift > 0.0f)
            {
                request.liftZoom = UIShared::ZoomCurveValue(lift);
                request.flags |= UIShared::kLiftZoom;
            }
        }
        if (UIArgs::Boolean(state, next + 2))
            request.flags |= UIShared::kInstant;
    }
    UIShared::PostCameraRequest(request);
    return 0;
}

// Sends the first two arguments as one block of two floats; a missing one is sent as 0.
template <typename E> int PostTwoFloats(lua_State* state)
{
    const float values[2] = {UIArgs::Float(state, 1), UIArgs::Float(state, 2)};
    UIPost::Post<E>(values, sizeof values);
    return 0;
}
} // namespace

// Sets the state given by the argument rather than flipping it, so a call without an argument
// sends 0.
int ToggleGrid(lua_State* state)
{
    const uint8_t show = UIArgs::Truthy(state, 1) ? 1 : 0;
    UIPost::Post<LocalMachineEvent::ToggleGrid>(&show, sizeof show);
    return 0;
}

int ToggleMovementPath(lua_State* state)
{
    const bool on = UIArgs::Truthy(state, 1);
    // The flag is updated before the record is posted. Without a manager the record still goes
    // out.
    if (GameCoreUIManager* manager = UIShared::Manager())
        manager->SetMovementPathOn(on);
    const uint8_t value = on ? 1 : 0;
    UIPost::LocalMachine(kToggleMovementPathType, kLocalMachineRecordSize, &value, sizeof value);
    return 0;
}

int SetWorldRenderView(lua_State* state)
{
    const int32_t view = UIArgs::Integer(state, 1);
    UIPost::Post<LocalMachineEvent::SetWorldRenderView>(&view, sizeof view);
    return 0;
}

int LookAt(lua_State* state)
{
    CameraRequest request{};
    if (lua_type(state, 1) != LUA_TTABLE)
    {
        // Without a table a request with no flags is still posted, so the call does not go unseen
        // by the receiver.
        UIShared::PostCameraRequest(request);
        return 0;
    }
    // The stack height before the nine field reads, restored once they are done.
    const int base = lua_gettop(state);
    int32_t hexX = 0;
    int32_t hexY = 0;
    const int plot = PushField(state, "Plot");
    // A valid plot takes precedence. PositionX and PositionY are used only if it is missing or not
    // a plot, and then only when both are numbers.
    if (!lua_isnil(state, plot) && UIArgs::PlotObject(state, plot, hexX, hexY))
    {
        request.flags |= UIShared::kPosition;
        request.x = static_cast<uint32_t>(hexX);
        request.y = static_cast<uint32_t>(hexY);
    }
    const int positionX = PushField(state, "PositionX");
    const int positionY = PushField(state, "PositionY");
    if (!(request.flags & UIShared::kPosition) && IsNumberAt(state, positionX) && IsNumberAt(state, positionY))
    {
        // The second flag tells the receiver that x and y hold float bits and not plot
        // coordinates.
        request.flags |= UIShared::kPosition | UIShared::kWorldPosition;
        request.x = FloatBits(UIArgs::Float(state, positionX));
        request.y = FloatBits(UIArgs::Float(state, positionY));
    }
    const int offsetX = PushField(state, "OffsetX");
    // The offsets have no flag of their own; a missing one keeps the request's default. An offset
    // of 0.75 gives 0.5, and 2 gives 3, which is clamped to 1.
    if (IsNumberAt(state, offsetX))
        request.screenX = Clamp(ScreenOffset(UIArgs::Float(state, offsetX)), -1.0f, 1.0f);
    const int offsetY = PushField(state, "OffsetY");
    if (IsNumberAt(state, offsetY))
        request.screenY = Clamp(ScreenOffset(UIArgs::Float(state, offsetY)), -1.0f, 1.0f);
    bool zoomGiven = false;
    const int zoom = PushField(state, "Zoom");
    if (IsNumberAt(state, zoom))
    {
        // A zoom of 0 is a real request here, whereas LookAtPlot takes it as not given.
        request.zoom = UIShared::ZoomCurveValue(Clamp(UIArgs::Float(state, zoom), 0.0f, 1.0f));
        request.flags |= UIShared::kZoom;
        zoomGiven = true;
    }
    const int lift = PushField(state, "LiftZoom");
    if (IsNumberAt(state, lift))
    {
        request.liftZoom = UIShared::ZoomCurveValue(Clamp(UIArgs::Float(state, lift), 0.0f, 1.0f));
        request.flags |= UIShared::kLiftZoom;
    }
    const int timeScale = PushField(state, "TimeScale");
    if (IsNumberAt(state, timeScale))
    {
        // The lower bound keeps the scale above zero: a script's 0 becomes 0.1.
        request.timeScale = Clamp(UIArgs::Float(state, timeScale), 0.1f, 20.0f);
        request.flags |= UIShared::kTimeScale;
    }
    const int instant = PushField(state, "IsInstant");
    if (UIArgs::Boolean(state, instant))
        request.flags |= UIShared::kInstant;
    lua_settop(state, base);
    // Held back until all fields have been read. If a later field's __index raises an error,
    // nothing has been posted and the restore zoom is still armed.
    if (zoomGiven)
        ClearRestoreZoom();
    UIShared::PostCameraRequest(request);
    return 0;
}

int LookAtPlot(lua_State* state)
{
    return LookAtPlotWith(state, false);
}

int LookAtPlotScreenPosition(lua_State* state)
{
    return LookAtPlotWith(state, true);
}

int LookAtPosition(lua_State* state)
{
    CameraRequest request{};
    request.flags = UIShared::kPosition | UIShared::kWorldPosition;
    request.x = FloatBits(UIArgs::Float(state, 1));
    request.y = FloatBits(UIArgs::Float(state, 2));
    // Accepts any true value, so 1 works here, while LookAtPlot and LookAt need a real boolean.
    if (UIArgs::Truthy(state, 3))
        request.flags |= UIShared::kInstant;
    UIShared::PostCameraRequest(request);
    return 0;
}

int SetMapZoom(lua_State* state)
{
    PostZoom(UIArgs::Float(state, 1), UIArgs::Float(state, 2), UIArgs::Float(state, 3));
    return 0;
}

// Converts the camera's requested zoom back to the script's 0 to 1 scale by bisecting the zoom
// curve, which has to rise for this to work. Without a game view the answer is 0.
int GetMapZoom(lua_State* state)
{
    GameViewServices* view = UIShared::GameView();
    if (!view)
    {
        lua_pushnumber(state, 0.0);
        return 1;
    }
    const float zoom = view->GetCamera().GetRequestedZoom();
    float low = 0.0f;
    float high = 1.0f;
    // Twenty halvings shrink the interval to about one millionth. If the curve gave 0.5 at 0.5, a
    // zoom of 0.3 would first lower high to 0.5, and the search would go on in the lower half.
    // Values beyond the curve's ends close in on 0 or 1.
    for (int i = 0; i < 20; ++i)
    {
        const float middle = 0.5f * (low + high);
        if (zoom >= UIShared::ZoomCurveValue(middle))
            low = middle;
        else
            high = middle;
    }
    lua_pushnumber(state, 0.5f * (low + high));
    return 1;
}

int SetMapZoomCurveModifier(lua_State* state)
{
    const float first = UIArgs::Float(state, 1);
    const float second = UIArgs::Float(state, 2);
    GameCoreUIManager* manager = UIShared::Manager();
    // The second point is edited, so the curve needs at least two.
    if (!manager || manager->GetMapZoomCurve().size() < 2)
        return 0;
    GameCoreUIManager::ZoomPoint& middle = manager->GetMapZoomCurve()[1];
    // Each coordinate is checked on its own, and one outside 0 to 1 is left as it was. A missing
    // argument reads as 0, which is in range and gets stored, so a script passes -1 to keep a
    // coordinate.
    if (first >= 0.0f && first <= 1.0f)
        middle.x = first;
    if (second >= 0.0f && second <= 1.0f)
        middle.y = second;
    return 0;
}

int SetRestoreMapZoom(lua_State* state)
{
    const float zoom = Clamp(UIArgs::Float(state, 1), 0.0f, 1.0f);
    if (GameCoreUIManager* manager = UIShared::Manager())
    {
        manager->SetFlags(GameCoreUIManager::kRestoreZoomArmed);
        // Stored on the script's scale; the curve is applied only when PostZoom sends it.
        manager->SetRestoreZoom(zoom);
    }
    return 0;
}

// Works once per arming, because PostZoom clears the flag and a second call finds nothing to
// restore. A zoom requested in between through SetMapZoom or LookAt also cancels it.
int RestoreMapZoom(lua_State*)
{
    GameCoreUIManager* manager = UIShared::Manager();
    if (manager && (manager->GetFlags() & GameCoreUIManager::kRestoreZoomArmed))
        PostZoom(manager->GetRestoreZoom(), 0.0f, 0.0f);
    return 0;
}

int PanMap(lua_State* state)
{
    return PostTwoFloats<LocalMachineEvent::Camera_FocusPan>(state);
}

// Sends six floats as one block in argument order, with 0 for missing ones.
int DragMap(lua_State* state)
{
    float values[6];
    for (int i = 0; i < 6; ++i)
        values[i] = UIArgs::Float(state, i + 1);
    UIPost::Post<LocalMachineEvent::Camera_FocusDrag>(values, sizeof values);
    return 0;
}

int SpinMap(lua_State* state)
{
    return PostTwoFloats<LocalMachineEvent::Camera_OrbitDrag>(state);
}

int FocusMap(lua_State* state)
{
    return PostTwoFloats<LocalMachineEvent::Camera_FocusUpdate>(state);
}

// The mode is kept in the manager as well as posted, and it is sent as a 32-bit 0 or 1, not as the
// single byte that ToggleGrid uses.
int SetFixedTiltMode(lua_State* state)
{
    const int32_t mode = UIArgs::Truthy(state, 1) ? 1 : 0;
    if (GameCoreUIManager* manager = UIShared::Manager())
        manager->SetFixedTiltMode(mode);
    UIPost::Post<LocalMachineEvent::Camera_SetTiltMode>(&mode, sizeof mode);
    return 0;
}

// Posts only the angle, without touching the tilt mode.
int SetFixedTiltAngle(lua_State* state)
{
    const float angle = UIArgs::Float(state, 1);
    UIPost::Post<LocalMachineEvent::Camera_SetFixedTilt>(&angle, sizeof angle);
    return 0;
}
} // namespace App::UIFunctions
