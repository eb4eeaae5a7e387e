#pragma once
// Collects the Lua errors reported while it is alive (one command or one query run) instead
// of letting them go to the log, so they can be sent to the tool in the reply.
#include <cstddef>

#include "LuaSystem/ErrorReporting.h"

class TunerErrorCapture
{
public:
    TunerErrorCapture();
    ~TunerErrorCapture();
    TunerErrorCapture(const TunerErrorCapture&) = delete;
    TunerErrorCapture& operator=(const TunerErrorCapture&) = delete;

    bool Failed() const { return m_bFailed; }
    // The messages, one per line, cut at 2,047 characters.
    const char* Text() const { return m_Text; }

private:
    static void OnError(void* self, const char* message);

    bool m_bFailed = false;
    char m_Text[LuaSystem::kMessageCapacity] = {};
    size_t m_uUsed = 0;
    const char* m_pSeparator = "";
    LuaSystem::ErrorSink m_Previous;
};
