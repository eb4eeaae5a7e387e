#pragma once
// The message log's lines for whole messages: the description a message gives of itself,
// made safe to write, and the "Net RECV" line of a message the session took in.
#include <cstddef>

class FNetMessage;

namespace NetLog
{
inline constexpr size_t kDescriptionCapacity = 512;

// The message's own description, cut to the buffer (empty when it does not fit), with every
// control byte shown as '?': a peer's text never breaks the line or forges another.
void DescribeMessage(const FNetMessage& message, char* buffer, size_t capacity);

// " Net RECV (player): size=n: [chunks=n: ]description" while message logging is on and the
// message does not ask to stay out of the log; bounded like the other lines a peer can repeat.
void LogReceived(const FNetMessage& message);
} // namespace NetLog
