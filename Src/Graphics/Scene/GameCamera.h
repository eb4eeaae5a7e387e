#pragma once
// Stand-in for the game camera, replaced by scene rendering support: its view and projection
// are fixed (straight down on the map's centre) unless a test sets them; it keeps the grid,
// the bounds rectangle and the flags the game view gives it, turns screen positions into
// ground positions, and records its per-frame and set-up calls in Platform::StandInTrace.
// Of the camera requests it keeps the zoom (pending until the next update, then the target)
// and the last world look-at position, and records the latest requests it takes for tests.
#include "Graphics/Scene/WorldGrid.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>
#include <vector>

namespace AppHost
{
struct HostEvent;
}

// A curve of up to eight points with ascending x, linear between them and flat outside.
struct GameCameraCurve
{
    static constexpr uint32_t kMaxPoints = 8;
    uint32_t count = 0;
    float x[kMaxPoints] = {};
    float y[kMaxPoints] = {};
    // 0 for a curve without points.
    float Evaluate(float at) const;
};

// What the render view reads of a camera definition: the field of view, three curves over
// the zoom (in percent), three further values and one used as a power of two.
struct GameCameraDefinition
{
    const char* name = "DEFAULT_CAMERA";
    float fieldOfView = 45.0f; // degrees
    GameCameraCurve zoomCurves[3];
    float values[3] = {};
    float powerExponent = 0.0f;
};

class GameCamera
{
public:
    static constexpr uint32_t kFlagSpansMap = 0x2;

    GameCamera();

    // The definition named "DEFAULT_CAMERA" (the stand-in has that one only; tests may
    // replace it, null restores it).
    static const GameCameraDefinition* FindDefaultDefinition();
    // Program lifetime: the camera's own resources.
    static void Load();
    static void Unload();
    static void SetDefaultDefinitionForTests(const GameCameraDefinition* definition);

    void Setup(const GameCameraDefinition* definition, const WorldGrid& grid, float aspectRatio);
    void ClearDefinition();
    // Null without a definition.
    const GameCameraDefinition* GetDefinition() const { return m_pDefinition; }
    float GetFieldOfView() const { return m_pDefinition ? m_pDefinition->fieldOfView : 45.0f; }
    // A wonder movie's camera track drives the camera: its animation clock, its target and
    // its field of view in degrees (0 while no track drives it).
    void StepAnimation(float frameTime) { m_fAnimationTime += frameTime; }
    void SetAnimationTarget(float x, float y, float z)
    {
        m_fAnimationTarget[0] = x;
        m_fAnimationTarget[1] = y;
        m_fAnimationTarget[2] = z;
    }
    void SetAnimatedFieldOfView(float degrees) { m_fAnimatedFieldOfView = degrees; }
    float GetAnimationTime() const { return m_fAnimationTime; }
    const float* GetAnimationTarget() const { return m_fAnimationTarget; }
    float GetAnimatedFieldOfView() const { return m_fAnimatedFieldOfView; }
    void Update(float frameTime, float aspectRatio, int32_t renderViewSelection);
    bool HandleInput(const AppHost::HostEvent& event);

    // Normalised screen position (0..1, y down) to the ground plane of the grid; (0, 0, 0)
    // when the view ray runs (nearly) parallel to it.
    ZhqVector3 ScreenToGround(float x, float y) const;

    const ZhqMatrixRow& GetView() const { return m_View; }
    const ZhqMatrixRow& GetProjection() const { return m_Projection; }
    void SetViewForTests(const ZhqMatrixRow& view, const ZhqMatrixRow& projection);

    const WorldGrid& GetGrid() const { return m_Grid; }
    void SetWraps(bool wraps) { m_bWraps = wraps; }
    uint32_t GetFlags() const { return m_uFlags; }
    void SetFlags(uint32_t flags) { m_uFlags = flags; }
    const ZhqVector4& GetBounds() const { return m_Bounds; }
    void SetBounds(const ZhqVector4& bounds) { m_Bounds = bounds; }
    float GetZoom() const { return m_fZoom; }
    void SetLookAtTimeScale(float scale) { m_fLookAtTimeScale = scale; }
    float GetLookAtTimeScale() const { return m_fLookAtTimeScale; }

    // Camera requests (the payloads of the set-position and set-zoom events).
    struct Request
    {
        uint32_t type;
        uint8_t payload[32];
    };
    void TakeSetPosition(const void* payload);
    void TakeSetZoom(const void* payload);
    // The zoom of a pending zoom request when there is one, else the target zoom (0..1).
    float GetRequestedZoom() const { return m_bZoomPending ? m_fPendingZoom : m_fTargetZoom; }
    float GetTargetZoom() const { return m_fTargetZoom; }
    // The world x and y the camera looks at.
    float GetLookAtX() const { return m_fLookAtX; }
    float GetLookAtY() const { return m_fLookAtY; }
    // The latest 64 requests, oldest first.
    const std::vector<Request>& GetRequests() const { return m_Requests; }
    void ClearRequests() { m_Requests.clear(); }

private:
    void LookDownOnCentre(float aspectRatio);

    WorldGrid m_Grid;
    const GameCameraDefinition* m_pDefinition = nullptr;
    ZhqMatrixRow m_View;
    ZhqMatrixRow m_Projection;
    ZhqVector4 m_Bounds = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t m_uFlags = 0;
    float m_fZoom = 0.5f;
    float m_fLookAtTimeScale = 1.0f;
    float m_fTargetZoom = 0.5f;
    float m_fPendingZoom = 0.0f;
    float m_fZoomValues[2] = {0.0f, 0.0f};
    float m_fLookAtX = 0.0f;
    float m_fLookAtY = 0.0f;
    bool m_bZoomPending = false;
    std::vector<Request> m_Requests;
    bool m_bWraps = false;
    bool m_bViewFromTest = false;
    float m_fAnimationTime = 0.0f;
    float m_fAnimationTarget[3] = {0.0f, 0.0f, 0.0f};
    float m_fAnimatedFieldOfView = 0.0f;
};
