/*
 * Moves the map camera between a current pose (focus, zoom, orbit) and a target pose, and turns
 * the result into view and projection matrices. Setup resets this state for a grid and must run
 * before Update, which is the per-frame step. Update first lets a locked or free camera bypass
 * everything else, then turns pending look-at, pan, zoom and orbit requests into targets, and
 * moves the current values with either StepTransition or Settle. The matrices are built from the
 * moved values, and a Camera_Updated event is queued when something changed. The easing keeps no
 * velocity, so a target may change at any moment without a reset.
 */
#include "Graphics/Scene/GameCamera.h"

#include "Audio/LLAudio.h"
#include "Events/Events_Base.h"
#include "Platform/Log.h"
#include "Types/Math/CameraUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;
// Look-at moves: seconds and world units.
constexpr float kDistanceScale = 0.0015625f; // 1 / 640
constexpr float kWhooshDistance = 275.0f;
constexpr float kArrived = 0.01f;

// One quartic ease-out: the remaining time follows from the remaining distance each update.
struct EaseRule
{
    float timeScale; // T = timeScale * (inner * D)^0.25 - dt
    float inner;
    float rate; // new = t + s * (1 / inner) * (rate * T)^4
    bool clampUnit;
};
// In these rules rate is the reciprocal of timeScale (0.5 and 2, 0.33 and 3.030303, 0.1 and 10).
// With dt at 0 the formula then gives back the same distance; changing one without the other makes
// values jump on the first step. Orbit targets can lie far outside 0 to 1, so the orbit rules must
// not clamp.
constexpr EaseRule kBlendRule = {0.5f, 5.0f, 2.0f, true};            // fixed-tilt blend
constexpr EaseRule kZoomRule = {0.33f, 4.0f, 3.030303f, true};       // zoom, settling
constexpr EaseRule kOrbitMoveRule = {0.33f, 5.0f, 3.030303f, false}; // orbit, transition
constexpr EaseRule kOrbitRule = {0.1f, 5.0f, 10.0f, false};          // orbit, settling

// True when the value changed.
bool Ease(float& value, float target, float dt, const EaseRule& rule)
{
    // The distance is first converted to the time left on a quartic curve, dt is taken off, and
    // the time is converted back to a distance. With kBlendRule a full distance of 1 gives 0.5 *
    // 5^0.25, so the blend takes about 0.75 seconds.
    const float distance = std::fabs(value - target);
    if (distance == 0.0f)
        return false;
    const float sign = value - target >= 0.0f ? 1.0f : -1.0f;
    const float remaining = rule.timeScale * std::pow(rule.inner * distance, 0.25f) - dt;
    // Ends the curve exactly on the target. It also keeps a negative time away from the fourth
    // power below, which would turn it into a positive distance and push the value away again.
    if (static_cast<double>(remaining) < 0.001)
    {
        value = target;
        return true;
    }
    const float step = rule.rate * remaining;
    float next = target + sign * (1.0f / rule.inner) * step * step * step * step;
    if (rule.clampUnit)
        next = std::clamp(next, 0.0f, 1.0f);
    value = next;
    return true;
}

// Quintic step from 0 to 1 with zero slope at both ends. Smooth(x) + Smooth(1 - x) is 1, which the
// zoom weights in StepTransition depend on.
float Smooth(float x)
{
    return x * x * x * (x * (6.0f * x - 15.0f) + 10.0f);
}

// The eased share of the distance still to go.
float Glide(float x)
{
    // Keeps 0 at 0 and 1 at 1, and falls below x in between: 0.5 gives about 0.379. StepTransition
    // applies it twice, so halfway through the time about 23% of the distance is left.
    const float a = 1.0f - x;
    const float x7 = x * x * x * x * x * x * x;
    return x * (1.0f - a * a) + x7 * (1.0f - x);
}

float Horizontal(ZhqVector2 a, ZhqVector2 b)
{
    return (a - b).Length();
}

// x and y hold the minimum, z and w the maximum. The maximum edge is excluded, so on a wrapping
// map a point on the seam belongs to one side.
bool Inside(ZhqVector2 p, const ZhqVector4& bounds)
{
    return p.x >= bounds.x && p.x < bounds.z && p.y >= bounds.y && p.y < bounds.w;
}
} // namespace

GameCamera::GameCamera()
{
    m_FreeCam.UseGameFreeModeValues();
}

GameCamera::~GameCamera()
{
    UnsubscribeEvents();
    // The exchange takes ownership and leaves null behind, so a store that Shutdown already
    // deleted is not deleted again here.
    delete m_pPendingStore.exchange(nullptr);
}

void GameCamera::Setup(const CameraSettings* config, const WorldGrid& grid, float aspectRatio)
{
    AdoptConfigs();
    m_uMapFlags = static_cast<uint8_t>((m_uMapFlags & ~kFlagWraps) | (grid.wraps == 1 ? kFlagWraps : 0));
    m_pDefault = config;
    m_pCurrent = config;
    m_fTelemetryCountdown = kTelemetryPeriod;
    m_Focus = {0.0f, 0.0f};
    m_ScreenOffset = {0.0f, 0.0f};
    m_TargetFocus = {0.0f, 0.0f};
    m_uState |= kStateChanged;
    m_fFixedTiltTarget = 0.0f;
    m_fFixedTiltBlend = 0.0f;
    m_fFixedTiltAngle = 35.0f;
    m_fZoom = 0.5f;
    m_fTargetZoom = 0.5f;
    m_fTargetOrbit = 0.0f;
    m_fOrbit = 0.0f;
    m_fSvTilt = 40.0f;
    std::fill(std::begin(m_ZoomHistogram), std::end(m_ZoomHistogram), 0u);
    // defaultZoom is a percentage, so 45 becomes 0.45. The finite test is needed because clamp
    // would let a NaN through into the matrices.
    if (m_pCurrent && std::isfinite(m_pCurrent->defaultZoom))
        m_fZoom = std::clamp(m_pCurrent->defaultZoom * 0.01f, 0.0f, 1.0f);
    if (aspectRatio > 0.0f && std::isfinite(aspectRatio))
        m_fAspect = aspectRatio;
    m_fWideScreenFactor = WideScreenFactor(m_fAspect);
    // Drops every motion except a requested snap, and on the next line every state except the
    // changed bit set above. A lock, free camera or unhandled look-at therefore doesn't carry
    // over, and the first full Update still publishes.
    m_uMotion &= kMotionSnap;
    m_uState &= kStateChanged;
    m_PanVelocity = {0.0f, 0.0f};
    m_PendingFocus = {0.0f, 0.0f};
    m_OrbitDrag = {0.0f, 0.0f};
    m_ZoomScreenPoint = {0.0f, 0.0f};
    // -1 means that no zoom is waiting; Update compares against exactly this value.
    m_fPendingZoom = -1.0f;
    m_Grid = grid;
    m_FocusBounds = {grid.boundsMin.x, grid.boundsMin.y, grid.boundsMax.x, grid.boundsMax.y};
    m_uMapFlags |= kFlagSpansMap;
    BuildMatrices(m_fZoom, m_Focus, m_fOrbit, true);
    m_fScriptedFov = 60.0f;
    m_ScriptedTransform = ZhqMatrixRow::Identity();
    m_uReportedBadEvents = 0;
    Platform::LogLinePrintf(
        u"Renderer.log", " Game camera: configuration \"%s\" (%u in the \"Camera\" art), zoom %.2f\r\n",
        m_pCurrent ? m_pCurrent->name : "(none, built-in values)", GetConfigCount(), static_cast<double>(m_fZoom));
}

void GameCamera::Shutdown()
{
    UnsubscribeEvents();
    delete m_pPendingStore.exchange(nullptr, std::memory_order_acq_rel);
    m_Store.reset();
    m_pCurrent = nullptr;
    m_pDefault = nullptr;
}

void GameCamera::Lock()
{
    m_uState |= kStateLocked;
    // Cancels transitions, snaps and pending moves, but leaves the target focus, zoom and orbit as
    // they are. Updates after Unlock ease towards those again.
    m_uMotion = 0;
}

void GameCamera::Unlock()
{
    m_uState &= ~kStateLocked;
}

void GameCamera::SetBoundsSpanMap(bool spans)
{
    m_uMapFlags = static_cast<uint8_t>(spans ? m_uMapFlags | kFlagSpansMap : m_uMapFlags & ~kFlagSpansMap);
}

void GameCamera::SetWraps(bool wraps)
{
    m_uMapFlags = static_cast<uint8_t>(wraps ? m_uMapFlags | kFlagWraps : m_uMapFlags & ~kFlagWraps);
}

float GameCamera::MapWidth() const
{
    return static_cast<float>(m_Grid.columns) * static_cast<float>(m_Grid.hexSize);
}

void GameCamera::GetViewProjection(ZhqMatrixRow& view, ZhqMatrixRow& projection) const
{
    view = m_View;
    projection = m_Projection;
}

ZhqVector3 GameCamera::GetPosition() const
{
    // The view matrix maps world to camera, so the camera's position comes from its inverse. The
    // rigid inverse holds only while the view is rotation and translation without scale.
    ZhqMatrixRow world;
    ZhqMatrixRow::InverseRigid(world, m_View);
    return CameraUtil::GetPosition(world);
}

void GameCamera::GetFogValues(float out[3]) const
{
    // The fog curves are keyed by zoom in percent: a zoom of 0.5 samples them at 50.
    const float at = m_fZoom * 100.0f;
    out[0] = m_pCurrent ? m_pCurrent->fogDensity.Sample(at) : 0.0f;
    out[1] = m_pCurrent ? m_pCurrent->fogStart.Sample(at) : 0.0f;
    out[2] = m_pCurrent ? m_pCurrent->fogRadialWeight.Sample(at) : 0.0f;
}

void GameCamera::GetBloomValues(float out[4]) const
{
    out[0] = m_pCurrent ? m_pCurrent->bloomStrength : 0.0f;
    out[1] = m_pCurrent ? m_pCurrent->bloomWidth : 0.0f;
    out[2] = m_pCurrent ? m_pCurrent->bloomThreshold : 0.0f;
    out[3] = m_pCurrent ? m_pCurrent->extraExposureRange : 0.0f;
}

void GameCamera::Update(float aspectRatio, float dt, bool strategic)
{
    AdoptConfigs();
    if (!std::isfinite(dt))
        dt = 0.0f;
    RecordZoom(dt, strategic);
    if (aspectRatio > 0.0f && std::isfinite(aspectRatio))
        m_fAspect = aspectRatio;
    // Locked and free cameras are handled before the dt test, so they still refresh their matrices
    // on a zero dt. Both clear the arrived flag and the screen offset, so a look-at that came in
    // meanwhile isn't processed by TakeLookAt later.
    if (m_uState & kStateLocked)
    {
        BuildScriptedMatrices(m_fAspect, m_View, m_Projection);
        m_fFieldOfView = m_fScriptedFov;
        m_uState &= ~kStateLookAtArrived;
        m_ScreenOffset = {0.0f, 0.0f};
        return;
    }
    if (m_uState & kStateFreeCam)
    {
        m_FreeCam.Update(dt, &m_FreeCamTransform);
        CameraUtil::ViewFromWorld(m_FreeCamTransform, m_View);
        PublishUpdated();
        m_uState &= ~kStateLookAtArrived;
        m_ScreenOffset = {0.0f, 0.0f};
        return;
    }
    if (dt <= 0.0f)
        return;
    if (m_fFixedTiltBlend != m_fFixedTiltTarget)
    {
        Ease(m_fFixedTiltBlend, m_fFixedTiltTarget, dt, kBlendRule);
        m_fFixedTiltBlend = std::clamp(m_fFixedTiltBlend, 0.0f, 1.0f);
        m_uState |= kStateChanged;
    }
    if (m_uState & kStateLookAtArrived)
    {
        // On false the arrived flag stays set and the look-at is set up again on the next update.
        // The screen offset has been zeroed by then, so it isn't applied twice.
        if (!TakeLookAt(strategic))
            return;
        m_uState &= ~kStateLookAtArrived;
    }
    // Requests wait while a transition runs, since they would move its target. Otherwise a pending
    // focus goes before an orbit, and an orbit before zoom and pan; the later ones stay pending
    // for a following update.
    if (!(m_uMotion & kMotionTransition))
    {
        if (m_uMotion & kMotionFocusPending)
        {
            m_TargetFocus = m_PendingFocus;
            m_PendingFocus = {0.0f, 0.0f};
            m_uMotion &= ~kMotionFocusPending;
            m_uState |= kStateChanged;
        }
        else if (m_uMotion & kMotionOrbitPending)
        {
            // The drag sets the orbit target outright instead of adding to it: a drag of 0.3 gives
            // -30.
            m_fTargetOrbit = m_OrbitDrag.x * -100.0f;
            m_OrbitDrag = {0.0f, 0.0f};
            m_uMotion &= ~kMotionOrbitPending;
        }
        else
        {
            if (m_fPendingZoom != -1.0f)
                ZoomToScreenPoint();
            if (m_PanVelocity.x != 0.0f || m_PanVelocity.y != 0.0f)
                Pan(dt);
        }
    }
    ClampFocus(m_TargetFocus);
    // Moves the focus to the copy of itself nearest the target, so that it travels the short way
    // across the seam. With a width of 1000, a focus at 950 and a target at 50, it becomes -50 and
    // travels 100 units instead of 900.
    if (WrapsWithFullBounds())
    {
        const float width = BoundsWidth();
        const float dx = m_Focus.x - m_TargetFocus.x;
        if (std::fabs(dx + width) < std::fabs(dx))
            m_Focus.x += width;
        else if (std::fabs(dx - width) < std::fabs(dx))
            m_Focus.x -= width;
    }
    if (m_uMotion & kMotionTransition)
        StepTransition(dt);
    else
        Settle(dt);
    if (Ease(m_fOrbit, m_fTargetOrbit, dt, (m_uMotion & kMotionTransition) ? kOrbitMoveRule : kOrbitRule))
        m_uState |= kStateChanged;
    // The shift above can leave m_Focus off the map while it travels. Only this copy is brought
    // back for drawing; changing m_Focus itself would break the short way to the target.
    ZhqVector2 render = m_Focus;
    if (WrapsWithFullBounds())
    {
        if (render.x < m_Grid.boundsMin.x)
            render.x += MapWidth();
        else if (render.x > m_Grid.boundsMax.x)
            render.x -= MapWidth();
    }
    WorldSamples samples;
    const bool sampled = BuildMatrices(m_fZoom, render, m_fOrbit, strategic, &samples);
    if (m_uState & kStateChanged)
    {
        PublishUpdated(sampled ? &samples : nullptr);
        m_uState &= ~kStateChanged;
    }
}

// Returns false when the strategic matrices were used, in which case samples is not filled and the
// field of view keeps its value. Update then publishes without samples.
bool GameCamera::BuildMatrices(float zoom, ZhqVector2 focus, float orbit, bool strategic, WorldSamples* samples)
{
    // Without strategic hex counts the strategic view frames itself; the camera keeps a world
    // view so that screen points still map to the ground.
    if (strategic && BuildStrategicMatrices(zoom, focus, m_fAspect, m_View, m_Projection))
        return false;
    WorldSamples own;
    WorldSamples& taken = samples != nullptr ? *samples : own;
    if (BuildWorldMatrices(zoom, focus, orbit, m_fAspect, m_View, m_Projection, &taken))
        m_fFieldOfView = taken.fieldOfView;
    return true;
}

bool GameCamera::TakeLookAt(bool strategic)
{
    // Where the bounds cover part of a wrapping map, the target may be given on the other side of
    // the seam. With bounds from 800 to 1300 and a map width of 1000, a target at 100 moves to
    // 1100. If neither copy fits, ClampFocus pulls it in later.
    if ((m_uMapFlags & kFlagWraps) && !(m_uMapFlags & kFlagSpansMap) && !Inside(m_TargetFocus, m_FocusBounds))
    {
        const ZhqVector2 west = {m_TargetFocus.x - MapWidth(), m_TargetFocus.y};
        m_TargetFocus.x += Inside(west, m_FocusBounds) ? -MapWidth() : MapWidth();
    }
    if (m_ScreenOffset.x != 0.0f || m_ScreenOffset.y != 0.0f)
    {
        // The offset is measured with temporary matrices at the target pose, because the same
        // screen offset covers a different stretch of ground at another zoom or orbit. This must
        // come before the distance below is taken, as it moves the target.
        ZhqMatrixRow view = m_View, projection = m_Projection;
        const bool built =
            strategic ? BuildStrategicMatrices(m_fTargetZoom, m_TargetFocus, m_fAspect, view, projection)
                      : BuildWorldMatrices(m_fTargetZoom, m_TargetFocus, m_fTargetOrbit, m_fAspect, view, projection);
        if (built)
        {
            const ZhqVector3 delta = ScreenDeltaOnGround(m_ScreenOffset, projection, view);
            m_TargetFocus -= ZhqVector2{delta.x, delta.y};
        }
        m_ScreenOffset = {0.0f, 0.0f};
    }
    if (m_uMotion & kMotionSnap)
    {
        m_Focus = m_TargetFocus;
        m_uMotion &= ~kMotionSnap;
        return true;
    }
    if (!(m_uMotion & kMotionTransition))
        return true;
    m_Transition.startZoom = m_fZoom;
    m_Transition.peakZoom = std::min(m_fZoom + 0.5f, 1.0f);
    float distance = Horizontal(m_Focus, m_TargetFocus);
    if (m_uMapFlags & kFlagWraps)
    {
        const float width = BoundsWidth();
        distance = std::min({distance, Horizontal(m_Focus, {m_TargetFocus.x + width, m_TargetFocus.y}),
                             Horizontal(m_Focus, {m_TargetFocus.x - width, m_TargetFocus.y})});
    }
    m_Transition.distance = distance;
    const float a = std::clamp(distance * kDistanceScale, 0.0f, 1.0f);
    const float a3 = a * a * a;
    // The polynomial is half of Smooth(a), so a move lasts from 0.3 to 0.8 seconds before the time
    // scale. At 320 units a is 0.5 and the duration 0.55; from 640 units on it stays at 0.8.
    m_Transition.duration = (0.3f + 5.0f * a3 - 7.5f * a3 * a + 3.0f * a3 * a * a) * m_fTransitionTimeScale;
    m_Transition.remaining = m_Transition.duration;
    if (!m_bViewReady)
        return false;
    // Posted after the view-ready test, so a look-at that is retried over several updates sounds
    // once.
    if (distance >= kWhooshDistance)
        LLAudio::PostEvent(m_uSoundObject, LLAudio::GetIDFromString("Camera_Whoosh"));
    return true;
}

void GameCamera::StepTransition(float dt)
{
    const float h = Horizontal(m_Focus, m_TargetFocus);
    if (h <= kArrived)
    {
        m_uMotion &= ~kMotionTransition;
        m_Focus = m_TargetFocus;
        m_uState |= kStateChanged;
        return;
    }
    const float remaining = m_Transition.remaining - dt;
    // The transition flag stays set here; the next update finds the focus within kArrived and
    // clears it. Settle then eases any zoom still left. A duration under 0.01 also ends here,
    // before the division by it.
    if (remaining < kArrived)
    {
        m_Focus = m_TargetFocus;
    }
    else
    {
        const float r = remaining / m_Transition.duration;
        const float offset = m_Transition.distance * Glide(Glide(r));
        // Scales the current offset so that its length becomes the planned one. The distance
        // follows from the clock, so errors don't add up over frames.
        m_Focus = m_TargetFocus + (m_Focus - m_TargetFocus) * (offset / h);
        const float u = std::sqrt(1.0f - r);
        // l weighs the start zoom, m the target zoom, and the rest goes to the peak. Up to 640
        // units b is 1 and l + m is 1, so short moves never rise towards the peak. At 1280 units b
        // is 2, and at u = 0.5 both weights are 0 and the zoom is the peak.
        const float b = std::max(m_Transition.distance * kDistanceScale, 1.0f);
        const float l = Smooth(std::clamp(1.0f - b * u, 0.0f, 1.0f));
        const float m = Smooth(std::clamp(1.0f - b * (1.0f - u), 0.0f, 1.0f));
        const float z = (1.0f - l - m) * m_Transition.peakZoom + l * m_Transition.startZoom + m * m_fTargetZoom;
        m_fZoom = std::clamp(z, 0.0f, 1.0f);
    }
    m_Transition.remaining = remaining;
    m_uState |= kStateChanged;
}

void GameCamera::Settle(float dt)
{
    const ZhqVector2 d = m_Focus - m_TargetFocus;
    // The height difference counts as part of the distance, so focus and zoom settle as one
    // movement in space. A distance of 1024 takes 0.33 seconds.
    const float dh = GetHeight(m_fZoom) - GetHeight(m_fTargetZoom);
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + dh * dh);
    if (distance > 0.0f)
    {
        const float remaining = 0.33f * std::pow(distance / 1024.0f, 0.25f) - dt;
        if (static_cast<double>(remaining) >= 0.001)
        {
            const float step = 3.030303f * remaining;
            m_Focus = m_TargetFocus + d * (1024.0f * step * step * step * step / distance);
        }
        else
        {
            m_Focus = m_TargetFocus;
            m_fZoom = m_fTargetZoom;
        }
        m_uState |= kStateChanged;
    }
    if (m_fZoom != m_fTargetZoom && Ease(m_fZoom, m_fTargetZoom, dt, kZoomRule))
        m_uState |= kStateChanged;
}

void GameCamera::ZoomToScreenPoint()
{
    const float zoom = std::clamp(m_fPendingZoom, 0.0f, 1.0f);
    ZhqMatrixRow viewA = m_View, projectionA = m_Projection, viewB = m_View, projectionB = m_Projection;
    if (BuildWorldMatrices(zoom, m_Focus, m_fOrbit, m_fAspect, viewA, projectionA) &&
        BuildWorldMatrices(m_fZoom, m_Focus, m_fOrbit, m_fAspect, viewB, projectionB))
    {
        const float* plane = m_Grid.groundPlane;
        const ZhqVector3 centre = GroundPoint({0.0f, 0.0f}, projectionB, viewB, plane);
        const ZhqVector3 before = GroundPoint(m_ZoomScreenPoint, projectionB, viewB, plane);
        const ZhqVector3 after = GroundPoint(m_ZoomScreenPoint, projectionA, viewA, plane);
        // Keeps the ground point under the cursor in place. If the screen centre is at 100, the
        // cursor over 140 now and over 160 at the new zoom, the target becomes 80, where the
        // cursor's 60 units from the centre give 140 again.
        m_TargetFocus = {centre.x + before.x - after.x, centre.y + before.y - after.y};
    }
    m_fTargetZoom = zoom;
    m_fPendingZoom = -1.0f;
    m_ZoomScreenPoint = {0.0f, 0.0f};
}

void GameCamera::Pan(float dt)
{
    const float speed = m_PanVelocity.Length();
    if (!(speed > 0.0f) || !std::isfinite(speed))
        return;
    const ZhqVector3 centre = ScreenToGround({0.0f, 0.0f});
    // Only the direction is taken from this probe half a screen half-width or half-height out; its
    // length on the ground is divided away below, since perspective would otherwise make the speed
    // depend on direction.
    const ZhqVector3 towards = ScreenToGround(m_PanVelocity * (0.5f / speed));
    const ZhqVector3 left = ScreenToGround({-1.0f, 0.0f});
    const ZhqVector3 bottom = ScreenToGround({0.0f, -1.0f});
    const ZhqVector2 c = {centre.x, centre.y};
    const ZhqVector2 direction = ZhqVector2{towards.x, towards.y} - c;
    const float length = direction.Length();
    if (!(length > 0.0f))
        return;
    const float extent = std::min(Horizontal({left.x, left.y}, c), Horizontal({bottom.x, bottom.y}, c));
    // Speed is in screens per second, measured on the shorter ground extent. With an extent of
    // 100, a speed of 0.5 and a dt of 0.1 the target moves 10 units. The dt cap limits the jump
    // after a long frame.
    m_TargetFocus += direction * (speed * std::min(dt, 1.0f) * 2.0f * extent / length);
}

void GameCamera::ClampFocus(ZhqVector2& focus) const
{
    const ZhqVector4& b = m_FocusBounds;
    // Wrapping comes before the clamp, which would otherwise stop the focus at the seam. It shifts
    // by one width at most, and the clamp catches anything further out; y never wraps.
    if (WrapsWithFullBounds())
    {
        if (focus.x > b.z)
            focus.x -= BoundsWidth();
        if (focus.x < b.x)
            focus.x += BoundsWidth();
    }
    focus.x = std::max(std::min(focus.x, b.z), b.x);
    focus.y = std::max(std::min(focus.y, b.w), b.y);
}

void GameCamera::PublishUpdated(const WorldSamples* samples)
{
    auto e = Events::Queue<LocalMachineEvent::Camera_Updated>();
    if (!e)
        return;
    e->m_fX = m_Focus.x;
    e->m_fY = m_Focus.y;
    e->m_fZoom = m_fZoom;
    if (m_uState & kStateFreeCam)
    {
        const ZhqVector3 direction = CameraUtil::GetLookDirection(m_FreeCamTransform);
        // The tilt is measured from straight down: a direction z of -1 gives 0 degrees, a level
        // view 90. The clamp keeps rounding just past 1 from making acos return NaN.
        e->m_fTilt =
            static_cast<float>(std::acos(std::clamp(-static_cast<double>(direction.z), -1.0, 1.0)) * kDegreesPerRadian);
        e->m_fCurve = CameraUtil::GetPosition(m_FreeCamTransform).z;
        e->m_uStateFlag = 1;
    }
    else
    {
        e->m_fTilt = samples != nullptr ? samples->tilt : GetWorldTilt(m_fZoom);
        e->m_fCurve = samples != nullptr ? samples->height : GetHeight(m_fZoom);
        e->m_uStateFlag = 0;
    }
}

// True tells the caller to drop the event. The log gets one line per event bit until Setup clears
// the bits, so a repeated bad event can't flood it.
bool GameCamera::RefuseNonFinite(uint32_t eventBit, const char* eventName, const float* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (std::isfinite(values[i]))
            continue;
        if (!(m_uReportedBadEvents & eventBit))
        {
            m_uReportedBadEvents |= eventBit;
            Platform::LogLinePrintf(u"Renderer.log", " Game camera: %s ignored, a value is not finite\r\n", eventName);
        }
        return true;
    }
    return false;
}
