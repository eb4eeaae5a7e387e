#pragma once
// Log lines a remote peer can repeat at will (a flood of bad packets or connects). Each kind
// writes its first few lines; while more keep coming it writes one count per interval
// instead, so a flood of any length adds a bounded number of lines. The allowance comes
// back after an interval with nothing held back. Main thread only.
#include <cstddef>
#include <cstdint>

namespace NetLog
{
enum class Repeated : uint8_t
{
    EarlyPacket,      // a packet before the link's join record
    RefusedLink,      // a connect while too many links wait for their join record
    SilentLink,       // a link closed without a join record
    SecondRecord,     // a link closed for a second join record
    MalformedRecord,  // a link closed for a malformed join record
    RefusedJoin,      // a join the application or a full session refused
    OversizedMessage, // a link closed for more than a message may hold
    ClosedLink,       // a link closed
    BadMessage,       // "Bad Message!" (message log)
    UnknownMessage,   // a message id no factory knows (message log)
    MalformedAnswer,  // a LAN discovery answer that does not parse
    ReceivedMessage,  // "Net RECV" of a message the session took in (message log)
    Count
};

inline constexpr size_t kRepeatedFirstLines = 5;
// Accepted messages are the normal traffic of a game: a wider allowance keeps the log of a
// game readable while still bounding what a flooding peer can add.
inline constexpr size_t kReceivedFirstLines = 200;
inline constexpr double kRepeatedIntervalSeconds = 10.0;

// Writes the line (to the log of its kind) unless its kind is over its allowance.
void Repeating(Repeated kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes the count of every kind whose interval has ended with lines held back; every
// service loop calls it.
void FlushRepeated(double now);
// Lines of the kind asked for in its current interval, written or held back.
size_t CountRepeated(Repeated kind);
// Forgets every interval (tests).
void ResetRepeated();
} // namespace NetLog
