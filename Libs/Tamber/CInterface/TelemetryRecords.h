#pragma once
// The telemetry administration records of the C interface turned into request containers and
// filled back from responses. Results are C telemetry codes: 0, -7 (a record refused) or -13
// (no memory). Texts put into records come from the SDK's memory functions.
#include <cstdint>

#include "Tamber/CInterface/TamberC.h"

namespace tamber {

class Container;

namespace TelemetryRecords {

// Non-empty and lower-case hexadecimal.
bool isIdText(const char* text);
// A copy from the SDK's memory functions; null for null or when memory runs out.
char* copyText(const char* text);

int32_t toRequest(const TelemetryConfigDef& record, Container& request);
int32_t toRequest(const TelemetryEventDef& record, Container& request);
int32_t toRequest(const TelemetryEventDefGroup& record, Container& request);
int32_t toRequest(const TelemetryEventDefTemplate& record, Container& request);

// Keys that are absent leave their fields as they were.
int32_t fromResponse(Container& response, TelemetryConfigDef& record);
int32_t fromResponse(Container& response, TelemetryEventDef& record);
int32_t fromResponse(Container& response, TelemetryEventDefGroup& record);
int32_t fromResponse(Container& response, TelemetryEventDefTemplate& record);

} // namespace TelemetryRecords
} // namespace tamber
