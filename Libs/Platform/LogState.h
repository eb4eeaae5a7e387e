#pragma once
// State shared by the log sources: the log spin word guards the sink slot, the log root and
// the opening of new log files.
#include "Platform/Log.h"
#include "Platform/SpinLock.h"

namespace Platform {

extern SpinLock g_LogSpinWord;
extern LogEventCallback g_LogEventCallback;

// Both with the log spin word held.
int32_t BuildLogPathHeld(char16_t* out, const char16_t* name);
int OpenLogFileHeld(const char16_t* name, File& file);

// Hands the text to the current sink, read under the log spin word and called outside it.
void SendToLogSink(const char16_t* name, const void* text, uint32_t length);

} // namespace Platform
