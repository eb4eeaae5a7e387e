#pragma once
// The library's built-in self-check, run through the C interface after start-up: six checks
// of other parts of the library (coalesced requests, number conversion, cache keys, the
// condition evaluator, versions and the discovery URL parser). Failed comparisons of the
// conversion, cache-key and evaluator checks are printed to standard output.
#include <cstdint>

namespace tamber {

// What each check expects; the defaults are the library's behaviour. Tests change one value
// to see a check fail on its own.
struct SelfCheckExpectations {
    int32_t refusedBatchResult = -11;
    int32_t brokenAnswerResult = -9;
    int64_t integerOfReal = 564;
    double realOfReal = 564.32;
    int64_t integerOfInteger = 10000;
    double realOfTwoPoints = 0.0;
    const char* itemKey = "34EE7D0C1C77C571D5BD82AC53581228";
    // The evaluator row (0 to 13) whose expected result is turned round; -1 none.
    int32_t flippedEvaluatorRow = -1;
    const char* versionText = "32.3.23343.6";
    uint32_t versionBuild = 6;
    // The domain the parser must give back for the first URL row.
    const char* urlDomain = "services.example.test";
};

// All six checks, always; true when every one passed.
bool runSelfChecks();
bool runSelfChecks(const SelfCheckExpectations& expected);

} // namespace tamber
