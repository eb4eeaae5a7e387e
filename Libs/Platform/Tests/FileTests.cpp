/*
 * Runs the file and folder functions against real files in temporary folders and checks results,
 * positions, sizes and what is left on disk after a failure. Most cases are plain functions in a
 * table; one parameterized test gives each of them a fresh folder and removes it afterwards. The
 * remaining tests stand alone because they read a kernel file or use the temporary folder fixture.
 * Many cases mix narrow and UTF-16 paths, so both forms of the functions are exercised.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FilesTestSupport.h"
#include "Platform/Allocator.h"
#include "Platform/Directories.h"
#include "Platform/File.h"
#include "Platform/FileOps.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/WholeFile.h"

using namespace Platform;
using FilesTest::IsFolder;
using FilesTest::ReadText;
using FilesTest::Wide;
using FilesTest::WriteText;

namespace
{

// One table row: the name shown for the test and the function that runs in its own empty folder.
struct FileCase
{
    const char* m_pName;
    void (*m_pfnRun)(const std::string& folder);
};

void ReadPastEnd(const std::string& folder)
{
    const std::string path = folder + "/five.bin";
    WriteText(path, "hello");
    File file;
    file.m_uiOpenMode = FILE_MODE_READ;
    ASSERT_EQ(IO_OK, OpenFileA(path.c_str(), file));
    EXPECT_EQ(5u, file.m_uiSize);
    char buffer[16] = {};
    // Starts at a value no read here can give, so the checks prove that Read stored its count.
    uint64_t read = 99;
    // Asks for 10 bytes from offset 3 of 5: only "lo" is left, so the count is 2 and the position
    // ends at 3 + 2 = 5. Meeting the end is still IO_OK.
    EXPECT_EQ(IO_OK, file.Read(3, 10, buffer, &read));
    EXPECT_EQ(2u, read);
    EXPECT_EQ(0, std::memcmp(buffer, "lo", 2));
    EXPECT_EQ(5u, file.m_uiPosition);
    // An offset beyond the end is no error either: 0 bytes are read and the position stays at the
    // requested offset, 10.
    EXPECT_EQ(IO_OK, file.Read(10, 4, buffer, &read));
    EXPECT_EQ(0u, read);
    EXPECT_EQ(10u, file.m_uiPosition);
    EXPECT_EQ(IO_OK, file.Close());
    EXPECT_EQ(IO_FAIL, file.Close()) << "closing a closed file";
    EXPECT_EQ(-1, file.m_hHandle);
}

void WriteBeyondSizeRaisesSize(const std::string& folder)
{
    const std::string path = folder + "/grow.bin";
    WriteText(path, "12345");
    File file;
    file.m_uiOpenMode = FILE_MODE_READ | FILE_MODE_WRITE | FILE_MODE_RANDOM_ACCESS;
    ASSERT_EQ(IO_OK, OpenFile(Wide(path).c_str(), file));
    uint64_t written = 0;
    // Writing 3 bytes at offset 100 of a 5-byte file moves the end to 103. The gap between 5 and
    // 100 is part of the size although nothing was written there.
    EXPECT_EQ(IO_OK, file.Write(100, 3, "abc", &written));
    EXPECT_EQ(3u, written);
    EXPECT_EQ(103u, file.m_uiPosition);
    EXPECT_EQ(103u, file.m_uiSize);
    // The count is optional, so null is accepted. This write ends at offset 3, well inside the
    // file, and turns "12345" into "1xy45".
    EXPECT_EQ(IO_OK, file.Write(1, 2, "xy", nullptr));
    EXPECT_EQ(103u, file.m_uiSize) << "a write inside the file keeps the size";
    file.Close();
    const std::string content = ReadText(path);
    ASSERT_EQ(103u, content.size());
    EXPECT_EQ("1xy45", content.substr(0, 5));
    EXPECT_EQ("abc", content.substr(100));
}

void ReadCompleteFileAppends(const std::string& folder)
{
    const std::string path = folder + "/whole.txt";
    WriteText(path, "file content");
    // With room for 4 bytes and 3 in use, the 12 bytes of the file fit only if the buffer grows.
    MemoryBuffer buffer(GetDefaultAllocator(), 4);
    ASSERT_TRUE(buffer.Append("abc", 3));
    EXPECT_EQ(IO_OK, ReadCompleteFile(path.c_str(), buffer));
    EXPECT_EQ("abcfile content", std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size()));
    EXPECT_EQ(IO_FAIL, ReadCompleteFile((folder + "/missing").c_str(), buffer));
    EXPECT_EQ(IO_FAIL, ReadCompleteFile(folder.c_str(), buffer)) << "a folder is not a file";
    // 3 + 12 bytes, unchanged by the two failed reads: a failure must not add to the buffer or
    // clear it.
    EXPECT_EQ(15u, buffer.Size());
}

void CreateDirectoriesMakesParents(const std::string& folder)
{
    EXPECT_EQ(IO_OK, CreateDirectories(Wide(folder + "/a/b/c").c_str()));
    EXPECT_TRUE(IsFolder(folder + "/a/b/c"));
    EXPECT_EQ(IO_OK, CreateDirectories((folder + "\\x\\y\\").c_str())) << "trailing separator, Windows form";
    EXPECT_TRUE(IsFolder(folder + "/x/y"));
    EXPECT_EQ(IO_OK, CreateDirectories((folder + "/a/b/c").c_str())) << "already there";
    WriteText(folder + "/blocker", "");
    // A regular file stands where a parent folder is needed, so the call fails and nothing is
    // created below it.
    EXPECT_EQ(IO_FAIL, CreateDirectories((folder + "/blocker/d/e").c_str()));
    EXPECT_FALSE(IsFolder(folder + "/blocker/d"));

    // The first folder of a relative path is created too (only a leading '/' is skipped).
    char previous[4096];
    ASSERT_NE(nullptr, ::getcwd(previous, sizeof(previous)));
    ASSERT_EQ(0, ::chdir(folder.c_str()));
    // Checked with EXPECT so that the chdir back runs even on failure. The working directory
    // belongs to the whole process, and other cases would inherit the wrong one.
    EXPECT_EQ(IO_OK, CreateDirectories(u"rel\\one/two"));
    ASSERT_EQ(0, ::chdir(previous));
    EXPECT_TRUE(IsFolder(folder + "/rel/one/two"));
}

void CreateDirectoryResults(const std::string& folder)
{
    EXPECT_EQ(IO_OK, CreateDirectory((folder + "/new").c_str()));
    // An existing folder counts as success, but an existing file does not. Unlike
    // CreateDirectories, this function does not make missing parents.
    EXPECT_EQ(IO_OK, CreateDirectory(Wide(folder + "/new").c_str())) << "existing folder";
    WriteText(folder + "/file", "x");
    EXPECT_EQ(IO_FAIL, CreateDirectory((folder + "/file").c_str())) << "a regular file is in the way";
    EXPECT_EQ(IO_FAIL, CreateDirectory((folder + "/missing/child").c_str())) << "missing parent";
    EXPECT_EQ(IO_OK, RemoveDirectory((folder + "/new").c_str()));
    EXPECT_FALSE(IsFolder(folder + "/new"));
}

void GetFullPathBounds(const std::string& folder)
{
    char16_t small[259];
    // The UTF-16 form wants room for 260 characters whatever the length of the result: "/a" would
    // fit in 259 but is still refused.
    EXPECT_FALSE(GetFullPath(u"/a", small, 259));
    char16_t out[260];
    // "." and the empty part between the two slashes are dropped, and ".." removes "c", which
    // leaves /a/b/d.
    ASSERT_TRUE(GetFullPath(u"/a/./b//c/../d", out, 260));
    EXPECT_EQ(std::u16string(u"/a/b/d"), std::u16string(out));
    // Backslashes count as separators, ".." removes "b", and the separator at the end is kept.
    ASSERT_TRUE(GetFullPath(u"\\a\\b\\..\\", out, 260));
    EXPECT_EQ(std::u16string(u"/a/"), std::u16string(out));
    char narrow[300];
    char cwd[4096];
    ASSERT_NE(nullptr, ::getcwd(cwd, sizeof(cwd)));
    // A relative path is joined to the working directory. "rel" does not exist there, so ".." is
    // resolved in the text and not on disk.
    ASSERT_TRUE(GetFullPath("rel/../name.txt", narrow, sizeof(narrow)));
    EXPECT_EQ(std::string(cwd) + "/name.txt", narrow);
    // A result that does not fit the output.
    const std::string longName = "/" + std::string(300, 'n');
    // The path has 301 characters and the output holds 300 with its terminator, so the call must
    // fail instead of cutting the path short.
    EXPECT_FALSE(GetFullPath(longName.c_str(), narrow, sizeof(narrow)));
    EXPECT_FALSE(GetFullPath(static_cast<const char*>(nullptr), narrow, sizeof(narrow)));
    (void)folder;
}

void MoveOntoExistingFails(const std::string& folder)
{
    WriteText(folder + "/from", "from");
    WriteText(folder + "/to", "to");
    // A plain POSIX rename would replace the target. Here the move must fail and leave both files
    // as they were.
    EXPECT_EQ(IO_FAIL, MoveFile((folder + "/from").c_str(), (folder + "/to").c_str()));
    EXPECT_EQ("from", ReadText(folder + "/from"));
    EXPECT_EQ("to", ReadText(folder + "/to"));
    EXPECT_EQ(IO_OK, MoveFile(Wide(folder + "/from").c_str(), Wide(folder + "/moved").c_str()));
    EXPECT_FALSE(FileExists((folder + "/from").c_str()));
    EXPECT_EQ("from", ReadText(folder + "/moved"));
    EXPECT_EQ(IO_OK, DeleteFile((folder + "/moved").c_str()));
    EXPECT_FALSE(FileExists(Wide(folder + "/moved").c_str()));
    EXPECT_EQ(IO_FAIL, DeleteFile((folder + "/moved").c_str()));
}

void CopyFileCases(const std::string& folder)
{
    WriteText(folder + "/src", "source bytes");
    WriteText(folder + "/dst", "old");
    // The last argument true means that an existing target makes the copy fail, with its content
    // untouched; false lets it be replaced.
    EXPECT_EQ(IO_FAIL, CopyFile((folder + "/src").c_str(), (folder + "/dst").c_str(), true));
    EXPECT_EQ("old", ReadText(folder + "/dst"));

    // The first entry is the access time, left alone by UTIME_OMIT; the second sets a write time
    // in the past, so a copy stamped with the current time would not match.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 123456700}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, (folder + "/src").c_str(), times, 0));
    EXPECT_EQ(IO_OK, CopyFile(Wide(folder + "/src").c_str(), Wide(folder + "/dst").c_str(), false));
    EXPECT_EQ("source bytes", ReadText(folder + "/dst"));
    // Different start values, so the two cannot compare equal unless the calls store something.
    uint64_t source = 0, target = 1;
    EXPECT_EQ(IO_OK, GetFileWriteTime((folder + "/src").c_str(), source));
    EXPECT_EQ(IO_OK, GetFileWriteTime((folder + "/dst").c_str(), target));
    EXPECT_EQ(source, target) << "the last-write time is copied";

    // Opening the target for writing would empty it, and here the target is also the source. The
    // copy must notice this before it truncates anything.
    EXPECT_EQ(IO_FAIL, CopyFile((folder + "/src").c_str(), (folder + "/src").c_str(), false));
    EXPECT_EQ("source bytes", ReadText(folder + "/src")) << "copying a file onto itself must not empty it";
    EXPECT_EQ(IO_FAIL, CopyFile((folder + "/none").c_str(), (folder + "/dst2").c_str(), false));
    // A missing source must be noticed before the target is created, or an empty file would be
    // left behind.
    EXPECT_FALSE(FileExists((folder + "/dst2").c_str()));
}

void InvalidNameSkipped(const std::string& folder)
{
    // The byte 0xFF never occurs in valid UTF-8, so this name has no UTF-16 form. The search must
    // pass over it and still succeed with the other file.
    WriteText(folder + "/\xFF.log", "bad name");
    WriteText(folder + "/good.log", "good");
    std::u16string found;
    int calls = 0;
    struct Seen
    {
        std::u16string* m_pFound;
        int* m_pCalls;
    } seen{&found, &calls};
    EXPECT_EQ(IO_OK, FindFiles(
                         Wide(folder).c_str(), u"*.log", false,
                         [](const char16_t* path, int, void* data) {
                             // A lambda passed as a plain function pointer cannot capture, so the
                             // results travel through the data pointer.
                             auto* s = static_cast<Seen*>(data);
                             *s->m_pFound = path;
                             ++*s->m_pCalls;
                         },
                         &seen));
    EXPECT_EQ(1, calls);
    EXPECT_EQ(Wide(folder + "/good.log"), found);
}

void UnconvertiblePathFails(const std::string& folder)
{
    std::u16string path = Wide(folder + "/x");
    path += char16_t(0xD800); // lone surrogate
    File file;
    file.m_uiOpenMode = FILE_MODE_WRITE | FILE_MODE_CREATE_ALWAYS;
    EXPECT_EQ(IO_FAIL, OpenFile(path.c_str(), file));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(IO_FAIL, CreateDirectory(path.c_str()));
    // Create-always would have made a file had any altered form of the path been opened, so an
    // empty listing shows that none was.
    EXPECT_EQ(std::string(), FilesTest::Run("ls -A '" + folder + "'")) << "nothing reached the OS";
}

void OpenChecksModeAndTarget(const std::string& folder)
{
    File file;
    // A new File has neither read nor write in its mode, and that alone makes the open fail.
    EXPECT_EQ(IO_FAIL, OpenFileA((folder + "/none").c_str(), file)) << "mode without read or write";
    file.m_uiOpenMode = FILE_MODE_READ;
    EXPECT_EQ(IO_FAIL, OpenFileA((folder + "/none").c_str(), file)) << "must exist without create-always";
    EXPECT_EQ(IO_FAIL, OpenFileA(folder.c_str(), file)) << "a folder";
    file.m_uiOpenMode = FILE_MODE_WRITE | FILE_MODE_CREATE_ALWAYS;
    ASSERT_EQ(IO_OK, OpenFileA((folder + "/made").c_str(), file));
    // Opening again must fail without disturbing the handle already held, which the Close below
    // still finds open.
    EXPECT_EQ(IO_FAIL, OpenFileA((folder + "/made").c_str(), file)) << "already open";
    EXPECT_EQ(IO_OK, file.Close());
}

// The bytes read are reported, so a read that met the end can be told from a full one; the
// buffer keeps what it held before.
void ReadFileAtReportsBytes(const std::string& folder)
{
    const std::string path = folder + "/ten.bin";
    WriteText(path, "0123456789");
    File file;
    file.m_uiOpenMode = FILE_MODE_READ;
    ASSERT_EQ(IO_OK, OpenFileA(path.c_str(), file));
    MemoryBuffer buffer(GetDefaultAllocator(), 0);
    ASSERT_TRUE(buffer.Reserve(2) && buffer.Append("ab", 2));
    uint64_t read = 99;
    EXPECT_EQ(IO_OK, ReadFileAt(file, 4, 3, buffer, &read));
    EXPECT_EQ(3u, read);
    EXPECT_EQ(IO_OK, ReadFileAt(file, 8, 5, buffer, &read)) << "the end is not a failure";
    EXPECT_EQ(2u, read);
    EXPECT_EQ(IO_OK, ReadFileAt(file, 40, 5, buffer, &read));
    EXPECT_EQ(0u, read);
    // The buffer grows by 3, 2 and 0 bytes: "ab", then "456" from offset 4, then "89" from offset
    // 8, and nothing from offset 40.
    EXPECT_EQ(std::string("ab45689"), std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size()));
    // A buffer over caller storage of size 0 has no room and no allocator to get more from.
    MemoryBuffer fixed(static_cast<void*>(nullptr), 0);
    EXPECT_EQ(IO_FAIL, ReadFileAt(file, 0, 4, fixed, &read)) << "a buffer that cannot grow";
    // The count left by the earlier read is overwritten even though this call failed.
    EXPECT_EQ(0u, read);
    EXPECT_EQ(IO_OK, file.Close());
    EXPECT_EQ(IO_FAIL, ReadFileAt(file, 0, 4, buffer, &read)) << "a closed file";
}

const FileCase kFileCases[] = {
    {"ReadFileAtReportsBytes", ReadFileAtReportsBytes},
    {"ReadPastEnd", ReadPastEnd},
    {"WriteBeyondSizeRaisesSize", WriteBeyondSizeRaisesSize},
    {"ReadCompleteFileAppends", ReadCompleteFileAppends},
    {"CreateDirectoriesMakesParents", CreateDirectoriesMakesParents},
    {"CreateDirectoryResults", CreateDirectoryResults},
    {"GetFullPathBounds", GetFullPathBounds},
    {"MoveOntoExistingFails", MoveOntoExistingFails},
    {"CopyFileCases", CopyFileCases},
    {"InvalidNameSkipped", InvalidNameSkipped},
    {"UnconvertiblePathFails", UnconvertiblePathFails},
    {"OpenChecksModeAndTarget", OpenChecksModeAndTarget},
};

class FileCaseTest : public testing::TestWithParam<FileCase>
{
};

// A failed ASSERT inside a case function returns only from that function, so the folder is still
// removed here.
TEST_P(FileCaseTest, Behaves)
{
    const std::string folder = FilesTest::MakeTempFolder();
    ASSERT_FALSE(folder.empty());
    GetParam().m_pfnRun(folder);
    FilesTest::RemoveTree(folder);
}

// Names each test after its row, so the names in the table must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, FileCaseTest, testing::ValuesIn(kFileCases),
                         [](const testing::TestParamInfo<FileCase>& info) { return info.param.m_pName; });

// Short reads are normal on Linux: a kernel-generated file hands out about one page per
// read call, so a single pread would return a fraction of what was asked for.
TEST(FileRead, ShortReadsAreContinuedUntilTheCount)
{
    const char* path = "/proc/kallsyms";
    constexpr size_t kCount = 256 * 1024;
    std::string expected(kCount, '\0');
    std::ifstream in(path, std::ios::binary);
    // The stream read supplies the reference bytes. If it cannot deliver all 256 KiB there is
    // nothing to compare with, so the test is skipped.
    if (!in.read(expected.data(), kCount))
        GTEST_SKIP() << path << " is not readable here or is too small";
    File file;
    file.m_uiOpenMode = FILE_MODE_READ;
    ASSERT_EQ(IO_OK, OpenFileA(path, file));
    std::string buffer(kCount, '\0');
    uint64_t read = 0;
    EXPECT_EQ(IO_OK, file.Read(0, kCount, buffer.data(), &read));
    EXPECT_EQ(kCount, read);
    EXPECT_EQ(kCount, file.m_uiPosition);
    EXPECT_TRUE(buffer == expected) << "the bytes differ from a plain read of the file";
    file.Close();
}

class WholeFileTest : public FilesTest::TempFolderTest
{
};

TEST_F(WholeFileTest, WriteReplacesAtomicallyAndKeepsOldOnFailure)
{
    const std::string target = Path("options.txt");
    WriteText(target, "old options");
    MemoryBuffer data(GetDefaultAllocator(), 16);
    ASSERT_TRUE(data.Append("new options", 11));
    EXPECT_EQ(IO_OK, WriteCompleteFile(target.c_str(), data));
    EXPECT_EQ("new options", ReadText(target));
    // The temporary file beside the target must be gone after success.
    EXPECT_FALSE(FileExists((target + ".tmp").c_str()));

    // A folder sits where the temporary file would go: nothing may be lost.
    ASSERT_EQ(0, ::mkdir((target + ".tmp").c_str(), 0777));
    MemoryBuffer other(GetDefaultAllocator(), 16);
    ASSERT_TRUE(other.Append("lost?", 5));
    // The failure has to come before the target is touched: the old content stays, and so does the
    // folder in the way.
    EXPECT_EQ(IO_FAIL, WriteCompleteFile(Wide(target).c_str(), other));
    EXPECT_EQ("new options", ReadText(target));
    EXPECT_TRUE(IsFolder(target + ".tmp"));

    EXPECT_EQ(IO_FAIL, WriteCompleteFile(Path("missing/x.txt").c_str(), data));
    EXPECT_FALSE(FileExists(Path("missing").c_str()));
}

TEST_F(WholeFileTest, GetFileInfoMatchesPythonStat)
{
    const std::string path = Path("stamped.txt");
    WriteText(path, "0123456789");
    // Access time first, then write time. The values differ, so swapped fields would show up in
    // the comparison.
    struct timespec times[2] = {{1600000000, 987654321}, {1700000000, 123456789}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0));
    FileInfo info{};
    ASSERT_EQ(IO_OK, GetFileInfo(Wide(path).c_str(), info));
    EXPECT_EQ(10u, info.m_uiSize);
    // Python works out the expected values from its own stat call, in steps of 100 ns: a write
    // time of 1700000000 s and 123456789 ns becomes 17000000001234567, plus the constant offset,
    // 133444736001234567. The digits below 100 ns are cut off, not rounded. The write time is
    // printed first, matching the string built below.
    const std::string oracle = FilesTest::RunPython(
        m_Folder,
        "import os, sys\n"
        "s = os.stat(sys.argv[1])\n"
        "print(s.st_mtime_ns // 100 + 116444736000000000, s.st_atime_ns // 100 + 116444736000000000)\n",
        "'" + path + "'");
    EXPECT_EQ(std::to_string(info.m_uiLastWriteTime) + " " + std::to_string(info.m_uiLastAccessTime) + "\n", oracle);
    EXPECT_NE(0u, info.m_uiCreationTime);

    // Filled with nonzero values first, so the zeros checked below show that a failed call clears
    // these fields.
    FileInfo missing{1, 2, 3, 4};
    EXPECT_EQ(IO_FAIL, GetFileInfo(Path("missing").c_str(), missing));
    EXPECT_EQ(0u, missing.m_uiLastWriteTime + missing.m_uiSize + missing.m_uiCreationTime);
    // Starts nonzero for the same reason: on failure the function must store 0 and not leave the
    // old value.
    uint64_t time = 7;
    EXPECT_EQ(IO_FAIL, GetFileWriteTime(Path("missing").c_str(), time));
    EXPECT_EQ(0u, time);
}

} // namespace
