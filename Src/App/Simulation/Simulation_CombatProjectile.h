#pragma once
// One ranged shot of a staged combat. While it flies, the damage it will deal is registered
// on the target participant, so the scene can tell what a participant is about to take; the
// registration is replaced when the amount changes and withdrawn when the record goes. The
// flight itself (launch, movement, impact, effects) is added by the combat visualisation
// after the destructor, in its slot order.
#include "App/Simulation/CombatParticipant.h"
#include "App/Simulation/Simulation_CombatSystem.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Simulation
{
// Side slot of the shooter, index in that side's projectile list, launch serial number.
struct ProjectileId
{
    int32_t side = 0;
    int32_t index = 0;
    int32_t serial = 0;
};

class CombatProjectile
{
public:
    // Every number 0, both references empty, both flags clear, gravity 512.
    CombatProjectile(CombatScene* scene, const ProjectileId& id);
    // Withdraws what the record has registered on its target.
    virtual ~CombatProjectile();
    CombatProjectile(const CombatProjectile&) = delete;
    CombatProjectile& operator=(const CombatProjectile&) = delete;

    // Replaces the amount registered on the target: the earlier amount is withdrawn first, so
    // setting 5 twice leaves the target 5 up. 0 registers nothing. A target that cannot be
    // found takes nothing and the record keeps 0.
    void SetPendingDamage(int32_t amount);

    static constexpr float kInitialGravity = 512.0f;

    // Plain data, read by the combat visualisation.
    CombatScene* m_pScene = nullptr;
    ProjectileId m_Id;
    int32_t m_nPendingDamage = 0;
    ParticipantRef m_Target;
    ParticipantRef m_Source;
    void* m_pEffects = nullptr;
    uint64_t m_ModelKey[2] = {0, 0};
    int32_t m_nModelIndex = 0;
    uint32_t m_nImpactElement = 0;
    uint32_t m_nImpactCollection = 0;
    float m_fRetargetRadius = 0.0f;
    ZhqVector3 m_Acceleration;
    ZhqVector3 m_Velocity;
    ZhqVector3 m_LaunchPos;
    ZhqVector3 m_Position;
    ZhqMatrixRow m_Orientation;
    ZhqMatrixRow m_LaunchTransform;
    float m_fElapsed = 0.0f;
    float m_fDuration = 0.0f;
    float m_fSpeed = 0.0f;
    float m_fGravity = kInitialGravity;
    float m_fAccelerationTime = 0.0f;
    float m_fTorpedoTurnRadius = 0.0f;
    float m_fImpactRatio = 0.0f;
    bool m_bAlignImpactWithWorld = false;
    bool m_bImpacted = false;

private:
    void Withdraw();
};
} // namespace Simulation
