// Message printers, intermediate-file output, base names and the name tables.
#include "ShaderCompiler/Diagnostics/DebugOutput.h"
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Diagnostics/Names.h"
#include "ShaderCompiler/Tests/CompilerTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace DiagnosticsTests
{
using ShaderCompilerTest::OutputCapture;
using ShaderCompilerTest::TemporaryWorkingFolder;

// Opens in binary mode, so the tests compare exact bytes with no line-end translation. A path that
// cannot be opened gives an empty string, so a file that was not written shows up as a mismatch
// with the expected text.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ShaderCompilerMessages, LocatedMessagesEndWithOneLineEnd)
{
    struct Case
    {
        const char* label;
        // Lambdas without captures convert to this plain pointer, so one table can drive printers
        // whose leading arguments differ.
        void (*print)(const char* text);
        const char* text;
        const char* expected;
    };
    // The first two rows differ only in the text's own line end and expect the same output: a
    // missing one is added, a present one is not doubled. Empty text still gets its line end. The
    // line number is printed as signed, so 0xFFFFFFFF comes out as -1, and a null file name leaves
    // nothing before the bracket.
    const Case cases[] = {
        {"error", [](const char* t) { VYK::PrintError("a.vyk", 7, "%s", t); }, "x", "a.vyk(7): ERROR: x\n"},
        {"error with its own line end", [](const char* t) { VYK::PrintError("a.vyk", 7, "%s", t); }, "x\n",
         "a.vyk(7): ERROR: x\n"},
        {"warning", [](const char* t) { VYK::PrintWarning("b.vyk", 12, "%s", t); }, "y\n", "b.vyk(12): WARNING: y\n"},
        {"line message at line 0", [](const char* t) { VYK::PrintLineMessage(0, "%s", t); }, "z", "Line 0: z\n"},
        {"empty text", [](const char* t) { VYK::PrintLineMessage(3, "%s", t); }, "", "Line 3: \n"},
        {"unsigned line printed signed", [](const char* t) { VYK::PrintError("a.vyk", 0xFFFFFFFFu, "%s", t); }, "x",
         "a.vyk(-1): ERROR: x\n"},
        {"no file name", [](const char* t) { VYK::PrintError(nullptr, 1, "%s", t); }, "x", "(1): ERROR: x\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Made anew for each row, because the checks below compare the whole captured text and not
        // just its end.
        OutputCapture capture;
        c.print(c.text);
        EXPECT_EQ(capture.Stderr(), c.expected);
        EXPECT_EQ(capture.Stdout(), "");
    }

    // Progress text goes to stdout, the opposite stream from the located messages above.
    OutputCapture progress;
    VYK::Printf("%s: compile success\n", "a.vyk");
    EXPECT_EQ(progress.Stdout(), "a.vyk: compile success\n");
    EXPECT_EQ(progress.Stderr(), "");
}

TEST(ShaderCompilerMessages, OverlongTextIsCutAndStillEndsOnce)
{
    // Must stay longer than kMessageBufferSize - 1, or nothing would be cut and the expected body
    // would be longer than the text.
    const std::string longText(3000, 'q');
    OutputCapture capture;
    VYK::PrintError("a.vyk", 7, "%s", longText.c_str());
    // Here the line end is part of the format and falls behind 3000 characters, so it is lost in
    // the cut. The output must still end with exactly one.
    VYK::PrintLineMessage(1, "%s\n", longText.c_str());
    // The limit applies to the formatted text alone: the location prefix comes on top of it, and
    // one place of the buffer is kept for the terminator.
    const std::string expectedBody(VYK::kMessageBufferSize - 1, 'q');
    EXPECT_EQ(capture.Stderr(), "a.vyk(7): ERROR: " + expectedBody + "\n" + "Line 1: " + expectedBody + "\n");
}

TEST(ShaderCompilerDebugOutput, JoinsFolderAndNameOnce)
{
    TemporaryWorkingFolder folder;
    std::filesystem::create_directory("out");
    // With a slash, with no separator and with a backslash at the end: all three must reach the
    // same file, out/a.txt.
    for (const char* outFolder : {"out/", "out", "out\\"})
    {
        SCOPED_TRACE(outFolder);
        // Removes the previous round's file, so the content read below can only come from this
        // round's write. In the first round there is none, which remove accepts.
        std::filesystem::remove("out/a.txt");
        OutputCapture capture;
        VYK::WriteDebugOutput(outFolder, "a.txt", "hlsl text");
        EXPECT_EQ(capture.Stdout(), "");
        EXPECT_EQ(ReadFile("out/a.txt"), "hlsl text");
    }
    // A second write replaces the content.
    VYK::WriteDebugOutput("out", "a.txt", "new");
    EXPECT_EQ(ReadFile("out/a.txt"), "new");
}

TEST(ShaderCompilerDebugOutput, FailuresAreReportedAndWriteNothing)
{
    TemporaryWorkingFolder folder;
    {
        OutputCapture capture;
        // The folder is never created, so the file cannot be opened. The message goes to stdout
        // and shows the joined path with the slash put in.
        VYK::WriteDebugOutput("missing", "a.txt", "x");
        EXPECT_EQ(capture.Stdout(), "Failed to create debug output file: missing/a.txt\n");
    }
    {
        // 260 bytes or more: refused rather than written under a cut name.
        const std::string longName(270, 'n');
        OutputCapture capture;
        VYK::WriteDebugOutput(".", longName.c_str(), "x");
        // The joined path is 2 + 270 = 272 bytes, over the limit, yet the message must show it
        // uncut.
        EXPECT_EQ(capture.Stdout(), "Failed to create debug output file: ./" + longName + "\n");
    }
    // Covers both blocks: neither the missing folder nor a file under a shortened name may have
    // appeared.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST(ShaderCompilerNames, BaseNameRunsBackFromTheLastDot)
{
    struct Case
    {
        const char* path;
        const char* expected;
    };
    // The name ends at the last dot of the whole path and starts after the nearest slash,
    // backslash, dash or dot before it, so "b-c.y" gives "c" and "name.part.txt" gives "part". The
    // last dot may sit in a folder: "dir.x/file" gives "dir". Without a dot the name runs to the
    // end of the path, which leaves nothing for "folder/".
    const Case cases[] = {
        {"shaders/terrain.vyk", "terrain"},
        {"C:\\a\\b-c.y", "c"},
        {"out/name.part.txt", "part"},
        {"folder/", ""},
        {"plain", "plain"},
        {"", ""},
        {"dir.x/file", "dir"},
    };
    for (const Case& c : cases)
    {
        char name[64];
        VYK::GetBaseName(name, c.path);
        EXPECT_STREQ(name, c.expected) << c.path;
    }
    // No length is passed, so the limit has to come from the array's type. Four bytes hold "ter"
    // and the terminator.
    char small[4];
    VYK::GetBaseName(small, "shaders/terrain.vyk");
    EXPECT_STREQ(small, "ter") << "cut to the output";
}

TEST(ShaderCompilerNames, TypeStageAndFormatNames)
{
    struct TextCase
    {
        const char* (*name)(int32_t);
        int32_t value;
        const char* expected; // null: no name
    };
    // The type numbers have a gap: 14 has no name although 16 and 20 do, so a plain upper-bound
    // check would not be enough. Negative values must give null as well.
    const TextCase texts[] = {
        {VYK::TypeName, 0, "float"},
        {VYK::TypeName, 7, "textureCUBE"},
        {VYK::TypeName, 13, "string"},
        {VYK::TypeName, 14, nullptr},
        {VYK::TypeName, 16, "SamplerComparisonState"},
        {VYK::TypeName, 20, "half"},
        {VYK::TypeName, 21, nullptr},
        {VYK::TypeName, -1, nullptr},
        {VYK::StageName, 0, "VS"},
        {VYK::StageName, 5, "CS"},
        {VYK::StageName, 6, nullptr},
        {VYK::StageName, -1, nullptr},
    };
    for (const TextCase& c : texts)
    {
        const char* name = c.name(c.value);
        if (c.expected)
        {
            EXPECT_STREQ(name, c.expected) << c.value;
        }
        else
        {
            EXPECT_EQ(name, nullptr) << c.value;
        }
    }

    struct FormatCase
    {
        uint32_t value;
        const char* expected;
    };
    // The rows sit on both sides of the range edges: 99 is named and 100 is not, 1001 to 1010 are
    // named again and 1011 is not. An unnamed value gives the UNKNOWN text, not null as in the
    // type and stage tables.
    const FormatCase formats[] = {
        {0, "Primitives::ZhqFMT_INVALID"},         {1, "Primitives::ZhqFMT_R32G32B32A32_TYPELESS"},
        {28, "Primitives::ZhqFMT_R8G8B8A8_UNORM"}, {45, "Primitives::ZhqFMT_D24_UNORM_S8_UINT"},
        {87, "Primitives::ZhqFMT_B8G8R8A8_UNORM"}, {99, "Primitives::ZhqFMT_BC7_UNORM_SRGB"},
        {100, "Primitives::ZhqFMT_UNKNOWN"},       {1000, "Primitives::ZhqFMT_UNKNOWN"},
        {1001, "Primitives::ZhqFMT_A8R8G8B8_DX9"}, {1006, "Primitives::ZhqFMT_A4R4G4B4_DX9"},
        {1010, "Primitives::ZhqFMT_L16_DX9"},      {1011, "Primitives::ZhqFMT_UNKNOWN"},
    };
    for (const FormatCase& c : formats)
        EXPECT_STREQ(VYK::FormatName(c.value), c.expected) << c.value;
}

TEST(ShaderCompilerNames, ColorAndDepthFormatLookups)
{
    struct Case
    {
        uint32_t (*find)(const char*);
        const char* name;
        uint32_t expected;
    };
    // 1000 is the result for no match, and FormatName turns it into the UNKNOWN text. Several
    // names may share a value, as BGRA8 and B8G8R8A8_UNORM do with 87. Matching respects case, so
    // "rgba8" fails, and each lookup knows only its own kind: D32 is no color format and RGBA8 no
    // depth format. A null name counts as no match.
    const Case cases[] = {
        {VYK::FindColorFormat, "R8G8B8A8_UNORM_SRGB", 29},
        {VYK::FindColorFormat, "RGBA8", 28},
        {VYK::FindColorFormat, "R11G11B10_FLOAT", 26},
        {VYK::FindColorFormat, "BGRA8", 87},
        {VYK::FindColorFormat, "B8G8R8A8_UNORM", 87},
        {VYK::FindColorFormat, "RGBA32F", 2},
        {VYK::FindColorFormat, "BGRA4", 1006},
        {VYK::FindColorFormat, "R5G6B5", 1003},
        {VYK::FindColorFormat, "B5G5R5A1", 1005},
        {VYK::FindColorFormat, "rgba8", 1000},
        {VYK::FindColorFormat, "D32", 1000},
        {VYK::FindColorFormat, nullptr, 1000},
        {VYK::FindDepthFormat, "D24S8", 45},
        {VYK::FindDepthFormat, "D32_FLOAT", 40},
        {VYK::FindDepthFormat, "D16", 55},
        {VYK::FindDepthFormat, "d16", 1000},
        {VYK::FindDepthFormat, "RGBA8", 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.find(c.name), c.expected) << (c.name ? c.name : "(null)");
}

} // namespace DiagnosticsTests
