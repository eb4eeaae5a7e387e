#pragma once
// Where the framework and discovery hand their telemetry events: the telemetry API publishes
// itself here while it exists.
#include <cstdint>

#include "Tamber/Framework/PublishedFace.h"
#include "Tamber/Framework/String.h"

namespace tamber {

class Container;

class TelemetrySink : public PublishedFace<TelemetrySink> {
public:
    // Takes the event over.
    virtual int32_t QueueEvent(Container* event, uint32_t flags, int32_t requestId, const string* sessionId) = 0;
    // An event of the SDK itself, queued with the SDK's own call flags: -103 for null; without
    // telemetry the event is destroyed and the answer is an uninitialised API's, -111.
    static int32_t queueInternalEvent(Container* event);

protected:
    ~TelemetrySink() = default;
};

} // namespace tamber
