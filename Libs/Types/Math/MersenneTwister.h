#pragma once
// The 32-bit Mersenne Twister MT19937. Plain object: one user at a time.

#include <cstddef>
#include <cstdint>

namespace Math
{
class MersenneTwister
{
public:
    static constexpr uint32_t kStateSize = 624;
    // The array seeding's first step starts from this value; the published algorithm uses
    // 19650218, which SeedArray accepts as its third argument.
    static constexpr uint32_t kArraySeedStart = 0x7FFF5047u;

    explicit MersenneTwister(uint32_t seed = 5489u) { Seed(seed); }
    virtual ~MersenneTwister() = default;

    void Seed(uint32_t seed);
    // Keys may be null when count is 0.
    void SeedArray(const uint32_t* keys, size_t count, uint32_t start = kArraySeedStart);
    // A 64-bit seed is the two keys (low 32 bits, high 32 bits).
    void Seed64(uint64_t seed);

    uint32_t NextUInt();
    // The first count words a generator seeded with seed gives (count at most kFirstOutputsMax),
    // without building the whole state: for a caller that wants a few numbers of a new seed,
    // such as once a frame. Returns how many it wrote.
    static constexpr uint32_t kFirstOutputsMax = 227;
    static uint32_t FirstOutputs(uint32_t seed, uint32_t* out, uint32_t count);
    // low when low == high (nothing is drawn), else low + NextUInt() mod (high - low).
    uint32_t NextInRange(uint32_t low, uint32_t high);
    uint32_t NextInRange(uint32_t high) { return NextInRange(0, high); }
    // 0 to 1, both included.
    float NextFloat();
    float NextFloatScaled(float k) { return NextFloat() * k; }

private:
    void InitLinear(uint32_t seed);
    void Twist();

    uint32_t m_state[kStateSize];
    uint32_t m_position = 0;
};
} // namespace Math
