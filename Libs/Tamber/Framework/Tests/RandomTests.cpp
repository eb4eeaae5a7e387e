// The SDK's generator: fixed by its seed, spread over its range, and apart from rand().
#include <cstdlib>
#include <set>

#include "Tamber/Framework/Random.h"
#include "TamberTestSupport.h"

namespace RandomTests {

TEST(TamberRandom, SeededDrawsRepeatAndSpread)
{
    tamber::Random::seed(42);
    uint32_t first[64];
    for (uint32_t& draw : first)
        draw = tamber::Random::next();
    tamber::Random::seed(42);
    for (uint32_t draw : first)
        EXPECT_EQ(tamber::Random::next(), draw);

    std::set<uint32_t> seen;
    uint32_t highest = 0;
    for (int i = 0; i < 4096; ++i) {
        const uint32_t draw = tamber::Random::next();
        // Draws are 31-bit, from 0 to 2147483647.
        EXPECT_LT(draw, 1u << 31);
        highest = draw > highest ? draw : highest;
        seen.insert(tamber::Random::below(10));
    }
    // 32767 is the smallest RAND_MAX the C standard allows; a larger draw shows that more than 15
    // bits are in use.
    EXPECT_GT(highest, 32767u);
    EXPECT_EQ(seen.size(), 10u);
    // An empty range gives 0 instead of dividing by zero.
    EXPECT_EQ(tamber::Random::below(0), 0u);
}

TEST(TamberRandom, LeavesTheProgramsGeneratorAlone)
{
    std::srand(7);
    // The first value after srand(7). If the SDK's draws went through rand(), the final call would
    // return the 101st value of that sequence instead.
    const int expected = std::rand();
    std::srand(7);
    tamber::Random::seed(1);
    for (int i = 0; i < 100; ++i)
        tamber::Random::next();
    EXPECT_EQ(std::rand(), expected);
}

} // namespace RandomTests
