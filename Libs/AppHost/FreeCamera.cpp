/*
 * Flies a camera from host events in two stages. HandleEvent only records what is held, the wheel
 * speed and how far the mouse is from a reference point; Update then turns that into velocity,
 * position and rotation and writes them to the caller's matrix. Update also consumes the mouse
 * movement by advancing the reference. While frozen, events are still recorded but the matrix is
 * left alone.
 */
#include "AppHost/FreeCamera.h"

#include "AppHost/HostEvent.h"
#include "Types/Math/CameraUtil.h"

#include <algorithm>
#include <cmath>

namespace AppHost
{
static_assert(KEY_LEFT == 83 && KEY_UP == 84 && KEY_RIGHT == 85 && KEY_DOWN == 86 && KEY_SPACE == 100 &&
                  KEY_SHIFT == 106 && KEY_CONTROL == 107,
              "the keys the camera reads");

namespace
{
constexpr float kDamping = 0.55f;  // share of the velocity lost per second
constexpr float kStepKeep = 0.25f; // rotation smoothing: old step share
constexpr float kStepTake = 0.75f; // new step share
} // namespace

FreeCamera::FreeCamera() = default;

void FreeCamera::Reset()
{
    m_bLeft = m_bRight = m_bUp = m_bDown = m_bForward = m_bBackward = false;
    m_bFrozen = false;
    // Makes the next mouse move set a new reference instead of turning the camera by the distance
    // from an old one.
    m_bMouseKnown = false;
    m_Velocity = ZhqVector3(0.0f, 0.0f, 0.0f);
    m_iDeltaX = m_iDeltaY = 0;
    m_fYawStep = m_fPitchStep = 0.0f;
}

// The speed is set directly, after the limits, because SetSpeedLimits does not clamp the current
// one.
void FreeCamera::UseGameFreeModeValues()
{
    Reset();
    SetSpeedLimits(kGameMinSpeed, kGameMaxSpeed);
    m_fSpeed = kGameSpeed;
    SetSensitivity(kGameSensitivity, kGameSensitivity);
    m_bNoInertia = true;
}

bool FreeCamera::HandleEvent(const HostEvent& event)
{
    // Taken before the switch, and used only for the return value: flags change even while frozen,
    // so a key released during a freeze is not left held.
    const bool consumed = !m_bFrozen;
    switch (event.type)
    {
    case HostEventType::KeyDown:
        switch (static_cast<const HostEventKeyDown&>(event).keyCode)
        {
        case KEY_LEFT:
            m_bLeft = true;
            return consumed;
        case KEY_UP:
            m_bUp = true;
            return consumed;
        case KEY_RIGHT:
            m_bRight = true;
            return consumed;
        case KEY_DOWN:
            m_bDown = true;
            return consumed;
        case KEY_SPACE:
            if (m_bShift && m_bControl)
                m_bFrozen = !m_bFrozen;
            return true;
        // Modifier presses are noted but reported as unused, so the caller can still act on them.
        case KEY_SHIFT:
            m_bShift = true;
            return false;
        case KEY_CONTROL:
            m_bControl = true;
            return false;
        default:
            return false;
        }
    case HostEventType::KeyUp:
        switch (static_cast<const HostEventKeyUp&>(event).keyCode)
        {
        case KEY_LEFT:
            m_bLeft = false;
            return consumed;
        case KEY_UP:
            m_bUp = false;
            return consumed;
        case KEY_RIGHT:
            m_bRight = false;
            return consumed;
        case KEY_DOWN:
            m_bDown = false;
            return consumed;
        case KEY_SHIFT:
            m_bShift = false;
            return consumed;
        case KEY_CONTROL:
            m_bControl = false;
            return consumed;
        default:
            return false;
        }
    case HostEventType::MouseWheel:
    {
        const float delta = static_cast<float>(static_cast<const HostEventMouseWheel&>(event).delta);
        // With the default factor of 1/24, a delta of 120 adds 5, taking the speed from 25 to 30
        // before clamping.
        m_fSpeed += delta * m_fWheelFactor;
        if (m_fSpeed < m_fMinSpeed)
            m_fSpeed = m_fMinSpeed;
        if (m_fSpeed > m_fMaxSpeed)
            m_fSpeed = m_fMaxSpeed;
        return consumed;
    }
    case HostEventType::MouseMove:
    {
        const auto& move = static_cast<const HostEventMouseMove&>(event);
        if (!m_bMouseKnown)
        {
            m_iDeltaX = m_iDeltaY = 0;
            m_iReferenceX = move.x;
            m_iReferenceY = move.y;
            m_bMouseKnown = true;
        }
        else
        {
            // Measured from the reference rather than summed: with the reference at 100, moves to
            // 104 and then 110 leave a delta of 10, not 14.
            m_iDeltaX = move.x - m_iReferenceX;
            m_iDeltaY = move.y - m_iReferenceY;
        }
        return consumed;
    }
    case HostEventType::MouseButton:
        // Only left and right presses and releases steer; double clicks and the other buttons are
        // left unused.
        switch (static_cast<const HostEventMouseButton&>(event).action)
        {
        case 1:
            m_bForward = true;
            return consumed;
        case 2:
            m_bForward = false;
            return consumed;
        case 4:
            m_bBackward = true;
            return consumed;
        case 5:
            m_bBackward = false;
            return consumed;
        default:
            return false;
        }
    default:
        return false;
    }
}

// Thrust, damping and position come first, then the turn. All of them read the old matrix, which
// is replaced only at the end.
void FreeCamera::Update(float dt, ZhqMatrixRow* camera)
{
    if (!camera || m_bFrozen)
        return;
    const auto axis = [](bool plus, bool minus) { return (plus ? 1.0f : 0.0f) - (minus ? 1.0f : 0.0f); };
    // The camera looks along its negative z axis, so backward is the positive direction. Opposite
    // keys cancel out.
    ZhqVector3 d(axis(m_bRight, m_bLeft), axis(m_bUp, m_bDown), axis(m_bBackward, m_bForward));
    const float length = d.Length();
    // Dividing by the length keeps diagonal flight no faster than straight flight; the check
    // avoids dividing by zero when no key is held.
    if (length > 0.0f)
        d *= dt * m_fSpeed / length;
    d = ZhqMatrixRow::TransformNormal(d, *camera);

    const float speed = m_Velocity.Length();
    // Removes a share of the velocity proportional to dt: at speed 100 and dt 0.1 it takes off
    // 5.5.
    if (speed > 0.0f)
        d -= m_Velocity * (1.0f / speed) * (speed * kDamping * dt);
    m_Velocity += d;
    const ZhqVector3 eye = CameraUtil::GetPosition(*camera) + m_Velocity * dt;

    // Blends each step with the last to smooth jitter. For steady mouse movement the step reaches
    // 75% of its target in the first update and about 94% in the second.
    m_fYawStep = kStepKeep * m_fYawStep + kStepTake * (-static_cast<float>(m_iDeltaX) * m_fYawSensitivity);
    m_fPitchStep = kStepKeep * m_fPitchStep + kStepTake * (-static_cast<float>(m_iDeltaY) * m_fPitchSensitivity);

    ZhqVector3 f = CameraUtil::GetLookDirection(*camera);
    if (m_bControl)
    {
        // Yaw turns x and y around the z axis; pitch then changes the angle to that axis.
        const float c = std::cos(m_fYawStep);
        const float s = std::sin(m_fYawStep);
        // The old direction is kept because f.x is overwritten before f.y is computed from it.
        const ZhqVector3 old = f;
        f.x = c * old.x - s * old.y;
        f.y = c * old.y + s * old.x;
        // Rounding can leave z just outside [-1, 1], where acos has no value.
        f.z = std::cos(std::acos(std::clamp(old.z, -1.0f, 1.0f)) - m_fPitchStep);
    }
    // Looking along the up vector has no rotation: keep the previous one and only move.
    if (!CameraUtil::LookAt(*camera, eye, eye + f, m_Up))
        camera->mRow3 = ZhqVector4(eye, 1.0f);

    // Cleared only after the move, so this update's thrust still counts but nothing carries over.
    if (m_bNoInertia)
        m_Velocity = ZhqVector3(0.0f, 0.0f, 0.0f);
    // Done even without CONTROL, so pressing it later does not turn the camera by movement made
    // before.
    m_iReferenceX += m_iDeltaX;
    m_iReferenceY += m_iDeltaY;
    m_iDeltaX = m_iDeltaY = 0;
}
} // namespace AppHost
