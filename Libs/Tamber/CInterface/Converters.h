#pragma once
// Translations between the SDK's result, enum and flag numbering and the C interface's. Each
// converter accepts an exact set of inputs; any other is logged ("ERROR: <name>: Unhandled
// type [<value>].", level 3), reported as an assertion and answered with the converter's
// fallback.
#include <cstdint>

namespace tamber {

void ReportUnhandledType(const char* converterName, int32_t value);

// Results, SDK to C.
int32_t ConvertCPPDispatchResultToCAPI(int32_t value);
int32_t ConvertCPPCommonResultToCAPI(int32_t value);
int32_t ConvertCPPSessionResultToCAPI(int32_t value);
int32_t ConvertCPPLegalResultToCAPI(int32_t value);
int32_t ConvertCPPStorageResultToCAPI(int32_t value);
int32_t ConvertCPPApplicationResultToCAPI(int32_t value);
int32_t ConvertCPPPlayerResultToCAPI(int32_t value);
int32_t ConvertCPPNewsResultToCAPI(int32_t value);
int32_t ConvertCPPPlayerStatsResultToCAPI(int32_t value);
int32_t ConvertCPPTelemetryResultToCAPI(int32_t value);
int32_t ConvertCPPSSOResultToCAPI(int32_t value);
int32_t ConvertCAPINewsResultToAPI(int32_t value);

// Enumerations, both ways; accepted values map to themselves.
int32_t ConvertCPPLoggedInResultToCAPI(int32_t value);
int32_t ConvertCAPILoggedInResultToCPP(int32_t value);
int32_t ConvertCPPLogonStatusToCAPI(int32_t value);
int32_t ConvertCAPILogonStatusToCPP(int32_t value);
int32_t ConvertCPPNewAccountStatusToCAPI(int32_t value);
int32_t ConvertCAPINewAccountStatusToCPP(int32_t value);
int32_t ConvertCPPMenuStatusToCAPI(int32_t value);
int32_t ConvertCAPIMenuStatusToCPP(int32_t value);
int32_t ConvertCPPDOBStatusToCAPI(int32_t value);
int32_t ConvertCAPIDOBStatusToCPP(int32_t value);
int32_t ConvertCPPAgeGroupToCAPI(int32_t value);
int32_t ConvertCAPIAgeGroupToCPP(int32_t value);
int32_t ConvertCPPLegalTypeToCAPI(int32_t value);
int32_t ConvertCAPILegalTypeToCPP(int32_t value);
int32_t ConvertCPPApplicationSearchTypeToCAPI(int32_t value);
int32_t ConvertCAPIApplicationSearchTypeToAPI(int32_t value);
int32_t ConvertCPPApplicationOnlineServiceToCAPI(int32_t value);
int32_t ConvertCAPIApplicationOnlineServiceToAPI(int32_t value);
// Legal document types 1 to 6 pass; anything else is 0, silently.
int32_t Legal_IsValidType(int32_t value);

// Flags: C and SDK share one layout; each converter keeps the bits its call understands.
uint32_t ConvertCAPICommonFlagsToCPP(uint32_t flags);
uint32_t ConvertCPPCommonFlagsToCAPI(uint32_t flags);
uint32_t ConvertCAPIDispatchFlagsToCPP(uint32_t flags);
uint32_t ConvertCPPDispatchFlagsToCAPI(uint32_t flags);
uint32_t ConvertCAPILogonFlagsToCPP(uint32_t flags);
uint32_t ConvertCPPLogonFlagsToCAPI(uint32_t flags);
uint32_t ConvertCAPIMenuFlagsToCPP(uint32_t flags);
uint32_t ConvertCPPMenuFlagsToCAPI(uint32_t flags);
uint32_t ConvertCAPILoadStringsFlagsToCPP(uint32_t flags);
uint32_t ConvertCPPLoadStringsFlagsToCAPI(uint32_t flags);
uint32_t ConvertCAPILogoffFlagsToCPP(uint32_t flags);
uint32_t ConvertCPPLogoffFlagsToCAPI(uint32_t flags);

} // namespace tamber
