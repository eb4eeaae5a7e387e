/*
 * Limits how many log lines each kind of repeated event can write, with one Interval of counters
 * per kind in a shared array. Repeating opens an interval on the kind's first line and then either
 * writes or counts each further line. Roll closes an interval once its time is up and decides
 * whether a summary is due. It runs both from Repeating and from FlushRepeated, so a held count
 * still gets written after the events stop, provided FlushRepeated keeps being called.
 */
#include "Netlace/NetLogRepeated.h"

#include "Netlace/NetLog.h"
#include "Platform/Log.h"
#include "Platform/Time.h"

#include <array>
#include <cstdarg>

namespace NetLog
{
namespace
{
struct KindRow
{
    const char16_t* m_szLog;
    const char* m_szWhat; // the summary's noun: " 12 more <what> in the last 10 s"
    size_t m_uiFirstLines = kRepeatedFirstLines;
};

// Rows are found by casting Repeated to an index, so their order must follow the enum. The assert
// below catches a missing row but not two swapped ones.
constexpr KindRow kKinds[] = {
    {kConnectionLog, "packets dropped before a join record"},
    {kConnectionLog, "connections refused while links waited for their join record"},
    {kConnectionLog, "links closed without a join record"},
    {kConnectionLog, "links closed for a second join record"},
    {kConnectionLog, "links closed for a malformed join record"},
    {kConnectionLog, "joins refused"},
    {kConnectionLog, "links closed for sending more than a message may hold"},
    {kConnectionLog, "connections closed"},
    {kMessageLog, "bad messages"},
    {kMessageLog, "messages of unknown types"},
    {kConnectionLog, "malformed LAN answers ignored"},
    {kMessageLog, "received messages", kReceivedFirstLines},
};
static_assert(std::size(kKinds) == static_cast<size_t>(Repeated::Count));

struct Interval
{
    double m_fStart = 0.0;
    bool m_bOpen = false;
    bool m_bQuiet = false; // the interval after one that held lines back writes none itself
    size_t m_uiWritten = 0;
    size_t m_uiHeld = 0;
};

std::array<Interval, static_cast<size_t>(Repeated::Count)>& Intervals()
{
    static std::array<Interval, static_cast<size_t>(Repeated::Count)> intervals;
    return intervals;
}

// Ends the kind's interval when it is over: a count for what it held back, and then a
// quiet interval while the flood may go on.
void Roll(size_t kind, double now)
{
    // With 5 first lines, 12 events in one interval write 5 and hold 7. The first Roll at 10 s or
    // later logs "7 more" and opens a quiet interval, in which every line is held. If that one
    // ends with nothing held, the kind closes and its 5 lines are available again.
    Interval& interval = Intervals()[kind];
    if (!interval.m_bOpen || now - interval.m_fStart < kRepeatedIntervalSeconds)
        return;
    if (interval.m_uiHeld == 0)
    {
        interval = Interval();
        return;
    }
    Platform::LogLinePrintf(kKinds[kind].m_szLog, " %zu more %s in the last %.0f s\r\n", interval.m_uiHeld,
                            kKinds[kind].m_szWhat, now - interval.m_fStart);
    interval = Interval();
    interval.m_bOpen = interval.m_bQuiet = true;
    interval.m_fStart = now;
}
} // namespace

void Repeating(Repeated kind, const char* format, ...)
{
    const size_t index = static_cast<size_t>(kind);
    if (index >= std::size(kKinds) || (kKinds[index].m_szLog == kMessageLog && !IsMessageLogging()))
        return;
    const double now = Platform::GetSeconds();
    // Rolling comes first, so a line that arrives after the interval's end is counted in the new
    // interval and not in the summary of the old one.
    Roll(index, now);
    Interval& interval = Intervals()[index];
    if (!interval.m_bOpen)
    {
        interval.m_bOpen = true;
        interval.m_fStart = now;
    }
    if (interval.m_bQuiet || interval.m_uiWritten >= kKinds[index].m_uiFirstLines)
    {
        ++interval.m_uiHeld;
        return;
    }
    ++interval.m_uiWritten;
    va_list args;
    va_start(args, format);
    Platform::LogLinePrintfV(kKinds[index].m_szLog, format, args);
    va_end(args);
}

void FlushRepeated(double now)
{
    for (size_t kind = 0; kind < std::size(kKinds); ++kind)
        Roll(kind, now);
}

size_t CountRepeated(Repeated kind)
{
    const size_t index = static_cast<size_t>(kind);
    if (index >= std::size(kKinds))
        return 0;
    // Does not roll, so an interval that is already over still counts until Repeating or
    // FlushRepeated closes it.
    const Interval& interval = Intervals()[index];
    return interval.m_uiWritten + interval.m_uiHeld;
}

void ResetRepeated()
{
    Intervals().fill(Interval());
}
} // namespace NetLog
