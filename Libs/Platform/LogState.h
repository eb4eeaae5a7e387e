#pragma once
// State shared by the log sources: the log spin word guards the sink slot, the log root and
// the opening of new log files.
#include "Platform/Log.h"
#include "Platform/SpinLock.h"

namespace Platform
{

extern SpinLock g_LogSpinWord;
extern LogEventCallback g_LogEventCallback;

// root + name as GetLogPath builds it, without taking the log spin word: the path every
// spelling of one log file comes to ("A.log", "/A.log" and "\A.log" give one path).
int32_t BuildLogPath(char16_t* out, const char16_t* name);

// Grows with every change of the log root: how recently a log file was last written.
uint32_t LogRootGeneration();

// Hands the text to the current sink, read under the log spin word and called outside it.
void SendToLogSink(const char16_t* name, const void* text, uint32_t length);

} // namespace Platform
