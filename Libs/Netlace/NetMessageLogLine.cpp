/*
 * Turns a whole message into one printable log line. LogReceived has DescribeMessage fill a stack
 * buffer from the message's own ToString, then passes the text on to Repeating, which applies the
 * ReceivedMessage allowance.
 */
#include "Netlace/NetMessageLogLine.h"

#include "Netlace/FNetMessage.h"
#include "Netlace/NetLog.h"
#include "Netlace/NetLogRepeated.h"

namespace NetLog
{
void DescribeMessage(const FNetMessage& message, char* buffer, size_t capacity)
{
    if (capacity == 0)
        return;
    if (message.ToString(buffer, static_cast<uint32_t>(capacity)) < 0)
        buffer[0] = '\0';
    // Ends the text inside the buffer whatever ToString wrote, so the scan below cannot run past
    // it.
    buffer[capacity - 1] = '\0';
    for (char* at = buffer; *at; ++at)
        if (static_cast<unsigned char>(*at) < 0x20 || *at == 0x7F)
            *at = '?';
}

void LogReceived(const FNetMessage& message)
{
    // Tested first, so a message that will not be logged costs no formatting.
    if (!IsMessageLogging() || (message.m_uiFlags & kNetFlagNoLog))
        return;
    char description[kDescriptionCapacity];
    DescribeMessage(message, description, sizeof description);
    if (message.m_uiNumChunks > 1)
        Repeating(Repeated::ReceivedMessage, " Net RECV (%d): size=%d: chunks=%u: %s\r\n", message.m_iSenderID,
                  message.m_iSize, message.m_uiNumChunks, description);
    else
        Repeating(Repeated::ReceivedMessage, " Net RECV (%d): size=%d: %s\r\n", message.m_iSenderID, message.m_iSize,
                  description);
}
} // namespace NetLog
