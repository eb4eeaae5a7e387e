#pragma once
// What several UI function groups share: the manager and view lookups, the zoom curve and
// the camera's set-position request.
#include <cstdint>

#include "GameCore/Records.h"

namespace App
{
class GameCoreUIManager;
class GameViewServices;
} // namespace App

namespace App::UIShared
{
// Null before the first content bootstrap.
GameCoreUIManager* Manager();
// The application's game view state, or null.
GameViewServices* GameView();
// The game view state when it exists and is the current view state ("in the game view").
GameViewServices* CurrentGameView();

// The manager's zoom curve at t (the first coordinate of the point); t itself without a
// manager.
float ZoomCurveValue(float t);

// The payload of a set-position request, in the order of its bytes.
struct CameraRequest
{
    uint32_t flags; // only the low byte is used
    uint32_t x;     // a hex (int32) or, with kWorldPosition, a float
    uint32_t y;
    float screenX;
    float screenY;
    float zoom;
    float liftZoom;
    float timeScale;
};
static_assert(sizeof(CameraRequest) == 32);

constexpr uint32_t kPosition = 0x01;
constexpr uint32_t kZoom = 0x02;
constexpr uint32_t kLiftZoom = 0x04;
constexpr uint32_t kWorldPosition = 0x08;
constexpr uint32_t kTimeScale = 0x10;
constexpr uint32_t kInstant = 0x20;

// Posts the request as a set-position record; false when the queue half is full.
bool PostCameraRequest(const CameraRequest& request);
// A request with flags kPosition and the hex; nothing when a coordinate is -9999.
bool PostCameraMove(int32_t x, int32_t y);
} // namespace App::UIShared
