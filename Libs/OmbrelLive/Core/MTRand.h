#pragma once
// The online client core's Mersenne Twister: the project's MT19937 with the core's seeding
// from the clock, and a 64-bit output of its own. Not for key material: that comes from
// getrandom. One user at a time.
#include "Types/Math/MersenneTwister.h"

#include <cstddef>
#include <cstdint>

namespace OmbrelLive
{
class MTRand
{
public:
    // The published reference's seed of the array initialisation.
    static constexpr uint32_t kDefaultSeed = 19650218u;
    static constexpr uint32_t kStateSize = Math::MersenneTwister::kStateSize;

    // Seeded by array from the 64-bit file time (low word first), then regenerated.
    MTRand();
    virtual ~MTRand() = default;

    // Both leave the state regenerated and ready: the next draw, with or without a Reload
    // first, is the reference's first output for the seed.
    void Seed(uint32_t seed);
    // A null array or a length of 0 is logged and seeds from kDefaultSeed alone.
    void SeedArray(const uint32_t* seedArray, size_t length);
    void Reload();
    uint32_t Next32();
    // One state word w, the index advanced by two, the MT19937-64 tempering of (w << 32) | w.
    uint64_t Next64();
    // 0 for equal bounds, else lower + Next64 mod (upper - lower).
    uint64_t Range(uint64_t lower, uint64_t upper);

private:
    // One output of the project generator, keeping count of its own position.
    uint32_t Draw();

    Math::MersenneTwister m_twister;
    uint32_t m_index = 0;
    uint32_t m_position = 0;
    bool m_fresh = true;
};
} // namespace OmbrelLive
