#include "App/Tuner/TunerErrorCapture.h"

#include <cstdio>

TunerErrorCapture::TunerErrorCapture()
{
    m_Previous = LuaSystem::SetErrorSink({this, &TunerErrorCapture::OnError});
}

TunerErrorCapture::~TunerErrorCapture()
{
    LuaSystem::RestoreErrorSink(m_Previous);
}

void TunerErrorCapture::OnError(void* self, const char* message)
{
    auto* capture = static_cast<TunerErrorCapture*>(self);
    capture->m_bFailed = true;
    const size_t room = sizeof capture->m_Text - capture->m_uUsed;
    if (room > 1)
    {
        const int written = std::snprintf(capture->m_Text + capture->m_uUsed, room, "%s%s", capture->m_pSeparator,
                                          message ? message : "");
        // A message that does not fit is cut off where the room ends.
        if (written > 0)
            capture->m_uUsed += size_t(written) < room ? size_t(written) : room - 1;
    }
    capture->m_pSeparator = "\n";
}
