/*
 * Edits and compares zero-terminated text in place, for char and char16_t. Templates in the
 * unnamed namespace do most of the work and the exported overloads forward to them;
 * ReplaceAllBounded, which is for char alone, has its own code. Functions given a capacity or a
 * count stay within it, while the others rely on the terminator to stop. Lengths are in
 * characters, so the templates multiply by sizeof(C) for memory calls.
 */
#include "Platform/TextBuffer.h"

#include <cstdlib>
#include <cstring>

namespace Platform
{
namespace
{
// Returns max when no terminator lies within it, which is how callers detect unterminated text.
// The bound is tested first, so text[max] is not read.
template <typename C> size_t Length(const C* text, size_t max)
{
    size_t n = 0;
    while (n < max && text[n])
        ++n;
    return n;
}

template <typename C> size_t Length(const C* text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

template <typename C> bool CatBounded(C* buffer, size_t capacity, const C* addition)
{
    if (!addition || !*addition)
        return true;
    if (!buffer || capacity == 0)
        return false;
    const size_t used = Length(buffer, capacity);
    if (used == capacity)
    {
        buffer[capacity - 1] = 0;
        return false;
    }
    const size_t room = capacity - 1 - used;
    // Looking one character past the room is enough to tell a fit from a cut without measuring a
    // long addition. With "hello" in a capacity of 8, room is 2; adding "abc" measures 3, copies
    // 2, leaves "helloab" and returns false.
    const size_t length = Length(addition, room + 1);
    const size_t copied = length <= room ? length : room;
    std::memcpy(buffer + used, addition, copied * sizeof(C));
    buffer[used + copied] = 0;
    return length <= room;
}

template <typename C> inline bool IsBlank(C c)
{
    // Codes 9 to 13 run from tab to carriage return. Bytes above 127 are not blank, whether char
    // is signed or not.
    return c == ' ' || (c >= 9 && c <= 13);
}

template <typename C> size_t TrimText(C* text)
{
    if (!text)
        return 0;
    const size_t length = Length(text);
    size_t start = 0;
    while (start < length && IsBlank(text[start]))
        ++start;
    size_t end = length;
    // Stopping at start handles text that is all blanks: three spaces give start and end of 3, an
    // empty result and a return of 3.
    while (end > start && IsBlank(text[end - 1]))
        --end;
    // The ranges can overlap, so memcpy would not do.
    if (start > 0)
        std::memmove(text, text + start, (end - start) * sizeof(C));
    text[end - start] = 0;
    return length - (end - start);
}

template <typename C> void ReplaceCharIn(C* text, C from, C to)
{
    // The loop stops at the terminator and could not match it, so a zero from has nothing to
    // replace.
    if (!text || from == 0)
        return;
    for (; *text; ++text)
    {
        if (*text == from)
            *text = to;
    }
}

template <typename C> bool Starts(const C* text, const C* prefix)
{
    if (!text || !prefix)
        return false;
    for (; *prefix; ++prefix, ++text)
    {
        // Text shorter than the prefix fails here at its terminator, so nothing beyond it is read.
        // An empty prefix matches.
        if (*text != *prefix)
            return false;
    }
    return true;
}

template <typename C> bool Ends(const C* text, const C* suffix)
{
    if (!text || !suffix)
        return false;
    const size_t length = Length(text);
    const size_t suffixLength = Length(suffix);
    // The length test must come first, or the subtraction would point before the text.
    return suffixLength <= length && std::memcmp(text + length - suffixLength, suffix, suffixLength * sizeof(C)) == 0;
}
} // namespace

bool StrCatBounded(char* buffer, size_t capacity, const char* addition)
{
    return CatBounded(buffer, capacity, addition);
}

bool StrCatBounded(char16_t* buffer, size_t capacity, const char16_t* addition)
{
    return CatBounded(buffer, capacity, addition);
}

bool ReplaceAllBounded(char* buffer, size_t capacity, const char* pattern, const char* replacement)
{
    if (!buffer || capacity == 0)
        return false;
    bool fits = true;
    size_t length = Length(buffer, capacity);
    // Without a terminator, the text is cut first and replacement works on what is left; the
    // result stays false even if that fits.
    if (length == capacity)
    {
        buffer[capacity - 1] = 0;
        length = capacity - 1;
        fits = false;
    }
    if (!pattern || !*pattern)
        return fits;
    const size_t patternLength = std::strlen(pattern);
    const size_t replacementLength = replacement ? std::strlen(replacement) : 0;

    if (replacementLength <= patternLength)
    {
        // Shrinking or equal: the write position never passes the read position.
        size_t r = 0, w = 0;
        while (r < length)
        {
            // The remaining length is checked first, so memcmp stays inside the text. Replacing
            // "aa" by "b" in "aaa" matches once, then copies the last character, giving "ba".
            if (length - r >= patternLength && std::memcmp(buffer + r, pattern, patternLength) == 0)
            {
                if (replacementLength)
                    std::memmove(buffer + w, replacement, replacementLength);
                w += replacementLength;
                r += patternLength;
            }
            else
            {
                buffer[w++] = buffer[r++];
            }
        }
        buffer[w] = 0;
        return fits;
    }

    // Growing: build the result, cut at capacity - 1, in a scratch copy of the source.
    char small[512];
    // Up to 511 characters and the terminator fit on the stack. If malloc fails for longer text,
    // nothing is replaced and the result is false.
    char* source = length < sizeof(small) ? small : static_cast<char*>(std::malloc(length + 1));
    if (!source)
        return false;
    std::memcpy(source, buffer, length + 1);
    const size_t limit = capacity - 1;
    size_t r = 0, w = 0;
    // Cuts each piece to the room left, so w never passes limit and a place for the terminator
    // remains.
    auto put = [&](const char* from, size_t n) {
        const size_t room = limit - w;
        if (n > room)
        {
            n = room;
            fits = false;
        }
        std::memcpy(buffer + w, from, n);
        w += n;
    };
    // With capacity 6, replacing "a" by "xyz" in "a-a" writes "xyz", "-" and then only "x", giving
    // "xyz-x" and false.
    while (r < length && w < limit)
    {
        if (length - r >= patternLength && std::memcmp(source + r, pattern, patternLength) == 0)
        {
            put(replacement, replacementLength);
            r += patternLength;
        }
        else
        {
            put(source + r, 1);
            ++r;
        }
    }
    // The buffer can fill exactly at the end of a piece, where put sees no cut. Source left over
    // then still means lost text.
    if (r < length)
        fits = false;
    buffer[w] = 0;
    if (source != small)
        std::free(source);
    return fits;
}

size_t Trim(char* text)
{
    return TrimText(text);
}
size_t Trim(char16_t* text)
{
    return TrimText(text);
}

void ReplaceChar(char* text, char from, char to)
{
    ReplaceCharIn(text, from, to);
}
void ReplaceChar(char16_t* text, char16_t from, char16_t to)
{
    ReplaceCharIn(text, from, to);
}

bool StartsWith(const char* text, const char* prefix)
{
    return Starts(text, prefix);
}
bool StartsWith(const char16_t* text, const char16_t* prefix)
{
    return Starts(text, prefix);
}
bool EndsWith(const char* text, const char* suffix)
{
    return Ends(text, suffix);
}
bool EndsWith(const char16_t* text, const char16_t* suffix)
{
    return Ends(text, suffix);
}

const char* StrEnd(const char* text, size_t n)
{
    // Text without a terminator is fine if at least n characters can be read.
    return text ? text + Length(text, n) : nullptr;
}

bool ElementNameEquals(const char* name, size_t length, const char* literal, size_t literalLength)
{
    if (length != literalLength)
        return false;
    // Two empty names are equal even when the pointers are null; otherwise a null pointer gives
    // false before memcmp is reached.
    return length == 0 || (name && literal && std::memcmp(name, literal, length) == 0);
}
} // namespace Platform
