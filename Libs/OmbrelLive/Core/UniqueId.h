#pragma once
// Fresh identifiers of 64, 128 and 256 bits from the clock, a process-wide counter, the
// identifier seed (the machine id) and random bits. Unique, not secret.
#include <cstdint>

namespace OmbrelLive
{
// Little-endian 64-bit words, lowest first.
struct UniqueId128
{
    uint64_t words[2];
};
struct UniqueId256
{
    uint64_t words[4];
};

// Stores the seed and the seed modulo 255 as the seed byte.
void SetIDSeed(uint64_t seed);
uint64_t GetIDSeed();
uint32_t GetIDSeedByte();

// Bits 0-23 the seconds, 24-47 the counter, 48-55 random, 56-63 the seed byte.
uint64_t NewID64();
// Bits 0-31 the seconds, 32-95 the seed, 96-111 the counter, 112-127 random.
UniqueId128 NewID128();
// Milliseconds, seed, counter and random, then FNV-1a 64 of those 24 bytes.
UniqueId256 NewID256();
} // namespace OmbrelLive
