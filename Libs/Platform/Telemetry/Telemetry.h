#pragma once
// Process-wide telemetry: the session hash and the front through which any code queues an
// event record. The queue itself belongs to the telemetry event system, which start-up
// installs here by an explicit call; until then (and after it is removed) queueing fails.
#include "Platform/Telemetry/EventRecord.h"

namespace Telemetry
{
void SetSessionHash(uint64_t hash);
uint64_t GetSessionHash();

// Copies the whole record into the installed queue; the caller may reuse its own at once.
// False when no queue is installed or the queue has no room.
bool QueueEvent(const EventRecord& record);

// The queue's push. Calls are serialised by the front's push lock.
using PushFunction = bool (*)(const EventRecord& record);
// Installs (or, with null, removes) the queue; returns the one installed before.
PushFunction InstallQueue(PushFunction push);
} // namespace Telemetry

extern "C" __attribute__((visibility("default"))) uint64_t EXP_GetTelemetrySessionHash();
