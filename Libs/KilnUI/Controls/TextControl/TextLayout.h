#pragma once
// The text control's layout: pass 1 scans the UTF-8 text with its markup (escapes, [NEWLINE],
// [COLOR_...]/[COLOR:...]/[ENDCOLOR], [ICON_...], [SIZE_...]/[SIZE:...], [PLACEHOLDER]),
// measures it glyph by glyph and records only the special places (marks), moving them on a
// wrap instead of measuring again; pass 2 turns the marks into positioned runs and icon
// placements. Faces, advances, icons and colours come through a TextMeasure so the layout can
// run on the font system or on a fixed-advance table.
#include <cstdint>
#include <vector>

#include "KilnUI/Manager/Colors.h"

namespace KilnUI
{
constexpr uint32_t kTextNoFace = ~uint32_t(0);
// Text beyond this many bytes is cut (at a code-point boundary).
constexpr uint32_t kMaxTextBytes = 8091;
// U+2026, the truncation marker.
inline constexpr char kEllipsis[4] = {'\xE2', '\x80', '\xA6', '\0'};

// A font icon as the layout needs it: atlas index, box in the atlas, offset from the pen and
// pen advance (UI units).
struct TextIcon
{
    uint32_t atlas = 0;
    float startX = 0.0f;
    float startY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float baselineX = 0.0f;
    float baselineY = 0.0f;
    uint8_t advance = 0;
};

class TextMeasure
{
public:
    virtual ~TextMeasure() = default;
    // The face at another size, kTextNoFace when there is none.
    virtual uint32_t ResizeFace(uint32_t face, uint8_t size) = 0;
    virtual float GetAdvance(uint32_t face, uint32_t codePoint) = 0;
    // `name` is upper-cased, at most 63 bytes; null when there is no such icon.
    virtual const TextIcon* FindIcon(const char* name, uint32_t length) = 0;
    virtual bool FindColorSet(const char* name, uint32_t length, ColorSet& set) = 0;
    virtual bool FindColor(const char* name, uint32_t length, uint32_t& color) = 0;
};

struct TextRun
{
    const char* text;
    uint32_t face;
    uint32_t length;
    float x;
    float y;
    ColorSet colors;
    uint8_t size;
};

struct TextIconPlacement
{
    float x;
    float y;
    const TextIcon* icon;
};

struct TextLayoutInput
{
    enum : uint32_t
    {
        RAW = 1, // no tags are parsed
        WRAP = 2,
        TRUNCATE = 4,
        RIGHT = 8,
        CENTRE = 16,
        EVERY_WORD = 32, // small caps on the first letter of every word
    };
    char* text = nullptr; // tabs become spaces in place
    uint32_t length = 0;
    uint32_t flags = 0;
    uint32_t face = kTextNoFace;
    uint8_t fontSize = 0;
    uint8_t smallCapsSize = 0;
    int32_t smallCapsLeading = 0;
    int32_t kerning = 0;
    int32_t leadingOffset = 0;
    float widthLimit = 0.0f; // limit + offset
    ColorSet colors{0xFFFFFFFFu, 0x000000FFu, 0};
};

struct TextLayoutResult
{
    std::vector<TextRun> runs;
    std::vector<TextIconPlacement> icons;
    float width = 0.0f;
    float height = 0.0f;
    uint32_t rows = 0;
};

// Lays the text out; `result` is cleared first. The caller's face and font size are inputs
// only: every layout starts from them whatever size tags the text holds.
void LayOutText(const TextLayoutInput& input, TextMeasure& measure, TextLayoutResult& result);

// The longest prefix of at most `limit` bytes that ends on a code-point boundary.
uint32_t CutAtCodePoint(const char* text, uint32_t length, uint32_t limit);
} // namespace KilnUI
