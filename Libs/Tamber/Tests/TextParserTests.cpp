/*
 * Feeds markup to the text parser's C interface and checks the styled segments or the syntax error
 * that come out. parse() pulls segment after segment and copies each into an Outcome, since one
 * handle is refilled by every pull, and describe() turns the Outcome into a single line that a
 * table can state. Cut, corrupted and crafted markup goes through expectSound(), which checks
 * rules that hold for either outcome instead of an exact text. The other tests pull by hand to see
 * null arguments, the state after the last segment and the node pools behind the parser's maps.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/MapImpl.h"
#include "Tamber/Framework/ObjectPoolAllocator.h"
#include "Tamber/Startup/StaticObjects.h"
#include "Tamber/Framework/TextParser.h"

namespace {

// One pulled segment, copied out of the handle. In the table below kind 0 is text, 1 a link and 2
// an image; flag 1 is italic and 2 bold, so 3 is both.
struct Piece {
    int32_t kind = 0;
    std::string text;
    std::string url;
    uint64_t flags = 0;
    int32_t size = 12;
    std::string face = "arial";
    int32_t red = 255, green = 255, blue = 255;
    // Taken from the handle's done field, which is set on the final segment.
    bool last = false;
};

// Either pieces or an error. The position stays -1 when there is none; ended is also set when no
// parser was created.
struct Outcome {
    std::vector<Piece> pieces;
    int32_t errorCode = 0;
    int64_t errorPosition = -1;
    std::string excerpt;
    bool ended = false;
};

Outcome parse(const std::string& markup, size_t pullLimit = SIZE_MAX)
{
    Outcome out;
    TextParserSegment* handle = TextParser_Create(markup.data(), markup.size());
    if (handle == nullptr) {
        out.ended = true;
        return out;
    }
    for (size_t pulls = 0; pulls < pullLimit; ++pulls) {
        const bool finished = TextParser_Next(handle);
        // The end is looked at before anything is copied: such a pull brings no new segment, and
        // copying the handle would add a piece that the markup does not have.
        if (handle->end) {
            out.ended = true;
            out.errorCode = handle->errorCode;
            out.errorPosition = handle->errorPosition;
            out.excerpt = handle->errorExcerpt ? handle->errorExcerpt : "";
            break;
        }
        // The texts become std::string copies here because the next pull may change what the
        // handle points to.
        Piece piece{handle->kind, handle->text, handle->url,   handle->flags, handle->size,
                    handle->face, handle->red,  handle->green, handle->blue,  handle->done != 0};
        out.pieces.push_back(piece);
        if (finished)
            break;
    }
    // Destroy takes the handle's address and sets it to null, which the next line checks.
    TextParser_Destroy(&handle);
    EXPECT_EQ(handle, nullptr);
    return out;
}

std::string describe(const Outcome& o)
{
    // An error hides any pieces; that there are none beside an error is checked in expectSound().
    if (o.errorCode != 0)
        return "error " + std::to_string(o.errorCode) + " at " + std::to_string(o.errorPosition) + " '" + o.excerpt +
               "'";
    std::string text;
    for (const Piece& p : o.pieces) {
        text += "[" + std::to_string(p.kind) + ":" + p.text;
        if (!p.url.empty())
            text += "->" + p.url;
        if (p.flags)
            text += " f" + std::to_string(p.flags);
        // Only what differs from the default style is written, so plain text stays short: bold
        // 12-point arial in white gives "[0:x f2 end]".
        if (p.size != 12 || p.face != "arial")
            text += " " + p.face + "," + std::to_string(p.size);
        if (p.red != 255 || p.green != 255 || p.blue != 255)
            text += " rgb" + std::to_string(p.red) + "," + std::to_string(p.green) + "," + std::to_string(p.blue);
        text += p.last ? " end]" : "]";
    }
    return text;
}

TEST(TextParser, MarkupBecomesStyledSegments)
{
    // "$$" stands for one dollar sign and is read first: "$$$[bold]x" is "$" followed by a bold x.
    // Parameters are split before their %XX codes are decoded, so "a%2C%5D%24b" can carry a comma,
    // a bracket and a dollar sign. Neighbouring text with the same style merges, as in "xy
    // courier,20". Unknown tags come back as text in lower case, and colour numbers are not
    // clamped. An error names the offset of its "$" and quotes at most 24 bytes from there.
    const std::pair<const char*, const char*> cases[] = {
        {"Hello", "[0:Hello end]"},
        {"a$$b", "[0:a$b end]"},
        {"$$$$", "[0:$$ end]"},
        {"$$$[bold]x", "[0:$][0:x f2 end]"},
        {"x$[bold]y", "[0:x][0:y f2 end]"},
        {"$[BOLD]x", "[0:x f2 end]"},
        {"$[bold:TRUE]x", "[0:x f2 end]"},
        {"$[bold]a$[bold:false]b", "[0:a f2][0:b end]"},
        {"$[italic]a$[-italic]b", "[0:a f1][0:b end]"},
        {"$[bold]$[italic]a$[-bold]b", "[0:a f3][0:b f1 end]"},
        {"$[bold:]x", "[0:x f2 end]"},
        {"x$[bold]", "[0:x end]"},
        {"a$[bold]$[bold]b", "[0:a][0:b f2 end]"},
        {"$[foo:A,B]x", "[0:<foo:a,b>x end]"},
        {"$[color:#FF0000]x", "[0:x rgb255,0,0 end]"},
        {"$[color:Blue]x", "[0:x rgb0,0,255 end]"},
        {"$[color:10,20,30]x", "[0:x rgb10,20,30 end]"},
        {"$[color:-5,0,300]x", "[0:x rgb-5,0,300 end]"},
        {"$[color:white]x", "[0:x end]"},
        {"$[font:Times,0]x", "[0:x times,0 end]"},
        {"$[font:Courier,20]x$[font:courier,20]y", "[0:xy courier,20 end]"},
        {"$[link:Read%20me,page%3A1]", "[1:Read me->page:1 end]"},
        {"a$[link:t,u]b", "[0:a][1:t->u][0:b end]"},
        {"x$[image:pic.png]", "[0:x][2:->pic.png end]"},
        {"$[image:a]tail", "[2:->a][0:tail end]"},
        {"$[image:a%2C%5D%24b]", "[2:->a,]$b end]"},
        {"$[image:bad%zz]", "[2: end]"},
        {"a$", "error 2 at 1 '$'"},
        {"a$x", "error 2 at 1 '$x'"},
        {"$[bold:yes]x", "error 2 at 0 '$[bold:yes]x'"},
        {"$[color:#GG0000]x", "error 2 at 0 '$[color:#GG0000]x'"},
        {"$[color:purple]x", "error 2 at 0 '$[color:purple]x'"},
        {"$[color:1,2]x", "error 2 at 0 '$[color:1,2]x'"},
        {"$[color:abc,0,0]x", "error 2 at 0 '$[color:abc,0,0]x'"},
        {"$[color:#FF00001]x", "error 2 at 0 '$[color:#FF00001]x'"},
        {"$[font:times,x]x", "error 2 at 0 '$[font:times,x]x'"},
        {"$[font:times]x", "error 2 at 0 '$[font:times]x'"},
        {"$[font:,12]x", "error 2 at 0 '$[font:,12]x'"},
        {"$[link:a,]", "error 2 at 0 '$[link:a,]'"},
        {"$[link]", "error 2 at 0 '$[link]'"},
        {"$[-bold:x]", "error 2 at 0 '$[-bold:x]'"},
        {"ok $[a b]", "error 2 at 3 '$[a b]'"},
        {"$[a:b:c]", "error 2 at 0 '$[a:b:c]'"},
        {"$[:x]", "error 2 at 0 '$[:x]'"},
        {"$[a$b]", "error 2 at 0 '$[a$b]'"},
        {"$[abc", "error 2 at 0 '$[abc'"},
        {"0123456789012345678901234567$", "error 2 at 28 '$'"},
        {"$[x]0123456789012345678901234567", "[0:<x>0123456789012345678901234567 end]"},
        {"$x01234567890123456789012345", "error 2 at 0 '$x0123456789012345678901'"},
    };
    for (const auto& [markup, expected] : cases)
        EXPECT_EQ(describe(parse(markup)), expected) << markup;
}

TEST(TextParser, EmptyOrNullInputGivesNoParser)
{
    EXPECT_EQ(TextParser_Create(nullptr, 5), nullptr);
    EXPECT_EQ(TextParser_Create("abc", 0), nullptr);
    // A null handle counts as finished, so a pull loop over it stops at once.
    EXPECT_TRUE(TextParser_Next(nullptr));
    TextParser_Destroy(nullptr);
    TextParserSegment* none = nullptr;
    TextParser_Destroy(&none);
}

TEST(TextParser, FinalStateRepeatsAndStyleIsCopiedAtThePull)
{
    const std::string markup = "a$[bold]b";
    TextParserSegment* handle = TextParser_Create(markup.data(), markup.size());
    ASSERT_NE(handle, nullptr);
    // False means that more follows. The text "a" must show flags 0 even though the bold tag
    // stands right behind it.
    EXPECT_FALSE(TextParser_Next(handle));
    EXPECT_EQ(handle->flags, 0u);
    EXPECT_EQ(handle->done, 0);
    EXPECT_TRUE(TextParser_Next(handle));
    EXPECT_STREQ(handle->text, "b");
    EXPECT_EQ(handle->flags, 2u);
    EXPECT_EQ(handle->done, 1);
    // The last segment arrives with done set while end is still 0; a caller that took end for
    // "last" would miss it.
    EXPECT_EQ(handle->end, 0);
    // Pulling beyond the last segment is allowed: it returns true again and leaves the text as it
    // was.
    EXPECT_TRUE(TextParser_Next(handle));
    EXPECT_STREQ(handle->text, "b");
    TextParser_Destroy(&handle);
}

// Texts come from the service: every hostile form ends in segments or a syntax error with
// its position, in linear time and without reading past the given bytes.
std::string markedUpSample()
{
    std::string text;
    const char* parts[] = {"Plain words ",
                           "$[bold]",
                           "strong ",
                           "$[-bold]",
                           "$[color:#00FF7f]",
                           "tinted ",
                           "$$5 ",
                           "$[link:Go%20on,a%3Ab]",
                           "$[font:Serif,14]",
                           "$[image:i%2Cj.png]",
                           "$[other:x]",
                           "$[italic:true]slanted "};
    // Only whole parts are added, so the sample passes 2048 bytes by less than one part and ends
    // on a complete one. The prefix loop below then cuts it at every byte, inside each kind of
    // tag.
    for (size_t i = 0; text.size() < 2048; ++i)
        text += parts[i % std::size(parts)];
    return text;
}

void expectSound(const std::string& markup, const char* what)
{
    // An exact-size heap copy: AddressSanitizer catches any read past the stated length.
    std::vector<char> bytes(markup.begin(), markup.end());
    // Empty input creates no parser, so neither rule below would apply.
    if (bytes.empty())
        return;
    const Outcome out = parse(std::string(bytes.data(), bytes.size()));
    if (out.errorCode != 0) {
        EXPECT_EQ(out.errorCode, 2) << what;
        ASSERT_GE(out.errorPosition, 0) << what;
        ASSERT_LT(size_t(out.errorPosition), markup.size()) << what;
        EXPECT_EQ(markup[size_t(out.errorPosition)], '$') << what;
        // The excerpt was read as a C string and stops at a NUL; c_str() cuts the expected text at
        // the same place.
        EXPECT_EQ(out.excerpt, markup.substr(size_t(out.errorPosition), 24).c_str()) << what;
        // An error replaces the segments altogether, even when valid text stands in front of it.
        EXPECT_TRUE(out.pieces.empty()) << what;
    } else {
        EXPECT_FALSE(out.pieces.empty()) << what;
        EXPECT_TRUE(out.pieces.back().last) << what;
    }
}

TEST(TextParser, HostileMarkupEndsInSegmentsOrAnError)
{
    const std::string sample = markedUpSample();
    for (size_t cut = 1; cut <= sample.size(); ++cut)
        expectSound(sample.substr(0, cut), "prefix");

    // The fixed seed gives the same 500 corruptions on every run, so a failure can be repeated.
    std::mt19937 random(234);
    for (int i = 0; i < 500; ++i) {
        std::string corrupt = sample.substr(0, 300);
        for (int edits = 1 + int(random() % 4); edits > 0; --edits) {
            const size_t at = random() % corrupt.size();
            // The characters that carry meaning in markup, with a NUL and two bytes above 127.
            // sizeof is the number of entries, as each is one byte.
            const char pool[] = {'$', '[', ']', ':', ',', '%', ' ', '\0', char(0xC3), char(0xFF), 'Z', '#'};
            corrupt[at] = pool[random() % sizeof(pool)];
        }
        expectSound(corrupt, "corruption");
    }

    // Texts with a NUL inside need their length given, or they would end there: "a", NUL, "b$[bo",
    // NUL, "ld]c" is 12 bytes.
    const std::pair<std::string, const char*> cases[] = {
        {"x$[bold", "tag cut before its '>'"},
        {"$[link:a%20b", "link without its close"},
        {"$[link:a,b", "link without its close"},
        {std::string("$[bo\xC3\xA9ld]x"), "bytes above 127 in a tag"},
        {std::string("$[\xFF:\x80]x"), "bytes above 127 in a tag"},
        {std::string("a\0b$[bo\0ld]c", 12), "NULs inside the length"},
        {std::string("$[color:red\0x]y", 15), "NUL after a colour name"},
        {"$[color:1234567890123456789012345678901234567890,0,0]x", "colour of 40 digits"},
        {"$[font:a,99999999999999999999999999]x", "oversized font size"},
        {"$[image:" + std::string(1 << 20, 'a') + "]", "1 MiB parameter"},
        {"$[link:" + std::string(1 << 20, '%') + ",u]", "1 MiB malformed parameter"},
    };
    for (const auto& [markup, what] : cases)
        expectSound(markup, what);

    EXPECT_EQ(describe(parse(std::string("$[\xFF:\x80]x"))), "[0:<\xFF:\x80>x end]");
    // Only the first five characters are compared: the number does not fit an int, and the test
    // asks for a segment but not for a certain colour.
    EXPECT_EQ(describe(parse("$[color:1234567890123456789012345678901234567890,0,0]x")).substr(0, 5), "[0:x ");
}

} // namespace

namespace {

TEST(TextParserTables, SegmentWithoutStyleFallsBackToTheDefaultAndMapsUseTheStaticPools)
{
    // A segment that was never given a style must still return a usable one.
    tamber::TextParser::Segment segment;
    const tamber::TextParser::Style& style = segment.getStyle();
    EXPECT_EQ(style.size, 12);
    EXPECT_STREQ(style.face.c_str(), "arial");
    EXPECT_EQ(style.colour, (tamber::TextParser::Style::Color{255, 255, 255}));

    uint64_t count = 0;
    const tamber::StaticObjects::MapNodePool* pools = tamber::StaticObjects::mapNodePools(count);
    // Checked before the indexing below. The addresses are compared to show that the maps use
    // these very pools, in this order.
    ASSERT_GE(count, 3u);
    EXPECT_EQ(&pools[0].pool(), &tamber::TextParser::TagMap::nodePool());
    EXPECT_EQ(&pools[1].pool(), &tamber::TextParser::ColourMap::nodePool());
    EXPECT_EQ(&pools[2].pool(), &tamber::TextParser::TokenMap::nodePool());
}

} // namespace
