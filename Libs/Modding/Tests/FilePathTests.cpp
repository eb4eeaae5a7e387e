/*
 * Table-driven checks of how paths are normalized, compared and split, and of the "{ModId}path"
 * references built on top of them. Each test lists inputs beside the expected results and runs
 * them through one loop, so a new rule usually means a new row. Equality respects case, while the
 * extension and folder-prefix checks ignore it.
 */
#include "Modding/FilePath.h"
#include "Modding/ModFileReference.h"

#include <gtest/gtest.h>

namespace
{
using Modding::FilePath;

TEST(ModdingFilePathTest, NormalizingAndParts)
{
    struct PathCase
    {
        const char* input;
        const char* normalized;
        const char* directory;
        const char* fileName;
    };
    // Backslashes become slashes and runs of either collapse to one, even at the start:
    // "//server\\share/x" ends up with a single leading slash. A trailing slash is kept, so "dir/"
    // has the directory "dir" and an empty file name.
    const PathCase cases[] = {
        {"Mods\\One\\x.modinfo", "Mods/One/x.modinfo", "Mods/One", "x.modinfo"},
        {"a//b///c", "a/b/c", "a/b", "c"},
        {"//server\\\\share/x", "/server/share/x", "/server/share", "x"},
        {"name", "name", "", "name"},
        {"dir/", "dir/", "dir", ""},
        {"", "", "", ""},
    };
    for (const PathCase& c : cases)
    {
        SCOPED_TRACE(c.input);
        const FilePath narrow(c.input);
        // Widens char by char, which gives valid UTF-16 only while the inputs stay ASCII; a
        // non-ASCII row would need its own wide literal.
        const FilePath wide(std::u16string(c.input, c.input + std::strlen(c.input)));
        EXPECT_STREQ(narrow.GetUtf8(), c.normalized);
        EXPECT_EQ(narrow, wide);
        EXPECT_STREQ(narrow.GetDirectory().GetUtf8(), c.directory);
        EXPECT_STREQ(narrow.GetFileName().GetUtf8(), c.fileName);
        EXPECT_EQ(narrow.IsEmpty(), !*c.normalized);
    }
    // Text that does not convert gives an empty path.
    EXPECT_TRUE(FilePath("bad\xC0\xAF").IsEmpty());
    // A high surrogate without its partner is invalid UTF-16. The whole path comes out empty; the
    // valid leading 'a' is not kept.
    const char16_t lone[] = {u'a', 0xD800, 0};
    EXPECT_TRUE(FilePath(lone).IsEmpty());
    // Non-ASCII survives both ways.
    EXPECT_STREQ(FilePath(u"Ölmühle/ü.xml").GetUtf8(), "Ölmühle/ü.xml");
}

TEST(ModdingFilePathTest, Equality)
{
    EXPECT_EQ(FilePath("Art/x.dds"), FilePath("Art\\x.dds"));
    EXPECT_NE(FilePath("Art/x.dds"), FilePath("art/x.dds"));
    EXPECT_EQ(FilePath(""), FilePath());
    EXPECT_NE(FilePath("a"), FilePath());
    // Copies share their text.
    const FilePath original("a/b");
    const FilePath copy = original;
    // Compares the two pointers, not the characters, so a copy that duplicated its text would fail
    // here.
    EXPECT_EQ(copy.GetUtf8(), original.GetUtf8());
}

TEST(ModdingFilePathTest, HasExtension)
{
    struct ExtensionCase
    {
        const char* path;
        const char* extension;
        bool expected;
    };
    // The extension is a suffix that includes its dot and may hold several dots, as ".tar.gz"
    // does. Something must precede it in the file name, so "Mods/.modinfo" has no extension.
    const ExtensionCase cases[] = {
        {"Mods/One/x.modinfo", ".modinfo", true},
        {"Mods/One/x.MODINFO", ".modinfo", true},
        {".modinfo", ".modinfo", false},
        {"Mods/.modinfo", ".modinfo", false},
        {"a.b.modinfo", ".modinfo", true},
        {"archive.tar.gz", ".tar.gz", true},
        {"archive.gz", ".tar.gz", false},
        {"x.modinfo.bak", ".modinfo", false},
        {"x.xml", ".modinfo", false},
        {"a.dir/file", ".dir", false},
        {"x.modinfo", "modinfo", false},
        {"", ".modinfo", false},
    };
    for (const ExtensionCase& c : cases)
        EXPECT_EQ(FilePath::HasExtension(FilePath(c.path), c.extension), c.expected) << c.path << " " << c.extension;
}

TEST(ModdingFilePathTest, IsPrefixOfEndsAtAFolderBoundary)
{
    struct PrefixCase
    {
        const char* folder;
        const char* path;
        bool expected;
    };
    // A plain text prefix is not enough: "12345" also begins "123456", but the match stops in the
    // middle of a folder name. A path counts as its own prefix, and an empty folder is a prefix of
    // nothing.
    const PrefixCase cases[] = {
        {"/w/content/12345", "/w/content/12345/x.modinfo", true},
        {"/w/content/12345", "/w/content/123456/x.modinfo", false},
        {"/w/content/12345/", "/w/content/12345/x.modinfo", true},
        {"/w/content/12345", "/w/content/12345", true},
        {"/W/Content/12345", "/w/content/12345/a", true},
        {"/w/content/12345/a", "/w/content/12345", false},
        {"", "/w/x", false},
    };
    for (const PrefixCase& c : cases)
        EXPECT_EQ(FilePath::IsPrefixOf(FilePath(c.folder), FilePath(c.path)), c.expected) << c.folder << " " << c.path;
}

TEST(ModdingFilePathTest, ModFileReferences)
{
    struct ParseCase
    {
        const char* text;
        const char* whole;
        const char* modId;
        const char* path;
    };
    // An unclosed brace empties the whole reference, whereas text without braces is kept as a path
    // with no mod id.
    const ParseCase cases[] = {
        {"{MyMod}Art/x.dds", "{MyMod}Art/x.dds", "MyMod", "Art/x.dds"},
        {"{MyMod", "", "", ""},
        {"Art/x.dds", "Art/x.dds", "", "Art/x.dds"},
        {"{}x", "{}x", "", "x"},
        {"", "", "", ""},
    };
    for (const ParseCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        const Modding::ModFileReference reference = Modding::ModFileReference::Parse(c.text);
        EXPECT_EQ(reference.GetText(), c.whole);
        EXPECT_EQ(reference.GetModId(), c.modId);
        EXPECT_STREQ(reference.GetPath().GetUtf8(), c.path);
        EXPECT_EQ(reference.IsEmpty(), !*c.whole);
    }
    EXPECT_EQ(Modding::ModFileReference::Make("MyMod", FilePath("Art\\x.dds")).GetText(), "{MyMod}Art/x.dds");
    // Emptiness follows the text, not the path: without an id no text is built, yet the path can
    // still be read.
    const Modding::ModFileReference noId = Modding::ModFileReference::Make("", FilePath("Art/x.dds"));
    EXPECT_TRUE(noId.IsEmpty());
    EXPECT_STREQ(noId.GetPath().GetUtf8(), "Art/x.dds");
    EXPECT_TRUE(Modding::ModFileReference::Make("MyMod", FilePath()).IsEmpty());
}
} // namespace
