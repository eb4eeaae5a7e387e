/*
 * Keeps the started flag and the file resolver in atomics, so other threads may read them without
 * a lock. Start traces only when the flag was clear, and Stop clears it; events are registered on
 * each Start. Tick passes on to TickFakes.
 */
#include "Movie/MovieSystem.h"

#include "Movie/MovieEvents.h"
#include "Platform/StandInTrace.h"

#include <atomic>

namespace Movie
{
void TickFakes(); // Movie.cpp

namespace
{
std::atomic<bool> g_started{false};
std::atomic<FileResolver> g_resolver{nullptr};
} // namespace

bool Start()
{
    if (!g_started.exchange(true))
        Platform::StandInTrace::Record("Movie", "Start");
    EventSystem_Movie::RegisterEvents();
    return true;
}

void Tick(uint32_t)
{
    Platform::StandInTrace::Record("Movie", "Tick");
    TickFakes();
}

void Stop()
{
    Platform::StandInTrace::Record("Movie", "Stop");
    g_started = false;
}

void SetFileResolver(FileResolver resolver)
{
    Platform::StandInTrace::Record("Movie", "SetFileResolver");
    g_resolver = resolver;
}

FileResolver GetFileResolver()
{
    return g_resolver;
}

bool IsStarted()
{
    return g_started;
}
} // namespace Movie
