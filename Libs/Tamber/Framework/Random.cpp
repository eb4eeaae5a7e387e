#include "Tamber/Framework/Random.h"

#include <atomic>

namespace tamber::Random {

namespace {

// splitmix64 over an atomic counter: draws from several threads never share a state.
constinit std::atomic<uint64_t> g_state{0x9e3779b97f4a7c15ull};

uint64_t mix(uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

} // namespace

void seed(uint64_t value)
{
    g_state.store(value);
}

uint32_t next()
{
    return static_cast<uint32_t>(mix(g_state.fetch_add(0x9e3779b97f4a7c15ull) + 0x9e3779b97f4a7c15ull) >> 33);
}

uint32_t below(uint32_t bound)
{
    if (bound == 0)
        return 0;
    return static_cast<uint32_t>((static_cast<uint64_t>(next()) * bound) >> 31);
}

} // namespace tamber::Random
