/*
 * Checks that the trace keeps lines only while enabled and that named failure switches can be set,
 * asked for and cleared. Both are reached without an object, so each test switches its part off
 * again at the end.
 */
#include "Platform/StandInTrace.h"

#include <gtest/gtest.h>

TEST(StandInTraceTest, RecordsOnlyWhileEnabled)
{
    Platform::StandInTrace::Disable();
    Platform::StandInTrace::Record("A", "dropped");
    Platform::StandInTrace::Enable();
    Platform::StandInTrace::Record("A", "one");
    // An empty second text adds no trailing space to the line.
    Platform::StandInTrace::Record("B", "");
    EXPECT_EQ(Platform::StandInTrace::Lines(), (std::vector<std::string>{"A one", "B"}));
    // Take hands over the lines and empties the trace, while Lines leaves them in place.
    EXPECT_EQ(Platform::StandInTrace::Take().size(), 2u);
    EXPECT_TRUE(Platform::StandInTrace::Lines().empty());
    Platform::StandInTrace::Disable();
}

TEST(StandInTraceTest, TestFailureSwitches)
{
    EXPECT_FALSE(Platform::IsTestFailureRequested("sample-failure"));
    Platform::SetTestFailure("sample-failure", true);
    EXPECT_TRUE(Platform::IsTestFailureRequested("sample-failure"));
    Platform::ClearTestFailures();
    EXPECT_FALSE(Platform::IsTestFailureRequested("sample-failure"));
    EXPECT_FALSE(Platform::IsTestFailureRequested(nullptr));
}
