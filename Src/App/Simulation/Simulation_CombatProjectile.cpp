#include "App/Simulation/Simulation_CombatProjectile.h"

namespace Simulation
{
namespace
{
constexpr ZhqMatrixRow kZeroMatrix{ZhqVector4(0, 0, 0, 0), ZhqVector4(0, 0, 0, 0), ZhqVector4(0, 0, 0, 0),
                                   ZhqVector4(0, 0, 0, 0)};
} // namespace

CombatProjectile::CombatProjectile(CombatScene* scene, const ProjectileId& id)
    : m_pScene(scene), m_Id(id), m_Orientation(kZeroMatrix), m_LaunchTransform(kZeroMatrix)
{
}

CombatProjectile::~CombatProjectile()
{
    Withdraw();
}

void CombatProjectile::Withdraw()
{
    // Without a scene nothing was registered, and the amount stays as it is.
    if (m_nPendingDamage == 0 || !m_pScene)
        return;
    // A target that has gone simply drops the registration.
    if (CombatParticipant* target = m_pScene->FindParticipant(m_Target))
        target->m_nIncomingDamage -= m_nPendingDamage;
    m_nPendingDamage = 0;
}

void CombatProjectile::SetPendingDamage(int32_t amount)
{
    Withdraw();
    if (amount == 0 || !m_pScene)
        return;
    if (CombatParticipant* target = m_pScene->FindParticipant(m_Target))
    {
        target->m_nIncomingDamage += amount;
        m_nPendingDamage = amount;
    }
}
} // namespace Simulation
