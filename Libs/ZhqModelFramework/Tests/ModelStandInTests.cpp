/*
 * Turns tracing on, runs the two start-up calls and expects both to succeed and to leave one entry
 * each, in call order.
 */
#include "ZhqModelFramework/Granny.h"

#include "Platform/StandInTrace.h"

#include <gtest/gtest.h>

TEST(ModelStandInTest, StartsAndTraces)
{
    Platform::StandInTrace::Enable();
    EXPECT_TRUE(Granny::Initialize());
    EXPECT_TRUE(ZhqModelFramework::SetupBinarySerialization());
    EXPECT_EQ(Platform::StandInTrace::Take(),
              (std::vector<std::string>{"Granny Initialize", "ZhqModelFramework SetupBinarySerialization"}));
    Platform::StandInTrace::Disable();
}
