#pragma once
// The SDK-wide logging switches and the transfer-failure count. The session API owns them and
// publishes them while it exists; the logger, the asserter, the transport and discovery below it
// read and set them here. Every thread that logs or sends reads them, so they are atomics.
#include <atomic>
#include <cstdint>

#include "Tamber/Framework/PublishedFace.h"

namespace tamber {

class SessionSwitches : public PublishedFace<SessionSwitches> {
public:
    std::atomic<bool> sessionHeartbeatsOn{true};
    // 1 = on: the logger writes lines other than "always" ones only then.
    std::atomic<int32_t> debugMode{0};
    // 1 = on: the transport writes its trace to "rest.log" (with debug mode on).
    std::atomic<int32_t> restLogToFile{0};
    bool debugModeMax = true;
    // Failed transfers and heartbeats since the last success; read by any thread.
    std::atomic<int32_t> heartbeatErrorCount{0};

    virtual bool setDebugMode(uint64_t value) = 0;
    virtual bool setRestLogToFileMode(uint64_t value) = 0;
    virtual void setLoggingLockdown(bool locked) = 0;
    // A failed transfer: counted, and the session goes offline at its limit.
    virtual uint32_t IncrementHeartbeatErrorCount() = 0;
    void ResetHeartbeatErrorCount() { heartbeatErrorCount = 0; }

protected:
    ~SessionSwitches() = default;
};

} // namespace tamber
