/*
 * Plans a shot once and then steps it until its hit has landed and its flight is over. Launch
 * registers the damage on the target, adds the model and turns the attack's numbers into a start
 * point, a velocity and a planned time. Update then advances an eased flight clock and runs Fly,
 * CheckImpact and UpdateVisual in that order, since each uses what the one before it wrote.
 * Participants are looked up afresh by reference at each use, so a shooter or target may vanish in
 * mid-flight. Withdraw is the one place that takes the registered damage back.
 */
#include "App/Simulation/Simulation_CombatProjectile.h"

#include "App/Simulation/CombatSide.h"
#include "App/Simulation/CombatTuning.h"
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/SimulationMath.h"
#include "App/Simulation/Simulation_PhasedCombat.h"
#include "App/Simulation/UnitCombatArt.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cmath>

namespace Simulation
{
namespace
{
constexpr ZhqMatrixRow kZeroMatrix{ZhqVector4(0, 0, 0, 0), ZhqVector4(0, 0, 0, 0), ZhqVector4(0, 0, 0, 0),
                                   ZhqVector4(0, 0, 0, 0)};
constexpr float kEpsilon = Math::kCombatEpsilon;
// Launch clamps the attack's speed to this range; the lower bound also keeps the division by speed
// away from zero.
constexpr float kSlowest = 25.0f;
constexpr float kFastest = 2500.0f;
// Added to the target's radius: a torpedo closer than the sum counts as arrived.
constexpr float kTorpedoCapture = 3.0f;
// Past this flight time a torpedo is put on its target however far away it still is.
constexpr float kTorpedoLongest = 4.0f;
// Must stay above kEpsilon, or the end tests in Fly and CheckImpact would take a torpedo under way
// for one that has finished.
constexpr float kTorpedoLookAhead = 0.1f;
constexpr float kTorpedoTurnFactor = 1.5f;
// The effect collection class of impacts that play on the ground under the target.
constexpr uint32_t kTerrainClass = 2;

bool Finite(const ZhqVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float Length(const ZhqVector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

ZhqVector3 TranslationOf(const ZhqMatrixRow& m)
{
    return {m.mRow3.x, m.mRow3.y, m.mRow3.z};
}

void SetTranslation(ZhqMatrixRow& m, const ZhqVector3& p)
{
    m.mRow3 = ZhqVector4(p.x, p.y, p.z, 1.0f);
}

// Rotation about y by the pitch, then about z by the yaw.
ZhqMatrixRow Turned(float pitch, float yaw)
{
    ZhqMatrixRow aboutY, aboutZ;
    ZhqMatrixRow::RotationY(aboutY, pitch);
    ZhqMatrixRow::RotationZ(aboutZ, yaw);
    return aboutY * aboutZ;
}
} // namespace

CombatProjectile::CombatProjectile(CombatScene* scene, const ProjectileId& id)
    : m_pScene(scene), m_Id(id), m_Orientation(kZeroMatrix), m_LaunchTransform(kZeroMatrix)
{
}

CombatProjectile::~CombatProjectile()
{
    // Uses the scene while damage is still registered, so the scene has to outlive such a
    // projectile; the same holds for the effect system until m_pEffects is cleared.
    Withdraw();
    // A shot that goes before it lands takes its model along, or the model would stay in the air.
    if (auto* effects = static_cast<Graphics::VisualEffectSystem*>(m_pEffects))
        effects->RemoveProjectileModel(CombatWorker(), ModelKey());
}

void CombatProjectile::Withdraw()
{
    // Without a scene nothing was registered, and the amount stays as it is.
    if (m_nPendingDamage == 0 || !m_pScene)
        return;
    // A target that has gone simply drops the registration.
    if (CombatParticipant* target = m_pScene->FindParticipant(m_Target))
        target->m_nIncomingDamage -= m_nPendingDamage;
    // Cleared even when the target was not found, which makes a second call do nothing.
    // CheckImpact and the destructor rely on that.
    m_nPendingDamage = 0;
}

void CombatProjectile::SetPendingDamage(int32_t amount)
{
    Withdraw();
    if (amount == 0 || !m_pScene)
        return;
    // Looks the target up through m_Target, so Launch sets that reference before it registers the
    // damage.
    if (CombatParticipant* target = m_pScene->FindParticipant(m_Target))
    {
        target->m_nIncomingDamage += amount;
        m_nPendingDamage = amount;
    }
}

std::unique_ptr<CombatProjectile>& CombatProjectile::Create(std::unique_ptr<CombatProjectile>& holder,
                                                            CombatScene* scene, const ProjectileId& id,
                                                            const ParticipantRef& source, const ParticipantRef& target,
                                                            int32_t damage, Graphics::VisualEffectSystem* effects,
                                                            const ProjectileModel& model, int32_t modelIndex,
                                                            const ZhqMatrixRow& launchTransform)
{
    // The assignment destroys the held projectile before Launch runs, so its registration and
    // model are gone before the new ones are added. In the other order the old destructor could
    // remove a new model that has the same key.
    holder = std::make_unique<CombatProjectile>(scene, id);
    holder->Launch(source, target, damage, effects, model, modelIndex, launchTransform);
    return holder;
}

void CombatProjectile::Launch(const ParticipantRef& source, const ParticipantRef& target, int32_t damage,
                              Graphics::VisualEffectSystem* effects, const ProjectileModel& model, int32_t modelIndex,
                              const ZhqMatrixRow& launchTransform)
{
    // The planned time stays 0 here, so the first Update ends the shot without a hit.
    if (!m_pScene)
        return;
    m_Source = source;
    m_Target = target;
    m_pEffects = effects;
    m_nModelIndex = modelIndex;
    SetPendingDamage(damage);
    CombatParticipant* t = m_pScene->FindParticipant(target);
    CombatParticipant* s = m_pScene->FindParticipant(source);
    // The damage may already be registered at this point. The planned time is still 0, so the next
    // Update ends the shot, and CheckImpact withdraws the amount.
    if (!t || !s)
        return;
    // The model key: the shooter's unit, then its member, the model's first id and the side's
    // launch serial, which no other shot of the run shares.
    m_ModelKey[0] = ToUnitKey(source.unit);
    // Member in the top 16 bits, the first id in the next 16, the serial in the low 32. Member 2,
    // id 7 and serial 5 give 0002000700000005, which ModelKey splits into id 00020007 and slots
    // 00000005.
    m_ModelKey[1] = (static_cast<uint64_t>(static_cast<uint16_t>(source.member)) << 48) |
                    (static_cast<uint64_t>(model.first) << 32) | static_cast<uint32_t>(m_Id.serial);
    // Without an effect system the shot still flies and deals its damage, only unseen.
    if (effects)
    {
        effects->AddProjectileModel(Graphics::VFXModelReference{model.count, model.first, model.second}, ModelKey());
        // The run's log shows each shot's model and impact, in the order they reach the effects.
        Platform::LogLinePrintf(u"Combat.log", " Combat %u shot %d of side %d: model %016llx:%016llx added\r\n",
                                m_pScene->m_nId, m_Id.serial, m_Id.side, static_cast<unsigned long long>(m_ModelKey[0]),
                                static_cast<unsigned long long>(m_ModelKey[1]));
    }
    ZhqVector3 hitOffset{0.0f, 0.0f, 0.0f};
    AppSimulation::SimUnitSystem::GetMemberHitOffset(hitOffset, CombatWorker(), ToUnitKey(target.unit), target.member,
                                                     s->m_Position);
    // Where on its target the shot aims: one of the member model's hit locations, turned with it.
    Platform::LogLinePrintf(u"Combat.log", " Combat %u shot %d of side %d: aims at (%.2f, %.2f, %.2f) on member %d\r\n",
                            m_pScene->m_nId, m_Id.serial, m_Id.side, double(hitOffset.x), double(hitOffset.y),
                            double(hitOffset.z), target.member);
    const AppSimulation::CombatAttackDef* entry = s->GetAttackEntry();
    const AppSimulation::CombatAttackDef plain;
    // A shooter without an attack entry fires with the definition's default values, which pass
    // through the same limits below.
    const AppSimulation::CombatAttackDef& a = entry ? *entry : plain;
    m_nImpactElement = a.VFXImpactElement;
    m_nImpactCollection = a.VFXImpactCollection;
    // The finite test comes first because clamp would hand a NaN straight through. A speed of 4000
    // becomes 2500, and 0 or a non-finite speed becomes 25.
    float speed = std::isfinite(a.ProjectileSpeed) ? std::clamp(a.ProjectileSpeed, kSlowest, kFastest) : kSlowest;
    m_fGravity = a.ProjectileGravity > kEpsilon ? a.ProjectileGravity : CombatTuning::g_ProjectileDefaultGravity;
    m_fAccelerationTime = a.ProjectileAcceleration;
    m_fTorpedoTurnRadius = a.TorpedoTurnRadius;
    m_fImpactRatio = a.ImpactRatio;
    m_bAlignImpactWithWorld = a.AlignImpactWithWorld;
    m_LaunchTransform = launchTransform;
    // Copied at launch, so the Retarget call at impact uses the radius the shooter had when it
    // fired.
    m_fRetargetRadius = s->m_fBlastRadius;
    m_Acceleration = {0.0f, 0.0f, -m_fGravity};

    const bool wrapped =
        m_pScene && dynamic_cast<PhasedCombatScene*>(m_pScene) && static_cast<PhasedCombatScene*>(m_pScene)->m_bWrapped;
    ZhqVector3 start;
    AppSimulation::SimUnitSystem::WrapPositionPositive(start, TranslationOf(launchTransform), wrapped);
    const ZhqVector3 aim{t->m_Position.x + hitOffset.x, t->m_Position.y + hitOffset.y, t->m_Position.z + hitOffset.z};
    const bool fromPoint = Finite(start);
    // Falls back to the shooter, then the aim point, then the origin. This only gives the shot a
    // finite place to be: without a finite launch point it lands at once below.
    if (!fromPoint)
        start = Finite(s->m_Position) ? s->m_Position : Finite(aim) ? aim : ZhqVector3{0.0f, 0.0f, 0.0f};
    m_LaunchPos = m_Position = start;
    ZhqVector3 d{aim.x - start.x, aim.y - start.y, aim.z - start.z};
    const float length = Length(d);
    // A shot that has nowhere to go, or numbers that are no distance, lands at once where it is.
    if (!fromPoint || !Finite(aim) || !std::isfinite(length) || !(length > kEpsilon) || !std::isfinite(m_fGravity))
    {
        m_fSpeed = speed;
        m_Velocity = {0.0f, 0.0f, 0.0f};
        // A planned time of 0 makes the first CheckImpact land the hit.
        m_fDuration = 0.0f;
        ZhqMatrixRow::RotationZ(m_Orientation, std::isfinite(s->m_fHeading) ? s->m_fHeading : 0.0f);
        SetTranslation(m_Orientation, m_Position);
        return;
    }
    d = {d.x / length, d.y / length, d.z / length};
    float flight = length / speed;
    // A flight over the cap is shortened by raising the speed, which may then exceed kFastest.
    // With a cap of 4, 3000 units at speed 500 would take 6, so the speed becomes 750.
    if (flight > CombatTuning::g_ProjectileLongestFlight)
    {
        flight = CombatTuning::g_ProjectileLongestFlight;
        speed = length / flight;
    }
    m_fSpeed = speed;
    // The added climb cancels the drop over the whole flight. With gravity 512 and a flight of 2
    // it is 512, which lifts the shot by 1024, just what gravity takes back by then; halfway the
    // arc stands 256 above the straight line.
    m_Velocity = {d.x * speed, d.y * speed, d.z * speed + m_fGravity * flight * 0.5f};
    // Lead: where the target walks to, at most at its own speed.
    if (flight > kEpsilon)
    {
        const ZhqVector3 walk{t->m_Goal.x - t->m_Position.x, t->m_Goal.y - t->m_Position.y,
                              t->m_Goal.z - t->m_Position.z};
        const float m = Length(walk);
        if (m > kEpsilon && std::isfinite(m))
        {
            // The target's walking velocity is added to the shot's. For a goal 100 away, a flight
            // of 2 and a target speed of 30, min(50, 30) / 100 = 0.3, so the hit point moves 60
            // along the walk. At speed 80 it would move the full 100, never past the goal.
            const float lead = std::min(m / flight, t->m_Movement.speed) / m;
            m_Velocity = {m_Velocity.x + walk.x * lead, m_Velocity.y + walk.y * lead, m_Velocity.z + walk.z * lead};
        }
    }
    m_fDuration = flight;
    ZhqMatrixRow::RotationZ(m_Orientation, std::isfinite(s->m_fHeading) ? s->m_fHeading : 0.0f);
    SetTranslation(m_Orientation, m_Position);
    // Here Retarget gets the spread angle and no radius; at impact it gets the blast radius and no
    // angle.
    if (a.BulletSpreadHalfAngle > kEpsilon)
        s->Retarget(target, 0.0f, a.BulletSpreadHalfAngle);
}

bool CombatProjectile::Update(float time, float step)
{
    // The ease is read from the flight clock it slows down. With a positive exponent, the floor
    // must be above 0, or the clock would never leave 0.
    const float e = m_fAccelerationTime > kEpsilon ? Math::Ramp01(0.0f, m_fAccelerationTime, m_fElapsed) : 1.0f;
    const float floor = CombatTuning::g_ProjectileEaseFloor;
    const float flightStep = step * std::pow((1.0f - e) * floor + e, CombatTuning::g_ProjectileEaseExponent);
    // A non-finite step leaves the clock as it was, since one NaN added here would stay in it for
    // good.
    if (std::isfinite(flightStep))
        m_fElapsed += flightStep;
    // Fly goes first because a torpedo sets its planned time there, and CheckImpact compares
    // against it. Both results are stored before they are combined, so CheckImpact runs while the
    // shot is still under way.
    const bool flown = Fly(time, flightStep);
    const bool landed = CheckImpact(time, flightStep);
    UpdateVisual();
    // With an impact ratio the hit can land before the flight is over. The projectile then goes on
    // without its model and reports true only when the clock reaches the planned time.
    return flown && landed;
}

bool CombatProjectile::Fly(float time, float step)
{
    (void)time;
    if (m_fTorpedoTurnRadius > kEpsilon)
        FlyTorpedo(step);
    else
        FlyBallistic();
    // Over once the clock has reached the planned time (a torpedo plans a look-ahead at a time).
    return !(m_fDuration > m_fElapsed + kEpsilon);
}

void CombatProjectile::FlyBallistic()
{
    // Position comes from the launch values and the clock, not from the last step, so errors do
    // not add up. The clamp stops the arc at its planned end when a step overshoots.
    const float c = std::clamp(m_fElapsed, 0.0f, std::max(m_fDuration, 0.0f));
    const ZhqVector3 at{m_LaunchPos.x + m_Velocity.x * c + m_Acceleration.x * c * c * 0.5f,
                        m_LaunchPos.y + m_Velocity.y * c + m_Acceleration.y * c * c * 0.5f,
                        m_LaunchPos.z + m_Velocity.z * c + m_Acceleration.z * c * c * 0.5f};
    if (!Finite(at))
        return;
    m_Position = at;
    const ZhqVector3 w{m_Velocity.x + m_Acceleration.x * c, m_Velocity.y + m_Acceleration.y * c,
                       m_Velocity.z + m_Acceleration.z * c};
    const float speed = Length(w);
    // At almost no speed there is no direction to face, so the last orientation stays.
    if (speed > kEpsilon)
    {
        const float yaw = Math::HeadingOf(w);
        // Positive pitch points the nose down, hence the minus: a velocity of (3, 0, 4) has speed
        // 5 and gives asin(-0.8), about -0.93.
        float pitch = std::asin(std::clamp(-w.z / speed, -1.0f, 1.0f));
        if (m_fAccelerationTime > kEpsilon)
        {
            // Row 0 is the forward axis. During the acceleration time the pitch blends from the
            // muzzle's to that of the arc, so the model does not snap upwards at launch; the yaw
            // follows the arc from the start.
            ZhqVector3 forward{m_LaunchTransform.mRow0.x, m_LaunchTransform.mRow0.y, m_LaunchTransform.mRow0.z};
            const float f = Length(forward);
            const float launchPitch = f > kEpsilon ? std::asin(std::clamp(-forward.z / f, -1.0f, 1.0f)) : 0.0f;
            const float k = Math::Ramp01(0.0f, m_fAccelerationTime, m_fElapsed);
            pitch = (1.0f - k) * launchPitch + k * pitch;
        }
        m_Orientation = Turned(pitch, yaw);
    }
    SetTranslation(m_Orientation, m_Position);
}

void CombatProjectile::FlyTorpedo(float step)
{
    // Assumes the flight ends in this step. Only the steering branch below pushes the end out
    // again, so a torpedo that has arrived or lost its target is over at once.
    m_fDuration = m_fElapsed;
    // The orientation doubles as the steering state: the heading is read back from its forward
    // axis, which Launch first set from the shooter's heading.
    const ZhqVector3 forward{m_Orientation.mRow0.x, m_Orientation.mRow0.y, 0.0f};
    float heading = Math::HeadingOf(forward);
    if (const CombatParticipant* t = m_pScene ? m_pScene->FindParticipant(m_Target) : nullptr)
    {
        const ZhqVector3 d{t->m_Position.x - m_Position.x, t->m_Position.y - m_Position.y, 0.0f};
        const float distance = std::sqrt(d.x * d.x + d.y * d.y);
        // With a target radius of 5, anything nearer than 8 counts as arrived. The jump to the
        // target's position also brings the height into line, which steering leaves alone.
        if (distance < t->m_Movement.radius + kTorpedoCapture || m_fElapsed > kTorpedoLongest)
        {
            if (Finite(t->m_Position))
                m_Position = t->m_Position;
        }
        else
        {
            const ZhqVector3 side = Math::DirectionFromAngle(heading + Math::kPi * 0.5f);
            // Sideways distance of the target from the current course, kept at 0.1 or more because
            // it is divided by next.
            const float across = std::max(std::fabs(side.x * d.x + side.y * d.y), 0.1f);
            // Radius of the circle that touches the course and passes through the target, capped
            // by the attack's turn radius. For a target 50 away and 40 to the side it is 2500 / 80
            // = 31.25.
            const float needed = std::min(distance * distance / (2.0f * across), m_fTorpedoTurnRadius);
            // Speed over radius is a turning rate; the 1 keeps the divisor above zero. With radius
            // 31.25, speed 100 and a step of 0.1 the turn is limited to 150 / 32.25 * 0.1, about
            // 0.47 radians.
            const float limit = m_fSpeed * kTorpedoTurnFactor / (needed + 1.0f) * step;
            const float change = std::clamp(Math::WrapAngle(Math::HeadingOf(d) - heading), -limit, limit);
            heading = Math::WrapAngle(heading + change);
            // Keeps the end ahead of the clock, so the shot lives on to the next step.
            m_fDuration = m_fElapsed + kTorpedoLookAhead;
            const ZhqVector3 ahead = Math::DirectionFromAngle(heading);
            const ZhqVector3 next{m_Position.x + ahead.x * step * m_fSpeed, m_Position.y + ahead.y * step * m_fSpeed,
                                  m_Position.z};
            if (Finite(next))
                m_Position = next;
        }
    }
    ZhqMatrixRow::RotationZ(m_Orientation, heading);
    SetTranslation(m_Orientation, m_Position);
}

float CombatProjectile::Progress() const
{
    if (m_fTorpedoTurnRadius > kEpsilon)
    {
        // A torpedo has no fixed planned time, so its progress is flat distance: launched 200 away
        // with 50 left gives 0.75. It can fall back when the target moves. A lost target counts as
        // arrived.
        const CombatParticipant* t = m_pScene ? m_pScene->FindParticipant(m_Target) : nullptr;
        if (!t)
            return 1.0f;
        const auto flat = [](const ZhqVector3& a, const ZhqVector3& b) { return std::hypot(a.x - b.x, a.y - b.y); };
        const float left = flat(t->m_Position, m_Position);
        const float whole = std::max(flat(t->m_Position, m_LaunchPos), kEpsilon);
        return std::clamp(1.0f - left / whole, 0.0f, 1.0f);
    }
    return std::clamp(m_fElapsed / std::max(m_fDuration, kEpsilon), 0.0f, 1.0f);
}

bool CombatProjectile::CheckImpact(float time, float step)
{
    (void)time;
    (void)step;
    // The hit is dealt once; later calls only report that it has landed.
    if (m_bImpacted)
        return true;
    // A ratio at or below the epsilon leaves only the end of the flight. With ratio 0.8 and a
    // planned time of 2, a ballistic shot lands at 1.6 on its clock.
    const bool atRatio = m_fImpactRatio > kEpsilon && Progress() >= m_fImpactRatio;
    const bool atEnd = !(m_fDuration > m_fElapsed + kEpsilon);
    if (!atRatio && !atEnd)
        return false;
    // Set whether or not both participants are found, so a shot whose target has gone still
    // finishes.
    m_bImpacted = true;
    CombatParticipant* s = m_pScene ? m_pScene->FindParticipant(m_Source) : nullptr;
    CombatParticipant* t = m_pScene ? m_pScene->FindParticipant(m_Target) : nullptr;
    // If the shooter, the target or the shooter's side is missing, neither damage nor effect
    // follows.
    if (s && t && s->OwnSide())
    {
        // Copied first because Withdraw sets the member to 0. A shot with no damage registered
        // skips the hit but still plays its impact.
        const int32_t pending = m_nPendingDamage;
        if (pending > 0)
        {
            // The hit is this projectile's: its registration goes before the damage lands.
            Withdraw();
            ApplyHit(s, t, static_cast<uint32_t>(pending));
            s->Retarget(m_Target, m_fRetargetRadius, 0.0f);
        }
        PlayImpact(t);
    }
    // Does nothing after a hit; it clears the registration on the paths where no hit was dealt.
    Withdraw();
    return true;
}

void CombatProjectile::PlayImpact(const CombatParticipant* target)
{
    auto* effects = static_cast<Graphics::VisualEffectSystem*>(m_pEffects);
    if (!effects || m_nImpactElement == 0 || m_nImpactCollection == 0 || !target)
        return;
    // A copy, so placing the effect leaves the shot's orientation alone. The effect faces along
    // the flight unless it is aligned with the world.
    ZhqMatrixRow transform = m_Orientation;
    if (m_bAlignImpactWithWorld)
        ZhqMatrixRow::SetIdentity(transform);
    // On the ground under the target, in the variant of the terrain under the shot; or on the
    // target's material where the shot is.
    const bool terrain = Graphics::EffectCollectionClass(m_nImpactCollection) == kTerrainClass;
    const ZhqVector3 at = terrain ? target->m_Position : m_Position;
    ZhqVector3 wrapped;
    AppSimulation::SimUnitSystem::WrapPosition(wrapped, at);
    if (!Finite(wrapped))
        return;
    SetTranslation(transform, wrapped);
    // The terrain is sampled under the shot itself, at its unwrapped position, even though the
    // effect is placed at the target.
    const float under[3] = {m_Position.x, m_Position.y, m_Position.z};
    const uint32_t variant = terrain ? effects->GetTerrainHashAt(under) : target->m_Movement.materialTag;
    effects->PlayImpactVFXAnonymous(m_nImpactElement, &transform.mRow0.x, m_nImpactCollection, variant, 1.0f, true);
    Platform::LogLinePrintf(u"Combat.log", " Combat %u shot %d of side %d: impact %08x of %08x, variant %08x sent\r\n",
                            m_pScene ? m_pScene->m_nId : 0u, m_Id.serial, m_Id.side, m_nImpactElement,
                            m_nImpactCollection, variant);
}

Graphics::VFXKey CombatProjectile::ModelKey() const
{
    Graphics::VFXKey key;
    key.owner = m_ModelKey[0];
    key.id = static_cast<uint32_t>(m_ModelKey[1] >> 32);
    key.slots = static_cast<uint32_t>(m_ModelKey[1]);
    return key;
}

void CombatProjectile::UpdateVisual()
{
    // The pointer is still set when CheckImpact plays the impact, because this runs after it in
    // the same step.
    auto* effects = static_cast<Graphics::VisualEffectSystem*>(m_pEffects);
    if (!effects)
        return;
    // After the impact the shot's model goes and the projectile lets go of the system.
    if (m_bImpacted)
    {
        effects->RemoveProjectileModel(CombatWorker(), ModelKey());
        // With the pointer gone, later updates and the destructor do not remove the model a second
        // time.
        m_pEffects = nullptr;
        return;
    }
    ZhqMatrixRow placed = m_Orientation;
    SetTranslation(placed, m_Position);
    // The model is found by the key built in Launch, so m_ModelKey must not change while the model
    // is shown.
    effects->MoveProjectileModel(CombatWorker(), ModelKey(), m_nModelIndex, &placed.mRow0.x,
                                 CombatTuning::g_ProjectileModelScale);
}
} // namespace Simulation
