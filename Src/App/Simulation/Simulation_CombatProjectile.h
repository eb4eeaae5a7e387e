#pragma once
// One ranged shot of a staged combat: launched from the shooter's muzzle at its target, it flies
// a ballistic arc (with lead and an optional ease-in) or runs as a torpedo, lands the hit at its
// impact ratio or at the end of its flight and plays the impact effect. While it flies, the
// damage it will deal is registered on the target participant, so the scene can tell what a
// participant is about to take; the registration is replaced when the amount changes and
// withdrawn when the record goes.
#include "App/Simulation/CombatParticipant.h"
#include "App/Simulation/Simulation_CombatSystem.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>
#include <memory>

namespace Graphics
{
class VisualEffectSystem;
struct VFXKey;
} // namespace Graphics

namespace Simulation
{
// The model the shot shows: the art's reference count and its two ids.
struct ProjectileModel
{
    uint32_t count = 0;
    uint16_t first = 0;
    uint16_t second = 0;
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

    // One scene step of the flight; true when the hit has landed and the flight is over.
    virtual bool Update(float time, float step);
    // Plans the flight from the launch transform's translation to the target's hit point.
    virtual void Launch(const ParticipantRef& source, const ParticipantRef& target, int32_t damage,
                        Graphics::VisualEffectSystem* effects, const ProjectileModel& model, int32_t modelIndex,
                        const ZhqMatrixRow& launchTransform);
    virtual bool Fly(float time, float step);
    virtual bool CheckImpact(float time, float step);
    virtual void UpdateVisual();

    // A new projectile in the holder (the one it held goes, withdrawing what it registered),
    // launched at once. Returns the holder.
    static std::unique_ptr<CombatProjectile>& Create(std::unique_ptr<CombatProjectile>& holder, CombatScene* scene,
                                                     const ProjectileId& id, const ParticipantRef& source,
                                                     const ParticipantRef& target, int32_t damage,
                                                     Graphics::VisualEffectSystem* effects,
                                                     const ProjectileModel& model, int32_t modelIndex,
                                                     const ZhqMatrixRow& launchTransform);
    // 0 to 1 of the way to the hit.
    float Progress() const;
    // The effect system's key of the shot's model (m_ModelKey as one key).
    Graphics::VFXKey ModelKey() const;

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
    void FlyBallistic();
    void FlyTorpedo(float step);
    void PlayImpact(const CombatParticipant* target);
};
} // namespace Simulation
