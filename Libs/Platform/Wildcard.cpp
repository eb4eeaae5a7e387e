/*
 * Matches text against patterns in which '*' stands for any run of characters and '?' for exactly
 * one, either singly or as a list separated by ';'. The public overloads forward to templates
 * shared by char and char16_t, and these call Match on a pattern range, so list entries are
 * matched in place without being copied.
 */
#include "Platform/Wildcard.h"

#include "Platform/WideString.h"

namespace Platform
{
namespace
{
// Folds ASCII letters only; other bytes must be equal. The char16_t overload uses the table behind
// towupper instead.
inline char Upper(char c, bool caseSensitive)
{
    return (!caseSensitive && c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

inline char16_t Upper(char16_t c, bool caseSensitive)
{
    return caseSensitive ? c : towupper(c);
}

// The pattern is the range [p, end); the text is zero-terminated.
template <typename C> bool Match(const C* t, const C* p, const C* end, bool caseSensitive)
{
    auto same = [caseSensitive](C a, C b) { return a == b || Upper(a, caseSensitive) == Upper(b, caseSensitive); };

    // Up to the first '*' every character must match in place.
    while (*t && p != end && *p != '*')
    {
        if (*p != '?' && !same(*t, *p))
            return false;
        ++t;
        ++p;
    }

    // From there on one backtrack point: the pattern after the last '*' and the text
    // position it was last tried at.
    const C* starPattern = nullptr;
    const C* starText = nullptr;
    while (*t)
    {
        if (p != end && *p == '*')
        {
            // A '*' at the end of the pattern accepts whatever text remains.
            if (++p == end)
                return true;
            starPattern = p;
            starText = t;
        }
        else if (p != end && (*p == '?' || same(*t, *p)))
        {
            ++t;
            ++p;
        }
        else
        {
            if (!starPattern)
                return false;
            // Lets the last '*' take one more character and retries. "aab" against "*ab": "ab"
            // fails at index 1, the retry starts at index 1 and succeeds. Earlier stars need no
            // retry, since the last one can absorb any extra text.
            p = starPattern;
            t = ++starText;
        }
    }

    // Text exhausted: "name" matches "name.*" and "name.".
    if (p != end && *p == '.')
    {
        do
        {
            ++p;
            while (p != end && *p == '*')
                ++p;
        } while (p != end && *p == '.');
    }
    // Trailing stars match nothing. Any other leftover fails, including '?', which needs a
    // character: "name" does not match "name?".
    while (p != end && *p == '*')
        ++p;
    return p == end;
}

template <typename C> const C* End(const C* text)
{
    while (*text)
        ++text;
    return text;
}

template <typename C> bool MatchOne(const C* text, const C* pattern, bool caseSensitive)
{
    // Two nulls count as a match, one null does not; MatchList follows the same rule.
    if (!text || !pattern)
        return !text && !pattern;
    return Match(text, pattern, End(pattern), caseSensitive);
}

template <typename C> bool MatchList(const C* text, const C* patterns, bool caseSensitive)
{
    if (!text || !patterns)
        return !text && !patterns;
    const C* start = patterns;
    for (;;)
    {
        // An empty entry, as in "a;;b" or after a final ';', is an empty range and matches only
        // empty text.
        const C* stop = start;
        while (*stop && *stop != ';')
            ++stop;
        if (Match(text, start, stop, caseSensitive))
            return true;
        // Checked after matching, so the last entry, which ends at the terminator and not at a
        // ';', is tried too.
        if (!*stop)
            return false;
        start = stop + 1;
    }
}
} // namespace

bool WildcardMatch(const char* text, const char* pattern, bool caseSensitive)
{
    return MatchOne(text, pattern, caseSensitive);
}

bool WildcardMatch(const char16_t* text, const char16_t* pattern, bool caseSensitive)
{
    return MatchOne(text, pattern, caseSensitive);
}

bool WildcardMatchList(const char* text, const char* patterns, bool caseSensitive)
{
    return MatchList(text, patterns, caseSensitive);
}

bool WildcardMatchList(const char16_t* text, const char16_t* patterns, bool caseSensitive)
{
    return MatchList(text, patterns, caseSensitive);
}
} // namespace Platform
