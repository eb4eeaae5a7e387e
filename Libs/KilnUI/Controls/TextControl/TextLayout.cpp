/*
 * Turns a tagged UTF-8 string into positioned text runs and icon placements in two passes. Scanner
 * walks the bytes once, measures glyphs, interprets tags and picks line breaks, leaving a list of
 * marks ordered by byte offset. LayOutText then replays the marks, and the text between two marks
 * becomes one run with the face, size and colours then in force. The split is needed because right
 * and centre alignment depend on the widest line, known only after the scan. Runs point into the
 * input text, so that buffer must outlive the result, and the scan may write to it.
 */
#include "KilnUI/Controls/TextControl/TextLayout.h"

#include <algorithm>
#include <cstring>

#include "Font/TextRenderer.h"
#include "KilnUI/Controls/TextControl/LineBreaking.h"

namespace KilnUI
{
namespace
{
enum class MarkKind : uint8_t
{
    Skip,
    // Present only in right-aligned or centred text, where each line needs its own offset.
    LineStart,
    LineBreak,
    Colour,
    Icon,
    Ellipsis,
    Size,
};

struct LayoutMark
{
    // Byte offset into the input. Text before it still belongs to the state ahead of this mark.
    uint32_t start;
    // Bytes from `start` on that are not drawn, such as a whole tag or the space a line wraps at.
    uint32_t skip;
    MarkKind kind;
    uint8_t size;
    // Pen position within the line, before any alignment offset.
    float x;
    // On a Size mark this moves the line's y from there on; on an Icon mark it moves just the
    // icon.
    float yShift;
    // Meaningful for LineStart alone; CloseLine fills it in once the line has ended.
    float lineWidth;
    ColorSet colors;
    const TextIcon* icon;
};

// The latest place where the current line may wrap. With `cjk` set the line breaks before the
// glyph, which moves to the next line; otherwise the `length` bytes at `position` are swallowed by
// the break. Icons and forced breaks use the same flag for "keep what follows".
struct Opportunity
{
    bool valid = false;
    bool cjk = false;
    uint32_t position = 0;
    uint32_t length = 0;
    float x = 0.0f;
    float advance = 0.0f;
};

// Upper-cases the text but not the prefix, so the prefix must be given in capitals: "[color_red]"
// matches "[COLOR_".
bool HasPrefix(const char* text, uint32_t length, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (length < n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// atoi of the digits after the tag name, bounded by the tag, low 8 bits.
uint8_t TagNumber(const char* text, uint32_t length)
{
    uint32_t i = 0;
    while (i < length && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // Unsigned arithmetic lets a long number wrap instead of overflowing. "300" gives 44 after the
    // cut to 8 bits, and no digits give 0.
    uint32_t value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    return static_cast<uint8_t>(negative ? 0u - value : value);
}

class Scanner
{
public:
    Scanner(const TextLayoutInput& input, TextMeasure& measure, std::vector<LayoutMark>& marks)
        : m_In(input), m_Measure(measure), m_Marks(marks), m_Face(input.face)
    {
        m_Aligned = (input.flags & (TextLayoutInput::RIGHT | TextLayoutInput::CENTRE)) != 0;
        m_Stack.reserve(4);
        // The label's own colours stay at the bottom of the stack, so back() is valid even after
        // surplus [ENDCOLOR] tags.
        m_Stack.push_back(input.colors);
    }

    float Run()
    {
        // CloseLine writes through m_LineStart, so the first line needs its mark before anything
        // is scanned.
        if (m_Aligned)
            AddLineStart(0);
        const uint32_t length = m_In.length;
        char* text = m_In.text;
        uint32_t b = 0;
        bool escaped = false;
        while (b < length && !m_Stopped)
        {
            const char c = text[b];
            // The backslash is hidden and the next character loses its special meaning: "\[" draws
            // a bracket and a doubled backslash draws one. This holds for raw text as well.
            if (c == '\\' && !escaped)
            {
                Add(MarkKind::Skip, b, 1);
                escaped = true;
                ++b;
                continue;
            }
            if (c == '[' && !escaped && !(m_In.flags & TextLayoutInput::RAW))
            {
                const void* close = std::memchr(text + b + 1, ']', length - b - 1);
                if (close)
                {
                    // `t` counts both brackets. If there is no closing one, or Tag rejects the
                    // content, the bracket falls through and is measured as an ordinary glyph.
                    const auto t = static_cast<uint32_t>(static_cast<const char*>(close) - (text + b)) + 1;
                    if (Tag(b, t))
                    {
                        b += t;
                        continue;
                    }
                }
            }
            escaped = false;
            // ASCII needs no decoder call.
            uint32_t codePoint = static_cast<uint8_t>(c);
            const uint32_t n =
                codePoint < 0x80 ? 1u
                                 : Font::DecodeUtf8(reinterpret_cast<const uint8_t*>(text + b), length - b, codePoint);
            if (codePoint == '\t')
            {
                // Changed in the buffer itself, because the runs point there and must show the
                // same space that was measured.
                text[b] = ' ';
                codePoint = ' ';
            }
            // Must come before the advance is measured, as it may switch m_Face, and before
            // m_Glyphs and m_Previous move on, as it uses both to find the start of a word.
            SmallCaps(b, codePoint);
            const float advance = m_Measure.GetAdvance(m_Face, codePoint) + static_cast<float>(m_In.kerning);
            ++m_Glyphs;
            Fit(b, n, codePoint, advance, 0);
            m_Previous = codePoint;
            // A glyph that stopped the scan is not stepped over: the closing break then starts no
            // later than the ellipsis mark ends, and no run is made from the glyph's bytes.
            if (!m_Stopped)
                b += n;
        }
        // This closing break flushes the last run and counts the last row, so text of length 0
        // still has one row.
        Add(MarkKind::LineBreak, std::min(b, length), 0);
        CloseLine(m_PenX);
        m_Widest = std::max(m_Widest, m_PenX);
        return m_Widest;
    }

private:
    // The mark captures the pen and the top colours as they are now. The returned reference lasts
    // only until m_Marks grows again, so callers fill it in at once.
    LayoutMark& Add(MarkKind kind, uint32_t start, uint32_t skip)
    {
        LayoutMark mark{};
        mark.start = start;
        mark.skip = skip;
        mark.kind = kind;
        mark.x = m_PenX;
        mark.colors = m_Stack.back();
        m_Marks.push_back(mark);
        return m_Marks.back();
    }

    void AddLineStart(uint32_t start)
    {
        m_LineStart = m_Marks.size();
        Add(MarkKind::LineStart, start, 0);
    }

    void CloseLine(float width)
    {
        if (m_Aligned)
            m_Marks[m_LineStart].lineWidth = width;
    }

    // `b` is the offset of the opening bracket and `t` the tag's length with both brackets. False
    // means "not a tag", and the caller draws the text literally.
    bool Tag(uint32_t b, uint32_t t)
    {
        const char* tag = m_In.text + b;
        if (HasPrefix(tag, t, "[NEWLINE"))
        {
            Add(MarkKind::LineBreak, b, t);
            CloseLine(m_PenX);
            // The next line starts after the tag, whatever its length.
            if (m_Aligned)
                AddLineStart(b + t);
            m_Widest = std::max(m_Widest, m_PenX);
            m_PenX = 0.0f;
            m_Break.valid = false; // an opportunity of the previous line
            return true;
        }
        if (HasPrefix(tag, t, "[COLOR_") || HasPrefix(tag, t, "[COLOR:"))
        {
            // Starting from the current set means that a match on a single colour replaces the
            // primary one and keeps the others.
            ColorSet colors = m_Stack.back();
            const char* inner = tag + 1;
            const uint32_t innerLength = t - 2;
            const char* name = tag + 7;
            const uint32_t nameLength = t - 8;
            // For "[COLOR_RED]" t is 11: `inner` is the 9 bytes "COLOR_RED" and `name` the 3 bytes
            // "RED". The underscore form tries the full name first, then the short one; the colon
            // form has just the short one.
            if (tag[6] == '_')
            {
                if (!m_Measure.FindColorSet(inner, innerLength, colors) &&
                    !m_Measure.FindColor(inner, innerLength, colors.primary) &&
                    !m_Measure.FindColorSet(name, nameLength, colors))
                    m_Measure.FindColor(name, nameLength, colors.primary);
            }
            else if (!m_Measure.FindColorSet(name, nameLength, colors))
                m_Measure.FindColor(name, nameLength, colors.primary);
            m_Stack.push_back(colors); // even when nothing matched, so [ENDCOLOR] balances
            Add(MarkKind::Colour, b, t);
            return true;
        }
        if (HasPrefix(tag, t, "[ENDCOLOR"))
        {
            if (m_Stack.size() > 1)
                m_Stack.pop_back();
            Add(MarkKind::Colour, b, t);
            return true;
        }
        if (HasPrefix(tag, t, "[ICON_"))
        {
            char name[64];
            // "[ICON_gold]" has t = 11, which leaves 4 bytes and looks up "GOLD". Longer names are
            // cut to 63 bytes to leave room for the terminator.
            const uint32_t nameLength = std::min<uint32_t>(t - 7, 63);
            for (uint32_t i = 0; i < nameLength; ++i)
            {
                char c = tag[6 + i];
                name[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
            }
            name[nameLength] = '\0';
            const TextIcon* icon = m_Measure.FindIcon(name, nameLength);
            if (!icon)
                return false;
            LayoutMark& mark = Add(MarkKind::Icon, b, t);
            mark.icon = icon;
            mark.yShift = -icon->height;
            // An icon goes through the same fitting as a glyph, so it can wrap or trigger the
            // ellipsis. The mark is filled in before this call because Fit may insert into the
            // list.
            Fit(b, t, 0, static_cast<float>(icon->advance), t);
            return true;
        }
        if (HasPrefix(tag, t, "[SIZE_") || HasPrefix(tag, t, "[SIZE:"))
        {
            const uint8_t size = TagNumber(tag + 6, t - 7);
            Add(MarkKind::Size, b, t).size = size;
            // If no face of that size is found the old face stays, though the mark still carries
            // the new size, which sets the line height later.
            const uint32_t face = m_Measure.ResizeFace(m_Face, size);
            if (face != kTextNoFace)
                m_Face = face;
            return true;
        }
        if (HasPrefix(tag, t, "[PLACEHOLDER"))
        {
            Add(MarkKind::Skip, b, t);
            return true;
        }
        return false;
    }

    void SmallCaps(uint32_t b, uint32_t codePoint)
    {
        // Works as a switch: a starting letter opens the smallCapsSize stretch, and the next
        // capsable code point closes it with a mark back to fontSize. By default just the first
        // glyph of the text can open it; EVERY_WORD also allows a glyph after a break glyph.
        if (m_In.smallCapsSize == 0 || !TextClasses::IsSmallCapsable(codePoint))
            return;
        bool cjk = false;
        if (!m_SmallCaps)
        {
            bool starts = m_Glyphs == 0;
            if (m_In.flags & TextLayoutInput::EVERY_WORD)
                starts = !TextClasses::IsBreakGlyph(codePoint, cjk) &&
                         (m_Glyphs == 0 || TextClasses::IsBreakGlyph(m_Previous, cjk));
            if (!starts)
                return;
            // The shift is undone exactly when the letter ends, so line y never drifts.
            m_SmallCapsShift = m_PenX == 0.0f ? 0.0f : static_cast<float>(m_In.smallCapsLeading);
            LayoutMark& mark = Add(MarkKind::Size, b, 0);
            mark.size = m_In.smallCapsSize;
            mark.yShift = m_SmallCapsShift;
            m_SmallCaps = true;
            const uint32_t face = m_Measure.ResizeFace(m_Face, m_In.smallCapsSize);
            if (face != kTextNoFace)
                m_Face = face;
            return;
        }
        LayoutMark& mark = Add(MarkKind::Size, b, 0);
        mark.size = m_In.fontSize;
        mark.yShift = -m_SmallCapsShift;
        m_SmallCaps = false;
        const uint32_t face = m_Measure.ResizeFace(m_Face, m_In.fontSize);
        if (face != kTextNoFace)
            m_Face = face;
    }

    // `tagLength` is non-zero for an icon tag (code point 0).
    void Fit(uint32_t b, uint32_t n, uint32_t codePoint, float advance, uint32_t tagLength)
    {
        // Reaching the limit exactly counts as not fitting: x 90 plus advance 10 breaks at a limit
        // of 100. WRAP is handled first and returns, so TRUNCATE has an effect only without it.
        const float x = m_PenX;
        const float end = x + advance;
        const float limit = m_In.widthLimit;
        if (m_In.flags & TextLayoutInput::WRAP)
        {
            bool cjk = false;
            if (tagLength != 0)
            {
                // An icon that does not fit moves to the next line whole. After one that fits, the
                // opportunity sits on the closing bracket, so the Icon mark, which starts earlier,
                // stays on the old line when the break is inserted.
                if (end >= limit)
                    m_Break = Opportunity{true, true, b, 0, x, advance};
                else
                    m_Break = Opportunity{true, false, b + tagLength - 1, 1, x, advance};
            }
            else if (TextClasses::IsBreakGlyph(codePoint, cjk))
                m_Break = Opportunity{true, cjk, b, n, x, advance};
            if (end >= limit)
            {
                // With nowhere to wrap, the line breaks right before this glyph. The glyph is then
                // placed whatever its width, so the scan moves on even under a tiny limit.
                if (!m_Break.valid)
                    m_Break = Opportunity{true, true, b, n, x, advance};
                const Opportunity at = m_Break;
                // `shift` is where the new line begins in old coordinates. For "ab cd" with
                // advances of 10 and a limit of 45, "d" ends at 50; the space at 20 gives a shift
                // of 30, so the old line is 20 wide and the pen goes to 50 - 30 = 20.
                const float shift = at.x + (at.cjk ? 0.0f : at.advance);
                // Marks past the opportunity are few: look from the end.
                size_t index = m_Marks.size();
                while (index > 0 && m_Marks[index - 1].start >= at.position)
                    --index;
                // These marks now belong to the new line, so their x must count from its start.
                // Inserting the break ahead of them keeps the list ordered by offset, which the
                // second pass relies on.
                for (size_t i = index; i < m_Marks.size(); ++i)
                    m_Marks[i].x -= shift;
                LayoutMark lineBreak{};
                lineBreak.start = at.position;
                lineBreak.skip = at.cjk ? 0 : at.length;
                lineBreak.kind = MarkKind::LineBreak;
                lineBreak.colors = m_Stack.back();
                m_Marks.insert(m_Marks.begin() + static_cast<std::ptrdiff_t>(index), lineBreak);
                // The closed width ends before the swallowed space, so alignment ignores it. The
                // new LineStart directly follows its break, because the second pass resets the pen
                // at the break and then applies the offset.
                if (m_Aligned)
                {
                    CloseLine(at.x);
                    LayoutMark lineStart{};
                    lineStart.start = at.position + lineBreak.skip;
                    lineStart.kind = MarkKind::LineStart;
                    lineStart.colors = lineBreak.colors;
                    m_Marks.insert(m_Marks.begin() + static_cast<std::ptrdiff_t>(index) + 1, lineStart);
                    m_LineStart = index + 1;
                }
                m_Widest = std::max(m_Widest, at.x);
                m_PenX = end - shift;
                m_Break.valid = false;
                return;
            }
            m_PenX = end;
            return;
        }
        if ((m_In.flags & TextLayoutInput::TRUNCATE) && end >= limit)
        {
            if (tagLength != 0)
                m_Marks.pop_back(); // the icon that does not fit is not placed
            Add(MarkKind::Ellipsis, b, 1).x = x;
            m_Stopped = true;
            return;
        }
        m_PenX = end;
    }

    const TextLayoutInput& m_In;
    TextMeasure& m_Measure;
    std::vector<LayoutMark>& m_Marks;
    std::vector<ColorSet> m_Stack;
    uint32_t m_Face;
    // Counts from the unaligned start of the current line.
    float m_PenX = 0.0f;
    float m_Widest = 0.0f;
    Opportunity m_Break;
    bool m_Aligned = false;
    bool m_SmallCaps = false;
    bool m_Stopped = false;
    float m_SmallCapsShift = 0.0f;
    // Glyphs measured in the whole text; tags and icons are not counted.
    uint32_t m_Glyphs = 0;
    uint32_t m_Previous = 0;
    size_t m_LineStart = 0;
};
} // namespace

// Gives a length of at most `limit` that does not split a UTF-8 sequence. With "a" followed by a
// 3-byte character and a limit of 3, it steps back from offset 3 to the lead byte at 1 and returns
// 1.
uint32_t CutAtCodePoint(const char* text, uint32_t length, uint32_t limit)
{
    if (length <= limit)
        return length;
    uint32_t cut = limit;
    // Step back over continuation bytes to the lead byte of the sequence the cut falls in.
    while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

void LayOutText(const TextLayoutInput& input, TextMeasure& measure, TextLayoutResult& result)
{
    // Cleared before the null check, so null text leaves an empty layout and not the previous one.
    result.runs.clear();
    result.icons.clear();
    result.width = result.height = 0.0f;
    result.rows = 0;
    if (!input.text)
        return;

    std::vector<LayoutMark> marks;
    marks.reserve(128);
    Scanner scanner(input, measure, marks);
    const float widest = scanner.Run();

    float penX = 0.0f;
    float penY = 0.0f;
    float lineOffset = 0.0f;
    float lineY = 0.0f;
    ColorSet colors = input.colors;
    uint32_t face = input.face;
    uint8_t size = input.fontSize;
    // First input byte that is neither emitted nor hidden yet.
    uint32_t h = 0;
    for (const LayoutMark& mark : marks)
    {
        // Emitted before the mark takes effect, so the run keeps the position, colours and face
        // that applied to it.
        if (mark.start > h)
            result.runs.push_back(TextRun{input.text + h, face, mark.start - h, penX, penY, colors, size});
        switch (mark.kind)
        {
        case MarkKind::Skip:
            penX = lineOffset + mark.x;
            break;
        case MarkKind::LineStart:
        {
            // The free space of this line: with a widest line of 100 and this one at 60, right
            // alignment starts at 40 and centring at 20.
            const float u = widest - mark.lineWidth;
            if (input.flags & TextLayoutInput::RIGHT)
                lineOffset = u;
            else if (input.flags & TextLayoutInput::CENTRE)
                lineOffset = u * 0.5f;
            penX = lineOffset;
            break;
        }
        case MarkKind::LineBreak:
            ++result.rows;
            // The height comes from the size in force at the break, not from the tallest on the
            // line: size 18 with a leading offset of 2 moves down 20.
            lineY += static_cast<float>(input.leadingOffset + size);
            penX = 0.0f;
            penY = lineY;
            break;
        case MarkKind::Colour:
            colors = mark.colors;
            penX = lineOffset + mark.x;
            break;
        case MarkKind::Icon:
            result.icons.push_back(TextIconPlacement{lineOffset + mark.x + mark.icon->baselineX,
                                                     lineY + mark.yShift + mark.icon->baselineY, mark.icon});
            penX = lineOffset + mark.x + static_cast<float>(mark.icon->advance);
            break;
        case MarkKind::Ellipsis:
            penX = lineOffset + mark.x;
            // The run points at the constant kEllipsis, not into the input.
            result.runs.push_back(TextRun{kEllipsis, face, 3, penX, penY, colors, size});
            break;
        case MarkKind::Size:
        {
            size = mark.size;
            penX = lineOffset + mark.x;
            lineY += mark.yShift;
            penY = lineY;
            // Repeats the face changes of the scan in the same order, so runs are drawn with the
            // faces they were measured with.
            const uint32_t resized = measure.ResizeFace(face, size);
            if (resized != kTextNoFace)
                face = resized;
            break;
        }
        }
        // max keeps the position from moving back: a closing break at the ellipsis has skip 0 and
        // would otherwise expose the byte already hidden.
        h = std::max(h, mark.start + mark.skip);
    }
    result.width = widest;
    // Each break added the leading offset, so the one below the last line is taken off: two lines
    // of 18 with offset 2 give 40 - 2 = 38.
    result.height = lineY - static_cast<float>(input.leadingOffset);
    result.rows = std::min<uint32_t>(result.rows, 255);
}
} // namespace KilnUI
