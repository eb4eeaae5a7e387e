/*
 * Holds the single movie event system and its listener lock, hands them out through accessors, and
 * registers both movie events on the first request.
 */
#include "Movie/MovieEvents.h"

#include "Events/Core/Dispatch.h"

#include <mutex>

namespace
{
EventSystem_Movie g_EventSystemMovie;
std::once_flag g_registered;
} // namespace

uint32_t& Platform::Mutex::GetMovieEventLock()
{
    static uint32_t s_uLock = 0;
    return s_uLock;
}

EventSystem_Movie& Events::MovieSystem::Get()
{
    return g_EventSystemMovie;
}

EventSystem_Movie* EXP_GetMovieEventSystem()
{
    return &g_EventSystemMovie;
}

void EventSystem_Movie::RegisterEvents()
{
    std::call_once(g_registered, [] {
        // The table is prepared before the events register. Under call_once, a second thread
        // arriving meanwhile waits until both are in.
        Events::PrepareDescriptorTable(g_EventSystemMovie.Descriptors(), kSlotsPerInstance);
        Events::RegisterEvent<MovieEvent::ClipFinished>(MovieEvent::ClipFinished::kName);
        Events::RegisterEvent<MovieEvent::ClipFrame>(MovieEvent::ClipFrame::kName);
    });
}

void EventSystem_Movie::RemoveListener(uint32_t number, Events::ListenerDelegate listener)
{
    if (Events::EventDescriptor* descriptor = g_EventSystemMovie.Descriptor(number))
        Events::RemoveListener(descriptor, Platform::Mutex::GetMovieEventLock(), listener);
}
