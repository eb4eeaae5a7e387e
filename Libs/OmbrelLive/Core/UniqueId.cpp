#include "OmbrelLive/Core/UniqueId.h"

#include "OmbrelLive/Core/Hash.h"
#include "OmbrelLive/Core/MTRand.h"
#include "OmbrelLive/Core/ScopedLock.h"
#include "OmbrelLive/Core/Time.h"

#include <atomic>
#include <mutex>

namespace OmbrelLive
{
namespace
{
// Written once while the online client is constructed, read without the lock afterwards.
std::atomic<uint64_t> g_idSeed{0};
std::atomic<uint32_t> g_idSeedByte{0};

std::mutex& SeedLock()
{
    static std::mutex lock;
    return lock;
}

// The first identifier of the process uses 1.
uint32_t NextCounter()
{
    static AtomicCounter counter;
    return counter.Increment();
}
} // namespace

void SetIDSeed(uint64_t seed)
{
    std::lock_guard<std::mutex> guard(SeedLock());
    g_idSeed.store(seed);
    g_idSeedByte.store(uint32_t(seed % 255));
}

uint64_t GetIDSeed()
{
    return g_idSeed.load();
}

uint32_t GetIDSeedByte()
{
    return g_idSeedByte.load();
}

uint64_t NewID64()
{
    MTRand random;
    const uint64_t counter = NextCounter();
    const uint64_t draw = random.Range(0, 256);
    const uint64_t seconds = uint64_t(Time::NowSeconds());
    return (seconds & 0xFFFFFF) | (counter & 0xFFFFFF) << 24 | (draw & 0xFF) << 48 |
           uint64_t(GetIDSeedByte() & 0xFF) << 56;
}

UniqueId128 NewID128()
{
    MTRand random;
    const uint64_t counter = NextCounter();
    const uint64_t draw = random.Next32();
    const uint64_t seconds = uint32_t(Time::NowSeconds());
    const uint64_t seed = GetIDSeed();
    return {{seconds | seed << 32, seed >> 32 | (counter & 0xFFFF) << 32 | (draw & 0xFFFF) << 48}};
}

UniqueId256 NewID256()
{
    MTRand random;
    const uint32_t counter = NextCounter();
    const uint32_t draw = random.Next32();
    UniqueId256 id{{uint64_t(Time::NowMs()), GetIDSeed(), uint64_t(counter) | uint64_t(draw) << 32, 0}};
    // The 24 bytes are words 0-2 as little-endian bytes.
    uint8_t bytes[24];
    for (int word = 0; word < 3; ++word)
        for (int n = 0; n < 8; ++n)
            bytes[8 * word + n] = uint8_t(id.words[word] >> (8 * n));
    id.words[3] = Hash64::FromData(bytes, sizeof(bytes)).Value();
    return id;
}
} // namespace OmbrelLive
