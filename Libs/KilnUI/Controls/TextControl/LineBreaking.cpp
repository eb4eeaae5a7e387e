#include "KilnUI/Controls/TextControl/LineBreaking.h"

#include <algorithm>
#include <iterator>

namespace KilnUI::TextClasses
{
namespace
{
struct Range
{
    uint32_t first;
    uint32_t last;
};

// Hangul, kana, CJK ideographs, half- and full-width forms.
constexpr Range kCJKRanges[] = {{0x1100, 0x11FF}, {0x3000, 0x30FF}, {0x3130, 0x318F},
                                {0x3400, 0x4DBF}, {0x4E00, 0x9FAF}, {0xA960, 0xA97F},
                                {0xAC00, 0xD7A3}, {0xD7B0, 0xD7FF}, {0xFF00, 0xFFEF}};

// Glyphs a line never starts with (besides U+3000-U+303F): small kana (katakana small tu as
// well as its hiragana twin), the prolonged sound mark, iteration marks and the half-width
// small kana. Sorted for the binary search.
constexpr uint32_t kNoBreakBefore[] = {0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087,
                                       0x308E, 0x3095, 0x3096, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3,
                                       0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6, 0x30FC, 0x30FD, 0x30FE,
                                       0xFF67, 0xFF68, 0xFF69, 0xFF6C, 0xFF6D, 0xFF6E, 0xFF6F, 0xFF70};

constexpr bool IsSorted()
{
    for (size_t i = 1; i < std::size(kNoBreakBefore); ++i)
        if (kNoBreakBefore[i - 1] >= kNoBreakBefore[i])
            return false;
    return true;
}
static_assert(IsSorted(), "the no-break table is searched by halves");

// The break list: only the space.
constexpr char kBreakChars[] = {' '};
} // namespace

bool IsCJKGlyph(uint32_t c)
{
    for (const Range& range : kCJKRanges)
        if (c >= range.first && c <= range.last)
            return true;
    return false;
}

bool IsCJKBreakGlyph(uint32_t c, bool& cjk)
{
    if (c >= 0x3000 && c <= 0x303F)
        return false;
    if (std::binary_search(std::begin(kNoBreakBefore), std::end(kNoBreakBefore), c))
        return false;
    cjk = true;
    return true;
}

bool IsBreakGlyph(uint32_t c, bool& cjk)
{
    if (c > ' ' && c < 128)
        return false; // ASCII other than the space never breaks
    for (char breakChar : kBreakChars)
    {
        if (static_cast<int32_t>(c) == static_cast<signed char>(breakChar))
        {
            cjk = false;
            return true;
        }
    }
    if (c < 128)
        return false;
    return IsCJKGlyph(c) && IsCJKBreakGlyph(c, cjk);
}

bool IsSmallCapsable(uint32_t c)
{
    return !IsCJKGlyph(c) && c >= '0';
}

bool IsUnsupportedControlCode(uint32_t c)
{
    return (c < 32 && c != 9 && c != 10 && c != 13) || (c >= 128 && c <= 159);
}
} // namespace KilnUI::TextClasses
