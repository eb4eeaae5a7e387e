// The converters are tables of (from, to) pairs walked by one lookup.
#include "Tamber/CInterface/Converters.h"

#include <array>
#include <cstddef>
#include <span>

#include "Tamber/API/Telemetry/TelemetryResults.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Logger.h"

namespace tamber {
namespace {

struct Pair {
    int32_t from;
    int32_t to;
};

int32_t convert(const char* name, std::span<const Pair> table, int32_t value, int32_t unhandled)
{
    for (const Pair& pair : table)
        if (pair.from == value)
            return pair.to;
    ReportUnhandledType(name, value);
    return unhandled;
}

template <size_t N, size_t M>
constexpr std::array<Pair, N + M> join(const std::array<Pair, N>& head, const std::array<Pair, M>& tail)
{
    std::array<Pair, N + M> out{};
    for (size_t i = 0; i < N; ++i)
        out[i] = head[i];
    for (size_t i = 0; i < M; ++i)
        out[N + i] = tail[i];
    return out;
}

// The shared failures -100 to -114 in order, given the C value of each.
constexpr std::array<Pair, 15> sharedFailures(const std::array<int32_t, 15>& to)
{
    std::array<Pair, 15> out{};
    for (int32_t i = 0; i < 15; ++i)
        out[size_t(i)] = {-100 - i, to[size_t(i)]};
    return out;
}

// Session, player statistics and telemetry: -100 to -114 become -4 to -18.
constexpr auto kSequentialFailures =
    sharedFailures({-4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15, -16, -17, -18});
// Legal and its twins: invalid parameters and invalid credentials cross over.
constexpr auto kLegalFailures =
    sharedFailures({-10, -11, -12, -14, -13, -15, -16, -17, -18, -19, -20, -21, -22, -23, -24});

constexpr Pair kDispatch[] = {{0, 0}, {101, 1}, {102, 2}, {103, 3}, {104, 4}, {-1, -1}, {-106, -2}};
constexpr auto kCommon =
    join(std::array<Pair, 8>{{{0, 0}, {100, 1}, {101, 2}, {102, 3}, {103, 4}, {104, 5}, {105, 6}, {-1, -1}}},
         sharedFailures({-2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15, -17}));
constexpr auto kSession = join(std::array<Pair, 4>{{{0, 0}, {1, 2}, {101, 1}, {-1, -1}}}, kSequentialFailures);
constexpr auto kLegal = join(std::array<Pair, 3>{{{0, 0}, {101, 1}, {-1, -1}}}, kLegalFailures);
constexpr auto kStorage =
    join(std::array<Pair, 8>{{{0, 0}, {101, 1}, {105, 2}, {-1, -1}, {-2, -2}, {-3, -3}, {-4, -4}, {-5, -5}}},
         kLegalFailures);
constexpr auto kNews = join(std::array<Pair, 4>{{{0, 0}, {101, 1}, {-1, -1}, {-2, -2}}}, kLegalFailures);
constexpr auto kPlayerStats =
    join(std::array<Pair, 6>{{{0, 0}, {1, 2}, {2, 3}, {3, 4}, {101, 1}, {-1, -1}}}, kSequentialFailures);
// The telemetry results are the API's own table.
constexpr auto kTelemetry = [] {
    std::array<Pair, std::size(kTelemetryResults)> out{};
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = {kTelemetryResults[i].sdk, kTelemetryResults[i].c};
    return out;
}();

constexpr Pair kSso[] = {
    {0, 0},      {1, 1},      {2, 2},      {3, 3},      {4, 4},      {5, 5},      {6, 6},      {7, 7},
    {8, 8},      {9, 13},     {10, 10},    {11, 11},    {12, 12},    {13, 17},    {100, 9},    {101, 14},
    {102, 15},   {103, 16},   {104, 18},   {-1, -1},    {-2, -2},    {-3, -4},    {-4, -5},    {-5, -7},
    {-6, -10},   {-7, -11},   {-8, -12},   {-9, -13},   {-10, -15},  {-11, -17},  {-12, -18},  {-13, -26},
    {-100, -25}, {-101, -24}, {-102, -23}, {-103, -16}, {-104, -3},  {-105, -22}, {-106, -8},  {-107, -14},
    {-108, -6},  {-109, -21}, {-110, -9},  {-111, -20}, {-112, -19}, {-113, -27}, {-114, -28},
};

constexpr Pair kNewsBack[] = {
    {0, 0},      {1, 101},    {-2, -2},    {-1, -1},    {-10, -100}, {-11, -101}, {-12, -102},
    {-13, -104}, {-14, -103}, {-15, -105}, {-16, -106}, {-17, -107}, {-18, -108}, {-19, -109},
    {-20, -110}, {-21, -111}, {-22, -112}, {-23, -113}, {-24, -114},
};

// An enumeration whose accepted values map to themselves.
template <size_t N> constexpr std::array<Pair, N> identity(const std::array<int32_t, N>& values)
{
    std::array<Pair, N> out{};
    for (size_t i = 0; i < N; ++i)
        out[i] = {values[i], values[i]};
    return out;
}

constexpr auto kLoggedIn = identity<3>({0, 1, 2});
constexpr auto kLogonStatus = identity<7>({-2, -1, 0, 1, 2, 3, 4});
constexpr auto kNewAccountStatus = identity<3>({-1, 0, 1});
constexpr auto kMenuStatus = identity<4>({0, 1, 2, 3});
constexpr auto kDobStatus = identity<2>({0, 1});
constexpr auto kAgeGroup = identity<5>({0, 1, 2, 3, 4});
constexpr auto kLegalType = identity<6>({1, 2, 3, 4, 5, 6});
constexpr auto kSearchType = identity<8>({-3, -2, -1, 0, 1, 2, 3, 4});
constexpr auto kOnlineService = identity<10>({0, 1, 2, 3, 4, 5, 6, 9, 99, 100});

constexpr uint32_t kCommonFlags = 0x2FFF0000u;
constexpr uint32_t kDispatchFlags = 0x1F000u;

// The call's own bits, plus the common flags of the input with its low 16 bits cleared.
uint32_t withCommon(uint32_t flags, uint32_t callBits)
{
    return ConvertCAPICommonFlagsToCPP(flags & 0xFFFF0000u) | callBits;
}

} // namespace

void ReportUnhandledType(const char* converterName, int32_t value)
{
    Logger::log(3, "ERROR: %s: Unhandled type [%d].", converterName, value);
    Asserter::failNoExpression(__LINE__, __FILE__, "%s: Unhandled type [%d].", converterName, value);
}

#define TAMBER_CONVERTER(name, table, unhandled)                                                                       \
    int32_t name(int32_t value)                                                                                        \
    {                                                                                                                  \
        return convert(#name, table, value, unhandled);                                                                \
    }

TAMBER_CONVERTER(ConvertCPPDispatchResultToCAPI, kDispatch, -1)
TAMBER_CONVERTER(ConvertCPPCommonResultToCAPI, kCommon, -1)
TAMBER_CONVERTER(ConvertCPPSessionResultToCAPI, kSession, -1)
TAMBER_CONVERTER(ConvertCPPLegalResultToCAPI, kLegal, -1)
TAMBER_CONVERTER(ConvertCPPStorageResultToCAPI, kStorage, -1)
TAMBER_CONVERTER(ConvertCPPApplicationResultToCAPI, kLegal, -1)
TAMBER_CONVERTER(ConvertCPPPlayerResultToCAPI, kLegal, -1)
TAMBER_CONVERTER(ConvertCPPNewsResultToCAPI, kNews, -1)
TAMBER_CONVERTER(ConvertCPPPlayerStatsResultToCAPI, kPlayerStats, -1)
TAMBER_CONVERTER(ConvertCPPTelemetryResultToCAPI, kTelemetry, -1)
TAMBER_CONVERTER(ConvertCPPSSOResultToCAPI, kSso, -1)
TAMBER_CONVERTER(ConvertCAPINewsResultToAPI, kNewsBack, -1)
TAMBER_CONVERTER(ConvertCPPLoggedInResultToCAPI, kLoggedIn, 0)
TAMBER_CONVERTER(ConvertCAPILoggedInResultToCPP, kLoggedIn, 0)
TAMBER_CONVERTER(ConvertCPPLogonStatusToCAPI, kLogonStatus, 0)
TAMBER_CONVERTER(ConvertCAPILogonStatusToCPP, kLogonStatus, 0)
TAMBER_CONVERTER(ConvertCPPNewAccountStatusToCAPI, kNewAccountStatus, 0)
TAMBER_CONVERTER(ConvertCAPINewAccountStatusToCPP, kNewAccountStatus, 0)
TAMBER_CONVERTER(ConvertCPPMenuStatusToCAPI, kMenuStatus, 0)
TAMBER_CONVERTER(ConvertCAPIMenuStatusToCPP, kMenuStatus, 0)
TAMBER_CONVERTER(ConvertCPPDOBStatusToCAPI, kDobStatus, 0)
TAMBER_CONVERTER(ConvertCAPIDOBStatusToCPP, kDobStatus, 0)
TAMBER_CONVERTER(ConvertCPPAgeGroupToCAPI, kAgeGroup, 0)
TAMBER_CONVERTER(ConvertCAPIAgeGroupToCPP, kAgeGroup, 0)
TAMBER_CONVERTER(ConvertCPPLegalTypeToCAPI, kLegalType, 0)
TAMBER_CONVERTER(ConvertCAPILegalTypeToCPP, kLegalType, 0)
TAMBER_CONVERTER(ConvertCPPApplicationSearchTypeToCAPI, kSearchType, 0)
TAMBER_CONVERTER(ConvertCAPIApplicationSearchTypeToAPI, kSearchType, 0)
TAMBER_CONVERTER(ConvertCPPApplicationOnlineServiceToCAPI, kOnlineService, 0)
TAMBER_CONVERTER(ConvertCAPIApplicationOnlineServiceToAPI, kOnlineService, 0)

#undef TAMBER_CONVERTER

int32_t Legal_IsValidType(int32_t value)
{
    return value >= 1 && value <= 6 ? value : 0;
}

uint32_t ConvertCAPICommonFlagsToCPP(uint32_t flags)
{
    return flags & kCommonFlags;
}
uint32_t ConvertCPPCommonFlagsToCAPI(uint32_t flags)
{
    return flags & kCommonFlags;
}
uint32_t ConvertCAPIDispatchFlagsToCPP(uint32_t flags)
{
    return flags & kDispatchFlags;
}
uint32_t ConvertCPPDispatchFlagsToCAPI(uint32_t flags)
{
    return flags & kDispatchFlags;
}
uint32_t ConvertCAPILogonFlagsToCPP(uint32_t flags)
{
    return withCommon(flags, flags & 0x3Du);
}
uint32_t ConvertCPPLogonFlagsToCAPI(uint32_t flags)
{
    return withCommon(flags, flags & 0x3Du);
}
uint32_t ConvertCAPIMenuFlagsToCPP(uint32_t flags)
{
    return withCommon(flags, flags & 0xFu);
}
uint32_t ConvertCPPMenuFlagsToCAPI(uint32_t flags)
{
    return withCommon(flags, flags & 0xFu);
}
uint32_t ConvertCAPILoadStringsFlagsToCPP(uint32_t flags)
{
    return withCommon(flags, flags & 0x1u);
}
uint32_t ConvertCPPLoadStringsFlagsToCAPI(uint32_t flags)
{
    return withCommon(flags, flags & 0x1u);
}
uint32_t ConvertCAPILogoffFlagsToCPP(uint32_t flags)
{
    return withCommon(flags, (flags & 0x1u) ? 0x4u : 0u);
}
uint32_t ConvertCPPLogoffFlagsToCAPI(uint32_t flags)
{
    return withCommon(flags, (flags & 0x4u) ? 0x1u : 0u);
}

} // namespace tamber
