// The simulation's serial events; a full queue drops the post.
#include "App/Simulation/SimUnitSystem.h"

#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_Serial.h"

#include <cstring>

namespace AppSimulation::SimUnitSystem
{
void PostPositionChanged(uint64_t unitKey, const ZhqVector3& position, bool moving, bool complete)
{
    if (auto post = Events::Queue<SerialEvent::UnitSimPositionChanged>())
    {
        // The key's bytes are the reference's: owner, type, id.
        static_assert(sizeof(post->m_Unit) == sizeof(unitKey));
        // The reference is a type of its own, so the key is copied bytewise rather than read
        // through a cast pointer; the assertion above keeps the copy from running past either
        // object.
        std::memcpy(&post->m_Unit, &unitKey, sizeof unitKey);
        post->m_fX = position.x;
        post->m_fY = position.y;
        post->m_fZ = position.z;
        // Flag A carries moving and flag B complete; a listener has to read them in that order.
        post->m_bFlagA = moving ? 1 : 0;
        post->m_bFlagB = complete ? 1 : 0;
    }
}

void PostImprovementChanged(int32_t x, int32_t y, int32_t value)
{
    if (auto post = Events::Queue<SerialEvent::UnitSimImprovementChanged>())
    {
        // The plot travels as separate x and y here, not as the packed key that MakePlotKey
        // builds.
        post->m_iX = x;
        post->m_iY = y;
        post->m_iValue = value;
    }
}

void PostCombatVisibilityChanged(int32_t x, int32_t y, float value)
{
    if (auto post = Events::Queue<SerialEvent::CombatVisibiltyChanged>())
    {
        post->m_iX = x;
        post->m_iY = y;
        post->m_fVisibility = value;
    }
}
} // namespace AppSimulation::SimUnitSystem
