#pragma once
// 32-bit FNV-1a hashes of text (basis 0x811c9dc5, prime 0x01000193), the keys of the
// engine's tables. Zero-terminated forms return 0 for a null text; counted forms return 0
// for a null text with a non-zero count, and the basis for an empty input.
// HashWideN hashes the units low byte first, HashWideCharsFNV1a high byte first, so the two
// give different values for the same text: each table keeps to one of them.
#include <cstddef>
#include <cstdint>

namespace Platform
{
inline constexpr uint32_t kFnv1aBasis = 0x811c9dc5u;
inline constexpr uint32_t kFnv1aPrime = 0x01000193u;

// The published FNV-1a: each byte enters unsigned. The constexpr form makes names
// compile-time constants (message ids, shader names); HashBytesFNV1a is the same function.
constexpr uint32_t HashBytesFNV1aConstexpr(const char* bytes, size_t count)
{
    if (!bytes)
        return count ? 0 : kFnv1aBasis;
    uint32_t hash = kFnv1aBasis;
    for (size_t i = 0; i < count; ++i)
        hash = (hash ^ static_cast<uint8_t>(bytes[i])) * kFnv1aPrime;
    return hash;
}

uint32_t HashBytesFNV1a(const void* bytes, size_t count);
// fold: 'A'-'Z' hashed as 'a'-'z'.
uint32_t HashCharsFNV1a(const char* chars, size_t count, bool fold);
// Each unit as two bytes, high byte first; fold: units through Platform::towlower.
uint32_t HashWideCharsFNV1a(const char16_t* units, size_t count, bool fold);

// The name hash of art elements, effect tags, styles and console names: each byte enters
// sign-extended (a byte of 0x80 or more as 0xFFFFFF00 plus the byte), so names with such
// bytes hash unlike the published FNV-1a that HashBytesFNV1a computes. The constexpr form
// makes names compile-time constants; HashString is the same function.
constexpr uint32_t HashStringNConstexpr(const char* text, size_t length)
{
    if (!text)
        return length ? 0 : kFnv1aBasis;
    uint32_t hash = kFnv1aBasis;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])))) * kFnv1aPrime;
    return hash;
}
constexpr uint32_t HashStringConstexpr(const char* text)
{
    if (!text)
        return 0;
    size_t length = 0;
    while (text[length])
        ++length;
    return HashStringNConstexpr(text, length);
}

uint32_t HashString(const char* text);
uint32_t HashStringN(const char* text, size_t length);
uint32_t HashStringNoCase(const char* text);             // 'A'-'Z' folded, then sign-extended as above
uint32_t HashWideN(const char16_t* units, size_t count); // low byte first
uint32_t HashWideNoCase(const char16_t* text);           // HashWideCharsFNV1a with fold
} // namespace Platform
