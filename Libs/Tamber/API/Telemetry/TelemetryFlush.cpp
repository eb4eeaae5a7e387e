// Stand-in: sending the buffers comes with delivery. A flush is recorded and answers -1 (-111
// while the API is not usable); the events stay filed.
#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/Framework/APIManager.h"

namespace tamber {

bool Telemetry::_shouldFlush(EventBuffer&)
{
    return false;
}

int32_t Telemetry::FlushQueue(uint32_t flags, int32_t requestId, Completion, int64_t bufferId,
                              const string* sessionKey)
{
    ScopedLock hold(m_lock);
    ++m_flushes;
    m_lastFlush.flags = flags;
    m_lastFlush.requestId = requestId;
    m_lastFlush.bufferId = bufferId;
    m_lastFlush.text = sessionKey != nullptr ? *sessionKey : string("");
    return APIManager::GetInstance().isApiRegistered(TAMBER_API_Telemetry) ? -1 : -111;
}

uint64_t Telemetry::flushCount()
{
    ScopedLock hold(m_lock);
    return m_flushes;
}

bool Telemetry::lastFlush(FlushRequest& out)
{
    ScopedLock hold(m_lock);
    if (m_flushes == 0)
        return false;
    out = m_lastFlush;
    return true;
}

void Telemetry::clearFlushes()
{
    ScopedLock hold(m_lock);
    m_flushes = 0;
    m_lastFlush = FlushRequest{};
}

} // namespace tamber
