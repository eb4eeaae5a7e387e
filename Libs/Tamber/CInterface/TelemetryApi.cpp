// Stand-in of the TELEMETRY family: the state before Common_Init.
#include "Tamber/CInterface/TamberC.h"

extern "C" int32_t Telemetry_FlushQueue(uint32_t, uint32_t* requestId, uint64_t, int32_t, const char*)
{
    if (requestId)
        *requestId = 0;
    return TELEMETRY_FAILED_API_NOT_INITIALIZED;
}
