#pragma once
// The movie event system: MovieEvent::ClipFinished, raised by Movie_Tick when a movie has
// played to its end, and MovieEvent::ClipFrame, raised on every multiple of the movie's
// frame-event interval. Its registration lock is
// Platform::Mutex::GetMovieEventLock.
#include <cstdint>

#include "Events/Core/EventSystem.h"
#include "Events/Core/EventTemplate.h"
#include "Events/Core/ListenerList.h"

namespace MovieCodec
{
struct Movie;
}
// A movie of the playback module: the decoder's movie.
using MovieHandle = MovieCodec::Movie;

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

// The movie events' system, for modules that subscribe through the program's export.
extern "C" __attribute__((visibility("default"))) EventSystem_Movie* EXP_GetMovieEventSystem();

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
    MovieHandle* m_pMovie;
};

struct ClipFinished : ::Events::EventTemplate<::Events::MovieSystem, 1, 128, ClipFinishedData>
{
    static constexpr const char* kName = "MovieEvent::ClipFinished";
};

struct ClipFrameData
{
    MovieHandle* m_pMovie;
    uint32_t m_uFrame; // 1-based
    uint32_t m_uFrameCount;
};

struct ClipFrame : ::Events::EventTemplate<::Events::MovieSystem, 2, 128, ClipFrameData>
{
    static constexpr const char* kName = "MovieEvent::ClipFrame";
};
} // namespace MovieEvent
