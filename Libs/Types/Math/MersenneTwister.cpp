/*
 * Generates MT19937 words. A seeding fills the 624-word state and ends in Twist, which renews the
 * whole block and rewinds the read position, so drawing can start at once. NextUInt tempers one
 * stored word per call and twists again when the block is used up; the range and float draws
 * advance that same sequence. FirstOutputs repeats the seeding on a local array and touches no
 * generator.
 */
#include "Types/Math/MersenneTwister.h"

#include <algorithm>

namespace Math
{
namespace
{
constexpr uint32_t kN = MersenneTwister::kStateSize;
constexpr uint32_t kM = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpper = 0x80000000u;
constexpr uint32_t kLower = 0x7FFFFFFFu;

inline uint32_t Mix(uint32_t upper, uint32_t lower, uint32_t far)
{
    const uint32_t y = (upper & kUpper) | (lower & kLower);
    return far ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
}
} // namespace

void MersenneTwister::InitLinear(uint32_t seed)
{
    m_state[0] = seed;
    for (uint32_t i = 1; i < kN; ++i)
        m_state[i] = 1812433253u * (m_state[i - 1] ^ (m_state[i - 1] >> 30)) + i;
}

void MersenneTwister::Twist()
{
    uint32_t i = 0;
    for (; i < kN - kM; ++i)
        m_state[i] = Mix(m_state[i], m_state[i + 1], m_state[i + kM]);
    // From i = 227 on, the far index wraps to i - 227, so these steps read words this pass has
    // already rewritten; the ascending order matters.
    for (; i < kN - 1; ++i)
        m_state[i] = Mix(m_state[i], m_state[i + 1], m_state[i + kM - kN]);
    m_state[kN - 1] = Mix(m_state[kN - 1], m_state[0], m_state[kM - 1]);
    m_position = 0;
}

void MersenneTwister::Seed(uint32_t seed)
{
    InitLinear(seed);
    Twist();
}

void MersenneTwister::SeedArray(const uint32_t* keys, size_t count, uint32_t start)
{
    InitLinear(start);
    if (keys && count > 0)
    {
        uint32_t i = 1;
        size_t j = 0;
        // Running max(624, count) steps uses every key and reaches every word: two keys alternate
        // for 624 steps.
        for (size_t k = std::max<size_t>(kN, count); k > 0; --k)
        {
            m_state[i] = (m_state[i] ^ ((m_state[i - 1] ^ (m_state[i - 1] >> 30)) * 1664525u)) + keys[j] +
                         static_cast<uint32_t>(j);
            if (++i >= kN)
            {
                // Word 0 stands in as the predecessor of word 1 after the wrap, so it must carry
                // the last word.
                m_state[0] = m_state[kN - 1];
                i = 1;
            }
            if (++j >= count)
                j = 0;
        }
        // i carries on from where the first pass stopped.
        for (uint32_t k = kN - 1; k > 0; --k)
        {
            m_state[i] = (m_state[i] ^ ((m_state[i - 1] ^ (m_state[i - 1] >> 30)) * 1566083941u)) - i;
            if (++i >= kN)
            {
                m_state[0] = m_state[kN - 1];
                i = 1;
            }
        }
        // The set top bit guarantees a state that is not all zero.
        m_state[0] = 0x80000000u;
    }
    Twist();
}

void MersenneTwister::Seed64(uint64_t seed)
{
    const uint32_t keys[2] = {static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32)};
    SeedArray(keys, 2);
}

namespace
{
inline uint32_t Temper(uint32_t y)
{
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}
} // namespace

uint32_t MersenneTwister::NextUInt()
{
    if (m_position >= kN)
        Twist();
    return Temper(m_state[m_position++]);
}

uint32_t MersenneTwister::FirstOutputs(uint32_t seed, uint32_t* out, uint32_t count)
{
    // The twist's first kN - kM words read only words of the linear seeding that it has not
    // rewritten yet, so they need the seeding up to word kM + count and nothing more.
    count = std::min(count, kFirstOutputsMax);
    if (out == nullptr || count == 0)
        return 0;
    // The largest index read is count - 1 + 397, at most 623.
    uint32_t linear[kM + kFirstOutputsMax];
    linear[0] = seed;
    for (uint32_t i = 1; i < kM + count; ++i)
        linear[i] = 1812433253u * (linear[i - 1] ^ (linear[i - 1] >> 30)) + i;
    for (uint32_t i = 0; i < count; ++i)
        out[i] = Temper(Mix(linear[i], linear[i + 1], linear[i + kM]));
    return count;
}

uint32_t MersenneTwister::NextInRange(uint32_t low, uint32_t high)
{
    if (low == high)
        return low;
    // high is excluded: 10 and 13 give 10, 11 or 12.
    return low + NextUInt() % (high - low);
}

float MersenneTwister::NextFloat()
{
    // 2^-32 + 2^-64, about 1 / (2^32 - 1): the largest word maps to 1.
    return static_cast<float>(static_cast<double>(NextUInt()) * 0x1.00000001p-32);
}
} // namespace Math
