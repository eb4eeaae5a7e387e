/*
 * Checks that the movie calls leave their trace entries in call order, and that a second Start
 * returns true without adding another.
 */
#include "Movie/MovieSystem.h"

#include "Platform/StandInTrace.h"

#include <gtest/gtest.h>

namespace
{
bool Resolve(const char*, char* out, uint32_t capacity)
{
    // With zero capacity there is no room even for the terminator, so nothing is written.
    if (capacity)
        out[0] = 0;
    return true;
}

TEST(MovieStandInTest, StartsOnceAndStops)
{
    Platform::StandInTrace::Enable();
    EXPECT_TRUE(Movie::Start());
    EXPECT_TRUE(Movie::Start());
    Movie::SetFileResolver(&Resolve);
    EXPECT_EQ(Movie::GetFileResolver(), &Resolve);
    Movie::Tick(0);
    Movie::Stop();
    EXPECT_FALSE(Movie::IsStarted());
    EXPECT_EQ(Platform::StandInTrace::Take(),
              (std::vector<std::string>{"Movie Start", "Movie SetFileResolver", "Movie Tick", "Movie Stop"}));
    Platform::StandInTrace::Disable();
    Movie::SetFileResolver(nullptr);
}
} // namespace
