/*
 * Looks up the UI manager and game view for the UI functions, evaluates the map zoom curve and
 * posts camera requests as local-machine events. The lookups are made afresh on each call and can
 * give null, so callers must test them. A request is copied into its record byte for byte, which
 * is why its field offsets are fixed at compile time.
 */
#include "App/GameCoreSupport/UI/UIShared.h"

#include <cstddef>

#include "App/Engine/BezierCurve.h"
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/GameViewServices.h"
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"
#include "App/GameCoreSupport/UI/UIPost.h"

namespace App::UIShared
{
// The byte offsets the camera reads.
static_assert(offsetof(CameraRequest, flags) == 0 && offsetof(CameraRequest, x) == 4 &&
              offsetof(CameraRequest, y) == 8 && offsetof(CameraRequest, screenX) == 12 &&
              offsetof(CameraRequest, screenY) == 16 && offsetof(CameraRequest, zoom) == 20 &&
              offsetof(CameraRequest, liftZoom) == 24 && offsetof(CameraRequest, timeScale) == 28);

GameCoreUIManager* Manager()
{
    return GameCoreUIManager::GetInstance();
}

GameViewServices* GameView()
{
    const ApplicationServices* app = ApplicationServices::Get();
    return app ? app->GetGameView() : nullptr;
}

// Stricter than GameView: a view that exists but isn't current also gives null.
GameViewServices* CurrentGameView()
{
    const ApplicationServices* app = ApplicationServices::Get();
    if (!app || !app->GetGameView())
        return nullptr;
    return app->IsGameViewCurrent() ? app->GetGameView() : nullptr;
}

// The curve is rebuilt from the manager's points on each call, and the result is its x at t.
// Without a manager, t comes back unchanged.
float ZoomCurveValue(float t)
{
    GameCoreUIManager* manager = Manager();
    if (!manager)
        return t;
    Engine::BezierCurve curve;
    for (const GameCoreUIManager::ZoomPoint& point : manager->GetMapZoomCurve())
        curve.AddPoint2D(point.x, point.y);
    return curve.GetPosition(t).x;
}

bool PostCameraRequest(const CameraRequest& request)
{
    return UIPost::Post<LocalMachineEvent::Camera_SetPosition>(&request, sizeof request);
}

// Refuses the move if either coordinate is missing. Only kPosition is flagged, and the fields not
// set here stay zero.
bool PostCameraMove(int32_t x, int32_t y)
{
    if (x == GameCore::kNoPlotCoordinate || y == GameCore::kNoPlotCoordinate)
        return false;
    CameraRequest request{};
    request.flags = kPosition;
    request.x = static_cast<uint32_t>(x);
    request.y = static_cast<uint32_t>(y);
    return PostCameraRequest(request);
}
} // namespace App::UIShared
