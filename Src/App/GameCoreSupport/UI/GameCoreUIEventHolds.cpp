// The game-core UI manager's holds on game-core event records. Every decrement goes through
// the events core's release, which stops at 0: a second release of one hold never makes a
// count negative (a record with a negative count would never be delivered).
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"

#include <algorithm>
#include <atomic>

#include "Events/EventSystem_GameCore.h"
#include "Events/Queues/GameCoreEventQueue.h"

namespace App
{
void GameCoreUIManager::ReferenceEvent(uint32_t sequence)
{
    GameCoreEventKey* key = GameCoreEventQueue::FindBySequence(&g_EventSystemGameCore.m_Queue, sequence);
    if (!key)
        return;
    std::atomic_ref<int32_t>(key->m_iHoldCount).fetch_add(1, std::memory_order_acq_rel);
    m_ReferencedEvents.push_back(sequence);
}

void GameCoreUIManager::ReleaseEvent(uint32_t sequence)
{
    auto found = std::find(m_ReferencedEvents.begin(), m_ReferencedEvents.end(), sequence);
    if (found != m_ReferencedEvents.end())
    {
        *found = m_ReferencedEvents.back();
        m_ReferencedEvents.pop_back();
        Events::ReleaseGameCoreEvent(sequence);
    }
    if (sequence == m_uPauseEventId)
        m_uPauseEventId = 0;
}

void GameCoreUIManager::ReleaseAllEvents()
{
    for (uint32_t sequence : m_ReferencedEvents)
        Events::ReleaseGameCoreEvent(sequence);
    m_ReferencedEvents.clear();
    m_uPauseEventId = 0;
}

void GameCoreUIManager::SetPauseEvent(uint32_t sequence)
{
    if (sequence == m_uPauseEventId)
        return;
    if (m_uPauseEventId != 0)
        ReleaseEvent(m_uPauseEventId);
    if (sequence != 0)
    {
        ReferenceEvent(sequence);
        m_uPauseEventId = sequence;
    }
}

void GameCoreUIManager::ReleasePauseEvent()
{
    if (m_uPauseEventId != 0)
        ReleaseEvent(m_uPauseEventId);
}
} // namespace App
