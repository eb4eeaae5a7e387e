#pragma once
// The movie event system: one event, MovieEvent::ClipFinished, raised by the movie tick on
// the main thread when a movie has played to its end. Its registration lock is
// Platform::Mutex::GetMovieEventLock.
#include <cstdint>

#include "Events/Core/EventSystem.h"
#include "Events/Core/EventTemplate.h"
#include "Events/Core/ListenerList.h"

namespace Movie
{
struct Handle;
}

namespace Platform
{
namespace Mutex
{
// Created on first use, thread-safely.
uint32_t& GetMovieEventLock();
} // namespace Mutex
} // namespace Platform

struct EventSystem_Movie : Events::EventSystem<4, uint32_t, Events::NoExtraMembers>
{
    // Registers the event once; later calls do nothing.
    static void RegisterEvents();
    // Removes the first matching listener of the event (number); nothing when not found.
    static void RemoveListener(uint32_t number, Events::ListenerDelegate listener);
};

namespace Events
{
struct MovieSystem
{
    static EventSystem_Movie& Get();
    static uint32_t& RegistrationLock() { return Platform::Mutex::GetMovieEventLock(); }
};
} // namespace Events

namespace MovieEvent
{
struct ClipFinishedData
{
    Movie::Handle* m_pMovie;
};

struct ClipFinished : ::Events::EventTemplate<::Events::MovieSystem, 1, 128, ClipFinishedData>
{
    static constexpr const char* kName = "MovieEvent::ClipFinished";
};
} // namespace MovieEvent
