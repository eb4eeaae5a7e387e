/*
 * Maps the value names of state bodies to numbers through constant arrays of name and number
 * pairs. TableOf joins an array with its length, so tables of different sizes share one type, and
 * LookUpValue scans such a table from its first row. The blend, compare and cull tables list a
 * prefixed and a short spelling for the same number.
 */
#pragma once
// The value names a state body may write for each kind of entry. Lookups are exact and
// case-sensitive, first row wins, so the row order is part of the language.
#include <cstddef>
#include <cstdint>

namespace VYK
{

struct ValueName
{
    const char* name;
    uint32_t value;
};

// A view that owns nothing: rows must point to an array that outlives it, as the arrays at
// namespace scope below do.
struct ValueTable
{
    const ValueName* rows;
    size_t count;
};

// The last three rows are further spellings: DSTCOLOR equals DESTCOLOR (6), DSTALPHA equals
// DESTALPHA (8) and INVDSTALPHA equals INVDESTALPHA (9).
inline constexpr ValueName kBlendFactorNames[] = {
    {"ZHQBLEND_ZERO", 0},
    {"ZHQBLEND_ONE", 1},
    {"ZHQBLEND_SRCCOLOR", 2},
    {"ZHQBLEND_INVSRCCOLOR", 3},
    {"ZHQBLEND_SRCALPHA", 4},
    {"ZHQBLEND_INVSRCALPHA", 5},
    {"ZHQBLEND_DESTCOLOR", 6},
    {"ZHQBLEND_INVDESTCOLOR", 7},
    {"ZHQBLEND_DESTALPHA", 8},
    {"ZHQBLEND_INVDESTALPHA", 9},
    {"ZHQBLEND_BLENDFACTOR", 10},
    {"ZHQBLEND_INVBLENDFACTOR", 11},
    {"ZHQBLEND_SRCCOLOR1", 12},
    {"ZHQBLEND_INVSRCCOLOR1", 13},
    {"ZERO", 0},
    {"ONE", 1},
    {"SRCCOLOR", 2},
    {"INVSRCCOLOR", 3},
    {"SRCALPHA", 4},
    {"INVSRCALPHA", 5},
    {"DESTCOLOR", 6},
    {"INVDESTCOLOR", 7},
    {"DESTALPHA", 8},
    {"INVDESTALPHA", 9},
    {"BLENDFACTOR", 10},
    {"INVBLENDFACTOR", 11},
    {"SRCCOLOR1", 12},
    {"INVSRCCOLOR1", 13},
    {"DSTCOLOR", 6},
    {"DSTALPHA", 8},
    {"INVDSTALPHA", 9},
};

inline constexpr ValueName kBlendOpNames[] = {
    {"ZHQBLEND_ADD", 0},
    {"ZHQBLEND_REVSUBTRACT", 1},
    {"ZHQBLEND_MIN", 2},
    {"ZHQBLEND_MAX", 3},
    {"ZHQBLEND_SUBTRACT", 4},
    {"ADD", 0},
    {"REVSUBTRACT", 1},
    {"MIN", 2},
    {"MAX", 3},
    {"SUBTRACT", 4},
};

inline constexpr ValueName kCompareFuncNames[] = {
    {"ZHQCMP_NEVER", 0},
    {"ZHQCMP_LESS", 1},
    {"ZHQCMP_EQUAL", 2},
    {"ZHQCMP_LESSEQUAL", 3},
    {"ZHQCMP_GREATER", 4},
    {"ZHQCMP_NOTEQUAL", 5},
    {"ZHQCMP_GREATEREQUAL", 6},
    {"ZHQCMP_ALWAYS", 7},
    {"NEVER", 0},
    {"LESS", 1},
    {"EQUAL", 2},
    {"LESSEQUAL", 3},
    {"GREATER", 4},
    {"NOTEQUAL", 5},
    {"GREATEREQUAL", 6},
    {"ALWAYS", 7},
};

// Only prefixed names are listed, so a plain KEEP is unknown.
inline constexpr ValueName kStencilOpNames[] = {
    {"ZHQ_STENCIL_KEEP", 0},    {"ZHQ_STENCIL_ZERO", 1},   {"ZHQ_STENCIL_REPLACE", 2}, {"ZHQ_STENCIL_INCRSAT", 3},
    {"ZHQ_STENCIL_DECRSAT", 4}, {"ZHQ_STENCIL_INVERT", 5}, {"ZHQ_STENCIL_INCR", 6},    {"ZHQ_STENCIL_DECR", 7},
};

// NONE is 2 rather than 0; a zero in the field means CW.
inline constexpr ValueName kCullModeNames[] = {
    {"ZHQCULL_NONE", 2}, {"ZHQCULL_CW", 0}, {"ZHQCULL_CCW", 1}, {"NONE", 2}, {"CW", 0}, {"CCW", 1},
};

inline constexpr ValueName kFilterNames[] = {
    {"ZHQT_NONE", 0},
    {"ZHQT_POINT", 1},
    {"ZHQT_LINEAR", 2},
    {"ZHQT_ANISO", 3},
};

inline constexpr ValueName kAddressModeNames[] = {
    {"ZHQT_WRAP", 0},
    {"ZHQT_CLAMP", 1},
    {"ZHQT_MIRROR", 2},
    {"ZHQT_BORDER_ZERO", 3},
};

// The numbers are bit masks: red 1, green 2, blue 4 and alpha 8, hence 7 for RGB and 15 for ALL.
// ReadColorWriteMask gives single letters the same bits, so both must change together.
inline constexpr ValueName kColorWriteNames[] = {
    {"ZHQ_COLOR_ALL", 15},
    {"ALL", 15},
    {"All", 15},
    {"all", 15},
    {"ZHQ_COLOR_NONE", 0},
    {"NONE", 0},
    {"None", 0},
    {"none", 0},
    {"ZHQ_COLOR_RGB", 7},
    {"ZHQ_COLOR_ALPHA", 8},
    {"ALPHA", 8},
    {"Alpha", 8},
    {"alpha", 8},
    {"ZHQ_COLOR_RED", 1},
    {"RED", 1},
    {"Red", 1},
    {"red", 1},
    {"ZHQ_COLOR_GREEN", 2},
    {"GREEN", 2},
    {"Green", 2},
    {"green", 2},
    {"ZHQ_COLOR_BLUE", 4},
    {"BLUE", 4},
    {"Blue", 4},
    {"blue", 4},
};

// The count comes from the array's type, so it stays right when rows are added. A plain pointer
// does not compile here.
template <size_t N> constexpr ValueTable TableOf(const ValueName (&rows)[N])
{
    return {rows, N};
}

// False when the text names no row.
bool LookUpValue(const ValueTable& table, const char* text, uint32_t* value);

} // namespace VYK
