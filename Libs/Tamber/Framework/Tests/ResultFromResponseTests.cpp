#include "Tamber/Framework/CommonFace.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TamberTestSupport.h"
#include "Tamber/Framework/Container.h"

TEST(TamberGlobal, FailedAnswersMapToResultCodes)
{
    TamberTest::captureLog();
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
        {R"({"header": "not a container"})", -101, false},
    };
    for (const auto& row : rows) {
        tamber::Container response;
        ASSERT_TRUE(response.parseJson(row.answer)) << row.answer;
        const size_t before = TamberTest::capturedLines().size();
        EXPECT_EQ(tamber::resultFromResponse(response, "Probe"), row.result) << row.answer;
        const std::vector<std::string> lines = TamberTest::capturedLines();
        const bool reported = lines.size() > before && lines.back().find("Probe: Error Reported") != std::string::npos;
        EXPECT_EQ(reported, row.reported) << row.answer;
    }
}
