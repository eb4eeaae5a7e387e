#pragma once
// The counter readings that time each dispatch entry against the hitch threshold. A queue
// walk dispatches record after record with nothing of note in between, so inside a walk the
// reading that ends one dispatch also starts the next: one reading per record instead of two.
// A dispatch started from inside a listener (a nested raise) takes its own readings.
#include <atomic>
#include <cstdint>

namespace Events
{

// Marks a queue walk on the calling thread for the object's lifetime; walks may nest.
class DispatchWalk
{
public:
    DispatchWalk();
    ~DispatchWalk();
    DispatchWalk(const DispatchWalk&) = delete;
    DispatchWalk& operator=(const DispatchWalk&) = delete;

    // The walk did something between two dispatches that takes time (a log line): the next
    // dispatch reads the counter afresh.
    static void Interrupt();

private:
    bool m_bWasWalking;
    uint32_t m_uSavedDepth;
};

// The start reading of a dispatch: the previous dispatch's end when this is the walk's own
// next dispatch, else a fresh counter reading.
int64_t BeginDispatchSpan();

// Reads the end, hands it to the walk's next dispatch and, when the span reached threshold
// seconds, counts and logs it as a profiler scope of that name does.
void EndDispatchSpan(int64_t start, const char* name, double thresholdSeconds, std::atomic<uint64_t>* hitches);

} // namespace Events
