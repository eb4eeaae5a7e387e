/*
 * Tears down the event systems at program end, destroying each descriptor table before freeing
 * that system's queue storage, where it is released here.
 */
#include "Events/Events_Base.h"

#include "Events/EventSystem_GameCore.h"

namespace Events
{

void DestroySystems()
{
    DestroyDescriptorTable(g_EventSystemSequencer.Descriptors(), EventSystem_Sequence::kSlotsPerInstance);
    g_EventSystemSequencer.m_Queue.Release();
    g_EventSystemSequencer.m_Extra.m_Replay.Release();
    DestroyDescriptorTable(g_EventSystemNonSerial.Descriptors(), EventSystem_NonSerial::kSlotsPerInstance);
    g_EventSystemNonSerial.m_Queue.Release();
    DestroyDescriptorTable(g_EventSystemSerial.Descriptors(), EventSystem_Serial::kSlotsPerInstance);
    DestroyDescriptorTable(g_EventSystemLocalMachine.Descriptors(), EventSystem_LocalMachine::kSlotsPerInstance);
    DestroyDescriptorTable(g_EventSystemGameCore.Descriptors(), EventSystem_GameCore::kSlotsPerInstance);
    GameCoreEventQueue& queue = g_EventSystemGameCore.m_Queue;
    // The GameCore buffers are freed one by one under the queue lock, which keeps out posts that
    // take it.
    queue.Lock();
    queue.m_aBuffers[0].Release();
    queue.m_aBuffers[1].Release();
    // No published bytes remain once the buffers are gone.
    queue.m_uPublishedUpTo = 0;
    queue.Unlock();
}

} // namespace Events
