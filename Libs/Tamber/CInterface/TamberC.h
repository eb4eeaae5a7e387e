#pragma once
// The publisher SDK's flat C interface. Stand-in: only the two calls the online client object
// makes exist, answering as the SDK does before Common_Init; the C-interface work grows this
// header and its two files in place.
#include <cstdint>

extern "C"
{
    // The SDK's overall status, -5 to 4; before Common_Init -5, the first out byte false and
    // the second true (each nullable).
    int32_t Common_GetConnectionMode(bool* accepted, bool* anonymous);

    constexpr int32_t TELEMETRY_FAILED_API_NOT_INITIALIZED = -15;
    // Flushes a telemetry buffer; TELEMETRY_FAILED_API_NOT_INITIALIZED before Common_Init.
    int32_t Telemetry_FlushQueue(uint32_t flags, uint32_t* requestId, uint64_t value, int32_t bufferId,
                                 const char* text);
}
