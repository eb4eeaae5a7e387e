#pragma once
// A free-flight camera controller: arrow keys move across the view, the left and right mouse
// buttons fly forward and backward, the wheel changes the speed and mouse movement turns the
// camera while CONTROL is held. Movement keeps inertia with exponential damping unless the
// owner switches it off. CONTROL+SHIFT+SPACE freezes and unfreezes it.
#include "Types/Math/ZhqMatrixRow.h"

#include <bit>
#include <cstdint>

namespace AppHost
{
struct HostEvent;

class FreeCamera
{
public:
    // 5 degrees and 1/24 as exact floats.
    static constexpr float kDefaultSensitivity = std::bit_cast<float>(0x3DB2B8C2u);
    static constexpr float kWheelFactor = std::bit_cast<float>(0x3D2AAAABu);
    // The game camera's free mode: 1 degree per pixel, faster and no inertia.
    static constexpr float kGameSensitivity = std::bit_cast<float>(0x3C8EFA35u);
    static constexpr float kGameMinSpeed = 1024.0f;
    static constexpr float kGameMaxSpeed = 4096.0f;
    static constexpr float kGameSpeed = 2560.0f;

    FreeCamera();

    // Clears the movement flags, the freeze, the mouse reference, the velocity, the deltas and
    // the rotation steps; keeps speeds, sensitivities, inertia, up vector and modifiers.
    void Reset();
    // True when the event was used (never while frozen, except the freeze chord itself).
    bool HandleEvent(const HostEvent& event);
    // Moves and turns the camera world matrix by dt seconds; nothing when null or frozen.
    void Update(float dt, ZhqMatrixRow* camera);

    void SetSpeedLimits(float minimum, float maximum)
    {
        m_fMinSpeed = minimum;
        m_fMaxSpeed = maximum;
    }
    void SetSpeed(float speed) { m_fSpeed = speed; }
    float GetSpeed() const { return m_fSpeed; }
    void SetSensitivity(float yaw, float pitch)
    {
        m_fYawSensitivity = yaw;
        m_fPitchSensitivity = pitch;
    }
    // Speed change per wheel unit.
    void SetWheelFactor(float factor) { m_fWheelFactor = factor; }
    void SetNoInertia(bool on) { m_bNoInertia = on; }
    void SetUpVector(const ZhqVector3& up) { m_Up = up; }
    bool IsFrozen() const { return m_bFrozen; }
    const ZhqVector3& GetVelocity() const { return m_Velocity; }
    // The game camera's free-mode values (speeds, sensitivities, no inertia).
    void UseGameFreeModeValues();

private:
    bool m_bLeft = false;
    bool m_bRight = false;
    bool m_bUp = false;
    bool m_bDown = false;
    bool m_bForward = false;
    bool m_bBackward = false;
    bool m_bFrozen = false;
    bool m_bNoInertia = false;
    bool m_bMouseKnown = false;
    int32_t m_iReferenceX = 0;
    int32_t m_iReferenceY = 0;
    int32_t m_iDeltaX = 0;
    int32_t m_iDeltaY = 0;
    float m_fYawStep = 0.0f;
    float m_fPitchStep = 0.0f;
    float m_fYawSensitivity = kDefaultSensitivity;
    float m_fPitchSensitivity = kDefaultSensitivity;
    float m_fMinSpeed = 5.0f;
    float m_fMaxSpeed = 500.0f;
    float m_fWheelFactor = kWheelFactor;
    float m_fSpeed = 25.0f;
    ZhqVector3 m_Velocity{0.0f, 0.0f, 0.0f};
    ZhqVector3 m_Up{0.0f, 0.0f, 1.0f};
    bool m_bShift = false;
    bool m_bControl = false;
};
} // namespace AppHost
