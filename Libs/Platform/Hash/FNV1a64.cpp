/*
 * Runs FNV-1a over text with signed characters and over raw bytes with unsigned ones; the two
 * agree only below 0x80.
 */
#include "Platform/Hash/FNV1a64.h"

namespace Hash
{

FNV1a64::FNV1a64(const char* text, bool fold) : m_uiHash(AddText(kOffsetBasis, text, fold))
{
}

uint64_t FNV1a64::AddText(uint64_t hash, const char* text, bool fold)
{
    if (text == nullptr)
        return hash;
    for (; *text != '\0'; ++text)
    {
        signed char c = static_cast<signed char>(*text);
        if (fold && c >= 'A' && c <= 'Z')
            c = static_cast<signed char>(c - 'A' + 'a');
        // Sign extension on purpose: keeps the values the rest of the system has stored.
        hash = (hash ^ static_cast<uint64_t>(static_cast<int64_t>(c))) * kPrime;
    }
    return hash;
}

FNV1a64::~FNV1a64() = default;

// One XOR and one multiplication for the whole value, so the result differs from feeding its eight
// bytes singly.
uint64_t FNV1a64::Add(uint64_t value)
{
    m_uiHash = (m_uiHash ^ value) * kPrime;
    return m_uiHash;
}

} // namespace Hash

namespace Platform
{

uint64_t HashBytesFNV1a64(const void* bytes, size_t count, uint64_t hash)
{
    if (bytes == nullptr)
        return hash;
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i)
        hash = (hash ^ p[i]) * Hash::FNV1a64::kPrime;
    return hash;
}

} // namespace Platform
