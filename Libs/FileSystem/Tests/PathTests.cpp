/*
 * Checks the path functions, PathBuffer and PathRedirector, mostly with tables of inputs and
 * expected answers. The split and combine functions return the length of the answer without its
 * terminator, and write nothing if the buffer cannot hold both. PathBuffer keeps its old text when
 * a new one is too long, while the redirector hands back an empty string. Buffers are filled with
 * a marker text where a test must prove that they were left alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "FileSystem/Path.h"
#include "FileSystem/PathBuffer.h"
#include "FileSystem/PathRedirector.h"
#include "TestSupport.h"
#include "Types/String/BasicT.h"

using namespace FileSystem;
using FileSystemTests::U8;

namespace
{

using PathFunction = int32_t (*)(const char16_t*, char16_t*, uint32_t);

// One call of a split function with its expected result.
struct SplitCase
{
    // Only used to name the failing row.
    const char* function;
    PathFunction call;
    const char16_t* path;
    // Excludes the terminator; -1 means the path has no such part, which differs from 0, an empty
    // answer.
    int32_t length;
    const char16_t* answer; // null when there is none
};

// A colon after a single letter ends a drive root, so "C:name" has the file name "name" and no
// directory. After more letters it is an ordinary character: "map:1.xml" is a file name as a
// whole. A name without any separator is its own answer for GetDirectory, but has no folder for
// GetFolderWithoutRoot.
const SplitCase kSplitCases[] = {
    {"GetExtension", Path::GetExtension, u"dir.old/file", -1, nullptr},
    {"GetExtension", Path::GetExtension, u"file.tar.gz", 3, u".gz"},
    {"GetExtension", Path::GetExtension, u"a\\b.c\\name.TXT", 4, u".TXT"},
    {"GetExtension", Path::GetExtension, u"noext", -1, nullptr},
    {"GetDirectory", Path::GetDirectory, u"C:/x/y.txt", 5, u"C:/x/"},
    {"GetDirectory", Path::GetDirectory, u"name", 4, u"name"},
    {"GetDirectory", Path::GetDirectory, u"C:name", -1, nullptr},
    {"GetDirectory", Path::GetDirectory, u"maps:1/c.txt", 7, u"maps:1/"},
    {"GetDirectory", Path::GetDirectory, u"map:1.xml", 9, u"map:1.xml"},
    {"GetDirectory", Path::GetDirectory, u"", 0, u""},
    {"GetDirectory", Path::GetDirectory, nullptr, 0, u""},
    {"GetFileName", Path::GetFileName, u"C:name", 4, u"name"},
    {"GetFileName", Path::GetFileName, u"a/b\\c.txt", 5, u"c.txt"},
    {"GetFileName", Path::GetFileName, u"map:1.xml", 9, u"map:1.xml"},
    {"GetFileName", Path::GetFileName, u"dir/", 0, u""},
    {"GetFileName", Path::GetFileName, nullptr, 0, u""},
    {"GetRoot", Path::GetRoot, u"C:/x", 2, u"C:"},
    {"GetRoot", Path::GetRoot, u"//server/share/x", 9, u"//server/"},
    {"GetRoot", Path::GetRoot, u"\\\\server", 8, u"\\\\server"},
    {"GetRoot", Path::GetRoot, u"maps:1/c.txt", -1, nullptr},
    {"GetRoot", Path::GetRoot, u"/usr/x", -1, nullptr},
    {"GetFolderWithoutRoot", Path::GetFolderWithoutRoot, u"C:/a/b/c.txt", 5, u"/a/b/"},
    {"GetFolderWithoutRoot", Path::GetFolderWithoutRoot, u"/a/b", 3, u"/a/"},
    {"GetFolderWithoutRoot", Path::GetFolderWithoutRoot, u"c.txt", -1, nullptr},
    {"GetFileNameWithoutExtension", Path::GetFileNameWithoutExtension, u"a.b/c.tar.gz", 5, u"c.tar"},
    {"GetFileNameWithoutExtension", Path::GetFileNameWithoutExtension, u"a.b/c", 1, u"c"},
    {"GetFileNameWithoutExtension", Path::GetFileNameWithoutExtension, u"C:x.y", 1, u"x"},
};

TEST(Path, SplitFunctionsAnswerAndSizeTheBuffer)
{
    for (const SplitCase& c : kSplitCases)
    {
        SCOPED_TRACE(std::string(c.function) + " of [" + (c.path ? U8(c.path) : "null") + "]");
        // The marker shows whether the function wrote anything. It must survive when there is no
        // answer.
        char16_t out[64] = u"unchanged";
        EXPECT_EQ(c.call(c.path, out, 64), c.length);
        if (c.answer != nullptr)
            EXPECT_EQ(std::u16string(out), c.answer);
        else
            EXPECT_EQ(std::u16string(out), u"unchanged");

        // The length alone, and nothing written when the answer and terminator do not fit.
        EXPECT_EQ(c.call(c.path, nullptr, 0), c.length);
        // Skips -1, which would turn into a huge buffer size when cast, and 0, which the call
        // above already covers.
        if (c.length > 0)
        {
            char16_t small[64] = u"unchanged";
            // One character short: ".TXT" has length 4 and needs 5 with its terminator. The full
            // length is still returned, so a caller can size its buffer from it.
            EXPECT_EQ(c.call(c.path, small, static_cast<uint32_t>(c.length)), c.length);
            EXPECT_EQ(std::u16string(small), u"unchanged");
        }
    }
}

TEST(Path, CombineJoinsWithExactlyOneSeparator)
{
    struct Case
    {
        const char16_t* dir;
        const char16_t* name;
        const char16_t* answer;
    };
    // Where both sides bring a separator, the one from the directory stays. A separator is added
    // only between two non-empty parts, so an empty or null side gives the other part unchanged.
    const Case cases[] = {
        {u"a/", u"/b", u"a/b"},    {u"a", u"b", u"a/b"},  {u"", u"b", u"b"},       {nullptr, u"b", u"b"},
        {u"a", u"", u"a"},         {u"a", nullptr, u"a"}, {u"a\\", u"b", u"a\\b"}, {u"a", u"\\b", u"a\\b"},
        {u"a\\", u"\\b", u"a\\b"}, {u"", u"", u""},
    };
    for (const Case& c : cases)
    {
        const std::u16string expected(c.answer);
        SCOPED_TRACE(U8(expected.c_str()));
        char16_t out[32] = u"unchanged";
        EXPECT_EQ(Path::Combine(c.dir, c.name, out, 32), static_cast<int32_t>(expected.size()));
        EXPECT_EQ(std::u16string(out), expected);

        char16_t small[32] = u"unchanged";
        // The size leaves no room for the terminator: "a/b" gets 3 characters where it needs 4.
        EXPECT_EQ(Path::Combine(c.dir, c.name, small, static_cast<uint32_t>(expected.size())),
                  static_cast<int32_t>(expected.size()));
        EXPECT_EQ(std::u16string(small), u"unchanged");

        String::BasicWide joined;
        // The string version must give the same answer without a size to get wrong.
        ASSERT_TRUE(Path::CombineString(c.dir, c.name, joined));
        EXPECT_EQ(std::u16string(joined.c_str()), expected);
    }
}

TEST(Path, NormalizeCollapsesSeparatorsAndKeepsALeadingPair)
{
    struct Case
    {
        const char16_t* input;
        bool trailing;
        const char16_t* output;
    };
    // Leading separators are cut to two at most, so "///x" becomes "//x", while runs further on
    // shrink to one. Asking for a trailing separator adds one only if it is not there yet, and
    // turns an empty path into "/".
    const Case cases[] = {
        {u"a\\\\b//c\\d", false, u"a/b/c/d"},
        {u"\\\\server\\\\share", false, u"//server/share"},
        {u"///x", false, u"//x"},
        {u"a/b", true, u"a/b/"},
        {u"a/b//", true, u"a/b/"},
        {u"", true, u"/"},
        {u"", false, u""},
    };
    for (const Case& c : cases)
    {
        char16_t buffer[32];
        // Normalize works in place, so each input needs a writable copy. copy() adds no
        // terminator, hence the next line.
        std::u16string(c.input).copy(buffer, 31);
        buffer[std::u16string(c.input).size()] = 0;
        EXPECT_TRUE(Path::Normalize(buffer, 32, c.trailing));
        EXPECT_EQ(std::u16string(buffer), c.output) << U8(c.input);
    }
    // The trailing separator must fit with the terminator.
    char16_t full[4] = u"abc";
    // "abc/" needs five characters with its terminator and there are four. The text must stay as
    // it was.
    EXPECT_FALSE(Path::Normalize(full, 4, true));
    EXPECT_EQ(std::u16string(full), u"abc");
}

TEST(Path, FindFileNameAndExtensionPointIntoThePath)
{
    const char16_t* path = u"x.d/y\\name.tar.gz";
    // The name starts at index 6, after the backslash, and the last dot is at index 14. The dot in
    // the folder "x.d" does not count.
    EXPECT_EQ(Path::FindFileName(path), path + 6);
    EXPECT_EQ(Path::FindExtension(path), path + 14);
    const char16_t* noExtension = u"x.d/name";
    // Without an extension the result points at the terminator, not to null, so it can be read as
    // an empty string.
    EXPECT_EQ(*Path::FindExtension(noExtension), 0);
}

TEST(PathBuffer, RefusesTextsLongerThan259Characters)
{
    const std::u16string base(250, u'a');
    PathBuffer buffer(base.c_str());
    ASSERT_EQ(buffer.Length(), 250u);

    EXPECT_TRUE(buffer.Append(std::u16string(8, u'b').c_str())); // 250 + '/' + 8 = 259
    EXPECT_EQ(buffer.Length(), 259u);
    const std::u16string at259(buffer.c_str());

    PathBuffer longer(base.c_str());
    EXPECT_FALSE(longer.Append(std::u16string(9, u'b').c_str())); // 260
    // A refused Append must not leave the separator or part of the name behind.
    EXPECT_EQ(std::u16string(longer.c_str()), base);

    EXPECT_FALSE(buffer.Assign(std::u16string(300, u'c').c_str()));
    EXPECT_EQ(std::u16string(buffer.c_str()), at259);
    // A constructor has no return value to report the failure, so the buffer stays empty.
    EXPECT_TRUE(PathBuffer(std::u16string(300, u'c').c_str()).IsEmpty());

    PathBuffer copy(buffer);
    // The copy has storage of its own, so changing one buffer cannot affect the other.
    EXPECT_NE(copy.c_str(), buffer.c_str());
    EXPECT_EQ(std::u16string(copy.c_str()), at259);
}

TEST(PathBuffer, MakeFullPathGivesAnAbsoluteNormalisedPath)
{
    // Backslashes count as separators, "b/.." cancels out, and the doubled and trailing separators
    // are dropped.
    PathBuffer buffer(u"/tmp//a\\b/../c/");
    ASSERT_TRUE(buffer.MakeFullPath());
    EXPECT_EQ(std::u16string(buffer.c_str()), u"/tmp/a/c");

    PathBuffer relative(u"x/y");
    // The start of the result depends on the current folder of the process, so only its first
    // character and its end are checked.
    ASSERT_TRUE(relative.MakeFullPath());
    EXPECT_EQ(relative.c_str()[0], u'/');
    EXPECT_TRUE(std::u16string(relative.c_str()).ends_with(u"/x/y"));
}

TEST(PathRedirector, MapsEveryPathToItselfOrToNothingWhenItDoesNotFit)
{
    PathRedirector* redirector = PathRedirector::Get();
    // Get hands out the same object each time.
    ASSERT_EQ(redirector, PathRedirector::Get());

    char16_t out[8];
    // Seven characters and the terminator fill the eight exactly.
    EXPECT_EQ(std::u16string(redirector->Redirect(u"a/b.ttf", out, 8)), u"a/b.ttf");
    // The narrow version reads UTF-8: the two bytes C3 A9 become one character, so eight bytes
    // still fit as seven characters.
    EXPECT_EQ(std::u16string(redirector->Redirect("a/\xC3\xA9.ttf", out, 8)), u"a/\u00E9.ttf");

    // Eight characters leave no room for the terminator: an empty string, zero-filled.
    char16_t full[8];
    // Fills the buffer with a visible character, so that the zeros found below must have been
    // written by Redirect.
    std::fill(std::begin(full), std::end(full), u'#');
    redirector->Redirect(u"abcdefgh", full, 8);
    for (char16_t c : full)
        EXPECT_EQ(c, 0);
    EXPECT_EQ(std::u16string(redirector->Redirect("abcdefgh", out, 8)), u"");
    // The byte FF cannot occur in UTF-8, and such text gives an empty string, not a partial one.
    EXPECT_EQ(std::u16string(redirector->Redirect("bad\xFF", out, 8)), u"");
    // The cast selects the narrow overload, as a plain nullptr would fit both.
    EXPECT_EQ(std::u16string(redirector->Redirect(static_cast<const char*>(nullptr), out, 8)), u"");
}

} // namespace
