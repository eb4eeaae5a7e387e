/*
 * Writes turn plus offset into a message and uses up one sequence number per call.
 */
#include "Netlace/FNetMessageSync.h"

#include "Netlace/FNetMessage.h"

void FNetMessageSync::StampMessage(FNetMessage& message)
{
    message.m_iCommTurn = static_cast<int32_t>(m_uiCurrentTurn + m_uiTurnOffset);
    message.m_iSequence = m_iNextSequence++;
}
