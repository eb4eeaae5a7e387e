/*
 * Parses a table of JSON answers into containers, passes each to resultFromResponse, and checks
 * both the returned code and the line it logs. Log capture has to start first, because each row
 * compares the captured lines before and after its call. A nonzero header code is reported in the
 * log, a missing or zero code gives -101 without a report, and a wrong type gives -102.
 */
#include "Tamber/Framework/CommonFace.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TamberTestSupport.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ErrorCodes.h"

TEST(TamberGlobal, FailedAnswersMapToResultCodes)
{
    TamberTest::captureLog();
    // With a nonzero code, detailedCode refines the result: 10009 gives -100 and 10008 gives -104.
    // Without it the code decides, so 1000 gives -103 and 500 gives -1.
    const struct {
        const char* answer;
        int32_t result;
        bool reported;
    } rows[] = {
        {R"({"header": {"code": 1000, "detailedCode": 10009}})", -100, true},
        {R"({"header": {"code": 1000}})", -103, true},
        {R"({"header": {"code": 500, "detailedCode": 10008}})", -104, true},
        {R"({"result": {}})", -101, false},
        {R"({"header": {"code": 0, "detailedCode": 10012}})", -101, false}, // no code: nothing to report
        {R"({"header": {"code": 500, "detailedCode": 10006}})", -101, true},
        {R"({"header": {"code": 500, "detailedCode": -2003}})", -112, true},
        {R"({"header": {"code": 500, "detailedCode": 10011}})", -103, true},
        {R"({"header": {"code": 500}})", -1, true},
        // A wrong-typed header or code is an invalid answer, never a success.
        {R"({"header": "not a container"})", -102, false},
        {R"({"header": [1, 2]})", -102, false},
        {R"({"header": {"code": "0"}})", -102, false},
        {R"({"header": {"code": true}})", -102, false},
        {R"({"header": {"code": 0, "detailedCode": "10009"}})", -102, false},
        {R"({"header": {"code": 0.5}})", -102, false},
    };
    for (const auto& row : rows) {
        tamber::Container response;
        ASSERT_TRUE(response.parseJson(row.answer)) << row.answer;
        const size_t before = TamberTest::capturedLines().size();
        EXPECT_EQ(tamber::resultFromResponse(response, "Probe"), row.result) << row.answer;
        const std::vector<std::string> lines = TamberTest::capturedLines();
        // The count is compared first, since the last captured line may belong to an earlier row,
        // and back() needs a list that is not empty.
        const bool reported = lines.size() > before && lines.back().find("Probe: Error Reported") != std::string::npos;
        EXPECT_EQ(reported, row.reported) << row.answer;
        if (row.result == -102) {
            EXPECT_NE(lines.back().find("Probe: Invalid answer"), std::string::npos) << row.answer;
            // An answer whose header is plain text holds no code at all, so the call itself must
            // have stored one in the response for later readers.
            EXPECT_TRUE(tamber::ErrorCodes::getCode(response) != 0 || tamber::ErrorCodes::getDetailCode(response) != 0)
                << row.answer;
        }
    }
}
