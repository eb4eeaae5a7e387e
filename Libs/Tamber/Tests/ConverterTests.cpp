#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tamber/CInterface/Converters.h"
#include "Tamber/CInterface/TamberC.h"
#include "TamberTestSupport.h"

using namespace tamber;

namespace {

struct NameCase {
    const char* (*name)(int32_t);
    int32_t code;
    const char* expected;
};

TEST(ResultNames, FamiliesNameTheirOwnCodes)
{
    const NameCase cases[] = {
        {Common_ResultName, -13, "COMMON_FAILED_API_NOT_INITIALIZED"},
        {Telemetry_ResultName, -13, "TELEMETRY_FAILED_OUT_OF_MEMORY"},
        {SSO_ResultName, -13, "SSO_FAILED_MUST_BE_INTERACTIVE"},
        {Telemetry_ResultName, 7, "TELEMETRY_SUCCESS_REJECTED_BY_PRIORITY"},
        {Telemetry_ResultName, 6, "TELEMETRY_POLLING_STARTED"},
        {Telemetry_ResultName, -18, "TELEMETRY_FAILED_WHITELIST"},
        {Common_ResultName, -18, "COMMON_UNHANDLED_RESULT"},
        {Common_ResultName, -16, "COMMON_FAILED_INVALID_XBOX_CONTEXT"},
        {Common_ResultName, 7, "COMMON_UNHANDLED_RESULT"},
        {Telemetry_ResultName, 8, "TELEMETRY_UNHANDLED_RESULT"},
        {SSO_ResultName, 18, "SSO_NOTHING_TO_DISPATCH"},
        {SSO_ResultName, -28, "SSO_FAILED_WHITELIST"},
        {SSO_ResultName, 19, "SSO_UNHANDLED_RESULT"},
        {SSO_ResultName, -29, "SSO_UNHANDLED_RESULT"},
        {Dispatch_ResultName, -2, "DISPATCH_FAILED_RECURSIVE"},
        {Dispatch_ResultName, 4, "DISPATCH_NOTHING_TO_DISPATCH"},
        {Legal_ResultName, -24, "LEGAL_FAILED_WHITELIST"},
        {Legal_ResultName, -10, "LEGAL_FAILED_NOT_FOUND"},
        {Legal_ResultName, -2, "LEGAL_UNHANDLED_RESULT"},
        {Legal_ResultName, 5, "LEGAL_UNHANDLED_RESULT"},
        {Session_ResultName, 2, "SESSION_SUCCESS_TOKEN_INVALID"},
        {Session_ResultName, -18, "SESSION_FAILED_WHITELIST"},
        {Session_ResultName, -2, "SESSION_UNHANDLED_RESULT"},
        {Session_ResultName, -19, "SESSION_UNHANDLED_RESULT"},
        {SSO_AccountTypeName, 2, "ACCOUNT_TYPE_PLATFORM"},
        {SSO_AccountTypeName, 3, "ACCOUNT_TYPE_FULL"},
        {SSO_AccountTypeName, -1, "ACCOUNT_TYPE_INVALID"},
        {SSO_AccountTypeName, 4, "ACCOUNT_TYPE_INVALID"},
        {SSO_LoggedInStateName, 2, "LOGGED_IN_OFFLINE"},
        {SSO_LoggedInStateName, 3, "OFFLINE"},
        {SSO_LoggedInStateName, -1, "OFFLINE"},
    };
    for (const NameCase& c : cases)
        EXPECT_STREQ(c.name(c.code), c.expected) << c.code;
}

struct ConverterCase {
    const char* name;
    int32_t (*convert)(int32_t);
    std::vector<std::pair<int32_t, int32_t>> accepted;
    int32_t unhandledInput;
    int32_t unhandledResult;
};

std::vector<std::pair<int32_t, int32_t>> sharedFailures(std::vector<int32_t> to)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < int32_t(to.size()); ++i)
        out.push_back({-100 - i, to[size_t(i)]});
    return out;
}

std::vector<std::pair<int32_t, int32_t>> plus(std::vector<std::pair<int32_t, int32_t>> head,
                                              const std::vector<std::pair<int32_t, int32_t>>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

std::vector<std::pair<int32_t, int32_t>> same(std::vector<int32_t> values)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t v : values)
        out.push_back({v, v});
    return out;
}

const auto kSequential = sharedFailures({-4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15, -16, -17, -18});
const auto kLegalFamily = sharedFailures({-10, -11, -12, -14, -13, -15, -16, -17, -18, -19, -20, -21, -22, -23, -24});

#define CONVERTER(f) #f, f

TEST(Converters, EveryAcceptedInputAndOneUnhandledEach)
{
    const std::vector<ConverterCase> cases = {
        {CONVERTER(ConvertCPPDispatchResultToCAPI),
         {{0, 0}, {101, 1}, {102, 2}, {103, 3}, {104, 4}, {-1, -1}, {-106, -2}},
         105,
         -1},
        {CONVERTER(ConvertCPPCommonResultToCAPI),
         plus({{0, 0}, {100, 1}, {101, 2}, {102, 3}, {103, 4}, {104, 5}, {105, 6}, {-1, -1}},
              sharedFailures({-2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15, -17})),
         42, -1},
        {CONVERTER(ConvertCPPSessionResultToCAPI), plus({{0, 0}, {1, 2}, {101, 1}, {-1, -1}}, kSequential), 2, -1},
        {CONVERTER(ConvertCPPLegalResultToCAPI), plus({{0, 0}, {101, 1}, {-1, -1}}, kLegalFamily), 1, -1},
        {CONVERTER(ConvertCPPStorageResultToCAPI),
         plus({{0, 0}, {101, 1}, {105, 2}, {-1, -1}, {-2, -2}, {-3, -3}, {-4, -4}, {-5, -5}}, kLegalFamily), -6, -1},
        {CONVERTER(ConvertCPPApplicationResultToCAPI), plus({{0, 0}, {101, 1}, {-1, -1}}, kLegalFamily), -2, -1},
        {CONVERTER(ConvertCPPPlayerResultToCAPI), plus({{0, 0}, {101, 1}, {-1, -1}}, kLegalFamily), 105, -1},
        {CONVERTER(ConvertCPPNewsResultToCAPI), plus({{0, 0}, {101, 1}, {-1, -1}, {-2, -2}}, kLegalFamily), -3, -1},
        {CONVERTER(ConvertCPPPlayerStatsResultToCAPI),
         plus({{0, 0}, {1, 2}, {2, 3}, {3, 4}, {101, 1}, {-1, -1}}, kSequential), 4, -1},
        {CONVERTER(ConvertCPPTelemetryResultToCAPI),
         plus(
             {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 7}, {101, 6}, {105, 8}, {-1, -1}, {-2, -2}, {-3, -3}},
             kSequential),
         -4, -1},
        {CONVERTER(ConvertCPPSSOResultToCAPI),
         {{0, 0},      {1, 1},      {2, 2},      {3, 3},      {4, 4},      {5, 5},      {6, 6},     {7, 7},
          {8, 8},      {9, 13},     {10, 10},    {11, 11},    {12, 12},    {13, 17},    {100, 9},   {101, 14},
          {102, 15},   {103, 16},   {104, 18},   {-1, -1},    {-2, -2},    {-3, -4},    {-4, -5},   {-5, -7},
          {-6, -10},   {-7, -11},   {-8, -12},   {-9, -13},   {-10, -15},  {-11, -17},  {-12, -18}, {-13, -26},
          {-100, -25}, {-101, -24}, {-102, -23}, {-103, -16}, {-104, -3},  {-105, -22}, {-106, -8}, {-107, -14},
          {-108, -6},  {-109, -21}, {-110, -9},  {-111, -20}, {-112, -19}, {-113, -27}, {-114, -28}},
         14,
         -1},
        {CONVERTER(ConvertCAPINewsResultToAPI),
         {{0, 0},
          {1, 101},
          {-2, -2},
          {-1, -1},
          {-10, -100},
          {-11, -101},
          {-12, -102},
          {-13, -104},
          {-14, -103},
          {-15, -105},
          {-16, -106},
          {-17, -107},
          {-18, -108},
          {-19, -109},
          {-20, -110},
          {-21, -111},
          {-22, -112},
          {-23, -113},
          {-24, -114}},
         -25,
         -1},
        {CONVERTER(ConvertCPPLoggedInResultToCAPI), same({0, 1, 2}), 3, 0},
        {CONVERTER(ConvertCAPILoggedInResultToCPP), same({0, 1, 2}), -1, 0},
        {CONVERTER(ConvertCPPLogonStatusToCAPI), same({-2, -1, 0, 1, 2, 3, 4}), 5, 0},
        {CONVERTER(ConvertCAPILogonStatusToCPP), same({-2, -1, 0, 1, 2, 3, 4}), -3, 0},
        {CONVERTER(ConvertCPPNewAccountStatusToCAPI), same({-1, 0, 1}), 2, 0},
        {CONVERTER(ConvertCAPINewAccountStatusToCPP), same({-1, 0, 1}), -2, 0},
        {CONVERTER(ConvertCPPMenuStatusToCAPI), same({0, 1, 2, 3}), 4, 0},
        {CONVERTER(ConvertCAPIMenuStatusToCPP), same({0, 1, 2, 3}), -1, 0},
        {CONVERTER(ConvertCPPDOBStatusToCAPI), same({0, 1}), 2, 0},
        {CONVERTER(ConvertCAPIDOBStatusToCPP), same({0, 1}), -1, 0},
        {CONVERTER(ConvertCPPAgeGroupToCAPI), same({0, 1, 2, 3, 4}), 5, 0},
        {CONVERTER(ConvertCAPIAgeGroupToCPP), same({0, 1, 2, 3, 4}), -1, 0},
        {CONVERTER(ConvertCPPLegalTypeToCAPI), same({1, 2, 3, 4, 5, 6}), 0, 0},
        {CONVERTER(ConvertCAPILegalTypeToCPP), same({1, 2, 3, 4, 5, 6}), 7, 0},
        {CONVERTER(ConvertCPPApplicationSearchTypeToCAPI), same({-3, -2, -1, 0, 1, 2, 3, 4}), 5, 0},
        {CONVERTER(ConvertCAPIApplicationSearchTypeToAPI), same({-3, -2, -1, 0, 1, 2, 3, 4}), -4, 0},
        {CONVERTER(ConvertCPPApplicationOnlineServiceToCAPI), same({0, 1, 2, 3, 4, 5, 6, 9, 99, 100}), 7, 0},
        {CONVERTER(ConvertCAPIApplicationOnlineServiceToAPI), same({0, 1, 2, 3, 4, 5, 6, 9, 99, 100}), 98, 0},
    };
    for (const ConverterCase& c : cases) {
        TamberTest::captureLog();
        const size_t before = TamberTest::capturedLines().size();
        for (const auto& [from, to] : c.accepted)
            EXPECT_EQ(c.convert(from), to) << c.name << " of " << from;
        EXPECT_EQ(TamberTest::capturedLines().size(), before) << c.name << " logged an accepted input";

        EXPECT_EQ(c.convert(c.unhandledInput), c.unhandledResult) << c.name;
        const auto lines = TamberTest::capturedLines();
        const std::string expected =
            std::string("ERROR: ") + c.name + ": Unhandled type [" + std::to_string(c.unhandledInput) + "].";
        ASSERT_EQ(lines.size(), before + 1) << c.name;
        EXPECT_NE(lines.back().find(expected), std::string::npos) << lines.back();
    }
}

TEST(Converters, LegalTypeFilterIsSilent)
{
    TamberTest::captureLog();
    const size_t before = TamberTest::capturedLines().size();
    EXPECT_EQ(Legal_IsValidType(7), 0);
    EXPECT_EQ(Legal_IsValidType(0), 0);
    EXPECT_EQ(Legal_IsValidType(-1), 0);
    EXPECT_EQ(Legal_IsValidType(1), 1);
    EXPECT_EQ(Legal_IsValidType(6), 6);
    EXPECT_EQ(TamberTest::capturedLines().size(), before);
}

TEST(Converters, FlagsKeepOnlyTheBitsOfTheirCall)
{
    struct FlagCase {
        const char* name;
        uint32_t (*convert)(uint32_t);
        uint32_t in;
        uint32_t out;
    };
    const FlagCase cases[] = {
        {CONVERTER(ConvertCAPILogoffFlagsToCPP), 0x2000001u, 0x2000004u},
        {CONVERTER(ConvertCPPLogoffFlagsToCAPI), 0x2000004u, 0x2000001u},
        {CONVERTER(ConvertCAPILogoffFlagsToCPP), 0x4u, 0x0u},
        {CONVERTER(ConvertCAPICommonFlagsToCPP), 0xFFFFFFFFu, 0x2FFF0000u},
        {CONVERTER(ConvertCPPCommonFlagsToCAPI), 0xFFFFFFFFu, 0x2FFF0000u},
        {CONVERTER(ConvertCAPIDispatchFlagsToCPP), 0xFFFFFFFFu, 0x1F000u},
        {CONVERTER(ConvertCPPDispatchFlagsToCAPI), 0x11000u, 0x11000u},
        {CONVERTER(ConvertCAPILogonFlagsToCPP), 0xFFFFFFFFu, 0x2FFF003Du},
        {CONVERTER(ConvertCPPLogonFlagsToCAPI), 0x0000FFC2u, 0x0u},
        {CONVERTER(ConvertCAPIMenuFlagsToCPP), 0xFFFFFFFFu, 0x2FFF000Fu},
        {CONVERTER(ConvertCPPMenuFlagsToCAPI), 0x40000013u, 0x3u},
        {CONVERTER(ConvertCAPILoadStringsFlagsToCPP), 0xFFFFFFFFu, 0x2FFF0001u},
        {CONVERTER(ConvertCPPLoadStringsFlagsToCAPI), 0x00010002u, 0x00010000u},
    };
    for (const FlagCase& c : cases)
        EXPECT_EQ(c.convert(c.in), c.out) << c.name << std::hex << " of 0x" << c.in;
}

} // namespace
