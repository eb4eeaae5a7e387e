#include <string>

#include <gtest/gtest.h>

#include "TamberTestSupport.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Logger.h"

namespace {

using tamber::Container;
using tamber::ErrorCodes;
namespace keys = tamber::keys;

Container& HeaderOf(Container& response)
{
    Container* header = response.Get(keys::k_header).AsContainer();
    EXPECT_NE(header, nullptr);
    return header != nullptr ? *header : Container::GetEmpty();
}

TEST(ErrorCodes, ResponseWithoutHeaderReadsAsDefaultsAndReportsNothing)
{
    TamberTest::captureLog();
    Container response;
    response.insertInt(tamber::staticstring("code"), 5); // outside the header: not an error field
    EXPECT_EQ(ErrorCodes::getCode(response), 0);
    EXPECT_EQ(ErrorCodes::getDetailCode(response), 0);
    EXPECT_TRUE(ErrorCodes::getDebugMessage(response).empty());
    EXPECT_FALSE(ErrorCodes::isWarning(response));
    EXPECT_FALSE(ErrorCodes::report(3, "Ctx", "msg", response));
    EXPECT_TRUE(TamberTest::capturedLines().empty());
    EXPECT_FALSE(response.Contains(keys::k_header)); // reading made no header
}

TEST(ErrorCodes, FieldsOfAnotherTypeReadAsDefaults)
{
    Container response;
    Container& header = HeaderOf(response);
    header.insertString(tamber::staticstring("code"), "10007");
    header.Get(keys::k_isWarning).setI64(1);
    header.Get(keys::k_debugMessage).setI64(3);
    // A code of another type is no success: it reads as the malformed code.
    EXPECT_EQ(ErrorCodes::getCode(response), ErrorCodes::kMalformedCode);
    EXPECT_TRUE(ErrorCodes::hasMalformedCodes(response));
    EXPECT_FALSE(ErrorCodes::isWarning(response));
    EXPECT_TRUE(ErrorCodes::getDebugMessage(response).empty());
}

TEST(ErrorCodes, SetCodesStoresAndZeroRemoves)
{
    Container response;
    ASSERT_TRUE(ErrorCodes::setCodes(response, 10007, 12));
    EXPECT_EQ(ErrorCodes::getCode(response), 10007);
    EXPECT_EQ(ErrorCodes::getDetailCode(response), 12);
    ASSERT_TRUE(ErrorCodes::setCodes(response, 0, 0));
    EXPECT_EQ(ErrorCodes::getCode(response), 0);
    EXPECT_FALSE(HeaderOf(response).Contains(keys::k_code));
    EXPECT_FALSE(HeaderOf(response).Contains(keys::k_detailedCode));
}

TEST(ErrorCodes, DebugLineIsTextAndSaveCodesSkipsIt)
{
    Container response;
    ASSERT_TRUE(ErrorCodes::setCodes(response, 1003, 7));
    ASSERT_TRUE(ErrorCodes::setDebugInfo(response, "bad password", "Auth.cpp", 42));
    Container& header = HeaderOf(response);
    ASSERT_NE(header.find(keys::k_debugLine, Container::T_String), nullptr);
    EXPECT_STREQ(header.find(keys::k_debugLine)->AsString().c_str(), "42");

    ASSERT_TRUE(ErrorCodes::saveCodes(response));
    EXPECT_EQ(header.find(keys::k_savedCode, Container::T_Int)->AsInt64(), 1003);
    EXPECT_EQ(header.find(keys::k_savedDetailedCode, Container::T_Int)->AsInt64(), 7);
    EXPECT_STREQ(header.find(keys::k_savedDebugMessage, Container::T_String)->AsString().c_str(), "bad password");
    EXPECT_STREQ(header.find(keys::k_savedDebugFile, Container::T_String)->AsString().c_str(), "Auth.cpp");
    EXPECT_FALSE(header.Contains(keys::k_savedDebugLine));

    // A server's integer line is copied.
    header.erase(keys::k_debugLine);
    header.Get(keys::k_debugLine).setI64(99);
    ASSERT_TRUE(ErrorCodes::saveCodes(response));
    EXPECT_EQ(header.find(keys::k_savedDebugLine, Container::T_Int)->AsInt64(), 99);
}

TEST(ErrorCodes, SetDebugInfoLeavesOutWhatIsNotGiven)
{
    Container response;
    ASSERT_TRUE(ErrorCodes::setDebugInfo(response, nullptr, nullptr, -1));
    Container& header = HeaderOf(response);
    EXPECT_TRUE(header.empty());
}

TEST(ErrorCodes, SetErrorEmptiesTheResponseFirst)
{
    Container response;
    response.insertString(tamber::staticstring("result"), "stale");
    ASSERT_TRUE(ErrorCodes::setCodes(response, 3000, 1));
    ASSERT_TRUE(ErrorCodes::setError(response, -1004, 0, "no route", nullptr, 17));
    EXPECT_FALSE(response.Contains(tamber::staticstring("result")));
    EXPECT_EQ(ErrorCodes::getCode(response), -1004);
    EXPECT_FALSE(HeaderOf(response).Contains(keys::k_detailedCode));
    EXPECT_STREQ(ErrorCodes::getDebugMessage(response).c_str(), "no route");
    EXPECT_EQ(response.size(), 1u);
}

TEST(ErrorCodes, Names)
{
    const struct {
        int32_t code;
        const char* name;
    } rows[] = {
        {0, "NONE"},
        {10001, "UNSUPPORTED_METHOD"},
        {10024, "HISTORY_NO_CHANGES_FOUND"},
        {12004, "STORAGE_RESOLVER_PROBLEM"},
        {16005, "CONTENT_LEGAL_DOCS_REQUIRED"},
        {17003, "SSO_ANONYMOUS_ACCOUNT_NOT_ALLOWED"},
        {-2002, "MESSAGE_EXCEEDS_MAX_SIZE"},
        {-3002, "INVALID_PARAMETERS"},
        {14, "UNKNOWN"},
        {-999, "UNKNOWN"},
        {10025, "UNKNOWN"},
    };
    for (const auto& row : rows)
        EXPECT_STREQ(ErrorCodes::getName(row.code), row.name) << row.code;
}

TEST(ErrorCodes, ReportNamesBothCodes)
{
    TamberTest::captureLog();
    Container response;
    ASSERT_TRUE(ErrorCodes::setCodes(response, 10007, 0));
    EXPECT_TRUE(ErrorCodes::report(3, "Rest", "retrying", response));
    EXPECT_TRUE(TamberTest::logHas("Rest: Error Reported: ACCESS_TOKEN_EXPIRED (10007) / NONE (0): retrying"));

    ASSERT_TRUE(ErrorCodes::setDebugInfo(response, "token old", nullptr, -1));
    EXPECT_TRUE(ErrorCodes::report(3, "Rest", "again", response));
    EXPECT_TRUE(TamberTest::logHas("Rest: Error Reported: ACCESS_TOKEN_EXPIRED (10007) / NONE (0) - token old: again"));
}

TEST(ErrorCodes, ReportAtADisabledLevelLogsNothing)
{
    TamberTest::captureLog();
    tamber::Logger::setThreshold(3);
    Container response;
    ASSERT_TRUE(ErrorCodes::setCodes(response, 10007, 0));
    EXPECT_FALSE(ErrorCodes::report(2, "Rest", "quiet", response));
    EXPECT_TRUE(TamberTest::capturedLines().empty());
}

} // namespace
