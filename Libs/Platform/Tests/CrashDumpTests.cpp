// The dump writer's names and choices, the dump question's dialog bytes, and the bug state
// and properties, in process.
#include "Platform/Crash/BugReport.h"
#include "Platform/Crash/DialogTemplate.h"
#include "Platform/Crash/MiniDump.h"
#include "Platform/Tests/CrashProgram/CommandOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace
{
namespace fs = std::filesystem;
using Platform::MiniDump;

// Gives each test its own folder and a reset MiniDump. The caption, dump path, question and
// switches are process-wide, so they are reset both before and after a test. TMPDIR is put back
// too, because the path test changes it.
class CrashDumpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "crashdump-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern holds the real folder name only
        // after this call.
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        m_folder = pattern;
        const char* temp = std::getenv("TMPDIR");
        // Kept apart from the saved text so that TearDown can tell an unset variable from one set
        // to an empty string. The text itself is copied, as a later setenv or unsetenv may
        // invalidate the pointer from getenv.
        m_hadTemp = temp != nullptr;
        m_savedTemp = temp != nullptr ? temp : "";
        MiniDump::ResetForTests();
    }
    void TearDown() override
    {
        if (m_hadTemp)
            setenv("TMPDIR", m_savedTemp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        MiniDump::ResetForTests();
        MiniDump::Shutdown();
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    fs::path m_folder;
    bool m_hadTemp = false;
    std::string m_savedTemp;
};

TEST_F(CrashDumpTest, CaptionAndDumpPathFollowTheExecutableAndFolder)
{
    // Before Install the caption is a fixed fallback. Install takes it from the executable's name,
    // so the literals in this file require the test binary to be called Platform_Tests.
    EXPECT_STREQ("Application", MiniDump::GetCaption());
    // Has to come before Install, which reads TMPDIR and falls back to /tmp when it is unset.
    unsetenv("TMPDIR");
    MiniDump::Install();
    EXPECT_STREQ("Platform_Tests", MiniDump::GetCaption());
    EXPECT_STREQ("/tmp/Platform_Tests.dmp", MiniDump::GetDumpPath());

    struct FolderCase
    {
        const char* folder;
        const char* path;
    };
    // The folder alone uses up kMaxPath characters, which leaves no room for the file name.
    const std::string longFolder(MiniDump::kMaxPath, 'a');
    // The order matters: all entries act on the same state, and an ignored one expects the path
    // left by the last accepted one. The accepted ones show that backslashes become slashes and
    // that a missing final separator is added.
    const FolderCase cases[] = {
        {"./", "./Platform_Tests.dmp"},
        {".\\", "./Platform_Tests.dmp"},
        {"/var/dumps", "/var/dumps/Platform_Tests.dmp"},
        {"", "/var/dumps/Platform_Tests.dmp"},                 // ignored
        {nullptr, "/var/dumps/Platform_Tests.dmp"},            // ignored
        {longFolder.c_str(), "/var/dumps/Platform_Tests.dmp"}, // does not fit: ignored
        {"dumps\\sub\\", "dumps/sub/Platform_Tests.dmp"},
    };
    for (const FolderCase& entry : cases)
    {
        MiniDump::SetDumpFolder(entry.folder);
        EXPECT_STREQ(entry.path, MiniDump::GetDumpPath()) << (entry.folder ? entry.folder : "(null)");
    }

    setenv("TMPDIR", m_folder.c_str(), 1);
    // A second Install reads TMPDIR again and replaces the folder set through SetDumpFolder, so
    // the path moves from dumps/sub to the scratch folder.
    MiniDump::Install();
    EXPECT_EQ((m_folder / "Platform_Tests.dmp").string(), MiniDump::GetDumpPath());
}

// The question callback receives nothing but the dialog, so its answer goes in and its call count
// comes out through globals.
int g_questions = 0;
MiniDump::DumpAnswer g_answer = MiniDump::kNoDump;

MiniDump::DumpAnswer Ask(const Platform::DialogTemplate* dialog)
{
    ++g_questions;
    EXPECT_NE(nullptr, dialog);
    return g_answer;
}

TEST_F(CrashDumpTest, TheQuestionDecidesUnlessSilent)
{
    MiniDump::Install();
    MiniDump::SetDumpFolder(m_folder.c_str());
    MiniDump::SetDumpQuestion(Ask);
    const fs::path dump = m_folder / "Platform_Tests.dmp";
    // The count outlives a test, so it is cleared here for runs that repeat the test in one
    // process.
    g_questions = 0;

    g_answer = MiniDump::kNoDump;
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, MiniDump::WriteDump(nullptr));
    EXPECT_EQ("", testing::internal::GetCapturedStderr()) << "no dump, no message";
    EXPECT_FALSE(fs::exists(dump));
    EXPECT_EQ(1, g_questions);

    g_answer = MiniDump::kNormalDump;
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, MiniDump::WriteDump(nullptr));
    EXPECT_EQ("Platform_Tests: Saved dump file to '" + dump.string() + "'\n", testing::internal::GetCapturedStderr());
    struct stat info
    {
    };
    ASSERT_EQ(0, stat(dump.c_str(), &info));
    // The mask drops the file type bits. 0600 lets only the owner read or write the dump, which
    // can hold memory contents.
    EXPECT_EQ(0600u, info.st_mode & 0777u);
    bool ok = false;
    // A separate Python reader parses the file, so the check does not lean on the writer's own
    // code. The quotes keep a path with spaces in one argument.
    const std::string summary = CrashTests::CommandOutput(
        CrashTests::Python() + " " + PLATFORM_CRASH_DUMP_READER + " '" + dump.string() + "'", &ok);
    EXPECT_TRUE(ok) << summary;
    EXPECT_NE(std::string::npos, summary.find("kind normal\n"));

    // Silent: no question, no message; the full-dump switch picks the kind.
    MiniDump::SetSilent(true, false);
    // g_answer is still kNormalDump, so finding "kind full" below proves that the switch and not
    // the answer chose the kind.
    MiniDump::SetFullDump(true);
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, MiniDump::WriteDump(nullptr));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    // Still 2 from the two calls before SetSilent; the silent one did not ask.
    EXPECT_EQ(2, g_questions);
    const std::string full = CrashTests::CommandOutput(
        CrashTests::Python() + " " + PLATFORM_CRASH_DUMP_READER + " '" + dump.string() + "'", &ok);
    EXPECT_TRUE(ok) << full;
    EXPECT_NE(std::string::npos, full.find("kind full\n"));
    // A full dump must record some stack memory, so a zero byte count may not appear in the
    // summary.
    EXPECT_EQ(std::string::npos, full.find("stackbytes 0\n"));
}

// SetDumpFolder accepts a folder that does not exist; the failure shows only when the dump is
// written. Error 2 is ENOENT, and the message appears because the reset state is not silent.
TEST_F(CrashDumpTest, AFolderThatCannotBeWrittenGivesTheMessage)
{
    MiniDump::Install();
    MiniDump::SetDumpFolder((m_folder / "missing").c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, MiniDump::WriteDump(nullptr));
    EXPECT_EQ("Platform_Tests: Failed to create dump file '" + (m_folder / "missing/Platform_Tests.dmp").string() +
                  "' (error 2)\n",
              testing::internal::GetCapturedStderr());
}

// The documented DLGTEMPLATE layout, rendered independently with Python's struct module.
const char* const kDialogScript = R"PY(
import struct
def text(s):
    return s.encode("utf-16-le") + b"\0\0"
def align(b):
    return b + b"\0" * (-len(b) % 4)
items = [
    (1001, 0x80, "&Normal Dump", 0x10000000, 0, 8, 145, 64, 14),
    (1002, 0x80, "&Full Dump", 0x10000000, 0, 83, 145, 64, 14),
    (1003, 0x80, "No Dump", 0x10000000, 0, 158, 145, 64, 14),
    (1004, 0x81, "This program has encountered a problem and needs to be closed.  Do you wish to save a diagnostic file?",
     0x10000804, 0x20000, 7, 7, 216, 130),
]
out = struct.pack("<IIHhhhhHH", 0x80C808C8, 0, len(items), 0, 0, 230, 166, 0, 0)
out += text("Program Execution Problem") + struct.pack("<H", 8) + text("MS Shell Dlg")
for ident, atom, caption, style, exstyle, x, y, cx, cy in items:
    out = align(out)
    out += struct.pack("<IIhhhhHHH", style, exstyle, x, y, cx, cy, ident, 0xFFFF, atom)
    out += text(caption) + struct.pack("<H", 0)
print(out.hex())
)PY";

// Compares the two templates as hex text, so a mismatch in padding, order or field width shows up
// as a readable difference.
TEST(CrashDialog, DumpQuestionMatchesTheDocumentedLayout)
{
    const std::string script = (fs::temp_directory_path() / "crashdialog.py").string();
    {
        // The inner scope closes and so flushes the script before Python reads it.
        std::ofstream file(script);
        file << kDialogScript;
    }
    bool ok = false;
    std::string expected = CrashTests::CommandOutput(CrashTests::Python() + " " + script, &ok);
    fs::remove(script);
    ASSERT_TRUE(ok);
    // print ends its output with a newline that the hex built below does not have.
    while (!expected.empty() && expected.back() == '\n')
        expected.pop_back();

    Platform::DialogTemplate dialog;
    Platform::BuildDumpQuestion(dialog);
    std::string actual;
    // Two digits and the terminator; a byte never needs more than two.
    char hex[3];
    for (size_t i = 0; i < dialog.Size(); ++i)
    {
        std::snprintf(hex, sizeof(hex), "%02x", dialog.Data()[i]);
        actual += hex;
    }
    EXPECT_EQ(expected, actual);
    EXPECT_EQ(4, dialog.ItemCount());
}

TEST(CrashDialog, LongTextsAreCutAndAFullTemplateRefusesItems)
{
    Platform::DialogTemplate dialog;
    EXPECT_FALSE(dialog.AddItem(1, Platform::DialogTemplate::kClassButton, "x", 0, 0, 0, 0, 1, 1)) << "no header yet";
    const std::string longTitle(5000, 'T');
    ASSERT_TRUE(dialog.Begin(longTitle.c_str(), 0, 0, 0, 0, 10, 10, nullptr, 0));
    // 18 header bytes, menu and class, then 4095 units and the terminator.
    EXPECT_EQ(22u + 4096u * 2, dialog.Size());
    const uint8_t* data = dialog.Data();
    // The style is stored little-endian, so its lowest byte comes first and holds the DS_SETFONT
    // bit, 0x40.
    EXPECT_EQ(0u, data[0] & 0x40u) << "no font, no DS_SETFONT";

    const size_t before = dialog.Size();
    // The title alone fitted, but a second text of that length does not. The refusal must also
    // undo any alignment padding, or the size check below would fail.
    EXPECT_FALSE(dialog.AddItem(7, Platform::DialogTemplate::kClassEdit, longTitle.c_str(), 0, 0, 0, 0, 1, 1));
    EXPECT_EQ(before, dialog.Size()) << "a refused item leaves no trace";
    EXPECT_EQ(0, dialog.ItemCount());
    EXPECT_TRUE(dialog.AddItem(7, Platform::DialogTemplate::kClassEdit, "short", 0, 0, 0, 0, 1, 1));
    EXPECT_EQ(1, dialog.ItemCount());
    // The item starts on a 4-byte boundary: header, class, "short" and its terminator, creation size.
    const size_t itemStart = (before + 3) & ~size_t(3);
    // With before at 8214 the item starts at 8216. It takes 18 fixed bytes, 4 for the class marker
    // and atom, 12 for six UTF-16 units and 2 for the creation size, which ends at 8252.
    EXPECT_EQ(itemStart + 18 + 4 + 12 + 2, dialog.Size());
}

struct ReceivedReport
{
    int calls = 0;
    std::string category;
    std::string description;
    uint32_t frameCount = 0;
    int32_t option = 0;
};
ReceivedReport g_received;

// The callback has no user-data argument, so results go to g_received. The texts are copied into
// strings; category and description must not be null, as std::string cannot be assigned from a
// null pointer.
void Receive(const char* category, const char16_t*, int32_t, const char*, const char* description, const void* const*,
             uint32_t frameCount, const char16_t*, const char16_t*, const char16_t* const*, uint32_t, int32_t option)
{
    ++g_received.calls;
    g_received.category = category;
    g_received.description = description;
    g_received.frameCount = frameCount;
    g_received.option = option;
}

TEST(CrashBugState, ReportsReachTheCallbackOnlyWhileCollectionIsOn)
{
    int32_t* state = EXP_GetBugState();
    ASSERT_NE(nullptr, state);
    g_received = {};
    const void* frames[2] = {nullptr, nullptr};

    // A callback is registered here, so the zero count shows that the state word alone holds the
    // report back.
    Platform::SetBugState(0, Receive);
    Platform::ReportBug("ASSERT", u"a.cpp", 1, "s", "d", frames, 2, u"", u"", nullptr, 0);
    EXPECT_EQ(0, g_received.calls);

    Platform::SetBugState(1, nullptr);
    Platform::ReportBug("ASSERT", u"a.cpp", 1, "s", "d", frames, 2, u"", u"", nullptr, 0);
    EXPECT_EQ(0, g_received.calls) << "no callback";

    Platform::SetBugState(1, Receive);
    Platform::SetBugReportOption(3);
    EXPECT_EQ(1, *state) << "the exported word is the state";
    EXPECT_EQ(state, EXP_GetBugState());
    Platform::ReportBug("ASSERT", u"a.cpp", 1, "s", "desc", frames, 2, u"", u"", nullptr, 0);
    EXPECT_EQ(1, g_received.calls);
    EXPECT_EQ("ASSERT", g_received.category);
    EXPECT_EQ("desc", g_received.description);
    EXPECT_EQ(2u, g_received.frameCount);
    EXPECT_EQ(3, g_received.option);

    // State, callback and option are process-wide; clearing them keeps later tests from reporting
    // into Receive.
    Platform::SetBugState(0, nullptr);
    Platform::SetBugReportOption(0);
    EXPECT_EQ(0, *state);
}

TEST(CrashBugState, PropertiesAreStoredUnderHashNames)
{
    Platform::SetBugProperty("session", "00112233AABBCCDD");
    ASSERT_NE(nullptr, Platform::GetBugProperty("#session"));
    EXPECT_STREQ("00112233AABBCCDD", Platform::GetBugProperty("#session"));
    // The setter takes the bare name and stores it with a leading '#'. Lookups do not add the '#',
    // so the bare name finds nothing.
    EXPECT_EQ(nullptr, Platform::GetBugProperty("session"));
    EXPECT_EQ(nullptr, Platform::GetBugProperty(nullptr));

    Platform::SetBugProperty("session", "FFFFFFFFFFFFFFFF");
    EXPECT_STREQ("FFFFFFFFFFFFFFFF", Platform::GetBugProperty("#session"));
    // A null name or a null value is ignored, so "#other" stays absent.
    Platform::SetBugProperty(nullptr, "x");
    Platform::SetBugProperty("other", nullptr);
    EXPECT_EQ(nullptr, Platform::GetBugProperty("#other"));
}
} // namespace
