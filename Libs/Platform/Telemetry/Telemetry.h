#pragma once
// Process-wide telemetry: the session hash and the queue of event records. For now the
// queue keeps the most recent records in memory, where tests read them back.
#include "Platform/Telemetry/EventRecord.h"

#include <vector>

namespace Telemetry
{
void SetSessionHash(uint64_t hash);
uint64_t GetSessionHash();
// Copies the record; the caller may reuse its own at once. True when queued.
bool QueueEvent(const EventRecord& record);
// The last records queued (at most kRecentCapacity), oldest first.
constexpr size_t kRecentCapacity = 256;
std::vector<EventRecord> GetRecentEvents();
void ClearRecentEvents();
} // namespace Telemetry

extern "C" __attribute__((visibility("default"))) uint64_t EXP_GetTelemetrySessionHash();
