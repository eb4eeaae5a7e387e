#pragma once
// Stand-in: the telemetry API as far as assertions use it. Queued events are kept in order
// for whoever reads them; the event queue and its buffers come with the full API.
#include <cstdint>

#include "Tamber/Framework/CriticalSection.h"
#include "Tamber/Framework/Vector.h"

namespace tamber {

class Container;

class Telemetry {
public:
    struct QueuedEvent {
        Container* event = nullptr;
        uint32_t flags = 0;
        int32_t requestId = 0;
    };

    Telemetry() = default;
    ~Telemetry();
    Telemetry(const Telemetry&) = delete;
    Telemetry& operator=(const Telemetry&) = delete;

    // Takes the event over; 0 when it was queued.
    int32_t QueueEvent(Container* event, uint32_t flags, int32_t requestId, const char* category);

    // Events the SDK sends for itself: -103 for no event, -111 while the telemetry API is
    // not added (it never is until that API is built). The event is taken over either way.
    static int32_t queueInternalEvent(Container* event);

    uint64_t queuedCount();
    // The i-th queued event (still owned by the queue); null past the end.
    const Container* queuedEvent(uint64_t index, int32_t* requestId = nullptr);
    void clearQueue();

    // The two queueing switches the core API's debug options set.
    bool queueingDisabled = false;
    bool logTelemetryEventQueueing = false;

private:
    CriticalSection lock;
    vector<QueuedEvent> queued;
};

} // namespace tamber
