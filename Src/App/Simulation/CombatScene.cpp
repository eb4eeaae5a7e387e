/*
 * Keeps one list of participants for each side slot, appends to it and finds entries again by the
 * side and index of a reference.
 */
#include "App/Simulation/CombatScene.h"

namespace Simulation
{
CombatParticipant* CombatScene::FindParticipant(const ParticipantRef& ref)
{
    const uint32_t side = static_cast<uint32_t>(ref.side);
    const uint32_t index = static_cast<uint32_t>(ref.index);
    if (side >= kSideCount || index >= m_Sides[side].size())
        return nullptr;
    return &m_Sides[side][index];
}

ParticipantRef CombatScene::AddParticipant(uint32_t side, GameCore::ComponentRef unit)
{
    if (side >= kSideCount)
        return ParticipantRef{};
    ParticipantRef ref;
    ref.unit = unit;
    ref.side = static_cast<int32_t>(side);
    // The size before the append is the position the participant is about to take: the third one
    // added gets index 2.
    ref.index = static_cast<int32_t>(m_Sides[side].size());
    ref.member = 0;
    CombatParticipant participant;
    participant.m_Ref = ref;
    m_Sides[side].push_back(participant);
    return ref;
}
} // namespace Simulation
