#pragma once
// The camera of the in-game map view. It keeps a focus point on the ground, a zoom in [0, 1]
// and an orbit angle, eases them toward the targets that the local-machine camera events
// request, keeps the focus inside the map's bounds (wrapping on maps that wrap east-west) and
// turns its state each frame into the view and projection of the 3D world view (perspective)
// or the strategic view (orthographic, skewed by svtilt). Every change of its state queues
// Camera_Updated. A wonder sequence locks it and supplies its own transform; the debug console
// drives it and flies a free camera. Its configurations come from the "Camera" art.
//
// Main thread only, except Configure (any art job worker: it hands a finished set over, and
// the main thread takes it up at its next call) and SubscribeEvents (the start-up job).
#include "AppHost/FreeCamera.h"
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/Scene/Camera/CameraSettings.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <thread>

namespace AppHost
{
struct HostEvent;
}

class GameCamera final : public IArtDefConsumer
{
public:
    // Map flags: the map wraps east-west; the focus bounds span a whole map width.
    static constexpr uint8_t kFlagWraps = 0x1;
    static constexpr uint8_t kFlagSpansMap = 0x2;
    // Motion flags.
    static constexpr uint32_t kMotionTransition = 0x1;
    static constexpr uint32_t kMotionSnap = 0x2;
    static constexpr uint32_t kMotionFocusPending = 0x4;
    static constexpr uint32_t kMotionOrbitPending = 0x8;
    // State flags.
    static constexpr uint32_t kStateChanged = 0x1;
    static constexpr uint32_t kStateLocked = 0x2;
    static constexpr uint32_t kStateFreeCam = 0x4;
    static constexpr uint32_t kStateLookAtArrived = 0x8;

    // Our own values where the art gives none (no configuration is current).
    static constexpr float kDefaultNearClip = 10.0f;
    static constexpr float kDefaultFarClip = 20000.0f;
    static constexpr float kDefaultHexesVisible = 0.0f;
    // Tilts at or past 90 degrees leave no finite eye distance.
    static constexpr float kMaxTilt = 89.0f;
    static constexpr float kTelemetryPeriod = 60.0f;
    static constexpr uint32_t kZoomBuckets = 16;

    GameCamera();
    ~GameCamera() override;
    GameCamera(const GameCamera&) = delete;
    GameCamera& operator=(const GameCamera&) = delete;

    // Configurations (CameraSettings.cpp).
    void Configure(AssetObjects::ArtDefSet& set) override;
    const CameraSettings* FindConfig(const char* name);
    // "DEFAULT_CAMERA", else the first, else null.
    const CameraSettings* FindDefaultConfig();
    void ClearConfig();
    const CameraSettings* GetConfig() const { return m_pCurrent; }
    const CameraSettings* GetDefaultConfig() const { return m_pDefault; }
    uint32_t GetConfigCount() const { return m_Store ? m_Store->count : 0; }
    const CameraSettings* GetConfigAt(uint32_t i) const
    {
        return i < GetConfigCount() ? &m_Store->records[i] : nullptr;
    }

    // Life cycle.
    void SubscribeEvents();
    void UnsubscribeEvents();
    void Setup(const CameraSettings* config, const WorldGrid& grid, float aspectRatio);
    // Unsubscribes and releases the configurations.
    void Shutdown();
    void Update(float aspectRatio, float dt, bool strategic);
    // The game view says each frame whether it is current with its world ready: a look-at
    // waits until then to start its move.
    void SetViewReady(bool ready) { m_bViewReady = ready; }
    // The audio object "Camera_Whoosh" is posted on.
    void SetSoundObject(uint32_t object) { m_uSoundObject = object; }

    // The wonder sequence.
    void Lock();
    void Unlock();
    bool IsLocked() const { return (m_uState & kStateLocked) != 0; }
    void SetScriptedFov(float degrees) { m_fScriptedFov = degrees; }
    void SetScriptedTransform(const ZhqMatrixRow& transform) { m_ScriptedTransform = transform; }
    float GetScriptedFov() const { return m_fScriptedFov; }
    const ZhqMatrixRow& GetScriptedTransform() const { return m_ScriptedTransform; }

    // What the render view reads.
    const ZhqMatrixRow& GetView() const { return m_View; }
    const ZhqMatrixRow& GetProjection() const { return m_Projection; }
    void GetViewProjection(ZhqMatrixRow& view, ZhqMatrixRow& projection) const;
    // The eye: the view's inverse translation.
    ZhqVector3 GetPosition() const;
    // The vertical field of view of the last world projection, degrees.
    float GetFieldOfView() const { return m_fFieldOfView; }
    float GetNearClip() const;
    float GetFarClip() const;
    float GetZoom() const { return m_fZoom; }
    // Density, start and radial weight at the current zoom; 0 without a configuration.
    void GetFogValues(float out[3]) const;
    // Strength, width, threshold and the extra exposure range; 0 without a configuration.
    void GetBloomValues(float out[4]) const;
    float GetRequestedZoom() const { return m_fPendingZoom != -1.0f ? m_fPendingZoom : m_fTargetZoom; }

    // Projections (CameraProjection.cpp).
    float GetWorldTilt(float zoom) const;
    float GetHeight(float zoom) const;
    float GetStrategicTiltScale() const;
    float GetWorldFov(float zoom) const;
    // What a world build read of the curves at its zoom.
    struct WorldSamples
    {
        float fieldOfView; // vertical, degrees, widescreen factor applied
        float tilt;        // GetWorldTilt, before the clamp to kMaxTilt
        float height;
    };
    // False, with the matrices unchanged, when the eye cannot look at the focus. The samples
    // go to samples when given, whether or not the build succeeds.
    bool BuildWorldMatrices(float zoom, ZhqVector2 focus, float orbit, float aspect, ZhqMatrixRow& view,
                            ZhqMatrixRow& projection, WorldSamples* samples = nullptr) const;
    bool BuildStrategicMatrices(float zoom, ZhqVector2 focus, float aspect, ZhqMatrixRow& view,
                                ZhqMatrixRow& projection) const;
    void BuildScriptedMatrices(float aspect, ZhqMatrixRow& view, ZhqMatrixRow& projection) const;
    // Screen points in normalized device coordinates; (0, 0, 0) when the line misses the
    // ground.
    ZhqVector3 ScreenToGround(ZhqVector2 screen) const;
    ZhqVector3 ScreenDeltaOnGround(ZhqVector2 screen, const ZhqMatrixRow& projection, const ZhqMatrixRow& view) const;
    static ZhqVector3 GroundPoint(ZhqVector2 screen, const ZhqMatrixRow& projection, const ZhqMatrixRow& view,
                                  const float plane[4]);

    // Event handlers (CameraEvents.cpp), payloads as the event tables lay them out.
    void OnSetPosition(const void* payload);
    void OnSetZoom(const void* payload);
    void OnFocusPan(const void* payload);
    void OnFocusUpdate(const void* payload);
    void OnFocusDrag(const void* payload);
    void OnOrbitDrag(const void* payload);
    void OnSetTiltMode(const void* payload);
    void OnSetFixedTilt(const void* payload);
    void OnResolutionChanged(const void* payload);

    // Debug console and free camera (CameraConsole.cpp, CameraFreeCam.cpp).
    void ExecuteConsoleCommand(const void* record);
    void EnterFreeCam();
    void ExitFreeCam();
    // Leaves the free camera as Escape does: the interface shows again when it was hidden.
    void LeaveFreeCam();
    // Puts the active free camera at eye looking at target, world up z (as the controller
    // flies it); false, with the camera unchanged, when it is not active or no such view
    // exists (eye on the target, a look straight down or up).
    bool PlaceFreeCam(const ZhqVector3& eye, const ZhqVector3& target);
    // Counts the free camera's placements (entering it, PlaceFreeCam), so a view can be
    // reported once per placement.
    uint32_t GetFreeCamPlacement() const { return m_uFreeCamPlacement; }
    bool IsFreeCamActive() const { return (m_uState & kStateFreeCam) != 0; }
    bool HandleInput(const AppHost::HostEvent& event);
    const ZhqMatrixRow& GetFreeCamTransform() const { return m_FreeCamTransform; }

    // State the game view writes every frame.
    void SetFocusBounds(const ZhqVector4& bounds) { m_FocusBounds = bounds; }
    const ZhqVector4& GetFocusBounds() const { return m_FocusBounds; }
    void SetBoundsSpanMap(bool spans);
    void SetWraps(bool wraps);
    uint8_t GetFlags() const { return m_uMapFlags; }
    const WorldGrid& GetGrid() const { return m_Grid; }

    void SetLookAtTimeScale(float scale) { m_fLookAtTimeScale = scale; }
    float GetLookAtTimeScale() const { return m_fLookAtTimeScale; }

    // The rest of the state, for the console, the UI and tests.
    ZhqVector2 GetFocus() const { return m_Focus; }
    ZhqVector2 GetTargetFocus() const { return m_TargetFocus; }
    float GetTargetZoom() const { return m_fTargetZoom; }
    float GetOrbit() const { return m_fOrbit; }
    float GetTargetOrbit() const { return m_fTargetOrbit; }
    float GetFixedTiltBlend() const { return m_fFixedTiltBlend; }
    float GetFixedTiltAngle() const { return m_fFixedTiltAngle; }
    float GetSvTilt() const { return m_fSvTilt; }
    void SetSvTilt(float degrees) { m_fSvTilt = degrees; }
    float GetWideScreenFactor() const { return m_fWideScreenFactor; }
    uint32_t GetMotionFlags() const { return m_uMotion; }
    uint32_t GetStateFlags() const { return m_uState; }
    float GetTransitionDuration() const { return m_Transition.duration; }
    float GetTransitionRemaining() const { return m_Transition.remaining; }
    const uint32_t* GetZoomHistogram() const { return m_ZoomHistogram; }
    static float WideScreenFactor(float aspect);

private:
    struct Transition
    {
        float startZoom = 0.0f;
        float peakZoom = 0.0f;
        float distance = 0.0f;
        float duration = 0.0f;
        float remaining = 0.0f;
    };

    // Takes up a set Configure handed over (main thread).
    void AdoptConfigs();
    void RemapConfigs(uint32_t currentHash, bool hadCurrent, uint32_t defaultHash, bool hadDefault);
    void RecordZoom(float dt, bool strategic);
    // The look-at taken up by the update; false when the move waits for the next frame.
    bool TakeLookAt(bool strategic);
    void StepTransition(float dt);
    void Settle(float dt);
    void ZoomToScreenPoint();
    void Pan(float dt);
    void ClampFocus(ZhqVector2& focus) const;
    // True when it took the world path and so filled samples (the strategic view does not).
    bool BuildMatrices(float zoom, ZhqVector2 focus, float orbit, bool strategic, WorldSamples* samples = nullptr);
    // Samples taken at the current zoom spare sampling the curves again.
    void PublishUpdated(const WorldSamples* samples = nullptr);
    float MapWidth() const;
    float BoundsWidth() const { return m_FocusBounds.z - m_FocusBounds.x; }
    bool WrapsWithFullBounds() const
    {
        return (m_uMapFlags & (kFlagWraps | kFlagSpansMap)) == (kFlagWraps | kFlagSpansMap);
    }
    // Non-finite values are refused with one log line per event per game.
    bool RefuseNonFinite(uint32_t eventBit, const char* eventName, const float* values, int count);
    void PrintConsoleHelp() const;
    bool RunConsoleCommand(const char* const* words, uint32_t count);
    // "camera lookat": six numbers, the eye and the point looked at.
    void RunLookAt(const char* const* numbers, uint32_t count);

    WorldGrid m_Grid;
    uint8_t m_uMapFlags = kFlagWraps | kFlagSpansMap;
    float m_fTelemetryCountdown = kTelemetryPeriod;
    ZhqVector2 m_Focus = {0.0f, 0.0f};
    float m_fLookAtTimeScale = 1.0f;
    float m_fTransitionTimeScale = 1.0f;
    float m_fZoom = 0.5f;
    uint32_t m_ZoomHistogram[kZoomBuckets] = {};
    float m_fOrbit = 0.0f;
    float m_fAspect = 16.0f / 9.0f;
    float m_fScriptedFov = 60.0f;
    float m_fWideScreenFactor = 1.0f;
    // The hints of the curves the world matrices sample at every update (see
    // ValueCurve::SampleInline): the zoom moves little from one update to the next.
    mutable struct CurveHints
    {
        uint32_t fov, tilt, height;
    } m_CurveHints = {};
    // The tangent of the world view's elevation for the tilt it was last worked out for: the
    // tilt follows the zoom alone, so a pan or a look-at move reuses it every update.
    mutable float m_fElevationTilt = std::numeric_limits<float>::quiet_NaN();
    mutable double m_dElevationTangent = 0.0;
    float m_fFieldOfView = 60.0f;
    ZhqMatrixRow m_View = {};
    ZhqMatrixRow m_Projection = {};
    ZhqMatrixRow m_ScriptedTransform = ZhqMatrixRow::Identity();
    Transition m_Transition;
    ZhqVector2 m_ScreenOffset = {0.0f, 0.0f};
    ZhqVector2 m_TargetFocus = {0.0f, 0.0f};
    float m_fTargetZoom = 0.5f;
    float m_fTargetOrbit = 0.0f;
    float m_fFixedTiltTarget = 0.0f;
    float m_fFixedTiltBlend = 0.0f;
    float m_fFixedTiltAngle = 35.0f;
    uint32_t m_uMotion = 0;
    uint32_t m_uState = 0;
    ZhqVector2 m_PanVelocity = {0.0f, 0.0f};
    ZhqVector2 m_PendingFocus = {0.0f, 0.0f};
    ZhqVector2 m_OrbitDrag = {0.0f, 0.0f};
    ZhqVector2 m_ZoomScreenPoint = {0.0f, 0.0f};
    float m_fPendingZoom = -1.0f;
    ZhqVector4 m_FocusBounds = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_fSvTilt = 40.0f;
    bool m_bViewReady = true;
    bool m_bSubscribed = false;
    uint32_t m_uSoundObject = 0;
    uint32_t m_uReportedBadEvents = 0;

    std::unique_ptr<CameraSettingsStore> m_Store;
    // A set Configure built on a worker, not yet taken up.
    std::atomic<CameraSettingsStore*> m_pPendingStore{nullptr};
    const CameraSettings* m_pCurrent = nullptr;
    const CameraSettings* m_pDefault = nullptr;
    std::thread::id m_MainThread = std::this_thread::get_id();

    ZhqMatrixRow m_FreeCamTransform = ZhqMatrixRow::Identity();
    AppHost::FreeCamera m_FreeCam;
    uint32_t m_uFreeCamPlacement = 0;
    bool m_bShiftHeld = false;
    bool m_bAltHeld = false;
};
