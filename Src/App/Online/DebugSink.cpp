/*
 * Measures a non-empty text and hands its bytes and length to the log.
 */
#include "App/Online/DebugSink.h"

#include "App/Online/OnlineLog.h"

#include <cstring>

void DebugSink::Write(const char* text)
{
    if (text && *text)
        Platform::LogWriteN(OnlineLog::kFile, text, uint32_t(std::strlen(text)));
}
