/*
 * Computes the 32-bit text hashes over bytes and 16-bit units, plain or case-folded. The plain
 * byte forms hand over to the constexpr functions, so run-time and compile-time values agree; the
 * others run their own loop from kFnv1aBasis. Folding happens unit by unit on the way into the
 * hash, so no lowered copy of the text is made.
 */
#include "Platform/TextHash.h"

#include "Platform/WideString.h"

namespace Platform
{
namespace
{
inline uint32_t Step(uint32_t hash, uint8_t byte)
{
    // Unsigned multiplication wraps modulo 2^32, which the hash relies on.
    return (hash ^ byte) * kFnv1aPrime;
}

inline char FoldAscii(char c)
{
    // Bytes of 0x80 and more pass unchanged, so UTF-8 sequences stay intact.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

inline uint32_t HashWideHighFirst(uint32_t hash, char16_t unit)
{
    hash = Step(hash, static_cast<uint8_t>(unit >> 8));
    return Step(hash, static_cast<uint8_t>(unit));
}
} // namespace

uint32_t HashBytesFNV1a(const void* bytes, size_t count)
{
    return HashBytesFNV1aConstexpr(static_cast<const char*>(bytes), count);
}

uint32_t HashCharsFNV1a(const char* chars, size_t count, bool fold)
{
    if (!fold)
        return HashBytesFNV1a(chars, count);
    if (!chars)
        return count ? 0 : kFnv1aBasis;
    uint32_t hash = kFnv1aBasis;
    for (size_t i = 0; i < count; ++i)
        hash = Step(hash, static_cast<uint8_t>(FoldAscii(chars[i])));
    return hash;
}

uint32_t HashWideCharsFNV1a(const char16_t* units, size_t count, bool fold)
{
    if (!units)
        return count ? 0 : kFnv1aBasis;
    uint32_t hash = kFnv1aBasis;
    for (size_t i = 0; i < count; ++i)
        hash = HashWideHighFirst(hash, fold ? towlower(units[i]) : units[i]);
    return hash;
}

uint32_t HashString(const char* text)
{
    return HashStringConstexpr(text);
}

uint32_t HashStringN(const char* text, size_t length)
{
    return HashStringNConstexpr(text, length);
}

uint32_t HashStringNoCase(const char* text)
{
    if (!text)
        return 0;
    uint32_t hash = kFnv1aBasis;
    // Step would narrow the byte to 8 bits; here 0xE9 must enter as 0xFFFFFFE9 to match HashString
    // for text without capitals.
    for (const char* p = text; *p; ++p)
        hash =
            (hash ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(FoldAscii(*p))))) * kFnv1aPrime;
    return hash;
}

uint32_t HashWideN(const char16_t* units, size_t count)
{
    if (!units)
        return count ? 0 : kFnv1aBasis;
    uint32_t hash = kFnv1aBasis;
    for (size_t i = 0; i < count; ++i)
    {
        // u'A' (0x0041) enters as 0x41, then 0x00.
        hash = Step(hash, static_cast<uint8_t>(units[i]));
        hash = Step(hash, static_cast<uint8_t>(units[i] >> 8));
    }
    return hash;
}

uint32_t HashWideNoCase(const char16_t* text)
{
    if (!text)
        return 0;
    uint32_t hash = kFnv1aBasis;
    for (const char16_t* p = text; *p; ++p)
        hash = HashWideHighFirst(hash, towlower(*p));
    return hash;
}
} // namespace Platform
