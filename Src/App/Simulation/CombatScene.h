#pragma once
// Stand-in for the staged combat scene: five sides of participants, each with the damage it
// has taken and the damage registered against it, found by participant reference. Only what
// combat projectiles use; replaced by the combat visualisation's scene and participants.
#include "GameCore/Records.h"

#include <cstdint>
#include <vector>

namespace Simulation
{
// One participant of a scene: its sim unit's component id, its side slot (0 to 4), its index
// within the side (-1: the unit as a whole) and its member index within the unit.
struct ParticipantRef
{
    GameCore::ComponentRef unit{-1, 0, -1};
    int32_t side = 0;
    int32_t index = -1;
    int32_t member = 0;

    bool operator==(const ParticipantRef& other) const
    {
        return unit.playerId == other.unit.playerId && unit.type == other.unit.type && unit.id == other.unit.id &&
               side == other.side && index == other.index && member == other.member;
    }
};
static_assert(sizeof(ParticipantRef) == 20, "participant reference is 20 bytes");

struct CombatParticipant
{
    ParticipantRef m_Ref;
    // Damage taken, 0 to 100.
    int32_t m_nHealth = 0;
    // Damage that attackers and projectiles have registered and not yet landed.
    int32_t m_nIncomingDamage = 0;
};

class CombatScene
{
public:
    static constexpr uint32_t kSideCount = 5;

    // Null for a side slot of 5 or more, or an index at or beyond the side's count (both read
    // unsigned, so -1 finds nothing).
    CombatParticipant* FindParticipant(const ParticipantRef& ref);

    // Stand-in set-up: appends a participant to a side and returns its reference. Pointers
    // from FindParticipant stay valid until the side grows.
    ParticipantRef AddParticipant(uint32_t side, GameCore::ComponentRef unit);

private:
    std::vector<CombatParticipant> m_Sides[kSideCount];
};
} // namespace Simulation
