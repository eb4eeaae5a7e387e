/*
 * Converts text between UTF-8 and UTF-16 and rejects malformed input. Each direction has one
 * worker that runs in two modes: with a null destination it only counts the output, otherwise it
 * writes, stops at the first fault or lack of room, and terminates what it wrote. The
 * ConvertString overloads forward to these workers, while the whole-string helpers call them
 * twice, first to validate and measure, then to fill a string of exactly that size. Runs of ASCII
 * take a block path and everything else goes through the one-code-point decoders, which DecodeUtf8
 * also uses for single steps. No state is kept between calls.
 */
#include "Platform/Utf.h"

#include <cstdint>
#include <cstring>

namespace Platform
{
namespace
{
// Decodes one well-formed UTF-8 sequence whose lead byte p[0] is >= 0x80 (the callers
// handle ASCII). Returns the bytes used, 0 for an invalid sequence, -1 when the input ends
// inside a sequence that is valid so far. The ranges are those of well-formed UTF-8: no
// overlong forms, no surrogates, nothing above U+10FFFF.
inline int DecodeMultiByte(const unsigned char* p, size_t avail, char32_t& cp)
{
    const unsigned lead = p[0];
    int need;
    // Only the second byte can have a narrower range than 80-BF, and the lead byte decides it.
    // Checking it there rules out overlong forms, surrogates and values above U+10FFFF, so the
    // finished code point needs no range test.
    unsigned lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        need = 1;
        cp = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        need = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0)
            lo = 0xA0; // overlong below U+0800
        else if (lead == 0xED)
            hi = 0x9F; // U+D800-U+DFFF
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        need = 3;
        cp = lead & 0x07;
        if (lead == 0xF0)
            lo = 0x90; // overlong below U+10000
        else if (lead == 0xF4)
            hi = 0x8F; // above U+10FFFF
    }
    else
    {
        return 0; // stray continuation byte, C0/C1 overlong leads, F5-FF
    }

    for (int k = 1; k <= need; ++k)
    {
        // Bytes that are present are judged before the end of input is reported: E0 80 is invalid
        // (0) even when nothing follows, while E0 A0 at the end gives -1.
        if (static_cast<size_t>(k) >= avail)
            return -1;
        const unsigned b = p[k];
        if (b < lo || b > hi)
            return 0;
        // The narrowed range applied to the second byte only; later bytes may be any continuation
        // byte.
        lo = 0x80;
        hi = 0xBF;
        // Each continuation byte adds six bits. E2 82 AC: the lead gives 2, 82 makes it 0x82, AC
        // makes it 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    return need + 1;
}

// Goes through memcpy because p may have any alignment. Eight bytes must be readable at p.
inline uint64_t Load8(const unsigned char* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// The top bit of each of eight bytes. If none is set, all eight are ASCII; since the mask is the
// same for every byte, byte order does not matter.
constexpr uint64_t kHighBits = 0x8080808080808080ull;

// i counts input bytes and o output units. i moves past a sequence only once it has been counted
// or written whole, so on any stop *outLength covers complete characters only.
int Utf8ToUtf16Impl(char16_t* out, size_t size, const char* input, size_t inputLength, size_t* outLength)
{
    if (!input || !outLength)
        return kConvertBadArguments;

    const auto* in = reinterpret_cast<const unsigned char*>(input);
    size_t i = 0;

    if (!out)
    {
        size_t units = 0;
        while (i < inputLength)
        {
            // The length test comes first so that the load never reads past the input. Eight ASCII
            // bytes become eight units.
            while (i + 8 <= inputLength && (Load8(in + i) & kHighBits) == 0)
            {
                i += 8;
                units += 8;
            }
            if (i >= inputLength)
                break;
            if (in[i] < 0x80)
            {
                ++i;
                ++units;
                continue;
            }
            char32_t cp;
            const int used = DecodeMultiByte(in + i, inputLength - i, cp);
            if (used <= 0)
            {
                *outLength = units;
                return used == 0 ? kConvertInvalid : kConvertIncomplete;
            }
            i += static_cast<size_t>(used);
            // Code points from U+10000 up need a surrogate pair. This must agree with the writing
            // pass below, because Utf8ToUtf16 sizes its string from this count.
            units += cp >= 0x10000 ? 2 : 1;
        }
        *outLength = units;
        return kConvertSizeOnly;
    }

    // Without room even for a terminator nothing is written to out, and the result is
    // kConvertTruncated even for empty input.
    if (size == 0)
    {
        *outLength = 0;
        return kConvertTruncated;
    }

    // With size 1 the limit is 0: only the terminator fits, and any non-empty valid input is
    // reported as truncated.
    const size_t limit = size - 1; // room for the terminator
    size_t o = 0;
    int result = kConvertOk;
    while (i < inputLength)
    {
        // ASCII runs eight bytes at a time.
        while (i + 8 <= inputLength && o + 8 <= limit && (Load8(in + i) & kHighBits) == 0)
        {
            for (int k = 0; k < 8; ++k)
                out[o + k] = in[i + k];
            i += 8;
            o += 8;
        }
        // The block loop may have used up the input, so in[i] must not be read before this test.
        if (i >= inputLength)
            break;
        const unsigned char lead = in[i];
        if (lead < 0x80)
        {
            if (o >= limit)
            {
                result = kConvertTruncated;
                break;
            }
            out[o++] = lead;
            ++i;
            continue;
        }
        char32_t cp;
        const int used = DecodeMultiByte(in + i, inputLength - i, cp);
        // Decoding comes before the room checks, so a malformed sequence is reported as such even
        // when the destination is already full.
        if (used <= 0)
        {
            result = used == 0 ? kConvertInvalid : kConvertIncomplete;
            break;
        }
        if (cp < 0x10000)
        {
            if (o >= limit)
            {
                result = kConvertTruncated;
                break;
            }
            out[o++] = static_cast<char16_t>(cp);
        }
        else
        {
            // A pair is written whole or not at all. With limit 3 and o at 2 one unit is free, yet
            // the output ends at 2 rather than with half a pair.
            if (o + 2 > limit)
            {
                result = kConvertTruncated;
                break;
            }
            // The remaining 20 bits are split into two tens. U+1F600 leaves 0xF600: the upper ten
            // bits are 0x3D, giving D83D, and the lower ten are 0x200, giving DE00.
            cp -= 0x10000;
            out[o++] = static_cast<char16_t>(0xD800 + (cp >> 10));
            out[o++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
        i += static_cast<size_t>(used);
    }
    // o never exceeds size - 1, so the terminator is always inside the buffer.
    out[o] = 0;
    *outLength = o;
    return result;
}

// Reads one code point from UTF-16; returns units used (1 or 2), 0 for a lone low surrogate
// or a high surrogate followed by something else, -1 for a high surrogate as the last unit.
inline int DecodeUtf16(const char16_t* in, size_t avail, char32_t& cp)
{
    const char16_t u = in[0];
    if (u < 0xD800 || u > 0xDFFF)
    {
        cp = u;
        return 1;
    }
    // A low surrogate can't start a character. It is tested before avail, so one at the very end
    // is invalid, not incomplete.
    if (u >= 0xDC00)
        return 0;
    if (avail < 2)
        return -1;
    const char16_t v = in[1];
    if (v < 0xDC00 || v > 0xDFFF)
        return 0;
    // Reverses the split made when writing UTF-16: D83D DE00 gives (0x3D << 10) | 0x200 = 0xF600,
    // plus 0x10000 is U+1F600.
    cp = 0x10000 + ((static_cast<char32_t>(u - 0xD800) << 10) | (v - 0xDC00));
    return 2;
}

// One to four bytes carry 7, 11, 16 and 21 bits, hence the limits. The value itself is not
// validated; callers pass scalar values only.
inline int Utf8Length(char32_t cp)
{
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// n must be Utf8Length(cp), and o needs room for n bytes; no terminator is added. U+20AC with n =
// 3 gives E2 82 AC.
inline void WriteUtf8(char32_t cp, int n, unsigned char* o)
{
    switch (n)
    {
    case 1:
        o[0] = static_cast<unsigned char>(cp);
        break;
    case 2:
        o[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        o[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        break;
    case 3:
        o[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        o[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        o[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        break;
    default:
        o[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
        o[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
        o[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        o[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        break;
    }
}

// Mirrors Utf8ToUtf16Impl with the same modes, results and stop rules; here i counts units and o
// counts bytes.
int Utf16ToUtf8Impl(unsigned char* out, size_t size, const char16_t* in, size_t inputLength, size_t* outLength)
{
    if (!in || !outLength)
        return kConvertBadArguments;

    size_t i = 0;
    if (!out)
    {
        size_t bytes = 0;
        while (i < inputLength)
        {
            if (in[i] < 0x80)
            {
                ++i;
                ++bytes;
                continue;
            }
            char32_t cp;
            const int used = DecodeUtf16(in + i, inputLength - i, cp);
            if (used <= 0)
            {
                *outLength = bytes;
                return used == 0 ? kConvertInvalid : kConvertIncomplete;
            }
            i += static_cast<size_t>(used);
            // A surrogate pair uses two units and adds four bytes; a single unit adds at most
            // three.
            bytes += static_cast<size_t>(Utf8Length(cp));
        }
        *outLength = bytes;
        return kConvertSizeOnly;
    }

    if (size == 0)
    {
        *outLength = 0;
        return kConvertTruncated;
    }

    const size_t limit = size - 1;
    size_t o = 0;
    int result = kConvertOk;
    while (i < inputLength)
    {
        // ASCII runs four units at a time.
        while (i + 4 <= inputLength && o + 4 <= limit)
        {
            uint64_t v;
            std::memcpy(&v, in + i, 8);
            // The mask covers bits 7 to 15 of each of the four units, so one unit of 0x80 or more
            // ends the block loop. The code below then handles a single character before blocks
            // are tried again.
            if (v & 0xFF80FF80FF80FF80ull)
                break;
            for (int k = 0; k < 4; ++k)
                out[o + k] = static_cast<unsigned char>(in[i + k]);
            i += 4;
            o += 4;
        }
        if (i >= inputLength)
            break;
        const char16_t u = in[i];
        if (u < 0x80)
        {
            if (o >= limit)
            {
                result = kConvertTruncated;
                break;
            }
            out[o++] = static_cast<unsigned char>(u);
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int used = DecodeUtf16(in + i, inputLength - i, cp);
        if (used <= 0)
        {
            result = used == 0 ? kConvertInvalid : kConvertIncomplete;
            break;
        }
        const int n = Utf8Length(cp);
        // The whole sequence must fit. With limit 4 and o at 2, a three-byte character is left out
        // and the output ends after two bytes.
        if (o + static_cast<size_t>(n) > limit)
        {
            result = kConvertTruncated;
            break;
        }
        WriteUtf8(cp, n, out + o);
        o += static_cast<size_t>(n);
        i += static_cast<size_t>(used);
    }
    out[o] = 0;
    *outLength = o;
    return result;
}

// text must be non-null and zero-terminated; WideToUtf8 checks for null before calling.
size_t WideLength(const char16_t* text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}
} // namespace

int ConvertString(char* destination, size_t size, const char16_t* input, size_t inputLength, size_t* outLength)
{
    return Utf16ToUtf8Impl(reinterpret_cast<unsigned char*>(destination), size, input, inputLength, outLength);
}

int ConvertString(unsigned char* destination, size_t size, const char16_t* input, size_t inputLength, size_t* outLength)
{
    return Utf16ToUtf8Impl(destination, size, input, inputLength, outLength);
}

int ConvertString(char16_t* destination, size_t size, const char* input, size_t inputLength, size_t* outLength)
{
    return Utf8ToUtf16Impl(destination, size, input, inputLength, outLength);
}

// Every success includes the terminator in its count, so empty text returns 1 and a result of 0
// can only mean failure.
size_t WideToUtf8(char* output, const char16_t* wide, size_t outputSize)
{
    if (!wide)
        return 0;
    const size_t length = WideLength(wide);
    size_t written = 0;
    if (!output || outputSize == 0)
    {
        // Passes null even when output is set but outputSize is 0, since the worker counts only
        // for a null destination.
        if (Utf16ToUtf8Impl(nullptr, 0, wide, length, &written) != kConvertSizeOnly)
            return 0;
        return written + 1;
    }
    // A partial conversion is discarded: "abc" with outputSize 3 would leave "ab", but the caller
    // gets an empty string and 0.
    if (Utf16ToUtf8Impl(reinterpret_cast<unsigned char*>(output), outputSize, wide, length, &written) != kConvertOk)
    {
        output[0] = 0;
        return 0;
    }
    return written + 1;
}

std::u16string Utf8ToUtf16(std::string_view text, bool* ok)
{
    std::u16string result;
    size_t units = 0;
    // A default string_view has a null data(), which the worker would refuse as a bad argument.
    // Any non-null pointer will do here, as the size is 0 and nothing is read through it.
    const char* data = text.data() ? text.data() : "";
    if (Utf8ToUtf16Impl(nullptr, 0, data, text.size(), &units) != kConvertSizeOnly)
    {
        if (ok)
            *ok = false;
        return result;
    }
    // The first pass has validated the text and given the exact size, so the second pass over the
    // same bytes can neither fail nor truncate.
    result.resize(units);
    size_t written = 0;
    // The string keeps room for its own terminator at data()[size()].
    Utf8ToUtf16Impl(result.data(), units + 1, data, text.size(), &written);
    if (ok)
        *ok = true;
    return result;
}

std::string Utf16ToUtf8(std::u16string_view text, bool* ok)
{
    std::string result;
    size_t bytes = 0;
    // As in Utf8ToUtf16, keeps an empty view with null data() from counting as an error.
    const char16_t* data = text.data() ? text.data() : u"";
    if (Utf16ToUtf8Impl(nullptr, 0, data, text.size(), &bytes) != kConvertSizeOnly)
    {
        if (ok)
            *ok = false;
        return result;
    }
    result.resize(bytes);
    size_t written = 0;
    // bytes + 1 counts the string's own terminator slot, where the worker stores its final 0.
    Utf16ToUtf8Impl(reinterpret_cast<unsigned char*>(result.data()), bytes + 1, data, text.size(), &written);
    if (ok)
        *ok = true;
    return result;
}

// A zero byte is an ordinary character: it returns 1 with codePoint 0. On a result of 0 or -1
// codePoint may hold partial bits (a lone E2 leaves 2), so test the result first.
int DecodeUtf8(const char* text, size_t length, char32_t& codePoint)
{
    if (!text || length == 0)
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    // ASCII has to be handled here, because DecodeMultiByte treats a lead below 0x80 as invalid.
    if (p[0] < 0x80)
    {
        codePoint = p[0];
        return 1;
    }
    return DecodeMultiByte(p, length, codePoint);
}

int EncodeUtf8(char32_t codePoint, char* out)
{
    // Utf8Length and WriteUtf8 would encode these values without complaint, so this test is what
    // keeps malformed UTF-8 from being produced.
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    const int n = Utf8Length(codePoint);
    WriteUtf8(codePoint, n, reinterpret_cast<unsigned char*>(out));
    return n;
}
} // namespace Platform
