#pragma once
// Stand-in: the telemetry API as far as assertions and the C interface use it. Queued events
// and flush requests are kept in order for whoever reads them, and flushes answer what the
// caller scripted; the event queue, its buffers and the administration come with the full API.
#include <cstdint>

#include "Tamber/Framework/CriticalSection.h"
#include "Tamber/Framework/String.h"
#include "Tamber/Framework/Vector.h"

namespace tamber {

class Container;

class Telemetry {
public:
    struct QueuedEvent {
        Container* event = nullptr;
        uint32_t flags = 0;
        int32_t requestId = 0;
        string category;
    };
    struct FlushRequest {
        uint32_t flags = 0;
        int32_t requestId = 0;
        uint64_t value = 0;
        int32_t bufferId = 0;
        string text;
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

    // Recorded, then answered with flushAnswer: -111 (the API not added) until the full API
    // exists. Buffer -5 stands for all three event buffers.
    int32_t FlushQueue(uint32_t flags, int32_t requestId, uint64_t value, int32_t bufferId, const char* text);
    uint64_t flushCount();
    // The last flush request; false when none came.
    bool lastFlush(FlushRequest& out);
    void clearFlushes();
    int32_t flushAnswer = -111;

    // The administration operations: each sends one request and waits for its response.
    // Stand-in: records the call (a copy of the request, or the id) and answers
    // adminResponse and adminAnswer as the caller scripted them.
    enum class Admin : int32_t {
        CreateConfig, DeleteConfig, FindConfigs, GetConfig, UpdateConfig,
        CreateEventDef, DeleteEventDef, FindEventDefs, GetEventDef, UpdateEventDef,
        CreateEventGroup, DeleteEventGroup, FindEventGroups, GetEventGroup, UpdateEventGroup,
        CreateEventDefTemplate, DeleteEventDefTemplate, FindEventDefTemplates, GetEventDefTemplate,
        UpdateEventDefTemplate, GenerateConfig, None
    };
    int32_t administer(Admin operation, const Container* request, const char* id, Container& response,
                       int32_t requestId);
    uint64_t adminCalls = 0;
    Admin lastAdmin = Admin::None;
    int32_t lastAdminRequestId = 0;
    string lastAdminId;
    // Null until a request came.
    Container* lastAdminRequest = nullptr;
    Container* adminResponse = nullptr;
    int32_t adminAnswer = 0;
    void clearAdmin();

    // The server configuration (a copy) and the application id administration requests send.
    bool setServerConfig(const Container& config);
    Container* serverConfig = nullptr;
    string adminAppPublicId;

    // The configuration version the events carry.
    string configVersion;

    uint64_t queuedCount();
    // The i-th queued event (still owned by the queue); null past the end.
    const Container* queuedEvent(uint64_t index, int32_t* requestId = nullptr, uint32_t* flags = nullptr,
                                 string* category = nullptr);
    void clearQueue();

    // The two queueing switches the core API's debug options set.
    bool queueingDisabled = false;
    bool logTelemetryEventQueueing = false;

private:
    CriticalSection lock;
    vector<QueuedEvent> queued;
    uint64_t flushes = 0;
    FlushRequest lastRequest;
};

} // namespace tamber
