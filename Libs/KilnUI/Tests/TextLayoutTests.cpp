/*
 * Runs the text layout on made-up glyph widths, so that positions, rows and breaks can be written
 * down as exact numbers with no font loaded. FixedAdvances answers the layout's questions about
 * faces, icons and colours, LayOutFixed feeds it one string, and RunsOf turns the result into a
 * short text to compare. The line-breaking rules and the cut at a byte limit are also called
 * directly. One test compares the kana rules with Python's Unicode names and is skipped where
 * python3 does not run. Broken markup and bad UTF-8 are laid out from heap copies of exact size.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KilnUI/Controls/TextControl/LineBreaking.h"
#include "KilnUI/Controls/TextControl/TextLayout.h"

namespace
{
// Every glyph is 10 wide at size 18 (scaled with the size); face = size, so a resize is exact.
class FixedAdvances : public KilnUI::TextMeasure
{
public:
    // The face number is the size itself, so GetAdvance can work out the width from the face
    // alone: face 18 gives 10, face 36 gives 20. Size 0 gives no face.
    uint32_t ResizeFace(uint32_t, uint8_t size) override { return size == 0 ? KilnUI::kTextNoFace : size; }
    float GetAdvance(uint32_t face, uint32_t) override { return 10.0f * static_cast<float>(face) / 18.0f; }
    // The name comes as a terminated string in upper case, although the texts write [ICON_Star].
    // Colour names come with a length and in the case they were written in.
    const KilnUI::TextIcon* FindIcon(const char* name, uint32_t) override
    {
        return std::strcmp(name, "STAR") == 0 ? &star : nullptr;
    }
    // The name is a slice of the markup with its own length, so it must not be read as a
    // terminated string. On false the set is left untouched.
    bool FindColorSet(const char* name, uint32_t length, KilnUI::ColorSet& set) override
    {
        if (std::string(name, length) != "Warm")
            return false;
        set = {0x11111111u, 0x22222222u, 0x33333333u};
        return true;
    }
    bool FindColor(const char* name, uint32_t length, uint32_t& color) override
    {
        if (std::string(name, length) != "Red")
            return false;
        color = 0xFF0000FFu;
        return true;
    }
    KilnUI::TextIcon star{0, 4.0f, 8.0f, 16.0f, 12.0f, 1.0f, 2.0f, 20};
};

// A run holds a pointer into the text and a length, not a copy, so the text has to stay alive as
// long as the runs are read.
struct LaidOut
{
    KilnUI::TextLayoutResult result;
    std::string text;
};

// The starting face and size are both 18, which makes a plain glyph 10 wide. A small caps size of
// 0 leaves small caps off.
LaidOut LayOutFixed(std::string text, uint32_t flags = 0, float limit = 0.0f, uint8_t smallCaps = 0)
{
    LaidOut out;
    out.text = std::move(text);
    FixedAdvances measure;
    KilnUI::TextLayoutInput input;
    input.text = out.text.data();
    input.length = static_cast<uint32_t>(out.text.size());
    input.flags = flags;
    input.face = 18;
    input.fontSize = 18;
    input.smallCapsSize = smallCaps;
    input.widthLimit = limit;
    KilnUI::LayOutText(input, measure, out.result);
    return out;
}

// The runs as "text@x,y" joined by '|'.
std::string RunsOf(const KilnUI::TextLayoutResult& result)
{
    std::string out;
    for (const KilnUI::TextRun& run : result.runs)
    {
        if (!out.empty())
            out += '|';
        // The positions are cut to whole numbers to keep the expected strings short, and the cases
        // are chosen so that nothing is lost by it.
        out += std::string(run.text, run.length) + "@" + std::to_string(static_cast<int>(run.x)) + "," +
               std::to_string(static_cast<int>(run.y));
    }
    return out;
}

using In = KilnUI::TextLayoutInput;

TEST(TextLayoutTest, MarkupAndBreakingCases)
{
    struct Case
    {
        const char* text;
        uint32_t flags;
        float limit;
        const char* runs;
        uint32_t rows;
        // The width of the widest row. A trailing ellipsis is not counted: the truncated case
        // draws it at 30 and still expects 30.
        float width;
    };
    // With limit 35, three glyphs fit and the fourth would end at 40, so the rows are "abc", "def"
    // and "gh". With limit 5 not even the first glyph fits, so "a" already moves down and row 0
    // stays empty: four rows for three letters. Right and centre alignment use the widest row and
    // not the limit: beside "three" at 50, "one" at 30 starts at 20. An escape drops its backslash
    // and starts a new run. Unknown tags stay as text, but [PLACEHOLDER] disappears.
    const Case cases[] = {
        {"A\\[B]", 0, 0, "A@0,0|[B]@10,0", 1, 40},
        {"a\\\\b", 0, 0, "a@0,0|\\b@10,0", 1, 30},
        {"x[NEWLINE]y", In::RAW, 0, "x[NEWLINE]y@0,0", 1, 110},
        {"x[NEWLINE]y", 0, 0, "x@0,0|y@0,18", 2, 10},
        {"x[newline]y", 0, 0, "x@0,0|y@0,18", 2, 10},
        {"one two", In::WRAP, 50, "one@0,0|two@0,18", 2, 30},
        {"abc", In::WRAP, 5, "a@0,18|b@0,36|c@0,54", 4, 10},
        {"abcdefgh", In::WRAP, 35, "abc@0,0|def@0,18|gh@0,36", 3, 30},
        {"abcdefgh", In::TRUNCATE, 35, "abc@0,0|\xE2\x80\xA6@30,0", 1, 30},
        {"a[ unclosed", 0, 0, "a[ unclosed@0,0", 1, 110},
        {"a[WIP]b", 0, 0, "a[WIP]b@0,0", 1, 70},
        {"a[ICON_Nope]b", 0, 0, "a[ICON_Nope]b@0,0", 1, 130},
        {"a[PLACEHOLDER]b", 0, 0, "a@0,0|b@10,0", 1, 20},
        {"one two three", In::WRAP | In::RIGHT, 60, "one@20,0|two@20,18|three@0,36", 3, 50},
        {"ab cdef", In::WRAP | In::CENTRE, 55, "ab@10,0|cdef@0,18", 2, 40},
        {"x\ty", 0, 0, "x y@0,0", 1, 30},
        {"a[SIZE_36]b", 0, 0, "a@0,0|b@10,0", 1, 30},
    };
    for (const Case& c : cases)
    {
        LaidOut out = LayOutFixed(c.text, c.flags, c.limit);
        EXPECT_EQ(RunsOf(out.result), c.runs) << c.text;
        EXPECT_EQ(out.result.rows, c.rows) << c.text;
        EXPECT_FLOAT_EQ(out.result.width, c.width) << c.text;
    }
}

TEST(TextLayoutTest, JapaneseBreaksBetweenIdeographsButNotBeforeClosingMarks)
{
    // Pairs: the second glyph is the one that reaches the limit.
    struct Case
    {
        const char* text;
        const char* firstLine;
    };
    const Case cases[] = {
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5"},             // U+65E5 U+672C: break between
        {"\xE6\x97\xA5\xE3\x80\x81", "\xE6\x97\xA5\xE3\x80\x81"}, // U+3001 stays on the line
        {"\xE6\x97\xA5\xE3\x80\x82", "\xE6\x97\xA5\xE3\x80\x82"}, // U+3002
        {"\xE6\x97\xA5\xE3\x81\xA3", "\xE6\x97\xA5\xE3\x81\xA3"}, // U+3063
        {"\xE6\x97\xA5\xE3\x83\xA3", "\xE6\x97\xA5\xE3\x83\xA3"}, // U+30E3
        {"\xE6\x97\xA5\xE3\x83\xBC", "\xE6\x97\xA5\xE3\x83\xBC"}, // U+30FC
    };
    // An ideograph is added so that more text follows the pair. With limit 20 the second glyph
    // ends exactly at 20, and reaching the limit already counts as too wide.
    for (const Case& c : cases)
    {
        // The second glyph reaches the limit: the line breaks before it when it may, else
        // before the first glyph (which then shares its line).
        LaidOut out = LayOutFixed(std::string(c.text) + "\xE6\x97\xA5", In::WRAP, 20);
        // The next line reads the first run, so an empty result has to end the test here.
        ASSERT_FALSE(out.result.runs.empty());
        const KilnUI::TextRun& first = out.result.runs[0];
        EXPECT_EQ(std::string(first.text, first.length), c.firstLine) << c.text;
    }
    bool cjk = false;
    for (uint32_t c : {0x3001u, 0x3002u, 0x3063u, 0x30E3u, 0x30FCu, 0xFF70u})
        EXPECT_FALSE(KilnUI::TextClasses::IsBreakGlyph(c, cjk)) << c;
    for (uint32_t c : {0x65E5u, 0x3042u, 0xAC00u, 0xFF6Au})
    {
        // The flag is cleared before each call, so a true value can only come from this glyph.
        cjk = false;
        EXPECT_TRUE(KilnUI::TextClasses::IsBreakGlyph(c, cjk)) << c;
        EXPECT_TRUE(cjk) << c;
    }
    EXPECT_TRUE(KilnUI::TextClasses::IsBreakGlyph(' ', cjk));
    // The flag was still true from the loop above, so this proves that a space writes false to it
    // and does not just leave it alone.
    EXPECT_FALSE(cjk);
    EXPECT_FALSE(KilnUI::TextClasses::IsBreakGlyph('a', cjk));
    EXPECT_TRUE(KilnUI::TextClasses::IsUnsupportedControlCode(0x85));
    EXPECT_FALSE(KilnUI::TextClasses::IsUnsupportedControlCode('\n'));
}

// Every kana that may not start a line is named small, a prolonged sound mark or an iteration
// mark by Python's Unicode database, and every full-width small kana is among them.
TEST(TextLayoutTest, NoBreakKanaMatchTheirUnicodeNames)
{
    // A trial run decides whether to skip, so a machine with no interpreter does not count as a
    // failure.
    if (std::system("python3 -c pass >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not available";
    // Prints one line for each code point, with its decimal number and its name. The empty default
    // for the name keeps unassigned code points from stopping the script.
    FILE* pipe = popen("python3 -c \"import unicodedata\n"
                       "for c in list(range(0x3041, 0x3100)) + list(range(0xFF61, 0xFFA0)):\n"
                       "    print(c, unicodedata.name(chr(c), ''))\"",
                       "r");
    ASSERT_NE(pipe, nullptr);
    char line[256];
    int checked = 0;
    while (std::fgets(line, sizeof(line), pipe))
    {
        char* rest = nullptr;
        // Parsing stops at the space after the number, so the name keeps that leading space. The
        // spaces around SMALL in the search below make it match only as a whole word.
        const auto c = static_cast<uint32_t>(std::strtoul(line, &rest, 10));
        const std::string name(rest);
        const bool small = name.find(" SMALL ") != std::string::npos;
        const bool mark =
            name.find("PROLONGED SOUND MARK") != std::string::npos || name.find("ITERATION MARK") != std::string::npos;
        bool cjk = false;
        const bool breaks = KilnUI::TextClasses::IsBreakGlyph(c, cjk);
        // This direction covers both ranges: whatever may not start a line must have one of the
        // expected names.
        if (!breaks)
        {
            EXPECT_TRUE(small || mark) << std::hex << c << name;
        }
        // The reverse holds only for full-width kana. Half-width small ones may start a line, such
        // as U+FF6A, which the test before this one expects to break.
        if (small && c < 0x3100)
        {
            EXPECT_FALSE(breaks) << std::hex << c << name;
        }
        ++checked;
    }
    EXPECT_EQ(pclose(pipe), 0);
    // The ranges hold 191 and 63 code points, 254 in all. Without this count, a script that
    // printed nothing would pass with no glyph checked.
    EXPECT_EQ(checked, 0x3100 - 0x3041 + 0xFFA0 - 0xFF61);
}

TEST(TextLayoutTest, ColoursIconsAndSmallCaps)
{
    // An unknown colour name still opens a level, with the current colour. The first [ENDCOLOR]
    // closes only that level, so "d" is still Warm. The second closes Warm and returns "e" to
    // white, and the third has nothing left to close and is ignored.
    LaidOut colours = LayOutFixed("a[COLOR_Warm]b[COLOR:Nothing]c[ENDCOLOR]d[ENDCOLOR]e[ENDCOLOR]f");
    ASSERT_EQ(colours.result.runs.size(), 6u);
    const uint32_t expected[] = {0xFFFFFFFFu, 0x11111111u, 0x11111111u, 0x11111111u, 0xFFFFFFFFu, 0xFFFFFFFFu};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(colours.result.runs[i].colors.primary, expected[i]) << i;
    EXPECT_EQ(colours.result.runs[1].colors.gradient, 0x33333333u);
    LaidOut named = LayOutFixed("[COLOR_Red]r");
    ASSERT_EQ(named.result.runs.size(), 1u);
    EXPECT_EQ(named.result.runs[0].colors.primary, 0xFF0000FFu);
    // A plain colour sets only the primary value here, and the effect keeps its default.
    EXPECT_EQ(named.result.runs[0].colors.effect, 0x000000FFu);

    LaidOut icon = LayOutFixed("ab[ICON_Star]c");
    ASSERT_EQ(icon.result.icons.size(), 1u);
    // Two glyphs put the pen at 20, and the icon's offset adds 1. Its advance of 20 then places
    // "c" at 40.
    EXPECT_FLOAT_EQ(icon.result.icons[0].x, 20.0f + 1.0f);
    EXPECT_FLOAT_EQ(icon.result.icons[0].y, -12.0f + 2.0f);
    EXPECT_EQ(RunsOf(icon.result), "ab@0,0|c@40,0");

    LaidOut caps = LayOutFixed("ab cd", In::EVERY_WORD, 0, 24);
    std::vector<int> sizes;
    // Sizes are gathered letter by letter, so the check does not depend on how the layout splits
    // the runs. Spaces are left out, as their size does not matter here.
    for (const KilnUI::TextRun& run : caps.result.runs)
        for (uint32_t i = 0; i < run.length; ++i)
            if (run.text[i] != ' ')
                sizes.push_back(run.size);
    EXPECT_EQ(sizes, (std::vector<int>{24, 18, 24, 18}));
    // Without the every-word flag only the start of the text gets the larger size, and the end
    // stays at 18 although a second word begins.
    LaidOut first = LayOutFixed("ab cd", 0, 0, 24);
    ASSERT_FALSE(first.result.runs.empty());
    EXPECT_EQ(first.result.runs[0].size, 24);
    EXPECT_EQ(first.result.runs.back().size, 18);
}

TEST(TextLayoutTest, HostileTextLaysOutWithinItsBytes)
{
    // Many levels are opened and never closed, and the next string closes levels that were never
    // opened. Both ends of the colour nesting are tried this way.
    std::string nested;
    for (int i = 0; i < 300; ++i)
        nested += "[COLOR_Warm]x";
    std::string ends;
    for (int i = 0; i < 300; ++i)
        ends += "[ENDCOLOR]";
    const std::string cases[] = {nested,
                                 ends,
                                 "[SIZE_99999]x",
                                 "abc[ICON_",
                                 std::string(8091, '['),
                                 "\xE6\x97",
                                 "a\xF8\xFF\xC0",
                                 "[SIZE_]x[SIZE:-5]y",
                                 "\\"};
    for (const std::string& text : cases)
    {
        // Each text is laid out plainly, wrapped and centred, and truncated, since these modes end
        // a line in different ways.
        for (uint32_t flags : {0u, uint32_t(In::WRAP | In::CENTRE), uint32_t(In::TRUNCATE)})
        {
            // An exact-size heap copy: ASan reports any read past the text.
            std::vector<char> bytes(text.begin(), text.end());
            FixedAdvances measure;
            KilnUI::TextLayoutInput input;
            input.text = bytes.data();
            input.length = static_cast<uint32_t>(bytes.size());
            input.flags = flags;
            input.face = input.fontSize = 18;
            input.widthLimit = 35;
            KilnUI::TextLayoutResult result;
            KilnUI::LayOutText(input, measure, result);
            for (const KilnUI::TextRun& run : result.runs)
            {
                // The ellipsis run points to the library's own constant and not into the text, so
                // the bounds below do not apply to it. It is recognised by its address.
                if (run.text == KilnUI::kEllipsis)
                    continue;
                EXPECT_GE(run.text, bytes.data());
                EXPECT_LE(run.text + run.length, bytes.data() + bytes.size());
            }
        }
    }
}

TEST(TextLayoutTest, CutKeepsWholeCodePoints)
{
    std::string accents;
    for (int i = 0; i < 4050; ++i)
        accents += "\xC3\xA9";
    const auto size = static_cast<uint32_t>(accents.size());
    // The 8100 bytes are cut to 8090, an even number, so no two-byte character is split.
    EXPECT_EQ(KilnUI::CutAtCodePoint(accents.data(), size, KilnUI::kMaxTextBytes), 8090u);
    EXPECT_EQ(KilnUI::CutAtCodePoint("abc", 3, KilnUI::kMaxTextBytes), 3u);
    // The ellipsis takes bytes 2 to 4. A limit of 4 would cut through it, so the cut moves back to
    // 2, while a limit of 5 keeps it whole.
    EXPECT_EQ(KilnUI::CutAtCodePoint("ab\xE2\x80\xA6", 5, 4), 2u);
    EXPECT_EQ(KilnUI::CutAtCodePoint("ab\xE2\x80\xA6", 5, 5), 5u);
}
} // namespace
