#pragma once
// 64-bit FNV-1a over a text, then further 64-bit values mixed in whole (the telemetry
// session hash). Each text byte is sign-extended before the XOR, so for bytes 0x80 and
// above this is NOT the published FNV-1a 64; stored and transmitted values depend on it.
#include <cstddef>
#include <cstdint>

namespace Hash
{

class FNV1a64
{
public:
    static constexpr uint64_t kOffsetBasis = 0xcbf29ce484222325ull;
    static constexpr uint64_t kPrime = 0x100000001b3ull;

    // fold: 'A'-'Z' hash as 'a'-'z'. A null text leaves the offset basis.
    explicit FNV1a64(const char* text = nullptr, bool fold = false);
    virtual ~FNV1a64();

    uint64_t Add(uint64_t value);
    // Continues a running hash over a text by the same sign-extending rule.
    static uint64_t AddText(uint64_t hash, const char* text, bool fold);
    uint64_t GetHash() const { return m_uiHash; }

private:
    uint64_t m_uiHash;
};

} // namespace Hash

namespace Platform
{
// The published 64-bit FNV-1a over bytes (each XORed unsigned), continuing from `hash`.
// A null pointer leaves the hash unchanged.
uint64_t HashBytesFNV1a64(const void* bytes, size_t count, uint64_t hash = Hash::FNV1a64::kOffsetBasis);
} // namespace Platform
