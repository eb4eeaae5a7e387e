#pragma once
// The results of telemetry intake and flush with the C interface's values and names; the C
// interface's converter walks this table.
#include <cstdint>

namespace tamber {

struct TelemetryResult {
    int32_t sdk;
    int32_t c;
    // Null when the C interface has no name for it.
    const char* name;
};

inline constexpr TelemetryResult kTelemetryResults[] = {
    {0, 0, "TELEMETRY_SUCCESS"},
    {1, 1, "TELEMETRY_SUCCESS_FLUSH"},
    {2, 2, "TELEMETRY_SUCCESS_FLUSH_FORCED"},
    {3, 3, "TELEMETRY_SUCCESS_DISCARDED"},
    {4, 4, "TELEMETRY_SUCCESS_DISABLED_BY_SERVER"},
    {5, 5, "TELEMETRY_SUCCESS_REJECTED_BY_SAMPLING"},
    {6, 7, "TELEMETRY_SUCCESS_REJECTED_BY_PRIORITY"},
    {101, 6, "TELEMETRY_POLLING_STARTED"},
    {105, 8, nullptr},
    {-1, -1, "TELEMETRY_FAILED"},
    {-2, -2, "TELEMETRY_FAILED_EMPTY_EVENT_NAME"},
    {-3, -3, "TELEMETRY_FAILED_NO_PLAYER_ID"},
    {-100, -4, "TELEMETRY_FAILED_NOT_FOUND"},
    {-101, -5, "TELEMETRY_FAILED_INTERNAL_SERVER_ERROR"},
    {-102, -6, "TELEMETRY_FAILED_INVALID_SERVER_RESPONSE"},
    {-103, -7, "TELEMETRY_FAILED_INVALID_PARAMETERS"},
    {-104, -8, "TELEMETRY_FAILED_INVALID_CREDENTIALS"},
    {-105, -9, "TELEMETRY_FAILED_INVALID_APP_ID"},
    {-106, -10, "TELEMETRY_FAILED_API_BUSY"},
    {-107, -11, "TELEMETRY_FAILED_APP_BLOCKED"},
    {-108, -12, "TELEMETRY_FAILED_NOT_LOGGED_IN"},
    {-109, -13, "TELEMETRY_FAILED_OUT_OF_MEMORY"},
    {-110, -14, "TELEMETRY_FAILED_OFFLINE"},
    {-111, -15, "TELEMETRY_FAILED_API_NOT_INITIALIZED"},
    {-112, -16, "TELEMETRY_FAILED_INVALID_CONTEXT"},
    {-113, -17, "TELEMETRY_FAILED_AT_CAPACITY"},
    {-114, -18, "TELEMETRY_FAILED_WHITELIST"},
};

} // namespace tamber
