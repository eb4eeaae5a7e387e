/*
 * Checks the UTF-8 and UTF-16 conversions in both directions, first against cases computed by a
 * Python script, then against fixed edge cases. For a script line, the corpus test decodes the hex
 * input and hands it to CheckUtf8 or CheckUtf16, which try a size query, an exact buffer and one a
 * unit too small. These return their complaints as text, so the test can count bad lines and print
 * only the first few. The later tests pin terminators, return codes and single code points.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Utf.h"
#include "TextReference.h"

using namespace Platform;
using TextTests::FromHex;
using TextTests::UnitsFromHex;

namespace
{
// Turns the script's verdict into a return code: "end" means the input stops inside a character,
// and a word other than "ok" or "end" counts as invalid.
int ExpectedCode(const std::string& kind)
{
    if (kind == "ok")
        return kConvertOk;
    return kind == "end" ? kConvertIncomplete : kConvertInvalid;
}

// A cut UTF-16 output must be a prefix that does not split a surrogate pair.
bool IsCharacterPrefix(const std::u16string& whole, const char16_t* cut, size_t length)
{
    // The length test comes first, so a bad length is refused before it is used to read the cut
    // buffer or index the whole text.
    if (length > whole.size() || whole.compare(0, length, cut, length) != 0)
        return false;
    // A last unit in D800 to DBFF is the first half of a pair. For D83D DE00 cut after one unit,
    // the end is D83D and the check fails.
    return length == 0 || whole[length - 1] < 0xD800 || whole[length - 1] > 0xDBFF;
}

bool IsCharacterPrefix(const std::string& whole, const char* cut, size_t length)
{
    if (length > whole.size() || whole.compare(0, length, cut, length) != 0)
        return false;
    // Looks at the first byte left out: if it has the form 10xxxxxx, the cut fell inside a
    // character. C3 A9 cut after one byte leaves out A9, and A9 & C0 is 80, so the check fails.
    return length == whole.size() || (static_cast<unsigned char>(whole[length]) & 0xC0) != 0x80;
}

// Checks one UTF-8 -> UTF-16 case; returns an empty string or what went wrong.
std::string CheckUtf8(const std::string& input, const std::string& kind, const std::string& expected)
{
    const char* in = input.c_str();
    const int code = ExpectedCode(kind);
    const std::u16string units = code == kConvertOk ? UnitsFromHex(expected) : u"";
    // For a failing case the expected field is not hex but a decimal number, the count of units
    // produced before the fault.
    const size_t want = code == kConvertOk ? units.size() : std::stoul(expected);
    std::ostringstream fault;

    // An unlikely start value, so a call that never sets the length is noticed.
    size_t length = 12345;
    // A null output with capacity 0 asks only for the size. Valid text answers kConvertSizeOnly,
    // while faulty text reports the same code and length as a real conversion.
    const int query = ConvertString(static_cast<char16_t*>(nullptr), 0, in, input.size(), &length);
    if (query != (code == kConvertOk ? kConvertSizeOnly : code) || length != want)
        fault << "size query gave " << query << "/" << length << ", want " << want << "; ";

    // The buffer is larger than the want + 1 units the call is told about, which is exactly the
    // text and its terminator.
    std::vector<char16_t> out(want + 8, u'#');
    length = 12345;
    const int full = ConvertString(out.data(), want + 1, in, input.size(), &length);
    // The length is compared before it serves as an index, so out[length] is read only when it
    // equals want and lies inside the buffer.
    if (full != code || length != want || out[length] != 0)
        fault << "conversion gave " << full << "/" << length << "; ";
    else if (code == kConvertOk && units.compare(0, want, out.data(), want) != 0)
        fault << "converted units differ; ";

    // Empty text is left out, as it has no unit to fall short by.
    if (code == kConvertOk && want > 0)
    {
        // Wipes the terminator of the full conversion, so a zero found below was written by the
        // short call.
        std::fill(out.begin(), out.end(), u'#');
        const int cut = ConvertString(out.data(), want, in, input.size(), &length);
        // Capacity want leaves want - 1 units for text. If the last character is a pair, both
        // halves must go, so the length may drop to want - 2 but no lower.
        if (cut != kConvertTruncated || out[length] != 0 || length + 2 < want ||
            !IsCharacterPrefix(units, out.data(), length))
            fault << "one unit short gave " << cut << "/" << length << "; ";
    }
    return fault.str();
}

std::string CheckUtf16(const std::u16string& input, const std::string& kind, const std::string& expected)
{
    const int code = ExpectedCode(kind);
    const std::string bytes = code == kConvertOk ? FromHex(expected) : std::string();
    const size_t want = code == kConvertOk ? bytes.size() : std::stoul(expected);
    std::ostringstream fault;

    size_t length = 12345;
    // From here the checks mirror CheckUtf8, with lengths counted in bytes instead of UTF-16
    // units.
    const int query = ConvertString(static_cast<char*>(nullptr), 0, input.data(), input.size(), &length);
    if (query != (code == kConvertOk ? kConvertSizeOnly : code) || length != want)
        fault << "size query gave " << query << "/" << length << ", want " << want << "; ";

    std::vector<char> out(want + 8, '#');
    length = 12345;
    const int full = ConvertString(out.data(), want + 1, input.data(), input.size(), &length);
    if (full != code || length != want || out[length] != 0)
        fault << "conversion gave " << full << "/" << length << "; ";
    else if (code == kConvertOk && bytes.compare(0, want, out.data(), want) != 0)
        fault << "converted bytes differ; ";

    if (code == kConvertOk && want > 0)
    {
        std::fill(out.begin(), out.end(), '#');
        // Passes the output as unsigned char*, so that pointer type is exercised as well as char*.
        const int cut =
            ConvertString(reinterpret_cast<unsigned char*>(out.data()), want, input.data(), input.size(), &length);
        // Of the want - 1 bytes left for text, a four-byte character at the end may lose all its
        // bytes, hence the allowance of 4. A lone F0 9F 98 80 with capacity 4 gives length 0.
        if (cut != kConvertTruncated || out[length] != 0 || length + 4 < want ||
            !IsCharacterPrefix(bytes, out.data(), length))
            fault << "one byte short gave " << cut << "/" << length << "; ";
    }

    bool ok = false;
    const std::string wrapped = Utf16ToUtf8(input, &ok);
    // The bytes are compared only on success; for faulty input just the flag has to agree.
    if (ok != (code == kConvertOk) || (ok && wrapped != bytes))
        fault << "Utf16ToUtf8 disagrees; ";
    return fault.str();
}
} // namespace

// Every line of the corpus is a case computed by Python's strict codecs: valid mixed text
// of all sequence lengths, and each invalid form alone and inside text.
TEST(TextUtf, AgreesWithPythonCodecsOnCorpus)
{
    const auto lines = TextTests::ReferenceLines("text_reference.py", "utf");
    // A corpus that shrank by accident would pass unnoticed without this lower bound.
    ASSERT_GT(lines.size(), 1000u);
    size_t failures = 0, checked = 0;
    for (const std::string& line : lines)
    {
        std::istringstream fields(line);
        std::string direction, input, kind, expected;
        // Reading with >> cannot yield an empty field, so empty text is written as "-", which
        // FromHex and UnitsFromHex turn back into nothing.
        fields >> direction >> input >> kind >> expected;
        std::string fault;
        if (direction == "u8")
        {
            const auto bytes = FromHex(input);
            fault = CheckUtf8(bytes, kind, expected);
            bool ok = false;
            const std::u16string wrapped = Utf8ToUtf16(bytes, &ok);
            // CheckUtf8 covers only ConvertString, so the string wrapper is compared here;
            // CheckUtf16 tests its own wrapper.
            if (ok != (kind == "ok") || (ok && wrapped != UnitsFromHex(expected)))
                fault += "Utf8ToUtf16 disagrees; ";
        }
        else
        {
            fault = CheckUtf16(UnitsFromHex(input), kind, expected);
        }
        ++checked;
        // The count rises only for faulty lines, and it keeps rising after the tenth message, so
        // the total below is complete.
        if (!fault.empty() && ++failures <= 10)
            ADD_FAILURE() << line << ": " << fault;
    }
    EXPECT_EQ(failures, 0u) << "of " << checked << " cases";
}

TEST(TextUtf, FourByteCharacterAndItsLimits)
{
    // These bytes encode U+1F600. Less 0x10000 that is F600, whose upper ten bits 3D give D83D and
    // lower ten bits 200 give DE00.
    const char smile[] = "\xF0\x9F\x98\x80";
    char16_t out[4] = {u'#', u'#', u'#', u'#'};
    size_t length = 99;
    EXPECT_EQ(ConvertString(out, 4, smile, 4, &length), kConvertOk);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(out[0], 0xD83D);
    EXPECT_EQ(out[1], 0xDE00);
    EXPECT_EQ(out[2], 0);

    char back[8];
    EXPECT_EQ(ConvertString(back, sizeof(back), out, 2, &length), kConvertOk);
    EXPECT_EQ(length, 4u);
    EXPECT_STREQ(back, smile);

    // Both units of the pair must fit beside the terminator.
    out[0] = u'#';
    // Capacity 2 leaves one unit beside the terminator, so the pair is dropped whole and the
    // result is empty.
    EXPECT_EQ(ConvertString(out, 2, smile, 4, &length), kConvertTruncated);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(out[0], 0);

    // The size query counts UTF-16 units, so a buffer sized from it holds the text.
    EXPECT_EQ(ConvertString(static_cast<char16_t*>(nullptr), 0,
                            "a\xF0\x9F\x98\x80"
                            "b",
                            6, &length),
              kConvertSizeOnly);
    // One unit for 'a', two for the pair and one for 'b', from six bytes; the terminator is not
    // counted.
    EXPECT_EQ(length, 4u);
}

TEST(TextUtf, ArgumentErrors)
{
    char16_t wide[4];
    char narrow[4];
    size_t length = 0;
    // A null source is an error even with length 0, and so is a missing length pointer.
    EXPECT_EQ(ConvertString(wide, 4, nullptr, 0, &length), kConvertBadArguments);
    EXPECT_EQ(ConvertString(wide, 4, "a", 1, nullptr), kConvertBadArguments);
    EXPECT_EQ(ConvertString(narrow, 4, static_cast<const char16_t*>(nullptr), 0, &length), kConvertBadArguments);
    // Capacity 0 with a real output pointer is a truncation; a size query needs a null output.
    EXPECT_EQ(ConvertString(wide, 0, "a", 1, &length), kConvertTruncated);
    EXPECT_EQ(ConvertString(narrow, 0, u"a", 1, &length), kConvertTruncated);
    EXPECT_EQ(ConvertString(wide, 4, "\xE2\x82", 2, &length), kConvertIncomplete);
    EXPECT_EQ(wide[0], 0);
}

TEST(TextUtf, OverlongSlashIsRejectedNotDecoded)
{
    // "a/b" with the slash as C0 AF: no output may contain a '/'.
    char16_t out[8];
    size_t length = 0;
    // The literal is split because a hex escape takes in all hex digits that follow, and 'b' is
    // one.
    EXPECT_EQ(ConvertString(out, 8,
                            "a\xC0\xAF"
                            "b",
                            4, &length),
              kConvertInvalid);
    // Conversion stops at the bad sequence: the 'a' before it stays and the 'b' after it is not
    // reached.
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(std::u16string(out), u"a");
    bool ok = true;
    // Unlike ConvertString, the wrapper gives back nothing on failure, not even the valid dots at
    // the start.
    EXPECT_TRUE(Utf8ToUtf16("..\xE0\x80\xAF"
                            "etc",
                            &ok)
                    .empty());
    EXPECT_FALSE(ok);
}

TEST(TextUtf, WideToUtf8)
{
    char out[8];
    // The result counts the terminator: one byte for 'h', two for U+00E9 and one zero. A result of
    // 0 therefore always means failure, as empty text would need 1.
    EXPECT_EQ(WideToUtf8(out, u"h\u00e9", sizeof(out)), 4u);
    EXPECT_STREQ(out, "h\xC3\xA9");
    EXPECT_EQ(WideToUtf8(nullptr, u"h\u00e9", 0), 4u);
    EXPECT_EQ(WideToUtf8(out, u"h\u00e9", 3), 0u); // no room for the terminator
    EXPECT_EQ(out[0], 0);
    const char16_t lone[] = {u'a', 0xDC00, 0};
    EXPECT_EQ(WideToUtf8(out, lone, sizeof(out)), 0u);
    EXPECT_EQ(WideToUtf8(out, nullptr, sizeof(out)), 0u);
}

TEST(TextUtf, CodePointHelpers)
{
    struct Case
    {
        const char* text;
        size_t length;
        // Bytes consumed when positive, -1 when the text ends inside a character, 0 when it is
        // malformed or empty.
        int used;
        char32_t codePoint;
    };
    const Case cases[] = {
        {"A", 1, 1, U'A'},
        {"\xC3\xA9", 2, 2, 0xE9},
        {"\xE2\x82\xAC", 3, 3, 0x20AC},
        {"\xF4\x8F\xBF\xBF", 4, 4, 0x10FFFF},
        {"\xE2\x82", 2, -1, 0},
        {"\xC0\x80", 2, 0, 0},
        {"\xED\xA0\x80", 3, 0, 0},
        {"", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        char32_t cp = 0;
        EXPECT_EQ(DecodeUtf8(c.text, c.length, cp), c.used) << c.text;
        if (c.used > 0)
        {
            EXPECT_EQ(cp, c.codePoint);
            char buffer[4];
            ASSERT_EQ(EncodeUtf8(cp, buffer), c.used);
            EXPECT_EQ(std::memcmp(buffer, c.text, c.length), 0);
        }
    }
    char buffer[4];
    // Surrogates and values above 10FFFF have no UTF-8 form, so nothing is encoded.
    EXPECT_EQ(EncodeUtf8(0xD800, buffer), 0);
    EXPECT_EQ(EncodeUtf8(0x110000, buffer), 0);
}
