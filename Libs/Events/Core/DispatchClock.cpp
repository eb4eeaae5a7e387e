/*
 * Times dispatches, sharing one counter reading between neighbours in a queue walk.
 * EndDispatchSpan leaves its reading in thread-local state, so no lock is needed, and
 * BeginDispatchSpan uses it at most once. DispatchWalk saves and restores the walk mark and depth.
 */
#include "Events/Core/DispatchClock.h"

#include "Platform/ProfileSpan.h"
#include "Platform/Time.h"

namespace Events
{

namespace
{

struct ClockState
{
    int64_t handoff = 0;
    bool hasHandoff = false;
    bool walking = false;
    uint32_t depth = 0; // dispatches running on this thread since the walk began
};

thread_local ClockState t_Clock;

} // namespace

DispatchWalk::DispatchWalk() : m_bWasWalking(t_Clock.walking), m_uSavedDepth(t_Clock.depth)
{
    t_Clock.walking = true;
    // A walk started inside a listener counts its own dispatches from zero, or they would look
    // nested.
    t_Clock.depth = 0;
    t_Clock.hasHandoff = false;
}

DispatchWalk::~DispatchWalk()
{
    t_Clock.walking = m_bWasWalking;
    t_Clock.depth = m_uSavedDepth;
    // The enclosing walk's last reading is older than this walk.
    t_Clock.hasHandoff = false;
}

void DispatchWalk::Interrupt()
{
    t_Clock.hasHandoff = false;
}

int64_t BeginDispatchSpan()
{
    ClockState& clock = t_Clock;
    // If A ends at 1000 and B at 1400 in one walk, B starts at 1000 and lasts 400. A raise from
    // inside a listener finds depth 1 and reads the counter.
    const bool handedOn = clock.hasHandoff && clock.walking && clock.depth == 0;
    clock.hasHandoff = false;
    ++clock.depth;
    return handedOn ? clock.handoff : Platform::GetCounter();
}

void EndDispatchSpan(int64_t start, const char* name, double thresholdSeconds, std::atomic<uint64_t>* hitches)
{
    const int64_t end = Platform::GetCounter();
    ClockState& clock = t_Clock;
    if (clock.depth > 0)
        --clock.depth;
    if (clock.walking && clock.depth == 0)
    {
        clock.handoff = end;
        clock.hasHandoff = true;
    }
    const int64_t elapsed = end - start;
    if (static_cast<double>(elapsed) * Platform::GetCounterPeriod() >= thresholdSeconds)
        Platform::ReportProfileSpan(name, elapsed, thresholdSeconds, hitches);
}

} // namespace Events
