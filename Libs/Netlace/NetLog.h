#pragma once
// The two network logs. Message lines are written only while the message-logging switch
// is on; connection lines always. Texts start with a blank and end with CR LF.
#include <cstdarg>

namespace NetLog
{
inline constexpr char16_t kMessageLog[] = u"net_message_debug.log";
inline constexpr char16_t kConnectionLog[] = u"net_connection_debug.log";

bool IsMessageLogging();
void SetMessageLogging(bool enabled);

void Message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Connection(const char* format, ...) __attribute__((format(printf, 1, 2)));
} // namespace NetLog
