#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "TamberTestSupport.h"
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Startup/SelfCheck.h"

namespace SelfCheckTests {

using tamber::SelfCheckExpectations;

std::string RunCapturingOutput(const SelfCheckExpectations& expected, bool& passed)
{
    ::testing::internal::CaptureStdout();
    passed = tamber::runSelfChecks(expected);
    return ::testing::internal::GetCapturedStdout();
}

TEST(SelfCheck, PassesOnThisBuildAndPrintsNothing)
{
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(Common_RunSelfTests());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// One wrong expected value per check: its line is printed (where the check prints), the
// result is false, and the checks after it still run.
TEST(SelfCheck, EachCheckFailsOnItsOwn)
{
    const struct {
        const char* check;
        std::function<void(SelfCheckExpectations&)> spoil;
        std::string printed;
    } rows[] = {
        {"coalesced refusal", [](SelfCheckExpectations& e) { e.refusedBatchResult = -9; }, ""},
        {"coalesced broken answers", [](SelfCheckExpectations& e) { e.brokenAnswerResult = -11; }, ""},
        {"integer", [](SelfCheckExpectations& e) { e.integerOfReal = 565; }, "asI64 test failed"},
        {"real", [](SelfCheckExpectations& e) { e.realOfReal = 564.4; }, "asDouble test failed"},
        {"cache key", [](SelfCheckExpectations& e) { e.itemKey = "00000000000000000000000000000000"; },
         "keyA itemKey=[34EE7D0C1C77C571D5BD82AC53581228] doesn't match expected "
         "value=[00000000000000000000000000000000]\nkeyB itemKey=[34EE7D0C1C77C571D5BD82AC53581228] doesn't "
         "match expected value=[00000000000000000000000000000000]\n"},
        {"evaluator", [](SelfCheckExpectations& e) { e.flippedEvaluatorRow = 8; }, "andNotEvaluation test failed\n"},
        {"version", [](SelfCheckExpectations& e) { e.versionBuild = 7; }, ""},
        {"url", [](SelfCheckExpectations& e) { e.urlDomain = "other.example.test"; }, ""},
    };
    for (const auto& row : rows) {
        SelfCheckExpectations expected;
        row.spoil(expected);
        bool passed = true;
        EXPECT_EQ(RunCapturingOutput(expected, passed), row.printed) << row.check;
        EXPECT_FALSE(passed) << row.check;
    }
    // Two spoiled at once: the first failure does not stop the later check from printing.
    SelfCheckExpectations both;
    both.integerOfInteger = 1;
    both.flippedEvaluatorRow = 0;
    bool passed = true;
    EXPECT_EQ(RunCapturingOutput(both, passed), "asI64 test failedbig price test failed\n");
    EXPECT_FALSE(passed);
}

} // namespace SelfCheckTests
