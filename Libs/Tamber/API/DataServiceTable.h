#pragma once
// The fixed values of the nine data-service APIs, one row each: what the frame registers,
// which APIs each depends on, the dispatch handler tag, and the source path written into the
// header of refused parameters.
#include <cstdint>

#include "Tamber/API/DataServiceApi.h"
#include "Tamber/Framework/APIPluggable.h"

namespace tamber {

// Mask bits: the APIs a data-service API needs.
inline constexpr uint32_t kNeedsCommon = 1u << TAMBER_API_COMMON;
inline constexpr uint32_t kNeedsRest = 1u << TAMBER_API_RestRequest;
inline constexpr uint32_t kNeedsSignOn = 1u << TAMBER_API_SSO_API;

// Handler tag of the APIs that queue no calls.
inline constexpr int32_t kNoHandlerTag = 0;

inline constexpr DataServiceRow kDataServiceTable[] = {
    {TAMBER_API_Telemetry, "Telemetry", "telemetry", kNeedsCommon | kNeedsRest | kNeedsSignOn, 4,
     "src\\API\\Telemetry\\TelemetryAPI"},
    {TAMBER_API_Languages, "Languages", "content", kNeedsCommon | kNeedsRest, 11, "src\\API\\Languages\\LanguagesAPI"},
    {TAMBER_API_Legal, "Legal", "content", kNeedsRest | kNeedsSignOn, 9, "src\\API\\Legal\\LegalAPI"},
    {TAMBER_API_News, "News", "news", kNeedsCommon | kNeedsRest | kNeedsSignOn, 13, "src\\API\\News\\NewsAPI"},
    {TAMBER_API_Player, "Player", "players", kNeedsRest | kNeedsSignOn, 8, "src\\API\\Player\\PlayerAPI"},
    {TAMBER_API_PlayerStats, "PlayerStats", "stats", kNeedsCommon | kNeedsRest | kNeedsSignOn, 12,
     "src\\API\\PlayerStats\\PlayerStatsAPI"},
    {TAMBER_API_AnonymousDOB, "AnonymousDOB", "singlesignon", kNeedsCommon | kNeedsRest, kNoHandlerTag,
     "src\\API\\AnonymousDOB\\AnonymousDOBAPI"},
    {TAMBER_API_StorageAPI, "StorageAPI", "storage", kNeedsCommon | kNeedsRest | kNeedsSignOn, 5,
     "src\\API\\Storage\\StorageAPI"},
    {TAMBER_API_Strings, "Strings", "content", kNeedsCommon | kNeedsRest, kNoHandlerTag,
     "src\\API\\Strings\\StringsAPI"},
};

// The row of an API id; the table holds every data-service API, so a wrong id fails to build
// where it is used in a constant expression.
constexpr const DataServiceRow& dataServiceRow(TAMBER_API apiId)
{
    for (const DataServiceRow& row : kDataServiceTable)
        if (row.apiId == apiId)
            return row;
    throw "not a data-service API";
}

} // namespace tamber
