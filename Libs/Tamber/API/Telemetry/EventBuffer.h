#pragma once
// One of the telemetry API's three event buffers: the filed events by session key and
// priority, the counters the statistics report, and the settings its configuration gives.
#include <cstdint>
#include <map>
#include <vector>

#include "Tamber/Framework/String.h"

namespace tamber {

class Container;

namespace TelemetryBuffers {

inline constexpr int32_t kBufferCount = 3;
// 2 MiB less 128 bytes: one batch stays near 2 MiB whatever the configuration says, and a
// buffer that cannot be sent holds no more.
inline constexpr int64_t kHardCapBytes = 2097024;

// Flag bits of a buffer, from its configuration.
inline constexpr uint32_t kFlushAtQueueSize = 1;
inline constexpr uint32_t kFlushAtQueueMemSize = 2;
inline constexpr uint32_t kFlushPeriodically = 4;
inline constexpr uint32_t kPriorityFlush = 8;

// One filed event: the wrapper record (owned by the buffer) and its size estimate.
struct PriorityEvent {
    int64_t m_priority = 0;
    Container* m_event = nullptr;
    int64_t m_size = 0;
};

// Smaller priority values are more important; the map keeps them in ascending order, so the
// least important events are at its end.
using PriorityQueue = std::map<int64_t, std::vector<PriorityEvent>>;

struct EventBuffer {
    std::map<string, PriorityQueue> m_queue;
    int64_t m_queuedBytes = 0;
    int64_t m_queuedCount = 0;
    uint64_t m_statsTimerMs = 0;
    uint64_t m_flushTimerMs = 0;
    uint64_t m_retryTimerMs = 0;
    Container* m_pendingRequest = nullptr;
    int64_t m_retryCount = 0;
    uint32_t m_maxInQueue = 0;
    int64_t m_totalEvents = 0;
    int64_t m_filteredEvents = 0;
    int64_t m_droppedEvents = 0;
    int64_t m_sentEvents = 0;
    uint32_t m_flags = 0;
    int64_t m_flushAtQueueSize = 512;
    int64_t m_maxBufferBytes = 1024;
    int64_t m_flushAtQueueMemSizeBytes = 10240;
    int64_t m_flushPeriodicallyIntervalSeconds = 120;
    int64_t m_periodicEventIntervalSeconds = 120;
    int64_t m_flushDelayOnErrors = 0;
    int64_t m_flushSizeOnError = 0;
    int64_t m_flushRetryCount = 1;
    string m_name;
    string m_configDefId;
    string m_type;
    int64_t m_maxFlushBufferSize = 1024;
    uint32_t m_eventsSinceFlush = 0;

    EventBuffer() = default;
    ~EventBuffer();
    EventBuffer(const EventBuffer&) = delete;
    EventBuffer& operator=(const EventBuffer&) = delete;

    // Deletes every filed wrapper and empties the queue; the counters stay.
    void clearQueue();
};

// The size estimate of a container tree: its nodes, keys and payloads, without serialising.
int64_t memorySize(const Container& container);

} // namespace TelemetryBuffers
} // namespace tamber
